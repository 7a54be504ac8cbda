/*
 * Builds an AppError from a GError, its debug text and a file path. A bus message is first
 * unpacked into the same parts, so both entry points word a failure alike.
 */
#include "engine/gst/GstErrorReport.h"

#include <cstring>

namespace quavero::gst {

namespace {

const char* DomainWords(GQuark domain) {
    // The domains are quarks looked up at run time, which a switch could not take as cases.
    if (domain == GST_CORE_ERROR) return "core";
    if (domain == GST_LIBRARY_ERROR) return "library";
    if (domain == GST_RESOURCE_ERROR) return "resource";
    if (domain == GST_STREAM_ERROR) return "stream";
    return g_quark_to_string(domain);
}

// GStreamer's debug text starts with a source location; what follows the first line break is
// the element's own explanation, such as the sound server's answer.
std::string DebugDetail(const gchar* debug) {
    if (!debug) return {};
    const char* nl = std::strchr(debug, '\n');
    if (!nl) return {};
    std::string detail(nl + 1);
    for (char& c : detail) {
        if (c == '\n') c = ' ';
    }
    // Longer text is dropped whole, not cut: 200 bytes pass, 201 give none.
    if (detail.size() > 200) return {};
    return detail;
}

}  // namespace

AppError ErrorFromGError(const GError* err, const gchar* debug, const std::string& path) {
    std::string words = err->message ? err->message : "Unknown GStreamer error";
    const std::string detail = DebugDetail(debug);
    // "Open failed" with debug "x.c(1):\nNo device" and path "/a.ogg" becomes "Open failed (No
    // device): /a.ogg".
    if (!detail.empty() && detail != words) words += " (" + detail + ")";
    if (!path.empty()) words += ": " + path;
    return AppError(std::string("GStreamer (") + DomainWords(err->domain) + ")", err->code, words);
}

AppError ErrorFromMessage(GstMessage* msg, const std::string& path) {
    GError* err = nullptr;
    gchar* debug = nullptr;
    gst_message_parse_error(msg, &err, &debug);
    AppError result = ErrorFromGError(err, debug, path);
    // The parse handed over copies, freed only once the result holds its own strings.
    g_error_free(err);
    g_free(debug);
    return result;
}

}  // namespace quavero::gst
