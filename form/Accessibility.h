// SPDX-License-Identifier: MIT
#pragma once

class QString;
class QWidget;

// What a screen reader is told of the calculator's window, beyond what Qt tells it by itself.
namespace Accessibility {

// Presents the window as a window, its boxes' text whole, and a window that was made active
// before the reader was connected as active. Installed once, as the first window is made.
void install();

// Tells a screen reader a message about a control that does not have the focus, such as the
// new length while the focus stays on Calculate; a reader says it after what it is saying.
void announce(QWidget *about, const QString &message);

} // namespace Accessibility
