// SPDX-License-Identifier: MIT
// Where the warning goes: beside its window, where it hides none of the controls.
#pragma once

#include <QMessageBox>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <vector>

namespace WarningPlacement {

// A control of the window, as the warning may hide it.
struct Control {
    QRect place;     // on the screen
    bool takesInput; // a box or the button, which a user acts on; not a label
};

// Where a box of this outer size goes beside a window's frame, on the first side with room for
// it on the screen: below, right, above, left; along that side, as near the window's corner as
// the screen allows. Where no side has room, the box stays on the screen where it hides the
// least of the controls a user acts on, at best none, then of the labels, as near below the
// window as that allows.
QPoint besideFrame(const QRect &frame, const QSize &size, const QRect &screen,
                   const std::vector<Control> &controls);

// The warning goes beside its window's frame. A dialog opens centred over its window, where this
// one would hide the frequency box and Calculate: a click meant for them would land on it, and
// the window, whose transient it is, cannot be raised above it. On X11 and Windows the program
// places it; on Wayland the compositor, as a popup below the window's frame (with Qt 6.8, or
// above it where the screen has no room below).
void placeBesideWindow(QWidget *box);

// The warning: a message box that goes beside its window as it shows.
//
// On Wayland a program cannot place a window of its own, nor keep a new one from taking the
// keyboard: the compositor activates it, and what the user types next would go to the warning.
// There the warning is a popup of its window instead, which the compositor places where it is
// asked relative to the window and which never takes the keyboard; it has no title bar.
class Warning : public QMessageBox
{
public:
    Warning(const QString &title, QWidget *window);

protected:
    // Shown, the box has the size its text needs, and is not yet on the screen.
    void showEvent(QShowEvent *event) override;
};

} // namespace WarningPlacement
