/*
 * Builds the AppErrors for conditions the engine finds itself, pairing a source label, a number
 * and a sentence. Nothing is thrown or kept here: the error is returned by value and the caller
 * throws it. The labels and codes are GStreamer's domains, except for a refused property value,
 * which carries the program's own source. Where a path is given, it ends the words.
 */
#include "engine/EngineErrors.h"

namespace quavero {

using namespace gst_error_code;

AppError InitFailedError(const std::string& words) {
    return AppError("GStreamer (core)", kCoreFailed, words);
}

AppError NoDecoderError() {
    return AppError(
            "GStreamer (core)", kCoreMissingPlugin,
            "GStreamer's uridecodebin or concat element is missing (gstreamer1.0-plugins-base)");
}

AppError NotARegularFileError(const std::string& path) {
    return AppError("GStreamer (resource)", kResourceOpenRead,
                    "Could not open resource for reading: not a regular file (a pipe, "
                    "device or socket): " +
                            path);
}

// Found by CheckLoadable before a pipeline sees the file, yet numbered as a demuxing failure.
AppError DamagedMidiError(std::uint64_t chunkOffset, const std::string& path) {
    return AppError("GStreamer (stream)", kStreamDemux,
                    "The MIDI file is damaged: its chunk at byte " + std::to_string(chunkOffset) +
                            " is longer than the rest of the file: " + path);
}

AppError NoSoundfontError(const std::string& path) {
    return AppError("GStreamer (resource)", kResourceNotFound,
                    "MIDI needs a General MIDI soundfont (.sf2 in /usr/share/sounds/sf2) and "
                    "none is installed (Debian package fluid-soundfont-gm): " +
                            path);
}

AppError MissingPluginError(const std::vector<std::string>& missing, const std::string& path) {
    std::string words = "A GStreamer plug-in this file needs is not installed: ";
    // The separator goes before each item but the first, so {"A", "B"} reads "A, B".
    for (size_t i = 0; i < missing.size(); ++i) words += (i ? ", " : "") + missing[i];
    return AppError("GStreamer (core)", kCoreMissingPlugin, words + ": " + path);
}

AppError StateChangeError(const std::string& words) {
    return AppError("GStreamer (core)", kCoreStateChange, words);
}

// Shares its source and code with other state change failures; only the words tell a timeout
// apart.
AppError PrerollTimeoutError(std::int64_t limitMs, const std::string& path) {
    return StateChangeError("The file did not open within " + std::to_string(limitMs) +
                            " ms: " + path);
}

AppError NoSoundOutputError(const std::vector<std::string>& warnings, const std::string& path) {
    std::string words = "No sound output is available: no sound server or audio device answered";
    // front() on an empty vector is undefined, hence the test.
    if (!warnings.empty()) words += " (" + warnings.front() + ")";
    return AppError("GStreamer (resource)", kResourceOpenWrite, words + ": " + path);
}

// The setters throw this before storing anything, so the old value stays.
AppError InvalidValueError(const std::string& words) {
    return AppError(kOwnSource, runtime_error_number::kInvalidPropertyValue,
                    "Invalid property value: " + words);
}

}  // namespace quavero
