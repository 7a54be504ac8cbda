// Any lyrics file: read line by line into CR LF text in its encoding, opened through "Do you have lyrics?",
// and written back; the file the user picked is never changed by reading it.

#include "fuzz/FuzzApp.h"

#include "core/TextFile.h"
#include "formats/LyricsFile.h"
#include "formats/OptionsFile.h"

using namespace quavero;

namespace {

// Every line break in the text is CR LF, and it ends with one unless it is empty.
bool OnlyCrLfLineEnds(std::string_view text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '\n') return false;
        if (text[i] == '\r') {
            if (i + 1 >= text.size() || text[i + 1] != '\n') return false;
            ++i;
        }
    }
    return text.empty() || text.ends_with("\r\n");
}

std::string WithoutLineBreaks(std::string_view s) {
    std::string out;
    for (char c : s)
        if (c != '\r' && c != '\n') out += c;
    return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::FuzzApp fx;
    const std::string bytes(reinterpret_cast<const char*>(data), size);
    const std::string lyrics = fx.file("song.txt");
    fuzz::WriteRaw(lyrics, bytes);

    TextEncoding encoding = TextEncoding::Utf8;
    const std::string text = ReadLyricsFile(lyrics, &encoding);
    const DecodedText decoded = DecodeTextFile(bytes);
    FUZZ_CHECK(encoding == decoded.encoding);
    FUZZ_CHECK(OnlyCrLfLineEnds(text));
    FUZZ_CHECK(WithoutLineBreaks(text) == WithoutLineBreaks(decoded.text), "a character was lost");
    FUZZ_CHECK(SplitLines(text).size() == SplitLines(bytes).size());

    // Saving in the file's encoding writes its own bytes back (only its line ends become
    // CR LF) and one CR LF; reading that again gives the text with the one empty line more.
    const std::string saved = fx.file("saved.txt");
    FUZZ_CHECK(WriteLyricsFile(saved, text, encoding) == encoding);
    const std::string written = fuzz::ReadRaw(saved);
    FUZZ_CHECK(WithoutLineBreaks(written) == WithoutLineBreaks(bytes), "a byte was changed");
    FUZZ_CHECK(written.ends_with("\r\n"));
    TextEncoding again = TextEncoding::Utf8;
    FUZZ_CHECK(ReadLyricsFile(saved, &again) == text + "\r\n");
    FUZZ_CHECK(again == encoding);

    // Through the viewer: shown, or refused with a report, and the file left as it was.
    fx.start(kOptionsFileName, OptionsFileBytes({false, true, false}));
    fx.dialogs.answers = {MsgResult::Yes};
    fx.dialogs.willChoose("/music/a.wav");
    fx.dialogs.willChoose(lyrics);
    fx.app->main().mnuFileOpen.click();
    const auto reports = fx.dialogs.errorReports();
    if (reports.empty()) {
        FUZZ_CHECK(fx.app->state().LyricsFilePath == lyrics);
        FUZZ_CHECK(!fx.app->main().mnuFileLyrics.enabled());
    } else {
        FUZZ_CHECK(reports.size() == 1);
        FUZZ_CHECK(reports[0].find("Line too long to show") != std::string::npos, reports[0]);
        FUZZ_CHECK(fx.app->state().LyricsFilePath.empty());
    }
    FUZZ_CHECK(fuzz::ReadRaw(lyrics) == bytes, "the lyrics file was changed");
    return 0;
}
