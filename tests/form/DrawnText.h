// SPDX-License-Identifier: MIT
// Ways to read what a widget draws: as the texts handed to a paint device, and as the pixels of
// its picture. For the suites that check what a box or a warning shows, not only what it holds.
#pragma once

#include <QImage>
#include <QList>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QRectF>
#include <QString>
#include <QStringList>
#include <utility>

class QLineEdit;
class QWidget;

namespace DrawnText {

// A paint device that keeps the texts drawn on it and where, as a printer is handed them: what a
// widget draws, whatever the fonts make of it in pixels.
class Recorder : public QPaintDevice
{
public:
    explicit Recorder(QSize size);
    ~Recorder() override;

    [[nodiscard]] QString text() const;
    [[nodiscard]] QRectF bounds() const;
    // Each run of text as drawn, where it was drawn.
    [[nodiscard]] QList<std::pair<QString, QRectF>> runs() const;
    // The runs drawn one by one, each on its own, where the widget drew it: what the widget
    // draws when nothing of one run is drawn over another.
    [[nodiscard]] QImage runsDrawnApart(const QImage &background) const;
    QPaintEngine *paintEngine() const override;

protected:
    int metric(PaintDeviceMetric metric) const override;

private:
    struct Engine;
    QSize m_size;
    Engine *m_engine;
};

// What a widget draws, and where.
struct Drawn {
    QString text;
    QRectF bounds;
};

// Draws the widget on the device as it draws itself on the screen: a painter begun on a window
// takes its layout direction, where one begun on another device lets each text choose its own.
void drawOn(Recorder &device, QWidget *widget);

Drawn drawnIn(QWidget *widget);

// What a widget draws, read left to right as it shows: its runs of text in the order they are
// drawn across, without the marks that only order them.
QString drawnLeftToRight(QWidget *widget);

// Empty where the box draws its text as its text runs draw each on its own, where the box drew
// them, over the box drawn without its text; else where the pictures differ.
QString textRunsDrawnOver(QLineEdit *box);

// The text without its format characters: the marks that order a text, which draw nothing.
QString visibleIn(const QString &text);

// A number's characters as shown, without blanks and marks, in each order a reader reads as
// that number: its parts left to right, and each sign on either side of what it is the sign of.
QStringList readingsOf(const QString &text);

// Whether a box draws its text as one of these readings does, each forced left to right:
// pixel for pixel, wherever it aligns it.
bool drawsAsOneOf(QLineEdit *box, const QStringList &readings);

} // namespace DrawnText
