// SPDX-License-Identifier: MIT
// The window's face and its captions: the drawn size and weight, and captions fitted to their
// controls in whatever face stands in.
#include "FormFixture.h"
#include "form/CaptionFont.h"
#include <QFontInfo>
#include <QFontMetricsF>
#include <QOperatingSystemVersion>
#include <QStyle>
#include <QStyleOptionButton>
#include <cmath>

class TestCaptionFont : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void fonts_data();
    void fonts();
    void standInHasTheDrawnWidths();
    void drawsInTheStyleOfItsWindows();
    void captionsFitTheirControls_data();
    void captionsFitTheirControls();
    void fittingStopsAtReadableSizes_data();
    void fittingStopsAtReadableSizes();
};

void TestCaptionFont::initTestCase()
{
    useTheSuitesLocale();
}

void TestCaptionFont::cleanup()
{
    useTheSuitesLocale();
}

void TestCaptionFont::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bold");

    QTest::newRow("Label1") << "Label1" << true;
    QTest::newRow("Label2") << "Label2" << true;
    QTest::newRow("Text1") << "Text1" << false;
    QTest::newRow("Text2") << "Text2" << false;
    QTest::newRow("Command1") << "Command1" << false;
}

// The drawn size and weight, whatever face stands in; a stand-in too wide for a caption is
// narrowed, not made smaller or lighter.
void TestCaptionFont::fonts()
{
    QFETCH(QString, name);
    QFETCH(bool, bold);

    Form1 form;
    auto *control = form.findChild<QWidget *>(name);
    QVERIFY(control);
    const QFont font = control->font();
    const QFontInfo got(font);
    // 8.25 pt at the 96 dots per inch the window was drawn at.
    QCOMPARE(font.pixelSize(), 11);
    QCOMPARE(got.pixelSize(), 11);
    QCOMPARE(got.bold(), bold);
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());

    const int stretch = font.stretch() == QFont::AnyStretch ? 100 : font.stretch();
    QVERIFY2(stretch >= QFont::Condensed, qPrintable(QString::number(stretch)));
    if (stretch != 100) {
        QFont unstretched = font;
        unstretched.setStretch(100);
        const QString caption = control->property("text").toString();
        QVERIFY2(QFontMetricsF(font).horizontalAdvance(caption)
                     < QFontMetricsF(unstretched).horizontalAdvance(caption),
                 qPrintable(got.family() + " does not narrow here"));
    }
}

// Where the drawn face is missing, or only in other sizes, one of the same widths stands in. A
// run on a system that has no face of those widths (SKARVEL_TEST_NO_DRAWN_WIDTHS, the DejaVu-only
// run) checks the opposite: that what stands in there is another face, so that its captions are
// the ones fitted.
void TestCaptionFont::standInHasTheDrawnWidths()
{
    const bool noneInstalled = qEnvironmentVariableIsSet("SKARVEL_TEST_NO_DRAWN_WIDTHS");
    Form1 form;
    const QStringList sameWidths {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
                                  "Arial"};
    // Where no face of those widths is installed and the suite expects one, the machine lacks a
    // package the program depends on, which the message names.
    const QString missing = noneInstalled
        ? QString()
        : QStringLiteral(" (no face with the widths of Liberation Sans: "
                         "sudo apt-get install fonts-liberation)");
    for (const QWidget *control : form.findChildren<QWidget *>()) {
        const QString family = QFontInfo(control->font()).family();
        QVERIFY2(sameWidths.contains(family) != noneInstalled,
                 qPrintable(control->objectName() + ": " + family + missing));
    }
}

// Windows 11 has a style of its own beside the one of Windows 10, which Qt draws only where the
// program ships the plugin that holds both.
void TestCaptionFont::drawsInTheStyleOfItsWindows()
{
#ifdef Q_OS_WIN
    const bool eleven = QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows11;
    QCOMPARE(QApplication::style()->name(), eleven ? "windows11" : "windowsvista");
#else
    QSKIP("Windows draws in its own styles; elsewhere the desktop's style serves");
#endif
}

void TestCaptionFont::captionsFitTheirControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Label1") << "Label1";
    QTest::newRow("Label2") << "Label2";
    QTest::newRow("Command1") << "Command1";
}

void TestCaptionFont::captionsFitTheirControls()
{
    QFETCH(QString, name);

    ShownForm shown;
    auto *control = shown.form.findChild<QWidget *>(name);
    QVERIFY(control);
    const QString caption = control->property("text").toString();
    // As drawn, to the fraction of a pixel: at a fractional scale a caption whole pixels would
    // call fitting may still lose a sliver of its last letter.
    const qreal needed = QFontMetricsF(control->font()).horizontalAdvance(caption);
    QRect room = control->contentsRect();
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = caption;
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    QVERIFY2(needed <= room.width(),
             qPrintable(QString("\"%1\" needs %2 px in %3, has %4")
                            .arg(caption)
                            .arg(needed)
                            .arg(QFontInfo(control->font()).family())
                            .arg(room.width())));
}

void TestCaptionFont::fittingStopsAtReadableSizes_data()
{
    QTest::addColumn<double>("share"); // of the room the caption needs in the window's face
    QTest::addColumn<bool>("narrowed");
    QTest::addColumn<bool>("smaller");

    QTest::newRow("room enough") << 1.0 << false << false;
    QTest::newRow("a little short") << 0.95 << true << false;
    QTest::newRow("far too little") << 0.2 << true << true;
}

// A caption is narrowed where it does not fit, to a condensed cut at most, and only then made
// smaller, to 9 pixels at least: it stays readable where it cannot fit.
void TestCaptionFont::fittingStopsAtReadableSizes()
{
    QFETCH(double, share);
    QFETCH(bool, narrowed);
    QFETCH(bool, smaller);

    Form1 form;
    QFont font = form.font();
    font.setWeight(QFont::Bold);
    const QString caption = "Dipole Length in feet";
    const auto needed = QFontMetricsF(font).horizontalAdvance(caption);
    const QFont fitted
        = CaptionFont::fittedFont(font, caption, static_cast<int>(std::ceil(needed * share)));
    const int stretch = fitted.stretch() == QFont::AnyStretch ? 100 : fitted.stretch();
    QCOMPARE(stretch < 100, narrowed);
    QVERIFY2(stretch >= QFont::Condensed, qPrintable(QString::number(stretch)));
    QCOMPARE(fitted.pixelSize() < font.pixelSize(), smaller);
    QVERIFY2(fitted.pixelSize() >= 9, qPrintable(QString::number(fitted.pixelSize())));
}

QTEST_MAIN(TestCaptionFont)
#include "tst_captionfont.moc"
