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
#include <fast_float/fast_float.h>

#include <array>
#include <charconv>
#include <cstdio>
#include <map>
#include <string>
#include <string_view>

namespace {

void computingStep(benchmark::State &state, const char *frequency)
{
    for (auto _ : state) {
        Dipole::Length length = Dipole::dipoleLength(frequency, Dipole::NumberSpelling {});
        benchmark::DoNotOptimize(length);
    }
}

// The floor under the computing step: the two conversions it is built on, the nearest double to
// the text and the shortest text of the quotient, with nothing of its own around them.
void bareConversions(benchmark::State &state, const char *frequency)
{
    const std::string_view text(frequency);
    std::array<char, 40> buffer {};
    for (auto _ : state) {
        double megahertz = 0.0;
        fast_float::from_chars(text.data(), text.data() + text.size(), megahertz);
        const char *end
            = std::to_chars(buffer.data(), buffer.data() + buffer.size(), 468.0 / megahertz).ptr;
        std::string feet(static_cast<const char *>(buffer.data()), end);
        benchmark::DoNotOptimize(feet);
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
BENCHMARK_CAPTURE(bareConversions, 20m_band, "14");
BENCHMARK_CAPTURE(bareConversions, 40m_digital, "7.074");
BENCHMARK_CAPTURE(bareConversions, 2m_calling, "146.52");
BENCHMARK_CAPTURE(bareConversions, negative, "-7");
BENCHMARK_CAPTURE(naiveQt, 20m_band, "14");
BENCHMARK_CAPTURE(naiveQt, 40m_digital, "7.074");
BENCHMARK_CAPTURE(naiveQt, 2m_calling, "146.52");
BENCHMARK_CAPTURE(naiveQt, negative, "-7");
BENCHMARK_CAPTURE(naiveQt, not_a_number, "abc");
BENCHMARK(clickToText)->Unit(benchmark::kMicrosecond);

namespace {

// The console's table, and the time of each run kept by its name.
class KeepingTimes : public benchmark::ConsoleReporter
{
public:
    void ReportRuns(const std::vector<Run> &runs) override
    {
        for (const Run &run : runs) {
            if (run.run_type == Run::RT_Iteration || run.aggregate_name == "median")
                nanoseconds[run.run_name.str()] = run.GetAdjustedRealTime();
        }
        ConsoleReporter::ReportRuns(runs);
    }

    std::map<std::string, double> nanoseconds;
};

// What the computing step costs over the bare conversions, input by input and over all typed
// inputs: the target is at most 1.3 times.
void printOwnCost(const std::map<std::string, double> &nanoseconds)
{
    double step = 0.0;
    double bare = 0.0;
    for (const char *input : {"20m_band", "40m_digital", "2m_calling", "negative"}) {
        const auto stepTime = nanoseconds.find(std::string("computingStep/") + input);
        const auto bareTime = nanoseconds.find(std::string("bareConversions/") + input);
        if (stepTime == nanoseconds.end() || bareTime == nanoseconds.end())
            continue;
        std::printf("computing step / bare conversions, %s: %.2f\n", input,
                    stepTime->second / bareTime->second);
        step += stepTime->second;
        bare += bareTime->second;
    }
    if (bare > 0.0)
        std::printf("computing step / bare conversions, typed inputs: %.2f (target 1.30 or less)\n",
                    step / bare);
}

} // namespace

int main(int argc, char *argv[])
{
    // The benchmark needs widgets but no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    KeepingTimes reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    printOwnCost(reporter.nanoseconds);
    benchmark::Shutdown();
    return 0;
}
