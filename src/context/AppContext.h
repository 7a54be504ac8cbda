#pragma once

#include "context/AppState.h"
#include "context/ErrorReport.h"
#include "context/FrmMain.h"
#include "core/BackgroundSaver.h"
#include "core/Picture.h"
#include "core/ProgramFolders.h"
#include "core/Services.h"
#include "core/UnreadFiles.h"
#include "engine/MediaEngine.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace quavero {

// Calls that cross subsystems. The subsystem that owns an operation fills its entry in when
// it is wired; an entry left empty is an operation this build does not have.
struct Links {
    // Player
    std::function<void()> OpenMediaFile;
    std::function<void(const std::string&)> OpenGivenMediaFile;
    std::function<void()> CloseMediaFile;
    std::function<void()> PlayTrack;
    std::function<void()> StopTrack;
    // Playlist
    std::function<void()> LoadPlaylist;
    std::function<void(const std::string&)> AddEntryIfAbsent;
    // AddEntryIfAbsent for each path in turn, with one save for them all.
    std::function<void(const std::vector<std::string_view>&)> AddEntriesIfAbsent;
    std::function<void()> PlaySelectedEntry;
    // Lyrics
    std::function<void()> PromptForLyrics;
    std::function<void()> CloseLyricsViewer;
    std::function<bool()> LyricsViewerOpen;
    // Ends the program at once: no window runs its closing steps and nothing is written.
    std::function<void()> EndProgram;
};

// What every subsystem works with: the application state, the main window, the services,
// the error trap and the links to the other subsystems.
struct AppContext {
    AppState& state;
    FrmMain& main;
    MediaEngine& engine;
    Dialogs& dialogs;
    Printer& printer;
    ShellService& shell;
    Screen& screen;
    WindowHost* host;
    ProgramFolders folders;
    ErrorTrap trap;
    Links links;
    // The toolkit's picture decoder; without one, pictures are checked by their headers.
    PictureDecoder* pictures = nullptr;
    // The data files a read refused, kept aside before a save writes in their place: every
    // read and save of playlist.dat, options.dat and lyrics goes through it.
    UnreadFiles unread{};
    // Writes long files off the user-interface thread; none: every save is made at once.
    BackgroundSaver* saver = nullptr;

    // A picture of the program's own, e.g. picture("standardPlay.gif").
    std::string picture(const std::string& name) const { return folders.picture(name); }
    // One of the data files, e.g. dataFile(kOptionsFileName).
    std::string dataFile(const std::string& name) const { return folders.dataFile(name); }
    MsgResult ask(const std::string& text, const std::string& title) const {
        return dialogs.messageBox(text, title, MsgButtons::YesNo, MsgIcon::Question);
    }
    // An OK box with no icon and the program's title.
    void tell(const std::string& text) const {
        dialogs.messageBox(text, kAppTitle, MsgButtons::Ok, MsgIcon::None);
    }
};

// A subsystem: wires its handlers onto the windows when made, and lives for the whole run.
class Subsystem {
public:
    virtual ~Subsystem() = default;
};

}  // namespace quavero
