// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace Dipole {

// Half-wave dipole rule of thumb: overall length in feet = 468 / frequency in MHz.
// The 468 (feet x megahertz) is half a free-space wavelength, 492, shortened by about
// 5 % for the end effect of a real wire.
inline constexpr std::int16_t lengthConstant = 468;

enum class Failure : std::uint8_t {
    None,
    NotANumber,        // the text is not a decimal number
    ZeroFrequency,     // it reads as zero: there is no wavelength to divide
    FrequencyTooSmall, // so close to zero that the length is beyond any double
    FrequencyTooLarge, // beyond the largest double (about 1.8e308): nothing can calculate with it
};

// How the user's locale writes a number. The ASCII spelling ('.', '-', 0-9), the decimal digits
// of every script and the full-width signs are always read as well, so a number copied from
// elsewhere or typed with another script's keyboard still works; only the spelling maps, never
// the value.
struct NumberSpelling {
    std::string_view decimalSeparator = "."; // UTF-8
    std::string_view minusSign = "-";        // UTF-8, bidirectional marks and all
    char32_t zeroDigit = U'0';               // the first of the ten digits it writes
};

struct Frequency {
    double megahertz = 0.0;
    Failure failure = Failure::None;
};

struct Length {
    std::string feet; // UTF-8, set only when failure is None
    Failure failure = Failure::None;
};

// Reads a frequency the way a person types one: surrounding blanks (Unicode spaces too), an
// optional sign, digits with a fraction and an exponent. The value is the nearest double to the
// text.
Frequency parseFrequency(std::string_view text, const NumberSpelling &spelling);

// The shortest digits that read back as exactly this value: in plain decimal notation from
// 0.00001 up to, not including, 10^15, and with an exponent beyond, where plain digits would be
// a row of zeros. Written in the spelling's digits, decimal separator and minus sign, so that
// it reads back in that spelling.
std::string formatNumber(double value, const NumberSpelling &spelling);

// The value of a decimal digit of any script Unicode 15.1 knows, 0 to 9; -1 for anything else.
int decimalDigitValue(char32_t c);

// Frequency text in, length text or the reason there is none out.
Length dipoleLength(std::string_view frequencyText, const NumberSpelling &spelling);

} // namespace Dipole
