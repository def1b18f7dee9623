// SPDX-License-Identifier: MIT
// The guard that keeps a paste with no text from emptying a box.
#pragma once

#include <QObject>

class QEvent;

// A line edit pastes the clipboard's plain text over its selection, and with none there (a
// picture, or a web page's HTML alone) it pastes nothing over it: Ctrl+A, Ctrl+V leaves the box
// empty. Installed on a box, this guard lets such a paste do nothing at all, as the box's menu,
// which offers Paste only where there is text, already does.
class PasteGuard : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override;
};
