// SPDX-License-Identifier: MIT
#pragma once

#include <cstdint>
#include <optional>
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
    PointMayGroup,     // "1.296" where the locale groups digits with '.': 1.296 or 1296?
};

// How the user's locale writes a number. The ASCII spelling ('.', '-', 0-9), the decimal digits
// of every script and the full-width signs are always read as well, so a number copied from
// elsewhere or typed with another script's keyboard still works; only the spelling maps, never
// the value.
struct NumberSpelling {
    std::string_view decimalSeparator = "."; // UTF-8
    std::string_view minusSign = "-";        // UTF-8, bidirectional marks and all
    char32_t zeroDigit = U'0';               // the first of the ten digits it writes
    std::string_view groupSeparator = ",";   // UTF-8, written never, read only as a doubt
};

struct Frequency {
    double megahertz = 0.0;
    Failure failure = Failure::None;
    double groupedMegahertz = 0.0; // with PointMayGroup: the reading with the point a group mark
};

// The frequency's two readings where its point may group digits, as the spelling writes them.
struct Readings {
    std::string asDecimal;
    std::string asGrouped;
};

struct Length {
    std::string feet; // UTF-8, set only when failure is None
    Failure failure = Failure::None;
    std::optional<Readings> readings {}; // set only with PointMayGroup
};

// Reads a frequency the way a person types one: surrounding blanks (Unicode spaces too), an
// optional sign, digits with a fraction and an exponent. The value is the nearest double to the
// text. A point is a decimal point, also where the locale's separator is a comma, but for where
// the locale groups digits with a point and nothing else decides: a point with exactly three
// digits after it and one to three before, not starting with 0, in a number with no decimal
// comma and no exponent ("1.296") is PointMayGroup, with both readings.
Frequency parseFrequency(std::string_view text, const NumberSpelling &spelling);

// The shortest digits that read back as exactly this value: in plain decimal notation from
// 0.00001 up to, not including, 10^15, and with an exponent beyond, where plain digits would be
// a row of zeros. Written in the spelling's digits, decimal separator and minus sign, so that
// it reads back in that spelling.
std::string formatNumber(double value, const NumberSpelling &spelling);

// The value of a decimal digit of any script Unicode 15.1 knows, 0 to 9; -1 for anything else.
int decimalDigitValue(char32_t c);

// What a text shows as nothing: Unicode's default-ignorable code points (DerivedCoreProperties,
// Unicode 15.1), the bidirectional marks, embeddings and isolates among them. A number copied
// from right-to-left text carries left-to-right and right-to-left marks; Persian typing puts
// zero-width non-joiners between words; a web page hides soft hyphens and word joiners. Around
// a number they are blanks; the box draws nothing of them.
bool isIgnorable(char32_t c);

// Frequency text in, length text or the reason there is none out.
Length dipoleLength(std::string_view frequencyText, const NumberSpelling &spelling);

} // namespace Dipole
