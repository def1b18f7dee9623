// SPDX-License-Identifier: MIT
// The guard that keeps a paste with no text from emptying a box.
#include "FormFixture.h"
#include <QClipboard>
#include <QMimeData>

#include <QMimeData>

// Puts different kinds of clipboard content over a selected text and checks what the box holds
// afterwards. Each row names a box, a clipboard format with its data, a paste shortcut and the
// expected text. The test first gives both boxes known contents, then fills the clipboard, selects
// everything and sends the keys. Content without plain text must leave the box alone, while plain
// text must replace the selection.
class TestPasteGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pasteOverTheSelection_data();
    void pasteOverTheSelection();
};

void TestPasteGuard::initTestCase()
{
    useTheSuitesLocale();
}

void TestPasteGuard::pasteOverTheSelection_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("format");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QKeySequence>("keys");
    QTest::addColumn<QString>("after");

    const QKeySequence control(Qt::ControlModifier | Qt::Key_V);
    const QKeySequence shift(Qt::ShiftModifier | Qt::Key_Insert);
    const QByteArray html = "<b>14</b>";
    QTest::newRow("HTML alone, Ctrl+V") << "Text1"
                                        << "text/html" << html << control << "7";
    QTest::newRow("HTML alone, Shift+Insert") << "Text1"
                                              << "text/html" << html << shift << "7";
    QTest::newRow("a picture alone") << "Text1"
                                     << "image/png" << QByteArray("\x89PNG") << control << "7";
    // An empty format makes the test skip setData(), so the clipboard gets an object with no
    // formats at all.
    QTest::newRow("nothing at all") << "Text1" << QString() << QByteArray() << control << "7";
    QTest::newRow("HTML alone, the result box")
        << "Text2"
        << "text/html" << html << control << "33.42857142857143";
    // With text there, the paste replaces the selection as ever.
    QTest::newRow("plain text") << "Text1"
                                << "text/plain" << QByteArray("14") << control << "14";
    QTest::newRow("plain text, the result box")
        << "Text2"
        << "text/plain" << QByteArray("14") << shift << "14";
}

void TestPasteGuard::pasteOverTheSelection()
{
    QFETCH(QString, box);
    QFETCH(QString, format);
    QFETCH(QByteArray, data);
    QFETCH(QKeySequence, keys);
    QFETCH(QString, after);

    ShownForm shown;
    shown.calculate("14");
    // Changes Text1 alone, so Text2 keeps 33.42857142857143 from the calculation. Neither box then
    // holds the 14 that the text rows paste.
    shown.typeFrequency("7");
    auto *edit = shown.control<QLineEdit>(qPrintable(box));
    auto *mime = new QMimeData;
    if (!format.isEmpty())
        mime->setData(format, data);
    // The clipboard takes ownership of the object, so the test must neither delete it nor use it
    // after this call.
    QGuiApplication::clipboard()->setMimeData(mime);
    edit->setFocus();
    // The selection is what makes the test bite: pasting an empty text deletes selected text but
    // changes nothing where none is selected.
    edit->selectAll();
    QTest::keySequence(edit, keys);
    QCOMPARE(edit->text(), after);
}

QTEST_MAIN(TestPasteGuard)
#include "tst_pasteguard.moc"
