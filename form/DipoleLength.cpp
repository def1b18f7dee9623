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

    bool atEnd() const { return m_pos == m_text.size(); }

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
        return true;
    }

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
};

// The pieces of a well-formed number, kept to tell an overflow from an underflow when the
// conversion reports that the value is out of range.
struct DecimalNumber {
    std::string_view integerDigits;
    std::string_view fractionDigits;
    bool negativeExponent = false;
    std::string_view exponentDigits;
};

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
    Scanner scanner(trimBlanks(text), decimalSeparator);
    DecimalNumber number;
    const bool negative = !scanner.take('+') && scanner.take('-');
    number.integerDigits = scanner.takeDigits();
    const bool hasPoint = scanner.takeDecimalPoint();
    if (hasPoint)
        number.fractionDigits = scanner.takeDigits();
    if (number.integerDigits.empty() && number.fractionDigits.empty())
        return {0.0, Failure::NotANumber};
    const bool hasExponent = scanner.take('e') || scanner.take('E');
    if (hasExponent) {
        number.negativeExponent = !scanner.take('+') && scanner.take('-');
        number.exponentDigits = scanner.takeDigits();
        if (number.exponentDigits.empty())
            return {0.0, Failure::NotANumber};
    }
    if (!scanner.atEnd())
        return {0.0, Failure::NotANumber};

    // std::from_chars rounds correctly but takes neither '+' nor a locale's separator, so it
    // reads the number respelt in its own plain form.
    std::string plain;
    plain.reserve(number.integerDigits.size() + number.fractionDigits.size()
                  + number.exponentDigits.size() + 4);
    if (negative)
        plain += '-';
    plain += number.integerDigits;
    if (hasPoint) {
        plain += '.';
        plain += number.fractionDigits;
    }
    if (hasExponent) {
        plain += number.negativeExponent ? "e-" : "e";
        plain += number.exponentDigits;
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
    const auto end = std::to_chars(buffer.data(), buffer.data() + buffer.size(), feet).ptr;

    const std::string_view point = decimalSeparator.empty() ? "." : decimalSeparator;
    std::string text;
    text.reserve(static_cast<std::size_t>(end - buffer.data()) + point.size());
    for (const char *c = buffer.data(); c != end; ++c) {
        if (*c == '.')
            text += point;
        else
            text += *c;
    }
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
