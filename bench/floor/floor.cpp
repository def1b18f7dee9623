// SPDX-License-Identifier: MIT
// The floor for start-up benchmarks: the calculator's five controls drawn with bare Xlib, no
// toolkit, no fonts beyond the server's own. It does nothing but show itself until closed.
#include <X11/Xlib.h>
#include <X11/Xutil.h>

#include <cstring>

namespace {

// A framed box is filled white and outlined in black; an unframed one is only text on the window's
// background.
struct Box {
    int left, top, width, height;
    const char *text;
    bool framed;
};

// The same places, in pixels, as the real window.
constexpr Box controls[] = {
    {24, 8, 89, 17, "Frequency MHz", false}, {24, 24, 89, 25, "Text1", true},
    {152, 16, 57, 25, "Calculate", true},    {24, 64, 121, 17, "Dipole Length in feet", false},
    {24, 80, 89, 25, "Text2", true},
};

// Repaints all the controls whatever part was exposed, as the caller passes no area.
void draw(Display *display, Window window, GC gc)
{
    for (const Box &box : controls) {
        if (box.framed) {
            XSetForeground(display, gc, WhitePixel(display, DefaultScreen(display)));
            XFillRectangle(display, window, gc, box.left, box.top, box.width, box.height);
            XSetForeground(display, gc, BlackPixel(display, DefaultScreen(display)));
            // Xlib outlines reach one pixel past the given size, so the minus one keeps the border
            // on the fill: Text1, 89 wide at 24, spans columns 24 to 112.
            XDrawRectangle(display, window, gc, box.left, box.top, box.width - 1, box.height - 1);
        }
        XSetForeground(display, gc, BlackPixel(display, DefaultScreen(display)));
        // The y given to Xlib is the text's baseline, not its top: for Text1, 24 + 25 - 6 = 43.
        XDrawString(display, window, gc, box.left + 3, box.top + box.height - 6, box.text,
                    static_cast<int>(std::strlen(box.text)));
    }
}

} // namespace

int main()
{
    Display *display = XOpenDisplay(nullptr);
    if (!display)
        return 1;
    const int screen = DefaultScreen(display);
    const Window window = XCreateSimpleWindow(display, RootWindow(display, screen), 0, 0, 218, 116,
                                              0, BlackPixel(display, screen), 0xf0f0f0);
    XStoreName(display, window, "Skarvel floor");
    Atom deleteWindow = XInternAtom(display, "WM_DELETE_WINDOW", False);
    // Asks the window manager to send a message on close instead of cutting the connection, so the
    // loop can end normally.
    XSetWMProtocols(display, window, &deleteWindow, 1);
    // Selected before mapping, or the first Expose could be missed and the window stay blank.
    XSelectInput(display, window, ExposureMask);
    GC gc = XCreateGC(display, window, 0, nullptr);
    XMapWindow(display, window);

    for (;;) {
        XEvent event;
        XNextEvent(display, &event);
        // The count tells how many Expose events still follow, so a batch is drawn once, at its
        // last.
        if (event.type == Expose && event.xexpose.count == 0)
            draw(display, window, gc);
        if (event.type == ClientMessage
            && static_cast<Atom>(event.xclient.data.l[0]) == deleteWindow)
            break;
    }
    XFreeGC(display, gc);
    XCloseDisplay(display);
    return 0;
}
