// SPDX-License-Identifier: MIT
#pragma once

class QString;
class QWidget;

// What a screen reader is told of the calculator's window, beyond what Qt tells it by itself.
namespace Accessibility {

// Presents the window as a window, its boxes' text whole and its button without a key binding,
// and a window that was made active before the reader was connected as active. Each window calls
// it as it is made, before anything can ask for its accessible interface; what serves them all is
// installed with the first.
void serve(QWidget *window);

// How soon a reader says a message: after what it is saying, or at once.
enum class Urgency : unsigned char { Polite, Assertive };

// Tells a screen reader a message that the focused control does not show, such as the new length
// while the focus stays on Calculate, or why there is none.
void announce(QWidget *about, const QString &message, Urgency urgency = Urgency::Polite);

} // namespace Accessibility
