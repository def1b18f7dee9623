// SPDX-License-Identifier: MIT
#include "form/Form1.h"

#include <QAccessibleWidget>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QMessageBox>
#include <QPushButton>

#include <array>
#include <limits>
#include <string_view>

namespace {

// The window was drawn in twips, 1/1440 inch: 15 of them to a pixel at 96 dots per inch. Qt's
// device-independent pixels are those same pixels, so a HiDPI screen scales the whole layout.
constexpr int twipsPerPixel = 15;

constexpr int pixels(int twips)
{
    return twips / twipsPerPixel;
}

// The face the window was drawn with, then faces of the same widths, so that every caption
// still fits its fixed width.
QFont windowFont()
{
    QFont font;
    font.setFamilies({QStringLiteral("MS Sans Serif"), QStringLiteral("Microsoft Sans Serif"),
                      QStringLiteral("Liberation Sans"), QStringLiteral("Arial")});
    font.setStyleHint(QFont::SansSerif);
    font.setPointSizeF(8.25);
    return font;
}

QFont captionFont()
{
    QFont font = windowFont();
    font.setWeight(QFont::Bold);
    return font;
}

std::string_view view(const QByteArray &utf8)
{
    return {utf8.constData(), static_cast<std::size_t>(utf8.size())};
}

// The user's text as a message quotes it: control and bidirectional formatting characters made
// visible, so that none of them can hide or reorder the sentence, and a pasted page cut short
// so that the box stays readable.
QString quoted(const QString &text)
{
    constexpr qsizetype longest = 40;
    QString shown = text;
    if (shown.size() > longest) {
        qsizetype cut = longest - 1;
        if (shown.at(cut - 1).isHighSurrogate())
            --cut;
        shown = shown.left(cut) + QChar(0x2026);
    }
    for (QChar &c : shown) {
        if (c.category() == QChar::Other_Control || c.category() == QChar::Other_Format)
            c = QChar::ReplacementCharacter;
    }
    return QChar(0x201C) + shown + QChar(0x201D);
}

QString explanation(Dipole::Failure failure, const QString &frequencyText)
{
    const QString frequency = quoted(frequencyText);
    switch (failure) {
    case Dipole::Failure::NotANumber:
        return Form1::tr("%1 is not a number: type the frequency in megahertz, such as %2.")
            .arg(frequency, QLocale().toString(14.2));
    case Dipole::Failure::ZeroFrequency:
        return Form1::tr("%1 is a frequency of zero, and a dipole for it has no length.")
            .arg(frequency);
    case Dipole::Failure::FrequencyTooSmall:
        return Form1::tr("%1 is too small a frequency: its dipole is longer than any number "
                         "that can be shown.")
            .arg(frequency);
    case Dipole::Failure::FrequencyTooLarge:
        return Form1::tr("%1 is too large a frequency to calculate with.").arg(frequency);
    case Dipole::Failure::None:
        break;
    }
    return {};
}

// Qt presents a top-level plain widget to assistive technology as a bare pane; screen readers
// announce a window, its title included, only for the window role.
QAccessibleInterface *accessibleWindow(const QString &className, QObject *object)
{
    if (className == QLatin1String("Form1") && object->isWidgetType())
        return new QAccessibleWidget(static_cast<QWidget *>(object), QAccessible::Window);
    return nullptr;
}

} // namespace

Form1::Form1(QWidget *parent) : QWidget(parent)
{
    static const bool accessibleAsWindow = (QAccessible::installFactory(accessibleWindow), true);
    Q_UNUSED(accessibleAsWindow);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(tr("Skarvel"));
    setFont(windowFont());
    createControls();
    placeControls();
    chainFocus();
    connect(Command1, &QPushButton::clicked, this, &Form1::Command1_Click);
}

void Form1::createControls()
{
    Label1 = new QLabel(tr("Frequency MHz"), this);
    Text1 = new QLineEdit(tr("Text1"), this);
    Command1 = new QPushButton(tr("Calculate"), this);
    Label2 = new QLabel(tr("Dipole Length in feet"), this);
    Text2 = new QLineEdit(tr("Text2"), this);

    Label1->setObjectName(QStringLiteral("Label1"));
    Text1->setObjectName(QStringLiteral("Text1"));
    Command1->setObjectName(QStringLiteral("Command1"));
    Label2->setObjectName(QStringLiteral("Label2"));
    Text2->setObjectName(QStringLiteral("Text2"));

    const QFont caption = captionFont();
    Label1->setFont(caption);
    Label2->setFont(caption);
    // A screen reader names each box after the label above it.
    Label1->setBuddy(Text1);
    Label2->setBuddy(Text2);
    // A QLineEdit cuts text at 32767 characters unless told otherwise; the boxes take whatever
    // is typed or pasted, whole.
    Text1->setMaxLength(std::numeric_limits<int>::max());
    Text2->setMaxLength(std::numeric_limits<int>::max());
    // Qt presses a focused button on Space only; form users expect Enter to press it too.
    Command1->setAutoDefault(true);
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
    constexpr int clientWidth = 3270;
    constexpr int clientHeight = 1740;

    for (const Placement &row : layout) {
        row.control->setGeometry(pixels(row.left), pixels(row.top), pixels(row.width),
                                 pixels(row.height));
    }
    resize(pixels(clientWidth), pixels(clientHeight));
}

// Tab runs Calculate, frequency, result and round again; the labels never take the focus.
void Form1::chainFocus()
{
    QWidget::setTabOrder(Command1, Text1);
    QWidget::setTabOrder(Text1, Text2);
    Command1->setFocus();
}

void Form1::Command1_Click()
{
    const QString frequency = Text1->text();
    const QByteArray frequencyUtf8 = frequency.toUtf8();
    const QByteArray decimalPoint = QLocale().decimalPoint().toUtf8();
    const Dipole::Length length = Dipole::dipoleLength(view(frequencyUtf8), view(decimalPoint));
    if (length.failure != Dipole::Failure::None) {
        reportNoLength(length.failure, frequency);
        return;
    }
    // A warning still up is about an earlier text; the new length answers it.
    delete warning;
    Text2->setText(QString::fromStdString(length.feet));
    // The full quotient is wider than the box; show its leading digits, not its tail.
    Text2->setCursorPosition(0);
}

// The warning is not modal: the window can still be edited, pressed and closed while it shows.
// One box serves every failure, so pressing Calculate again does not stack them up.
void Form1::reportNoLength(Dipole::Failure failure, const QString &frequencyText)
{
    if (!warning) {
        warning = new QMessageBox(QMessageBox::Warning, tr("Skarvel"), QString(), QMessageBox::Ok,
                                  this);
        warning->setWindowModality(Qt::NonModal);
        // The message quotes what the user typed, which must never be read as markup.
        warning->setTextFormat(Qt::PlainText);
        warning->setAttribute(Qt::WA_DeleteOnClose);
        connect(warning, &QMessageBox::finished, this, &Form1::returnToFrequency);
    }
    warning->setText(explanation(failure, frequencyText));
    warning->show();
    warning->raise();
    warning->activateWindow();
}

void Form1::returnToFrequency()
{
    // Not every window manager hands the activation back to the window under a closed box.
    activateWindow();
    Text1->setFocus(Qt::OtherFocusReason);
    Text1->selectAll();
}
