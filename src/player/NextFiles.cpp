#include "player/NextFiles.h"

#include "player/PositionRules.h"

#include <utility>

namespace quavero {

namespace {
// playbin reads about a second ahead: a track shorter than that asks for its follower before
// it sounds, so a few are named past the next. The pipeline lets a taken file through only
// while it is still named, so a rename in between costs a gap, never the wrong track.
constexpr int kNamedAhead = 3;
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
