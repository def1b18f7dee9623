// SPDX-License-Identifier: MIT
// The window as a person meets it: its layout, start, focus and Tab order, the Calculate button
// driven by mouse and keyboard, and the warning's wiring.
#include "FormFixture.h"
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QPointer>
#include <QTimer>
#include <QWindow>

namespace {

// Drives real Form1 windows with clicks, keys and window requests, then reads back geometry,
// texts, focus and the warning box. A test usually works through a ShownForm, which hands it the
// boxes, the button and the current warning; some build Form1 themselves, to choose when its
// controls are made or to run the application's event loop. Rows added in a _data function reach
// the test of the same name through QFETCH. The default locale is shared by the whole process:
// calculates() changes it, and cleanup() calls useTheSuitesLocale() afterwards. Effects that may
// need the event loop are polled with the QTRY macros instead of being looked at once.
constexpr int twipsPerPixel = 15;

// Scales position and size, not the corners: QRect::right() is x + width - 1, so scaling corners
// would spoil the width. A label at pixels (24, 8), 89 by 17, becomes (360, 120, 1335, 255). At
// 1440 twips to the inch, 15 to a pixel means 96 pixels to the inch.
QRect inTwips(const QRect &pixels)
{
    return {pixels.x() * twipsPerPixel, pixels.y() * twipsPerPixel, pixels.width() * twipsPerPixel,
            pixels.height() * twipsPerPixel};
}

} // namespace

// Qt Test finds the tests as private slots and runs them in the order declared here. A slot whose
// name ends in _data is not run as a test but supplies the rows for its namesake, so the two must
// be renamed together.
class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void layoutInTwips_data();
    void layoutInTwips();
    void controlsMadeAfterFirstPaint_data();
    void controlsMadeAfterFirstPaint();
    void madeAfterFirstPaintItStartsOnCalculate();
    void startTexts_data();
    void startTexts();
    void startsWithFocusOnCalculate();
    void tabCycles_data();
    void tabCycles();
    void calculates_data();
    void calculates();
    void keysPressTheFocusedButton_data();
    void keysPressTheFocusedButton();
    void resultReplacesWhatWasTypedThere();
    void noLengthLeavesBothBoxes_data();
    void noLengthLeavesBothBoxes();
    void buttonRightAfterStartWarns();
    void warningDrawsInTheWindowFace();
    void oneWarningServesRepeatedFailures();
    void escapeInTheWindowClosesTheWarning();
    void okReturnsToTheTextToRetype();
    void aLengthTakesAStaleWarningAway();
    void windowKeepsItsDrawnSize_data();
    void windowKeepsItsDrawnSize();
    void maximizedWindowIsPutBack();
    void tiledWindowIsPutBack_data();
    void tiledWindowIsPutBack();
    void closingEndsTheEventLoop_data();
    void closingEndsTheEventLoop();
};

void TestForm1::initTestCase()
{
    useTheSuitesLocale();
}

// Qt Test calls this after every test function and, for a test with data, after every row, also
// when the row failed. A locale set by one row therefore does not need undoing in the test itself.
void TestForm1::cleanup()
{
    useTheSuitesLocale();
}

// The numbers are whole multiples of 15, so each stands for an exact pixel count and can be
// compared without tolerance. controlsMadeAfterFirstPaint_data() reuses these rows, so a change
// here alters both tests.
void TestForm1::layoutInTwips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");

    QTest::newRow("Label1") << "Label1" << QRect(360, 120, 1335, 255);
    QTest::newRow("Text1") << "Text1" << QRect(360, 360, 1335, 375);
    QTest::newRow("Command1") << "Command1" << QRect(2280, 240, 855, 375);
    QTest::newRow("Label2") << "Label2" << QRect(360, 960, 1815, 255);
    QTest::newRow("Text2") << "Text2" << QRect(360, 1200, 1335, 375);
}

void TestForm1::layoutInTwips()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);

    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // rect() starts at (0, 0) wherever the window manager places the window and leaves out the
    // frame. 3270 by 1740 twips is 218 by 116 pixels, the size the resize tests below expect.
    QCOMPARE(inTwips(form.rect()), QRect(0, 0, 3270, 1740));
    auto *control = form.findChild<QWidget *>(name);
    // A missing or renamed control ends the test here with a failure; without this check the next
    // line would follow a null pointer.
    QVERIFY(control);
    QCOMPARE(inTwips(control->geometry()), twips);
}

// The program's own window makes its controls once it has been painted empty: they must come out
// as those of a window that makes them at once, and be shown.
void TestForm1::controlsMadeAfterFirstPaint_data()
{
    layoutInTwips_data();
}

void TestForm1::controlsMadeAfterFirstPaint()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);

    // The reference window is never shown: its controls exist as soon as it is built, so their
    // fonts and texts can be read straight away.
    const Form1 atOnce;
    Form1 form(Form1::Controls::AfterFirstPaint);
    // Before show() there must be no control yet, or the test would not exercise the late path at
    // all. The window's size, however, has to be right already, since nothing should resize it
    // when the controls arrive.
    QVERIFY(!form.findChild<QWidget *>(name));
    QCOMPARE(form.size(), atOnce.size());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    // Being exposed does not mean the first paint is over and the controls made, so the lookup is
    // repeated until the control turns up or the wait runs out.
    QTRY_VERIFY(form.findChild<QWidget *>(name));
    const auto *made = form.findChild<QWidget *>(name);
    const auto *reference = atOnce.findChild<QWidget *>(name);
    QVERIFY(made->isVisible());
    QCOMPARE(inTwips(made->geometry()), twips);
    QCOMPARE(made->font(), reference->font());
    // Reading "text" through the property system lets one line serve labels, line edits and the
    // push button, which share no base class with a text() method.
    QCOMPARE(made->property("text"), reference->property("text"));
}

void TestForm1::madeAfterFirstPaintItStartsOnCalculate()
{
    Form1 form(Form1::Controls::AfterFirstPaint);
    form.show();
    // Waits for activation and not just exposure, because QApplication::focusWidget() is null
    // while no window of the program is active.
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_VERIFY(form.findChild<QPushButton *>("Command1"));
    auto *command1 = form.findChild<QPushButton *>("Command1");
    QCOMPARE(QApplication::focusWidget(), command1);
    form.findChild<QLineEdit *>("Text1")->setText("7");
    // Proves that the late button is connected as well as focused: 468 / 7 must reach Text2.
    QTest::keyClick(command1, Qt::Key_Return);
    QCOMPARE(form.findChild<QLineEdit *>("Text2")->text(), "66.85714285714286");
}

void TestForm1::startTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("Label1") << "Label1"
                            << "Frequency MHz";
    QTest::newRow("Text1") << "Text1"
                           << "Text1";
    QTest::newRow("Command1") << "Command1"
                              << "Calculate";
    QTest::newRow("Label2") << "Label2"
                            << "Dipole Length in feet";
    QTest::newRow("Text2") << "Text2"
                           << "Text2";
}

void TestForm1::startTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    Form1 form;
    QCOMPARE(form.objectName(), "Form1");
    QCOMPARE(form.windowTitle(), "Skarvel");
    QObject *control = form.findChild<QObject *>(name);
    QVERIFY(control);
    QCOMPARE(control->property("text").toString(), text);
}

void TestForm1::startsWithFocusOnCalculate()
{
    ShownForm shown;
    QVERIFY(shown.activated);
    QCOMPARE(QApplication::focusWidget(), shown.command1());
}

// The walk starts on Command1, where the focus is at start. The fourth visit repeats the first,
// which shows that the order wraps round and that no label or other widget takes a turn.
void TestForm1::tabCycles_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QStringList>("visits");

    QTest::newRow("Tab") << Qt::KeyboardModifiers()
                         << QStringList {"Text1", "Text2", "Command1", "Text1"};
    QTest::newRow("Shift+Tab") << Qt::KeyboardModifiers(Qt::ShiftModifier)
                               << QStringList {"Text2", "Text1", "Command1", "Text2"};
}

void TestForm1::tabCycles()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QStringList, visits);

    ShownForm shown;
    QVERIFY(shown.activated);
    for (const QString &expected : visits) {
        // The key goes to whichever widget has the focus at that moment, so each step starts from
        // where the last one ended. QWidget treats Tab with Shift held as a step backwards.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QCOMPARE(QApplication::focusWidget()->objectName(), expected);
    }
}

void TestForm1::calculates_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("length");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale egyptian(QLocale::Arabic, QLocale::Egypt);
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    // Every expected length is 468 divided by the frequency, with at most 16 significant digits:
    // 468 / 14 gives 33.42857142857143. Trailing zeros are dropped, so 468 / 468 is plain 1.
    QTest::newRow("14 MHz") << "14" << english << "33.42857142857143";
    QTest::newRow("7 MHz keeps its fraction") << "7" << english << "66.85714285714286";
    QTest::newRow("468 MHz is one foot") << "468" << english << "1";
    QTest::newRow("negative frequency") << "-7" << english << "-66.85714285714286";
    QTest::newRow("blanks and plus sign") << "  +14 " << english << "33.42857142857143";
    QTest::newRow("comma locale") << "14,2" << german << "32,95774647887324";
    // A point is accepted under German too, but only one digit follows it here, so it cannot be
    // splitting off a group of three.
    QTest::newRow("comma locale reads a point") << "14.2" << german << "32,95774647887324";
    // 468 / 0.1 is 4680, which German grouping would write as 4.680. Without the separator, the
    // result cannot be misread as a decimal when typed back.
    QTest::newRow("no group separator in output") << "0.1" << german << "4680";
    QTest::newRow("C locale") << "14.2" << QLocale::c() << "32.95774647887324";
    QTest::newRow("ar_EG digits in, digits out") << "١٤٫٢" << egyptian << "٣٢٫٩٥٧٧٤٦٤٧٨٨٧٣٢٤";
    QTest::newRow("ar_EG reads ASCII digits") << "14.2" << egyptian << "٣٢٫٩٥٧٧٤٦٤٧٨٨٧٣٢٤";
    QTest::newRow("fa_IR digits in, digits out") << "۱۴٫۲" << persian << "۳۲٫۹۵۷۷۴۶۴۷۸۸۷۳۲۴";
    QTest::newRow("sv_SE minus sign") << "\u22127" << swedish << "\u221266,85714285714286";
    // Feeds the previous row's output back in: 468 / -66.85714285714286 is -7, so the sign the
    // program writes is also one it reads.
    QTest::newRow("sv_SE length typed back") << "\u221266,85714285714286" << swedish << "\u22127";
    QTest::newRow("sv_SE no-break space after") << "14,2\u00A0" << swedish << "32,95774647887324";
    QTest::newRow("de_DE narrow no-break space before")
        << "\u202F14,2" << german << "32,95774647887324";
    // 468 / 0.00468 is 100000, a value that a shorter general number format would turn into 1e+05.
    QTest::newRow("plain notation at 100000 feet") << "0.00468" << english << "100000";
}

void TestForm1::calculates()
{
    QFETCH(QString, frequency);
    QFETCH(QLocale, locale);
    QFETCH(QString, length);

    // Set before the window is built, so that the window lives under this locale from its
    // construction on.
    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate(frequency);
    QCOMPARE(shown.text2()->text(), length);
    QCOMPARE(shown.text1()->text(), frequency);
    QVERIFY(!shown.warning());

    // The same input again gives the same output.
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QCOMPARE(shown.text2()->text(), length);
}

// Space presses a Qt button by default, whereas Return and Enter depend on how the button is set
// up and on the platform. Enter on the keypad is a key code of its own, hence its separate row.
void TestForm1::keysPressTheFocusedButton_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Space") << Qt::Key_Space;
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("keypad Enter") << Qt::Key_Enter;
}

void TestForm1::keysPressTheFocusedButton()
{
    QFETCH(Qt::Key, key);

    ShownForm shown;
    shown.text1()->setText("7");
    shown.command1()->setFocus();
    QTest::keyClick(shown.command1(), key);
    QCOMPARE(shown.text2()->text(), "66.85714285714286");
}

void TestForm1::resultReplacesWhatWasTypedThere()
{
    ShownForm shown;
    shown.text2()->setFocus();
    QTest::keyClicks(shown.text2(), " notes");
    shown.calculate("468");
    QCOMPARE(shown.text2()->text(), "1");
}

void TestForm1::noLengthLeavesBothBoxes_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty box") << ""
                               << "is not a number";
    QTest::newRow("letters") << "abc"
                             << "is not a number";
    QTest::newRow("unit typed along") << "14MHz"
                                      << "is not a number";
    QTest::newRow("comma in a point locale") << "14,2"
                                             << "is not a number";
    // Common number parsers accept inf and nan as doubles, so these two rows pin that they are
    // turned down like any other word.
    QTest::newRow("infinity") << "inf"
                              << "is not a number";
    QTest::newRow("not a number") << "nan"
                                  << "is not a number";
    QTest::newRow("markup is shown as typed")
        << "<b>14</b>" << quotedInWarning("<b>14</b>") + " is not a number";
    QTest::newRow("zero") << "0"
                          << "is a frequency of zero";
    QTest::newRow("negative zero") << "-0"
                                   << "is a frequency of zero";
    QTest::newRow("zero with decimals") << "0.000"
                                        << "is a frequency of zero";
    // The frequency is above zero and a double can hold it, but 468 / 1e-310 is about 4.7e312,
    // past the largest double of about 1.8e308. The next row fails earlier, as 1e400 itself is
    // past that limit.
    QTest::newRow("too small") << "1e-310"
                               << "is too small a frequency";
    QTest::newRow("too large") << "1e400"
                               << "is too large a frequency: it is beyond the largest number";
}

void TestForm1::noLengthLeavesBothBoxes()
{
    QFETCH(QString, frequency);
    QFETCH(QString, reason);

    ShownForm shown;
    // A good calculation first puts 33.42857142857143 into Text2. The later comparisons can then
    // tell an untouched result from one cleared or set back to its start text.
    shown.calculate("14");
    const QString previous = shown.text2()->text();

    shown.calculate(frequency);
    QCOMPARE(shown.text2()->text(), previous);
    QCOMPARE(shown.text1()->text(), frequency);

    QMessageBox *warning = shown.warning();
    QVERIFY(warning);
    QTRY_VERIFY(warning->isVisible());
    QCOMPARE(warning->windowTitle(), "Skarvel");
    QCOMPARE(warning->icon(), QMessageBox::Warning);
    QCOMPARE(warning->textFormat(), Qt::PlainText);
    QVERIFY2(warning->text().contains(reason), qPrintable(warning->text()));
    QVERIFY(warning->text().contains(quotedInWarning(frequency)));

    // Return sent to the box itself dismisses it through its default button. The box, the focus
    // and the selection are then checked in turn, as they may settle only once events have run.
    QTest::keyClick(warning, Qt::Key_Return);
    QTRY_VERIFY(!shown.warning());
    QTRY_COMPARE(QApplication::focusWidget(), shown.text1());
    QCOMPARE(shown.text1()->selectedText(), frequency);
    QCOMPARE(shown.text2()->text(), previous);
}

// At start Text1 holds its own name, which is no number, so pressing the focused button at once
// must warn and leave Text2 as it was.
void TestForm1::buttonRightAfterStartWarns()
{
    ShownForm shown;
    QVERIFY(shown.activated);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(shown.warning());
    QVERIFY(shown.warning()->text().startsWith(sentenceQuoting("Text1") + " is not a number"));
    QCOMPARE(shown.text2()->text(), "Text2");
    shown.warning()->accept();
}

void TestForm1::warningDrawsInTheWindowFace()
{
    ShownForm shown;
    shown.calculate("abc");
    QVERIFY(shown.warning());
    // This is the object name Qt gives the label holding a message box's text; QMessageBox has no
    // public accessor for it.
    auto *message = shown.warning()->findChild<QLabel *>("qt_msgbox_label");
    QVERIFY(message);
    // QFontInfo describes the font actually found for drawing, whereas QFont only holds the
    // request. Two equal requests could still hide a substitution.
    const QFontInfo window(shown.text1()->font());
    const QFontInfo warning(message->font());
    QCOMPARE(warning.family(), window.family());
    QCOMPARE(warning.pixelSize(), 11);
}

void TestForm1::oneWarningServesRepeatedFailures()
{
    ShownForm shown;
    shown.calculate("abc");
    shown.calculate("0");
    // Counts the form's children instead of asking for the current warning, so a second box left
    // hidden or waiting for deletion would be noticed.
    QCOMPARE(shown.form.findChildren<QMessageBox *>().size(), 1);
    QVERIFY(shown.warning()->text().contains(quotedInWarning("0") + " is a frequency of zero"));
}

// The warning leaves the focus in the frequency box; Escape there closes it, and typing goes on
// where it was, over the selected text. So for every warning of a session, not only the first.
void TestForm1::escapeInTheWindowClosesTheWarning()
{
    ShownForm shown;
    for (const QString frequency : {"abc", "xyz"}) {
        shown.calculate(frequency);
        QTRY_VERIFY(shown.warning() && shown.warning()->isVisible());
        QCOMPARE(QApplication::focusWidget(), shown.text1());
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
        QTRY_VERIFY2(!shown.warning(), qPrintable(frequency));
        QCOMPARE(QApplication::focusWidget(), shown.text1());
        QCOMPARE(shown.text1()->selectedText(), frequency);
    }
    // The selected "xyz" is replaced by the 7. Had the selection been lost, the box would hold
    // letters as well and the click would warn instead of giving 66.85714285714286.
    QTest::keyClick(shown.text1(), '7');
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QCOMPARE(shown.text2()->text(), "66.85714285714286");
    // With no warning up, Escape is the window's no more: it goes on, untaken.
    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    // Sent by hand so the event can be inspected afterwards. Qt offers an unaccepted key press to
    // each parent up to the window, so an event still unaccepted here was refused by all of them.
    QApplication::sendEvent(shown.text1(), &escape);
    QVERIFY(!escape.isAccepted());
}

// Dismissed with its button, the warning gives the focus back to the box it is about, the text
// there selected, so that what is typed next replaces it.
void TestForm1::okReturnsToTheTextToRetype()
{
    ShownForm shown;
    shown.calculate("abc");
    QTRY_VERIFY(shown.warning() && shown.warning()->isVisible());
    // Clears the selection made when the warning came up, so the one found at the end can only
    // come from dismissing the box.
    shown.text1()->deselect();
    QTest::mouseClick(shown.warning()->button(QMessageBox::Ok), Qt::LeftButton);
    QTRY_VERIFY(!shown.warning());
    QTRY_COMPARE(QApplication::focusWidget(), shown.text1());
    QCOMPARE(shown.text1()->selectedText(), "abc");
}

void TestForm1::aLengthTakesAStaleWarningAway()
{
    ShownForm shown;
    shown.calculate("abc");
    QVERIFY(shown.warning());
    // A QPointer turns null when its object is deleted, which lets the test tell three states
    // apart: still there but hidden, and later gone.
    QPointer<QMessageBox> stale = shown.warning();
    shown.calculate("468");
    QCOMPARE(shown.text2()->text(), "1");
    // Closed as a dismissed box is, so it leaves the screen before it is gone.
    QVERIFY2(stale, "deleted while still shown");
    QVERIFY(!stale->isVisible());
    QTRY_VERIFY(!stale);
    // Asks the form for its own focus child, which holds whether or not the window is active.
    // Unlike a dismissal with OK, this closing must not pull the focus back to Text1.
    QCOMPARE(shown.form.focusWidget(), shown.command1());
}

void TestForm1::windowKeepsItsDrawnSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(640, 480);
    QTest::newRow("smaller") << QSize(120, 60);
}

// The controls have fixed places, so the window has a fixed size: stretched it is empty space,
// shrunk it hides them.
void TestForm1::windowKeepsItsDrawnSize()
{
    QFETCH(QSize, size);

    ShownForm shown;
    // Equal minimum and maximum are what fixes the size: QWidget::resize() clamps to them, so both
    // the 640 by 480 and the 120 by 60 request end at 218 by 116.
    QCOMPARE(shown.form.minimumSize(), QSize(218, 116));
    QCOMPARE(shown.form.maximumSize(), QSize(218, 116));
    const QList<QWidget *> controls = shown.form.findChildren<QWidget *>();
    QList<QRect> before;
    for (const QWidget *control : controls)
        before << control->geometry();

    shown.form.resize(size);
    // Lets any resize or layout event still queued arrive before the size and the controls' places
    // are compared.
    QCoreApplication::processEvents();
    QCOMPARE(shown.form.size(), QSize(218, 116));
    for (qsizetype i = 0; i < controls.size(); ++i)
        QCOMPARE(controls.at(i)->geometry(), before.at(i));
}

// A title bar may maximize even a window of one size; the window does not stay so.
void TestForm1::maximizedWindowIsPutBack()
{
    ShownForm shown;
    shown.form.setWindowState(Qt::WindowMaximized);
    // Masks out the other state flags, such as the one for an active window, so only the maximized
    // bit has to clear.
    QTRY_COMPARE(shown.form.windowState() & Qt::WindowMaximized, Qt::WindowStates());
    QCOMPARE(shown.form.size(), QSize(218, 116));
}

void TestForm1::tiledWindowIsPutBack_data()
{
    QTest::addColumn<QSize>("tile");

    // labwc's snap keys on a screen of 1024 x 768: the top or bottom half, the left or right.
    QTest::newRow("top or bottom half") << QSize(1022, 356);
    QTest::newRow("left or right half") << QSize(510, 740);
}

// A compositor's tiling hands the window its tile's size, which for a window of one size is only
// a hint: the window is put back to its layout's size, its controls where they were.
void TestForm1::tiledWindowIsPutBack()
{
    QFETCH(QSize, tile);

    ShownForm shown;
    QWindow *window = shown.form.windowHandle();
    QVERIFY(window);
    // Resizing the QWindow goes past the clamp in QWidget::resize(), so the size really reaches
    // the window as a compositor's would.
    window->resize(tile);
    QTRY_COMPARE(window->size(), QSize(218, 116));
    QCOMPARE(shown.form.size(), QSize(218, 116));
    // Text2 is the lowest control, ending at pixel 105 of 116, so it would show a layout that had
    // shifted with the tile.
    QCOMPARE(inTwips(shown.text2()->geometry()), QRect(360, 1200, 1335, 375));
}

void TestForm1::closingEndsTheEventLoop_data()
{
    QTest::addColumn<bool>("warningShown");
    QTest::newRow("nothing else open") << false;
    QTest::newRow("warning open") << true;
}

void TestForm1::closingEndsTheEventLoop()
{
    QFETCH(bool, warningShown);

    QApplication::setQuitOnLastWindowClosed(true);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (warningShown) {
        // Text1 still has its start text, so this click is enough to bring up the warning. The box
        // must not keep the program running once the main window closes.
        QTest::mouseClick(form.findChild<QPushButton *>("Command1"), Qt::LeftButton);
        QMessageBox *warning = form.findChild<QMessageBox *>();
        QVERIFY(warning && warning->isVisible());
    }

    // Should the close not end the loop, this ends it with a status that fails the test.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    // The zero timer fires only once exec() is running. Closing the form directly would come
    // before there was a loop to end.
    QTimer::singleShot(0, &form, &QWidget::close);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
