#include "context/EngineFollowers.h"
#include "context/Subsystems.h"
#include "playlist/PlaylistCommands.h"

namespace quavero {

namespace {

// The playlist: its menu, the list's double-click, Back and Next with their timer, and the
// links that start-up, the open and the end of a track use.
class Playlist final : public Subsystem {
public:
    explicit Playlist(AppContext& ctx) {
        FrmMain& f = ctx.main;
        const ErrorTrap& trap = ctx.trap;
        ctx.links.LoadPlaylist = [&ctx] { LoadPlaylist(ctx); };
        ctx.links.AddEntryIfAbsent = [&ctx](const std::string& p) { AddEntryIfAbsent(ctx, p); };
        ctx.links.AddEntriesIfAbsent = [&ctx](const std::vector<std::string_view>& paths) {
            AddEntriesIfAbsent(ctx, paths);
        };
        ctx.links.PlaySelectedEntry = [&ctx] { PlaySelectedEntry(ctx); };

        f.mnuPlaylistAdd.onClick = trap.wrap([&ctx] { AddItem(ctx); });
        f.mnuPlaylistCurrent.onClick = trap.wrap([&ctx] { AddCurrentTrack(ctx); });
        f.mnuPlaylistRemove.onClick = trap.wrap([&ctx] { RemoveItem(ctx); });
        f.lstPlaylist.onDblClick = trap.wrap([&ctx] { PlaySelectedEntry(ctx); });
        f.cmdBack.onClick = trap.wrap([&ctx] { PlayPreviousEntry(ctx); });
        f.cmdNext.onClick = trap.wrap([&ctx] { PlayNextEntry(ctx); });
        // Back and Next follow the engine's reports and the list's changes; their timer asks
        // again only while the engine's state cannot be read.
        f.tmrPlaylistBtn.onTimer = [&ctx] { FollowPlaylistButtons(ctx); };
        f.lstPlaylist.onListChange = [&ctx] { FollowPlaylistButtons(ctx); };
        stateChange_ = ctx.engine.onPlayStateChange.connect(
                [&ctx](std::int32_t, std::int32_t) { FollowPlaylistButtons(ctx); },
                kFollowsAsPlaylist);
        FollowPlaylistButtons(ctx);
    }

private:
    Connection stateChange_;
};

}  // namespace

std::unique_ptr<Subsystem> MakePlaylist(AppContext& ctx) { return std::make_unique<Playlist>(ctx); }

}  // namespace quavero
