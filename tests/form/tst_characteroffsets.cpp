// SPDX-License-Identifier: MIT
// Offsets in characters, as readers count them, and in UTF-16 units, as the line edit counts
// them: a character beyond the first plane is two units, and no offset splits it.
#include "form/CharacterOffsets.h"

#include <QTest>

class TestCharacterOffsets : public QObject
{
    Q_OBJECT

private slots:
    void offsetsBothWays_data();
    void offsetsBothWays();
    void splitPairsCountAsOne_data();
    void splitPairsCountAsOne();
};

void TestCharacterOffsets::offsetsBothWays_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("characters");
    QTest::addColumn<int>("units");

    const QString bold14 = QString::fromUtf8("𝟏𝟒");
    QTest::newRow("empty") << QString() << 0 << 0;
    QTest::newRow("plain, within") << "14.2" << 2 << 2;
    QTest::newRow("plain, past the end") << "14" << 5 << 2;
    QTest::newRow("beyond the first plane, one") << bold14 << 1 << 2;
    QTest::newRow("beyond the first plane, whole") << bold14 << 2 << 4;
    QTest::newRow("beyond the first plane, past the end") << bold14 << 3 << 4;
    QTest::newRow("mixed") << QString::fromUtf8("7𝟏.5") << 3 << 4;
}

void TestCharacterOffsets::offsetsBothWays()
{
    QFETCH(QString, text);
    QFETCH(int, characters);
    QFETCH(int, units);
    QCOMPARE(CharacterOffsets::unitsBefore(text, characters), units);
    const int whole = CharacterOffsets::charactersBefore(text, static_cast<int>(text.size()));
    QCOMPARE(CharacterOffsets::charactersBefore(text, units), std::min(characters, whole));
}

// A position inside a pair (which the line edit's cursor never takes, but an event's offset
// may) counts its character once; a lone half counts as a character of its own.
void TestCharacterOffsets::splitPairsCountAsOne_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("units");
    QTest::addColumn<int>("characters");

    const QString bold14 = QString::fromUtf8("𝟏𝟒");
    QTest::newRow("inside the first pair") << bold14 << 1 << 1;
    QTest::newRow("inside the second pair") << bold14 << 3 << 2;
    QTest::newRow("past the end") << bold14 << 9 << 2;
    QTest::newRow("a lone high half") << QString(QChar(0xD835)) + "4" << 2 << 2;
    QTest::newRow("a lone low half") << QString(QChar(0xDFCF)) + "4" << 2 << 2;
}

void TestCharacterOffsets::splitPairsCountAsOne()
{
    QFETCH(QString, text);
    QFETCH(int, units);
    QFETCH(int, characters);
    QCOMPARE(CharacterOffsets::charactersBefore(text, units), characters);
}

QTEST_MAIN(TestCharacterOffsets)
#include "tst_characteroffsets.moc"
