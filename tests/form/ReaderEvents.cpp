// SPDX-License-Identifier: MIT
#include "ReaderEvents.h"

#include <QGuiApplication>
#include <QMetaEnum>
#include <QStringList>
#include <private/qguiapplication_p.h>
#include <qpa/qplatformaccessibility.h>
#include <qpa/qplatformintegration.h>

namespace ReaderEvents {

namespace {

// Keeps a copy of accessibility events in one list shared by the whole program, and switches on
// and off the bridge that makes Qt send them. record() installs keep() as Qt's handler; keep()
// turns each event into a Told, and told() and forget() read and empty the list. Connecting or
// disconnecting a reader does not clear it, so a test calls forget() between its steps.
QList<Told> &recorded()
{
    static QList<Told> events;
    return events;
}

// The event's type decides which subclass it is cast to. For inserted, removed or updated text the
// position is where the text changed, not where the caret went. Other types leave the fields at
// their defaults, -1 for the numbers.
void keepPositions(Told &told, QAccessibleEvent *event)
{
    switch (event->type()) {
    case QAccessible::StateChanged:
        told.changed = static_cast<QAccessibleStateChangeEvent *>(event)->changedStates();
        break;
    case QAccessible::TextCaretMoved:
        told.position = static_cast<QAccessibleTextCursorEvent *>(event)->cursorPosition();
        break;
    case QAccessible::TextInserted:
        told.position = static_cast<QAccessibleTextInsertEvent *>(event)->changePosition();
        break;
    case QAccessible::TextRemoved:
        told.position = static_cast<QAccessibleTextRemoveEvent *>(event)->changePosition();
        break;
    case QAccessible::TextUpdated:
        told.position = static_cast<QAccessibleTextUpdateEvent *>(event)->changePosition();
        break;
    case QAccessible::TextSelectionChanged: {
        const auto *selection = static_cast<QAccessibleTextSelectionEvent *>(event);
        told.position = selection->cursorPosition();
        told.selectionStart = selection->selectionStart();
        told.selectionEnd = selection->selectionEnd();
        break;
    }
    default:
        break;
    }
}

void keep(QAccessibleEvent *event)
{
    Told told;
    told.type = event->type();
    told.object = event->object();
    // Role and name are read now, since the object may be renamed or destroyed before a test
    // looks.
    if (QAccessibleInterface *interface = event->accessibleInterface()) {
        told.role = interface->role();
        told.name = interface->text(QAccessible::Name);
    }
#if QT_VERSION >= QT_VERSION_CHECK(6, 8, 0)
    // The message takes the place of the object's name; the role stays the object's.
    if (event->type() == QAccessible::Announcement) {
        const auto *announcement = static_cast<QAccessibleAnnouncementEvent *>(event);
        told.name = announcement->message();
        told.assertive
            = announcement->politeness() == QAccessible::AnnouncementPoliteness::Assertive;
    }
#endif
    keepPositions(told, event);
    recorded() << told;
}

void setConnected(bool connected)
{
    QPlatformAccessibility *bridge = QGuiApplicationPrivate::platformIntegration()->accessibility();
    if (!bridge)
        qFatal("the platform %s has no accessibility for a reader to connect to",
               qPrintable(QGuiApplication::platformName()));
    bridge->setActive(connected);
}

QString eventName(QAccessible::Event type)
{
    const QMetaEnum events = QMetaEnum::fromType<QAccessible::Event>();
    const char *name = events.valueToKey(type);
    return name ? QString::fromLatin1(name) : QString::number(type, 16);
}

} // namespace

void record()
{
    // The handler that was installed before is not kept, and keep() passes nothing on.
    QAccessible::installUpdateHandler(keep);
}

void connectReader()
{
    setConnected(true);
}

void disconnectReader()
{
    setConnected(false);
}

QList<Told> told()
{
    // A copy: events recorded later do not change the list a caller holds.
    return recorded();
}

void forget()
{
    recorded().clear();
}

QString described(const QList<Told> &events)
{
    QStringList lines;
    for (const Told &event : events) {
        const QString of = event.object ? event.object->objectName() : QStringLiteral("(gone)");
        // A caret moved to 1 in Text1 reads: TextCaretMoved Text1 "Frequency MHz" at 1. Events
        // without a position end in -1.
        lines << QStringLiteral("%1 %2 \"%3\" at %4")
                     .arg(eventName(event.type), of, event.name)
                     .arg(event.position);
    }
    return lines.join(QLatin1Char('\n'));
}

} // namespace ReaderEvents
