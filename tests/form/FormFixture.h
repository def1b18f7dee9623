// SPDX-License-Identifier: MIT
// What the window's suites share: a shown window for each test, and ways to read what a widget
// draws, as texts handed to a paint device and as the pixels of its picture.
#pragma once

#include "form/Form1.h"
#include <QAccessible>
#include <QApplication>
#include <QClipboard>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QMimeData>
#include <QOperatingSystemVersion>
#include <QPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPointer>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QSignalSpy>
#include <QStyle>
#include <QStyleOptionButton>
#include <QStyleOptionFrame>
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>
#include <algorithm>
#include <ranges>

constexpr int twipsPerPixel = 15;

// How the warning quotes a text: in quotation marks, isolated so that it keeps its own direction.
inline QString quotedInWarning(const QString &text)
{
    return "\u201C\u2068" + text + "\u2069\u201D";
}

// How the warning's sentence starts when it quotes a text: a mark that sets it left to right, then
// the quote.
inline QString sentenceQuoting(const QString &text)
{
    return QChar(0x200E) + quotedInWarning(text);
}

inline QRect inTwips(const QRect &pixels)
{
    return {pixels.x() * twipsPerPixel, pixels.y() * twipsPerPixel, pixels.width() * twipsPerPixel,
            pixels.height() * twipsPerPixel};
}

// A fresh, shown and active window for each test.
class ShownForm
{
public:
    ShownForm()
    {
        form.show();
        activated = QTest::qWaitForWindowActive(&form);
    }

    template<typename T> T *control(const char *name) const
    {
        return form.findChild<T *>(QLatin1String(name));
    }
    QLineEdit *text1() const { return control<QLineEdit>("Text1"); }
    QLineEdit *text2() const { return control<QLineEdit>("Text2"); }
    QPushButton *command1() const { return control<QPushButton>("Command1"); }
    QMessageBox *warning() const { return form.findChild<QMessageBox *>(); }

    void typeFrequency(const QString &text) const
    {
        text1()->setFocus();
        text1()->selectAll();
        if (text.isEmpty())
            QTest::keyClick(text1(), Qt::Key_Delete);
        for (const QChar c : text) {
            // As a keyboard of the script sends them: a key Qt has no name for, with its text.
            if (c.unicode() < 0x80)
                QTest::keyClick(text1(), c.toLatin1());
            else
                QTest::sendKeyEvent(QTest::Click, text1(), Qt::Key_unknown, QString(c), {});
        }
    }

    // Types the frequency and clicks Calculate, as a person does.
    void calculate(const QString &frequency) const
    {
        typeFrequency(frequency);
        QTest::mouseClick(command1(), Qt::LeftButton);
    }

    Form1 form;
    bool activated = false;
};

// The text without its format characters: the marks that order a text, which draw nothing.
inline QString visibleIn(const QString &text)
{
    QString visible;
    for (const QChar c : text) {
        if (c.category() != QChar::Other_Format)
            visible += c;
    }
    return visible;
}

// A paint device that keeps the texts drawn on it and where, as a printer is handed them: what a
// widget draws, whatever the fonts make of it in pixels.
class DrawnTexts : public QPaintDevice
{
public:
    explicit DrawnTexts(QSize size) : m_size(size) { }

    [[nodiscard]] QString text() const { return m_engine.texts.join(QString()); }
    [[nodiscard]] QRectF bounds() const { return m_engine.bounds; }
    // Each run of text as drawn, where it was drawn.
    [[nodiscard]] QList<std::pair<QString, QRectF>> runs() const { return m_engine.runs; }
    // The runs drawn one by one, each on its own, where the widget drew it: what the widget
    // draws when nothing of one run is drawn over another.
    [[nodiscard]] QImage runsDrawnApart(const QImage &background) const
    {
        QImage apart = background;
        QPainter painter(&apart);
        painter.setLayoutDirection(Qt::LeftToRight);
        for (const Piece &piece : m_engine.pieces) {
            painter.setFont(piece.font);
            painter.setPen(piece.pen);
            painter.drawText(piece.baseline, piece.text);
        }
        return apart;
    }
    QPaintEngine *paintEngine() const override { return &m_engine; }

protected:
    int metric(PaintDeviceMetric metric) const override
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
            return 96;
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

private:
    struct Piece {
        QString text;
        QPointF baseline;
        QFont font;
        QPen pen;
    };
    struct Recorder : QPaintEngine {
        Recorder() : QPaintEngine(AllFeatures) { }
        bool begin(QPaintDevice * /*device*/) override { return true; }
        bool end() override { return true; }
        void updateState(const QPaintEngineState & /*state*/) override { }
        void drawPixmap(const QRectF & /*r*/, const QPixmap & /*pm*/,
                        const QRectF & /*sr*/) override
        { }
        void drawImage(const QRectF & /*r*/, const QImage & /*image*/, const QRectF & /*sr*/,
                       Qt::ImageConversionFlags /*flags*/) override
        { }
        void drawPath(const QPainterPath & /*path*/) override { }
        void drawPolygon(const QPointF * /*points*/, int /*count*/,
                         PolygonDrawMode /*mode*/) override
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

    QSize m_size;
    mutable Recorder m_engine;
};

// What a box draws, and where.
struct Drawn {
    QString text;
    QRectF bounds;
};

// Draws the widget on the device as it draws itself on the screen: a painter begun on a window
// takes its layout direction, where one begun on another device lets each text choose its own.
inline void drawOn(DrawnTexts &device, QWidget *widget)
{
    QPainter painter(&device);
    painter.setLayoutDirection(widget->layoutDirection());
    widget->render(&painter);
}

// Where two pictures of the same size differ, for a failure message.
inline QString pictureDifference(const QImage &shown, const QImage &expected)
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
inline QRect insideFrame(QLineEdit *box)
{
    QStyleOptionFrame panel;
    panel.initFrom(box);
    panel.lineWidth = box->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, box);
    return box->style()->subElementRect(QStyle::SE_LineEditContents, &panel, box);
}

// The widget drawn without its text.
inline QImage drawnWithoutText(QWidget *widget)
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
inline QImage frameOf(QImage picture, const QRect &inside)
{
    QPainter(&picture).fillRect(inside, Qt::black);
    return picture;
}

// Empty where the box draws its text as its text runs draw each on its own, where the box drew
// them, over the box drawn without its text: where no glyph of one run is drawn over another, and
// none is drawn where the box has no room for it; else where the pictures differ. Inside the
// frame, the box's picture must be the runs' picture; on the frame, the runs' picture must be the
// textless box. The box's own frame is not held against the runs': Windows's style, under wine,
// draws the ends of the frame's top and bottom lines in the box's colour in one picture and the
// frame's colour in the next.
inline QString textRunsDrawnOver(QLineEdit *box)
{
    const QImage shown = box->grab().toImage();
    DrawnTexts device(box->size());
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

inline Drawn drawnIn(QWidget *widget)
{
    DrawnTexts device(widget->size());
    drawOn(device, widget);
    return {device.text(), device.bounds()};
}

// What a widget draws, read left to right as it shows: its runs of text in the order they are
// drawn across, without the marks that only order them.
inline QString drawnLeftToRight(QWidget *widget)
{
    DrawnTexts device(widget->size());
    drawOn(device, widget);
    QList<std::pair<QString, QRectF>> runs = device.runs();
    std::ranges::stable_sort(runs, {}, [](const auto &run) { return run.second.left(); });
    QString shown;
    for (const auto &run : runs)
        shown += visibleIn(run.first);
    return shown;
}

// The ink of a widget as drawn: its dark pixels, in black and white, in the smallest rectangle
// that holds them, wherever the widget aligns its text.
inline QImage inkOf(QWidget *widget)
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

inline bool isSign(QChar c)
{
    return c == '-' || c == '+' || c == QChar(0x2212);
}

// A number's characters as shown, without blanks and marks, in each order a reader reads as
// that number: its parts left to right, and each sign on either side of what it is the sign of.
inline QStringList readingsOf(const QString &text)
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

// Whether a box draws its text as one of these readings does, each forced left to right:
// pixel for pixel, wherever it aligns it.
inline bool drawsAsOneOf(QLineEdit *box, const QStringList &readings)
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

// Every suite reads numbers in one locale unless a test chooses another, and lays out left to
// right unless a test turns the window round.
inline void useTheSuitesLocale()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setLayoutDirection(Qt::LeftToRight);
}
