// SPDX-License-Identifier: MIT
// Where Skarvel's start-up goes, timed inside the program: the launcher puts the monotonic time
// just before it starts the program in SKARVEL_LAUNCHED_NS, and this prints how long each step
// of the start took after it, then quits. The program meets the font database and Qt's bridge to
// assistive technology only as it makes its controls; here they are started ahead of the window,
// so that each is timed alone.
#include "form/DesktopScheme.h"
#include "form/Form1.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>

#include <cstdio>
#include <cstdlib>
#include <ctime>

namespace {

double nowMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<double>(now.tv_sec) * 1e3 + static_cast<double>(now.tv_nsec) / 1e6;
}

// When a window is first painted.
class FirstPaint : public QObject
{
public:
    double at = 0;

protected:
    bool eventFilter(QObject *watched, QEvent *event) override
    {
        if (event->type() == QEvent::Paint && at == 0)
            at = nowMs();
        return QObject::eventFilter(watched, event);
    }
};

} // namespace

int main(int argc, char *argv[])
{
    const double entered = nowMs();
    const char *launched = std::getenv("SKARVEL_LAUNCHED_NS");
    const double start = launched ? std::strtod(launched, nullptr) / 1e6 : entered;

    // As the program starts: without the desktop's platform theme.
    DesktopScheme::startWithoutDesktopTheme();
    QApplication app(argc, argv);
    const double applicationBuilt = nowMs();
    QFontDatabase::families();
    const double fontsKnown = nowMs();
    // Qt starts its bridge to assistive technology, on the session bus, at the first change a
    // screen reader could be told of: in the program, the first caption a control is given.
    QAccessible::isActive();
    const double accessibilityStarted = nowMs();
    // As the program does: the window is shown empty, and makes its controls once painted.
    Form1 window(Form1::Controls::AfterFirstPaint);
    FirstPaint firstPaint;
    window.installEventFilter(&firstPaint);
    window.show();
    const double beforeScheme = nowMs();
    DesktopScheme::followAfterFirstFrame(&window);
    const double schemeTaken = nowMs();
    // Its controls are made in one go, in one event's handling.
    while (!window.findChild<QWidget *>(QStringLiteral("Command1")))
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    const double controlsMade = nowMs();
    const double shown = firstPaint.at;

    std::printf("libraries=%.2f application=%.2f fonts=%.2f accessibility=%.2f scheme=%.2f "
                "show=%.2f controls=%.2f painted=%d\n",
                entered - start, applicationBuilt - entered, fontsKnown - applicationBuilt,
                accessibilityStarted - fontsKnown, schemeTaken - beforeScheme,
                shown - accessibilityStarted - (schemeTaken - beforeScheme), controlsMade - shown,
                shown > 0 ? 1 : 0);
    return 0;
}
