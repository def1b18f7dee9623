// SPDX-License-Identifier: MIT
// A box of the window as a screen reader meets it: its text whole, its edits made as typing makes
// them, and no word of its selection while the focus moves.
#pragma once

class QAccessibleInterface;
class QLineEdit;
class QObject;

namespace AccessibleBox {

// The interface a reader is given for a box of the window.
QAccessibleInterface *make(QLineEdit *box);

// Keeps from readers what a box's selection does while the focus moves to or from it. Installed
// once, for the application.
void quietFocusSelections(QObject *application);

} // namespace AccessibleBox
