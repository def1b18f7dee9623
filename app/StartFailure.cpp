// SPDX-License-Identifier: MIT
#include "StartFailure.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QtGlobal>

#include <cstdio>
#include <cstdlib>
#include <utility>

namespace {

// Queues Qt's messages while the application object is being built, then passes them on or exits
// with a short reason. holdPlatformMessages() has to run before that construction and
// platformStarted() after it; in between, holdingHandler() fills the shared list. A fatal message
// ends the process inside the handler, so the replay happens only if none came.
struct HeldMessage {
    QtMsgType type;
    // A copy, since the context's pointer need not outlive the handler call.
    QByteArray category;
    QString text;
};

QList<HeldMessage> held;
QtMessageHandler previousHandler = nullptr;

// Gives DISPLAY ":0" or DISPLAY not set; a variable set to nothing counts as not set.
QString variable(const char *name)
{
    const QByteArray value = qgetenv(name);
    return value.isEmpty()
        ? QStringLiteral("%1 not set").arg(QLatin1String(name))
        : QStringLiteral("%1 \"%2\"").arg(QLatin1String(name), QString::fromLocal8Bit(value));
}

bool noDisplay()
{
    for (const HeldMessage &message : std::as_const(held)) {
        if (message.text.contains(QLatin1String("could not connect to display"))
            || message.text.contains(QLatin1String("wl_display")))
            return true;
    }
    // Or none is named, for a platform that needs one.
    const QString platform = qEnvironmentVariable("QT_QPA_PLATFORM");
    // An unset platform counts as needing a display, while "offscreen" does not, so an empty
    // DISPLAY is not blamed there.
    const bool needsDisplay = platform.isEmpty() || platform.startsWith(QLatin1String("xcb"))
        || platform.startsWith(QLatin1String("wayland"));
    return needsDisplay && qEnvironmentVariableIsEmpty("DISPLAY")
        && qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

void say(const QString &line)
{
    std::fprintf(stderr, "%s\n", qUtf8Printable(line));
}

void holdingHandler(QtMsgType type, const QMessageLogContext &context, const QString &text)
{
    if (type != QtFatalMsg) {
        held.append({type, QByteArray(context.category), text});
        return;
    }
    if (noDisplay()) {
        say(QStringLiteral("Skarvel: no display could be opened (%1, %2): start it in a "
                           "graphical desktop session.")
                .arg(variable("DISPLAY"), variable("WAYLAND_DISPLAY")));
    } else {
        // The fatal text was never added to the list, so only the messages before it are printed.
        for (const HeldMessage &message : std::as_const(held))
            say(message.text);
        say(QStringLiteral("Skarvel: the window system could not be started (%1).")
                .arg(variable("QT_QPA_PLATFORM")));
    }
    // Nothing of the half-made application is to be cleaned up: the program never showed.
    std::_Exit(EXIT_FAILURE);
}

} // namespace

namespace StartFailure {

void holdPlatformMessages()
{
    previousHandler = qInstallMessageHandler(holdingHandler);
}

void platformStarted()
{
    // Restored before the replay, or a message raised during it would be appended to the list
    // being walked.
    qInstallMessageHandler(previousHandler);
    for (const HeldMessage &message : std::as_const(held)) {
        // File, line and function were not kept; the category pointer borrows from the held
        // message.
        const QMessageLogContext context(nullptr, 0, nullptr, message.category.constData());
        if (previousHandler)
            previousHandler(message.type, context, message.text);
        else
            say(qFormatLogMessage(message.type, context, message.text));
    }
    held.clear();
}

} // namespace StartFailure
