// SPDX-License-Identifier: MIT
// The window as a person meets it: its layout, fonts, focus, and the Calculate button driven by
// mouse and keyboard.
#include "form/Form1.h"

#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QPushButton>
#include <QSignalSpy>
#include <QStyleOptionButton>
#include <QTest>
#include <QTimer>

namespace {

constexpr int twipsPerPixel = 15;

QRect inTwips(const QRect &pixels)
{
    return {pixels.x() * twipsPerPixel, pixels.y() * twipsPerPixel, pixels.width() * twipsPerPixel,
            pixels.height() * twipsPerPixel};
}

// A fresh, shown and active window for each test.
class ShownForm
{
public:
    ShownForm()
    {
        form.show();
        activated = QTest::qWaitForWindowActive(&form);
    }

    template<typename T> T *control(const char *name) const
    {
        return form.findChild<T *>(QLatin1String(name));
    }
    QLineEdit *text1() const { return control<QLineEdit>("Text1"); }
    QLineEdit *text2() const { return control<QLineEdit>("Text2"); }
    QPushButton *command1() const { return control<QPushButton>("Command1"); }
    QMessageBox *warning() const { return form.findChild<QMessageBox *>(); }

    void typeFrequency(const QString &text) const
    {
        text1()->setFocus();
        text1()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(text1(), Qt::Key_Delete);
        else
            QTest::keyClicks(text1(), text);
    }

    // Types the frequency and clicks Calculate, as a person does.
    void calculate(const QString &frequency) const
    {
        typeFrequency(frequency);
        QTest::mouseClick(command1(), Qt::LeftButton);
    }

    Form1 form;
    bool activated = false;
};

} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void layoutInTwips_data();
    void layoutInTwips();
    void startTexts_data();
    void startTexts();
    void fonts_data();
    void fonts();
    void captionsFitTheirControls_data();
    void captionsFitTheirControls();
    void boxesAreNamedByTheirLabels();

    void startsWithFocusOnCalculate();
    void tabCycles_data();
    void tabCycles();

    void calculates_data();
    void calculates();
    void keysPressTheFocusedButton_data();
    void keysPressTheFocusedButton();
    void resultShowsItsLeadingDigits();
    void resultReplacesWhatWasTypedThere();

    void noLengthLeavesBothBoxes_data();
    void noLengthLeavesBothBoxes();
    void warningQuotesLongInputShortened();
    void buttonRightAfterStartWarns();
    void hostilePastes_data();
    void hostilePastes();
    void oneWarningServesRepeatedFailures();
    void aLengthTakesAStaleWarningAway();

    void resizeMovesNothing_data();
    void resizeMovesNothing();
    void closingEndsTheEventLoop_data();
    void closingEndsTheEventLoop();
};

void TestForm1::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestForm1::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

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
    QCOMPARE(inTwips(form.rect()), QRect(0, 0, 3270, 1740));
    auto *control = form.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(inTwips(control->geometry()), twips);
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

void TestForm1::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bold");

    QTest::newRow("Label1") << "Label1" << true;
    QTest::newRow("Label2") << "Label2" << true;
    QTest::newRow("Text1") << "Text1" << false;
    QTest::newRow("Text2") << "Text2" << false;
    QTest::newRow("Command1") << "Command1" << false;
}

void TestForm1::fonts()
{
    QFETCH(QString, name);
    QFETCH(bool, bold);

    Form1 form;
    auto *control = form.findChild<QWidget *>(name);
    QVERIFY(control);
    const QFont font = control->font();
    QCOMPARE(font.families().value(0), "MS Sans Serif");
    QCOMPARE(font.pointSizeF(), 8.25);
    QCOMPARE(font.weight(), bold ? QFont::Bold : QFont::Normal);
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());

    // Where the drawn face is missing, one of the same widths stands in.
    const QStringList sameWidths {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
                                  "Arial"};
    const QFontInfo got(font);
    QVERIFY2(sameWidths.contains(got.family()), qPrintable("got " + got.family()));
    QCOMPARE(got.bold(), bold);
}

void TestForm1::captionsFitTheirControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Label1") << "Label1";
    QTest::newRow("Label2") << "Label2";
    QTest::newRow("Command1") << "Command1";
}

void TestForm1::captionsFitTheirControls()
{
    QFETCH(QString, name);

    ShownForm shown;
    auto *control = shown.form.findChild<QWidget *>(name);
    QVERIFY(control);
    const QString caption = control->property("text").toString();
    const int needed = control->fontMetrics().horizontalAdvance(caption);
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

void TestForm1::boxesAreNamedByTheirLabels()
{
    Form1 form;
    const auto accessibleName = [&](const char *name) {
        QAccessibleInterface *box
            = QAccessible::queryAccessibleInterface(form.findChild<QWidget *>(name));
        return box ? box->text(QAccessible::Name) : QString();
    };
    QCOMPARE(accessibleName("Text1"), "Frequency MHz");
    QCOMPARE(accessibleName("Text2"), "Dipole Length in feet");
    QCOMPARE(accessibleName("Command1"), "Calculate");

    // Screen readers announce a window, and its title, only for the window role.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&form);
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), "Skarvel");
}

void TestForm1::startsWithFocusOnCalculate()
{
    ShownForm shown;
    QVERIFY(shown.activated);
    QCOMPARE(QApplication::focusWidget(), shown.command1());
}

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
    QTest::newRow("14 MHz") << "14" << english << "33.42857142857143";
    QTest::newRow("7 MHz keeps its fraction") << "7" << english << "66.85714285714286";
    QTest::newRow("468 MHz is one foot") << "468" << english << "1";
    QTest::newRow("negative frequency") << "-7" << english << "-66.85714285714286";
    QTest::newRow("blanks and plus sign") << "  +14 " << english << "33.42857142857143";
    QTest::newRow("comma locale") << "14,2" << german << "32,95774647887324";
    QTest::newRow("comma locale reads a point") << "14.2" << german << "32,95774647887324";
    QTest::newRow("no group separator in output") << "0.1" << german << "4680";
}

void TestForm1::calculates()
{
    QFETCH(QString, frequency);
    QFETCH(QLocale, locale);
    QFETCH(QString, length);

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

void TestForm1::resultShowsItsLeadingDigits()
{
    ShownForm shown;
    shown.calculate("14");
    QCOMPARE(shown.text2()->cursorPosition(), 0);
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
    QTest::newRow("infinity") << "inf"
                              << "is not a number";
    QTest::newRow("not a number") << "nan"
                                  << "is not a number";
    QTest::newRow("markup is shown as typed") << "<b>14</b>"
                                              << "“<b>14</b>” is not a number";
    QTest::newRow("zero") << "0"
                          << "is a frequency of zero";
    QTest::newRow("negative zero") << "-0"
                                   << "is a frequency of zero";
    QTest::newRow("zero with decimals") << "0.000"
                                        << "is a frequency of zero";
    QTest::newRow("too small") << "1e-310"
                               << "is too small a frequency";
    QTest::newRow("too large") << "1e400"
                               << "is too large a frequency";
}

void TestForm1::noLengthLeavesBothBoxes()
{
    QFETCH(QString, frequency);
    QFETCH(QString, reason);

    ShownForm shown;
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
    QVERIFY(warning->text().contains("“" + frequency + "”"));

    QTest::keyClick(warning, Qt::Key_Return);
    QTRY_VERIFY(!shown.warning());
    QTRY_COMPARE(QApplication::focusWidget(), shown.text1());
    QCOMPARE(shown.text1()->selectedText(), frequency);
    QCOMPARE(shown.text2()->text(), previous);
}

void TestForm1::warningQuotesLongInputShortened()
{
    ShownForm shown;
    const QString pasted = QString(100000, QLatin1Char('x'));
    shown.text1()->setText(pasted);
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QMessageBox *warning = shown.warning();
    QVERIFY(warning);
    QVERIFY(warning->text().size() < 200);
    QVERIFY(warning->text().contains("xxx…”"));
    warning->accept();
    QCOMPARE(shown.text1()->text(), pasted);
}

void TestForm1::buttonRightAfterStartWarns()
{
    ShownForm shown;
    QVERIFY(shown.activated);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(shown.warning());
    QVERIFY(shown.warning()->text().startsWith("“Text1” is not a number"));
    QCOMPARE(shown.text2()->text(), "Text2");
    shown.warning()->accept();
}

void TestForm1::hostilePastes_data()
{
    QTest::addColumn<QByteArray>("clipboard"); // text/plain as another program offers it
    QTest::addColumn<QString>("length");       // empty where a warning is due

    const QByteArray megabyte(1 << 20, '0');
    QTest::newRow("megabyte number") << "14." + megabyte << "33.42857142857143";
    QTest::newRow("megabyte of junk") << QByteArray(1 << 20, 'x') << QString();
    QTest::newRow("megabyte of digits beyond range") << "1" + megabyte << QString();
    QTest::newRow("control character") << QByteArray("14\x07") << QString();
    QTest::newRow("NUL inside") << QByteArray("14\0"
                                              "2",
                                              4)
                                << QString();
    QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe"
                                                 "14")
                                   << QString();
    QTest::newRow("right-to-left override") << QByteArray("\xe2\x80\xae"
                                                          "14")
                                            << QString();
    QTest::newRow("right-to-left mark") << QByteArray("14\xe2\x80\x8f") << QString();
    QTest::newRow("arabic-indic digits") << QByteArray("\xd9\xa1\xd9\xa4") << QString();
    QTest::newRow("fullwidth digits") << QByteArray("\xef\xbc\x91\xef\xbc\x94") << QString();
}

void TestForm1::hostilePastes()
{
    QFETCH(QByteArray, clipboard);
    QFETCH(QString, length);

    ShownForm shown;
    shown.calculate("7");
    const QString previous = shown.text2()->text();

    auto *offered = new QMimeData;
    offered->setData("text/plain", clipboard);
    QGuiApplication::clipboard()->setMimeData(offered);
    const QString pasted = QGuiApplication::clipboard()->text();
    shown.text1()->setFocus();
    shown.text1()->selectAll();
    QTest::keyClick(shown.text1(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(shown.text1()->text().size(), pasted.size());
    QCOMPARE(shown.text1()->text(), pasted);

    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QCOMPARE(shown.text1()->text(), pasted);
    QCOMPARE(shown.text2()->text(), length.isEmpty() ? previous : length);
    QCOMPARE(bool(shown.warning()), length.isEmpty());
    if (QMessageBox *warning = shown.warning()) {
        // Nothing the user pasted reaches the message as a control or formatting character.
        for (const QChar c : warning->text()) {
            QVERIFY(c.category() != QChar::Other_Control);
            QVERIFY(c.category() != QChar::Other_Format);
        }
        QVERIFY(warning->text().size() < 200);
    }
}

void TestForm1::oneWarningServesRepeatedFailures()
{
    ShownForm shown;
    shown.calculate("abc");
    shown.calculate("0");
    QCOMPARE(shown.form.findChildren<QMessageBox *>().size(), 1);
    QVERIFY(shown.warning()->text().contains("“0” is a frequency of zero"));
}

void TestForm1::aLengthTakesAStaleWarningAway()
{
    ShownForm shown;
    shown.calculate("abc");
    QVERIFY(shown.warning());
    shown.calculate("468");
    QCOMPARE(shown.text2()->text(), "1");
    QVERIFY(!shown.warning());
}

void TestForm1::resizeMovesNothing_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(640, 480);
    QTest::newRow("smaller") << QSize(120, 60);
}

void TestForm1::resizeMovesNothing()
{
    QFETCH(QSize, size);

    ShownForm shown;
    const QList<QWidget *> controls = shown.form.findChildren<QWidget *>();
    QList<QRect> before;
    for (const QWidget *control : controls)
        before << control->geometry();

    shown.form.resize(size);
    QTRY_COMPARE(shown.form.size(), size);
    for (qsizetype i = 0; i < controls.size(); ++i)
        QCOMPARE(controls.at(i)->geometry(), before.at(i));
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
        QTest::mouseClick(form.findChild<QPushButton *>("Command1"), Qt::LeftButton);
        QMessageBox *warning = form.findChild<QMessageBox *>();
        QVERIFY(warning && warning->isVisible());
    }

    // Should the close not end the loop, this ends it with a status that fails the test.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    QTimer::singleShot(0, &form, &QWidget::close);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
