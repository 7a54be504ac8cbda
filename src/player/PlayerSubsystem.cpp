#include "context/EngineFollowers.h"
#include "context/Pictures.h"
#include "context/Subsystems.h"
#include "player/OpenClose.h"
#include "player/Transport.h"

namespace quavero {

namespace {

// Open, close and the transport: the File menu's first items, the picture buttons, the
// Play menu's transport items and the engine's state reports.
class Player final : public Subsystem {
public:
    explicit Player(AppContext& ctx) {
        FrmMain& f = ctx.main;
        const ErrorTrap& trap = ctx.trap;
        ctx.links.OpenMediaFile = [&ctx] { OpenMediaFile(ctx); };
        ctx.links.OpenGivenMediaFile = [&ctx](const std::string& path) {
            OpenGivenMediaFile(ctx, path);
        };
        ctx.links.CloseMediaFile = [&ctx] { CloseMediaFile(ctx); };
        ctx.links.PlayTrack = [&ctx] { PlayTrack(ctx); };
        ctx.links.StopTrack = [&ctx] { StopTrack(ctx); };

        f.mnuFileOpen.onClick = trap.wrap([&ctx] { OpenMediaFile(ctx); });
        f.mnuFileClose.onClick = trap.wrap([&ctx] { CloseMediaFile(ctx); });
        f.mnuPlayPlay.onClick = f.imgPlay.onClick = trap.wrap([&ctx] { PlayTrack(ctx); });
        f.mnuPlayPause.onClick = f.imgPause.onClick = trap.wrap([&ctx] { PauseTrack(ctx); });
        f.mnuPlayStop.onClick = f.imgStop.onClick = trap.wrap([&ctx] { StopTrack(ctx); });
        f.mnuPlayRepeat.onClick = trap.wrap([&ctx] { ToggleRepeat(ctx); });

        struct Button {
            ImageBox& box;
            const char* name;
        };
        for (Button b :
             {Button{f.imgPlay, "Play"}, Button{f.imgPause, "Pause"}, Button{f.imgStop, "Stop"}}) {
            std::string name = b.name;
            ImageBox* box = &b.box;
            box->onMouseDown = trap.wrap([&ctx, box, name] {
                LoadInto(ctx, *box, ButtonPicturePath(ctx, name, PictureState::Down));
            });
            box->onMouseUp = trap.wrap([&ctx, box, name] {
                LoadInto(ctx, *box, ButtonPicturePath(ctx, name, PictureState::Normal));
            });
        }

        // Under the trap only so that the report's wait counts as a running handler: files
        // handed over meanwhile wait until it is dismissed.
        failed_ = ctx.engine.onError.connect(
                [&ctx](const AppError& e) {
                    ctx.trap.run([&ctx, &e] {
                        ErrorReportBox(ctx.dialogs, e.source(), e.number(), e.description());
                    });
                },
                kFollowsAsTransport);
        // First of the engine's followers: a stop resets the buttons and the shown seconds
        // before the position label reads them again.
        stateChange_ = ctx.engine.onPlayStateChange.connect(
                [&ctx](std::int32_t, std::int32_t) {
                    ctx.trap.run([&ctx] { OnEngineStateChange(ctx); });
                },
                kFollowsAsTransport);
    }

private:
    Connection failed_;
    Connection stateChange_;
};

}  // namespace

std::unique_ptr<Subsystem> MakePlayer(AppContext& ctx) { return std::make_unique<Player>(ctx); }

}  // namespace quavero
