#pragma once

#include "context/AppContext.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quavero {

// The playlist beside the player: lstPlaylist's rows are the entries, saved to playlist.dat
// after every change.

// Fills the list from playlist.dat at start-up; a missing file leaves it empty.
void LoadPlaylist(AppContext& ctx);
// Rewrites playlist.dat from the list, then selects the last entry.
void SavePlaylist(AppContext& ctx);
// Selects the first entry equal to the path, or appends the path and saves.
void AddEntryIfAbsent(AppContext& ctx, const std::string& path);
// AddEntryIfAbsent for each path in turn (the list and its selection end as they would), with
// one pass over the list and one save for them all.
void AddEntriesIfAbsent(AppContext& ctx, const std::vector<std::string_view>& paths);
void AddEntriesIfAbsent(AppContext& ctx, const std::vector<std::string>& paths);

// A playlist.dat up to this size is written at once, within the command (a few
// milliseconds); a longer one is handed to the background saver, when there is one.
inline constexpr std::size_t kSaveAtOnceSize = 1024 * 1024;
// Opens and plays the selected entry, without the file dialog; nothing when none is selected.
void PlaySelectedEntry(AppContext& ctx);
// Back and Next are enabled while a track plays or is paused and the selection allows a step.
struct StepButtons {
    bool back = false;
    bool next = false;
    bool operator==(const StepButtons&) const = default;
};
StepButtons StepButtonsFor(std::int32_t playState, int count, int selected);
void UpdatePlaylistButtons(AppContext& ctx);
// Sets Back and Next now, as their timer's tick does. A state that cannot be read is
// reported, and the timer then asks again at its interval until the state reads again.
void FollowPlaylistButtons(AppContext& ctx);

// The Playlist menu's commands and the two step buttons.
void AddItem(AppContext& ctx);
void AddCurrentTrack(AppContext& ctx);
void RemoveItem(AppContext& ctx);
void PlayPreviousEntry(AppContext& ctx);
void PlayNextEntry(AppContext& ctx);

// The index of the first entry equal to the path (exact, case-sensitive), or -1.
int FindEntry(const ListBox& list, const std::string& path);

}  // namespace quavero
