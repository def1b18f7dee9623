// SPDX-License-Identifier: MIT
// Any bytes as the frequency text, in one of a few locales' spellings. The computing step must
// never crash or hang, must give a length exactly for the numbers it accepts, and that length
// must read back as exactly 468 / f for the correctly rounded frequency f. The checks respell the
// text by plain replacement and read it with the C library's strtod and a regular expression for
// the accepted forms, not with the code under test. The step itself is built with clang and
// libc++, as on macOS.
#include "form/DipoleLength.h"

#include <array>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex.h>
#include <string>
#include <string_view>
#include <utility>

namespace {

[[noreturn]] void fail(const char *what, const std::string &text)
{
    std::fprintf(stderr, "%s for input \"%s\"\n", what, text.c_str());
    std::abort();
}

void check(bool condition, const char *what, const std::string &text)
{
    if (!condition)
        fail(what, text);
}

struct Locale {
    Dipole::NumberSpelling spelling;
    std::array<std::string_view, 10> digits; // UTF-8, empty where the locale writes 0-9
    std::string_view shownMinus;             // the sign without its bidirectional mark
};

// The first input byte chooses one; any other first byte is part of the text, in the C locale.
const std::array<Locale, 4> locales {{
    {{".", "-", U'0', ","}, {}, {}},
    {{",", "-", U'0', "."}, {}, {}},
    {{",", "\u2212", U'0', "\u00A0"}, {}, {}},
    {{"\u066B", "\u061C-", U'\u0660', "\u066C"},
     {"٠", "١", "٢", "٣", "٤", "٥", "٦", "٧", "٨", "٩"},
     "-"},
}};

// ASCII white space, the line breaks and Unicode's space separators, and the zero-width ones that
// are also default-ignorable.
const std::array<std::string_view, 28> blanks {
    " ",      "\t",     "\n",     "\v",     "\f",     "\r",     "\u0085",
    "\u2028", "\u2029", "\u200B", "\u2060", "\uFEFF", "\u00A0", "\u1680",
    "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
    "\u2007", "\u2008", "\u2009", "\u200A", "\u202F", "\u205F", "\u3000",
};

void replaceAll(std::string &text, std::string_view from, std::string_view to)
{
    if (from.empty())
        return;
    for (auto at = text.find(from); at != std::string::npos; at = text.find(from, at + to.size()))
        text.replace(at, from.size(), to);
}

// A well-formed UTF-8 sequence at the start of the text and its code point, or a size of 0.
std::pair<char32_t, std::size_t> wellFormed(std::string_view text)
{
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const std::size_t size = byte(0) >= 0xF0 ? 4 : byte(0) >= 0xE0 ? 3 : byte(0) >= 0xC2 ? 2 : 0;
    if (size == 0 || byte(0) > 0xF4 || text.size() < size)
        return {0, 0};
    char32_t c = byte(0) & (0x7F >> size);
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80)
            return {0, 0};
        c = (c << 6) | (byte(i) & 0x3F);
    }
    const bool shortest = size == 2 || (size == 3 && c >= 0x800) || (size == 4 && c >= 0x10000);
    if (!shortest || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF))
        return {0, 0};
    return {c, size};
}

// Unicode 15.1's default-ignorable code points (DerivedCoreProperties.txt), which a text shows as
// nothing: blanks too, around a number.
bool defaultIgnorable(char32_t c)
{
    return c == 0xAD || c == 0x34F || c == 0x61C || c == 0x115F || c == 0x1160 || c == 0x17B4
        || c == 0x17B5 || (0x180B <= c && c <= 0x180F) || (0x200B <= c && c <= 0x200F)
        || (0x202A <= c && c <= 0x202E) || (0x2060 <= c && c <= 0x206F) || c == 0x3164
        || (0xFE00 <= c && c <= 0xFE0F) || c == 0xFEFF || c == 0xFFA0
        || (0xFFF0 <= c && c <= 0xFFF8) || (0x1BCA0 <= c && c <= 0x1BCA3)
        || (0x1D173 <= c && c <= 0x1D17A) || (0xE0000 <= c && c <= 0xE0FFF);
}

// The size of the default-ignorable code point the text ends with, or 0.
std::size_t trailingIgnorable(std::string_view text)
{
    for (std::size_t size = 2; size <= 4 && size <= text.size(); ++size) {
        const auto [c, decoded] = wellFormed(text.substr(text.size() - size));
        if (decoded == size)
            return defaultIgnorable(c) ? size : 0;
    }
    return 0;
}

std::string_view trimmed(std::string_view text)
{
    for (bool again = true; again;) {
        again = false;
        for (const std::string_view blank : blanks) {
            if (text.starts_with(blank)) {
                text.remove_prefix(blank.size());
                again = true;
            }
            if (text.ends_with(blank)) {
                text.remove_suffix(blank.size());
                again = true;
            }
        }
        if (const auto [c, size]
            = text.empty() ? std::pair<char32_t, std::size_t> {} : wellFormed(text);
            size > 0 && defaultIgnorable(c)) {
            text.remove_prefix(size);
            again = true;
        }
        if (const std::size_t size = trailingIgnorable(text); size > 0) {
            text.remove_suffix(size);
            again = true;
        }
    }
    return text;
}

// Digits of every script as ASCII digits (the step's table of them is checked against Qt's
// Unicode data by its unit test), and the full-width signs as ASCII's.
std::string withAsciiDigits(const std::string &text)
{
    std::string ascii;
    for (std::size_t at = 0; at < text.size();) {
        const auto [c, size] = wellFormed(std::string_view(text).substr(at));
        const int digit = size > 0 ? Dipole::decimalDigitValue(c) : -1;
        const char sign = c == 0xFF0B ? '+'
            : c == 0xFF0C             ? ','
            : c == 0xFF0D             ? '-'
            : c == 0xFF0E             ? '.'
                                      : '\0';
        if (digit >= 0)
            ascii += static_cast<char>('0' + digit);
        else if (sign != '\0')
            ascii += sign;
        else
            ascii.append(text, at, size > 0 ? size : 1);
        at += size > 0 ? size : 1;
    }
    return ascii;
}

// The text in the C locale's spelling, which this process never leaves.
std::string inC(std::string text, const Locale &locale)
{
    text = withAsciiDigits(text);
    replaceAll(text, locale.spelling.decimalSeparator, ".");
    replaceAll(text, locale.spelling.minusSign, "-");
    replaceAll(text, locale.shownMinus, "-");
    return text;
}

// The C library's regular expressions: independent of the C++ library the step is built with,
// and fast enough for half a million inputs.
bool acceptedInC(const std::string &text)
{
    static const regex_t form = [] {
        regex_t compiled;
        regcomp(&compiled, R"(^[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?$)",
                REG_EXTENDED | REG_NOSUB);
        return compiled;
    }();
    return text.find('\0') == std::string::npos && regexec(&form, text.c_str(), 0, nullptr, 0) == 0;
}

// Whether a number in C's spelling could be read with its point as a group mark: one to three
// digits, not starting with 0, a point and three digits.
bool pointCouldGroup(const std::string &text)
{
    static const regex_t form = [] {
        regex_t compiled;
        regcomp(&compiled, R"(^[+-]?[1-9][0-9]{0,2}\.[0-9]{3}$)", REG_EXTENDED | REG_NOSUB);
        return compiled;
    }();
    return regexec(&form, text.c_str(), 0, nullptr, 0) == 0;
}

bool allDigitsZero(const std::string &text)
{
    for (const char c : text) {
        if (c == 'e' || c == 'E')
            break;
        if (c >= '1' && c <= '9')
            return false;
    }
    return true;
}

void checkSpelling(const std::string &feet, const Locale &locale, double value,
                   const std::string &text)
{
    check(feet.find("inf") == std::string::npos && feet.find("nan") == std::string::npos,
          "inf or nan shown", text);
    if (locale.spelling.decimalSeparator != ".")
        check(feet.find('.') == std::string::npos, "a point where the locale has another", text);
    if (!locale.digits[0].empty())
        check(feet.find_first_of("0123456789") == std::string::npos, "ASCII digits shown", text);
    if (locale.spelling.minusSign != "-")
        check(feet.find('-') == std::string::npos || locale.spelling.minusSign.ends_with('-'),
              "an ASCII minus where the locale has another", text);
    const double magnitude = std::fabs(value);
    const bool plain = magnitude >= 1e-5 && magnitude < 1e15;
    check(plain == (feet.find('e') == std::string::npos), "wrong notation", text);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::size_t choice = size > 0 && data[0] < locales.size() ? data[0] : 0;
    const std::size_t skip = size > 0 && data[0] < locales.size() ? 1 : 0;
    const Locale &locale = locales.at(choice);
    const std::string text(reinterpret_cast<const char *>(data) + skip, size - skip);
    const Dipole::Length length = Dipole::dipoleLength(text, locale.spelling);

    if (length.failure != Dipole::Failure::None)
        check(length.feet.empty(), "text written with a failure", text);

    const std::string plain = inC(std::string(trimmed(text)), locale);
    if (!acceptedInC(plain)) {
        check(length.failure == Dipole::Failure::NotANumber, "a non-number was accepted", text);
        return 0;
    }

    const std::string_view typed = trimmed(text);
    const bool decimalComma = typed.find(locale.spelling.decimalSeparator) != typed.npos
        || typed.find("\uFF0C") != typed.npos;
    if (locale.spelling.groupSeparator == "." && !decimalComma && pointCouldGroup(plain)) {
        check(length.failure == Dipole::Failure::PointMayGroup, "a point that may group was read",
              text);
        check(length.readings && !length.readings->asDecimal.empty()
                  && !length.readings->asGrouped.empty(),
              "readings missing", text);
        return 0;
    }
    check(length.failure != Dipole::Failure::PointMayGroup, "a point called a group mark", text);

    const double frequency = std::strtod(plain.c_str(), nullptr);
    if (frequency == 0.0) {
        const auto expected = allDigitsZero(plain) ? Dipole::Failure::ZeroFrequency
                                                   : Dipole::Failure::FrequencyTooSmall;
        check(length.failure == expected, "wrong failure for a zero or vanishing number", text);
        return 0;
    }
    if (std::isinf(frequency)) {
        check(length.failure == Dipole::Failure::FrequencyTooLarge, "overflow not reported", text);
        return 0;
    }
    const double feet = 468.0 / frequency;
    if (!std::isfinite(feet)) {
        check(length.failure == Dipole::Failure::FrequencyTooSmall, "infinite length shown", text);
        return 0;
    }

    check(length.failure == Dipole::Failure::None, "a number was refused", text);
    check(!length.feet.empty(), "empty length", text);
    checkSpelling(length.feet, locale, feet, text);
    const std::string readBack = inC(length.feet, locale);
    check(std::strtod(readBack.c_str(), nullptr) == feet, "length does not read back", text);
    return 0;
}
