// SPDX-License-Identifier: MIT
#include "form/Form1.h"

#include "form/Accessibility.h"
#include "form/CaptionFont.h"
#include "form/DipoleLength.h"
#include "form/LocaleSpelling.h"
#include "form/PasteGuard.h"
#include "form/ReadingOrder.h"
#include "form/ResultBox.h"
#include "form/WarningPlacement.h"
#include "form/WarningText.h"
#include "form/WholeInsertions.h"

#include <QApplication>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

#include <array>
#include <utility>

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

} // namespace

Form1::Form1(QWidget *parent) : Form1(Controls::AtOnce, parent)
{ }

Form1::Form1(Controls made, QWidget *parent) : QWidget(parent)
{
    Accessibility::serve(this);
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
        WarningPlacement::placeBesideWindow(warning);
    // The window has one size, its layout's. The title bar that Qt draws on a Wayland compositor
    // without title bars of its own offers to maximize any window, and a compositor may grant
    // it, leaving the controls in a corner of a screenful of empty grey: the window is put back
    // as it was at once.
    if (event->type() == QEvent::WindowStateChange && (windowState() & Qt::WindowMaximized)) {
        QMetaObject::invokeMethod(
            this, [this] { setWindowState(windowState() & ~Qt::WindowMaximized); },
            Qt::QueuedConnection);
    }
    // So is a tile's size: labwc's snap keys, and any compositor's tiling, hand the window the
    // size of half the screen, which for a window of one size is a hint it may decline.
    if (event->type() == QEvent::Resize && size() != minimumSize()
        && !(windowState() & (Qt::WindowMaximized | Qt::WindowFullScreen))) {
        const auto putBack = [this] { resize(minimumSize()); };
        QMetaObject::invokeMethod(this, putBack, Qt::QueuedConnection);
    }
    return QWidget::event(event);
}

void Form1::makeControls()
{
    setFont(CaptionFont::windowFont());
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
    Text1->installEventFilter(new PasteGuard(Text1));
    Text2->installEventFilter(new PasteGuard(Text2));
}

void Form1::refuseCutInsertions(QLineEdit *box, const QString &name)
{
    box->setMaxLength(WholeInsertions::capacity + 1);
    const auto refused = [this, box, name] {
        showWarning(WarningText::overfilled(name, WholeInsertions::capacity), box, false);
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
    const bool drawnWidths = CaptionFont::hasTheDrawnWidths(QFontInfo(font()).family());
    for (QWidget *control : std::array<QWidget *, 3> {Label1, Label2, Command1}) {
        if (drawnWidths && control != Command1)
            continue;
        const QString caption = control->property("text").toString();
        control->setFont(
            CaptionFont::fittedFont(control->font(), caption, CaptionFont::captionRoom(control)));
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
    const Dipole::Length length
        = Dipole::dipoleLength(LocaleSpelling::utf8View(frequencyUtf8), locale.spelling());
    // What the box shows must be the number that is calculated with.
    if (length.failure != Dipole::Failure::NotANumber
        && !ReadingOrder::drawsInReadingOrder(frequency, Text1->font())) {
        showWarning(WarningText::misdrawn(frequency), Text1, true);
        return;
    }
    if (length.failure != Dipole::Failure::None) {
        showWarning(WarningText::explanation(length, frequency, locale.spelling()), Text1, true);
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
        warning = new WarningPlacement::Warning(tr("Skarvel"), this);
        // The message quotes what the user typed, which must never be read as markup.
        warning->setTextFormat(Qt::PlainText);
        warning->setAttribute(Qt::WA_DeleteOnClose);
        // What the user types next goes on to the box, not to the warning.
        warning->setAttribute(Qt::WA_ShowWithoutActivating);
        connect(warning, &QMessageBox::finished, this, &Form1::returnFromWarning);
    }
    warningAbout = about;
    warningSelects = selectForRetyping;
    // The message is English, left to right. The box lays out its paragraph in the direction of
    // its first strong letter, which Qt 6.4 seeks inside the isolated quote of the user's text:
    // a mark that says left to right comes first.
    warning->setText(QChar(0x200E) + text);
    // A box already up takes the size of its new text, and the window may have moved.
    if (warning->isVisible())
        WarningPlacement::placeBesideWindow(warning);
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

// The focus stays in the window, where Escape would not reach the warning: while the warning is
// up, Escape in the window closes it, and the focus stays where it is. The key comes as any key
// does, from the focused control, which has no use for it: a shortcut would take it before the
// application saw it pressed, and a screen reader, told of its release alone, would not echo it.
void Form1::keyPressEvent(QKeyEvent *event)
{
    if (warning && event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        closeWarningByKey();
        return;
    }
    QWidget::keyPressEvent(event);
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
