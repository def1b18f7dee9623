// SPDX-License-Identifier: MIT
// The desktop's light or dark scheme, and its high contrast, taken for the window. The program
// starts without the desktop's platform theme, which would load a toolkit of its own before the
// first frame (GTK under GNOME, KDE Frameworks under Plasma): of all it gives, this window shows
// only its colours.
#pragma once

class QWidget;

namespace DesktopScheme {

// Before the application is made: on a Linux desktop, has it start without the desktop's
// platform theme, whose colours followAfterFirstFrame gives the window instead. A theme named in
// QT_QPA_PLATFORMTHEME is still loaded. Nothing on Windows and macOS.
void startWithoutDesktopTheme();

// Gives the application the palette for what the desktop's own files ask for, at once, and once
// the window has been drawn asks the desktop portal, then follows the changes it announces.
// Nothing on Windows and macOS, where Qt follows the system itself.
void followAfterFirstFrame(QWidget *window);

} // namespace DesktopScheme
