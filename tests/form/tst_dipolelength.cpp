// SPDX-License-Identifier: MIT
// The computing step alone: frequency text in, length text or the reason for none out.
#include "form/DipoleLength.h"

#include <QTest>

#include <string>

using Dipole::Failure;

Q_DECLARE_METATYPE(Dipole::Failure)

namespace {

std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

} // namespace

class TestDipoleLength : public QObject
{
    Q_OBJECT

private slots:
    void length_data();
    void length();
    void noLength_data();
    void noLength();
    void longInputsAreReadWhole_data();
    void longInputsAreReadWhole();
    void formatsTheShortestRoundTrip_data();
    void formatsTheShortestRoundTrip();
};

void TestDipoleLength::length_data()
{
    QTest::addColumn<QByteArray>("frequency");
    QTest::addColumn<QByteArray>("decimalSeparator");
    QTest::addColumn<QByteArray>("feet");

    QTest::newRow("20 m band") << QByteArray("14") << QByteArray(".")
                               << QByteArray("33.42857142857143");
    QTest::newRow("keeps its fraction")
        << QByteArray("7") << QByteArray(".") << QByteArray("66.85714285714286");
    QTest::newRow("exactly one foot") << QByteArray("468") << QByteArray(".") << QByteArray("1");
    QTest::newRow("negative keeps its sign")
        << QByteArray("-7") << QByteArray(".") << QByteArray("-66.85714285714286");
    QTest::newRow("plus sign") << QByteArray("+14") << QByteArray(".")
                               << QByteArray("33.42857142857143");
    QTest::newRow("surrounding blanks")
        << QByteArray(" \t14 \n") << QByteArray(".") << QByteArray("33.42857142857143");
    QTest::newRow("fraction") << QByteArray("14.2") << QByteArray(".")
                              << QByteArray("32.95774647887324");
    QTest::newRow("no integer digits") << QByteArray(".5") << QByteArray(".") << QByteArray("936");
    QTest::newRow("no fraction digits") << QByteArray("3.") << QByteArray(".") << QByteArray("156");
    QTest::newRow("exponent") << QByteArray("1e3") << QByteArray(".") << QByteArray("0.468");
    QTest::newRow("capital exponent with sign")
        << QByteArray("4.68E+3") << QByteArray(".") << QByteArray("0.1");
    QTest::newRow("very high frequency")
        << QByteArray("1e308") << QByteArray(".") << QByteArray("4.68e-306");
    QTest::newRow("very low frequency")
        << QByteArray("1e-300") << QByteArray(".") << QByteArray("4.68e+302");
    QTest::newRow("comma locale reads its comma")
        << QByteArray("14,2") << QByteArray(",") << QByteArray("32,95774647887324");
    QTest::newRow("comma locale still reads a point")
        << QByteArray("14.2") << QByteArray(",") << QByteArray("32,95774647887324");
    QTest::newRow("multibyte separator") << QByteArray("14\xd9\xab"
                                                       "2")
                                         << QByteArray("\xd9\xab")
                                         << QByteArray("32\xd9\xab"
                                                       "95774647887324");
}

void TestDipoleLength::length()
{
    QFETCH(QByteArray, frequency);
    QFETCH(QByteArray, decimalSeparator);
    QFETCH(QByteArray, feet);

    const Dipole::Length length = Dipole::dipoleLength(view(frequency), view(decimalSeparator));
    QCOMPARE(length.failure, Failure::None);
    QCOMPARE(QByteArray::fromStdString(length.feet), feet);
}

void TestDipoleLength::noLength_data()
{
    QTest::addColumn<QByteArray>("frequency");
    QTest::addColumn<QByteArray>("decimalSeparator");
    QTest::addColumn<Failure>("failure");

    const QByteArray point(".");
    QTest::newRow("start text") << QByteArray("Text1") << point << Failure::NotANumber;
    QTest::newRow("empty") << QByteArray() << point << Failure::NotANumber;
    QTest::newRow("only blanks") << QByteArray("   ") << point << Failure::NotANumber;
    QTest::newRow("letters") << QByteArray("abc") << point << Failure::NotANumber;
    QTest::newRow("unit after number") << QByteArray("14MHz") << point << Failure::NotANumber;
    QTest::newRow("comma in point-only locale")
        << QByteArray("14,2") << point << Failure::NotANumber;
    QTest::newRow("group separator")
        << QByteArray("1,000.5") << QByteArray(",") << Failure::NotANumber;
    QTest::newRow("two points") << QByteArray("1.2.3") << point << Failure::NotANumber;
    QTest::newRow("lone point") << QByteArray(".") << point << Failure::NotANumber;
    QTest::newRow("lone sign") << QByteArray("-") << point << Failure::NotANumber;
    QTest::newRow("two signs") << QByteArray("+-1") << point << Failure::NotANumber;
    QTest::newRow("blank after sign") << QByteArray("- 7") << point << Failure::NotANumber;
    QTest::newRow("exponent without digits") << QByteArray("1e") << point << Failure::NotANumber;
    QTest::newRow("hexadecimal") << QByteArray("0x10") << point << Failure::NotANumber;
    QTest::newRow("infinity") << QByteArray("inf") << point << Failure::NotANumber;
    QTest::newRow("not a number") << QByteArray("nan") << point << Failure::NotANumber;
    QTest::newRow("embedded NUL") << QByteArray("14\0"
                                                "2",
                                                4)
                                  << point << Failure::NotANumber;
    QTest::newRow("arabic-indic digits")
        << QByteArray("\xd9\xa1\xd9\xa4") << point << Failure::NotANumber;
    QTest::newRow("zero") << QByteArray("0") << point << Failure::ZeroFrequency;
    QTest::newRow("negative zero") << QByteArray("-0") << point << Failure::ZeroFrequency;
    QTest::newRow("zero with decimals") << QByteArray("0.000") << point << Failure::ZeroFrequency;
    QTest::newRow("zero with exponent") << QByteArray("0e999") << point << Failure::ZeroFrequency;
    QTest::newRow("zero with an exponent beyond any double")
        << QByteArray("0e99999999999999999999999999") << point << Failure::ZeroFrequency;
    QTest::newRow("length overflows")
        << QByteArray("1e-310") << point << Failure::FrequencyTooSmall;
    QTest::newRow("smallest subnormal")
        << QByteArray("5e-324") << point << Failure::FrequencyTooSmall;
    QTest::newRow("rounds to zero") << QByteArray("1e-400") << point << Failure::FrequencyTooSmall;
    QTest::newRow("beyond the largest double")
        << QByteArray("1e400") << point << Failure::FrequencyTooLarge;
    QTest::newRow("huge negative") << QByteArray("-2e308") << point << Failure::FrequencyTooLarge;
    QTest::newRow("four hundred digits")
        << QByteArray("1" + QByteArray(400, '0')) << point << Failure::FrequencyTooLarge;
    QTest::newRow("four hundred zeros after the point")
        << QByteArray("0." + QByteArray(400, '0') + "1") << point << Failure::FrequencyTooSmall;
    QTest::newRow("exponent of a billion digits' worth")
        << QByteArray("1e99999999999999999999999") << point << Failure::FrequencyTooLarge;
}

void TestDipoleLength::noLength()
{
    QFETCH(QByteArray, frequency);
    QFETCH(QByteArray, decimalSeparator);
    QFETCH(Failure, failure);

    const Dipole::Length length = Dipole::dipoleLength(view(frequency), view(decimalSeparator));
    QCOMPARE(length.failure, failure);
    QVERIFY(length.feet.empty());
}

// Correct rounding needs every digit: a parser that stops at 17 digits, or rounds twice, lands
// on the neighbouring double.
void TestDipoleLength::longInputsAreReadWhole_data()
{
    QTest::addColumn<QByteArray>("frequency");
    QTest::addColumn<QByteArray>("feet");

    QTest::newRow("halfway between doubles rounds to even")
        << QByteArray("9007199254740993") << QByteArray("5.1958437552457326e-14");
    QTest::newRow("just above halfway rounds up")
        << QByteArray("9007199254740993.000000000000000000000001")
        << QByteArray("5.1958437552457313e-14");
    QTest::newRow("ten thousand zeros then a one")
        << QByteArray("14." + QByteArray(10000, '0') + "1") << QByteArray("33.42857142857143");
    QTest::newRow("leading zeros")
        << QByteArray(QByteArray(5000, '0') + "14") << QByteArray("33.42857142857143");
}

void TestDipoleLength::longInputsAreReadWhole()
{
    QFETCH(QByteArray, frequency);
    QFETCH(QByteArray, feet);

    const Dipole::Length length = Dipole::dipoleLength(view(frequency), ".");
    QCOMPARE(length.failure, Failure::None);
    QCOMPARE(QByteArray::fromStdString(length.feet), feet);
}

void TestDipoleLength::formatsTheShortestRoundTrip_data()
{
    QTest::addColumn<double>("feet");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("integer") << 156.0 << QByteArray("156");
    QTest::newRow("tenth") << 0.1 << QByteArray("0.1");
    QTest::newRow("seventeen digits")
        << 5.1958437552457326e-14 << QByteArray("5.1958437552457326e-14");
    QTest::newRow("largest double")
        << 1.7976931348623157e308 << QByteArray("1.7976931348623157e+308");
    QTest::newRow("negative") << -66.85714285714286 << QByteArray("-66.85714285714286");
}

void TestDipoleLength::formatsTheShortestRoundTrip()
{
    QFETCH(double, feet);
    QFETCH(QByteArray, text);

    QCOMPARE(QByteArray::fromStdString(Dipole::formatLength(feet, ".")), text);
}

QTEST_APPLESS_MAIN(TestDipoleLength)
#include "tst_dipolelength.moc"
