#include "playlist/PlaylistCommands.h"

#include "core/FileLimits.h"
#include "core/TextFile.h"
#include "formats/PlaylistFile.h"

#include <algorithm>

namespace quavero {

namespace {

std::string PlaylistPath(const AppContext& ctx) { return ctx.dataFile(kPlaylistFileName); }

// A path with a line break would come back as two entries; it is refused before anything
// changes.
bool RefuseMultiLinePath(AppContext& ctx, const std::string& path) {
    if (FitsOnOneLine(path)) return false;
    ctx.dialogs.messageBox(
            "This file cannot be added to the playlist because its path holds "
            "a line break:\r\n" +
                    path,
            "Playlist Functions", MsgButtons::Ok, MsgIcon::Information);
    return true;
}

void Append(AppContext& ctx, const std::string& path) {
    ctx.main.lstPlaylist.addItem(path);
    SavePlaylist(ctx);
}

}  // namespace

int FindEntry(const ListBox& list, const std::string& path) {
    const auto& items = list.items();
    auto it = std::find(items.begin(), items.end(), path);
    return it == items.end() ? -1 : static_cast<int>(it - items.begin());
}

void LoadPlaylist(AppContext& ctx) {
    const std::string path = PlaylistPath(ctx);
    if (!FileExists(path)) return;
    // One reset of the list, however long the file.
    ctx.main.lstPlaylist.setItems(ParsePlaylist(ReadWholeFile(path, kPlaylistFileLimit)));
}

void SavePlaylist(AppContext& ctx) {
    ListBox& list = ctx.main.lstPlaylist;
    WriteFileAtomically(PlaylistPath(ctx), PlaylistBytes(list.items()));
    list.setListIndex(list.count() - 1);
}

void AddEntryIfAbsent(AppContext& ctx, const std::string& path) {
    if (RefuseMultiLinePath(ctx, path)) return;
    ListBox& list = ctx.main.lstPlaylist;
    const int found = FindEntry(list, path);
    if (found >= 0) {
        list.setListIndex(found);
        return;
    }
    Append(ctx, path);
}

void PlaySelectedEntry(AppContext& ctx) {
    FrmMain& f = ctx.main;
    const ListBox& list = f.lstPlaylist;
    if (list.listIndex() < 0 || !ctx.links.OpenMediaFile) return;
    const std::string entry(list.item(list.listIndex()));
    f.OpenFromPlaylist = true;
    f.CommonDialog1.fileName = entry;
    try {
        ctx.links.OpenMediaFile();
    } catch (...) {
        // A failed play must not turn the next File > Open into a replay of this entry:
        // the dialog is shown again and offers no playlist path.
        f.OpenFromPlaylist = false;
        if (f.CommonDialog1.fileName == entry) f.CommonDialog1.fileName.clear();
        throw;
    }
}

StepButtons StepButtonsFor(std::int32_t playState, int count, int selected) {
    const bool active = playState == MediaEngine::kPaused || playState == MediaEngine::kPlaying;
    const bool canStep = active && count >= 2;
    return {canStep && selected != 0, canStep && selected != count - 1};
}

void UpdatePlaylistButtons(AppContext& ctx) {
    FrmMain& f = ctx.main;
    const StepButtons b = StepButtonsFor(ctx.engine.playState(), f.lstPlaylist.count(),
                                         f.lstPlaylist.listIndex());
    f.cmdBack.setEnabled(b.back);
    f.cmdNext.setEnabled(b.next);
}

void FollowPlaylistButtons(AppContext& ctx) {
    Timer& poll = ctx.main.tmrPlaylistBtn;
    const bool ok = ctx.trap.run([&ctx] { UpdatePlaylistButtons(ctx); });
    const int interval = ok ? 0 : kPlaylistButtonsPollMs;
    if (poll.interval() != interval) poll.setInterval(interval);
}

void AddItem(AppContext& ctx) {
    FrmMain& f = ctx.main;
    // Cancel adds nothing, whatever name the dialog still holds.
    if (!ctx.dialogs.showOpen(f.CommonDialog1)) return;
    const std::string path = f.CommonDialog1.fileName;
    if (path.empty()) return;
    if (RefuseMultiLinePath(ctx, path)) return;
    Append(ctx, path);
}

void AddCurrentTrack(AppContext& ctx) {
    if (ctx.state.MediaFilePath.empty()) {
        ctx.dialogs.messageBox("No Track Playing", "Playlist Functions", MsgButtons::Ok,
                               MsgIcon::Information);
        return;
    }
    AddEntryIfAbsent(ctx, ctx.state.MediaFilePath);
}

void RemoveItem(AppContext& ctx) {
    ListBox& list = ctx.main.lstPlaylist;
    const int selected = list.listIndex();
    if (selected < 0) {
        ctx.tell("Please select an item first");
        return;
    }
    // An empty entry is no file's entry, even while no file is open.
    if (!ctx.state.MediaFilePath.empty() && list.item(selected) == ctx.state.MediaFilePath) {
        ctx.tell("Cannot remove currently playing track");
        return;
    }
    list.removeItem(selected);
    SavePlaylist(ctx);
    list.setListIndex(-1);
}

namespace {

// The open file's entry; with none, the last entry is selected and the selection is moved
// past the end, which fails.
int CurrentEntryOrFail(const AppContext& ctx, ListBox& list) {
    const int current = FindEntry(list, ctx.state.MediaFilePath);
    if (current < 0) {
        list.setListIndex(list.count() - 1);
        list.setListIndex(list.count());  // fails
    }
    return current;
}

}  // namespace

// Back and Next step from the open file's entry. Selecting a row past either end fails with
// the list's own "Invalid property value", as a wrong index written by the user would.
void PlayPreviousEntry(AppContext& ctx) {
    ListBox& list = ctx.main.lstPlaylist;
    const int current = CurrentEntryOrFail(ctx, list);
    list.setListIndex(current - 1);
    PlaySelectedEntry(ctx);
}

void PlayNextEntry(AppContext& ctx) {
    ListBox& list = ctx.main.lstPlaylist;
    const int current = CurrentEntryOrFail(ctx, list);
    list.setListIndex(current);
    list.setListIndex(current + 1);  // fails past the last entry
    PlaySelectedEntry(ctx);
}

}  // namespace quavero
