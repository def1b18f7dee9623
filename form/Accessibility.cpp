// SPDX-License-Identifier: MIT
#include "form/Accessibility.h"

#include "form/AccessibleBox.h"
#include "form/AccessibleButton.h"
#include "form/FocusSelections.h"

#include <QAccessibleObject>
#include <QAccessibleWidget>
#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QPushButton>

namespace {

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

// The windows the program has made, as each registered itself before it could be asked for.
QList<QPointer<QObject>> &servedWindows()
{
    static QList<QPointer<QObject>> windows;
    return windows;
}

bool isServedWindow(const QObject *object)
{
    return object && servedWindows().contains(object);
}

QAccessibleInterface *calculatorAccessible(const QString & /*className*/, QObject *object)
{
    if (isServedWindow(object))
        return new AccessibleWindow(static_cast<QWidget *>(object));
#if QT_VERSION < QT_VERSION_CHECK(6, 8, 0)
    if (auto *unseen = dynamic_cast<Unseen *>(object))
        return new AccessibleUnseen(unseen);
#endif
    if (!object->isWidgetType() || !isServedWindow(object->parent()))
        return nullptr;
    if (auto *box = qobject_cast<QLineEdit *>(object))
        return AccessibleBox::make(box);
    if (auto *button = qobject_cast<QPushButton *>(object))
        return AccessibleButton::make(button);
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

void serve(QWidget *window)
{
    static const bool installed = [] {
        QAccessible::installFactory(calculatorAccessible);
        new ActiveWindowOnConnect(qApp);
        FocusSelections::keepQuiet(qApp);
        return true;
    }();
    Q_UNUSED(installed);
    // A window that is gone leaves a null pointer behind.
    servedWindows().removeIf([](const QPointer<QObject> &served) { return served.isNull(); });
    servedWindows() << window;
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
