// SPDX-License-Identifier: MIT
// Any bytes as the frequency text. The computing step must never crash or hang, must give a
// length exactly for the numbers it accepts, and that length must read back as exactly
// 468 / f for the correctly rounded frequency f. The checks use the C library's strtod and a
// regular expression for the accepted forms, not the code under test.
#include "form/DipoleLength.h"

#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <regex>
#include <string>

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

// The accepted forms: blanks, a sign, digits with a point, an exponent, blanks.
bool accepted(const std::string &text, bool comma)
{
    static const std::regex pointForm(
        R"(^[ \t\n\v\f\r]*[+-]?([0-9]+(\.[0-9]*)?|\.[0-9]+)([eE][+-]?[0-9]+)?[ \t\n\v\f\r]*$)");
    static const std::regex commaForm(
        R"(^[ \t\n\v\f\r]*[+-]?([0-9]+([.,][0-9]*)?|[.,][0-9]+)([eE][+-]?[0-9]+)?[ \t\n\v\f\r]*$)");
    return std::regex_match(text, comma ? commaForm : pointForm);
}

// The text as strtod reads it in the C locale, which this process never leaves.
std::string asCNumber(std::string text)
{
    for (char &c : text) {
        if (c == ',')
            c = '.';
    }
    return text;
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

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    // A leading 0x01 byte asks for a locale whose decimal separator is a comma.
    const bool comma = size > 0 && data[0] == 0x01;
    const std::string text(reinterpret_cast<const char *>(data) + (comma ? 1 : 0),
                           size - (comma ? 1 : 0));
    const Dipole::Length length = Dipole::dipoleLength(text, comma ? "," : ".");

    if (length.failure != Dipole::Failure::None)
        check(length.feet.empty(), "text written with a failure", text);

    if (!accepted(text, comma)) {
        check(length.failure == Dipole::Failure::NotANumber, "a non-number was accepted", text);
        return 0;
    }

    const std::string plain = asCNumber(text);
    errno = 0;
    const double frequency = std::strtod(plain.c_str(), nullptr);
    if (frequency == 0.0) {
        const auto expected = allDigitsZero(text) ? Dipole::Failure::ZeroFrequency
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
    check(length.feet.find("inf") == std::string::npos
              && length.feet.find("nan") == std::string::npos,
          "inf or nan shown", text);
    check(!comma || length.feet.find('.') == std::string::npos, "point in a comma locale", text);
    const std::string readBack = asCNumber(length.feet);
    check(std::strtod(readBack.c_str(), nullptr) == feet, "length does not read back", text);
    return 0;
}
