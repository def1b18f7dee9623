// SPDX-License-Identifier: MIT
// The boxes as a screen reader meets them through Qt's accessibility interfaces: named by their
// labels, their text whole, their characters where they are drawn, their edits made as typing.
#include "FormFixture.h"
#include "ReaderEvents.h"
#include <QAccessible>
#include <QSignalSpy>
#include <algorithm>

class TestAccessibleBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void boxesAreNamedByTheirLabels();
    void boxTextIsOneRun_data();
    void boxTextIsOneRun();
    void characterRectsFollowTheDrawnText();
    void readerEditsAreRefusedWhole();
    void readerEditsGoThroughTyping_data();
    void readerEditsGoThroughTyping();
    void offsetsCountCharacters_data();
    void offsetsCountCharacters();
    void focusMovesTellNoSelection_data();
    void focusMovesTellNoSelection();
    void eventsCountCharacters();
};

void TestAccessibleBox::initTestCase()
{
    useTheSuitesLocale();
    ReaderEvents::record();
    ReaderEvents::connectReader();
}

void TestAccessibleBox::cleanup()
{
    useTheSuitesLocale();
    ReaderEvents::forget();
}

void TestAccessibleBox::boxesAreNamedByTheirLabels()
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

void TestAccessibleBox::boxTextIsOneRun_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");

    QTest::newRow("frequency of one digit") << "Text1"
                                            << "7";
    QTest::newRow("frequency of two digits") << "Text1"
                                             << "14";
    QTest::newRow("frequency with an exponent") << "Text1"
                                                << "1e-20";
    QTest::newRow("start text") << "Text1"
                                << "Text1";
    QTest::newRow("whole length") << "Text2"
                                  << "33.42857142857143";
    QTest::newRow("empty result box") << "Text2"
                                      << "";
}

// A reader speaks a box's text run by run of its attributes. A line edit's text has no
// attributes: one run spans it, or a reader that joins runs says less than the box holds.
void TestAccessibleBox::boxTextIsOneRun()
{
    QFETCH(QString, box);
    QFETCH(QString, text);

    Form1 form;
    auto *edit = form.findChild<QLineEdit *>(box);
    edit->setText(text);
    QAccessibleTextInterface *accessible
        = QAccessible::queryAccessibleInterface(edit)->textInterface();
    QVERIFY(accessible);
    QCOMPARE(accessible->text(0, accessible->characterCount()), text);
    for (int offset = 0; offset <= text.size(); ++offset) {
        int start = -1;
        int end = -1;
        QCOMPARE(accessible->attributes(offset, &start, &end), QString());
        QCOMPARE(std::pair(start, end), std::pair(0, int(text.size())));
    }
}

// Where a reader shows or magnifies a character: in the box, each one to the right of the one
// before, and the last of a scrolled text at the box's end, where it is drawn.
void TestAccessibleBox::characterRectsFollowTheDrawnText()
{
    ShownForm shown;
    QLineEdit *box = shown.text1();
    const QRect inBox(box->mapToGlobal(QPoint(0, 0)), box->size());
    QAccessibleTextInterface *accessible
        = QAccessible::queryAccessibleInterface(box)->textInterface();
    for (const QString &text : {QStringLiteral("14"), QStringLiteral("14.2") + QString(40, '0')}) {
        box->setFocus();
        box->setText(text);
        box->end(false);
        // The box scrolls its text as it draws it.
        box->repaint();
        QRect previous;
        for (int offset = 0; offset < text.size(); ++offset) {
            const QRect drawn = accessible->characterRect(offset);
            QVERIFY2(drawn.width() > 0 && drawn.height() > 0, qPrintable(QString::number(offset)));
            if (offset > 0)
                QCOMPARE_GT(drawn.left(), previous.left());
            previous = drawn;
        }
        QVERIFY2(inBox.contains(previous.center()), qPrintable(text));
        QCOMPARE(accessible->offsetAtPoint(previous.center()), text.size() - 1);
    }
    QCOMPARE(accessible->characterRect(int(box->text().size())), QRect());
}

// What a reader writes into a box meets the same refusal as a paste: a text too long for the box
// leaves it as it was and says so, rather than being cut.
void TestAccessibleBox::readerEditsAreRefusedWhole()
{
    ShownForm shown;
    shown.text1()->setText("7");
    QAccessibleEditableTextInterface *editable
        = QAccessible::queryAccessibleInterface(shown.text1())->editableTextInterface();
    QVERIFY(editable);
    editable->insertText(1, QString(40000, '0'));
    QCOMPARE(shown.text1()->text(), "7");
    QTRY_VERIFY(shown.warning() && shown.warning()->isVisible());
    QVERIFY(shown.warning()->text().contains("holds up to"));

    editable->replaceText(0, 1, "14");
    QCOMPARE(shown.text1()->text(), "14");
    editable->deleteText(1, 2);
    QCOMPARE(shown.text1()->text(), "1");
}

void TestAccessibleBox::readerEditsGoThroughTyping_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end"); // -1: an insertion at start
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("edited");

    QTest::newRow("insertion past the end is at the end") << 100 << -1 << "x"
                                                          << "14x";
    QTest::newRow("insertion before the start is refused") << -1 << -1 << "x"
                                                           << "14";
    QTest::newRow("insertion inside") << 1 << -1 << "."
                                      << "1.4";
    QTest::newRow("deletion past the end stops at it") << 1 << 100 << ""
                                                       << "1";
    QTest::newRow("deletion that ends before it starts is refused") << 2 << 1 << ""
                                                                    << "14";
    QTest::newRow("replacement") << 0 << 1 << "7"
                                 << "74";
    QTest::newRow("replacement past the end") << 1 << 100 << "2"
                                              << "12";
}

// An edit over the accessibility interface is an edit of the box as typing makes one: at an
// offset the box's cursor could take, told to the window as an edit, and undone by Ctrl+Z.
void TestAccessibleBox::readerEditsGoThroughTyping()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(QString, edited);

    ShownForm shown;
    QLineEdit *box = shown.text1();
    box->setText("14");
    QSignalSpy edits(box, &QLineEdit::textEdited);
    QAccessibleEditableTextInterface *editable
        = QAccessible::queryAccessibleInterface(box)->editableTextInterface();
    QVERIFY(editable);
    if (end < 0)
        editable->insertText(start, text);
    else if (text.isEmpty())
        editable->deleteText(start, end);
    else
        editable->replaceText(start, end, text);
    QCOMPARE(box->text(), edited);
    QCOMPARE(edits.size(), edited == "14" ? 0 : 1);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->text(), "14");
}

void TestAccessibleBox::offsetsCountCharacters_data()
{
    QTest::addColumn<QString>("text");

    // Mathematical bold digits, beyond the first plane: two UTF-16 units each.
    QTest::newRow("bold 14") << QString::fromUcs4(U"\U0001D7CF\U0001D7D2");
    // Adlam's, read from the right.
    QTest::newRow("Adlam 14") << QString::fromUcs4(U"\U0001E951\U0001E954");
}

// A reader counts offsets in characters: no read, edit, selection or place splits a character
// beyond the first plane into its halves.
void TestAccessibleBox::offsetsCountCharacters()
{
    QFETCH(QString, text);
    // Each a surrogate pair.
    const QString first = text.left(2);
    const QString second = text.mid(2);

    ShownForm shown;
    QLineEdit *box = shown.text1();
    box->setText(text);
    QAccessibleInterface *accessible = QAccessible::queryAccessibleInterface(box);
    QAccessibleTextInterface *reader = accessible->textInterface();
    QAccessibleEditableTextInterface *editable = accessible->editableTextInterface();
    QCOMPARE(reader->characterCount(), 2);
    QCOMPARE(reader->text(0, 1), first);
    QCOMPARE(reader->text(1, 2), second);
    QCOMPARE(reader->cursorPosition(), 2);
    QVERIFY(!reader->characterRect(1).isEmpty());
    QCOMPARE(reader->characterRect(2), QRect());

    reader->setSelection(0, 1, 2);
    QCOMPARE(box->selectedText(), second);
    int start = -1;
    int end = -1;
    reader->selection(0, &start, &end);
    QCOMPARE(std::pair(start, end), std::pair(1, 2));
    QCOMPARE(reader->textAtOffset(1, QAccessible::CharBoundary, &start, &end), second);
    QCOMPARE(std::pair(start, end), std::pair(1, 2));

    editable->insertText(1, "5");
    QCOMPARE(box->text(), first + "5" + second);
    QCOMPARE(reader->cursorPosition(), 2);
    editable->deleteText(0, 1);
    QCOMPARE(box->text(), "5" + second);
    editable->replaceText(1, 2, "4");
    QCOMPARE(box->text(), "54");
}

void TestAccessibleBox::focusMovesTellNoSelection_data()
{
    QTest::addColumn<QString>("from");
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QString>("to");

    // Tab selects the whole text of the box it comes to, and the box it leaves drops its
    // selection.
    QTest::newRow("Tab into the frequency") << "Command1" << Qt::KeyboardModifiers() << "Text1";
    QTest::newRow("Tab from the frequency to the length")
        << "Text1" << Qt::KeyboardModifiers() << "Text2";
    QTest::newRow("Shift+Tab from the length to the frequency")
        << "Text2" << Qt::KeyboardModifiers(Qt::ShiftModifier) << "Text1";
}

// What the selection does as the focus moves is not told: a reader says it as it comes, before
// the box's label. What the user then selects is told.
void TestAccessibleBox::focusMovesTellNoSelection()
{
    QFETCH(QString, from);
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QString, to);

    ShownForm shown;
    // Each box's caret at its start, as a length leaves it: the selection moves it to the end.
    for (QLineEdit *box : {shown.text1(), shown.text2()}) {
        box->setText(box == shown.text1() ? "14" : "33.42857142857143");
        box->setCursorPosition(0);
    }
    auto *start = shown.control<QWidget>(qPrintable(from));
    start->setFocus();
    if (auto *box = qobject_cast<QLineEdit *>(start))
        box->selectAll();
    ReaderEvents::forget();
    QTest::keyClick(start, Qt::Key_Tab, modifiers);
    auto *box = shown.control<QLineEdit>(qPrintable(to));
    QVERIFY(box->hasFocus());
    QVERIFY(box->hasSelectedText());
    const QList<ReaderEvents::Told> told = ReaderEvents::told();
    const QString all = ReaderEvents::described(told);
    QVERIFY2(std::ranges::none_of(told,
                                  [](const ReaderEvents::Told &event) {
                                      return event.type == QAccessible::TextSelectionChanged
                                          || event.type == QAccessible::TextCaretMoved;
                                  }),
             qPrintable(all));
    QVERIFY2(std::ranges::any_of(told,
                                 [&](const ReaderEvents::Told &event) {
                                     return event.type == QAccessible::Focus && event.object == box;
                                 }),
             qPrintable(all));

    ReaderEvents::forget();
    QTest::keyClick(box, Qt::Key_Left, Qt::ShiftModifier);
    QVERIFY2(std::ranges::any_of(ReaderEvents::told(),
                                 [&](const ReaderEvents::Told &event) {
                                     return event.type == QAccessible::TextSelectionChanged
                                         && event.object == box;
                                 }),
             qPrintable(ReaderEvents::described(ReaderEvents::told())));
}

// The caret and the edits are told in characters, as the reader counts them, not in the halves
// of a character beyond the first plane.
void TestAccessibleBox::eventsCountCharacters()
{
    ShownForm shown;
    QLineEdit *box = shown.text1();
    box->setFocus();
    box->setText(QString::fromUcs4(U"\U0001D7CF\U0001D7D2"));
    QCoreApplication::processEvents();
    // Where the last event of a kind put the caret or the change.
    const auto last = [](std::initializer_list<QAccessible::Event> types) {
        const QList<ReaderEvents::Told> told = ReaderEvents::told();
        for (auto event = told.crbegin(); event != told.crend(); ++event) {
            if (std::ranges::find(types, event->type) != types.end())
                return event->position;
        }
        return -1;
    };

    ReaderEvents::forget();
    QTest::keyClick(box, Qt::Key_Left);
    QCOMPARE(last({QAccessible::TextCaretMoved}), 1);
    ReaderEvents::forget();
    QTest::keyClick(box, Qt::Key_5);
    QCOMPARE(last({QAccessible::TextInserted, QAccessible::TextUpdated}), 1);
    QCOMPARE(last({QAccessible::TextCaretMoved}), 2);
    ReaderEvents::forget();
    QTest::keyClick(box, Qt::Key_Right, Qt::ShiftModifier);
    QCOMPARE(last({QAccessible::TextSelectionChanged}), 3);
}

QTEST_MAIN(TestAccessibleBox)
#include "tst_accessiblebox.moc"
