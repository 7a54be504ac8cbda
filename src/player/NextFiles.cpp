#include "player/NextFiles.h"

#include "player/PositionRules.h"

namespace quavero {

namespace {
// The file after the next is named once the join to the next is heard: named ahead of it, a
// rename in between (Repeat unticked as it plays once more) could leave the pipeline holding
// files taken against the old names.
constexpr int kNamedAhead = 1;
}  // namespace

std::vector<std::string> NextFilesAtEnd(const FrmMain& f, const std::string& current, int count) {
    std::vector<std::string> files;
    // Repeat plays the file once more from its start in the same pipeline, as a Play after its
    // end does; nothing is named past it.
    if (current.empty() || f.mnuPlayRepeat.checked()) return files;
    bool repeat = false;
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
