// SPDX-License-Identifier: MIT
// Starts a program and times it, from exec, to the moment the X server maps its first top-level
// window and to its first frame: the last drawing into that window before it has been still for
// a while, seen through the DAMAGE extension. Both are watched from outside the program, on the
// root window. Then, with the window open and the program settled, reports its memory and the
// platform theme plugin it loaded, if any, and ends it.
//   Usage: mapwatch SETTLE_MS PROGRAM [ARGUMENT...]
#include <X11/Xlib.h>
#include <X11/extensions/Xdamage.h>

#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;
// A frame is complete once nothing has been drawn into the window for this long.
constexpr auto stillness = std::chrono::milliseconds(200);

long smapsField(pid_t pid, const std::string &field)
{
    std::ifstream rollup("/proc/" + std::to_string(pid) + "/smaps_rollup");
    std::string name;
    long kib = 0;
    while (rollup >> name) {
        if (name == field + ":" && rollup >> kib)
            return kib;
    }
    return -1;
}

// The Qt platform theme plugin the program mapped, or "none".
std::string platformTheme(pid_t pid)
{
    std::ifstream maps("/proc/" + std::to_string(pid) + "/maps");
    std::string line;
    while (std::getline(maps, line)) {
        const auto at = line.find("/platformthemes/");
        if (at != std::string::npos)
            return line.substr(at + 16);
    }
    return "none";
}

struct Watch {
    Display *display;
    int damageEvent;
    std::map<Window, Damage> damages; // every new top-level window, from its creation on
    Window mapped = None;
    Clock::time_point mapTime {};
    Clock::time_point lastDrawing {};
};

void handle(Watch &watch, XEvent &event)
{
    if (event.type == CreateNotify && !event.xcreatewindow.override_redirect) {
        watch.damages[event.xcreatewindow.window]
            = XDamageCreate(watch.display, event.xcreatewindow.window, XDamageReportNonEmpty);
    } else if (event.type == MapNotify && !event.xmap.override_redirect && watch.mapped == None) {
        watch.mapped = event.xmap.window;
        watch.mapTime = Clock::now();
    } else if (event.type == watch.damageEvent + XDamageNotify) {
        const auto &notify = reinterpret_cast<XDamageNotifyEvent &>(event);
        XDamageSubtract(watch.display, notify.damage, None, None);
        if (watch.mapped != None && notify.drawable == watch.mapped)
            watch.lastDrawing = Clock::now();
    }
}

// Runs until the window has been mapped and drawn into and then left still, or the deadline.
bool watchUntilStill(Watch &watch, Clock::time_point deadline)
{
    pollfd connection {ConnectionNumber(watch.display), POLLIN, 0};
    while (Clock::now() < deadline) {
        while (XPending(watch.display)) {
            XEvent event;
            XNextEvent(watch.display, &event);
            handle(watch, event);
        }
        if (watch.lastDrawing != Clock::time_point {}
            && Clock::now() - watch.lastDrawing > stillness)
            return true;
        poll(&connection, 1, 5);
    }
    return false;
}

int damageRequest = 0;

// Windows that take no drawing (GTK's input-only ones) refuse a damage object; they are no
// concern of the watch. Any other error is.
int ignoreDamageRefusals(Display *display, XErrorEvent *error)
{
    if (error->request_code == damageRequest && error->error_code == BadMatch)
        return 0;
    char text[256];
    XGetErrorText(display, error->error_code, text, sizeof text);
    std::fprintf(stderr, "mapwatch: X error %s\n", text);
    std::exit(2);
}

double millisecondsSince(Clock::time_point start, Clock::time_point then)
{
    return std::chrono::duration<double, std::milli>(then - start).count();
}

} // namespace

int main(int argc, char *argv[])
{
    if (argc < 3) {
        std::fprintf(stderr, "usage: mapwatch SETTLE_MS PROGRAM [ARGUMENT...]\n");
        return 2;
    }
    const int settleMs = std::atoi(argv[1]);
    Display *display = XOpenDisplay(nullptr);
    if (!display) {
        std::fprintf(stderr, "mapwatch: no X display\n");
        return 2;
    }
    Watch watch {display, 0, {}};
    int damageError = 0;
    if (!XDamageQueryExtension(display, &watch.damageEvent, &damageError)) {
        std::fprintf(stderr, "mapwatch: the X server has no DAMAGE extension\n");
        return 2;
    }
    int damageFirstEvent = 0;
    int damageFirstError = 0;
    XQueryExtension(display, "DAMAGE", &damageRequest, &damageFirstEvent, &damageFirstError);
    XSetErrorHandler(ignoreDamageRefusals);
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        // The program ends with the watch, whatever ends the watch.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    const bool drawn = watchUntilStill(watch, start + std::chrono::seconds(10));
    if (!drawn) {
        kill(child, SIGKILL);
        std::fprintf(stderr, "mapwatch: %s mapped and drew no window\n", argv[2]);
        return 1;
    }

    usleep(static_cast<useconds_t>(settleMs) * 1000);
    std::printf("map_ms=%.3f frame_ms=%.3f rss_kib=%ld private_dirty_kib=%ld pss_kib=%ld "
                "theme=%s\n",
                millisecondsSince(start, watch.mapTime),
                millisecondsSince(start, watch.lastDrawing), smapsField(child, "Rss"),
                smapsField(child, "Private_Dirty"), smapsField(child, "Pss"),
                platformTheme(child).c_str());
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}
