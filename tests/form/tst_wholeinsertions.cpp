// SPDX-License-Identifier: MIT
// The guard that refuses an insertion a box could hold only cut short.
#include "FormFixture.h"
#include <QClipboard>

// Drives a shown form with pastes and key presses around a limit of 32767 characters and checks
// that each goes in whole or leaves the box unchanged. The data function builds the rows, and the
// test function runs once per row under a German default locale, which cleanup replaces. Each row
// ends with a click on the command button, so the length shown also tells which number the form
// works from.
class TestWholeInsertions : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void tooLongInsertionsAreRefusedWhole_data();
    void tooLongInsertionsAreRefusedWhole();
};

void TestWholeInsertions::initTestCase()
{
    useTheSuitesLocale();
}

void TestWholeInsertions::cleanup()
{
    useTheSuitesLocale();
}

void TestWholeInsertions::tooLongInsertionsAreRefusedWhole_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<bool>("pasted"); // over all of the box's text; else typed at its end
    QTest::addColumn<bool>("fits");

    const QString frequencyBox = "Text1";
    const QString number = "1.42e4";
    // Six characters of number and 32761 spaces make exactly 32767, the longest text that still
    // fits.
    const QString filled = number + QString(32767 - number.size(), ' ');
    QTest::newRow("paste that fills the box") << frequencyBox << filled << true << true;
    // What the box kept of it would read as 14.2 MHz.
    const QString oneTooLong = "14.2" + QString(32766, '0') + "e3";
    // 4 + 32766 + 2 = 32772 characters: a cut at 32767 would lose the exponent.
    QTest::newRow("paste one zero too long") << frequencyBox << oneTooLong << true << false;
    const QString megabyte = "14." + QString(1 << 20, '0');
    QTest::newRow("megabyte paste") << frequencyBox << megabyte << true << false;
    // Cut short, this one would leave only spaces.
    QTest::newRow("number after the first 32767 characters")
        << frequencyBox << QString(32767, ' ') + "14" << true << false;
    QTest::newRow("key typed into a full box") << frequencyBox << QString("0") << false << false;
    QTest::newRow("paste into the result box") << QString("Text2") << filled + "0" << true << false;
}

void TestWholeInsertions::tooLongInsertionsAreRefusedWhole()
{
    QFETCH(QString, box);
    QFETCH(QString, inserted);
    QFETCH(bool, pasted);
    QFETCH(bool, fits);

    // Set before the form is built; the decimal commas and the "32.767" expected below depend on
    // it.
    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ShownForm shown;
    shown.calculate("7");
    auto *edit = shown.control<QLineEdit>(qPrintable(box));
    edit->setFocus();
    if (!pasted) {
        edit->setText("14" + QString(32765, ' '));
        edit->end(false);
    }
    const QString before = edit->text();
    // A paste that fits is a new number, 468 / 14200; a refused one must leave the present result
    // standing.
    const QString lengthBefore = fits ? "0,03295774647887324" : shown.text2()->text();
    if (pasted) {
        QGuiApplication::clipboard()->setText(inserted);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(edit, inserted);
    }

    if (fits) {
        QCOMPARE(edit->text(), inserted);
        // Lets pending events run, so that a warning raised through the event loop would be seen.
        QTest::qWait(0);
        QVERIFY(!shown.warning());
    } else {
        QCOMPARE(edit->text(), before);
        QTRY_VERIFY(shown.warning() && shown.warning()->isVisible());
        QVERIFY2(shown.warning()->text().contains("holds up to 32.767 characters"),
                 qPrintable(shown.warning()->text()));
        // Dismissed, the warning hands the box back as it was, the cursor where it stood.
        QTest::keyClick(shown.warning(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->text(), before);
        QCOMPARE(edit->cursorPosition(), pasted ? before.size() : 32767);
    }
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    // The full box still holds 14, not yet calculated, hence 468 / 14.
    QCOMPARE(shown.text2()->text(), box == "Text1" && !pasted ? "33,42857142857143" : lengthBefore);
}

QTEST_MAIN(TestWholeInsertions)
#include "tst_wholeinsertions.moc"
