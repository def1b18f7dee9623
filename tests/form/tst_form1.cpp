// SPDX-License-Identifier: MIT
// The window as a person meets it: its layout, fonts, focus, and the Calculate button driven by
// mouse and keyboard.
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
#include <QTest>
#include <QTextLayout>
#include <QTimer>
#include <QToolTip>

#include <algorithm>
#include <ranges>

namespace {

constexpr int twipsPerPixel = 15;

// How the warning quotes a text: in quotation marks, isolated so that it keeps its own direction.
QString quotedInWarning(const QString &text)
{
    return "\u201C\u2068" + text + "\u2069\u201D";
}

// How the warning's sentence starts when it quotes a text: a mark that sets it left to right, then
// the quote.
QString sentenceQuoting(const QString &text)
{
    return QChar(0x200E) + quotedInWarning(text);
}

QRect inTwips(const QRect &pixels)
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
QString visibleIn(const QString &text)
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
void drawOn(DrawnTexts &device, QWidget *widget)
{
    QPainter painter(&device);
    painter.setLayoutDirection(widget->layoutDirection());
    widget->render(&painter);
}

// The widget as its text runs draw each on its own, where the widget drew them, over the widget
// drawn without its text: the same picture as the widget's own where no glyph of one run is
// drawn over another, or drawn where no run has room for it.
QImage textRunsDrawnApart(QWidget *widget)
{
    DrawnTexts device(widget->size());
    drawOn(device, widget);
    const QPalette shown = widget->palette();
    QPalette textless = shown;
    textless.setColor(QPalette::Text, Qt::transparent);
    widget->setPalette(textless);
    const QImage background = widget->grab().toImage();
    widget->setPalette(shown);
    return device.runsDrawnApart(background);
}

Drawn drawnIn(QWidget *widget)
{
    DrawnTexts device(widget->size());
    drawOn(device, widget);
    return {device.text(), device.bounds()};
}

// What a widget draws, read left to right as it shows: its runs of text in the order they are
// drawn across, without the marks that only order them.
QString drawnLeftToRight(QWidget *widget)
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

// A number's characters as shown, without blanks and marks, in each order a reader reads as
// that number: its parts left to right, and each sign on either side of what it is the sign of.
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

// Whether a box draws its text as one of these readings does, each forced left to right:
// pixel for pixel, wherever it aligns it.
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

} // namespace

class TestForm1 : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanup();

    void layoutInTwips_data();
    void layoutInTwips();
    void controlsMadeAfterFirstPaint_data();
    void controlsMadeAfterFirstPaint();
    void madeAfterFirstPaintItStartsOnCalculate();
    void startTexts_data();
    void startTexts();
    void fonts_data();
    void fonts();
    void captionsFitTheirControls_data();
    void captionsFitTheirControls();
    void standInHasTheDrawnWidths();
    void drawsInTheStyleOfItsWindows();
    void warningDrawsInTheWindowFace();
    void boxesAreNamedByTheirLabels();
    void boxTextIsOneRun_data();
    void boxTextIsOneRun();
    void characterRectsFollowTheDrawnText();
    void readerEditsAreRefusedWhole();
    void readerEditsGoThroughTyping_data();
    void readerEditsGoThroughTyping();

    void startsWithFocusOnCalculate();
    void tabCycles_data();
    void tabCycles();

    void calculates_data();
    void calculates();
    void warningsExampleIsAccepted_data();
    void warningsExampleIsAccepted();
    void keysPressTheFocusedButton_data();
    void keysPressTheFocusedButton();
    void resultShowsItsLeadingDigits();
    void longResultKeepsItsSizeInSight_data();
    void longResultKeepsItsSizeInSight();
    void shortenedLengthKeepsItsSignInPlace_data();
    void shortenedLengthKeepsItsSignInPlace();
    void lengthDrawsAsOneNumber_data();
    void lengthDrawsAsOneNumber();
    void resultReplacesWhatWasTypedThere();

    void noLengthLeavesBothBoxes_data();
    void noLengthLeavesBothBoxes();
    void warningQuotesLongInputShortened();
    void warningQuotesWhatTheBoxShows_data();
    void warningQuotesWhatTheBoxShows();
    void pointThatMayGroupAsksWhich_data();
    void pointThatMayGroupAsksWhich();
    void warningReadsLeftToRight_data();
    void warningReadsLeftToRight();
    void buttonRightAfterStartWarns();
    void hostilePastes_data();
    void hostilePastes();
    void frequencyIsCalculatedAsDrawn_data();
    void frequencyIsCalculatedAsDrawn();
    void tooLongInsertionsAreRefusedWhole_data();
    void tooLongInsertionsAreRefusedWhole();
    void warningLeavesTheWindowInSight_data();
    void warningLeavesTheWindowInSight();
    void oneWarningServesRepeatedFailures();
    void escapeInTheWindowClosesTheWarning();
    void aLengthTakesAStaleWarningAway();

    void windowKeepsItsDrawnSize_data();
    void windowKeepsItsDrawnSize();
    void closingEndsTheEventLoop_data();
    void closingEndsTheEventLoop();
};

void TestForm1::initTestCase()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
}

void TestForm1::cleanup()
{
    QLocale::setDefault(QLocale(QLocale::English, QLocale::UnitedStates));
    QApplication::setLayoutDirection(Qt::LeftToRight);
}

void TestForm1::layoutInTwips_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QRect>("twips");

    QTest::newRow("Label1") << "Label1" << QRect(360, 120, 1335, 255);
    QTest::newRow("Text1") << "Text1" << QRect(360, 360, 1335, 375);
    QTest::newRow("Command1") << "Command1" << QRect(2280, 240, 855, 375);
    QTest::newRow("Label2") << "Label2" << QRect(360, 960, 1815, 255);
    QTest::newRow("Text2") << "Text2" << QRect(360, 1200, 1335, 375);
}

void TestForm1::layoutInTwips()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);

    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QCOMPARE(inTwips(form.rect()), QRect(0, 0, 3270, 1740));
    auto *control = form.findChild<QWidget *>(name);
    QVERIFY(control);
    QCOMPARE(inTwips(control->geometry()), twips);
}

// The program's own window makes its controls once it has been painted empty: they must come out
// as those of a window that makes them at once, and be shown.
void TestForm1::controlsMadeAfterFirstPaint_data()
{
    layoutInTwips_data();
}

void TestForm1::controlsMadeAfterFirstPaint()
{
    QFETCH(QString, name);
    QFETCH(QRect, twips);

    const Form1 atOnce;
    Form1 form(Form1::Controls::AfterFirstPaint);
    QVERIFY(!form.findChild<QWidget *>(name));
    QCOMPARE(form.size(), atOnce.size());
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    QTRY_VERIFY(form.findChild<QWidget *>(name));
    const auto *made = form.findChild<QWidget *>(name);
    const auto *reference = atOnce.findChild<QWidget *>(name);
    QVERIFY(made->isVisible());
    QCOMPARE(inTwips(made->geometry()), twips);
    QCOMPARE(made->font(), reference->font());
    QCOMPARE(made->property("text"), reference->property("text"));
}

void TestForm1::madeAfterFirstPaintItStartsOnCalculate()
{
    Form1 form(Form1::Controls::AfterFirstPaint);
    form.show();
    QVERIFY(QTest::qWaitForWindowActive(&form));
    QTRY_VERIFY(form.findChild<QPushButton *>("Command1"));
    auto *command1 = form.findChild<QPushButton *>("Command1");
    QCOMPARE(QApplication::focusWidget(), command1);
    form.findChild<QLineEdit *>("Text1")->setText("7");
    QTest::keyClick(command1, Qt::Key_Return);
    QCOMPARE(form.findChild<QLineEdit *>("Text2")->text(), "66.85714285714286");
}

void TestForm1::startTexts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("text");

    QTest::newRow("Label1") << "Label1"
                            << "Frequency MHz";
    QTest::newRow("Text1") << "Text1"
                           << "Text1";
    QTest::newRow("Command1") << "Command1"
                              << "Calculate";
    QTest::newRow("Label2") << "Label2"
                            << "Dipole Length in feet";
    QTest::newRow("Text2") << "Text2"
                           << "Text2";
}

void TestForm1::startTexts()
{
    QFETCH(QString, name);
    QFETCH(QString, text);

    Form1 form;
    QCOMPARE(form.objectName(), "Form1");
    QCOMPARE(form.windowTitle(), "Skarvel");
    QObject *control = form.findChild<QObject *>(name);
    QVERIFY(control);
    QCOMPARE(control->property("text").toString(), text);
}

void TestForm1::fonts_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("bold");

    QTest::newRow("Label1") << "Label1" << true;
    QTest::newRow("Label2") << "Label2" << true;
    QTest::newRow("Text1") << "Text1" << false;
    QTest::newRow("Text2") << "Text2" << false;
    QTest::newRow("Command1") << "Command1" << false;
}

// The drawn size and weight, whatever face stands in; a stand-in too wide for a caption is
// narrowed, not made smaller or lighter.
void TestForm1::fonts()
{
    QFETCH(QString, name);
    QFETCH(bool, bold);

    Form1 form;
    auto *control = form.findChild<QWidget *>(name);
    QVERIFY(control);
    const QFont font = control->font();
    const QFontInfo got(font);
    // 8.25 pt at the 96 dots per inch the window was drawn at.
    QCOMPARE(font.pixelSize(), 11);
    QCOMPARE(got.pixelSize(), 11);
    QCOMPARE(got.bold(), bold);
    QVERIFY(!font.italic() && !font.underline() && !font.strikeOut());

    const int stretch = font.stretch() == QFont::AnyStretch ? 100 : font.stretch();
    QVERIFY2(stretch >= QFont::Condensed, qPrintable(QString::number(stretch)));
    if (stretch != 100) {
        QFont unstretched = font;
        unstretched.setStretch(100);
        const QString caption = control->property("text").toString();
        QVERIFY2(QFontMetricsF(font).horizontalAdvance(caption)
                     < QFontMetricsF(unstretched).horizontalAdvance(caption),
                 qPrintable(got.family() + " does not narrow here"));
    }
}

// Where the drawn face is missing, or only in other sizes, one of the same widths stands in.
void TestForm1::standInHasTheDrawnWidths()
{
    Form1 form;
    const QStringList sameWidths {"MS Sans Serif", "Microsoft Sans Serif", "Liberation Sans",
                                  "Arial"};
    for (const QWidget *control : form.findChildren<QWidget *>()) {
        const QString family = QFontInfo(control->font()).family();
        QVERIFY2(sameWidths.contains(family), qPrintable(control->objectName() + ": " + family));
    }
}

// Windows 11 has a style of its own beside the one of Windows 10, which Qt draws only where the
// program ships the plugin that holds both.
void TestForm1::drawsInTheStyleOfItsWindows()
{
#ifdef Q_OS_WIN
    const bool eleven = QOperatingSystemVersion::current() >= QOperatingSystemVersion::Windows11;
    QCOMPARE(QApplication::style()->name(), eleven ? "windows11" : "windowsvista");
#else
    QSKIP("Windows draws in its own styles; elsewhere the desktop's style serves");
#endif
}

void TestForm1::captionsFitTheirControls_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("Label1") << "Label1";
    QTest::newRow("Label2") << "Label2";
    QTest::newRow("Command1") << "Command1";
}

void TestForm1::captionsFitTheirControls()
{
    QFETCH(QString, name);

    ShownForm shown;
    auto *control = shown.form.findChild<QWidget *>(name);
    QVERIFY(control);
    const QString caption = control->property("text").toString();
    const int needed = control->fontMetrics().horizontalAdvance(caption);
    QRect room = control->contentsRect();
    if (auto *button = qobject_cast<QPushButton *>(control)) {
        QStyleOptionButton option;
        option.initFrom(button);
        option.text = caption;
        room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &option, button);
    }
    QVERIFY2(needed <= room.width(),
             qPrintable(QString("\"%1\" needs %2 px in %3, has %4")
                            .arg(caption)
                            .arg(needed)
                            .arg(QFontInfo(control->font()).family())
                            .arg(room.width())));
}

void TestForm1::warningDrawsInTheWindowFace()
{
    ShownForm shown;
    shown.calculate("abc");
    QVERIFY(shown.warning());
    auto *message = shown.warning()->findChild<QLabel *>("qt_msgbox_label");
    QVERIFY(message);
    const QFontInfo window(shown.text1()->font());
    const QFontInfo warning(message->font());
    QCOMPARE(warning.family(), window.family());
    QCOMPARE(warning.pixelSize(), 11);
}

void TestForm1::boxesAreNamedByTheirLabels()
{
    Form1 form;
    const auto accessibleName = [&](const char *name) {
        QAccessibleInterface *box
            = QAccessible::queryAccessibleInterface(form.findChild<QWidget *>(name));
        return box ? box->text(QAccessible::Name) : QString();
    };
    QCOMPARE(accessibleName("Text1"), "Frequency MHz");
    QCOMPARE(accessibleName("Text2"), "Dipole Length in feet");
    QCOMPARE(accessibleName("Command1"), "Calculate");

    // Screen readers announce a window, and its title, only for the window role.
    QAccessibleInterface *window = QAccessible::queryAccessibleInterface(&form);
    QVERIFY(window);
    QCOMPARE(window->role(), QAccessible::Window);
    QCOMPARE(window->text(QAccessible::Name), "Skarvel");
}

void TestForm1::boxTextIsOneRun_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("text");

    QTest::newRow("frequency of one digit") << "Text1"
                                            << "7";
    QTest::newRow("frequency of two digits") << "Text1"
                                             << "14";
    QTest::newRow("frequency with an exponent") << "Text1"
                                                << "1e-20";
    QTest::newRow("start text") << "Text1"
                                << "Text1";
    QTest::newRow("whole length") << "Text2"
                                  << "33.42857142857143";
    QTest::newRow("empty result box") << "Text2"
                                      << "";
}

// A reader speaks a box's text run by run of its attributes. A line edit's text has no
// attributes: one run spans it, or a reader that joins runs says less than the box holds.
void TestForm1::boxTextIsOneRun()
{
    QFETCH(QString, box);
    QFETCH(QString, text);

    Form1 form;
    auto *edit = form.findChild<QLineEdit *>(box);
    edit->setText(text);
    QAccessibleTextInterface *accessible
        = QAccessible::queryAccessibleInterface(edit)->textInterface();
    QVERIFY(accessible);
    QCOMPARE(accessible->text(0, accessible->characterCount()), text);
    for (int offset = 0; offset <= text.size(); ++offset) {
        int start = -1;
        int end = -1;
        QCOMPARE(accessible->attributes(offset, &start, &end), QString());
        QCOMPARE(std::pair(start, end), std::pair(0, int(text.size())));
    }
}

// Where a reader shows or magnifies a character: in the box, each one to the right of the one
// before, and the last of a scrolled text at the box's end, where it is drawn.
void TestForm1::characterRectsFollowTheDrawnText()
{
    ShownForm shown;
    QLineEdit *box = shown.text1();
    const QRect inBox(box->mapToGlobal(QPoint(0, 0)), box->size());
    QAccessibleTextInterface *accessible
        = QAccessible::queryAccessibleInterface(box)->textInterface();
    for (const QString &text : {QStringLiteral("14"), QStringLiteral("14.2") + QString(40, '0')}) {
        box->setFocus();
        box->setText(text);
        box->end(false);
        // The box scrolls its text as it draws it.
        box->repaint();
        QRect previous;
        for (int offset = 0; offset < text.size(); ++offset) {
            const QRect drawn = accessible->characterRect(offset);
            QVERIFY2(drawn.width() > 0 && drawn.height() > 0, qPrintable(QString::number(offset)));
            if (offset > 0)
                QCOMPARE_GT(drawn.left(), previous.left());
            previous = drawn;
        }
        QVERIFY2(inBox.contains(previous.center()), qPrintable(text));
        QCOMPARE(accessible->offsetAtPoint(previous.center()), text.size() - 1);
    }
    QCOMPARE(accessible->characterRect(int(box->text().size())), QRect());
}

// What a reader writes into a box meets the same refusal as a paste: a text too long for the box
// leaves it as it was and says so, rather than being cut.
void TestForm1::readerEditsAreRefusedWhole()
{
    ShownForm shown;
    shown.text1()->setText("7");
    QAccessibleEditableTextInterface *editable
        = QAccessible::queryAccessibleInterface(shown.text1())->editableTextInterface();
    QVERIFY(editable);
    editable->insertText(1, QString(40000, '0'));
    QCOMPARE(shown.text1()->text(), "7");
    QTRY_VERIFY(shown.warning() && shown.warning()->isVisible());
    QVERIFY(shown.warning()->text().contains("holds up to"));

    editable->replaceText(0, 1, "14");
    QCOMPARE(shown.text1()->text(), "14");
    editable->deleteText(1, 2);
    QCOMPARE(shown.text1()->text(), "1");
}

void TestForm1::readerEditsGoThroughTyping_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end"); // -1: an insertion at start
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("edited");

    QTest::newRow("insertion past the end is at the end") << 100 << -1 << "x"
                                                          << "14x";
    QTest::newRow("insertion before the start is refused") << -1 << -1 << "x"
                                                           << "14";
    QTest::newRow("insertion inside") << 1 << -1 << "."
                                      << "1.4";
    QTest::newRow("deletion past the end stops at it") << 1 << 100 << ""
                                                       << "1";
    QTest::newRow("deletion that ends before it starts is refused") << 2 << 1 << ""
                                                                    << "14";
    QTest::newRow("replacement") << 0 << 1 << "7"
                                 << "74";
    QTest::newRow("replacement past the end") << 1 << 100 << "2"
                                              << "12";
}

// An edit over the accessibility interface is an edit of the box as typing makes one: at an
// offset the box's cursor could take, told to the window as an edit, and undone by Ctrl+Z.
void TestForm1::readerEditsGoThroughTyping()
{
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(QString, text);
    QFETCH(QString, edited);

    ShownForm shown;
    QLineEdit *box = shown.text1();
    box->setText("14");
    QSignalSpy edits(box, &QLineEdit::textEdited);
    QAccessibleEditableTextInterface *editable
        = QAccessible::queryAccessibleInterface(box)->editableTextInterface();
    QVERIFY(editable);
    if (end < 0)
        editable->insertText(start, text);
    else if (text.isEmpty())
        editable->deleteText(start, end);
    else
        editable->replaceText(start, end, text);
    QCOMPARE(box->text(), edited);
    QCOMPARE(edits.size(), edited == "14" ? 0 : 1);
    box->setFocus();
    QTest::keyClick(box, Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(box->text(), "14");
}

void TestForm1::startsWithFocusOnCalculate()
{
    ShownForm shown;
    QVERIFY(shown.activated);
    QCOMPARE(QApplication::focusWidget(), shown.command1());
}

void TestForm1::tabCycles_data()
{
    QTest::addColumn<Qt::KeyboardModifiers>("modifiers");
    QTest::addColumn<QStringList>("visits");

    QTest::newRow("Tab") << Qt::KeyboardModifiers()
                         << QStringList {"Text1", "Text2", "Command1", "Text1"};
    QTest::newRow("Shift+Tab") << Qt::KeyboardModifiers(Qt::ShiftModifier)
                               << QStringList {"Text2", "Text1", "Command1", "Text2"};
}

void TestForm1::tabCycles()
{
    QFETCH(Qt::KeyboardModifiers, modifiers);
    QFETCH(QStringList, visits);

    ShownForm shown;
    QVERIFY(shown.activated);
    for (const QString &expected : visits) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab, modifiers);
        QCOMPARE(QApplication::focusWidget()->objectName(), expected);
    }
}

void TestForm1::calculates_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("length");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale egyptian(QLocale::Arabic, QLocale::Egypt);
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    const QLocale swedish(QLocale::Swedish, QLocale::Sweden);
    QTest::newRow("14 MHz") << "14" << english << "33.42857142857143";
    QTest::newRow("7 MHz keeps its fraction") << "7" << english << "66.85714285714286";
    QTest::newRow("468 MHz is one foot") << "468" << english << "1";
    QTest::newRow("negative frequency") << "-7" << english << "-66.85714285714286";
    QTest::newRow("blanks and plus sign") << "  +14 " << english << "33.42857142857143";
    QTest::newRow("comma locale") << "14,2" << german << "32,95774647887324";
    QTest::newRow("comma locale reads a point") << "14.2" << german << "32,95774647887324";
    QTest::newRow("no group separator in output") << "0.1" << german << "4680";
    QTest::newRow("C locale") << "14.2" << QLocale::c() << "32.95774647887324";
    QTest::newRow("ar_EG digits in, digits out") << "١٤٫٢" << egyptian << "٣٢٫٩٥٧٧٤٦٤٧٨٨٧٣٢٤";
    QTest::newRow("ar_EG reads ASCII digits") << "14.2" << egyptian << "٣٢٫٩٥٧٧٤٦٤٧٨٨٧٣٢٤";
    QTest::newRow("fa_IR digits in, digits out") << "۱۴٫۲" << persian << "۳۲٫۹۵۷۷۴۶۴۷۸۸۷۳۲۴";
    QTest::newRow("sv_SE minus sign") << "\u22127" << swedish << "\u221266,85714285714286";
    QTest::newRow("sv_SE length typed back") << "\u221266,85714285714286" << swedish << "\u22127";
    QTest::newRow("sv_SE no-break space after") << "14,2\u00A0" << swedish << "32,95774647887324";
    QTest::newRow("de_DE narrow no-break space before")
        << "\u202F14,2" << german << "32,95774647887324";
    QTest::newRow("plain notation at 100000 feet") << "0.00468" << english << "100000";
}

void TestForm1::calculates()
{
    QFETCH(QString, frequency);
    QFETCH(QLocale, locale);
    QFETCH(QString, length);

    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate(frequency);
    QCOMPARE(shown.text2()->text(), length);
    QCOMPARE(shown.text1()->text(), frequency);
    QVERIFY(!shown.warning());

    // The same input again gives the same output.
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QCOMPARE(shown.text2()->text(), length);
}

void TestForm1::warningsExampleIsAccepted_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("example");

    QTest::newRow("ar_EG") << QLocale(QLocale::Arabic, QLocale::Egypt) << "١٤٫٢";
    QTest::newRow("fa_IR") << QLocale(QLocale::Persian, QLocale::Iran) << "۱۴٫۲";
    QTest::newRow("sv_SE") << QLocale(QLocale::Swedish, QLocale::Sweden) << "14,2";
    QTest::newRow("de_DE") << QLocale(QLocale::German, QLocale::Germany) << "14,2";
    QTest::newRow("en_US") << QLocale(QLocale::English, QLocale::UnitedStates) << "14.2";
    QTest::newRow("C") << QLocale::c() << "14.2";
}

// The warning suggests a frequency; typed exactly as shown, it gives a length.
void TestForm1::warningsExampleIsAccepted()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, example);

    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate("abc");
    QVERIFY(shown.warning());
    const QString text = shown.warning()->text();
    const QString suggestion = "such as \u2068" + example + "\u2069.";
    QVERIFY2(text.endsWith(suggestion), qPrintable(text));
    shown.warning()->accept();

    shown.calculate(example);
    QTRY_VERIFY(!shown.warning());
    QCOMPARE(shown.text2()->text(), locale.toString(32.95774647887324, 'f', 14));
}

void TestForm1::keysPressTheFocusedButton_data()
{
    QTest::addColumn<Qt::Key>("key");
    QTest::newRow("Space") << Qt::Key_Space;
    QTest::newRow("Return") << Qt::Key_Return;
    QTest::newRow("keypad Enter") << Qt::Key_Enter;
}

void TestForm1::keysPressTheFocusedButton()
{
    QFETCH(Qt::Key, key);

    ShownForm shown;
    shown.text1()->setText("7");
    shown.command1()->setFocus();
    QTest::keyClick(shown.command1(), key);
    QCOMPARE(shown.text2()->text(), "66.85714285714286");
}

void TestForm1::resultShowsItsLeadingDigits()
{
    ShownForm shown;
    shown.calculate("14");
    QCOMPARE(shown.text2()->cursorPosition(), 0);
}

void TestForm1::longResultKeepsItsSizeInSight_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("length");
    QTest::addColumn<QString>("kept"); // drawn after the ellipsis; empty where all of it shows

    const QLocale german(QLocale::German, QLocale::Germany);
    const QLocale egyptian(QLocale::Arabic, QLocale::Egypt);
    const QString ellipsis("\u2026");
    for (const QLocale &locale : {QLocale::c(), german, egyptian}) {
        const QString name = locale.name() + ": ";
        const auto spelt = [&locale](const char *ascii) {
            QString text;
            for (const QChar c : QString::fromLatin1(ascii)) {
                if (c.isDigit())
                    text += QChar(locale.zeroDigit().at(0).unicode() + c.unicode() - '0');
                else if (c == '.')
                    text += locale.decimalPoint();
                else if (c == '-')
                    text += locale.negativeSign();
                else
                    text += c;
            }
            return text;
        };
        QTest::newRow(qPrintable(name + "short")) << locale << "468" << spelt("1") << QString();
        QTest::newRow(qPrintable(name + "17 digits, its point in sight"))
            << locale << "14" << spelt("33.42857142857143") << ellipsis;
        QTest::newRow(qPrintable(name + "15 integer digits"))
            << locale << "3.7908e-12" << spelt("123456790123456.78") << ellipsis + spelt("456.78");
        // Drawn in visual order: the Egyptian minus sign starts a right-to-left run, in which it
        // shows after its digits.
        const QString smallExponent
            = locale == egyptian ? "e" + spelt("07") + locale.negativeSign() : spelt("e-07");
        QTest::newRow(qPrintable(name + "small, with its exponent"))
            << locale << "7e8" << spelt("6.685714285714286e-07") << ellipsis + smallExponent;
        QTest::newRow(qPrintable(name + "large, with its exponent"))
            << locale << "1.1e-13" << spelt("4.2545454545454545e+15") << ellipsis + spelt("e+15");
    }
    // Without a font for its digits (as with DejaVu's fonts alone, which have no Bengali), the
    // digits draw as boxes: still nothing may be drawn over the ellipsis or the exponent.
    const QLocale bengali(QLocale::Bengali, QLocale::Bangladesh);
    QTest::newRow("bn_BD: small, with its exponent")
        << bengali << "7e8"
        << "৬.৬৮৫৭১৪২৮৫৭১৪২৮৬e-০৭" << ellipsis + "e-০৭";
    QTest::newRow("bn_BD: large, with its exponent")
        << bengali << "1.1e-13"
        << "৪.২৫৪৫৪৫৪৫৪৫৪৫৪৫৪৫e+১৫" << ellipsis + "e+১৫";
}

// Unfocused, a length wider than the box is drawn with what tells its size in sight; the box
// still holds, and hands out, the whole text; focused, it is an ordinary box again.
void TestForm1::longResultKeepsItsSizeInSight()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, frequency);
    QFETCH(QString, length);
    QFETCH(QString, kept);
    const QString ellipsis("\u2026");

    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate(frequency);
    QLineEdit *box = shown.text2();
    QCOMPARE(box->text(), length);
    QVERIFY(!box->hasFocus());

    const Drawn unfocused = drawnIn(box);
    QCOMPARE(box->grab().toImage(), textRunsDrawnApart(box));
    QStyleOptionFrame panel;
    panel.initFrom(box);
    const QRect contents = box->style()->subElementRect(QStyle::SE_LineEditContents, &panel, box);
    QVERIFY2(contents.contains(unfocused.bounds.toAlignedRect().adjusted(0, 1, 0, -1)),
             "drawn outside the box");
    if (kept.isEmpty()) {
        QCOMPARE(unfocused.text, length);
    } else {
        const qsizetype cut = unfocused.text.indexOf(kept.at(0));
        QVERIFY2(cut > 0, qPrintable(unfocused.text));
        QCOMPARE(unfocused.text.mid(cut), kept);
        QVERIFY2(length.startsWith(unfocused.text.left(cut)), qPrintable(unfocused.text));
        if (kept == ellipsis)
            QVERIFY2(unfocused.text.contains(locale.decimalPoint()), qPrintable(unfocused.text));
    }

    const QPoint inside = box->rect().center();
    QHelpEvent hover(QEvent::ToolTip, inside, box->mapToGlobal(inside));
    QApplication::sendEvent(box, &hover);
    QCOMPARE(QToolTip::text(), kept.isEmpty() ? QString() : length);
    QToolTip::hideText();
    QCOMPARE(QAccessible::queryAccessibleInterface(box)->text(QAccessible::Value), length);

    // Focused, all of it, in the order the bidi rules give it.
    box->setFocus();
    QString focused = drawnIn(box).text;
    QString whole = length;
    std::sort(focused.begin(), focused.end());
    std::sort(whole.begin(), whole.end());
    QCOMPARE(focused, whole);
    box->selectAll();
    box->copy();
    QCOMPARE(QGuiApplication::clipboard()->text(), length);
}

void TestForm1::shortenedLengthKeepsItsSignInPlace_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("frequency");

    // A locale for each way the locale data spells a minus sign with bidi marks, and one without.
    const QList<std::pair<const char *, QLocale>> locales {
        {"C", QLocale::c()},
        {"ar_EG", QLocale(QLocale::Arabic, QLocale::Egypt)},
        {"ckb_IQ", QLocale(QLocale::CentralKurdish, QLocale::Iraq)},
        {"fa_IR", QLocale(QLocale::Persian, QLocale::Iran)},
        {"he_IL", QLocale(QLocale::Hebrew, QLocale::Israel)},
        {"ur_IN", QLocale(QLocale::Urdu, QLocale::India)},
    };
    for (const auto &[name, locale] : locales) {
        QTest::newRow(qPrintable(QString(name) + ": its fraction cut")) << locale << "-0.7";
        QTest::newRow(qPrintable(QString(name) + ": its exponent kept")) << locale << "-7e8";
    }
}

// A negative length too wide for the box shows as the whole length does, with a part of its
// digits left out: the sign where the whole length has it, not between digits and ellipsis.
void TestForm1::shortenedLengthKeepsItsSignInPlace()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, frequency);

    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate(frequency);
    QLineEdit *box = shown.text2();
    QVERIFY(box->text().startsWith(locale.negativeSign()));
    QCOMPARE(box->grab().toImage(), textRunsDrawnApart(box));
    const QString shortened = drawnLeftToRight(box);
    // The whole length as the box draws it where it has room: as one number, as the shortened.
    box->resize(box->width() * 4, box->height());
    const QString whole = drawnLeftToRight(box);

    const qsizetype cut = shortened.indexOf(QChar(0x2026));
    QVERIFY2(cut > 0, qPrintable(shortened));
    QVERIFY2(whole.startsWith(shortened.left(cut)), qPrintable(shortened + " of " + whole));
    QVERIFY2(whole.endsWith(shortened.mid(cut + 1)), qPrintable(shortened + " of " + whole));
}

void TestForm1::lengthDrawsAsOneNumber_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("frequency");

    const QList<std::pair<const char *, QLocale>> locales {
        {"C", QLocale::c()},
        {"ar_EG", QLocale(QLocale::Arabic, QLocale::Egypt)},
        {"ckb_IQ", QLocale(QLocale::CentralKurdish, QLocale::Iraq)},
        {"fa_IR", QLocale(QLocale::Persian, QLocale::Iran)},
        {"he_IL", QLocale(QLocale::Hebrew, QLocale::Israel)},
        {"ur_IN", QLocale(QLocale::Urdu, QLocale::India)},
    };
    const QList<std::pair<const char *, const char *>> frequencies {
        {"negative, whole, with an exponent", "-1e-300"},
        {"negative, shortened, with an exponent", "-3.3e-14"},
        {"negative, shortened, with a negative exponent", "-7e8"},
        {"shortened, with a negative exponent", "7e8"},
        {"negative, its fraction cut", "-7"},
        {"negative, whole", "-468"},
    };
    for (const auto &[name, locale] : locales) {
        for (const auto &[kind, frequency] : frequencies)
            QTest::newRow(qPrintable(QString("%1: %2").arg(name, kind))) << locale << frequency;
    }
}

// A length is drawn as one number, in its locale's digits: its digits, exponent mark and
// exponent left to right, each sign at one end of what it is the sign of, whole or shortened.
// The picture must be that of one such reading forced left to right, pixel for pixel.
void TestForm1::lengthDrawsAsOneNumber()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, frequency);

    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate(frequency);
    QLineEdit *box = shown.text2();
    QVERIFY(!box->hasFocus());
    const QString whole = box->text();
    QStringList readings = readingsOf(whole);
    // Shortened, its first characters, an ellipsis and the exponent, if it has one.
    const QString visible = visibleIn(whole);
    const qsizetype mark = visible.indexOf('e');
    for (qsizetype head = 1; head < visible.size(); ++head) {
        readings << readingsOf(visible.left(head) + QChar(0x2026));
        if (mark > head)
            readings << readingsOf(visible.left(head) + QChar(0x2026) + visible.mid(mark));
    }
    QVERIFY2(drawsAsOneOf(box, readings), qPrintable(whole));
}

void TestForm1::resultReplacesWhatWasTypedThere()
{
    ShownForm shown;
    shown.text2()->setFocus();
    QTest::keyClicks(shown.text2(), " notes");
    shown.calculate("468");
    QCOMPARE(shown.text2()->text(), "1");
}

void TestForm1::noLengthLeavesBothBoxes_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("reason");

    QTest::newRow("empty box") << ""
                               << "is not a number";
    QTest::newRow("letters") << "abc"
                             << "is not a number";
    QTest::newRow("unit typed along") << "14MHz"
                                      << "is not a number";
    QTest::newRow("comma in a point locale") << "14,2"
                                             << "is not a number";
    QTest::newRow("infinity") << "inf"
                              << "is not a number";
    QTest::newRow("not a number") << "nan"
                                  << "is not a number";
    QTest::newRow("markup is shown as typed")
        << "<b>14</b>" << quotedInWarning("<b>14</b>") + " is not a number";
    QTest::newRow("zero") << "0"
                          << "is a frequency of zero";
    QTest::newRow("negative zero") << "-0"
                                   << "is a frequency of zero";
    QTest::newRow("zero with decimals") << "0.000"
                                        << "is a frequency of zero";
    QTest::newRow("too small") << "1e-310"
                               << "is too small a frequency";
    QTest::newRow("too large") << "1e400"
                               << "is too large a frequency: it is beyond the largest number";
}

void TestForm1::noLengthLeavesBothBoxes()
{
    QFETCH(QString, frequency);
    QFETCH(QString, reason);

    ShownForm shown;
    shown.calculate("14");
    const QString previous = shown.text2()->text();

    shown.calculate(frequency);
    QCOMPARE(shown.text2()->text(), previous);
    QCOMPARE(shown.text1()->text(), frequency);

    QMessageBox *warning = shown.warning();
    QVERIFY(warning);
    QTRY_VERIFY(warning->isVisible());
    QCOMPARE(warning->windowTitle(), "Skarvel");
    QCOMPARE(warning->icon(), QMessageBox::Warning);
    QCOMPARE(warning->textFormat(), Qt::PlainText);
    QVERIFY2(warning->text().contains(reason), qPrintable(warning->text()));
    QVERIFY(warning->text().contains(quotedInWarning(frequency)));

    QTest::keyClick(warning, Qt::Key_Return);
    QTRY_VERIFY(!shown.warning());
    QTRY_COMPARE(QApplication::focusWidget(), shown.text1());
    QCOMPARE(shown.text1()->selectedText(), frequency);
    QCOMPARE(shown.text2()->text(), previous);
}

void TestForm1::warningQuotesLongInputShortened()
{
    ShownForm shown;
    const QString pasted = QString(1000, QLatin1Char('x'));
    shown.text1()->setText(pasted);
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QMessageBox *warning = shown.warning();
    QVERIFY(warning);
    QVERIFY(warning->text().size() < 200);
    QVERIFY(warning->text().contains("xxx…\u2069”"));
    warning->accept();
    QCOMPARE(shown.text1()->text(), pasted);
}

void TestForm1::warningQuotesWhatTheBoxShows_data()
{
    QTest::addColumn<QString>("frequency");
    QTest::addColumn<QString>("quote");

    const QString satellite = QString::fromUcs4(U"\U0001F4E1");
    const QString x38(38, QLatin1Char('x'));
    QTest::newRow("multi-line paste") << "1\n4\r\n5"
                                      << "1 4  5";
    QTest::newRow("line and paragraph separators") << "1\u20284\u20295"
                                                   << "1 4 5";
    QTest::newRow("tag characters")
        << QString::fromUcs4(U"1\U000E0041\U000E007F4") << "1\uFFFD\uFFFD4";
    QTest::newRow("bell") << "14\a"
                          << "14\uFFFD";
    QTest::newRow("right-to-left override") << "1\u202E4"
                                            << "1\uFFFD4";
    QTest::newRow("lone surrogate") << QString("14") + QChar(0xD800) << "14\uFFFD";
    // Drawn on the opening quotation mark otherwise.
    QTest::newRow("combining mark first") << "\u0301abc"
                                          << "\u25CC\u0301abc";
    QTest::newRow("combining mark after a letter") << "a\u0301bc"
                                                   << "a\u0301bc";
    const QString family = QString::fromUcs4(U"\U0001F468\u200D\U0001F469\u200D\U0001F467");
    QTest::newRow("emoji joined into one") << family << family;
    QTest::newRow("emoji with a variation selector and a skin tone")
        << QString::fromUcs4(U"\u2764\uFE0F\U0001F44D\U0001F3FD")
        << QString::fromUcs4(U"\u2764\uFE0F\U0001F44D\U0001F3FD");
    QTest::newRow("rainbow flag joined after its variation selector")
        << QString::fromUcs4(U"\U0001F3F3\uFE0F\u200D\U0001F308")
        << QString::fromUcs4(U"\U0001F3F3\uFE0F\u200D\U0001F308");
    // A joiner that joins no emoji is as invisible as any format character, and would hide why
    // the text was refused.
    QTest::newRow("joiner between digits") << "1\u200D4"
                                           << "1\uFFFD4";
    QTest::newRow("joiner after a letter") << "abc\u200D"
                                           << "abc\uFFFD";
    QTest::newRow("joiner between an emoji and a digit")
        << QString::fromUcs4(U"\U0001F4E1\u200D14") << QString::fromUcs4(U"\U0001F4E1\uFFFD14");
    QTest::newRow("astral character kept whole at the cut")
        << x38 + satellite + "yy" << x38 + satellite + "\u2026";
    QTest::newRow("forty characters with an astral one are not cut")
        << x38 + "x" + satellite << x38 + "x" + satellite;
}

void TestForm1::warningQuotesWhatTheBoxShows()
{
    QFETCH(QString, frequency);
    QFETCH(QString, quote);

    ShownForm shown;
    shown.text1()->setText(frequency);
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QVERIFY(shown.warning());
    const QString text = shown.warning()->text();
    QVERIFY2(text.startsWith(sentenceQuoting(quote) + " is not a number"), qPrintable(text));
}

void TestForm1::pointThatMayGroupAsksWhich_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<bool>("asks");

    for (const char *name :
         {"de_DE", "it_IT", "es_ES", "pt_BR", "nl_NL", "da_DK", "tr_TR", "id_ID"})
        QTest::newRow(name) << QLocale(QLatin1String(name)) << true;
    // Their data groups with a no-break space; their people, with a point too.
    for (const char *name : {"de_AT", "pt_PT"})
        QTest::newRow(name) << QLocale(QLatin1String(name)) << true;
    for (const char *name : {"fr_FR", "sv_SE", "de_CH", "en_US"})
        QTest::newRow(name) << QLocale(QLatin1String(name)) << false;
}

// Where the locale's people group digits with a point, "1.296" is 1296 to some and 1.296 to
// others: no length, and a warning with both readings in the locale's spelling. Elsewhere it is
// 1.296.
void TestForm1::pointThatMayGroupAsksWhich()
{
    QFETCH(QLocale, locale);
    QFETCH(bool, asks);

    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate("1.296");
    if (!asks) {
        QVERIFY(!shown.warning());
        QCOMPARE(shown.text2()->text(), locale.toString(468 / 1.296, 'f', 13));
        return;
    }
    QVERIFY(shown.warning());
    QCOMPARE(shown.text2()->text(), "Text2");
    const QString readings
        = QString("could be \u2068%1\u2069 or \u2068%2\u2069 MHz")
              .arg(locale.toString(1.296), locale.toString(1296).remove(locale.groupSeparator()));
    QVERIFY2(shown.warning()->text().contains(readings), qPrintable(shown.warning()->text()));
}

void TestForm1::warningReadsLeftToRight_data()
{
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("frequency");

    const QLocale egyptian(QLocale::Arabic, QLocale::Egypt);
    QTest::newRow("Arabic digits and word") << egyptian << "١٤ ميجاهرتز";
    QTest::newRow("Arabic word, then Latin digits") << egyptian << "مرحبا 14";
    QTest::newRow("Hebrew") << QLocale(QLocale::Hebrew, QLocale::Israel) << "שלום 14";
    QTest::newRow("Latin, then Arabic")
        << QLocale(QLocale::English, QLocale::UnitedStates) << "14 ميجاهرتز";
}

// The sentence is English: as the shown box draws it, it starts at the left with the opening
// quotation mark, the quoted text sits between the marks, and "is not a number" follows them to
// the right, whatever direction the quoted text takes.
void TestForm1::warningReadsLeftToRight()
{
    QFETCH(QLocale, locale);
    QFETCH(QString, frequency);

    QLocale::setDefault(locale);
    ShownForm shown;
    shown.calculate(frequency);
    QVERIFY(shown.warning());
    auto *label = shown.warning()->findChild<QLabel *>(QStringLiteral("qt_msgbox_label"));
    QVERIFY(label);
    DrawnTexts device(label->size());
    drawOn(device, label);
    const auto runs = device.runs();
    const auto at = [&](const QString &part) {
        const auto run
            = std::ranges::find_if(runs, [&](const auto &r) { return r.first.contains(part); });
        return run == runs.end() ? QRectF() : run->second;
    };
    const QRectF opening = at(QStringLiteral("\u201C"));
    const QRectF sentence = at(QStringLiteral("is not a number"));
    QVERIFY2(!opening.isNull() && !sentence.isNull(), qPrintable(device.text()));
    const qreal leftmost = std::ranges::min(
        runs | std::views::transform([](const auto &r) { return r.second.left(); }));
    for (const auto &r : runs)
        qDebug() << r.first << r.second;
    QCOMPARE(opening.left(), leftmost);
    QVERIFY2(opening.left() < label->contentsRect().left() + 4,
             qPrintable(QString("the sentence starts at %1").arg(opening.left())));
    QVERIFY2(sentence.left() > opening.left() && qAbs(sentence.top() - opening.top()) < 1,
             qPrintable(device.text()));
}

void TestForm1::buttonRightAfterStartWarns()
{
    ShownForm shown;
    QVERIFY(shown.activated);
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Space);
    QVERIFY(shown.warning());
    QVERIFY(shown.warning()->text().startsWith(sentenceQuoting("Text1") + " is not a number"));
    QCOMPARE(shown.text2()->text(), "Text2");
    shown.warning()->accept();
}

void TestForm1::hostilePastes_data()
{
    QTest::addColumn<QByteArray>("clipboard"); // text/plain as another program offers it
    QTest::addColumn<QString>("length");       // empty where a warning is due

    QTest::newRow("control character") << QByteArray("14\x07") << QString();
    QTest::newRow("NUL inside") << QByteArray("14\0"
                                              "2",
                                              4)
                                << QString();
    QTest::newRow("invalid UTF-8") << QByteArray("\xff\xfe"
                                                 "14")
                                   << QString();
    // Direction controls show as nothing: around the number they are blanks, inside it they split
    // it.
    // An override before the number reverses how it is drawn: refused, not taken for a blank.
    QTest::newRow("right-to-left override before") << QByteArray("\xe2\x80\xae"
                                                                 "14")
                                                   << QString();
    QTest::newRow("right-to-left mark after")
        << QByteArray("14\xe2\x80\x8f") << "33.42857142857143";
    QTest::newRow("right-to-left override inside") << QByteArray("1\xe2\x80\xae"
                                                                 "4")
                                                   << QString();
    QTest::newRow("arabic-indic digits") << QByteArray("\xd9\xa1\xd9\xa4") << "33.42857142857143";
    QTest::newRow("fullwidth digits")
        << QByteArray("\xef\xbc\x91\xef\xbc\x94") << "33.42857142857143";
}

void TestForm1::hostilePastes()
{
    QFETCH(QByteArray, clipboard);
    QFETCH(QString, length);

    ShownForm shown;
    shown.calculate("7");
    const QString previous = shown.text2()->text();

    auto *offered = new QMimeData;
    offered->setData("text/plain", clipboard);
    QGuiApplication::clipboard()->setMimeData(offered);
    const QString pasted = QGuiApplication::clipboard()->text();
    shown.text1()->setFocus();
    shown.text1()->selectAll();
    QTest::keyClick(shown.text1(), Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(shown.text1()->text(), pasted);

    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QCOMPARE(shown.text1()->text(), pasted);
    QCOMPARE(shown.text2()->text(), length.isEmpty() ? previous : length);
    QCOMPARE(bool(shown.warning()), length.isEmpty());
    if (QMessageBox *warning = shown.warning()) {
        // Nothing the user pasted reaches the message as a control or formatting character,
        // but for the joiner of emoji; the isolates are the message's own, one pair a quote,
        // and so is the mark that starts it.
        QVERIFY(warning->text().startsWith(QChar(0x200E)));
        const QString text = warning->text().mid(1);
        for (const QChar c : text) {
            QVERIFY(c.category() != QChar::Other_Control);
            QVERIFY(c.category() != QChar::Other_Format || c == QChar(0x200D) || c == QChar(0x2068)
                    || c == QChar(0x2069));
        }
        QVERIFY(text.count(QChar(0x2068)) <= 2);
        QCOMPARE(text.count(QChar(0x2068)), text.count(QChar(0x2069)));
        QVERIFY(warning->text().size() < 200);
    }
}

void TestForm1::frequencyIsCalculatedAsDrawn_data()
{
    QTest::addColumn<Qt::LayoutDirection>("direction");
    QTest::addColumn<QLocale>("locale");
    QTest::addColumn<QString>("number");

    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QLocale egyptian(QLocale::Arabic, QLocale::Egypt);
    const QLocale persian(QLocale::Persian, QLocale::Iran);
    const QList<std::pair<QLocale, QString>> numbers {
        {english, "41"},
        {english, "-7"},
        {english, "1.5e-3"},
        {english, "-1.5e-3"},
        {english, "12e+3"},
        {egyptian, "\u0664\u0661"},
        {egyptian, "\u061C-\u0667"},
        {egyptian, "\u0664\u066B\u0666e+\u0663\u0660"},
        {egyptian, "\u061C-\u0664\u066B\u0666e+\u0663\u0660"},
        {egyptian, "\u0664\u066B\u0666e\u061C-\u0663\u0660"},
        {persian, "\u200E\u2212\u06F4\u06F1"},
        {persian, "\u06F4\u066B\u06F6e+\u06F3"},
    };
    for (const auto &[name, direction] : {std::pair("left-to-right window", Qt::LeftToRight),
                                          std::pair("right-to-left window", Qt::RightToLeft)}) {
        for (const auto &[locale, number] : numbers) {
            QTest::newRow(qPrintable(QString("%1, %2: %3").arg(name, locale.name(), number)))
                << direction << locale << number;
        }
    }
}

// A number is calculated only where the box draws it as it is read, whatever marks, embeddings,
// overrides or isolates stand before or after it: one that it draws otherwise is refused with a
// warning that says why, and an override always is. The box's picture must be that of one of
// the number's readings forced left to right exactly where the number is calculated.
void TestForm1::frequencyIsCalculatedAsDrawn()
{
    QFETCH(Qt::LayoutDirection, direction);
    QFETCH(QLocale, locale);
    QFETCH(QString, number);

    QApplication::setLayoutDirection(direction);
    QLocale::setDefault(locale);
    ShownForm shown;
    const QList<QChar> controls {QChar(0x200E), QChar(0x200F), QChar(0x061C), QChar(0x202A),
                                 QChar(0x202B), QChar(0x202C), QChar(0x202D), QChar(0x202E),
                                 QChar(0x2066), QChar(0x2067), QChar(0x2068), QChar(0x2069)};
    QStringList texts {number};
    for (const QChar control : controls)
        texts << control + number << number + control;
    for (const QString &text : texts) {
        shown.text1()->setText(text);
        shown.text2()->setText("Text2");
        QTest::mouseClick(shown.command1(), Qt::LeftButton);
        const bool calculated = shown.text2()->text() != "Text2";
        shown.command1()->setFocus();
        const bool drawnAsRead = drawsAsOneOf(shown.text1(), readingsOf(text));
        const bool override = text.contains(QChar(0x202D)) || text.contains(QChar(0x202E));
        const QString about = QString("%1 (%2): calculated %3, drawn as read %4")
                                  .arg(text, QString::fromLatin1(text.toUtf8().toHex(' ')))
                                  .arg(calculated)
                                  .arg(drawnAsRead);
        QVERIFY2(calculated ? drawnAsRead && !override : override || !drawnAsRead,
                 qPrintable(about));
        if (!calculated) {
            QVERIFY(shown.warning());
            QVERIFY2(shown.warning()->text().contains("is not drawn in the order it is read"),
                     qPrintable(shown.warning()->text()));
        }
    }
}

void TestForm1::tooLongInsertionsAreRefusedWhole_data()
{
    QTest::addColumn<QString>("box");
    QTest::addColumn<QString>("inserted");
    QTest::addColumn<bool>("pasted"); // over all of the box's text; else typed at its end
    QTest::addColumn<bool>("fits");

    const QString frequencyBox = "Text1";
    const QString number = "1.42e4";
    const QString filled = number + QString(32767 - number.size(), ' ');
    QTest::newRow("paste that fills the box") << frequencyBox << filled << true << true;
    // What the box kept of it would read as 14.2 MHz.
    const QString oneTooLong = "14.2" + QString(32766, '0') + "e3";
    QTest::newRow("paste one zero too long") << frequencyBox << oneTooLong << true << false;
    const QString megabyte = "14." + QString(1 << 20, '0');
    QTest::newRow("megabyte paste") << frequencyBox << megabyte << true << false;
    QTest::newRow("number after the first 32767 characters")
        << frequencyBox << QString(32767, ' ') + "14" << true << false;
    QTest::newRow("key typed into a full box") << frequencyBox << QString("0") << false << false;
    QTest::newRow("paste into the result box") << QString("Text2") << filled + "0" << true << false;
}

void TestForm1::tooLongInsertionsAreRefusedWhole()
{
    QFETCH(QString, box);
    QFETCH(QString, inserted);
    QFETCH(bool, pasted);
    QFETCH(bool, fits);

    QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
    ShownForm shown;
    shown.calculate("7");
    auto *edit = shown.control<QLineEdit>(qPrintable(box));
    edit->setFocus();
    if (!pasted) {
        edit->setText("14" + QString(32765, ' '));
        edit->end(false);
    }
    const QString before = edit->text();
    const QString lengthBefore = fits ? "0,03295774647887324" : shown.text2()->text();
    if (pasted) {
        QGuiApplication::clipboard()->setText(inserted);
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_V, Qt::ControlModifier);
    } else {
        QTest::keyClicks(edit, inserted);
    }

    if (fits) {
        QCOMPARE(edit->text(), inserted);
        QTest::qWait(0);
        QVERIFY(!shown.warning());
    } else {
        QCOMPARE(edit->text(), before);
        QTRY_VERIFY(shown.warning() && shown.warning()->isVisible());
        QVERIFY2(shown.warning()->text().contains("holds up to 32.767 characters"),
                 qPrintable(shown.warning()->text()));
        // Dismissed, the warning hands the box back as it was, the cursor where it stood.
        QTest::keyClick(shown.warning(), Qt::Key_Return);
        QTRY_COMPARE(QApplication::focusWidget(), edit);
        QCOMPARE(edit->text(), before);
        QCOMPARE(edit->cursorPosition(), pasted ? before.size() : 32767);
    }
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QCOMPARE(shown.text2()->text(), box == "Text1" && !pasted ? "33,42857142857143" : lengthBefore);
}

void TestForm1::warningLeavesTheWindowInSight_data()
{
    QTest::addColumn<Qt::Corner>("corner"); // of the screen the window is in

    QTest::newRow("top left") << Qt::TopLeftCorner;
    QTest::newRow("top right") << Qt::TopRightCorner;
    QTest::newRow("bottom left") << Qt::BottomLeftCorner;
    QTest::newRow("bottom right") << Qt::BottomRightCorner;
}

void TestForm1::warningLeavesTheWindowInSight()
{
    QFETCH(Qt::Corner, corner);

    ShownForm shown;
    const QRect screen = shown.form.screen()->availableGeometry();
    QRect frame = shown.form.frameGeometry();
    const bool right = corner == Qt::TopRightCorner || corner == Qt::BottomRightCorner;
    const bool bottom = corner == Qt::BottomLeftCorner || corner == Qt::BottomRightCorner;
    frame.moveTo(right ? screen.right() + 1 - frame.width() : screen.left(),
                 bottom ? screen.bottom() + 1 - frame.height() : screen.top());
    shown.form.move(frame.topLeft());
    QTRY_COMPARE(shown.form.frameGeometry(), frame);

    shown.calculate("abc");
    QMessageBox *warning = shown.warning();
    QVERIFY(warning);
    QTRY_VERIFY(warning->isVisible());
    const QRect placed = warning->frameGeometry();
    QVERIFY2(!placed.intersects(frame), qPrintable(QDebug::toString(placed)));
    QVERIFY2(screen.contains(placed), qPrintable(QDebug::toString(placed)));

    // A longer message, in the box already up, still leaves the window in sight.
    shown.calculate(QString(40, 'x'));
    QTRY_VERIFY(!warning->frameGeometry().intersects(frame));
    QVERIFY(screen.contains(warning->frameGeometry()));
}

void TestForm1::oneWarningServesRepeatedFailures()
{
    ShownForm shown;
    shown.calculate("abc");
    shown.calculate("0");
    QCOMPARE(shown.form.findChildren<QMessageBox *>().size(), 1);
    QVERIFY(shown.warning()->text().contains(quotedInWarning("0") + " is a frequency of zero"));
}

// The warning leaves the focus in the frequency box; Escape there closes it, and typing goes on
// where it was, over the selected text.
void TestForm1::escapeInTheWindowClosesTheWarning()
{
    ShownForm shown;
    shown.calculate("abc");
    QTRY_VERIFY(shown.warning() && shown.warning()->isVisible());
    QCOMPARE(QApplication::focusWidget(), shown.text1());
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Escape);
    QTRY_VERIFY(!shown.warning());
    QCOMPARE(QApplication::focusWidget(), shown.text1());
    QCOMPARE(shown.text1()->selectedText(), "abc");
    QTest::keyClick(shown.text1(), '7');
    QTest::mouseClick(shown.command1(), Qt::LeftButton);
    QCOMPARE(shown.text2()->text(), "66.85714285714286");
    // With no warning up, Escape is the window's no more.
    QTest::keyClick(shown.text1(), Qt::Key_Escape);
    QCOMPARE(shown.form.findChildren<QShortcut *>().size(), 0);
}

void TestForm1::aLengthTakesAStaleWarningAway()
{
    ShownForm shown;
    shown.calculate("abc");
    QVERIFY(shown.warning());
    QPointer<QMessageBox> stale = shown.warning();
    shown.calculate("468");
    QCOMPARE(shown.text2()->text(), "1");
    // Closed as a dismissed box is, so it leaves the screen before it is gone.
    QVERIFY2(stale, "deleted while still shown");
    QVERIFY(!stale->isVisible());
    QTRY_VERIFY(!stale);
    QCOMPARE(shown.form.focusWidget(), shown.command1());
}

void TestForm1::windowKeepsItsDrawnSize_data()
{
    QTest::addColumn<QSize>("size");
    QTest::newRow("larger") << QSize(640, 480);
    QTest::newRow("smaller") << QSize(120, 60);
}

// The controls have fixed places, so the window has a fixed size: stretched it is empty space,
// shrunk it hides them.
void TestForm1::windowKeepsItsDrawnSize()
{
    QFETCH(QSize, size);

    ShownForm shown;
    QCOMPARE(shown.form.minimumSize(), QSize(218, 116));
    QCOMPARE(shown.form.maximumSize(), QSize(218, 116));
    const QList<QWidget *> controls = shown.form.findChildren<QWidget *>();
    QList<QRect> before;
    for (const QWidget *control : controls)
        before << control->geometry();

    shown.form.resize(size);
    QCoreApplication::processEvents();
    QCOMPARE(shown.form.size(), QSize(218, 116));
    for (qsizetype i = 0; i < controls.size(); ++i)
        QCOMPARE(controls.at(i)->geometry(), before.at(i));
}

void TestForm1::closingEndsTheEventLoop_data()
{
    QTest::addColumn<bool>("warningShown");
    QTest::newRow("nothing else open") << false;
    QTest::newRow("warning open") << true;
}

void TestForm1::closingEndsTheEventLoop()
{
    QFETCH(bool, warningShown);

    QApplication::setQuitOnLastWindowClosed(true);
    Form1 form;
    form.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form));
    if (warningShown) {
        QTest::mouseClick(form.findChild<QPushButton *>("Command1"), Qt::LeftButton);
        QMessageBox *warning = form.findChild<QMessageBox *>();
        QVERIFY(warning && warning->isVisible());
    }

    // Should the close not end the loop, this ends it with a status that fails the test.
    QTimer::singleShot(5000, qApp, [] { QCoreApplication::exit(1); });
    QTimer::singleShot(0, &form, &QWidget::close);
    QCOMPARE(QApplication::exec(), 0);
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(TestForm1)
#include "tst_form1.moc"
