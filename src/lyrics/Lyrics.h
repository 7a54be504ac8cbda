#pragma once

#include "app/AppContext.h"
#include "lyrics/FrmLyrics.h"

#include <functional>
#include <memory>
#include <vector>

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
    bool ViewerOpen() const { return viewer_ != nullptr; }

private:
    // Handlers run inside this: a closed window is kept until the outermost handler ends,
    // since one that closes during a modal wait may still be read when the wait returns.
    class Busy;
    std::function<void()> handler(void (Lyrics::*step)());
    void retire(std::unique_ptr<Form> form);

    // Viewer.
    FrmLyrics& viewer();  // the open viewer, or a new hidden one
    void placeWindows(FrmLyrics& v);
    void dropAnswer();
    void centreMainHorizontally();
    void viewerCloseStep();
    void closeCommand();
    void printCommand();
    void exportCommand();
    void importCommand();
    void searchCommand();

    // Editor.
    void openEditor();
    void editorLoad();
    void editorChange();
    void saveMouseDown();
    void saveMouseUp();
    void saveCommand();
    bool editorQueryUnload();
    void editorUnload();
    void showSave(bool enabled);

    AppContext& ctx_;
    std::unique_ptr<FrmLyrics> viewer_;
    std::unique_ptr<FrmLyricsEdit> editor_;
    bool editsDropped_ = false;
    bool asking_ = false;  // a PromptForLyrics waits for the user
    int busy_ = 0;
    std::vector<std::unique_ptr<Form>> retired_;
};

}  // namespace quavero
