// SPDX-License-Identifier: MIT
// A frequency is calculated only where its box draws it in the order it is read.
#include "FormFixture.h"

class TestReadingOrder : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();
    void frequencyIsCalculatedAsDrawn_data();
    void frequencyIsCalculatedAsDrawn();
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
        const bool drawnAsRead = drawsAsOneOf(shown.text1(), readingsOf(text));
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

QTEST_MAIN(TestReadingOrder)
#include "tst_readingorder.moc"
