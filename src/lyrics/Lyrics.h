#pragma once

#include "context/AppContext.h"
#include "context/SecondaryWindow.h"
#include "lyrics/FrmLyrics.h"

#include <functional>

namespace quavero {

// The lyrics viewer and editor: at most one of each, created when a command opens them and
// dropped when they close.
class Lyrics final : public Subsystem {
public:
    explicit Lyrics(AppContext& ctx);
    ~Lyrics() override;

    void PromptForLyrics();
    // Closes the viewer, if there is one; its close step runs.
    void CloseViewer();
    bool viewerOpen() const { return viewer_.form() != nullptr; }

private:
    // A closed window is kept until the outermost handler has returned, since one that
    // closes during a modal wait may still be read when the wait returns.
    std::function<void()> handler(void (Lyrics::*step)());

    // Viewer.
    FrmLyrics& viewer();  // the open viewer, or a new hidden one
    void placeWindows(FrmLyrics& v);
    void dropAnswer();
    void centreMainHorizontally();
    void wireViewer(FrmLyrics& v);
    void viewerCloseStep();
    void closeCommand();
    void printCommand();
    void exportCommand();
    void importCommand();
    void searchCommand();

    // Editor.
    void openEditor();
    void wireEditor(FrmLyricsEdit& e);
    void editorLoad();
    void editorChange();
    void saveMouseDown();
    void saveMouseUp();
    void saveCommand();
    bool editorQueryUnload();
    void editorUnload();
    void showSave(bool enabled);

    AppContext& ctx_;
    SecondaryWindow<FrmLyrics> viewer_;
    SecondaryWindow<FrmLyricsEdit> editor_;
    bool editsDropped_ = false;
    bool asking_ = false;  // a PromptForLyrics waits for the user
};

}  // namespace quavero
