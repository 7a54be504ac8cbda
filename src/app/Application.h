#pragma once

#include "app/OutsideRequests.h"
#include "context/AppContext.h"

#include <functional>
#include <memory>
#include <vector>

namespace quavero {

// The composition root: owns the application state, the main window and the subsystems,
// and wires them to the services and to each other.
class Application {
public:
    struct Services {
        MediaEngine& engine;
        Dialogs& dialogs;
        Printer& printer;
        ShellService& shell;
        Screen& screen;
        WindowHost* host = nullptr;
        // Where the pictures and the data files are; a single folder is the portable form's
        // AppFolder.
        ProgramFolders folders;
        std::function<void()> endProgram;
        // The toolkit's picture decoder (none: pictures are checked by their headers).
        PictureDecoder* pictures = nullptr;
        // Hands work to the user-interface thread from another; with it, long files are saved
        // off that thread (none: every save is made at once).
        PostToUiThread post{};
    };

    explicit Application(Services services);
    ~Application();

    FrmMain& main() { return main_; }
    AppContext& context() { return ctx_; }
    AppState& state() { return state_; }
    // Files handed over from outside the windows.
    OutsideRequests& outside() { return outside_; }

    // The main window's Load event, run once at start.
    void load();
    // The session ends (a signal, the desktop's log-out): the program ends as the close box
    // ends it, with no question.
    void endSession();
    // Writes now every save asked so far; asks nothing.
    void commitData();
    // Whether the program has been told to end (also while a box of the start-up waited).
    bool ending() const { return ending_; }

private:
    AppState state_;
    FrmMain main_;
    AppContext ctx_;
    std::vector<std::unique_ptr<Subsystem>> subsystems_;
    OutsideRequests outside_{ctx_};
    bool ending_ = false;
    // Gone first, once every save it was asked for is written.
    std::unique_ptr<BackgroundSaver> saver_;
};

}  // namespace quavero
