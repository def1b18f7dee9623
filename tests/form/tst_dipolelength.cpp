// SPDX-License-Identifier: MIT
// The computing step alone: frequency text in, length text or the reason for none out.
#include "form/DipoleLength.h"

#include <QTest>

#include <array>
#include <clocale>
#include <string>

using Dipole::Failure;

namespace {

// Passes the size along, so a NUL inside the text stays part of it. The view owns nothing: the
// byte array must outlive its use.
std::string_view view(const QByteArray &bytes)
{
    return {bytes.constData(), static_cast<std::size_t>(bytes.size())};
}

// A locale's way of writing numbers, as the table rows give it.
struct Spelling {
    // The separators and the minus sign are UTF-8 text, not single characters, because some take
    // several bytes and a minus sign may even be two code points.
    QByteArray decimalSeparator = ".";
    QByteArray minusSign = "-";
    // The digit for zero; the other nine follow it in code point order, so U+0660 + 4 is the
    // Arabic-Indic four.
    char32_t zeroDigit = U'0';
    QByteArray groupSeparator = ",";

    // The member hides the free function of the same name, hence the leading colons. The views
    // point into this object's byte arrays, so the callers keep the Spelling alive through the
    // call.
    [[nodiscard]] Dipole::NumberSpelling view() const
    {
        return {::view(decimalSeparator), ::view(minusSign), zeroDigit, ::view(groupSeparator)};
    }
};

const Spelling point;
// The one spelling here that groups with a point, and so the one in which "1.296" has two
// readings.
const Spelling comma {",", "-", U'0', "."};
const Spelling swedish {",", "\u2212", U'0', "\u00A0"};
const Spelling swiss {".", "-", U'0', "\u2019"};
// The minus sign is two code points, a direction mark and then the hyphen. The group separator is
// not given and stays the default comma.
const Spelling arabic {"\u066B", "\u061C-", U'\u0660'};
const Spelling persian {"\u066B", "\u200E\u2212", U'\u06F0'};
const Spelling hebrew {".", "\u200E-", U'0'};

// Unicode's default-ignorable code points, the characters a text shows as nothing: the first and
// the last of each of its ranges.
constexpr std::array<char32_t, 32> ignorableEnds {
    0x00AD,  0x034F,  0x061C,  0x115F,  0x1160,  0x17B4,  0x17B5,  0x180B,
    0x180F,  0x200B,  0x200F,  0x202A,  0x202E,  0x2060,  0x206F,  0x3164,
    0xFE00,  0xFE0F,  0xFEFF,  0xFFA0,  0xFFF0,  0xFFF8,  0x1BCA0, 0x1BCA3,
    0x1D173, 0x1D17A, 0xE0000, 0xE0001, 0xE0020, 0xE007F, 0xE0100, 0xE0FFF,
};

// Goes through QString so that code points beyond the first plane work too: U+E0100 becomes a
// surrogate pair and then four bytes.
QByteArray utf8(char32_t c)
{
    return QString::fromUcs4(&c, 1).toUtf8();
}

} // namespace

// Lets the enum be a table column, as the next line does for Spelling.
Q_DECLARE_METATYPE(Dipole::Failure)
Q_DECLARE_METATYPE(Spelling)

class TestDipoleLength : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void length_data();
    void length();
    void noLength_data();
    void noLength();
    void longInputsAreReadWhole_data();
    void longInputsAreReadWhole();
    void formatsTheShortestRoundTrip_data();
    void formatsTheShortestRoundTrip();
    void readsEveryDecimalDigit();
    void pointThatMayGroup_data();
    void pointThatMayGroup();
    void everyBlankIsABlank();
};

// The program's QApplication sets the C library's locale from the environment, as this does:
// the library's own number conversions then read and write the user's decimal separator, which
// the computing step must not depend on. The suite's run in a comma locale shows that it does
// not.
void TestDipoleLength::initTestCase()
{
    std::setlocale(LC_ALL, "");
}

// The expected text is 468 divided by the frequency, computed in doubles and written in the row's
// spelling: 468 / 14 gives 33.42857142857143. The fraction is the shortest that reads back as the
// same double.
void TestDipoleLength::length_data()
{
    QTest::addColumn<QByteArray>("frequency");
    QTest::addColumn<Spelling>("spelling");
    QTest::addColumn<QByteArray>("feet");

    QTest::newRow("20 m band") << QByteArray("14") << point << QByteArray("33.42857142857143");
    QTest::newRow("keeps its fraction")
        << QByteArray("7") << point << QByteArray("66.85714285714286");
    QTest::newRow("exactly one foot") << QByteArray("468") << point << QByteArray("1");
    // A negative frequency is not refused; its sign passes through the division to the length.
    QTest::newRow("negative keeps its sign")
        << QByteArray("-7") << point << QByteArray("-66.85714285714286");
    QTest::newRow("plus sign") << QByteArray("+14") << point << QByteArray("33.42857142857143");
    QTest::newRow("surrounding blanks")
        << QByteArray(" \t14 \n") << point << QByteArray("33.42857142857143");
    QTest::newRow("fraction") << QByteArray("14.2") << point << QByteArray("32.95774647887324");
    // Digits may be missing on one side of the separator: .5 gives 936 here and 3. gives 156
    // below. A point without any digits is refused in noLength_data.
    QTest::newRow("no integer digits") << QByteArray(".5") << point << QByteArray("936");
    QTest::newRow("no fraction digits") << QByteArray("3.") << point << QByteArray("156");
    QTest::newRow("exponent") << QByteArray("1e3") << point << QByteArray("0.468");
    QTest::newRow("capital exponent with sign")
        << QByteArray("4.68E+3") << point << QByteArray("0.1");
    QTest::newRow("very high frequency") << QByteArray("1e308") << point << QByteArray("4.68e-306");
    // The quotient is close to the top of a double's range but still fits; the exponent is written
    // with its plus sign.
    QTest::newRow("very low frequency") << QByteArray("1e-300") << point << QByteArray("4.68e+302");
    QTest::newRow("comma locale reads its comma")
        << QByteArray("14,2") << comma << QByteArray("32,95774647887324");
    // One digit after the point cannot be a group of three, so the point is read as a decimal
    // point without a question. The answer still uses the locale's comma.
    QTest::newRow("comma locale still reads a point")
        << QByteArray("14.2") << comma << QByteArray("32,95774647887324");
    QTest::newRow("no-break space around")
        << QByteArray("\u00A014\u00A0") << point << QByteArray("33.42857142857143");
    QTest::newRow("narrow no-break and ideographic spaces")
        << QByteArray("\u202F14\u3000") << point << QByteArray("33.42857142857143");
    QTest::newRow("line and paragraph separators around")
        << QByteArray("\u202814\u2029\u0085") << point << QByteArray("33.42857142857143");
    QTest::newRow("zero-width characters around")
        << QByteArray("\uFEFF\u200B14\u2060") << point << QByteArray("33.42857142857143");
    // Every character a text shows as nothing is a blank around the number, as a space is.
    QTest::newRow("left-to-right marks around, as copied from right-to-left text")
        << QByteArray("\u200E14\u200E") << point << QByteArray("33.42857142857143");
    QTest::newRow("right-to-left and arabic letter marks around")
        << QByteArray("\u200F\u061C14\u200F") << point << QByteArray("33.42857142857143");
    QTest::newRow("joiners around, as persian typing leaves them")
        << QByteArray("\u200C\u200D14\u200D") << point << QByteArray("33.42857142857143");
    QTest::newRow("soft hyphen and mongolian vowel separator around")
        << QByteArray("\u00AD14\u180E") << point << QByteArray("33.42857142857143");
    QTest::newRow("invisible separator and isolates around")
        << QByteArray("\u2063\u206814\u2069") << point << QByteArray("33.42857142857143");
    QTest::newRow("embedding and override around")
        << QByteArray("\u202B\u202E14\u202C") << point << QByteArray("33.42857142857143");
    QTest::newRow("variation selector and tag around")
        << QByteArray("\uFE0F14\U000E0041") << point << QByteArray("33.42857142857143");
    // In this spelling U+200E opens the minus sign, and elsewhere it is a blank. Here it belongs
    // to the sign and is written back with it; in the next row, with no hyphen after it, it is
    // dropped.
    QTest::newRow("hebrew minus carries its mark")
        << QByteArray("\u200E-7") << hebrew << QByteArray("\u200E-66.85714285714286");
    QTest::newRow("hebrew mark before a frequency")
        << QByteArray("\u200E14") << hebrew << QByteArray("33.42857142857143");
    QTest::newRow("locale minus sign")
        << QByteArray("\u22127") << swedish << QByteArray("\u221266,85714285714286");
    // The locale's minus is accepted after the e as well as in front: 468 / 0.001 is 468000.
    QTest::newRow("locale minus sign in the exponent")
        << QByteArray("1e\u22123") << swedish << QByteArray("468000");
    // The plain hyphen is read though the locale writes another minus. On the way out the sign and
    // the digits are the locale's, while e and + stay as they are.
    QTest::newRow("arabic minus written with its mark, in the exponent too")
        << QByteArray("-1e-300") << arabic << QByteArray("\u061C-٤٫٦٨e+٣٠٢");
    QTest::newRow("arabic minus sign in an exponent written")
        << QByteArray("1e300") << arabic << QByteArray("٤٫٦٨e\u061C-٢٩٨");
    // Digits of any script are read in any locale, as a keyboard or an input method types them;
    // the length is written in the locale's own.
    QTest::newRow("arabic-indic digits where the locale has none")
        << QByteArray("١٤") << point << QByteArray("33.42857142857143");
    // Reading and writing are separate: the digits and separator come in as one script's and go
    // out as the other's.
    QTest::newRow("arabic keyboard in a persian locale")
        << QByteArray("١٤٫٢") << persian << QByteArray("۳۲٫۹۵۷۷۴۶۴۷۸۸۷۳۲۴");
    QTest::newRow("persian keyboard in an arabic locale")
        << QByteArray("۱۴") << arabic << QByteArray("٣٣٫٤٢٨٥٧١٤٢٨٥٧١٤٣");
    QTest::newRow("fullwidth digits and point")
        << QByteArray("１４．２") << point << QByteArray("32.95774647887324");
    QTest::newRow("fullwidth minus and plus")
        << QByteArray("－７") << point << QByteArray("-66.85714285714286");
    QTest::newRow("fullwidth plus in the exponent")
        << QByteArray("４．６８e＋３") << point << QByteArray("0.1");
    QTest::newRow("fullwidth comma in a comma locale")
        << QByteArray("１４，２") << comma << QByteArray("32,95774647887324");
    QTest::newRow("devanagari digits")
        << QByteArray("१४.२") << point << QByteArray("32.95774647887324");
    // U+11067 and U+1106A are the Brahmi one and four, each four bytes in UTF-8, so the reader has
    // to decode whole code points.
    QTest::newRow("brahmi digits, beyond the first plane")
        << QByteArray("\U00011067\U0001106A") << point << QByteArray("33.42857142857143");
    QTest::newRow("adlam digits, beyond the first plane")
        << QByteArray("\U0001E951\U0001E954") << point << QByteArray("33.42857142857143");
    QTest::newRow("hyphen minus beside the locale's")
        << QByteArray("-7") << swedish << QByteArray("\u221266,85714285714286");
    QTest::newRow("arabic-indic digits and separator")
        << QByteArray("١٤٫٢") << arabic << QByteArray("٣٢٫٩٥٧٧٤٦٤٧٨٨٧٣٢٤");
    QTest::newRow("ascii digits in an arabic locale")
        << QByteArray("14.2") << arabic << QByteArray("٣٢٫٩٥٧٧٤٦٤٧٨٨٧٣٢٤");
    QTest::newRow("arabic exponent") << QByteArray("١e-٣٠٠") << arabic << QByteArray("٤٫٦٨e+٣٠٢");
    QTest::newRow("persian digits with the locale's marked minus")
        << QByteArray("\u200E\u2212۷") << persian << QByteArray("\u200E\u2212۶۶٫۸۵۷۱۴۲۸۵۷۱۴۲۸۶");
    // The direction mark may be missing on input, as here, but it is part of the sign that is
    // written.
    QTest::newRow("persian minus without its mark")
        << QByteArray("\u2212۷") << persian << QByteArray("\u200E\u2212۶۶٫۸۵۷۱۴۲۸۵۷۱۴۲۸۶");
    // Plain digits from 0.00001 up to, not including, 10^15; an exponent beyond.
    QTest::newRow("round hundred thousand")
        << QByteArray("0.00468") << point << QByteArray("100000");
    QTest::newRow("plain with a fraction")
        << QByteArray("0.0015600001") << point << QByteArray("299999.980769232");
    // Together with the next row this pins the upper bound: 999999999999999.8 is still plain, and
    // 10^15 itself already takes an exponent.
    QTest::newRow("just below 10^15")
        << QByteArray("4.680000000000001e-13") << point << QByteArray("999999999999999.8");
    QTest::newRow("10^15 takes an exponent")
        << QByteArray("4.68e-13") << point << QByteArray("1e+15");
    // The division is done in doubles, and 1e-15 has no exact one. The expected text shows that
    // quotient, not the 4.68e+17 of decimal arithmetic.
    QTest::newRow("beyond 10^15") << QByteArray("1e-15") << point
                                  << QByteArray("4.6799999999999994e+17");
    // 468 / 46800000 is 0.00001, the lower bound, which belongs to the plain range. One more in
    // the frequency, as two rows below, falls under it.
    QTest::newRow("0.00001 is plain") << QByteArray("46800000") << point << QByteArray("0.00001");
    QTest::newRow("just above 0.00001")
        << QByteArray("46799999") << point << QByteArray("0.000010000000213675219");
    QTest::newRow("below 0.00001 takes an exponent")
        << QByteArray("46800001") << point << QByteArray("9.999999786324791e-06");
}

void TestDipoleLength::length()
{
    QFETCH(QByteArray, frequency);
    QFETCH(Spelling, spelling);
    QFETCH(QByteArray, feet);

    const Dipole::Length length = Dipole::dipoleLength(view(frequency), spelling.view());
    // Compared before the text, so that a refused input reports its reason and not just an empty
    // length.
    QCOMPARE(length.failure, Failure::None);
    QCOMPARE(QByteArray::fromStdString(length.feet), feet);
}

// The rows go by reason: text that is no number, then zero in its various spellings, then numbers
// whose value or length does not fit a double.
void TestDipoleLength::noLength_data()
{
    QTest::addColumn<QByteArray>("frequency");
    QTest::addColumn<Spelling>("spelling");
    QTest::addColumn<Failure>("failure");

    QTest::newRow("start text") << QByteArray("Text1") << point << Failure::NotANumber;
    QTest::newRow("empty") << QByteArray() << point << Failure::NotANumber;
    QTest::newRow("only blanks") << QByteArray("   ") << point << Failure::NotANumber;
    QTest::newRow("letters") << QByteArray("abc") << point << Failure::NotANumber;
    QTest::newRow("unit after number") << QByteArray("14MHz") << point << Failure::NotANumber;
    QTest::newRow("comma in point-only locale")
        << QByteArray("14,2") << point << Failure::NotANumber;
    // The comma is this locale's decimal separator, so the point after it would be a second one.
    // The text is refused, not read as a thousand and a half.
    QTest::newRow("group separator") << QByteArray("1,000.5") << comma << Failure::NotANumber;
    QTest::newRow("two points") << QByteArray("1.2.3") << point << Failure::NotANumber;
    QTest::newRow("lone point") << QByteArray(".") << point << Failure::NotANumber;
    QTest::newRow("lone sign") << QByteArray("-") << point << Failure::NotANumber;
    QTest::newRow("two signs") << QByteArray("+-1") << point << Failure::NotANumber;
    QTest::newRow("blank after sign") << QByteArray("- 7") << point << Failure::NotANumber;
    QTest::newRow("exponent without digits") << QByteArray("1e") << point << Failure::NotANumber;
    // The C library's strtod accepts this, and inf and nan below as well; here they are not
    // numbers.
    QTest::newRow("hexadecimal") << QByteArray("0x10") << point << Failure::NotANumber;
    QTest::newRow("infinity") << QByteArray("inf") << point << Failure::NotANumber;
    QTest::newRow("not a number") << QByteArray("nan") << point << Failure::NotANumber;
    // The literal is split because "\02" would be a single octal escape. The size of 4 keeps the
    // bytes after the NUL, without which the text would be a valid 14.
    QTest::newRow("embedded NUL") << QByteArray("14\0"
                                                "2",
                                                4)
                                  << point << Failure::NotANumber;
    QTest::newRow("fullwidth comma where the locale's separator is a point")
        << QByteArray("１４，２") << point << Failure::NotANumber;
    // The Brahmi one is F0 91 81 A7. A decoder that masks the lead byte without checking it would
    // take F8 for F0 and read a 1.
    QTest::newRow("lead byte beyond UTF-8 before a brahmi digit's tail")
        << QByteArray("\xF8\x91\x81\xA7") << point << Failure::NotANumber;
    // U+19DA comes straight after the ten decimal digits U+19D0 to U+19D9 but is not one itself; a
    // range one too long would read it as ten.
    QTest::newRow("a digit's neighbour that is no digit")
        << QByteArray("1\u19DA") << point << Failure::NotANumber;
    // A plain hyphen is read in any of the spellings tested, but U+2212 needs one that uses it.
    QTest::newRow("minus sign of another locale")
        << QByteArray("\u22127") << point << Failure::NotANumber;
    QTest::newRow("no-break space inside")
        << QByteArray("1\u00A0000") << point << Failure::NotANumber;
    QTest::newRow("zero-width space inside")
        << QByteArray("1\u200B4") << point << Failure::NotANumber;
    // Inside the number, nothing invisible is read past: what it splits may be two numbers.
    QTest::newRow("left-to-right mark inside")
        << QByteArray("1\u200E4") << point << Failure::NotANumber;
    QTest::newRow("zero-width joiner inside")
        << QByteArray("1\u200D4") << point << Failure::NotANumber;
    QTest::newRow("soft hyphen inside") << QByteArray("1\u00AD4") << point << Failure::NotANumber;
    QTest::newRow("isolate inside the exponent")
        << QByteArray("1e\u20683") << point << Failure::NotANumber;
    QTest::newRow("line separator inside")
        << QByteArray("1\u20284") << point << Failure::NotANumber;
    // C0 A0 is a space, U+0020, spread over two bytes, which UTF-8 forbids. The literal is split
    // so that the digits of 14 do not become part of the hexadecimal escape.
    QTest::newRow("overlong space before") << QByteArray("\xc0\xa0"
                                                         "14")
                                           << point << Failure::NotANumber;
    // These three bytes would decode to U+0661, the Arabic-Indic one, whose proper form is the two
    // bytes D9 A1.
    QTest::newRow("overlong arabic-indic digit")
        << QByteArray("\xe0\x99\xa1") << arabic << Failure::NotANumber;
    QTest::newRow("encoded surrogate after")
        << QByteArray("14\xed\xa0\x80") << point << Failure::NotANumber;
    QTest::newRow("truncated UTF-8 after the number")
        << QByteArray("14\xe2\x80") << point << Failure::NotANumber;
    QTest::newRow("arabic zero") << QByteArray("٠٫٠") << arabic << Failure::ZeroFrequency;
    QTest::newRow("zero") << QByteArray("0") << point << Failure::ZeroFrequency;
    // The sign makes no difference: dividing by negative zero would give an infinity too.
    QTest::newRow("negative zero") << QByteArray("-0") << point << Failure::ZeroFrequency;
    QTest::newRow("zero with decimals") << QByteArray("0.000") << point << Failure::ZeroFrequency;
    // With nothing but zeros in front, the exponent cannot make the number large, so the answer is
    // zero and not too large.
    QTest::newRow("zero with exponent") << QByteArray("0e999") << point << Failure::ZeroFrequency;
    QTest::newRow("zero with an exponent beyond any double")
        << QByteArray("0e99999999999999999999999999") << point << Failure::ZeroFrequency;
    // 1e-310 is itself a double above zero, but 468 / 1e-310 is 4.68e312, past the largest double
    // of about 1.8e308.
    QTest::newRow("length overflows")
        << QByteArray("1e-310") << point << Failure::FrequencyTooSmall;
    QTest::newRow("smallest subnormal")
        << QByteArray("5e-324") << point << Failure::FrequencyTooSmall;
    // The nearest double is zero, yet the text does not say zero, so the reason has to be a
    // frequency too small.
    QTest::newRow("rounds to zero") << QByteArray("1e-400") << point << Failure::FrequencyTooSmall;
    QTest::newRow("beyond the largest double")
        << QByteArray("1e400") << point << Failure::FrequencyTooLarge;
    QTest::newRow("huge negative") << QByteArray("-2e308") << point << Failure::FrequencyTooLarge;
    QTest::newRow("four hundred digits")
        << QByteArray("1" + QByteArray(400, '0')) << point << Failure::FrequencyTooLarge;
    // The value is 1e-401 with no exponent written: its size has to be worked out from the
    // position of the first digit that is not zero.
    QTest::newRow("four hundred zeros after the point")
        << QByteArray("0." + QByteArray(400, '0') + "1") << point << Failure::FrequencyTooSmall;
    QTest::newRow("exponent of a billion digits' worth")
        << QByteArray("1e99999999999999999999999") << point << Failure::FrequencyTooLarge;
    QTest::newRow("negative exponent of twenty-five digits")
        << QByteArray("1e-9999999999999999999999999") << point << Failure::FrequencyTooSmall;
    // 4294967297 is 2^32 + 1. Cut to 32 bits it would become 1, and the text would pass for 10
    // with a length of 46.8.
    QTest::newRow("exponent just past 32 bits")
        << QByteArray("1e4294967297") << point << Failure::FrequencyTooLarge;
}

void TestDipoleLength::noLength()
{
    QFETCH(QByteArray, frequency);
    QFETCH(Spelling, spelling);
    QFETCH(Failure, failure);

    const Dipole::Length length = Dipole::dipoleLength(view(frequency), spelling.view());
    QCOMPARE(length.failure, failure);
    // A refusal carries no text, so a caller cannot show a stale or partial length beside the
    // reason.
    QVERIFY(length.feet.empty());
}

// Correct rounding needs every digit: a parser that stops at 17 digits, or rounds twice, lands
// on the neighbouring double.
void TestDipoleLength::longInputsAreReadWhole_data()
{
    QTest::addColumn<QByteArray>("frequency");
    QTest::addColumn<QByteArray>("feet");

    // The number is 2^53 + 1, midway between the doubles ending in 992 and 994. The tie goes to
    // the even one, 992, and the next row's digit far behind the point tips it to 994.
    QTest::newRow("halfway between doubles rounds to even")
        << QByteArray("9007199254740993") << QByteArray("5.1958437552457326e-14");
    QTest::newRow("just above halfway rounds up")
        << QByteArray("9007199254740993.000000000000000000000001")
        << QByteArray("5.1958437552457313e-14");
    // The final one is far too small to move the double away from 14, but it still has to be read:
    // the length of the text alone must not make it fail.
    QTest::newRow("ten thousand zeros then a one")
        << QByteArray("14." + QByteArray(10000, '0') + "1") << QByteArray("33.42857142857143");
    // Leading zeros are not significant digits and must not use up any limit on them.
    QTest::newRow("leading zeros")
        << QByteArray(QByteArray(5000, '0') + "14") << QByteArray("33.42857142857143");
}

void TestDipoleLength::longInputsAreReadWhole()
{
    QFETCH(QByteArray, frequency);
    QFETCH(QByteArray, feet);

    const Dipole::Length length = Dipole::dipoleLength(view(frequency), point.view());
    QCOMPARE(length.failure, Failure::None);
    QCOMPARE(QByteArray::fromStdString(length.feet), feet);
}

void TestDipoleLength::formatsTheShortestRoundTrip_data()
{
    QTest::addColumn<double>("feet");
    QTest::addColumn<QByteArray>("text");

    QTest::newRow("integer") << 156.0 << QByteArray("156");
    QTest::newRow("tenth") << 0.1 << QByteArray("0.1");
    // This value needs all seventeen digits; with sixteen it would read back as another double.
    // The tenth above needs just one.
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

    // Calls the formatter directly, without a division first, so a failure here lies in the
    // writing and not in the reading or the arithmetic.
    QCOMPARE(QByteArray::fromStdString(Dipole::formatNumber(feet, point.view())), text);
}

// Every code point that Qt's Unicode tables call a decimal digit is read as its value, and no
// assigned code point of another kind is read as a digit at all.
void TestDipoleLength::readsEveryDecimalDigit()
{
    int digits = 0;
    for (char32_t c = 0; c <= 0x10FFFF; ++c) {
        const QChar::Category category = QChar::category(c);
        if (category == QChar::Number_DecimalDigit) {
            ++digits;
            QCOMPARE(Dipole::decimalDigitValue(c), QChar::digitValue(c));
        } else if (category != QChar::Other_NotAssigned) {
            // Unassigned code points are left out because Qt's tables and the reader's may follow
            // different Unicode versions, and a newer one may have made digits of them.
            QCOMPARE(Dipole::decimalDigitValue(c), -1);
        }
    }
    // Guards against passing on nothing: if the category lookup found no digits, the loop would
    // compare none of them.
    QVERIFY(digits >= 650);
}

// The question arises for one to three digits without a leading zero, then a point, then exactly
// three digits and nothing more but a sign or blanks. The two columns are the frequencies as read,
// written in the locale's way, not lengths.
void TestDipoleLength::pointThatMayGroup_data()
{
    QTest::addColumn<QByteArray>("frequency");
    QTest::addColumn<Spelling>("spelling");
    QTest::addColumn<QByteArray>("asDecimal"); // empty where the point decides nothing
    QTest::addColumn<QByteArray>("asGrouped");

    // Where the locale groups digits with a point (de_DE, it_IT, es_ES, ...).
    QTest::newRow("a thousand or one")
        << QByteArray("1.000") << comma << QByteArray("1") << QByteArray("1000");
    // As a decimal the reading is written with the locale's comma, 1,296; as a grouped number the
    // point disappears, 1296.
    QTest::newRow("23 cm band or 1.296 MHz")
        << QByteArray("1.296") << comma << QByteArray("1,296") << QByteArray("1296");
    QTest::newRow("negative") << QByteArray("-1.296") << comma << QByteArray("-1,296")
                              << QByteArray("-1296");
    // Every sign the step reads raises the question, as the plain minus does.
    QTest::newRow("plus sign") << QByteArray("+1.296") << comma << QByteArray("1,296")
                               << QByteArray("1296");
    QTest::newRow("full-width minus")
        << QByteArray("\uFF0D1.296") << comma << QByteArray("-1,296") << QByteArray("-1296");
    QTest::newRow("blanks around")
        << QByteArray("\u00A01.296\u200E") << comma << QByteArray("1,296") << QByteArray("1296");
    // The reading is the number formatted anew, not the text copied, so the last zero of 146.520
    // is gone in 146,52.
    QTest::newRow("three digits before")
        << QByteArray("146.520") << comma << QByteArray("146,52") << QByteArray("146520");
    QTest::newRow("full-width digits")
        << QByteArray("１.２９６") << comma << QByteArray("1,296") << QByteArray("1296");
    QTest::newRow("one digit after") << QByteArray("14.2") << comma << QByteArray() << QByteArray();
    QTest::newRow("two digits after")
        << QByteArray("7.05") << comma << QByteArray() << QByteArray();
    QTest::newRow("a leading zero groups nothing")
        << QByteArray("0.136") << comma << QByteArray() << QByteArray();
    // With points as group separators this would be written 1.234.567, so four digits before a
    // lone point rule grouping out.
    QTest::newRow("four digits before")
        << QByteArray("1234.567") << comma << QByteArray() << QByteArray();
    QTest::newRow("four digits after")
        << QByteArray("1.2960") << comma << QByteArray() << QByteArray();
    // An exponent marks the text as a decimal number, although 1.296 alone would raise the
    // question.
    QTest::newRow("an exponent decides")
        << QByteArray("1.296e0") << comma << QByteArray() << QByteArray();
    QTest::newRow("a decimal comma decides")
        << QByteArray("1,296") << comma << QByteArray() << QByteArray();
    // Where it groups with something else, a point is a decimal point.
    QTest::newRow("point locale") << QByteArray("1.296") << point << QByteArray() << QByteArray();
    // The comma is the decimal separator here too, but what counts is the group separator, which
    // is a no-break space.
    QTest::newRow("no-break space groups (sv_SE)")
        << QByteArray("1.296") << swedish << QByteArray() << QByteArray();
    QTest::newRow("apostrophe groups (de_CH)")
        << QByteArray("1.296") << swiss << QByteArray() << QByteArray();
}

// "1.296" read as 1.296 MHz where its writer meant 1296 gives a length a thousand times too long
// that looks as right as any: the step does not choose, it offers both readings.
void TestDipoleLength::pointThatMayGroup()
{
    QFETCH(QByteArray, frequency);
    QFETCH(Spelling, spelling);
    QFETCH(QByteArray, asDecimal);
    QFETCH(QByteArray, asGrouped);

    const Dipole::Length length = Dipole::dipoleLength(view(frequency), spelling.view());
    // An empty column means that no question is expected; the row then needs a length without
    // failure, whatever its value.
    if (asDecimal.isEmpty()) {
        QCOMPARE(length.failure, Failure::None);
        return;
    }
    QCOMPARE(length.failure, Failure::PointMayGroup);
    QVERIFY(length.feet.empty());
    // The readings are there just for this failure to use, and QVERIFY returns before the lines
    // below reach into them if they are missing.
    QVERIFY(length.readings);
    QCOMPARE(QByteArray::fromStdString(length.readings->asDecimal), asDecimal);
    QCOMPARE(QByteArray::fromStdString(length.readings->asGrouped), asGrouped);
}

// Every blank the reading promises, before and after the number, alone and doubled: each space
// separator Unicode has, the line breaks, and every character a text shows as nothing.
void TestDipoleLength::everyBlankIsABlank()
{
    // These have to be listed by hand: the first six are control characters and the last two have
    // categories of their own, so the search for space separators below finds none of them.
    std::vector<char32_t> blanks {U'\t', U'\n', U'\v', U'\f', U'\r', 0x0085, 0x2028, 0x2029};
    for (char32_t c = 0; c <= QChar::LastValidCodePoint; ++c) {
        if (QChar::category(c) == QChar::Separator_Space)
            blanks.push_back(c);
    }
    blanks.insert(blanks.end(), ignorableEnds.begin(), ignorableEnds.end());
    // Failures are collected and reported together, so one run names all the refused characters
    // and not just the first.
    QStringList refused;
    for (const char32_t blank : blanks) {
        const QByteArray mark = utf8(blank);
        // The doubled case shows that blanks are skipped in a loop, not once, and that both ends
        // are handled in the same text.
        for (const QByteArray &text : {mark + "14", "14" + mark, mark + mark + "14" + mark}) {
            const Dipole::Length length = Dipole::dipoleLength(view(text), point.view());
            // A refused text has an empty length, so this one comparison catches both a refusal
            // and a wrong value.
            if (length.feet != "33.42857142857143")
                refused << QStringLiteral("U+%1").arg(static_cast<uint>(blank), 4, 16, QChar('0'));
        }
    }
    // A character can fail in up to three texts, but its name is wanted once.
    refused.removeDuplicates();
    QVERIFY2(refused.isEmpty(), qPrintable(refused.join(", ")));
}

// Starts without an application object, which these tests do not need. That is why initTestCase
// has to set the C locale itself.
QTEST_APPLESS_MAIN(TestDipoleLength)
#include "tst_dipolelength.moc"
