// SPDX-License-Identifier: MIT
// The Calculate button as a screen reader meets it: a push button that tells no key binding.
#pragma once

class QAccessibleInterface;
class QPushButton;

namespace AccessibleButton {

// The interface a reader is given for the window's button.
QAccessibleInterface *make(QPushButton *button);

} // namespace AccessibleButton
