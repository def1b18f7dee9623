// SPDX-License-Identifier: MIT
#include "form/WarningText.h"

#include "form/ReadingOrder.h"

#include <QLocale>
#include <QStringList>

#include <cstddef>
#include <vector>

namespace {

constexpr char32_t zeroWidthJoiner = 0x200D;

// A picture character of the kind a zero-width joiner joins into one emoji (a person and a
// person, a flag and a rainbow), or the variation selector that asks for its picture form.
bool isPictograph(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF)
        || (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x2300 && c <= 0x23FF) || c == 0xFE0F;
}

// What the message shows for one character of the user's text. Line breaks show as spaces, as in
// the box. Other control and format characters, tag characters and broken surrogates are made
// visible, so that none of them can hide or reorder the sentence or hide where a text was
// refused: the zero-width joiner among them, but between two pictographs, where it joins them
// into one emoji and hides nothing.
QString shownCharacter(char32_t c, bool joinsEmoji)
{
    switch (c) {
    case U'\n':
    case U'\r':
    case U'\v':
    case U'\f':
    case 0x0085:
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
        return QStringLiteral(" ");
    case zeroWidthJoiner:
        if (joinsEmoji)
            return {QChar(zeroWidthJoiner)};
        break;
    default:
        break;
    }
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
        return {QChar::ReplacementCharacter};
    default:
        return QString::fromUcs4(&c, 1);
    }
}

// The first code points of a text, no more than count of them.
std::vector<char32_t> leadingCodePoints(const QString &text, std::size_t count)
{
    std::vector<char32_t> codePoints;
    for (qsizetype i = 0; i < text.size() && codePoints.size() < count; ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            codePoints.push_back(QChar::surrogateToUcs4(unit, text.at(++i)));
        else
            codePoints.push_back(unit.unicode());
    }
    return codePoints;
}

bool isCombiningMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// The user's text as a message quotes it, cut short after 40 characters so that a pasted page
// keeps the box readable. It is cut by code point, so a character beyond the first plane is
// never split.
QString quoted(const QString &text)
{
    constexpr std::size_t longest = 40;
    std::vector<char32_t> characters = leadingCodePoints(text, longest + 1);
    const bool cut = characters.size() > longest;
    if (cut)
        characters.resize(longest - 1);
    QString shown;
    // A combining mark is drawn on the character before it: at the start of the quote, that
    // would be the quotation mark. It is shown on a dotted circle, as character charts show one.
    if (!characters.empty() && isCombiningMark(characters.front()))
        shown += QChar(0x25CC);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const bool joinsEmoji = i > 0 && i + 1 < characters.size()
            && isPictograph(characters[i - 1]) && isPictograph(characters[i + 1]);
        shown += shownCharacter(characters[i], joinsEmoji);
    }
    if (cut)
        shown += QChar(0x2026);
    return QChar(0x201C) + WarningText::isolated(shown) + QChar(0x201D);
}

} // namespace

// The message is English, left to right, whatever script the user typed in. The user's own
// bidirectional controls never reach it (shownCharacter), so none can end the isolate early.
QString WarningText::isolated(const QString &text)
{
    constexpr QChar firstStrongIsolate(0x2068);
    constexpr QChar popDirectionalIsolate(0x2069);
    return firstStrongIsolate + text + popDirectionalIsolate;
}

QString WarningText::explanation(const Dipole::Length &length, const QString &frequencyText,
                                 const Dipole::NumberSpelling &spelling)
{
    const QString frequency = quoted(frequencyText);
    switch (length.failure) {
    case Dipole::Failure::NotANumber: {
        // Written by the program's own formatter, so that the example is always a text it reads.
        const QString example
            = WarningText::isolated(QString::fromStdString(Dipole::formatNumber(14.2, spelling)));
        return tr("%1 is not a number: type the frequency in megahertz, such as %2.")
            .arg(frequency, example);
    }
    case Dipole::Failure::ZeroFrequency:
        return tr("%1 is a frequency of zero, and a dipole for it has no length.").arg(frequency);
    case Dipole::Failure::FrequencyTooSmall:
        return tr("%1 is too small a frequency: its dipole is longer than any number "
                  "that can be shown.")
            .arg(frequency);
    case Dipole::Failure::FrequencyTooLarge:
        return tr("%1 is too large a frequency: it is beyond the largest number that can "
                  "be calculated with.")
            .arg(frequency);
    case Dipole::Failure::PointMayGroup: {
        // A length a thousand times off would look as good as the right one: the user decides.
        const Dipole::Readings readings = length.readings.value_or(Dipole::Readings {});
        return tr("%1 could be %2 or %3 MHz: type one of them.")
            .arg(frequency, isolated(QString::fromStdString(readings.asDecimal)),
                 isolated(QString::fromStdString(readings.asGrouped)));
    }
    case Dipole::Failure::None:
        break;
    }
    return {};
}

// Each kind of direction character once, in the order they first come, with how many there are
// where there are more than one: a pasted text may hold thousands of one mark, and a warning
// that named each would not fit on the screen.
QStringList WarningText::eachKindOnce(const QStringList &characters)
{
    QStringList kinds;
    QList<int> counts;
    for (const QString &character : characters) {
        const qsizetype kind = kinds.indexOf(character);
        if (kind < 0) {
            kinds << character;
            counts << 1;
        } else {
            ++counts[kind];
        }
    }
    for (qsizetype i = 0; i < kinds.size(); ++i) {
        if (counts.at(i) > 1)
            kinds[i] = tr("%1 (%2 of them)").arg(kinds.at(i), QLocale().toString(counts.at(i)));
    }
    return kinds;
}

QString WarningText::misdrawn(const QString &frequencyText)
{
    const QString frequency = quoted(frequencyText);
    const QStringList characters = ReadingOrder::directionCharacters(frequencyText);
    if (characters.isEmpty())
        return tr("%1 is not drawn in the order it is read: type the frequency again in one "
                  "script's digits, such as 0 to 9.")
            .arg(frequency);
    if (characters.size() == 1)
        return tr("%1 is not drawn in the order it is read: the character %2 in it changes "
                  "the direction of what follows it. Type the frequency without it.")
            .arg(frequency, characters.front());
    return tr("%1 is not drawn in the order it is read: the characters %2 in it change "
              "the direction of what follows them. Type the frequency without them.")
        .arg(frequency, eachKindOnce(characters).join(QStringLiteral(", ")));
}

QString WarningText::overfilled(const QString &box, int capacity)
{
    return tr("%1 holds up to %2 characters, and that would not fit whole: it is left as it was.")
        .arg(box, QLocale().toString(capacity));
}
