// SPDX-License-Identifier: MIT
// Where Skarvel's start-up goes, timed inside the program: the launcher puts the monotonic time
// just before it starts the program in SKARVEL_LAUNCHED_NS, and this prints how long each step
// of the start took after it, in the order the program takes them, then quits.
#include "form/Form1.h"

#include <QAccessible>
#include <QApplication>
#include <QFontDatabase>
#include <QTest>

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

} // namespace

int main(int argc, char *argv[])
{
    const double entered = nowMs();
    const char *launched = std::getenv("SKARVEL_LAUNCHED_NS");
    const double start = launched ? std::strtod(launched, nullptr) / 1e6 : entered;

    QApplication app(argc, argv);
    const double applicationBuilt = nowMs();
    QFontDatabase::families();
    const double fontsKnown = nowMs();
    // Qt starts its bridge to assistive technology, on the session bus, at the first change a
    // screen reader could be told of: in the program, the first caption a control is given.
    QAccessible::isActive();
    const double accessibilityStarted = nowMs();
    Form1 window;
    const double windowBuilt = nowMs();
    window.show();
    const bool exposed = QTest::qWaitForWindowExposed(&window);
    const double shown = nowMs();

    std::printf("libraries=%.2f application=%.2f fonts=%.2f accessibility=%.2f window=%.2f "
                "show=%.2f exposed=%d\n",
                entered - start, applicationBuilt - entered, fontsKnown - applicationBuilt,
                accessibilityStarted - fontsKnown, windowBuilt - accessibilityStarted,
                shown - windowBuilt, exposed ? 1 : 0);
    return 0;
}
