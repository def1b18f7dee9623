// SPDX-License-Identifier: MIT
// A reader counts a text's offsets in characters; Qt's line edit, and the events it sends, in
// UTF-16 units, two for a character beyond the first plane (𝟏𝟒 is four). Offsets are turned
// from one into the other at the box's edge, so that no read, edit or selection splits one.
#pragma once

#include <QAccessible>
#include <QString>

#include <memory>

namespace CharacterOffsets {

// The UTF-16 units of the text's first characters; its length where it has fewer.
int unitsBefore(const QString &text, int characters);

// The characters of the text's first UTF-16 units; a pair split at the end counts as one.
int charactersBefore(const QString &text, int units);

// A text event of the box, its offsets in characters of the box's text; none for other events.
std::unique_ptr<QAccessibleEvent> inCharacters(QAccessibleEvent *event, const QString &text);

} // namespace CharacterOffsets
