// SPDX-License-Identifier: MIT
// The warning's sentences: the user's text quoted as the box shows it, the example a text that
// reads, the sentence left to right whatever it quotes.
#include "DrawnText.h"
#include "FormFixture.h"
#include <QClipboard>
#include <QLabel>
#include <QMimeData>
#include <algorithm>
#include <ranges>

// Puts awkward frequencies into a real form, presses its button and inspects the message box that
// comes up, or the length where none is due. Each test builds its own ShownForm, so a row starts
// with empty hands; what outlives a form is process-wide, namely the default locale and the
// clipboard. Qt Test runs a function once per row of its _data partner, and QFETCH must name the
// columns with the types declared there. Most checks read the message as a string; one records how
// its label is painted, since the string alone does not tell the visual order.
class TestWarningText : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void warningsExampleIsAccepted_data();
    void warningsExampleIsAccepted();
    void warningQuotesLongInputShortened();
    void warningQuotesWhatTheBoxShows_data();
    void warningQuotesWhatTheBoxShows();
    void warningReadsLeftToRight_data();
    void warningReadsLeftToRight();
    void hostilePastes_data();
    void hostilePastes();
    void misdrawnNamesEachMarkOnce_data();
    void misdrawnNamesEachMarkOnce();
};

void TestWarningText::initTestCase()
{
    useTheSuitesLocale();
}

// Rows below call QLocale::setDefault(), and a failed check returns from its test at once. Qt Test
// calls this after a failed row too, which a reset at the end of the test would miss.
void TestWarningText::cleanup()
{
    useTheSuitesLocale();
}

void TestWarningText::warningsExampleIsAccepted_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("example");

    QTest::newRow("ar_EG") << QLocale(QLocale::Arabic, QLocale::Egypt) << "١٤٫٢";
    QTest::newRow("fa_IR") << QLocale(QLocale::Persian, QLocale::Iran) << "۱۴٫۲";
    QTest::newRow("sv_SE") << QLocale(QLocale::Swedish, QLocale::Sweden) << "14,2";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "14,2";
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "14.2";
    QTest::newRow("C") << QLocale::c() << "14.2";
}

// The warning suggests a frequency; typed exactly as shown, it gives a length.
void TestWarningText::warningsExampleIsAccepted()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, example);

    // Set before the form is built, so that construction and calculation both run under the row's
    // locale.
    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate("abc");
    QVERIFY(shown.warning());
    const QString text = shown.warning()->text();
    // The example sits between a first-strong isolate and its closing mark, and endsWith() pins
    // it, full stop included, as the last thing in the message.
    const QString suggestion = "such as \u2068" + example + "\u2069.";
    QVERIFY2(text.endsWith(suggestion), qPrintable(text));
    shown.warning()->accept();

    shown.calculate(example);
    // Polled, because a dismissed box may go only once the event loop has run.
    QTRY_VERIFY(!shown.warning());
    // 468 / 14.2 = 32.95774647887324; 14 decimals give the same 16 digits, spelt with the locale's
    // own digits and decimal point.
    QCOMPARE(shown.text2()->text(), locale.toString(32.95774647887324, 'f', 14));
}

void TestWarningText::warningQuotesLongInputShortened()
{
    ShownForm shown;
    const QString pasted = QString(1000, QLatin1Char('x'));
    shown.text1()->setText(pasted);
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QMessageBox *warning = shown.warning();
    QVERIFY(warning);
    QVERIFY(warning->text().size() < 200);
    // The ellipsis must come inside the isolate, before its closing mark and the quotation mark,
    // so that it stays with the quoted text.
    QVERIFY(warning->text().contains("xxx…\u2069”"));
    warning->accept();
    // Only the quote is shortened: the box still holds the 1000 characters.
    QCOMPARE(shown.text1()->text(), pasted);
}

void TestWarningText::warningQuotesWhatTheBoxShows_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("quote");

    // One character but two UTF-16 units, which lets the rows at the end tell a limit counted in
    // characters from one counted in units.
    const QString satellite = QString::fromUcs4(U"\U0001F4E1");
    const QString x38(38, QLatin1Char('x'));
    // Line feed and carriage return each become a space of their own, hence the two spaces before
    // the 5.
    QTest::newRow("multi-line paste") << "1\n4\r\n5"
                                      << "1 4  5";
    QTest::newRow("line and paragraph separators") << "1\u20284\u20295"
                                                   << "1 4 5";
    // Two characters stored as four UTF-16 units: the quote has one U+FFFD for each character, not
    // for each unit.
    QTest::newRow("tag characters")
        << QString::fromUcs4(U"1\U000E0041\U000E007F4") << "1\uFFFD\uFFFD4";
    QTest::newRow("bell") << "14\a"
                          << "14\uFFFD";
    QTest::newRow("right-to-left override") << "1\u202E4"
                                            << "1\uFFFD4";
    // Appended as a QChar because a string literal may not name a surrogate.
    QTest::newRow("lone surrogate") << QString("14") + QChar(0xD800) << "14\uFFFD";
    // Drawn on the opening quotation mark otherwise.
    QTest::newRow("combining mark first") << "\u0301abc"
                                          << "\u25CC\u0301abc";
    // Here the mark has a letter to sit on, so no dotted circle is put in.
    QTest::newRow("combining mark after a letter") << "a\u0301bc"
                                                   << "a\u0301bc";
    const QString family = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QTest::newRow("emoji joined into one") << family << family;
    QTest::newRow("emoji with a variation selector and a skin tone")
        << QString::fromUcs4(U"\u2764\uFE0F\U0001F44D\U0001F3FD")
        << QString::fromUcs4(U"\u2764\uFE0F\U0001F44D\U0001F3FD");
    QTest::newRow("rainbow flag joined after its variation selector")
        << QString::fromUcs4(U"\U0001F3F3\uFE0F\u200D\U0001F308")
        << QString::fromUcs4(U"\U0001F3F3\uFE0F\u200D\U0001F308");
    // A joiner that joins no emoji is as invisible as any format character, and would hide why
    // the text was refused.
    QTest::newRow("joiner between digits") << "1\u200D4"
                                           << "1\uFFFD4";
    QTest::newRow("joiner after a letter") << "abc\u200D"
                                           << "abc\uFFFD";
    // An emoji on one side is not enough: the joiner is kept only between two.
    QTest::newRow("joiner between an emoji and a digit")
        << QString::fromUcs4(U"\U0001F4E1\u200D14") << QString::fromUcs4(U"\U0001F4E1\uFFFD14");
    // 38 + 1 + 2 = 41 characters, one over the limit: 39 are kept and the ellipsis makes 40. A cut
    // after 39 UTF-16 units would split the satellite's pair.
    QTest::newRow("astral character kept whole at the cut")
        << x38 + satellite + "yy" << x38 + satellite + "\u2026";
    // 38 + 1 + 1 = 40 characters, though 41 UTF-16 units, so the quote stays whole.
    QTest::newRow("forty characters with an astral one are not cut")
        << x38 + "x" + satellite << x38 + "x" + satellite;
}

void TestWarningText::warningQuotesWhatTheBoxShows()
{
    QFETCH(QString, frequency);
    QFETCH(QString, quote);

    ShownForm shown;
    shown.text1()->setText(frequency);
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QVERIFY(shown.warning());
    const QString text = shown.warning()->text();
    QVERIFY2(text.startsWith(sentenceQuoting(quote) + " is not a number"), qPrintable(text));
}

void TestWarningText::warningReadsLeftToRight_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("frequency");

    const QLocale egyptian(QLocale::Arabic, QLocale::Egypt);
    QTest::newRow("Arabic digits and word") << egyptian << "١٤ ميجاهرتز";
    QTest::newRow("Arabic word, then Latin digits") << egyptian << "مرحبا 14";
    QTest::newRow("Hebrew") << QLocale(QLocale::Hebrew, QLocale::Israel) << "שלום 14";
    QTest::newRow("Latin, then Arabic")
        << QLocale(QLocale::English, QLocale::UnitedStates) << "14 ميجاهرتز";
}

// The sentence is English: as the shown box draws it, it starts at the left with the opening
// quotation mark, the quoted text sits between the marks, and "is not a number" follows them to
// the right, whatever direction the quoted text takes.
void TestWarningText::warningReadsLeftToRight()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, frequency);

    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate(frequency);
    QVERIFY(shown.warning());
    // The object name Qt itself gives the label that holds a message box's text.
    auto *label = shown.warning()->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    DrawnText::Recorder device(label->size());
    DrawnText::drawOn(device, label);
    const auto runs = device.runs();
    // Gives the rectangle of the first run containing the part, the whole run's and not the part's
    // alone, or a null one if no run has it.
    const auto at = [&](const QString &part) {
        const auto run
            = std::ranges::find_if(runs, [&](const auto &r) { return r.first.contains(part); });
        return run == runs.end() ? QRectF() : run->second;
    };
    const QRectF opening = at(QStringLiteral("\u201C"));
    const QRectF sentence = at(QStringLiteral("is not a number"));
    // Also guards the minimum below, which must not be taken of an empty range.
    QVERIFY2(!opening.isNull() && !sentence.isNull(), qPrintable(device.text()));
    const qreal leftmost = std::ranges::min(
        runs | std::views::transform([](const auto &r) { return r.second.left(); }));
    for (const auto &r : runs)
        qDebug() << r.first << r.second;
    QCOMPARE(opening.left(), leftmost);
    // Being leftmost among the runs is not enough: a sentence aligned to the right would pass that
    // too. This ties it to the label's left edge, give or take 4 pixels.
    QVERIFY2(opening.left() < label->contentsRect().left() + 4,
             qPrintable(QString("the sentence starts at %1").arg(opening.left())));
    // Being further right means "after" only on the same line, so the tops must agree as well. Two
    // parts in one run would share a left edge and fail.
    QVERIFY2(sentence.left() > opening.left() && qAbs(sentence.top() - opening.top()) < 1,
             qPrintable(device.text()));
}

void TestWarningText::hostilePastes_data()
{
    QTest::addColumn<QByteArray>("clipboard"); // text/plain as another program offers it
    QTest::addColumn<QString>("length");       // empty where a warning is due

    QTest::newRow("control character") << QByteArray("14\x07") << QString();
    // The literal is split because \0 followed by 2 would be read as the single octal escape \02.
    // The length is given because QByteArray would otherwise stop at the NUL.
    QTest::newRow("NUL inside") << QByteArray("14\0"
                                              "2",
                                              4)
                                << QString();
    // Split for a like reason: a hexadecimal escape takes in as many hex digits as follow, here
    // the 14.
    QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe"
                                                 "14")
                                   << QString();
    // Direction controls show as nothing: around the number they are blanks, inside it they split
    // it.
    // An override before the number reverses how it is drawn: refused, not taken for a blank.
    QTest::newRow("right-to-left override before") << QByteArray("\xe2\x80\xae"
                                                                 "14")
                                                   << QString();
    QTest::newRow("right-to-left mark after")
        << QByteArray("14\xe2\x80\x8f") << "33.42857142857143";
    QTest::newRow("right-to-left override inside") << QByteArray("1\xe2\x80\xae"
                                                                 "4")
                                                   << QString();
    QTest::newRow("arabic-indic digits") << QByteArray("\xd9\xa1\xd9\xa4") << "33.42857142857143";
    QTest::newRow("fullwidth digits")
        << QByteArray("\xef\xbc\x91\xef\xbc\x94") << "33.42857142857143";
}

void TestWarningText::hostilePastes()
{
    QFETCH(QByteArray, clipboard);
    QFETCH(QString, length);

    ShownForm shown;
    // Leaves a known length in the result box, which a refused paste must not change.
    shown.calculate("7");
    const QString previous = shown.text2()->text();

    auto *offered = new QMimeData;
    offered->setData("text/plain", clipboard);
    // The clipboard takes ownership of the data, so it is not deleted here.
    QGuiApplication::clipboard()->setMimeData(offered);
    // Read back as Qt decodes it, so that invalid bytes are compared in the form a paste delivers
    // them.
    const QString pasted = QGuiApplication::clipboard()->text();
    shown.text1()->setFocus();
    // Without this the paste would be added to the 7 and not replace it.
    shown.text1()->selectAll();
    QTest::keyClick(shown.text1(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(shown.text1()->text(), pasted);

    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QCOMPARE(shown.text1()->text(), pasted);
    QCOMPARE(shown.text2()->text(), length.isEmpty() ? previous : length);
    QCOMPARE(bool(shown.warning()), length.isEmpty());
    if (QMessageBox *warning = shown.warning()) {
        // Nothing the user pasted reaches the message as a control or formatting character,
        // but for the joiner of emoji; the isolates are the message's own, one pair a quote,
        // and so is the mark that starts it.
        QVERIFY(warning->text().startsWith(QChar(0x200E)));
        // Drops the leading left-to-right mark, itself a format character that the loop would
        // reject; a second one further on fails.
        const QString text = warning->text().mid(1);
        for (const QChar c : text) {
            QVERIFY(c.category() != QChar::Other_Control);
            QVERIFY(c.category() != QChar::Other_Format || c == QChar(0x200D) || c == QChar(0x2068)
                    || c == QChar(0x2069));
        }
        // Room for two quotes: the user's text and the example.
        QVERIFY(text.count(QChar(0x2068)) <= 2);
        QCOMPARE(text.count(QChar(0x2068)), text.count(QChar(0x2069)));
        QVERIFY(warning->text().size() < 200);
    }
}

void TestWarningText::misdrawnNamesEachMarkOnce_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("named");

    const QChar override(0x202E);
    const QChar embedding(0x202B);
    const QString once = QString(override) + "41";
    const QString twice = QString(2, override) + "41";
    const QString often = QString(5000, override) + "41";
    // Counts 3 + 1 = 4 embeddings and one override. The embedding is named first because it comes
    // first, and a kind found once gets no count.
    const QString twoKinds = QString(3, embedding) + override + "41" + embedding;
    // Adlam's one runs right to left and the 4 left to right, so the two digits have no common
    // order.
    const QString twoScripts = QString::fromUcs4(U"\U0001E951") + "4";
    QTest::newRow("one override") << once << "the character U+202E in it";
    QTest::newRow("two overrides") << twice << "the characters U+202E (2 of them) in it";
    QTest::newRow("5,000 overrides") << often << "the characters U+202E (5,000 of them) in it";
    QTest::newRow("two kinds, in the order they come")
        << twoKinds << "the characters U+202B (4 of them), U+202E in it";
    // Drawn out of order with no such character: what to type instead.
    QTest::newRow("digits of two scripts")
        << twoScripts << "type the frequency again in one script's digits, such as 0 to 9.";
}

// However many marks a pasted text holds, the warning names each kind once, and fits the screen.
void TestWarningText::misdrawnNamesEachMarkOnce()
{
    QFETCH(QString, frequency);
    QFETCH(QString, named);

    ShownForm shown;
    shown.text1()->setText(frequency);
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    // Waits until the box is visible, as its frame is measured below.
    QTRY_VERIFY(shown.warning() && shown.warning()->isVisible());
    const QString text = shown.warning()->text();
    QVERIFY2(text.contains(named), qPrintable(text));
    // Holds for the 5,000 overrides too, so the length must not grow with their number.
    QVERIFY2(text.size() < 300, qPrintable(text));
    const QRect screen = shown.warning()->screen()->availableGeometry();
    QVERIFY(shown.warning()->frameGeometry().height() <= screen.height());
    QVERIFY(shown.warning()->frameGeometry().width() <= screen.width());
}

// Supplies main() with a QApplication. The moc output is included after it because the Q_OBJECT
// class is declared in this source file and not in a header.
QTEST_MAIN(TestWarningText)
#include "tst_warningtext.moc"
