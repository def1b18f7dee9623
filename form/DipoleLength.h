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

enum class Failure {
    None,
    NotANumber,        // the text is not a decimal number
    ZeroFrequency,     // it reads as zero: there is no wavelength to divide
    FrequencyTooSmall, // so close to zero that the length is beyond any double
    FrequencyTooLarge, // beyond the largest double; the length would round to nothing
};

struct Frequency {
    double megahertz = 0.0;
    Failure failure = Failure::None;
};

struct Length {
    std::string feet; // UTF-8, set only when failure is None
    Failure failure = Failure::None;
};

// Reads a frequency the way a person types one: surrounding blanks, an optional sign, decimal
// digits with a fraction and an exponent. "." is always the decimal point; decimalSeparator (the
// user's locale's, UTF-8) is accepted as well. The value is the nearest double to the text.
Frequency parseFrequency(std::string_view text, std::string_view decimalSeparator);

// The shortest text that reads back as exactly this value, with the given decimal separator.
std::string formatLength(double feet, std::string_view decimalSeparator);

// Frequency text in, length text or the reason there is none out.
Length dipoleLength(std::string_view frequencyText, std::string_view decimalSeparator);

} // namespace Dipole
