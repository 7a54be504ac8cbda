#include "ui/WindowFrame.h"

#include <xcb/xcb.h>
#include <QGuiApplication>
#include <QWidget>
#include <chrono>
#include <cstring>
#include <map>
#include <memory>
#include <thread>
#include <vector>

namespace quavero {

namespace {

// Long enough for a busy manager, short enough that a silent one costs little.
constexpr auto kAnswerWait = std::chrono::milliseconds(500);

xcb_atom_t Atom(xcb_connection_t* c, const char* name) {
    auto cookie = xcb_intern_atom(c, 0, static_cast<uint16_t>(std::strlen(name)), name);
    std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
            xcb_intern_atom_reply(c, cookie, nullptr), &std::free);
    return reply ? reply->atom : static_cast<xcb_atom_t>(XCB_ATOM_NONE);
}

// The 32-bit values of a window's property, empty when it has none.
std::vector<uint32_t> Cardinals(xcb_connection_t* c, xcb_window_t w, xcb_atom_t property,
                                xcb_atom_t type, uint32_t count) {
    auto cookie = xcb_get_property(c, 0, w, property, type, 0, count);
    std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
            xcb_get_property_reply(c, cookie, nullptr), &std::free);
    if (!reply || reply->format != 32) return {};
    const auto* v = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    const int n = xcb_get_property_value_length(reply.get()) / 4;
    return std::vector<uint32_t>(v, v + n);
}

bool ManagerAnswersFrameRequests(xcb_connection_t* c, xcb_window_t root, xcb_atom_t request) {
    const xcb_atom_t supported = Atom(c, "_NET_SUPPORTED");
    for (uint32_t a : Cardinals(c, root, supported, XCB_ATOM_ATOM, 4096))
        if (a == request) return true;
    return false;
}

QMargins AskFrame(QWidget* window) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    if (!x11 || QGuiApplication::platformName() != QLatin1String("xcb")) return {};
    xcb_connection_t* c = x11->connection();
    if (!c) return {};
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(c)).data;
    const xcb_atom_t request = Atom(c, "_NET_REQUEST_FRAME_EXTENTS");
    if (!screen || !ManagerAnswersFrameRequests(c, screen->root, request)) return {};

    // A stand-in window of the same kind, with the same type and decoration hints: the
    // window itself stays uncreated, so the toolkit still places it by its frame when shown.
    QWidget probe(nullptr, window->windowFlags());
    // Fixed in size as every window of the program, so it gets no resize handle either.
    probe.setFixedSize(window->sizeHint().expandedTo(QSize(1, 1)));
    const auto win = static_cast<xcb_window_t>(probe.winId());
    const xcb_atom_t extents = Atom(c, "_NET_FRAME_EXTENTS");
    xcb_client_message_event_t ev{};
    ev.response_type = XCB_CLIENT_MESSAGE;
    ev.format = 32;
    ev.window = win;
    ev.type = request;
    xcb_send_event(c, 0, screen->root,
                   XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&ev));
    xcb_flush(c);

    const auto until = std::chrono::steady_clock::now() + kAnswerWait;
    do {
        const auto v = Cardinals(c, win, extents, XCB_ATOM_CARDINAL, 4);
        if (v.size() == 4)  // left, right, top, bottom
            return QMargins(static_cast<int>(v[0]), static_cast<int>(v[2]), static_cast<int>(v[1]),
                            static_cast<int>(v[3]));
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    } while (std::chrono::steady_clock::now() < until);
    return {};
}

}  // namespace

QMargins ExpectedFrame(QWidget* window) {
    if (!window->isWindow()) return {};
    // Windows of one kind get one frame; ask once per kind.
    static std::map<int, QMargins> known;
    const int kind = static_cast<int>(window->windowFlags());
    auto it = known.find(kind);
    if (it == known.end()) it = known.emplace(kind, AskFrame(window)).first;
    return it->second;
}

}  // namespace quavero
