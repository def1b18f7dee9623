// SPDX-License-Identifier: MIT
#include "form/WarningPlacement.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <array>
#include <tuple>
#include <utility>

namespace WarningPlacement {

namespace {

// How much of the controls a box at this place would hide, in square pixels: first of those a
// user acts on, then of all.
std::pair<qint64, qint64> hiddenControls(const QRect &box, const std::vector<Control> &controls)
{
    qint64 acted = 0;
    qint64 all = 0;
    for (const Control &control : controls) {
        const QRect covered = box.intersected(control.place);
        const qint64 area = covered.isEmpty() ? 0 : qint64(covered.width()) * covered.height();
        all += area;
        if (control.takesInput)
            acted += area;
    }
    return {acted, all};
}

// How far a window manager's frame reaches beyond the window, on each side.
QMargins frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

bool onWayland()
{
    return QGuiApplication::platformName().startsWith(QLatin1String("wayland"));
}

// A popup's place is asked of the compositor relative to its window, which alone knows where the
// window is on the screen. Qt 6.4 sends the box's corner as a point, and the compositor moves the
// box onto the screen from there where it must; Qt 6.8 also reads the anchor below, the window's
// frame, so that a box with no room below is turned to stand above the frame rather than over it.
// The properties are asked for before the box is first shown: they are read as it is made.
void anchorBelowFrame(QWidget *box, const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    box->move(frame.left(), frame.bottom() + 1);
    QWindow *popup = box->windowHandle();
    if (!popup)
        return;
    popup->setProperty("_q_waylandPopupAnchorRect",
                       QRect(frame.topLeft() - window->geometry().topLeft(), frame.size()));
    popup->setProperty("_q_waylandPopupAnchor",
                       QVariant::fromValue(Qt::Edges(Qt::BottomEdge | Qt::LeftEdge)));
    popup->setProperty("_q_waylandPopupGravity",
                       QVariant::fromValue(Qt::Edges(Qt::BottomEdge | Qt::RightEdge)));
}

} // namespace

QPoint besideFrame(const QRect &frame, const QSize &size, const QRect &screen,
                   const std::vector<Control> &controls)
{
    const auto within = [](int wanted, int low, int high) {
        return std::clamp(wanted, low, std::max(low, high));
    };
    const int right = screen.right() + 1 - size.width();
    const int bottom = screen.bottom() + 1 - size.height();
    const int alongX = within(frame.left(), screen.left(), right);
    const int alongY = within(frame.top(), screen.top(), bottom);
    const std::array<QPoint, 4> sides {{
        {alongX, frame.bottom() + 1},
        {frame.right() + 1, alongY},
        {alongX, frame.top() - size.height()},
        {frame.left() - size.width(), alongY},
    }};
    for (const QPoint &corner : sides) {
        if (screen.contains(QRect(corner, size)))
            return corner;
    }
    // Every place on the screen, a few pixels apart: a screen too small for the box beside the
    // window is small, and this is done once a warning.
    constexpr int step = 4;
    const QPoint below(alongX, within(sides[0].y(), screen.top(), bottom));
    QPoint best = below;
    auto bestCost = std::tuple(hiddenControls(QRect(below, size), controls), 0);
    for (int y = screen.top(); y <= std::max(screen.top(), bottom); y += step) {
        for (int x = screen.left(); x <= std::max(screen.left(), right); x += step) {
            const QPoint place(within(x, screen.left(), right), within(y, screen.top(), bottom));
            const auto cost = std::tuple(hiddenControls(QRect(place, size), controls),
                                         (place - below).manhattanLength());
            if (cost < bestCost) {
                best = place;
                bestCost = cost;
            }
        }
    }
    return best;
}

void placeBesideWindow(QWidget *box)
{
    QWidget *window = box->parentWidget();
    if (!window)
        return;
    if (onWayland()) {
        anchorBelowFrame(box, window);
        return;
    }
    // Until the box is mapped its frame is unknown: a window manager frames it as it framed the
    // window.
    const QMargins own = frameMargins(box);
    const QMargins frame = own.isNull() ? frameMargins(window) : own;
    const QSize outer = box->size().grownBy(frame);
    std::vector<Control> controls;
    for (const QWidget *control : window->findChildren<QWidget *>(Qt::FindDirectChildrenOnly)) {
        controls.push_back({QRect(control->mapToGlobal(QPoint(0, 0)), control->size()),
                            control->focusPolicy() != Qt::NoFocus});
    }
    const QPoint place = besideFrame(window->frameGeometry(), outer,
                                     window->screen()->availableGeometry(), controls);
    // The box's own geometry, without its frame: a window's position is its frame's only once
    // the window manager has framed it.
    box->setGeometry(QRect(place + QPoint(frame.left(), frame.top()), box->size()));
}

Warning::Warning(const QString &title, QWidget *window)
    : QMessageBox(QMessageBox::Warning, title, QString(), QMessageBox::Ok, window)
{
    // Not modal: the window can still be edited, pressed and closed while the warning shows. The
    // modality is set first, as a message box given it makes itself a dialog again.
    setWindowModality(Qt::NonModal);
    if (onWayland())
        setWindowFlags(Qt::ToolTip);
}

void Warning::showEvent(QShowEvent *event)
{
    QMessageBox::showEvent(event);
    placeBesideWindow(this);
}

} // namespace WarningPlacement
