// SPDX-License-Identifier: MIT
// Starts a program and times it from exec to the moment the X server maps its first top-level
// window, watched from outside through the root window's MapNotify events. Then, with the
// window open and the program settled, reports its resident and proportional memory, and ends
// it.   Usage: mapwatch SETTLE_MS PROGRAM [ARGUMENT...]
#include <X11/Xlib.h>

#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

namespace {

using Clock = std::chrono::steady_clock;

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

bool waitForMap(Display *display, Clock::time_point deadline)
{
    pollfd connection {ConnectionNumber(display), POLLIN, 0};
    while (Clock::now() < deadline) {
        while (XPending(display)) {
            XEvent event;
            XNextEvent(display, &event);
            if (event.type == MapNotify && !event.xmap.override_redirect)
                return true;
        }
        poll(&connection, 1, 10);
    }
    return false;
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
    XSelectInput(display, DefaultRootWindow(display), SubstructureNotifyMask);
    XSync(display, False);

    const auto start = Clock::now();
    const pid_t child = fork();
    if (child == 0) {
        execvp(argv[2], argv + 2);
        _exit(127);
    }
    const bool mapped = waitForMap(display, start + std::chrono::seconds(10));
    const auto elapsed = std::chrono::duration<double, std::milli>(Clock::now() - start).count();
    if (!mapped) {
        kill(child, SIGKILL);
        std::fprintf(stderr, "mapwatch: %s mapped no window\n", argv[2]);
        return 1;
    }

    usleep(static_cast<useconds_t>(settleMs) * 1000);
    std::printf("map_ms=%.3f rss_kib=%ld pss_kib=%ld\n", elapsed, smapsField(child, "Rss"),
                smapsField(child, "Pss"));
    kill(child, SIGTERM);
    waitpid(child, nullptr, 0);
    XCloseDisplay(display);
    return 0;
}
