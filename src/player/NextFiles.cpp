#include "player/NextFiles.h"

#include "player/PositionRules.h"

#include <utility>

namespace quavero {

namespace {
// The output holds up to a fifth of a second ahead of what is heard: files shorter than that
// are all read before the one that sounds has ended, so enough are named past the next for
// 50 ms tracks. The pipeline takes out a file no longer named, so a rename never plays it.
constexpr int kNamedAhead = 8;
}  // namespace

std::vector<std::string> NextFilesAtEnd(const FrmMain& f, const std::string& current, int count) {
    std::vector<std::string> files;
    if (current.empty()) return files;
    // Repeat plays the file once more; its end's handler unticks Repeat, and what follows
    // that play is named then.
    if (f.mnuPlayRepeat.checked()) return {current};
    int selected = f.lstPlaylist.listIndex();
    while (int(files.size()) < count) {
        const NextAtEnd next = NextAtEndOfTrack(false, f.lstPlaylist.count(), selected);
        if (next.kind != NextAtEnd::Kind::Entry) break;
        selected = next.entry;
        std::string playing = f.lstPlaylist.item(next.entry);
        if (playing.empty()) break;
        files.push_back(std::move(playing));
    }
    return files;
}

void NameNextFiles(AppContext& ctx, const std::string& current) {
    ctx.engine.setNextFileNames(NextFilesAtEnd(ctx.main, current, kNamedAhead));
}

}  // namespace quavero
