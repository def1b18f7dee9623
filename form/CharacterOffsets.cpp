// SPDX-License-Identifier: MIT
#include "form/CharacterOffsets.h"

#include <algorithm>

namespace CharacterOffsets {

// Both counts walk the text from its start, so an offset costs time in proportion to its size, and
// neither result passes the text's length. The event conversion sends each position through the
// second count and builds a new event of the same type for the same object.
int unitsBefore(const QString &text, int characters)
{
    int units = 0;
    // In "a𝟏b", 2 characters give 1 + 2 = 3 units. A high surrogate that ends the text adds only
    // 1, which keeps the result within the text.
    for (int i = 0; i < characters && units < text.size(); ++i)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return units;
}

int charactersBefore(const QString &text, int units)
{
    // A negative offset skips the loop and gives 0.
    const int end = std::min<int>(units, static_cast<int>(text.size()));
    int characters = 0;
    for (int i = 0; i < end; ++i) {
        // In "a𝟏b", 3 units give 2 characters, and so do 2. A low surrogate without its high one
        // still counts.
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++characters;
    }
    return characters;
}

// The event passed in is only read; the caller owns the new one.
std::unique_ptr<QAccessibleEvent> inCharacters(QAccessibleEvent *event, const QString &text)
{
    const auto characters = [&text](int units) { return charactersBefore(text, units); };
    switch (event->type()) {
    case QAccessible::TextInserted: {
        const auto *inserted = static_cast<QAccessibleTextInsertEvent *>(event);
        return std::make_unique<QAccessibleTextInsertEvent>(
            event->object(), characters(inserted->changePosition()), inserted->textInserted());
    }
    case QAccessible::TextRemoved: {
        const auto *removed = static_cast<QAccessibleTextRemoveEvent *>(event);
        return std::make_unique<QAccessibleTextRemoveEvent>(
            event->object(), characters(removed->changePosition()), removed->textRemoved());
    }
    case QAccessible::TextUpdated: {
        const auto *updated = static_cast<QAccessibleTextUpdateEvent *>(event);
        return std::make_unique<QAccessibleTextUpdateEvent>(
            event->object(), characters(updated->changePosition()), updated->textRemoved(),
            updated->textInserted());
    }
    case QAccessible::TextSelectionChanged: {
        const auto *selected = static_cast<QAccessibleTextSelectionEvent *>(event);
        auto moved = std::make_unique<QAccessibleTextSelectionEvent>(
            event->object(), characters(selected->selectionStart()),
            characters(selected->selectionEnd()));
        // The constructor puts the cursor at the selection's end, but a selection made backwards
        // has it at the start.
        moved->setCursorPosition(characters(selected->cursorPosition()));
        return moved;
    }
    case QAccessible::TextCaretMoved: {
        const auto *cursor = static_cast<QAccessibleTextCursorEvent *>(event);
        return std::make_unique<QAccessibleTextCursorEvent>(event->object(),
                                                            characters(cursor->cursorPosition()));
    }
    default:
        return nullptr;
    }
}

} // namespace CharacterOffsets
