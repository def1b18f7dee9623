// SPDX-License-Identifier: MIT
// Qt selects a box's text as Tab brings the focus to it, and drops the selection as the focus
// leaves it, each before it tells a reader where the focus went. Orca 43 says such a change as it
// comes: "Text unselected", "14", "selected", and only then the box's label and its text. What
// the selection does as the focus moves is not told: a reader learns a box's text and selection
// with its focus.
#pragma once

class QObject;

namespace FocusSelections {

// Keeps from readers what a box's selection does while the focus moves to or from it, and
// tells them every box's text events in characters. Installed once, for the application.
void keepQuiet(QObject *application);

// A box whose selection is kept quiet so, once keepQuiet has been called.
void watch(QObject *box);

} // namespace FocusSelections
