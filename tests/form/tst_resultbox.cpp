// SPDX-License-Identifier: MIT
// The result box: a length wider than the box drawn with what tells its size in sight, as one
// number in every locale.
#include "DrawnText.h"
#include "FormFixture.h"
#include <QAccessible>
#include <QClipboard>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QToolTip>
#include <algorithm>

namespace {

// A locale for each way the locale data spells a minus sign with bidi marks, and one without.
QList<std::pair<const char *, QLocale>> signedLocales()
{
    return {
        {"C", QLocale::c()},
        {"ar_EG", QLocale(QLocale::Arabic, QLocale::Egypt)},
        {"ckb_IQ", QLocale(QLocale::CentralKurdish, QLocale::Iraq)},
        {"fa_IR", QLocale(QLocale::Persian, QLocale::Iran)},
        {"he_IL", QLocale(QLocale::Hebrew, QLocale::Israel)},
        {"ur_IN", QLocale(QLocale::Urdu, QLocale::India)},
    };
}

} // namespace

class TestResultBox : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void resultShowsItsLeadingDigits();
    void longResultKeepsItsSizeInSight_data();
    void longResultKeepsItsSizeInSight();
    void shortenedLengthKeepsItsSignInPlace_data();
    void shortenedLengthKeepsItsSignInPlace();
    void lengthDrawsAsOneNumber_data();
    void lengthDrawsAsOneNumber();
};

void TestResultBox::initTestCase()
{
    useTheSuitesLocale();
}

void TestResultBox::cleanup()
{
    useTheSuitesLocale();
}

void TestResultBox::resultShowsItsLeadingDigits()
{
    ShownForm shown;
    shown.calculate("14");
    QCOMPARE(shown.text2()->cursorPosition(), 0);
}

void TestResultBox::longResultKeepsItsSizeInSight_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("kept"); // drawn after the ellipsis; empty where all of it shows

    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale egyptian(QLocale::Arabic, QLocale::Egypt);
    const QString ellipsis("\u2026");
    for (const QLocale &locale : {QLocale::c(), german, egyptian}) {
        const QString name = locale.name() + ": ";
        const auto spelt = [&locale](const char *ascii) {
            QString text;
            for (const QChar c : QString::fromLatin1(ascii)) {
                if (c.isDigit())
                    text += QChar(locale.zeroDigit().at(0).unicode() + c.unicode() - '0');
                else if (c == '.')
                    text += locale.decimalPoint();
                else if (c == '-')
                    text += locale.negativeSign();
                else
                    text += c;
            }
            return text;
        };
        QTest::newRow(qPrintable(name + "short")) << locale << "468" << spelt("1") << QString();
        QTest::newRow(qPrintable(name + "17 digits, its point in sight"))
            << locale << "14" << spelt("33.42857142857143") << ellipsis;
        QTest::newRow(qPrintable(name + "15 integer digits"))
            << locale << "3.7908e-12" << spelt("123456790123456.78") << ellipsis + spelt("456.78");
        // The exponent's sign before its digits, in every locale: the Egyptian minus sign's
        // mark, which would start a right-to-left run and show it after them, is drawn as a
        // left-to-right mark.
        const QString smallExponent = locale == egyptian ? "e-" + spelt("07") : spelt("e-07");
        QTest::newRow(qPrintable(name + "small, with its exponent"))
            << locale << "7e8" << spelt("6.685714285714286e-07") << ellipsis + smallExponent;
        QTest::newRow(qPrintable(name + "large, with its exponent"))
            << locale << "1.1e-13" << spelt("4.2545454545454545e+15") << ellipsis + spelt("e+15");
    }
    // Without a font for its digits (as with DejaVu's fonts alone, which have no Bengali), the
    // digits draw as boxes: still nothing may be drawn over the ellipsis or the exponent.
    const QLocale bengali(QLocale::Bengali, QLocale::Bangladesh);
    QTest::newRow("bn_BD: small, with its exponent")
        << bengali << "7e8"
        << "৬.৬৮৫৭১৪২৮৫৭১৪২৮৬e-০৭" << ellipsis + "e-০৭";
    QTest::newRow("bn_BD: large, with its exponent")
        << bengali << "1.1e-13"
        << "৪.২৫৪৫৪৫৪৫৪৫৪৫৪৫৪৫e+১৫" << ellipsis + "e+১৫";
}

// Unfocused, a length wider than the box is drawn with what tells its size in sight; the box
// still holds, and hands out, the whole text; focused, it is an ordinary box again.
void TestResultBox::longResultKeepsItsSizeInSight()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, frequency);
    QFETCH(QString, length);
    QFETCH(QString, kept);
    const QString ellipsis("\u2026");

    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate(frequency);
    QLineEdit *box = shown.text2();
    QCOMPARE(box->text(), length);
    QVERIFY(!box->hasFocus());

    const DrawnText::Drawn unfocused = DrawnText::drawnIn(box);
    const QString drawnOver = DrawnText::textRunsDrawnOver(box);
    QVERIFY2(drawnOver.isEmpty(), qPrintable(drawnOver));
    QStyleOptionFrame panel;
    panel.initFrom(box);
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &panel, box);
    QVERIFY2(contents.contains(unfocused.bounds.toAlignedRect().adjusted(0, 1, 0, -1)),
             "drawn outside the box");
    if (kept.isEmpty()) {
        QCOMPARE(unfocused.text, length);
    } else {
        const qsizetype cut = unfocused.text.indexOf(kept.at(0));
        QVERIFY2(cut > 0, qPrintable(unfocused.text));
        QCOMPARE(unfocused.text.mid(cut), kept);
        QVERIFY2(length.startsWith(unfocused.text.left(cut)), qPrintable(unfocused.text));
        if (kept == ellipsis)
            QVERIFY2(unfocused.text.contains(locale.decimalPoint()), qPrintable(unfocused.text));
    }

    const QPoint inside = box->rect().center();
    QHelpEvent hover(QEvent::ToolTip, inside, box->mapToGlobal(inside));
    QApplication::sendEvent(box, &hover);
    QCOMPARE(QToolTip::text(), kept.isEmpty() ? QString() : length);
    QToolTip::hideText();
    QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Value), length);

    // Focused, all of it, in the order the bidi rules give it.
    box->setFocus();
    QString focused = DrawnText::drawnIn(box).text;
    QString whole = length;
    std::sort(focused.begin(), focused.end());
    std::sort(whole.begin(), whole.end());
    QCOMPARE(focused, whole);
    box->selectAll();
    box->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), length);
}

void TestResultBox::shortenedLengthKeepsItsSignInPlace_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("frequency");

    for (const auto &[name, locale] : signedLocales()) {
        QTest::newRow(qPrintable(QString(name) + ": its fraction cut")) << locale << "-0.7";
        QTest::newRow(qPrintable(QString(name) + ": its exponent kept")) << locale << "-7e8";
    }
}

// A negative length too wide for the box shows as the whole length does, with a part of its
// digits left out: the sign where the whole length has it, not between digits and ellipsis.
void TestResultBox::shortenedLengthKeepsItsSignInPlace()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, frequency);

    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate(frequency);
    QLineEdit *box = shown.text2();
    QVERIFY(box->text().startsWith(locale.negativeSign()));
    const QString drawnOver = DrawnText::textRunsDrawnOver(box);
    QVERIFY2(drawnOver.isEmpty(), qPrintable(drawnOver));
    const QString shortened = DrawnText::drawnLeftToRight(box);
    // The whole length as the box draws it where it has room: as one number, as the shortened.
    box->resize(box->width() * 4, box->height());
    const QString whole = DrawnText::drawnLeftToRight(box);

    const qsizetype cut = shortened.indexOf(QChar(0x2026));
    QVERIFY2(cut > 0, qPrintable(shortened));
    QVERIFY2(whole.startsWith(shortened.left(cut)), qPrintable(shortened + " of " + whole));
    QVERIFY2(whole.endsWith(shortened.mid(cut + 1)), qPrintable(shortened + " of " + whole));
}

void TestResultBox::lengthDrawsAsOneNumber_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("frequency");

    const QList<std::pair<const char *, const char *>> frequencies {
        {"negative, whole, with an exponent", "-1e-300"},
        {"negative, whole, with a negative exponent", "-4.68e9"},
        {"negative, shortened, with an exponent", "-3.3e-14"},
        {"negative, shortened, with a negative exponent", "-7e8"},
        {"shortened, with a negative exponent", "7e8"},
        {"negative, its fraction cut", "-7"},
        {"negative, whole", "-468"},
    };
    for (const auto &[name, locale] : signedLocales()) {
        for (const auto &[kind, frequency] : frequencies)
            QTest::newRow(qPrintable(QString("%1: %2").arg(name, kind))) << locale << frequency;
    }
}

// A length is drawn as one number, in its locale's digits: its digits, exponent mark and
// exponent left to right, each sign at one end of what it is the sign of, whole or shortened.
// The picture must be that of one such reading forced left to right, pixel for pixel.
void TestResultBox::lengthDrawsAsOneNumber()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, frequency);

    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate(frequency);
    QLineEdit *box = shown.text2();
    QVERIFY(!box->hasFocus());
    const QString whole = box->text();
    QStringList readings = DrawnText::readingsOf(whole);
    // Shortened, its first characters, an ellipsis and the exponent, if it has one.
    const QString visible = DrawnText::visibleIn(whole);
    const qsizetype mark = visible.indexOf('e');
    for (qsizetype head = 1; head < visible.size(); ++head) {
        readings << DrawnText::readingsOf(visible.left(head) + QChar(0x2026));
        if (mark > head)
            readings << DrawnText::readingsOf(visible.left(head) + QChar(0x2026)
                                              + visible.mid(mark));
    }
    // The exponent's sign before its digits, where a reader looks for it.
    const auto signAfterExponentDigits = [](const QString &reading) {
        const qsizetype at = reading.indexOf('e') + 1;
        return at > 0 && at < reading.size() && reading.at(at).isDigit();
    };
    if (mark >= 0 && !visible.at(mark + 1).isDigit())
        readings.removeIf(signAfterExponentDigits);
    QVERIFY2(DrawnText::drawsAsOneOf(box, readings), qPrintable(whole));
}

QTEST_MAIN(TestResultBox)
#include "tst_resultbox.moc"
