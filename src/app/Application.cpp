/*
 * Builds the context around the main window and the services, then hands that one context to each
 * subsystem. The constructor only wires; load() runs the start-up afterwards. Closing the window
 * goes through the EndProgram link, which raises a flag that keeps waiting outside requests from
 * running.
 */
#include "app/Application.h"

#include "app/Startup.h"
#include "context/Subsystems.h"

namespace quavero {

Application::Application(Services s) :
    main_(s.host),
    ctx_{state_,
         main_,
         s.engine,
         s.dialogs,
         s.printer,
         s.shell,
         s.screen,
         s.host,
         std::move(s.folders),
         ErrorTrap(s.dialogs),
         Links{}} {
    ctx_.links.EndProgram = [this, end = std::move(s.endProgram)] {
        // What waited behind a box is dropped: the program ends at once.
        ending_ = true;
        if (end) end();
    };
    ctx_.pictures = s.pictures;
    if (s.post) {
        saver_ = std::make_unique<BackgroundSaver>(std::move(s.post));
        // A borrowed pointer: saver_ keeps ownership.
        ctx_.saver = saver_.get();
    }
    main_.mnuFileExit.onClick = ctx_.trap.wrap([this] { ExitCommand(ctx_); });
    // Closing the main window ends the program at once, without a question.
    main_.onUnload = [this] {
        if (ctx_.links.EndProgram) ctx_.links.EndProgram();
    };
    subsystems_.push_back(MakePlayer(ctx_));
    subsystems_.push_back(MakePositionDisplay(ctx_));
    subsystems_.push_back(MakeSoundControls(ctx_));
    subsystems_.push_back(MakeMessageCommands(ctx_));
    subsystems_.push_back(MakePlaylist(ctx_));
    subsystems_.push_back(MakeOptions(ctx_));
    subsystems_.push_back(MakeLyrics(ctx_));
    subsystems_.push_back(MakeAppearance(ctx_));
    // Runs once the outermost handler has returned, so requests held back during a modal box get
    // their turn here.
    ctx_.trap.setOnIdle([this] {
        if (!ending_) outside_.runWaiting();
    });
}

Application::~Application() = default;

void Application::load() { RunStartup(ctx_); }

void Application::endSession() { main_.close(); }

void Application::commitData() {
    // Without a saver each save was made at once, leaving nothing to wait for.
    if (saver_) saver_->wait();
}

}  // namespace quavero
