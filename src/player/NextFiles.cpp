#include "player/NextFiles.h"

#include "player/PositionRules.h"

namespace quavero {

namespace {
// Enough for a track shorter than what the pipeline reads ahead to be followed in time.
constexpr int kNamedAhead = 3;
}  // namespace

std::vector<std::string> NextFilesAtEnd(const FrmMain& f, const std::string& current, int count) {
    std::vector<std::string> files;
    if (current.empty()) return files;
    bool repeat = f.mnuPlayRepeat.checked();
    int selected = f.lstPlaylist.listIndex();
    std::string playing = current;
    while (int(files.size()) < count) {
        const NextAtEnd next = NextAtEndOfTrack(repeat, f.lstPlaylist.count(), selected);
        if (next.kind == NextAtEnd::Kind::Nothing) break;
        if (next.kind == NextAtEnd::Kind::Again) {
            repeat = false;
        } else {
            selected = next.entry;
            playing = f.lstPlaylist.item(next.entry);
            if (playing.empty()) break;
        }
        files.push_back(playing);
    }
    return files;
}

void NameNextFiles(AppContext& ctx, const std::string& current) {
    ctx.engine.setNextFileNames(NextFilesAtEnd(ctx.main, current, kNamedAhead));
}

}  // namespace quavero
