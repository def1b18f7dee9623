// SPDX-License-Identifier: MIT
#include "DrawnText.h"

#include <QLineEdit>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextItem>
#include <algorithm>
#include <ranges>

namespace DrawnText {

namespace {

constexpr int screenDpi = 96;

// Where two pictures of the same size differ, for a failure message.
QString pictureDifference(const QImage &shown, const QImage &expected)
{
    const QImage a = shown.convertToFormat(QImage::Format_ARGB32);
    const QImage b = expected.convertToFormat(QImage::Format_ARGB32);
    QRect differing;
    int count = 0;
    for (int y = 0; y < a.height(); ++y) {
        for (int x = 0; x < a.width(); ++x) {
            if (a.pixel(x, y) != b.pixel(x, y)) {
                ++count;
                differing |= QRect(x, y, 1, 1);
            }
        }
    }
    const QString where = QString("%1 x %2 at (%3, %4)")
                              .arg(differing.width())
                              .arg(differing.height())
                              .arg(differing.x())
                              .arg(differing.y());
    return count == 1 ? "a pixel differs, " + where
                      : QString("%1 pixels differ, within ").arg(count) + where;
}

// The part of a line edit inside its frame, where its text is drawn.
QRect insideFrame(QLineEdit *box)
{
    QStyleOptionFrame panel;
    panel.initFrom(box);
    panel.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, box);
    return box->style()->subElementRect(QStyle::SE_LineEditContents, &panel, box);
}

// The widget drawn without its text.
QImage drawnWithoutText(QWidget *widget)
{
    const QPalette shown = widget->palette();
    QPalette textless = shown;
    textless.setColor(QPalette::Text, Qt::transparent);
    widget->setPalette(textless);
    const QImage background = widget->grab().toImage();
    widget->setPalette(shown);
    return background;
}

// The picture with the part inside the frame left out.
QImage frameOf(QImage picture, const QRect &inside)
{
    QPainter(&picture).fillRect(inside, Qt::black);
    return picture;
}

// The ink of a widget as drawn: its dark pixels, in black and white, in the smallest rectangle
// that holds them, wherever the widget aligns its text.
QImage inkOf(QWidget *widget)
{
    const QImage drawn = widget->grab().toImage().convertToFormat(QImage::Format_Grayscale8);
    constexpr int dark = 160;
    constexpr int frame = 3;
    QRect ink;
    for (int y = frame; y < drawn.height() - frame; ++y) {
        for (int x = frame; x < drawn.width() - frame; ++x) {
            if (qGray(drawn.pixel(x, y)) < dark)
                ink |= QRect(x, y, 1, 1);
        }
    }
    QImage cut = drawn.copy(ink);
    for (int y = 0; y < cut.height(); ++y) {
        for (int x = 0; x < cut.width(); ++x)
            cut.setPixel(x, y, qGray(cut.pixel(x, y)) < dark ? 0 : 255);
    }
    return cut;
}

bool isSign(QChar c)
{
    return c == '-' || c == '+' || c == QChar(0x2212);
}

} // namespace

struct Recorder::Engine : QPaintEngine {
    struct Piece {
        QString text;
        QPointF baseline;
        QFont font;
        QPen pen;
    };

    Engine() : QPaintEngine(AllFeatures) { }
    bool begin(QPaintDevice * /*device*/) override { return true; }
    bool end() override { return true; }
    void updateState(const QPaintEngineState & /*state*/) override { }
    void drawPixmap(const QRectF & /*r*/, const QPixmap & /*pm*/, const QRectF & /*sr*/) override {
    }
    void drawImage(const QRectF & /*r*/, const QImage & /*image*/, const QRectF & /*sr*/,
                   Qt::ImageConversionFlags /*flags*/) override
    { }
    void drawPath(const QPainterPath & /*path*/) override { }
    void drawPolygon(const QPointF * /*points*/, int /*count*/, PolygonDrawMode /*mode*/) override
    { }
    void drawTextItem(const QPointF &at, const QTextItem &item) override
    {
        // The marks that order a text draw nothing.
        texts << item.text().remove(QChar(0x200E));
        const QPointF start = painter()->combinedTransform().map(at);
        pieces.append({visibleIn(item.text()), start, item.font(), painter()->pen()});
        const QRectF drawn(start.x(), start.y() - item.ascent(), item.width(),
                           item.ascent() + item.descent());
        bounds |= drawn;
        runs.append({texts.last(), drawn});
    }
    Type type() const override { return User; }

    QStringList texts;
    QList<Piece> pieces;
    QRectF bounds;
    QList<std::pair<QString, QRectF>> runs;
};

Recorder::Recorder(QSize size) : m_size(size), m_engine(new Engine)
{ }

Recorder::~Recorder()
{
    delete m_engine;
}

QString Recorder::text() const
{
    return m_engine->texts.join(QString());
}

QRectF Recorder::bounds() const
{
    return m_engine->bounds;
}

QList<std::pair<QString, QRectF>> Recorder::runs() const
{
    return m_engine->runs;
}

QImage Recorder::runsDrawnApart(const QImage &background) const
{
    QImage apart = background;
    QPainter painter(&apart);
    painter.setLayoutDirection(Qt::LeftToRight);
    for (const Engine::Piece &piece : m_engine->pieces) {
        painter.setFont(piece.font);
        painter.setPen(piece.pen);
        painter.drawText(piece.baseline, piece.text);
    }
    return apart;
}

QPaintEngine *Recorder::paintEngine() const
{
    return m_engine;
}

int Recorder::metric(PaintDeviceMetric metric) const
{
    switch (metric) {
    case PdmWidth:
        return m_size.width();
    case PdmHeight:
        return m_size.height();
    case PdmDpiX:
    case PdmDpiY:
    case PdmPhysicalDpiX:
    case PdmPhysicalDpiY:
        return screenDpi;
    case PdmDepth:
        return 32;
    case PdmDevicePixelRatio:
        return 1;
    case PdmDevicePixelRatioScaled:
        return static_cast<int>(devicePixelRatioFScale());
    default:
        return QPaintDevice::metric(metric);
    }
}

void drawOn(Recorder &device, QWidget *widget)
{
    QPainter painter(&device);
    painter.setLayoutDirection(widget->layoutDirection());
    widget->render(&painter);
}

Drawn drawnIn(QWidget *widget)
{
    Recorder device(widget->size());
    drawOn(device, widget);
    return {device.text(), device.bounds()};
}

QString drawnLeftToRight(QWidget *widget)
{
    Recorder device(widget->size());
    drawOn(device, widget);
    QList<std::pair<QString, QRectF>> runs = device.runs();
    std::ranges::stable_sort(runs, {}, [](const auto &run) { return run.second.left(); });
    QString shown;
    for (const auto &run : runs)
        shown += visibleIn(run.first);
    return shown;
}

// No glyph of one run may be drawn over another, nor where the box has no room for it. Inside
// the frame, the box's picture must be the runs' picture; on the frame, the runs' picture must be
// the textless box. The box's own frame is not held against the runs': Windows's style, under
// wine, draws the ends of the frame's top and bottom lines in the box's colour in one picture and
// the frame's colour in the next.
QString textRunsDrawnOver(QLineEdit *box)
{
    const QImage shown = box->grab().toImage();
    Recorder device(box->size());
    drawOn(device, box);
    const QImage background = drawnWithoutText(box);
    const QImage apart = device.runsDrawnApart(background);
    const QRect inside = insideFrame(box);
    if (const QImage text = shown.copy(inside), runs = apart.copy(inside); text != runs)
        return pictureDifference(text, runs) + " inside the frame";
    if (const QImage runs = frameOf(apart, inside), frame = frameOf(background, inside);
        runs != frame)
        return pictureDifference(runs, frame) + " on the frame";
    return {};
}

QString visibleIn(const QString &text)
{
    QString visible;
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Format)
            visible += c;
    }
    return visible;
}

QStringList readingsOf(const QString &text)
{
    QString shown;
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Format && !c.isSpace())
            shown += c;
    }
    qsizetype sign = 0;
    while (sign < shown.size() && isSign(shown.at(sign)))
        ++sign;
    const qsizetype mark = shown.indexOf('e');
    QStringList rests {shown.mid(sign)};
    if (mark >= 0) {
        qsizetype exponent = mark + 1;
        while (exponent < shown.size() && isSign(shown.at(exponent)))
            ++exponent;
        rests << shown.mid(sign, mark + 1 - sign) + shown.mid(exponent)
                + shown.mid(mark + 1, exponent - mark - 1);
    }
    QStringList readings;
    for (const QString &rest : rests)
        readings << shown.left(sign) + rest << rest + shown.left(sign);
    return readings;
}

bool drawsAsOneOf(QLineEdit *box, const QStringList &readings)
{
    const QImage drawn = inkOf(box);
    QLineEdit reference;
    reference.setFont(box->font());
    reference.resize(box->size());
    return std::ranges::any_of(readings, [&](const QString &reading) {
        reference.setText(QChar(0x202D) + reading + QChar(0x202C));
        reference.setCursorPosition(0);
        return inkOf(&reference) == drawn;
    });
}

} // namespace DrawnText
