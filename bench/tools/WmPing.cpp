// Times a window's thread as a window manager does to find a hung program: sends the window a
// _NET_WM_PING every 50 ms and waits for the program to send it back to the root window, on
// the X server in $DISPLAY.
//
// wmping WINDOW SECONDS
//
// Prints each answer's time in ms ("ms none" for a ping not answered within 10 s), then
// "max MS". Exit status 2 when the window does not take pings.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <thread>

#include <poll.h>

namespace {

using Clock = std::chrono::steady_clock;

double MsSince(Clock::time_point t) {
    return std::chrono::duration<double, std::milli>(Clock::now() - t).count();
}

// Waits for the answer to the ping stamped serial; false after timeoutMs.
bool WaitAnswer(Display* d, Atom protocols, Atom ping, long serial, int timeoutMs) {
    const Clock::time_point began = Clock::now();
    for (;;) {
        while (XPending(d) > 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type == ClientMessage && e.xclient.message_type == protocols &&
                Atom(e.xclient.data.l[0]) == ping && e.xclient.data.l[1] == serial)
                return true;
        }
        const int left = timeoutMs - int(MsSince(began));
        if (left <= 0) return false;
        pollfd fd{ConnectionNumber(d), POLLIN, 0};
        poll(&fd, 1, left);
    }
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: wmping WINDOW SECONDS\n");
        return 64;
    }
    const Window window = std::strtoul(argv[1], nullptr, 0);
    const double seconds = std::atof(argv[2]);
    Display* d = XOpenDisplay(nullptr);
    if (!d) return 2;
    const Window root = DefaultRootWindow(d);
    const Atom protocols = XInternAtom(d, "WM_PROTOCOLS", False);
    const Atom ping = XInternAtom(d, "_NET_WM_PING", False);
    Atom* offered = nullptr;
    int count = 0;
    if (!XGetWMProtocols(d, window, &offered, &count) ||
        std::find(offered, offered + count, ping) == offered + count)
        return 2;
    XFree(offered);
    // The answer is sent to the root window for whoever watches its structure.
    XSelectInput(d, root, StructureNotifyMask);

    double worst = 0;
    const Clock::time_point all = Clock::now();
    for (long serial = 1; MsSince(all) < seconds * 1000; ++serial) {
        XEvent e{};
        e.xclient.type = ClientMessage;
        e.xclient.window = window;
        e.xclient.message_type = protocols;
        e.xclient.format = 32;
        e.xclient.data.l[0] = long(ping);
        e.xclient.data.l[1] = serial;  // the time stamp, which the answer carries back
        e.xclient.data.l[2] = long(window);
        const Clock::time_point sent = Clock::now();
        XSendEvent(d, window, False, NoEventMask, &e);
        XFlush(d);
        if (!WaitAnswer(d, protocols, ping, serial, 10000)) {
            std::printf("none\n");
            std::fflush(stdout);
            worst = std::max(worst, 10000.0);
            continue;
        }
        const double ms = MsSince(sent);
        worst = std::max(worst, ms);
        std::printf("%.0f\n", ms);
        std::fflush(stdout);
        if (ms < 50)
            std::this_thread::sleep_for(std::chrono::duration<double, std::milli>(50 - ms));
    }
    std::printf("max %.0f\n", worst);
    XCloseDisplay(d);
    return 0;
}
