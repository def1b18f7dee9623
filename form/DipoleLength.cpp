// SPDX-License-Identifier: MIT
#include "form/DipoleLength.h"

#include <fast_float/fast_float.h>

#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace Dipole {
namespace {

constexpr char32_t invalidCodePoint = 0xFFFD;

struct CodePoint {
    char32_t value = invalidCodePoint;
    std::size_t size = 1; // bytes of UTF-8
};

// Malformed UTF-8 decodes to one invalid code point per byte, which no number contains: a
// truncated or overlong sequence, an encoded surrogate, or a value beyond Unicode. An overlong
// space must not pass for a blank, nor an overlong digit for a digit.
CodePoint decodeUtf8(std::string_view text)
{
    const auto lead = static_cast<unsigned char>(text.front());
    if (lead < 0x80)
        return {lead, 1};
    // A lead byte from 0xF8 on starts no sequence: its value bits would be masked away.
    const std::size_t size = lead >= 0xF8 ? 0
        : lead >= 0xF0                    ? 4
        : lead >= 0xE0                    ? 3
        : lead >= 0xC0                    ? 2
                                          : 0;
    if (size == 0 || text.size() < size)
        return {};
    char32_t value = lead & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        const auto continuation = static_cast<unsigned char>(text[i]);
        if ((continuation & 0xC0) != 0x80)
            return {};
        value = (value << 6) | (continuation & 0x3F);
    }
    constexpr std::array<char32_t, 5> smallestOfSize {0, 0, 0x80, 0x800, 0x10000};
    if (value < smallestOfSize.at(size) || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF))
        return {};
    return {value, size};
}

void appendUtf8(std::string &text, char32_t c)
{
    if (c < 0x80) {
        text += static_cast<char>(c);
    } else if (c < 0x800) {
        text += static_cast<char>(0xC0 | (c >> 6));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        text += static_cast<char>(0xE0 | (c >> 12));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        text += static_cast<char>(0xF0 | (c >> 18));
        text += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        text += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        text += static_cast<char>(0x80 | (c & 0x3F));
    }
}

// What the box shows as a blank or as nothing: ASCII white space, the line breaks, Unicode's space
// separators, and every character a text shows as nothing. A number pasted from a web page or a
// document often carries a no-break or narrow no-break space that looks like any other, or a
// zero-width space, byte-order mark or direction mark that does not show at all.
bool isBlank(char32_t c)
{
    if (isIgnorable(c))
        return true;
    switch (c) {
    case U' ':
    case U'\t':
    case U'\n':
    case U'\r':
    case U'\f':
    case U'\v':
    case 0x0085: // next line
    case 0x2028: // line separator
    case 0x2029: // paragraph separator
    case 0x00A0: // no-break space
    case 0x1680:
    case 0x202F: // narrow no-break space
    case 0x205F:
    case 0x3000:
        return true;
    default:
        return c >= 0x2000 && c <= 0x200A; // en quad to hair space, figure space among them
    }
}

// A printable ASCII character other than the space: what a number starts and ends with.
bool isVisibleAscii(char c)
{
    return c > ' ' && c < '\x7F';
}

std::string_view trimBlanks(std::string_view text)
{
    if (!text.empty() && isVisibleAscii(text.front()) && isVisibleAscii(text.back()))
        return text;
    while (!text.empty()) {
        const CodePoint first = decodeUtf8(text);
        if (!isBlank(first.value))
            break;
        text.remove_prefix(first.size);
    }
    while (!text.empty()) {
        std::size_t start = text.size() - 1;
        while (start > 0 && text.size() - start < 4
               && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80)
            --start;
        const CodePoint last = decodeUtf8(text.substr(start));
        if (start + last.size != text.size() || !isBlank(last.value))
            break;
        text.remove_suffix(last.size);
    }
    return text;
}

// The minus sign as it shows, without the bidirectional marks some locales put before it.
std::string_view visibleSign(std::string_view sign)
{
    constexpr std::array<std::string_view, 3> marks {"\u200E", "\u200F", "\u061C"};
    bool stripped = true;
    while (stripped) {
        stripped = false;
        for (const std::string_view mark : marks) {
            if (sign.starts_with(mark)) {
                sign.remove_prefix(mark.size());
                stripped = true;
            }
        }
    }
    return sign;
}

// The zeros of Unicode 15.1's decimal digits beyond ASCII (general category Nd), each the first
// of a run of ten: a person types digits with the keyboard or input method of their
// script, which need not be the script their locale writes numbers in.
constexpr std::array<char32_t, 67> digitZeros {
    0x0660,  0x06F0,  0x07C0,  0x0966,  0x09E6,  0x0A66,  0x0AE6,  0x0B66,  0x0BE6,  0x0C66,
    0x0CE6,  0x0D66,  0x0DE6,  0x0E50,  0x0ED0,  0x0F20,  0x1040,  0x1090,  0x17E0,  0x1810,
    0x1946,  0x19D0,  0x1A80,  0x1A90,  0x1B50,  0x1BB0,  0x1C40,  0x1C50,  0xA620,  0xA8D0,
    0xA900,  0xA9D0,  0xA9F0,  0xAA50,  0xABF0,  0xFF10,  0x104A0, 0x10D30, 0x11066, 0x110F0,
    0x11136, 0x111D0, 0x112F0, 0x11450, 0x114D0, 0x11650, 0x116C0, 0x11730, 0x118E0, 0x11950,
    0x11C50, 0x11D50, 0x11DA0, 0x11F50, 0x16A60, 0x16AC0, 0x16B50, 0x1D7CE, 0x1D7D8, 0x1D7E2,
    0x1D7EC, 0x1D7F6, 0x1E140, 0x1E2F0, 0x1E4F0, 0x1E950, 0x1FBF0,
};

// The full-width forms of the signs a number is spelt with, which East Asian input methods type.
constexpr char32_t fullWidthPlus = 0xFF0B;
constexpr char32_t fullWidthComma = 0xFF0C;
constexpr char32_t fullWidthMinus = 0xFF0D;
constexpr char32_t fullWidthStop = 0xFF0E;

// What a character beyond ASCII stands for in a number, in ASCII: a digit of any script, or a
// full-width sign in its role (the comma only where the locale's decimal separator is one).
// Nothing where it has no such role.
char asciiMeaning(char32_t c, const NumberSpelling &spelling)
{
    switch (c) {
    case fullWidthPlus:
        return '+';
    case fullWidthMinus:
        return '-';
    case fullWidthStop:
        return '.';
    case fullWidthComma:
        return spelling.decimalSeparator == "," ? '.' : '\0';
    default:
        break;
    }
    const int digit = decimalDigitValue(c);
    return digit < 0 ? '\0' : static_cast<char>('0' + digit);
}

// The text in the one spelling the scanner reads: ASCII digits, '.', '-'. False when it holds a
// character that is neither ASCII nor part of the locale's spelling of numbers.
bool respellInAscii(std::string_view text, const NumberSpelling &spelling, std::string &ascii)
{
    const std::string_view separator
        = spelling.decimalSeparator == "." ? std::string_view() : spelling.decimalSeparator;
    const std::string_view minus
        = spelling.minusSign == "-" ? std::string_view() : spelling.minusSign;
    const std::string_view shownMinus = visibleSign(minus);

    ascii.clear();
    ascii.reserve(text.size());
    while (!text.empty()) {
        std::size_t taken = 1;
        if (!separator.empty() && text.starts_with(separator)) {
            ascii += '.';
            taken = separator.size();
        } else if (!minus.empty() && text.starts_with(minus)) {
            ascii += '-';
            taken = minus.size();
        } else if (!shownMinus.empty() && text.starts_with(shownMinus)) {
            ascii += '-';
            taken = shownMinus.size();
        } else if (static_cast<unsigned char>(text.front()) < 0x80) {
            ascii += text.front();
        } else {
            const CodePoint c = decodeUtf8(text);
            const char meaning = asciiMeaning(c.value, spelling);
            if (meaning == '\0')
                return false;
            ascii += meaning;
            taken = c.size;
        }
        text.remove_prefix(taken);
    }
    return true;
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

// Whether the text starts as a decimal number does, with a digit or a point after one sign at
// most. The conversion reads the rest, [digits] [. digits] [e [+-] digits], and fails where it
// does not end the text; but it would also read "inf" and "nan", which a frequency never is, and
// it takes no sign of its own but '-'.
bool startsAsDecimalNumber(std::string_view text)
{
    if (!text.empty() && (text.front() == '+' || text.front() == '-'))
        text.remove_prefix(1);
    return !text.empty() && (isDigit(text.front()) || text.front() == '.');
}

// Whether a digit before the exponent is not 0: what tells a number too small for a double from
// a true zero.
bool mantissaNonZero(std::string_view number)
{
    for (const char c : number) {
        if (c == 'e' || c == 'E')
            break;
        if (c >= '1' && c <= '9')
            return true;
    }
    return false;
}

// Whether a point may be the locale's group separator rather than a decimal point (see
// parseFrequency). The text is the typed number, trimmed; ascii its respelling.
bool pointMayGroup(std::string_view text, std::string_view ascii, const NumberSpelling &spelling)
{
    constexpr std::string_view fullWidthCommaUtf8 = "\uFF0C";
    if (spelling.groupSeparator != "." || text.find(spelling.decimalSeparator) != text.npos
        || text.find(fullWidthCommaUtf8) != text.npos)
        return false;
    if (!ascii.empty() && (ascii.front() == '+' || ascii.front() == '-'))
        ascii.remove_prefix(1);
    const std::size_t point = ascii.find('.');
    return point >= 1 && point <= 3 && ascii.size() == point + 4 && ascii.front() != '0'
        && ascii.find_first_not_of("0123456789.") == ascii.npos;
}

// The nearest double to a text that starts as a decimal number; an error where the rest of it is
// not one, a character beyond ASCII included.
double nearestDouble(std::string_view text, std::errc &error)
{
    // fast_float rounds correctly however many digits there are, and takes no leading '+'.
    // Beyond the range of a double, newer releases report result_out_of_range and older ones
    // nothing; both give the infinity or zero the value rounds to, which tells the two apart.
    const char *first = text.data() + (text.front() == '+' ? 1 : 0);
    const char *last = text.data() + text.size();
    double value = 0.0;
    const auto result = fast_float::from_chars(first, last, value);
    error = result.ptr != last                        ? std::errc::invalid_argument
        : result.ec == std::errc::result_out_of_range ? std::errc()
                                                      : result.ec;
    return value;
}

} // namespace

bool isIgnorable(char32_t c)
{
    struct Range {
        char32_t first, last;
    };
    static constexpr std::array<Range, 17> ignorable {{
        {0x00AD, 0x00AD},
        {0x034F, 0x034F},
        {0x061C, 0x061C},
        {0x115F, 0x1160},
        {0x17B4, 0x17B5},
        {0x180B, 0x180F},
        {0x200B, 0x200F},
        {0x202A, 0x202E},
        {0x2060, 0x206F},
        {0x3164, 0x3164},
        {0xFE00, 0xFE0F},
        {0xFEFF, 0xFEFF},
        {0xFFA0, 0xFFA0},
        {0xFFF0, 0xFFF8},
        {0x1BCA0, 0x1BCA3},
        {0x1D173, 0x1D17A},
        {0xE0000, 0xE0FFF},
    }};
    // A loop, not a ranges algorithm: the fuzz build's libc++ on Debian 12 has none yet.
    for (const Range &range : ignorable) {
        if (c >= range.first && c <= range.last)
            return true;
    }
    return false;
}

int decimalDigitValue(char32_t c)
{
    if (c >= U'0' && c <= U'9')
        return static_cast<int>(c - U'0');
    // Only text beyond ASCII gets here, and rarely: a look at each run is quick enough.
    for (const char32_t zero : digitZeros) {
        if (c >= zero && c - zero < 10)
            return static_cast<int>(c - zero);
    }
    return -1;
}

Frequency parseFrequency(std::string_view text, const NumberSpelling &spelling)
{
    const std::string_view trimmed = trimBlanks(text);
    // Most text is typed in ASCII, and the conversion reads only ASCII: where it reads the whole
    // text, that holds nothing of the locale's own signs, and it is the number.
    std::errc error = std::errc::invalid_argument;
    double value = startsAsDecimalNumber(trimmed) ? nearestDouble(trimmed, error) : 0.0;
    std::string_view ascii = trimmed;
    std::string respelt;
    if (error != std::errc()) {
        if (!respellInAscii(trimmed, spelling, respelt) || !startsAsDecimalNumber(respelt))
            return {0.0, Failure::NotANumber};
        ascii = respelt;
        value = nearestDouble(ascii, error);
        if (error != std::errc())
            return {0.0, Failure::NotANumber};
    }
    if (pointMayGroup(trimmed, ascii, spelling)) {
        std::string grouped(ascii);
        grouped.erase(grouped.find('.'), 1);
        return {value, Failure::PointMayGroup, nearestDouble(grouped, error)};
    }
    if (std::isinf(value))
        return {0.0, Failure::FrequencyTooLarge};
    if (value == 0.0)
        return {0.0, mantissaNonZero(ascii) ? Failure::FrequencyTooSmall : Failure::ZeroFrequency};
    return {value, Failure::None};
}

std::string formatNumber(double value, const NumberSpelling &spelling)
{
    const double magnitude = std::fabs(value);
    const bool plain = magnitude == 0.0 || (magnitude >= 1e-5 && magnitude < 1e15);
    // Room for the longest of either form, "-0.000012345678901234567" or
    // "-2.2250738585072014e-308".
    std::array<char, 40> buffer {};
    const char *end
        = std::to_chars(buffer.data(), buffer.data() + buffer.size(), value,
                        plain ? std::chars_format::fixed : std::chars_format::scientific)
              .ptr;
    const std::string_view digits(buffer.data(), static_cast<std::size_t>(end - buffer.data()));

    if (spelling.zeroDigit == U'0' && spelling.decimalSeparator == "." && spelling.minusSign == "-")
        return std::string(digits);
    std::string text;
    text.reserve(digits.size() * 2 + spelling.decimalSeparator.size()
                 + 2 * spelling.minusSign.size());
    for (const char c : digits) {
        if (isDigit(c))
            appendUtf8(text, spelling.zeroDigit + static_cast<char32_t>(c - '0'));
        else if (c == '.')
            text += spelling.decimalSeparator;
        else if (c == '-')
            text += spelling.minusSign;
        else
            text += c;
    }
    return text;
}

Length dipoleLength(std::string_view frequencyText, const NumberSpelling &spelling)
{
    const Frequency frequency = parseFrequency(frequencyText, spelling);
    if (frequency.failure == Failure::PointMayGroup) {
        return {{},
                frequency.failure,
                Readings {formatNumber(frequency.megahertz, spelling),
                          formatNumber(frequency.groupedMegahertz, spelling)}};
    }
    if (frequency.failure != Failure::None)
        return {{}, frequency.failure};

    const double feet = lengthConstant / frequency.megahertz;
    if (!std::isfinite(feet))
        return {{}, Failure::FrequencyTooSmall};
    return {formatNumber(feet, spelling), Failure::None};
}

} // namespace Dipole
