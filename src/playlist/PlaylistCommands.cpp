#include "playlist/PlaylistCommands.h"

#include "core/AppError.h"
#include "core/FileLimits.h"
#include "core/TextFile.h"
#include "formats/PlaylistFile.h"

#include <algorithm>
#include <cerrno>
#include <functional>
#include <string_view>
#include <vector>

namespace quavero {

namespace {

std::string PlaylistPath(const AppContext& ctx) { return ctx.dataFile(kPlaylistFileName); }

// A path with a line break would come back as two entries; it is refused before anything
// changes.
bool RefuseMultiLinePath(AppContext& ctx, std::string_view path) {
    if (FitsOnOneLine(path)) return false;
    ctx.dialogs.messageBox(
            "This file cannot be added to the playlist because its path holds "
            "a line break:\r\n" +
                    std::string(path),
            "Playlist Functions", MsgButtons::Ok, MsgIcon::Information);
    return true;
}

// What the program writes it must read back at the next start: an entry that would take
// playlist.dat past its read limit is refused, and nothing after it is added.
void RequireRoomFor(const AppContext& ctx, std::size_t size, std::string_view path,
                    std::size_t notAdded) {
    if (size <= kPlaylistFileLimit) return;
    const std::string others = notAdded > 1 ? " and the " + std::to_string(notAdded - 1) +
                                                      " after it were not added:\r\n"
                                            : " was not added:\r\n";
    throw AppError(kOwnSource, EFBIG,
                   "File too large: " + PlaylistPath(ctx) + " would be " +
                           std::to_string(size - kPlaylistFileLimit) + " bytes over the limit of " +
                           std::to_string(kPlaylistFileLimit) + " bytes, so this file" + others +
                           std::string(path));
}

// The paths of one request by their hashes, in one flat table: a request may name a million,
// and a hash map's node for each was half the time of adding them.
class PathIndex {
public:
    static constexpr std::size_t kNone = static_cast<std::size_t>(-1);

    explicit PathIndex(const std::vector<std::string_view>& paths) :
        paths_(paths), hashes_(paths.size()), first_(paths.size()) {
        std::size_t slots = 16;
        while (slots < 2 * paths.size()) slots <<= 1;
        slots_.assign(slots, kNone);
        for (std::size_t i = 0; i < paths.size(); ++i) {
            hashes_[i] = std::hash<std::string_view>()(paths[i]);
            std::size_t& slot = slots_[slotOf(paths[i], hashes_[i])];
            if (slot == kNone) {
                slot = i;
                ++distinct_;
            }
            first_[i] = slot;
        }
    }
    // The first of the paths equal to paths[i].
    std::size_t firstOf(std::size_t i) const { return first_[i]; }
    std::size_t distinct() const { return distinct_; }
    // The first path equal to the text, or kNone.
    std::size_t find(std::string_view text) const {
        return slots_[slotOf(text, std::hash<std::string_view>()(text))];
    }

private:
    // The slot of the first equal path, or the free slot where it belongs.
    std::size_t slotOf(std::string_view text, std::size_t hash) const {
        const std::size_t mask = slots_.size() - 1;
        for (std::size_t at = hash & mask;; at = (at + 1) & mask) {
            const std::size_t slot = slots_[at];
            if (slot == kNone || (hashes_[slot] == hash && paths_[slot] == text)) return at;
        }
    }

    const std::vector<std::string_view>& paths_;
    std::vector<std::size_t> hashes_;
    std::vector<std::size_t> first_;
    std::vector<std::size_t> slots_;
    std::size_t distinct_ = 0;
};

void Append(AppContext& ctx, const std::string& path) {
    ListBox& list = ctx.main.lstPlaylist;
    RequireRoomFor(ctx, PlaylistFileSize(list.items()) + path.size() + 2, path, 1);
    list.addItem(path);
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
    // Read in pieces straight into the rows; one reset of the list, however long the file.
    PlaylistReader reader;
    try {
        ctx.unread.readInPieces(path, kPlaylistFileLimit,
                                [&reader](std::string_view piece) { reader.take(piece); });
    } catch (...) {
        // The entries read before the failure stay.
        ctx.main.lstPlaylist.setItems(std::move(reader.entries()));
        throw;
    }
    ctx.main.lstPlaylist.setItems(reader.finish());
}

// A long list is written off the user-interface thread, so the command does not wait for it;
// while such a save is under way every later one follows it there, in order.
void SavePlaylist(AppContext& ctx) {
    ListBox& list = ctx.main.lstPlaylist;
    const std::string path = PlaylistPath(ctx);
    ctx.unread.keepBeforeSaving(path);
    if (ctx.saver && (PlaylistFileSize(list.items()) > kSaveAtOnceSize || !ctx.saver->idle())) {
        const ErrorTrap& trap = ctx.trap;
        ctx.saver->save(
                path, [rows = list.items()] { return PlaylistBytes(rows); },
                [&trap](const AppError& e) { trap.run([&e] { throw e; }); });
    } else {
        WriteFileAtomically(path, PlaylistBytes(list.items()));
    }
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

void AddEntriesIfAbsent(AppContext& ctx, const std::vector<std::string>& paths) {
    AddEntriesIfAbsent(ctx, std::vector<std::string_view>(paths.begin(), paths.end()));
}

void AddEntriesIfAbsent(AppContext& ctx, const std::vector<std::string_view>& paths) {
    std::vector<std::string_view> wanted;
    wanted.reserve(paths.size());
    for (const std::string_view path : paths)
        if (!RefuseMultiLinePath(ctx, path)) wanted.push_back(path);
    if (wanted.empty()) return;
    ListBox& list = ctx.main.lstPlaylist;
    // Where each path is first in the list (-1: not there), in one pass over it; equal paths
    // of the request share the place of the first of them.
    const PathIndex index(wanted);
    std::vector<int> at(wanted.size(), -1);
    std::size_t missing = index.distinct();
    int listRow = 0;
    for (auto it = list.items().begin(); missing > 0 && it != list.items().end(); ++it, ++listRow) {
        const std::size_t found = index.find(*it);
        if (found != PathIndex::kNone && at[found] < 0) {
            at[found] = listRow;
            --missing;
        }
    }
    std::size_t size = PlaylistFileSize(list.items());
    // Appended in one change of the list: what follows its changes runs once.
    std::vector<std::string_view> fresh;
    auto append = [&] {
        list.addItems(fresh);
        if (!fresh.empty()) SavePlaylist(ctx);
    };
    int select = -1;
    for (std::size_t k = 0; k < wanted.size(); ++k) {
        const std::string_view path = wanted[k];
        int& row = at[index.firstOf(k)];
        if (row < 0) {
            size += path.size() + 2;
            try {
                RequireRoomFor(ctx, size, path, wanted.size() - k);
            } catch (...) {
                append();
                throw;
            }
            row = list.count() + static_cast<int>(fresh.size());
            fresh.push_back(path);
        }
        select = row;
    }
    append();
    list.setListIndex(select);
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
