// SPDX-License-Identifier: MIT
#include "form/ReadingOrder.h"

#include "form/DipoleLength.h"

#include <QFont>
#include <QGlyphRun>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <limits>
#include <map>
#include <vector>

namespace ReadingOrder {
namespace {

bool isFormat(QChar c)
{
    return c.category() == QChar::Other_Format;
}

// The signs a frequency may start with, in every spelling the computing step reads.
bool isSign(QChar c)
{
    return c == QLatin1Char('-') || c == QLatin1Char('+') || c == QChar(0x2212)
        || c == QChar(0xFF0B) || c == QChar(0xFF0D);
}

bool isOverride(QChar c)
{
    return c.direction() == QChar::DirLRO || c.direction() == QChar::DirRLO;
}

bool setsDirection(QChar c)
{
    if (!isFormat(c))
        return false;
    switch (c.direction()) {
    case QChar::DirL:
    case QChar::DirR:
    case QChar::DirAL:
    case QChar::DirLRE:
    case QChar::DirRLE:
    case QChar::DirLRO:
    case QChar::DirRLO:
    case QChar::DirPDF:
    case QChar::DirLRI:
    case QChar::DirRLI:
    case QChar::DirFSI:
    case QChar::DirPDI:
        return true;
    default:
        return false;
    }
}

bool isAscii(const QString &text)
{
    return std::ranges::all_of(text, [](QChar c) { return c.unicode() < 0x80; });
}

// What a character the line draws is in a number: a blank or a mark draws nothing to read.
enum class Part : std::uint8_t { Sign, Mantissa, ExponentMark, ExponentSign, Exponent };

struct Shown {
    qsizetype index;
    Part part;
};

bool isExponentMark(QChar c)
{
    return c == QLatin1Char('e') || c == QLatin1Char('E');
}

// The character at a place of the text, whatever plane it is of.
char32_t characterAt(const QString &text, qsizetype index)
{
    const QChar c = text.at(index);
    if (c.isHighSurrogate() && index + 1 < text.size() && text.at(index + 1).isLowSurrogate())
        return QChar::surrogateToUcs4(c, text.at(index + 1));
    return c.unicode();
}

std::vector<Shown> shownCharacters(const QString &text)
{
    std::vector<Shown> shown;
    Part part = Part::Sign;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text.at(i);
        // Blanks draw nothing to read: the spaces, and every character a text shows as nothing,
        // of whatever plane (a variation selector, a tag, a grapheme joiner), as the computing
        // step takes them; a mark that draws nothing shares its neighbour's place.
        if (isFormat(c) || c.isSpace() || c.isLowSurrogate()
            || Dipole::isIgnorable(characterAt(text, i)))
            continue;
        if ((part == Part::Sign || part == Part::ExponentSign) && !isSign(c))
            part = part == Part::Sign ? Part::Mantissa : Part::Exponent;
        else if (part == Part::ExponentMark)
            part = isSign(c) ? Part::ExponentSign : Part::Exponent;
        if (part == Part::Mantissa && isExponentMark(c))
            part = Part::ExponentMark;
        shown.push_back({i, part});
    }
    return shown;
}

// Where the line draws a character's first glyph from the left; none where it draws no glyph.
qreal drawnAt(const QTextLine &line, const QString &text, qsizetype index)
{
    const int length = text.at(index).isHighSurrogate() ? 2 : 1;
    qreal left = std::numeric_limits<qreal>::infinity();
    for (const QGlyphRun &run : line.glyphRuns(static_cast<int>(index), length)) {
        for (const QPointF &position : run.positions())
            left = std::min(left, position.x());
    }
    return left;
}

QChar::Direction directionOf(const QString &text, const Shown &character)
{
    return QChar::direction(characterAt(text, character.index));
}

bool leftToRight(const std::vector<qreal> &lefts)
{
    return std::ranges::adjacent_find(lefts, std::greater_equal<>()) == lefts.end();
}

// Whether a sign stands at one end of what it is the sign of: a locale may write its minus on
// either side of the digits, as the bidi rules place it.
bool atAnEnd(const std::vector<qreal> &signs, qreal first, qreal last)
{
    return std::ranges::all_of(signs, [&](qreal left) { return left < first || left > last; });
}

// A number is read left to right: its mantissa, its exponent mark, its exponent, each in order,
// the exponent's sign at one end of its digits and after the mark, the number's at one end of
// it all.
bool inOrder(std::map<Part, std::vector<qreal>> &drawn)
{
    const std::vector<qreal> &mantissa = drawn[Part::Mantissa];
    const std::vector<qreal> &mark = drawn[Part::ExponentMark];
    const std::vector<qreal> &exponent = drawn[Part::Exponent];
    const std::vector<qreal> &exponentSign = drawn[Part::ExponentSign];
    if (!leftToRight(mantissa) || !leftToRight(exponent))
        return false;
    if (!mark.empty()) {
        const qreal at = mark.front();
        if ((!mantissa.empty() && mantissa.back() >= at)
            || (!exponent.empty() && exponent.front() <= at))
            return false;
        if (!std::ranges::all_of(exponentSign, [at](qreal left) { return left > at; }))
            return false;
        if (!exponent.empty() && !atAnEnd(exponentSign, exponent.front(), exponent.back()))
            return false;
    }
    std::vector<qreal> number;
    for (const auto &[part, lefts] : drawn) {
        if (part != Part::Sign)
            number.insert(number.end(), lefts.begin(), lefts.end());
    }
    if (number.empty())
        return true;
    const auto [first, last] = std::ranges::minmax(number);
    return atAnEnd(drawn[Part::Sign], first, last);
}

// Whether the number is written right to left: every digit of its mantissa (or, where it has
// none, of its exponent) is of a script written so, Adlam's or N'Ko's (of bidi class R), whose
// readers read a number from the right as they write it, its exponent to the left of its
// mantissa. Digits of every other script, Arabic-Indic among them, are read left to right.
bool writtenRightToLeft(const QString &text, const std::vector<Shown> &shown)
{
    for (const Part part : {Part::Mantissa, Part::Exponent}) {
        bool any = false;
        bool all = true;
        for (const Shown &character : shown) {
            const char32_t c = characterAt(text, character.index);
            if (character.part != part || Dipole::decimalDigitValue(c) < 0)
                continue;
            any = true;
            all = all && QChar::direction(c) == QChar::DirR;
        }
        if (any)
            return all;
    }
    return false;
}

} // namespace

qsizetype signLength(const QString &text)
{
    qsizetype length = 0;
    while (length < text.size()
           && (text.at(length).category() == QChar::Other_Format
               || text.at(length).category() == QChar::Symbol_Math
               || text.at(length) == QLatin1Char('-')))
        ++length;
    return length;
}

bool drawsInReadingOrder(const QString &text, const QFont &font)
{
    // Text in ASCII has nothing that draws right to left.
    if (isAscii(text))
        return true;
    if (std::ranges::any_of(text, isOverride))
        return false;
    QTextLayout layout(text, font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();

    const std::vector<Shown> shown = shownCharacters(text);
    // Characters of one bidi class side by side are drawn side by side, in their order: only
    // the ends of each run of them are looked up, so that a long pasted number stays cheap.
    const auto sameRun = [&text, &shown](std::size_t first) {
        const Shown &a = shown[first];
        const Shown &b = shown[first + 1];
        const qsizetype next = a.index + (text.at(a.index).isHighSurrogate() ? 2 : 1);
        return b.index == next && a.part == b.part && directionOf(text, a) == directionOf(text, b);
    };
    // A number written right to left is read as its mirror image is read left to right.
    const qreal reading = writtenRightToLeft(text, shown) ? -1 : 1;
    std::map<Part, std::vector<qreal>> drawn;
    for (std::size_t i = 0; i < shown.size(); ++i) {
        const bool runStarts = i == 0 || !sameRun(i - 1);
        const bool runEnds = i + 1 == shown.size() || !sameRun(i);
        if (!runStarts && !runEnds)
            continue;
        const qreal left = drawnAt(line, text, shown[i].index);
        if (!std::isinf(left))
            drawn[shown[i].part].push_back(reading * left);
    }
    return inOrder(drawn);
}

QStringList directionCharacters(const QString &text)
{
    QStringList found;
    for (const QChar c : text) {
        if (setsDirection(c))
            found << QStringLiteral("U+%1").arg(c.unicode(), 4, 16, QLatin1Char('0')).toUpper();
    }
    return found;
}

QString asOneNumber(const QString &text)
{
    constexpr QChar leftToRightIsolate(0x2066);
    constexpr QChar popDirectionalIsolate(0x2069);
    const qsizetype sign = signLength(text);
    QString marks;
    for (const QChar c : text.left(sign)) {
        if (isFormat(c))
            marks += c;
    }
    return text.left(sign) + leftToRightIsolate + text.mid(sign) + popDirectionalIsolate + marks;
}

} // namespace ReadingOrder
