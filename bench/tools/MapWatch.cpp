// Starts a program and times it from exec to the first MapNotify of its window with a given
// title, watching the root window's SubstructureNotify events on the X server in $DISPLAY.
//
// mapwatch --title TITLE [--out FILE] [--exit-on-map] [--hold-ms N] -- PROGRAM [ARGS...]
//
// Prints "pid N", then "map_ms X" and "window ID" once the window maps (and appends X to
// FILE). With --hold-ms it waits N ms more and prints "rss_kb K" (VmRSS). With --exit-on-map
// it then ends the program; otherwise it waits for the program to end, passing SIGTERM and
// SIGINT on.
// Exit status: 0 once the window mapped, 2 when the program ended or 20 s passed before.

#include <X11/Xatom.h>
#include <X11/Xlib.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <string>
#include <thread>

#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

volatile std::sig_atomic_t gChild = 0;

void PassOn(int sig) {
    if (gChild > 0) kill(gChild, sig);
}

double NowMs() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return t.tv_sec * 1e3 + t.tv_nsec / 1e6;
}

std::string TextProperty(Display* d, Window w, Atom property) {
    Atom type = None;
    int format = 0;
    unsigned long count = 0, after = 0;
    unsigned char* data = nullptr;
    if (XGetWindowProperty(d, w, property, 0, 1024, False, AnyPropertyType, &type, &format, &count,
                           &after, &data) != Success ||
        !data)
        return {};
    std::string text(reinterpret_cast<char*>(data), format == 8 ? count : 0);
    XFree(data);
    return text;
}

long RssKb(pid_t pid) {
    std::ifstream status("/proc/" + std::to_string(pid) + "/status");
    std::string key;
    while (status >> key) {
        if (key == "VmRSS:") {
            long kb = 0;
            status >> kb;
            return kb;
        }
        status.ignore(4096, '\n');
    }
    return -1;
}

int Usage() {
    std::fprintf(stderr,
                 "usage: mapwatch --title TITLE [--out FILE] [--exit-on-map] "
                 "[--hold-ms N] -- PROGRAM [ARGS...]\n");
    return 64;
}

}  // namespace

int main(int argc, char** argv) {
    std::string title, out;
    bool exitOnMap = false;
    int holdMs = -1;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--") {
            ++i;
            break;
        }
        if (a == "--exit-on-map") exitOnMap = true;
        else if (a == "--title" && i + 1 < argc) title = argv[++i];
        else if (a == "--out" && i + 1 < argc) out = argv[++i];
        else if (a == "--hold-ms" && i + 1 < argc) holdMs = std::atoi(argv[++i]);
        else return Usage();
    }
    if (i >= argc || title.empty()) return Usage();

    Display* d = XOpenDisplay(nullptr);
    if (!d) {
        std::fprintf(stderr, "mapwatch: cannot open display\n");
        return 3;
    }
    const Atom netWmName = XInternAtom(d, "_NET_WM_NAME", False);
    XSelectInput(d, DefaultRootWindow(d), SubstructureNotifyMask);
    XSync(d, False);

    std::signal(SIGTERM, PassOn);
    std::signal(SIGINT, PassOn);
    const double start = NowMs();
    const pid_t child = fork();
    if (child == 0) {
        close(ConnectionNumber(d));
        execvp(argv[i], argv + i);
        std::perror("mapwatch: exec");
        _exit(127);
    }
    gChild = child;
    std::printf("pid %d\n", child);
    std::fflush(stdout);

    double mapped = -1;
    Window window = None;
    pollfd pfd{ConnectionNumber(d), POLLIN, 0};
    while (mapped < 0 && NowMs() - start < 20000) {
        while (XPending(d) > 0 && mapped < 0) {
            XEvent e;
            XNextEvent(d, &e);
            if (e.type != MapNotify) continue;
            const Window w = e.xmap.window;
            if (TextProperty(d, w, netWmName) == title || TextProperty(d, w, XA_WM_NAME) == title) {
                mapped = NowMs() - start;
                window = w;
            }
        }
        if (mapped >= 0) break;
        int status = 0;
        if (waitpid(child, &status, WNOHANG) == child) {
            std::fprintf(stderr, "mapwatch: the program ended before its window mapped\n");
            return 2;
        }
        poll(&pfd, 1, 20);
    }
    if (mapped < 0) {
        kill(child, SIGKILL);
        waitpid(child, nullptr, 0);
        std::fprintf(stderr, "mapwatch: no window titled \"%s\" mapped\n", title.c_str());
        return 2;
    }
    std::printf("map_ms %.3f\nwindow %lu\n", mapped, window);
    std::fflush(stdout);
    if (!out.empty()) {
        std::ofstream file(out, std::ios::app);
        file << mapped << '\n';
    }
    XCloseDisplay(d);

    if (holdMs >= 0) {
        std::this_thread::sleep_for(std::chrono::milliseconds(holdMs));
        std::printf("rss_kb %ld\n", RssKb(child));
        std::fflush(stdout);
    }
    if (exitOnMap) kill(child, SIGTERM);
    int status = 0;
    while (waitpid(child, &status, 0) < 0 && errno == EINTR) {}
    return 0;
}
