// SPDX-License-Identifier: MIT
#include "form/ResultBox.h"

#include "form/ReadingOrder.h"

#include <QFontMetricsF>
#include <QHelpEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QTextLayout>
#include <QToolTip>

#include <algorithm>

namespace {

// A line edit sets its text this far in from the edges of its contents.
constexpr int lineEditMargin = 2;

bool isDigitUnit(QChar unit)
{
    // A locale's digits beyond the first plane come as surrogate pairs.
    return unit.isDigit() || unit.isSurrogate();
}

// Steps back over count characters, a surrogate pair being one.
qsizetype stepBack(const QString &text, qsizetype from, int count)
{
    while (count-- > 0 && from > 0) {
        --from;
        if (from > 0 && text.at(from).isLowSurrogate())
            --from;
    }
    return from;
}

const QString ellipsis(QChar(0x2026));
constexpr QChar leftToRightMark(0x200E);

// Where the part of a length that tells its size starts: its exponent, or, where the integer
// digits alone are wider than the box, the last of them. The end of the text where neither is
// needed, so that only the fraction is cut short. The line is the text laid out.
qsizetype sizeTellingPart(const QString &text, const QTextLine &line, qreal ellipsisWidth,
                          qreal room)
{
    const qsizetype exponent = text.indexOf(QLatin1Char('e'));
    if (exponent >= 0)
        return exponent;
    qsizetype integerEnd = 0;
    while (integerEnd < text.size() && !isDigitUnit(text.at(integerEnd)))
        ++integerEnd;
    while (integerEnd < text.size() && isDigitUnit(text.at(integerEnd)))
        ++integerEnd;
    if (line.cursorToX(static_cast<int>(integerEnd + 1)) + ellipsisWidth <= room)
        return text.size();
    return stepBack(text, integerEnd, 3);
}

// Whether the bidi rules draw any of the text right to left: where they do not, it shows in the
// order it is written, and the shortened text needs no marks to order it. Marks it does not need
// are left out: in a script that no font on the system draws, they show as boxes of no width,
// each drawn over the character after it.
bool hasRightToLeft(const QString &text)
{
    return std::ranges::any_of(text, [](QChar c) {
        const QChar::Direction direction = c.direction();
        return direction == QChar::DirR || direction == QChar::DirAL || direction == QChar::DirAN;
    });
}

// The text cut to its first head characters, an ellipsis and its characters from kept on; its
// first sign characters are its sign. Where the text has right-to-left characters, the ellipsis
// is set between left-to-right marks: between digits of a right-to-left script, the bidi rules
// would read it as a part of their right-to-left run and draw the tail before the head. Where
// there is also a sign, the rest is drawn as one number after it, as the whole length is.
QString shortened(const QString &text, qsizetype sign, qsizetype head, qsizetype kept)
{
    if (!hasRightToLeft(text))
        return text.left(head) + ellipsis + text.mid(kept);
    const QString cut
        = text.left(head) + leftToRightMark + ellipsis + leftToRightMark + text.mid(kept);
    return sign == 0 ? cut : ReadingOrder::asOneNumber(cut);
}

// The whole text, drawn as one number where a line edit would not draw it so: in a right-to-left
// locale, a negative length with an exponent would show its exponent first ("٣٠٢+٤٫٦٨e-").
QString inReadingOrder(const QString &text, const QFont &font)
{
    return ReadingOrder::drawsInReadingOrder(text, font) ? text : ReadingOrder::asOneNumber(text);
}

// Where a locale writes its minus after an Arabic letter mark (ar_EG, ckb_IQ), the mark starts a
// right-to-left run, in which an exponent's minus shows after its digits: "e٠٧-", and a negative
// length ends in two minus signs, its exponent's and its own. Drawn, the exponent's sign comes
// before its digits, as in every other locale: the marks before it are drawn as left-to-right
// marks, which draw nothing either.
QString exponentSignBeforeDigits(QString text)
{
    const qsizetype mark = text.indexOf(QLatin1Char('e'));
    if (mark < 0)
        return text;
    for (qsizetype i = mark + 1; i < text.size() && text.at(i).category() == QChar::Other_Format;
         ++i) {
        if (text.at(i).direction() == QChar::DirAL || text.at(i).direction() == QChar::DirR)
            text[i] = leftToRightMark;
    }
    return text;
}

// No text longer than this fits in the box, at any scale: the box is measured against no more
// of what a user pasted there than this, so that drawing it stays cheap.
constexpr qsizetype longestShown = 200;

// The text as it fits in room: whole where it fits, else as many of its leading characters as
// fit, an ellipsis and the part that tells its size. The text is laid out once, which gives the
// width of each of its beginnings.
QString fitted(const QString &length, const QFont &font, qreal room)
{
    const QString text = exponentSignBeforeDigits(length);
    const bool measurable = text.size() <= longestShown;
    QTextLayout layout(text.left(longestShown), font);
    layout.beginLayout();
    const QTextLine line = layout.createLine();
    layout.endLayout();
    if (measurable && line.naturalTextWidth() <= room)
        return inReadingOrder(text, font);
    const QFontMetricsF metrics(font);
    const qreal ellipsisWidth = metrics.horizontalAdvance(ellipsis.front());
    const qsizetype kept
        = measurable ? sizeTellingPart(text, line, ellipsisWidth, room) : text.size();
    const qsizetype sign = ReadingOrder::signLength(text);
    const qreal keptWidth
        = measurable ? line.naturalTextWidth() - line.cursorToX(static_cast<int>(kept)) : 0.0;
    const qreal tailWidth = ellipsisWidth + keptWidth;
    for (qsizetype head = std::min(kept, longestShown) - 1; head > sign; --head) {
        if (text.at(head).isLowSurrogate()
            || line.cursorToX(static_cast<int>(head)) + tailWidth > room)
            continue;
        // Joined, the two parts may shape a little wider than apart.
        QString shown = shortened(text, sign, head, kept);
        if (metrics.horizontalAdvance(shown) <= room)
            return shown;
    }
    return metrics.elidedText(text.left(longestShown), Qt::ElideRight, room);
}

} // namespace

bool ResultBox::event(QEvent *event)
{
    if (event->type() == QEvent::ToolTip) {
        const QString whole = text().size() <= longestShown
            ? inReadingOrder(text(), font())
            : text().left(longestShown - 1) + ellipsis;
        if (shownText() != whole) {
            QToolTip::showText(static_cast<QHelpEvent *>(event)->globalPos(), whole, this);
        } else
            QToolTip::hideText();
        return true;
    }
    return QLineEdit::event(event);
}

// Where a line edit draws its one line of text, scrolled to its start: the same place, so the
// leading digits do not move when the box takes or loses the focus.
QRect ResultBox::textLine() const
{
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    const QRect contents = style()
                               ->subElementRect(QStyle::SE_LineEditContents, &panel, this)
                               .marginsRemoved(textMargins());
    const int height = fontMetrics().height();
    return {contents.x() + lineEditMargin, contents.y() + (contents.height() - height + 1) / 2,
            contents.width() - 2 * lineEditMargin, height};
}

QString ResultBox::shownText() const
{
    if (hasFocus())
        return text();
    return fitted(text(), font(), textLine().width());
}

void ResultBox::paintEvent(QPaintEvent *event)
{
    const QString shown = shownText();
    if (shown == text()) {
        QLineEdit::paintEvent(event);
        return;
    }
    QPainter painter(this);
    QStyleOptionFrame panel;
    initStyleOption(&panel);
    style()->drawPrimitive(QStyle::PE_PanelLineEdit, &panel, &painter, this);
    const QRect line = textLine();
    painter.setClipRect(style()->subElementRect(QStyle::SE_LineEditContents, &panel, this));
    painter.setPen(palette().text().color());
    painter.drawText(QPoint(line.left(), line.top() + fontMetrics().ascent()), shown);
}
