// SPDX-License-Identifier: MIT
#include "form/AccessibleBox.h"

#include <QAccessibleWidget>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTextLayout>

#include <algorithm>
#include <memory>

namespace {

// A reader counts a text's offsets in characters; Qt's line edit, and the events it sends, in
// UTF-16 units, two for a character beyond the first plane (𝟏𝟒 is four). Offsets are turned
// from one into the other at the box's edge, so that no read, edit or selection splits one.
int unitsBefore(const QString &text, int characters)
{
    int units = 0;
    for (int i = 0; i < characters && units < text.size(); ++i)
        units += text.at(units).isHighSurrogate() && units + 1 < text.size() ? 2 : 1;
    return units;
}

int charactersBefore(const QString &text, int units)
{
    const int end = std::min<int>(units, static_cast<int>(text.size()));
    int characters = 0;
    for (int i = 0; i < end; ++i) {
        if (!(text.at(i).isLowSurrogate() && i > 0 && text.at(i - 1).isHighSurrogate()))
            ++characters;
    }
    return characters;
}

// The same event, its offsets in characters of the box's text.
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

// Qt selects a box's text as Tab brings the focus to it, and drops the selection as the focus
// leaves it, each before it tells a reader where the focus went. Orca 43 says such a change as it
// comes: "Text unselected", "14", "selected", and only then the box's label and its text. What
// the selection does as the focus moves is not told: a reader learns a box's text and selection
// with its focus.
class FocusSelections : public QObject
{
public:
    explicit FocusSelections(QObject *application) : QObject(application)
    {
        passOn = QAccessible::installUpdateHandler(&FocusSelections::tell);
    }
    ~FocusSelections() override { QAccessible::installUpdateHandler(passOn); }
    Q_DISABLE_COPY_MOVE(FocusSelections)

    static void watch(QObject *box)
    {
        if (instance)
            box->installEventFilter(instance);
    }

    static inline QPointer<FocusSelections> instance;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::FocusIn || event->type() == QEvent::FocusOut) {
            const Qt::FocusReason reason = static_cast<QFocusEvent *>(event)->reason();
            if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
                moving << watched;
        }
        return false;
    }

private:
    static void tell(QAccessibleEvent *event)
    {
        if (instance && instance->keepsBack(event))
            return;
        std::unique_ptr<QAccessibleEvent> converted;
        if (const auto *box = qobject_cast<QLineEdit *>(event->object()))
            converted = inCharacters(event, box->text());
        const QAccessible::UpdateHandler own = QAccessible::installUpdateHandler(passOn);
        QAccessible::updateAccessibility(converted ? converted.get() : event);
        QAccessible::installUpdateHandler(own);
    }

    // The focus event ends the move: what the selection does from then on is the user's.
    bool keepsBack(const QAccessibleEvent *event)
    {
        switch (event->type()) {
        case QAccessible::Focus:
            moving.clear();
            return false;
        case QAccessible::TextSelectionChanged:
        case QAccessible::TextCaretMoved:
            return moving.contains(event->object());
        default:
            return false;
        }
    }

    static inline QAccessible::UpdateHandler passOn = nullptr;
    QList<QPointer<QObject>> moving;
};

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

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        QString text = kind == QAccessible::Value ? box()->text() : QString();
        if (text.isEmpty())
            text = QAccessibleWidget::text(kind);
        if (text.isEmpty() && kind == QAccessible::Description)
            text = box()->placeholderText();
        return text;
    }

    void setText(QAccessible::Text kind, const QString &text) override
    {
        if (kind == QAccessible::Value)
            edit(0, characterCount(), text);
        else
            QAccessibleWidget::setText(kind, text);
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.editable = true;
        state.readOnly = box()->isReadOnly();
        state.selectableText = true;
        return state;
    }

    void *interface_cast(QAccessible::InterfaceType type) override
    {
        if (type == QAccessible::TextInterface)
            return static_cast<QAccessibleTextInterface *>(this);
        if (type == QAccessible::EditableTextInterface)
            return static_cast<QAccessibleEditableTextInterface *>(this);
        return QAccessibleWidget::interface_cast(type);
    }

    QString attributes(int /*offset*/, int *startOffset, int *endOffset) const override
    {
        *startOffset = 0;
        *endOffset = characterCount();
        return {};
    }

    [[nodiscard]] QString text(int startOffset, int endOffset) const override
    {
        if (startOffset > endOffset)
            return {};
        const int start = units(startOffset);
        return box()->text().mid(start, units(endOffset) - start);
    }

    [[nodiscard]] int characterCount() const override
    {
        return charactersBefore(box()->text(), static_cast<int>(box()->text().size()));
    }

    // AT-SPI's offset -2 stands for the cursor. Qt finds the boundaries in UTF-16 units.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        return boundariesInCharacters(
            QAccessibleTextInterface::textBeforeOffset(units(atCursor(offset)), boundary,
                                                       startOffset, endOffset),
            startOffset, endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        return boundariesInCharacters(
            QAccessibleTextInterface::textAfterOffset(units(atCursor(offset)), boundary,
                                                      startOffset, endOffset),
            startOffset, endOffset);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        return boundariesInCharacters(
            QAccessibleTextInterface::textAtOffset(units(atCursor(offset)), boundary, startOffset,
                                                   endOffset),
            startOffset, endOffset);
    }

    [[nodiscard]] int cursorPosition() const override
    {
        return characters(box()->cursorPosition());
    }
    void setCursorPosition(int position) override { box()->setCursorPosition(units(position)); }

    [[nodiscard]] int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        *startOffset = characters(box()->selectionStart());
        *endOffset = characters(box()->selectionEnd());
    }

    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0) {
            const int start = units(startOffset);
            box()->setSelection(start, units(endOffset) - start);
        }
    }

    void removeSelection(int selectionIndex) override
    {
        if (selectionIndex == 0)
            box()->deselect();
    }

    // Where a character is drawn, on the screen. The box scrolls a text wider than itself, by
    // an amount it keeps to itself; but it tells where it draws its cursor, and every other
    // character stands as far from that as it does in the laid-out text.
    [[nodiscard]] QRect characterRect(int offset) const override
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

    [[nodiscard]] int offsetAtPoint(const QPoint &point) const override
    {
        return characters(box()->cursorPositionAt(box()->mapFromGlobal(point)));
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        box()->setCursorPosition(units(endIndex));
        box()->setCursorPosition(units(startIndex));
    }

    void deleteText(int startOffset, int endOffset) override
    {
        edit(startOffset, endOffset, QString());
    }

    void insertText(int offset, const QString &text) override { edit(offset, offset, text); }

    void replaceText(int startOffset, int endOffset, const QString &text) override
    {
        edit(startOffset, endOffset, text);
    }

private:
    [[nodiscard]] QLineEdit *box() const { return static_cast<QLineEdit *>(widget()); }

    [[nodiscard]] int atCursor(int offset) const
    {
        return offset == -2 ? cursorPosition() : offset;
    }

    // An offset in characters as a position in the box's UTF-16 text, and back.
    [[nodiscard]] int units(int characters) const
    {
        return characters < 0 ? characters : unitsBefore(box()->text(), characters);
    }
    [[nodiscard]] int characters(int units) const
    {
        return units < 0 ? units : charactersBefore(box()->text(), units);
    }

    [[nodiscard]] QString boundariesInCharacters(const QString &found, int *startOffset,
                                                 int *endOffset) const
    {
        *startOffset = characters(*startOffset);
        *endOffset = characters(*endOffset);
        return found;
    }

    // A reader's edit goes through what typing goes through: the box's own editing, with its
    // undo, its signals and its validator, which refuses a text too long for the box whole. Past
    // the end of the text, an offset is its end, as the box's cursor can go no further; before
    // its start, where there is nothing, the edit is refused.
    void edit(int startOffset, int endOffset, const QString &text) const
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
};

} // namespace

namespace AccessibleBox {

QAccessibleInterface *make(QLineEdit *box)
{
    return new Box(box);
}

void quietFocusSelections(QObject *application)
{
    if (!FocusSelections::instance)
        FocusSelections::instance = new FocusSelections(application);
}

} // namespace AccessibleBox
