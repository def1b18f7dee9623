// SPDX-License-Identifier: MIT
// Whether a box draws a number in the order it is read, and how to draw one that it would not.
#pragma once

#include <QString>
#include <QStringList>

class QFont;

namespace ReadingOrder {

// How many characters the sign of a number takes at its start, with the bidi marks a locale sets
// it between (ar_EG: an Arabic letter mark and '-'). None where the text has no sign.
qsizetype signLength(const QString &text);

// Whether the text, laid out on one line as a line edit lays out its text (in the direction of
// its first strong letter), draws what it shows in the order it is read: its digits, exponent
// mark and exponent left to right, and each sign at one end of what it is the sign of. Digits are
// drawn left to right in every script, but the characters that set a direction can move whole runs
// of them: after a right-to-left mark, "٤٫٦e+٣٠" is drawn with its exponent first. An override
// reverses what follows it outright, and a text that holds one is never drawn as read.
bool drawsInReadingOrder(const QString &text, const QFont &font);

// The characters in the text that set the direction of what follows them (marks, embeddings,
// overrides, isolates and their ends), each as "U+202E", in the order they come.
QStringList directionCharacters(const QString &text);

// The text drawn as one number, for a number that would not be: its sign as it stands, then the
// rest isolated left to right, then the sign's marks once more, so that the sign, between the
// same strong marks on both sides, keeps the side of the digits its marks give it in any
// paragraph: in ar_EG, right of them.
QString asOneNumber(const QString &text);

} // namespace ReadingOrder
