// SPDX-License-Identifier: MIT
// The computing step, text in to text out, beside the naive Qt path; and a click on Calculate
// through the real widgets on the offscreen platform, until the result box holds the length.
#include "form/DipoleLength.h"
#include "form/Form1.h"

#include <QApplication>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>

#include <benchmark/benchmark.h>

namespace {

void computingStep(benchmark::State &state, const char *frequency)
{
    for (auto _ : state) {
        Dipole::Length length = Dipole::dipoleLength(frequency, Dipole::NumberSpelling {});
        benchmark::DoNotOptimize(length);
    }
}

// What a handler written straight on Qt would do: QString::toDouble, and the shortest text that
// reads back (QLocale::FloatingPointShortest); no check of the accepted forms, and "inf" or
// "nan" for a zero.
void naiveQt(benchmark::State &state, const char *frequency)
{
    const QString text = QString::fromLatin1(frequency);
    for (auto _ : state) {
        bool ok = false;
        const double megahertz = text.toDouble(&ok);
        QString feet = ok ? QString::number(468.0 / megahertz, 'g', QLocale::FloatingPointShortest)
                          : QString();
        benchmark::DoNotOptimize(feet);
    }
}

void clickToText(benchmark::State &state)
{
    Form1 form;
    form.show();
    if (!QTest::qWaitForWindowExposed(&form)) {
        state.SkipWithError("the window was not shown");
        return;
    }
    auto *text1 = form.findChild<QLineEdit *>("Text1");
    auto *text2 = form.findChild<QLineEdit *>("Text2");
    auto *command1 = form.findChild<QPushButton *>("Command1");
    bool seven = false;
    for (auto _ : state) {
        state.PauseTiming();
        seven = !seven;
        text1->setText(seven ? QStringLiteral("7") : QStringLiteral("14"));
        state.ResumeTiming();
        QTest::mouseClick(command1, Qt::LeftButton);
        benchmark::DoNotOptimize(text2->text());
    }
}

} // namespace

BENCHMARK_CAPTURE(computingStep, 20m_band, "14");
BENCHMARK_CAPTURE(computingStep, 40m_digital, "7.074");
BENCHMARK_CAPTURE(computingStep, 2m_calling, "146.52");
BENCHMARK_CAPTURE(computingStep, negative, "-7");
BENCHMARK_CAPTURE(computingStep, not_a_number, "abc");
BENCHMARK_CAPTURE(naiveQt, 20m_band, "14");
BENCHMARK_CAPTURE(naiveQt, 40m_digital, "7.074");
BENCHMARK_CAPTURE(naiveQt, 2m_calling, "146.52");
BENCHMARK_CAPTURE(naiveQt, negative, "-7");
BENCHMARK_CAPTURE(naiveQt, not_a_number, "abc");
BENCHMARK(clickToText)->Unit(benchmark::kMicrosecond);

int main(int argc, char *argv[])
{
    // The benchmark needs widgets but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
