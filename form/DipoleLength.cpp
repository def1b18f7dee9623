// SPDX-License-Identifier: MIT
#include "form/DipoleLength.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <system_error>

namespace Dipole {
namespace {

bool isBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool isDigit(char c)
{
    return c >= '0' && c <= '9';
}

std::string_view trimBlanks(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

// Walks the number from left to right; each take* consumes what it names or nothing.
class Scanner
{
public:
    Scanner(std::string_view text, std::string_view decimalSeparator)
        : m_text(text), m_separator(decimalSeparator)
    { }

    [[nodiscard]] bool atEnd() const { return m_pos == m_text.size(); }

    bool take(char c)
    {
        if (atEnd() || m_text[m_pos] != c)
            return false;
        ++m_pos;
        return true;
    }

    bool takeDecimalPoint()
    {
        if (take('.'))
            return true;
        if (m_separator.empty() || !m_text.substr(m_pos).starts_with(m_separator))
            return false;
        m_pos += m_separator.size();
        m_tookLocaleSeparator = true;
        return true;
    }

    [[nodiscard]] bool tookLocaleSeparator() const { return m_tookLocaleSeparator; }

    std::string_view takeDigits()
    {
        const std::size_t start = m_pos;
        while (!atEnd() && isDigit(m_text[m_pos]))
            ++m_pos;
        return m_text.substr(start, m_pos - start);
    }

private:
    std::string_view m_text;
    std::string_view m_separator;
    std::size_t m_pos = 0;
    bool m_tookLocaleSeparator = false;
};

// The pieces of a well-formed number, kept to tell an overflow from an underflow when the
// conversion reports that the value is out of range.
struct DecimalNumber {
    bool negative = false;
    std::string_view integerDigits;
    bool hasPoint = false;
    std::string_view fractionDigits;
    bool hasExponent = false;
    bool negativeExponent = false;
    std::string_view exponentDigits;
};

// The number in the one spelling std::from_chars takes: no '+' sign, '.' as the point.
std::string respelt(const DecimalNumber &number)
{
    std::string plain;
    plain.reserve(number.integerDigits.size() + number.fractionDigits.size()
                  + number.exponentDigits.size() + 4);
    if (number.negative)
        plain += '-';
    plain += number.integerDigits;
    if (number.hasPoint) {
        plain += '.';
        plain += number.fractionDigits;
    }
    if (number.hasExponent) {
        plain += number.negativeExponent ? "e-" : "e";
        plain += number.exponentDigits;
    }
    return plain;
}

// Decimal exponent of the leading significant digit, read as 0.d... x 10^order. Only its sign is
// used, so the exponent saturates rather than overflowing on absurdly long exponents.
long orderOfMagnitude(const DecimalNumber &number)
{
    constexpr long saturation = 1'000'000'000L;
    long exponent = 0;
    for (const char digit : number.exponentDigits) {
        exponent = std::min(exponent * 10 + (digit - '0'), saturation);
    }
    if (number.negativeExponent)
        exponent = -exponent;

    const auto firstInteger = number.integerDigits.find_first_not_of('0');
    if (firstInteger != std::string_view::npos)
        return static_cast<long>(number.integerDigits.size() - firstInteger) + exponent;
    const auto firstFraction = number.fractionDigits.find_first_not_of('0');
    return exponent - static_cast<long>(firstFraction);
}

} // namespace

Frequency parseFrequency(std::string_view text, std::string_view decimalSeparator)
{
    const std::string_view trimmed = trimBlanks(text);
    Scanner scanner(trimmed, decimalSeparator);
    DecimalNumber number;
    const bool leadingPlus = scanner.take('+');
    number.negative = !leadingPlus && scanner.take('-');
    number.integerDigits = scanner.takeDigits();
    number.hasPoint = scanner.takeDecimalPoint();
    if (number.hasPoint)
        number.fractionDigits = scanner.takeDigits();
    if (number.integerDigits.empty() && number.fractionDigits.empty())
        return {0.0, Failure::NotANumber};
    number.hasExponent = scanner.take('e') || scanner.take('E');
    if (number.hasExponent) {
        number.negativeExponent = !scanner.take('+') && scanner.take('-');
        number.exponentDigits = scanner.takeDigits();
        if (number.exponentDigits.empty())
            return {0.0, Failure::NotANumber};
    }
    if (!scanner.atEnd())
        return {0.0, Failure::NotANumber};

    // std::from_chars rounds correctly; text it would not take as it stands is respelt first.
    std::string respelling;
    std::string_view plain = trimmed;
    if (leadingPlus || scanner.tookLocaleSeparator()) {
        respelling = respelt(number);
        plain = respelling;
    }

    double value = 0.0;
    const auto [end, error] = std::from_chars(plain.data(), plain.data() + plain.size(), value);
    if (error == std::errc::result_out_of_range) {
        return {0.0,
                orderOfMagnitude(number) > 0 ? Failure::FrequencyTooLarge
                                             : Failure::FrequencyTooSmall};
    }
    if (error != std::errc() || end != plain.data() + plain.size())
        return {0.0, Failure::NotANumber};
    if (value == 0.0)
        return {0.0, Failure::ZeroFrequency};
    return {value, Failure::None};
}

std::string formatLength(double feet, std::string_view decimalSeparator)
{
    // Room for the longest shortest form of a double, "-2.2250738585072014e-308".
    std::array<char, 32> buffer {};
    const char *end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), feet).ptr;
    const std::string_view digits(buffer.data(), static_cast<std::size_t>(end - buffer.data()));

    const auto point = digits.find('.');
    if (point == std::string_view::npos || decimalSeparator.empty() || decimalSeparator == ".")
        return std::string(digits);
    std::string text;
    text.reserve(digits.size() + decimalSeparator.size());
    text.append(digits.substr(0, point)).append(decimalSeparator).append(digits.substr(point + 1));
    return text;
}

Length dipoleLength(std::string_view frequencyText, std::string_view decimalSeparator)
{
    const Frequency frequency = parseFrequency(frequencyText, decimalSeparator);
    if (frequency.failure != Failure::None)
        return {{}, frequency.failure};

    const double feet = lengthConstant / frequency.megahertz;
    if (!std::isfinite(feet))
        return {{}, Failure::FrequencyTooSmall};
    return {formatLength(feet, decimalSeparator), Failure::None};
}

} // namespace Dipole
