// SPDX-License-Identifier: MIT
#include "form/Form1.h"

#include "form/Accessibility.h"
#include "form/DipoleLength.h"
#include "form/ReadingOrder.h"
#include "form/ResultBox.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QFontMetricsF>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QShortcut>
#include <QStyleOptionButton>
#include <QValidator>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <optional>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace {

// The window was drawn in twips, 1/1440 inch: 15 of them to a pixel at 96 dots per inch. Qt's
// device-independent pixels are those same pixels, so a HiDPI screen scales the whole layout.
constexpr int twipsPerPixel = 15;

constexpr int pixels(int twips)
{
    return twips / twipsPerPixel;
}

// The window's inside, in twips; where the controls go in it is Form1::placeControls's table.
constexpr int clientWidth = 3270;
constexpr int clientHeight = 1740;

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

// The face the window was drawn with, then faces of the same widths (Windows has the first two,
// Linux desktops the third), then any sans serif face: the first of them that can be drawn at
// the window's size.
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

qreal advance(const QFont &font, const QString &caption)
{
    return std::ceil(QFontMetricsF(font).horizontalAdvance(caption));
}

// A face that stands in for the drawn one may be wider than it. Such a face is narrowed, at the
// same size and weight, just enough for the caption to fit its control's fixed width (Qt
// stretches the outlines where the family has no condensed cut); only where the narrowest
// readable stretch is still too wide does the text get smaller.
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

// The width a control draws its caption in.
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

// A box holds as many characters as a line edit usually does. A line edit cuts an insertion to
// what fits and says nothing, so a paste of "14.2", 32,766 zeros and "e3" would leave 14.2 MHz
// in the box. The box is given room for one character more instead, and a text that uses it is
// refused: the edit is undone whole and the refusal reported, so nothing is ever cut.
constexpr int boxCapacity = 32767;

class WholeInsertions : public QValidator
{
public:
    WholeInsertions(std::function<void()> refused, QObject *parent)
        : QValidator(parent), m_refused(std::move(refused))
    { }

    // The refusal is reported once the edit has been undone, not from inside it.
    State validate(QString &text, int & /*position*/) const override
    {
        if (text.size() <= boxCapacity)
            return Acceptable;
        QMetaObject::invokeMethod(parent(), m_refused, Qt::QueuedConnection);
        return Invalid;
    }

private:
    std::function<void()> m_refused;
};

std::string_view view(const QByteArray &utf8)
{
    return {utf8.constData(), static_cast<std::size_t>(utf8.size())};
}

// The locale whose numbers the user reads and writes. On Linux, Qt gives the system locale the
// numbers of the locale that LC_ALL, LC_NUMERIC or LANG names, the first of them that is set, as
// the C library does, but the language of the one messages are in: an English desktop with
// Austrian formats is English, and writes 1.296 for 1296.
QLocale numbersLocale()
{
    const QLocale locale;
#if defined(Q_OS_UNIX) && !defined(Q_OS_MACOS)
    if (locale == QLocale::system()) {
        for (const char *variable : {"LC_ALL", "LC_NUMERIC", "LANG"}) {
            const QString name = qEnvironmentVariable(variable);
            if (!name.isEmpty())
                return QLocale(name);
        }
    }
#endif
    return locale;
}

// The mark a locale's people group digits with. Where the locale's data gives another than a
// point, but it writes a decimal comma and the main locale of its language groups with a point,
// its people write 1.296 for 1296 as well: Austria's German and Portugal's Portuguese have a
// no-break space in the data, and points on price tags, in the press and in banks' statements,
// as Germany and Brazil do.
QByteArray groupingMark(const QLocale &locale)
{
    const QString point = QStringLiteral(".");
    if (locale.groupSeparator() != point && locale.decimalPoint() == QStringLiteral(",")
        && QLocale(numbersLocale().language()).groupSeparator() == point)
        return point.toUtf8();
    return locale.groupSeparator().toUtf8();
}

// How the user's locale writes numbers, held for the length of one calculation.
class LocaleSpelling
{
public:
    explicit LocaleSpelling(const QLocale &locale)
        : m_separator(locale.decimalPoint().toUtf8()), m_minus(locale.negativeSign().toUtf8()),
          m_group(groupingMark(locale)), m_zero(locale.zeroDigit().toUcs4().value(0, U'0'))
    { }

    [[nodiscard]] Dipole::NumberSpelling spelling() const
    {
        return {view(m_separator), view(m_minus), m_zero, view(m_group)};
    }

private:
    QByteArray m_separator;
    QByteArray m_minus;
    QByteArray m_group;
    char32_t m_zero;
};

constexpr char32_t zeroWidthJoiner = 0x200D;

// A picture character of the kind a zero-width joiner joins into one emoji (a person and a
// person, a flag and a rainbow), or the variation selector that asks for its picture form.
bool isPictograph(char32_t c)
{
    return (c >= 0x1F000 && c <= 0x1FAFF) || (c >= 0x2600 && c <= 0x27BF)
        || (c >= 0x2B00 && c <= 0x2BFF) || (c >= 0x2300 && c <= 0x23FF) || c == 0xFE0F;
}

// What the message shows for one character of the user's text. Line breaks show as spaces, as in
// the box. Other control and format characters, tag characters and broken surrogates are made
// visible, so that none of them can hide or reorder the sentence or hide where a text was
// refused: the zero-width joiner among them, but between two pictographs, where it joins them
// into one emoji and hides nothing.
QString shownCharacter(char32_t c, bool joinsEmoji)
{
    switch (c) {
    case U'\n':
    case U'\r':
    case U'\v':
    case U'\f':
    case 0x0085:
    case QChar::LineSeparator:
    case QChar::ParagraphSeparator:
        return QStringLiteral(" ");
    case zeroWidthJoiner:
        if (joinsEmoji)
            return {QChar(zeroWidthJoiner)};
        break;
    default:
        break;
    }
    switch (QChar::category(c)) {
    case QChar::Other_Control:
    case QChar::Other_Format:
    case QChar::Other_Surrogate:
    case QChar::Other_NotAssigned:
        return {QChar::ReplacementCharacter};
    default:
        return QString::fromUcs4(&c, 1);
    }
}

// A text set in a sentence so that it keeps its own direction there and lends none to the
// sentence: the message is English, left to right, whatever script the user typed in. The
// user's own bidirectional controls never reach it (shownCharacter), so none can end the
// isolate early.
QString isolated(const QString &text)
{
    constexpr QChar firstStrongIsolate(0x2068);
    constexpr QChar popDirectionalIsolate(0x2069);
    return firstStrongIsolate + text + popDirectionalIsolate;
}

// The first code points of a text, no more than count of them.
std::vector<char32_t> leadingCodePoints(const QString &text, std::size_t count)
{
    std::vector<char32_t> codePoints;
    for (qsizetype i = 0; i < text.size() && codePoints.size() < count; ++i) {
        const QChar unit = text.at(i);
        if (unit.isHighSurrogate() && i + 1 < text.size() && text.at(i + 1).isLowSurrogate())
            codePoints.push_back(QChar::surrogateToUcs4(unit, text.at(++i)));
        else
            codePoints.push_back(unit.unicode());
    }
    return codePoints;
}

bool isCombiningMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

// The user's text as a message quotes it, cut short after 40 characters so that a pasted page
// keeps the box readable. It is cut by code point, so a character beyond the first plane is
// never split.
QString quoted(const QString &text)
{
    constexpr std::size_t longest = 40;
    std::vector<char32_t> characters = leadingCodePoints(text, longest + 1);
    const bool cut = characters.size() > longest;
    if (cut)
        characters.resize(longest - 1);
    QString shown;
    // A combining mark is drawn on the character before it: at the start of the quote, that
    // would be the quotation mark. It is shown on a dotted circle, as character charts show one.
    if (!characters.empty() && isCombiningMark(characters.front()))
        shown += QChar(0x25CC);
    for (std::size_t i = 0; i < characters.size(); ++i) {
        const bool joinsEmoji = i > 0 && i + 1 < characters.size()
            && isPictograph(characters[i - 1]) && isPictograph(characters[i + 1]);
        shown += shownCharacter(characters[i], joinsEmoji);
    }
    if (cut)
        shown += QChar(0x2026);
    return QChar(0x201C) + isolated(shown) + QChar(0x201D);
}

QString explanation(const Dipole::Length &length, const QString &frequencyText,
                    const Dipole::NumberSpelling &spelling)
{
    const QString frequency = quoted(frequencyText);
    switch (length.failure) {
    case Dipole::Failure::NotANumber: {
        // Written by the program's own formatter, so that the example is always a text it reads.
        const QString example
            = isolated(QString::fromStdString(Dipole::formatNumber(14.2, spelling)));
        return Form1::tr("%1 is not a number: type the frequency in megahertz, such as %2.")
            .arg(frequency, example);
    }
    case Dipole::Failure::ZeroFrequency:
        return Form1::tr("%1 is a frequency of zero, and a dipole for it has no length.")
            .arg(frequency);
    case Dipole::Failure::FrequencyTooSmall:
        return Form1::tr("%1 is too small a frequency: its dipole is longer than any number "
                         "that can be shown.")
            .arg(frequency);
    case Dipole::Failure::FrequencyTooLarge:
        return Form1::tr("%1 is too large a frequency: it is beyond the largest number that can "
                         "be calculated with.")
            .arg(frequency);
    case Dipole::Failure::PointMayGroup: {
        // A length a thousand times off would look as good as the right one: the user decides.
        const Dipole::Readings readings = length.readings.value_or(Dipole::Readings {});
        return Form1::tr("%1 could be %2 or %3 MHz: type one of them.")
            .arg(frequency, isolated(QString::fromStdString(readings.asDecimal)),
                 isolated(QString::fromStdString(readings.asGrouped)));
    }
    case Dipole::Failure::None:
        break;
    }
    return {};
}

// Why a number is not calculated when the box does not draw it as it is read: an override before 41
// shows as 14, and would give the length for 41.
QString misdrawnExplanation(const QString &frequencyText)
{
    const QString frequency = quoted(frequencyText);
    const QStringList characters = ReadingOrder::directionCharacters(frequencyText);
    if (characters.isEmpty())
        return Form1::tr("%1 is not drawn in the order it is read: type the frequency again.")
            .arg(frequency);
    if (characters.size() == 1)
        return Form1::tr("%1 is not drawn in the order it is read: the character %2 in it changes "
                         "the direction of what follows it. Type the frequency without it.")
            .arg(frequency, characters.front());
    return Form1::tr("%1 is not drawn in the order it is read: the characters %2 in it change "
                     "the direction of what follows them. Type the frequency without them.")
        .arg(frequency, characters.join(QStringLiteral(", ")));
}

// A control of the window, as the warning may hide it.
struct Control {
    QRect place;     // on the screen
    bool takesInput; // a box or the button, which a user acts on; not a label
};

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

// Where a box of this outer size goes beside a window's frame, on the first side with room for
// it on the screen: below, right, above, left; along that side, as near the window's corner as
// the screen allows. Where no side has room, the box stays on the screen where it hides the
// least of the controls a user acts on, at best none, then of the labels, as near below the
// window as that allows.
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

// How far a window manager's frame reaches beyond the window, on each side.
QMargins frameMargins(const QWidget *window)
{
    const QRect frame = window->frameGeometry();
    const QRect inner = window->geometry();
    return {inner.left() - frame.left(), inner.top() - frame.top(), frame.right() - inner.right(),
            frame.bottom() - inner.bottom()};
}

// The warning goes beside its window's frame. A dialog opens centred over its window, where this
// one would hide the frequency box and Calculate: a click meant for them would land on it, and
// the window, whose transient it is, cannot be raised above it. A program may place its own
// transient windows; a Wayland compositor places them itself.
void placeBesideWindow(QWidget *box)
{
    QWidget *window = box->parentWidget();
    if (!window || QGuiApplication::platformName().startsWith(QLatin1String("wayland")))
        return;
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

class Warning : public QMessageBox
{
public:
    using QMessageBox::QMessageBox;

protected:
    // Shown, the box has the size its text needs, and is not yet on the screen.
    void showEvent(QShowEvent *event) override
    {
        QMessageBox::showEvent(event);
        placeBesideWindow(this);
    }
};

} // namespace

Form1::Form1(QWidget *parent) : Form1(Controls::AtOnce, parent)
{ }

Form1::Form1(Controls made, QWidget *parent) : QWidget(parent)
{
    static const bool accessibilityInstalled = (Accessibility::install(), true);
    Q_UNUSED(accessibilityInstalled);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Skarvel"));
    // The controls were drawn for this size alone: a larger window is empty space (a tiling
    // desktop would stretch it to the screen), a smaller one hides them.
    setFixedSize(pixels(clientWidth), pixels(clientHeight));
    if (made == Controls::AfterFirstPaint)
        controlsAwaitFirstPaint = true;
    else
        makeControls();
}

bool Form1::event(QEvent *event)
{
    // Made after the paint has been put on the screen, not while the window is painting.
    if (event->type() == QEvent::Paint && std::exchange(controlsAwaitFirstPaint, false))
        QMetaObject::invokeMethod(this, &Form1::makeControls, Qt::QueuedConnection);
    // A warning up goes with the window, so that it never comes to lie over the controls.
    if (event->type() == QEvent::Move && warning && warning->isVisible())
        placeBesideWindow(warning);
    return QWidget::event(event);
}

void Form1::makeControls()
{
    setFont(windowFont());
    // Fonts do not pass from a window to the windows it opens: the warning draws in the
    // window's face only as the application's.
    QApplication::setFont(font());
    createControls();
    placeControls();
    fitCaptions();
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
    // A window shows the controls it has when it is shown, not those made in it afterwards.
    if (isVisible()) {
        for (QWidget *control : findChildren<QWidget *>(Qt::FindDirectChildrenOnly))
            control->show();
    }
    // Given to a hidden control, the focus would be given again as it shows, and a screen reader
    // told twice.
    chainFocus();
    fillBoxes();
}

void Form1::createControls()
{
    Label1 = new QLabel(tr("Frequency MHz"), this);
    Text1 = new QLineEdit(this);
    Command1 = new QPushButton(tr("Calculate"), this);
    Label2 = new QLabel(tr("Dipole Length in feet"), this);
    Text2 = new ResultBox(this);

    Label1->setObjectName(QStringLiteral("Label1"));
    Text1->setObjectName(QStringLiteral("Text1"));
    Command1->setObjectName(QStringLiteral("Command1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Text2->setObjectName(QStringLiteral("Text2"));

    QFont caption = font();
    caption.setWeight(QFont::Bold);
    Label1->setFont(caption);
    Label2->setFont(caption);
    // A screen reader names each box after the label above it.
    Label1->setBuddy(Text1);
    Label2->setBuddy(Text2);
    // Qt presses a focused button on Space only; form users expect Enter to press it too.
    Command1->setAutoDefault(true);
    refuseCutInsertions(Text1, tr("The frequency box"));
    refuseCutInsertions(Text2, tr("The result box"));
}

void Form1::refuseCutInsertions(QLineEdit *box, const QString &name)
{
    box->setMaxLength(boxCapacity + 1);
    const auto refused = [this, box, name] {
        showWarning(tr("%1 holds up to %2 characters, and that would not fit whole: it is left "
                       "as it was.")
                        .arg(name, QLocale().toString(boxCapacity)),
                    box, false);
    };
    box->setValidator(new WholeInsertions(refused, box));
}

void Form1::placeControls()
{
    struct Placement {
        QWidget *control;
        int left, top, width, height; // twips
    };
    // clang-format off
    const std::array<Placement, 5> layout{{
        {Label1,   360,  120, 1335, 255},
        {Text1,    360,  360, 1335, 375},
        {Command1, 2280, 240, 855,  375},
        {Label2,   360,  960, 1815, 255},
        {Text2,    360,  1200, 1335, 375},
    }};
    // clang-format on

    for (const Placement &row : layout) {
        row.control->setGeometry(pixels(row.left), pixels(row.top), pixels(row.width),
                                 pixels(row.height));
    }
}

// A label's caption was drawn to fit it in a face of the drawn widths, and is measured only in
// another: that spares the start the bold face, which then loads when the window is first drawn.
// The button's room is its style's, so its caption is measured in every face.
void Form1::fitCaptions()
{
    const QString face = QFontInfo(font()).family();
    const bool drawnWidths = std::ranges::any_of(
        drawnWidthFamilies, [&face](const char *family) { return face == family; });
    for (QWidget *control : std::array<QWidget *, 3> {Label1, Label2, Command1}) {
        if (drawnWidths && control != Command1)
            continue;
        const QString caption = control->property("text").toString();
        control->setFont(fittedFont(control->font(), caption, captionRoom(control)));
    }
}

// Tab runs Calculate, frequency, result and round again; the labels never take the focus.
void Form1::chainFocus()
{
    QWidget::setTabOrder(Command1, Text1);
    QWidget::setTabOrder(Text1, Text2);
    Command1->setFocus();
}

// The boxes are filled once the focus is on Calculate. A window made active before its controls
// has a screen reader's attention: Orca 43 takes a box whose text changes in it for the focus,
// and then does not say Calculate.
void Form1::fillBoxes()
{
    Text1->setText(tr("Text1"));
    Text2->setText(tr("Text2"));
}

void Form1::Command1_Click()
{
    const QString frequency = Text1->text();
    const QByteArray frequencyUtf8 = frequency.toUtf8();
    const LocaleSpelling locale {QLocale()};
    const Dipole::Length length = Dipole::dipoleLength(view(frequencyUtf8), locale.spelling());
    // What the box shows must be the number that is calculated with.
    if (length.failure != Dipole::Failure::NotANumber
        && !ReadingOrder::drawsInReadingOrder(frequency, Text1->font())) {
        showWarning(misdrawnExplanation(frequency), Text1, true);
        return;
    }
    if (length.failure != Dipole::Failure::None) {
        showWarning(explanation(length, frequency, locale.spelling()), Text1, true);
        return;
    }
    closeWarning();
    Text2->setText(QString::fromStdString(length.feet));
    // With the focus, a quotient wider than the box shows its leading digits, not its tail.
    Text2->setCursorPosition(0);
    announceLength();
}

// The focus stays on Calculate, so a screen reader would not read the new length by itself. It is
// told once, politely, after what it is saying; a failure says nothing here, as the warning is an
// alert of its own.
void Form1::announceLength()
{
    Accessibility::announce(Text2, tr("%1 feet").arg(Text2->text()));
}

// The warning is not modal: the window can still be edited, pressed and closed while it shows.
// One box serves every warning, so pressing Calculate again does not stack them up. Once it is
// dismissed, the focus goes back to the box it is about, all of it selected for retyping where
// the text is to be typed again.
void Form1::showWarning(const QString &text, QLineEdit *about, bool selectForRetyping)
{
    if (!warning) {
        warning
            = new Warning(QMessageBox::Warning, tr("Skarvel"), QString(), QMessageBox::Ok, this);
        warning->setWindowModality(Qt::NonModal);
        // The message quotes what the user typed, which must never be read as markup.
        warning->setTextFormat(Qt::PlainText);
        warning->setAttribute(Qt::WA_DeleteOnClose);
        // What the user types next goes on to the box, not to the warning.
        warning->setAttribute(Qt::WA_ShowWithoutActivating);
        connect(warning, &QMessageBox::finished, this, &Form1::returnFromWarning);
        // The focus stays in the window, where Escape would not reach the warning: while the
        // warning is up, Escape in the window closes it, and the focus stays where it is.
        auto *escape = new QShortcut(QKeySequence(Qt::Key_Escape), this);
        connect(escape, &QShortcut::activated, this, &Form1::closeWarningByKey);
        connect(warning, &QObject::destroyed, escape, &QObject::deleteLater);
    }
    warningAbout = about;
    warningSelects = selectForRetyping;
    // The message is English, left to right. The box lays out its paragraph in the direction of
    // its first strong letter, which Qt 6.4 seeks inside the isolated quote of the user's text:
    // a mark that says left to right comes first.
    warning->setText(QChar(0x200E) + text);
    // A box already up takes the size of its new text, and the window may have moved.
    if (warning->isVisible())
        placeBesideWindow(warning);
    warning->show();
    warning->raise();
    // The warning does not take the focus: the text to retype stays selected in its box, where
    // typing replaces it. A screen reader, whose user does not see the warning appear, is told
    // its sentence.
    if (selectForRetyping) {
        about->setFocus(Qt::OtherFocusReason);
        about->selectAll();
    }
    Accessibility::announce(about, text, Accessibility::Urgency::Assertive);
}

// A warning still up is about an earlier text, which a new length answers. It is closed, not
// deleted, so that it leaves the screen and the accessibility tree before it is gone; the focus
// stays where the user put it.
void Form1::closeWarning()
{
    QMessageBox *stale = warning;
    if (!stale)
        return;
    warning.clear();
    disconnect(stale, &QMessageBox::finished, this, &Form1::returnFromWarning);
    stale->close();
}

void Form1::closeWarningByKey()
{
    QWidget *focused = QApplication::focusWidget();
    closeWarning();
    // Not every platform leaves the window active once a box that never took the focus is gone.
    activateWindow();
    if (focused)
        focused->setFocus(Qt::OtherFocusReason);
}

void Form1::returnFromWarning()
{
    // Not every window manager hands the activation back to the window under a closed box.
    activateWindow();
    warningAbout->setFocus(Qt::OtherFocusReason);
    if (warningSelects)
        warningAbout->selectAll();
}
