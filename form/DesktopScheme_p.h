// SPDX-License-Identifier: MIT
// How DesktopScheme reads what the desktop says and makes a palette of it: the steps its suite
// tests one by one. The program itself calls only what DesktopScheme.h declares.
#pragma once

#include <QPalette>
#include <QString>

#include <optional>

namespace DesktopScheme {

// What the desktop asks windows to look like.
struct Preference {
    bool dark = false;
    bool highContrast = false;
};

// The palette for a preference: the starting one where the desktop asks for nothing.
QPalette paletteFor(const Preference &preference, const QPalette &light);

// What each of the desktop's sources has said.
struct Said {
    // GTK_THEME, which a session or a user sets over everything else.
    QString gtkTheme;
    // The portal's org.freedesktop.appearance settings, where it has answered: its color-scheme
    // (0 no preference, 1 dark, 2 light) and contrast (1 high), and GNOME's own high-contrast.
    uint colorScheme = 0;
    uint contrast = 0;
    bool gnomeHighContrast = false;
    // Under KDE Plasma, its colour scheme; elsewhere, GTK's settings.
    std::optional<QPalette> kde;
    bool gtkSettingsDark = false;
};

// The palette for what the sources have said: GTK_THEME over the portal's colour scheme over the
// desktop's files; KDE's own colours where it gives them, but in high contrast.
QPalette paletteFrom(const Said &said, const QPalette &light);

// A KDE colour scheme's palette, from the kdeglobals file at this path; none where it has no
// colours.
std::optional<QPalette> kdePalette(const QString &kdeglobals);

// Whether a GTK theme's name (GTK_THEME, or gtk-theme-name in GTK's settings) is a dark one:
// "Adwaita:dark", "Adwaita-dark".
bool isDarkGtkTheme(const QString &name);

} // namespace DesktopScheme
