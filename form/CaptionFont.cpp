// SPDX-License-Identifier: MIT
#include "form/CaptionFont.h"

#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QPushButton>
#include <QStringList>
#include <QStyle>
#include <QStyleOptionButton>

#include <algorithm>
#include <array>
#include <cmath>

namespace CaptionFont {
namespace {

// The window's faces are 8.25 pt at 96 dots per inch: 11 pixels. Set in pixels, text scales by
// exactly the factor the layout does, whatever font resolution the desktop reports.
constexpr int fontPixels = 11;
// A caption is narrowed no further than a condensed cut, and made no smaller than this, so that
// it stays readable even where it no longer fits.
constexpr int narrowestStretch = QFont::Condensed;
constexpr int smallestFontPixels = 9;

// Whether an installed family can draw at this size. Windows's own "MS Sans Serif" (and wine's
// copy of it) is a bitmap face, 13 pixels at its smallest, and cannot.
bool drawsAtSize(const QString &family, int pixelSize)
{
    if (QFontDatabase::isSmoothlyScalable(family))
        return true;
    QFont font(family);
    font.setPixelSize(pixelSize);
    const QFontInfo resolved(font);
    return resolved.family() == family && resolved.pixelSize() == pixelSize;
}

// The face the window was drawn with, and faces of the same widths.
constexpr std::array<const char *, 4> drawnWidthFamilies {"MS Sans Serif", "Microsoft Sans Serif",
                                                          "Liberation Sans", "Arial"};

qreal advance(const QFont &font, const QString &caption)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(caption));
}

} // namespace

QFont windowFont()
{
    // Only installed families are asked for where one of them can draw: for each family that is
    // not installed, Qt has fontconfig sort every font on the machine in search of a stand-in,
    // the dearest step of the window's start. Where none can, the names still go to fontconfig,
    // whose stand-in for them is a sans serif face.
    const QStringList installed = QFontDatabase::families();
    QStringList drawable;
    QStringList missing;
    for (const char *name : drawnWidthFamilies) {
        const QString family = QLatin1String(name);
        if (!installed.contains(family))
            missing << family;
        else if (drawsAtSize(family, fontPixels))
            drawable << family;
    }
    QFont font;
    font.setFamilies(drawable.isEmpty() ? missing : drawable);
    font.setStyleHint(QFont::SansSerif);
    font.setPixelSize(fontPixels);
    return font;
}

QFont fittedFont(QFont font, const QString &caption, int room)
{
    const qreal needed = advance(font, caption);
    if (needed <= room)
        return font;
    int stretch = std::max(narrowestStretch, static_cast<int>(100 * room / needed));
    font.setStretch(stretch);
    while (advance(font, caption) > room && stretch > narrowestStretch)
        font.setStretch(--stretch);
    while (advance(font, caption) > room && font.pixelSize() > smallestFontPixels)
        font.setPixelSize(font.pixelSize() - 1);
    return font;
}

int captionRoom(QWidget *control)
{
    auto *button = qobject_cast<QPushButton *>(control);
    if (!button)
        return control->contentsRect().width();
    QStyleOptionButton option;
    option.initFrom(button);
    option.text = button->text();
    return button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button).width();
}

bool hasTheDrawnWidths(const QString &family)
{
    return std::ranges::any_of(drawnWidthFamilies,
                               [&family](const char *drawn) { return family == drawn; });
}

} // namespace CaptionFont
