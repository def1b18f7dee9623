// SPDX-License-Identifier: MIT
#include "form/Accessibility.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>
#include <QTextLayout>

#include <algorithm>

namespace {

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
        const QAccessible::UpdateHandler own = QAccessible::installUpdateHandler(passOn);
        QAccessible::updateAccessibility(event);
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

bool inCalculatorWindow(const QObject *object)
{
    return object->parent() && object->parent()->objectName() == QLatin1String("Form1");
}

// A box of the window, as Qt presents a line edit, but for its text's attributes. A line edit
// has none, and Qt reports that as a run of no characters at each offset; Orca 43 joins those
// runs into one that stops a character short of the text, and reads only that much: "1" for a
// box holding "14", nothing for "7". One run over the whole text says the same, and is read
// whole by every reader.
class AccessibleBox : public QAccessibleWidget,
                      public QAccessibleTextInterface,
                      public QAccessibleEditableTextInterface
{
public:
    explicit AccessibleBox(QLineEdit *box) : QAccessibleWidget(box, QAccessible::EditableText)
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
        return box()->text().mid(startOffset, endOffset - startOffset);
    }

    [[nodiscard]] int characterCount() const override
    {
        return static_cast<int>(box()->text().size());
    }

    // AT-SPI's offset -2 stands for the cursor.
    QString textBeforeOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                             int *endOffset) const override
    {
        return QAccessibleTextInterface::textBeforeOffset(atCursor(offset), boundary, startOffset,
                                                          endOffset);
    }

    QString textAfterOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                            int *endOffset) const override
    {
        return QAccessibleTextInterface::textAfterOffset(atCursor(offset), boundary, startOffset,
                                                         endOffset);
    }

    QString textAtOffset(int offset, QAccessible::TextBoundaryType boundary, int *startOffset,
                         int *endOffset) const override
    {
        return QAccessibleTextInterface::textAtOffset(atCursor(offset), boundary, startOffset,
                                                      endOffset);
    }

    [[nodiscard]] int cursorPosition() const override { return box()->cursorPosition(); }
    void setCursorPosition(int position) override { box()->setCursorPosition(position); }

    [[nodiscard]] int selectionCount() const override { return box()->hasSelectedText() ? 1 : 0; }

    void selection(int selectionIndex, int *startOffset, int *endOffset) const override
    {
        *startOffset = *endOffset = 0;
        if (selectionIndex != 0 || !box()->hasSelectedText())
            return;
        *startOffset = box()->selectionStart();
        *endOffset = box()->selectionEnd();
    }

    void addSelection(int startOffset, int endOffset) override
    {
        setSelection(0, startOffset, endOffset);
    }

    void setSelection(int selectionIndex, int startOffset, int endOffset) override
    {
        if (selectionIndex == 0)
            box()->setSelection(startOffset, endOffset - startOffset);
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
        if (offset < 0 || offset >= whole.size())
            return {};
        QTextLayout layout(whole, box()->font());
        layout.beginLayout();
        const QTextLine line = layout.createLine();
        layout.endLayout();
        const QRectF cursor = box()->inputMethodQuery(Qt::ImCursorRectangle).toRectF();
        const qreal shift = cursor.center().x() - line.cursorToX(box()->cursorPosition());
        const qreal left = line.cursorToX(offset) + shift;
        const qreal right = line.cursorToX(offset + 1) + shift;
        const QRectF drawn(std::min(left, right), cursor.top(), std::abs(right - left),
                           cursor.height());
        return {box()->mapToGlobal(drawn.topLeft().toPoint()), drawn.size().toSize()};
    }

    [[nodiscard]] int offsetAtPoint(const QPoint &point) const override
    {
        return box()->cursorPositionAt(box()->mapFromGlobal(point));
    }

    void scrollToSubstring(int startIndex, int endIndex) override
    {
        box()->setCursorPosition(endIndex);
        box()->setCursorPosition(startIndex);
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

    // A reader's edit goes through what typing goes through: the box's own editing, with its
    // undo, its signals and its validator, which refuses a text too long for the box whole. Past
    // the end of the text, an offset is its end, as the box's cursor can go no further; before
    // its start, where there is nothing, the edit is refused.
    void edit(int startOffset, int endOffset, const QString &text) const
    {
        if (startOffset < 0 || endOffset < startOffset || box()->isReadOnly())
            return;
        const int start = std::min(startOffset, characterCount());
        const int end = std::min(endOffset, characterCount());
        box()->setCursorPosition(start);
        if (end > start)
            box()->setSelection(start, end - start);
        if (!text.isEmpty())
            box()->insert(text);
        else if (end > start)
            box()->del();
    }
};

// Calculate, as Qt presents a push button, but for its key bindings. Focused, an auto-default
// button is its window's default, and Qt gives it "Enter" for an accelerator, which its bridge
// hands out as the binding of the action that gives the focus: Orca 48 takes a binding for a
// mnemonic, and says its last letter, "r", after the button's name. Space and Enter press the
// button as they press any focused button, and no binding is told.
class AccessibleButton : public QAccessibleWidget
{
public:
    explicit AccessibleButton(QPushButton *button) : QAccessibleWidget(button, QAccessible::Button)
    { }

    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        if (kind == QAccessible::Accelerator)
            return {};
        QString text = QAccessibleWidget::text(kind);
        if (text.isEmpty() && kind == QAccessible::Name)
            text = button()->text().remove(QLatin1Char('&'));
        return text;
    }

    [[nodiscard]] QAccessible::State state() const override
    {
        QAccessible::State state = QAccessibleWidget::state();
        state.pressed = button()->isDown();
        state.defaultButton = button()->isDefault();
        return state;
    }

    [[nodiscard]] QStringList actionNames() const override
    {
        QStringList names;
        if (button()->isEnabled())
            names << pressAction();
        return names << QAccessibleWidget::actionNames();
    }

    void doAction(const QString &actionName) override
    {
        if (actionName != pressAction())
            QAccessibleWidget::doAction(actionName);
        else if (button()->isEnabled())
            button()->animateClick();
    }

    [[nodiscard]] QStringList keyBindingsForAction(const QString & /*actionName*/) const override
    {
        return {};
    }

private:
    [[nodiscard]] QPushButton *button() const { return static_cast<QPushButton *>(widget()); }
};

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
// Qt before 6.8 cannot announce. What a reader does say unasked is a notification as it shows,
// and of one in a status bar it says the text alone, with no "notification" before it. So the
// window has a status bar with a notification in it for the reader, which nothing draws.
class Unseen : public QObject
{
public:
    Unseen(QAccessible::Role role, QObject *parent) : QObject(parent), role(role) { }

    const QAccessible::Role role;
    QString name;
};

QList<Unseen *> unseenChildren(const QObject *object)
{
    QList<Unseen *> unseen;
    for (QObject *child : object->children()) {
        if (auto *kept = dynamic_cast<Unseen *>(child))
            unseen << kept;
    }
    return unseen;
}

Unseen *unseenChild(QObject *parent, QAccessible::Role role)
{
    for (Unseen *child : unseenChildren(parent)) {
        if (child->role == role)
            return child;
    }
    auto *made = new Unseen(role, parent);
    QAccessibleEvent created(made, QAccessible::ObjectCreated);
    QAccessible::updateAccessibility(&created);
    return made;
}

class AccessibleUnseen : public QAccessibleObject
{
public:
    explicit AccessibleUnseen(Unseen *unseen) : QAccessibleObject(unseen) { }

    [[nodiscard]] QAccessibleInterface *parent() const override
    {
        return QAccessible::queryAccessibleInterface(object()->parent());
    }
    [[nodiscard]] int childCount() const override
    {
        return static_cast<int>(unseenChildren(object()).size());
    }
    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        return QAccessible::queryAccessibleInterface(unseenChildren(object()).value(index));
    }
    int indexOfChild(const QAccessibleInterface *child) const override
    {
        return static_cast<int>(unseenChildren(object()).indexOf(child->object()));
    }
    [[nodiscard]] QAccessible::Role role() const override { return unseen()->role; }
    [[nodiscard]] QAccessible::State state() const override { return {}; }
    [[nodiscard]] QString text(QAccessible::Text kind) const override
    {
        return kind == QAccessible::Name ? unseen()->name : QString();
    }

private:
    [[nodiscard]] Unseen *unseen() const { return static_cast<Unseen *>(object()); }
};
#endif

// Qt presents a top-level plain widget as a bare pane; screen readers announce a window, its
// title included, only for the window role. Before Qt 6.8, what only a reader meets follows the
// window's controls.
class AccessibleWindow : public QAccessibleWidget
{
public:
    explicit AccessibleWindow(QWidget *window) : QAccessibleWidget(window, QAccessible::Window) { }

#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    [[nodiscard]] int childCount() const override
    {
        return QAccessibleWidget::childCount() + static_cast<int>(unseenChildren(object()).size());
    }

    [[nodiscard]] QAccessibleInterface *child(int index) const override
    {
        const int controls = QAccessibleWidget::childCount();
        if (index < controls)
            return QAccessibleWidget::child(index);
        return QAccessible::queryAccessibleInterface(
            unseenChildren(object()).value(index - controls));
    }

    int indexOfChild(const QAccessibleInterface *child) const override
    {
        const auto unseen = unseenChildren(object()).indexOf(child ? child->object() : nullptr);
        return unseen < 0 ? QAccessibleWidget::indexOfChild(child)
                          : QAccessibleWidget::childCount() + static_cast<int>(unseen);
    }
#endif
};

QAccessibleInterface *calculatorAccessible(const QString &className, QObject *object)
{
    if (className == QLatin1String("Form1") && object->isWidgetType())
        return new AccessibleWindow(static_cast<QWidget *>(object));
    if (auto *box = qobject_cast<QLineEdit *>(object); box && inCalculatorWindow(box))
        return new AccessibleBox(box);
    if (auto *button = qobject_cast<QPushButton *>(object); button && inCalculatorWindow(button))
        return new AccessibleButton(button);
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    if (auto *unseen = dynamic_cast<Unseen *>(object))
        return new AccessibleUnseen(unseen);
#endif
    return nullptr;
}

// Qt connects to assistive technology a moment after the program starts, once the desktop has
// answered whether a reader runs. A window that became active before that was never reported
// active, nor its focused control focused, and a reader that meets the focus first does not say
// the window's name. Once connected, Qt is told again, before any other news: Qt turns its
// bridge on before it makes it, so the telling waits for the event loop, ahead of what else is
// queued there.
class ActiveWindowOnConnect : public QObject, public QAccessible::ActivationObserver
{
public:
    explicit ActiveWindowOnConnect(QObject *application) : QObject(application)
    {
        QAccessible::installActivationObserver(this);
    }
    ~ActiveWindowOnConnect() override { QAccessible::removeActivationObserver(this); }
    Q_DISABLE_COPY_MOVE(ActiveWindowOnConnect)

    void accessibilityActiveChanged(bool active) override
    {
        if (active)
            QCoreApplication::postEvent(this, new QEvent(QEvent::User), Qt::HighEventPriority);
    }

protected:
    void customEvent(QEvent * /*event*/) override
    {
        QWidget *window = QApplication::activeWindow();
        if (!window || !QAccessible::isActive())
            return;
        QAccessible::State changed;
        changed.active = true;
        QAccessibleStateChangeEvent activated(window, changed);
        QAccessible::updateAccessibility(&activated);
        if (QWidget *focused = QApplication::focusWidget()) {
            QAccessibleEvent focus(focused, QAccessible::Focus);
            QAccessible::updateAccessibility(&focus);
        }
    }
};

} // namespace

namespace Accessibility {

void install()
{
    QAccessible::installFactory(calculatorAccessible);
    new ActiveWindowOnConnect(qApp);
    FocusSelections::instance = new FocusSelections(qApp);
}

void announce(QWidget *about, const QString &message, Urgency urgency)
{
    if (!QAccessible::isActive())
        return;
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    QAccessibleAnnouncementEvent announcement(about, message);
    announcement.setPoliteness(urgency == Urgency::Assertive
                                   ? QAccessible::AnnouncementPoliteness::Assertive
                                   : QAccessible::AnnouncementPoliteness::Polite);
    QAccessible::updateAccessibility(&announcement);
#else
    Unseen *bar = unseenChild(about->window(), QAccessible::StatusBar);
    // A reader that reads the status bar on a key finds there the last length.
    if (urgency == Urgency::Polite)
        bar->name = message;
    Unseen *notice = unseenChild(bar, QAccessible::Notification);
    notice->name = message;
    QAccessibleEvent shown(notice, QAccessible::ObjectShow);
    QAccessible::updateAccessibility(&shown);
#endif
}

} // namespace Accessibility
