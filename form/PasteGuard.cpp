// SPDX-License-Identifier: MIT
#include "form/PasteGuard.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>

// Swallows a paste shortcut when the clipboard has no text.
bool PasteGuard::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress
        && static_cast<QKeyEvent *>(event)->matches(QKeySequence::Paste)
        && QGuiApplication::clipboard()->text(QClipboard::Clipboard).isEmpty()) {
        // Accepting the key as well as returning true keeps it from going on to the parent widget.
        event->accept();
        return true;
    }
    return QObject::eventFilter(watched, event);
}
