// SPDX-License-Identifier: MIT
// A box of the window as a screen reader meets it: its text whole, in characters, and its edits
// made as typing makes them.
#pragma once

class QAccessibleInterface;
class QLineEdit;

namespace AccessibleBox {

// The interface a reader is given for a box of the window.
QAccessibleInterface *make(QLineEdit *box);

} // namespace AccessibleBox
