// SPDX-License-Identifier: MIT
// What a screen reader is told, recorded in the program itself: Qt made to believe a reader has
// connected, as the desktop's bridge makes it believe, and each event it would hand the bridge
// kept as the reader would meet it.
#pragma once

#include <QAccessible>
#include <QList>
#include <QPointer>
#include <QString>

namespace ReaderEvents {

// One event as the reader meets it.
struct Told {
    QAccessible::Event type = QAccessible::InvalidEvent;
    QPointer<QObject> object;
    // The object's role and name as it was told, or an announcement's message.
    QAccessible::Role role = QAccessible::NoRole;
    QString name;
    bool assertive = false;
    // A state change's states, a caret's or a text change's position, a selection's ends.
    QAccessible::State changed;
    int position = -1;
    int selectionStart = -1;
    int selectionEnd = -1;
};

// Starts recording, before the first window is made, so that what the program adds to Qt's
// telling hands its events on to the recorder.
void record();

// A reader connects, or leaves: Qt tells one only while one is connected.
void connectReader();
void disconnectReader();

QList<Told> told();
void forget();

// Each event on one line, for a failure message.
QString described(const QList<Told> &events);

} // namespace ReaderEvents
