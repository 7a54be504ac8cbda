// Any playlist.dat through start-up's LoadPlaylist, a save and a load again: one entry per
// line, none holding a line break or spaces at its ends, and the saved file reads back as
// the same entries. Reading never changes the file.

#include "fuzz/FuzzApp.h"

#include "core/TextFile.h"
#include "formats/PlaylistFile.h"
#include "playlist/PlaylistCommands.h"

#include <algorithm>
#include <string_view>

using namespace quavero;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static fuzz::FuzzApp fx;
    const std::string bytes(reinterpret_cast<const char*>(data), size);

    fx.start(kPlaylistFileName, bytes);
    AppContext& ctx = fx.app->context();
    FUZZ_CHECK(fx.dialogs.errorReports().empty(), fx.dialogs.errorReports()[0]);
    FUZZ_CHECK(fuzz::ReadRaw(fx.file(kPlaylistFileName)) == bytes, "reading changed the file");

    const std::vector<std::string> entries = fx.app->main().lstPlaylist.items();
    FUZZ_CHECK(entries.size() == SplitLines(bytes).size());
    for (const std::string& e : entries) {
        FUZZ_CHECK(!fuzz::HasLineBreak(e), e);
        FUZZ_CHECK(e.empty() || (e.front() != ' ' && e.back() != ' '), e);
        FUZZ_CHECK(bytes.find(e) != std::string::npos, e);
    }

    // Read in pieces that end anywhere (inside a line, between CR and LF), the same entries.
    PlaylistReader pieces;
    for (std::size_t at = 0, step = 1; at < size; at += step, step = step % 7 + 1)
        pieces.take(std::string_view(bytes).substr(at, step));
    FUZZ_CHECK(pieces.finish() == entries, "read in pieces, the entries differ");

    FUZZ_CHECK(ctx.trap.run([&ctx] { SavePlaylist(ctx); }));
    const std::string saved = fuzz::ReadRaw(fx.file(kPlaylistFileName));
    FUZZ_CHECK(saved == PlaylistBytes(entries));
    fx.app->main().lstPlaylist.setItems({});
    FUZZ_CHECK(ctx.trap.run([&ctx] { LoadPlaylist(ctx); }));
    FUZZ_CHECK(fx.app->main().lstPlaylist.items() == entries, "the saved file reads otherwise");

    // Playing an entry whose file is not there, or an empty line that names none, is a
    // report, never a crash.
    if (!entries.empty()) {
        fx.engine->failLoad = true;
        fx.app->main().lstPlaylist.setListIndex(0);
        fx.app->main().lstPlaylist.dblClick();
        FUZZ_CHECK(fx.dialogs.errorReports().size() == 1);
        FUZZ_CHECK(!fx.app->main().OpenFromPlaylist);
    }
    return 0;
}
