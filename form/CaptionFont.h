// SPDX-License-Identifier: MIT
// The window's face, and captions fitted to their controls' widths in whatever face stands in.
#pragma once

#include <QFont>

class QString;
class QWidget;

namespace CaptionFont {

// The face the window was drawn with, then faces of the same widths (Windows has the first two,
// Linux desktops the third), then any sans serif face: the first of them that can be drawn at
// the window's size.
QFont windowFont();

// Whether a family has the widths of the face the window was drawn with.
bool hasTheDrawnWidths(const QString &family);

// A face that stands in for the drawn one may be wider than it. Such a face is narrowed, at the
// same size and weight, just enough for the caption to fit its control's fixed width (Qt
// stretches the outlines where the family has no condensed cut); only where the narrowest
// readable stretch is still too wide does the text get smaller.
QFont fittedFont(QFont font, const QString &caption, int room);

// The width a control draws its caption in.
int captionRoom(QWidget *control);

} // namespace CaptionFont
