// SPDX-License-Identifier: MIT
// A frequency is calculated only where its box draws it in the order it is read.
#include "DrawnText.h"
#include "FormFixture.h"

class TestReadingOrder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void frequencyIsCalculatedAsDrawn_data();
    void frequencyIsCalculatedAsDrawn();
    void marksThatDrawNothingAreBlanks_data();
    void marksThatDrawNothingAreBlanks();
    void rightToLeftDigitsReadAsWritten_data();
    void rightToLeftDigitsReadAsWritten();
};

void TestReadingOrder::initTestCase()
{
    useTheSuitesLocale();
}

void TestReadingOrder::cleanup()
{
    useTheSuitesLocale();
}

void TestReadingOrder::frequencyIsCalculatedAsDrawn_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("number");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale egyptian(QLocale::Arabic, QLocale::Egypt);
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    const QList<std::pair<QLocale, QString>> numbers {
        {english, "41"},
        {english, "-7"},
        {english, "1.5e-3"},
        {english, "-1.5e-3"},
        {english, "12e+3"},
        {egyptian, "\u0664\u0661"},
        {egyptian, "\u061C-\u0667"},
        {egyptian, "\u0664\u066B\u0666e+\u0663\u0660"},
        {egyptian, "\u061C-\u0664\u066B\u0666e+\u0663\u0660"},
        {egyptian, "\u0664\u066B\u0666e\u061C-\u0663\u0660"},
        {persian, "\u200E\u2212\u06F4\u06F1"},
        {persian, "\u06F4\u066B\u06F6e+\u06F3"},
    };
    for (const auto &[name, direction] : {std::pair("left-to-right window", Qt::LeftToRight),
                                          std::pair("right-to-left window", Qt::RightToLeft)}) {
        for (const auto &[locale, number] : numbers) {
            QTest::newRow(qPrintable(QString("%1, %2: %3").arg(name, locale.name(), number)))
                << direction << locale << number;
        }
    }
}

// A number is calculated only where the box draws it as it is read, whatever marks, embeddings,
// overrides or isolates stand before or after it: one that it draws otherwise is refused with a
// warning that says why, and an override always is. The box's picture must be that of one of
// the number's readings forced left to right exactly where the number is calculated.
void TestReadingOrder::frequencyIsCalculatedAsDrawn()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QLocale, locale);
    QFETCH(QString, number);

    QApplication::setLayoutDirection(direction);
    QLocale::setDefault(locale);
    ShownForm shown;
    const QList<QChar> controls {QChar(0x200E), QChar(0x200F), QChar(0x061C), QChar(0x202A),
                                 QChar(0x202B), QChar(0x202C), QChar(0x202D), QChar(0x202E),
                                 QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069)};
    QStringList texts {number};
    for (const QChar control : controls)
        texts << control + number << number + control;
    for (const QString &text : texts) {
        shown.text1()->setText(text);
        shown.text2()->setText("Text2");
        QTest::mouseClick(shown.command1(), Qt::LeftButton);
        const bool calculated = shown.text2()->text() != "Text2";
        shown.command1()->setFocus();
        const bool drawnAsRead
            = DrawnText::drawsAsOneOf(shown.text1(), DrawnText::readingsOf(text));
        const bool override = text.contains(QChar(0x202D)) || text.contains(QChar(0x202E));
        const QString about = QString("%1 (%2): calculated %3, drawn as read %4")
                                  .arg(text, QString::fromLatin1(text.toUtf8().toHex(' ')))
                                  .arg(calculated)
                                  .arg(drawnAsRead);
        QVERIFY2(calculated ? drawnAsRead && !override : override || !drawnAsRead,
                 qPrintable(about));
        if (!calculated) {
            QVERIFY(shown.warning());
            QVERIFY2(shown.warning()->text().contains("is not drawn in the order it is read"),
                     qPrintable(shown.warning()->text()));
        }
    }
}

void TestReadingOrder::marksThatDrawNothingAreBlanks_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<QString>("frequency");

    // Characters a text shows as nothing, of the first plane and beyond it, spacing and not.
    const QList<std::pair<const char *, QString>> marks {
        {"tag digit one U+E0031", QString::fromUcs4(U"\U000E0031")},
        {"variation selector 17 U+E0100", QString::fromUcs4(U"\U000E0100")},
        {"variation selector 16 U+FE0F", QString(QChar(0xFE0F))},
        {"variation selectors 16 and 15", QString(QChar(0xFE0F)) + QChar(0xFE0E)},
        {"combining grapheme joiner U+034F", QString(QChar(0x034F))},
        {"Mongolian free variation selector U+180B", QString(QChar(0x180B))},
        {"Khmer inherent vowel U+17B4", QString(QChar(0x17B4))},
        {"zero-width space U+200B", QString(QChar(0x200B))},
    };
    for (const auto &[window, direction] : {std::pair("left-to-right", Qt::LeftToRight),
                                            std::pair("right-to-left", Qt::RightToLeft)}) {
        for (const auto &[name, mark] : marks) {
            for (const auto &[where, frequency] :
                 {std::pair("before", mark + "14"), std::pair("after", "14" + mark),
                  std::pair("on both sides", mark + "14" + mark),
                  std::pair("doubled before", mark + mark + "14"),
                  std::pair("doubled after", "14" + mark + mark)}) {
                QTest::newRow(qPrintable(QString("%1 window, %2 %3").arg(window, name, where)))
                    << direction << frequency;
            }
        }
    }
}

// The box draws 14 in order with any of these beside it: they are blanks, as the computing step
// takes them, not characters drawn out of order.
void TestReadingOrder::marksThatDrawNothingAreBlanks()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QString, frequency);

    QApplication::setLayoutDirection(direction);
    ShownForm shown;
    shown.text1()->setText(frequency);
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QVERIFY2(!shown.warning(), qPrintable(shown.warning() ? shown.warning()->text() : QString()));
    QCOMPARE(shown.text2()->text(), "33.42857142857143");
}

void TestReadingOrder::rightToLeftDigitsReadAsWritten_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("length"); // empty where the text is refused

    // Adlam's and N'Ko's digits are written and read right to left: drawn so, as typed, they
    // are calculated, with the value as typed.
    const QString adlamOne = QString::fromUcs4(U"\U0001E951");
    const QString adlamFour = QString::fromUcs4(U"\U0001E954");
    const QString adlamFive = QString::fromUcs4(U"\U0001E955");
    const QString adlam468 = QString::fromUcs4(U"\U0001E954\U0001E956\U0001E958");
    const QString nkoFourteen = QString::fromUcs4(U"\u07C1\u07C4");
    const QString nkoFive = QString::fromUcs4(U"\u07C5");
    const QList<std::tuple<const char *, QString, QString>> cases {
        {"Adlam 14", adlamOne + adlamFour, "33.42857142857143"},
        {"Adlam 468", adlam468, "1"},
        {"Adlam -14", "-" + adlamOne + adlamFour, "-33.42857142857143"},
        {"Adlam 14.5", adlamOne + adlamFour + "." + adlamFive, "32.275862068965516"},
        {"Adlam 1e1", adlamOne + "e" + adlamOne, "46.8"},
        {"Adlam 14 after a right-to-left mark", QChar(0x200F) + adlamOne + adlamFour,
         "33.42857142857143"},
        {"N'Ko 14", nkoFourteen, "33.42857142857143"},
        {"N'Ko -14.5", "-" + nkoFourteen + "." + nkoFive, "-32.275862068965516"},
        // Drawn against the order they are read in: refused, as an override always is.
        {"Adlam 14 overridden left to right", QChar(0x202D) + adlamOne + adlamFour, ""},
        {"N'Ko 14 overridden right to left", QChar(0x202E) + nkoFourteen, ""},
    };
    for (const auto &[window, direction] : {std::pair("left-to-right", Qt::LeftToRight),
                                            std::pair("right-to-left", Qt::RightToLeft)}) {
        for (const auto &[name, frequency, length] : cases) {
            QTest::newRow(qPrintable(QString("%1 window, %2").arg(window, name)))
                << direction << frequency << length;
        }
    }
}

void TestReadingOrder::rightToLeftDigitsReadAsWritten()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QString, frequency);
    QFETCH(QString, length);

    QApplication::setLayoutDirection(direction);
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    ShownForm shown;
    shown.text1()->setText(frequency);
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    if (length.isEmpty()) {
        QCOMPARE(shown.text2()->text(), "Text2");
        QTRY_VERIFY(shown.warning());
        QVERIFY2(shown.warning()->text().contains("is not drawn in the order it is read"),
                 qPrintable(shown.warning()->text()));
    } else {
        QVERIFY2(!shown.warning(), qPrintable(shown.warning() ? shown.warning()->text() : ""));
        QCOMPARE(shown.text2()->text(), length);
    }
}

QTEST_MAIN(TestReadingOrder)
#include "tst_readingorder.moc"
