// SPDX-License-Identifier: MIT
#include "form/AccessibleBox.h"

#include "form/CharacterOffsets.h"
#include "form/FocusSelections.h"

#include <QAccessibleWidget>
#include <QLineEdit>
#include <QTextLayout>

#include <algorithm>

namespace {

using CharacterOffsets::charactersBefore;
using CharacterOffsets::unitsBefore;

// A box of the window, as Qt presents a line edit, but for its text's attributes. A line edit
// has none, and Qt reports that as a run of no characters at each offset; Orca 43 joins those
// runs into one that stops a character short of the text, and reads only that much: "1" for a
// box holding "14", nothing for "7". One run over the whole text says the same, and is read
// whole by every reader.
class Box : public QAccessibleWidget,
            public QAccessibleTextInterface,
            public QAccessibleEditableTextInterface
{
public:
    explicit Box(QLineEdit *box) : QAccessibleWidget(box, QAccessible::EditableText)
    {
        addControllingSignal(QStringLiteral("textChanged(const QString&)"));
        addControllingSignal(QStringLiteral("returnPressed()"));
        FocusSelections::watch(box);
    }
    [[nodiscard]] QString text(QAccessible::Text kind) const override;
    void setText(QAccessible::Text kind, const QString &text) override;
    [[nodiscard]] QAccessible::State state() const override;
    void *interface_cast(QAccessible::InterfaceType type) override;
    QString attributes(int /*offset*/, int *startOffset, int *endOffset) const override;
    [[nodiscard]] QString text(int startOffset, int endOffset) const override;
    [[nodiscard]] int characterCount() const override;
    // AT-SPI's offset -2 stands for the cursor. Qt finds the boundaries in UTF-16 units.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override;
    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override;
    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override;
    [[nodiscard]] int cursorPosition() const override;
    void setCursorPosition(int position) override { box()->setCursorPosition(units(position)); }
    [[nodiscard]] int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }
    void selection(int selectionIndex, int *startOffset, int *endOffset) const override;
    void addSelection(int startOffset, int endOffset) override;
    void setSelection(int selectionIndex, int startOffset, int endOffset) override;
    void removeSelection(int selectionIndex) override;
    // Where a character is drawn, on the screen. The box scrolls a text wider than itself, by
    // an amount it keeps to itself; but it tells where it draws its cursor, and every other
    // character stands as far from that as it does in the laid-out text.
    [[nodiscard]] QRect characterRect(int offset) const override;
    [[nodiscard]] int offsetAtPoint(const QPoint &point) const override;
    void scrollToSubstring(int startIndex, int endIndex) override;
    void deleteText(int startOffset, int endOffset) override;
    void insertText(int offset, const QString &text) override { edit(offset, offset, text); }
    void replaceText(int startOffset, int endOffset, const QString &text) override;

private:
    [[nodiscard]] QLineEdit *box() const { return static_cast<QLineEdit *>(widget()); }
    [[nodiscard]] int atCursor(int offset) const;
    // An offset in characters as a position in the box's UTF-16 text, and back.
    [[nodiscard]] int units(int characters) const;
    [[nodiscard]] int characters(int units) const;
    [[nodiscard]] QString boundariesInCharacters(const QString &found, int *startOffset,
                                                 int *endOffset) const;
    // A reader's edit goes through what typing goes through: the box's own editing, with its
    // undo, its signals and its validator, which refuses a text too long for the box whole. Past
    // the end of the text, an offset is its end, as the box's cursor can go no further; before
    // its start, where there is nothing, the edit is refused.
    void edit(int startOffset, int endOffset, const QString &text) const;
};

QString Box::text(QAccessible::Text kind) const
{
    QString text = kind == QAccessible::Value ? box()->text() : QString();
    if (text.isEmpty())
        text = QAccessibleWidget::text(kind);
    if (text.isEmpty() && kind == QAccessible::Description)
        text = box()->placeholderText();
    return text;
}

void Box::setText(QAccessible::Text kind, const QString &text)
{
    if (kind == QAccessible::Value)
        edit(0, characterCount(), text);
    else
        QAccessibleWidget::setText(kind, text);
}

QAccessible::State Box::state() const
{
    QAccessible::State state = QAccessibleWidget::state();
    state.editable = true;
    state.readOnly = box()->isReadOnly();
    state.selectableText = true;
    return state;
}

void *Box::interface_cast(QAccessible::InterfaceType type)
{
    if (type == QAccessible::TextInterface)
        return static_cast<QAccessibleTextInterface *>(this);
    if (type == QAccessible::EditableTextInterface)
        return static_cast<QAccessibleEditableTextInterface *>(this);
    return QAccessibleWidget::interface_cast(type);
}

QString Box::attributes(int /*offset*/, int *startOffset, int *endOffset) const
{
    *startOffset = 0;
    *endOffset = characterCount();
    return {};
}

QString Box::text(int startOffset, int endOffset) const
{
    if (startOffset > endOffset)
        return {};
    const int start = units(startOffset);
    return box()->text().mid(start, units(endOffset) - start);
}

int Box::characterCount() const
{
    return charactersBefore(box()->text(), static_cast<int>(box()->text().size()));
}

QString Box::textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                              int *endOffset) const
{
    return boundariesInCharacters(QAccessibleTextInterface::textBeforeOffset(
                                      units(atCursor(offset)), boundary, startOffset, endOffset),
                                  startOffset, endOffset);
}

QString Box::textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const
{
    return boundariesInCharacters(QAccessibleTextInterface::textAfterOffset(
                                      units(atCursor(offset)), boundary, startOffset, endOffset),
                                  startOffset, endOffset);
}

QString Box::textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                          int *endOffset) const
{
    return boundariesInCharacters(QAccessibleTextInterface::textAtOffset(
                                      units(atCursor(offset)), boundary, startOffset, endOffset),
                                  startOffset, endOffset);
}

int Box::cursorPosition() const
{
    return characters(box()->cursorPosition());
}

void Box::selection(int selectionIndex, int *startOffset, int *endOffset) const
{
    *startOffset = *endOffset = 0;
    if (selectionIndex != 0 || !box()->hasSelectedText())
        return;
    *startOffset = characters(box()->selectionStart());
    *endOffset = characters(box()->selectionEnd());
}

void Box::addSelection(int startOffset, int endOffset)
{
    setSelection(0, startOffset, endOffset);
}

void Box::setSelection(int selectionIndex, int startOffset, int endOffset)
{
    if (selectionIndex == 0) {
        const int start = units(startOffset);
        box()->setSelection(start, units(endOffset) - start);
    }
}

void Box::removeSelection(int selectionIndex)
{
    if (selectionIndex == 0)
        box()->deselect();
}

QRect Box::characterRect(int offset) const
{
    const QString whole = box()->text();
    if (offset < 0 || offset >= characterCount())
        return {};
    const int start = units(offset);
    const int end = units(offset + 1);
    QTextLayout layout(whole, box()->font());
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    const QRectF cursor = box()->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
    const qreal shift = cursor.center().x() - line.cursorToX(box()->cursorPosition());
    const qreal left = line.cursorToX(start) + shift;
    const qreal right = line.cursorToX(end) + shift;
    const QRectF drawn(std::min(left, right), cursor.top(), std::abs(right - left),
                       cursor.height());
    return {box()->mapToGlobal(drawn.topLeft().toPoint()), drawn.size().toSize()};
}

int Box::offsetAtPoint(const QPoint &point) const
{
    return characters(box()->cursorPositionAt(box()->mapFromGlobal(point)));
}

void Box::scrollToSubstring(int startIndex, int endIndex)
{
    box()->setCursorPosition(units(endIndex));
    box()->setCursorPosition(units(startIndex));
}

void Box::deleteText(int startOffset, int endOffset)
{
    edit(startOffset, endOffset, QString());
}

void Box::replaceText(int startOffset, int endOffset, const QString &text)
{
    edit(startOffset, endOffset, text);
}

int Box::atCursor(int offset) const
{
    return offset == -2 ? cursorPosition() : offset;
}

int Box::units(int characters) const
{
    return characters < 0 ? characters : unitsBefore(box()->text(), characters);
}

int Box::characters(int units) const
{
    return units < 0 ? units : charactersBefore(box()->text(), units);
}

QString Box::boundariesInCharacters(const QString &found, int *startOffset, int *endOffset) const
{
    *startOffset = characters(*startOffset);
    *endOffset = characters(*endOffset);
    return found;
}

void Box::edit(int startOffset, int endOffset, const QString &text) const
{
    if (startOffset < 0 || endOffset < startOffset || box()->isReadOnly())
        return;
    const int start = units(std::min(startOffset, characterCount()));
    const int end = units(std::min(endOffset, characterCount()));
    box()->setCursorPosition(start);
    if (end > start)
        box()->setSelection(start, end - start);
    if (!text.isEmpty())
        box()->insert(text);
    else if (end > start)
        box()->del();
}

} // namespace

namespace AccessibleBox {

QAccessibleInterface *make(QLineEdit *box)
{
    return new Box(box);
}

} // namespace AccessibleBox
