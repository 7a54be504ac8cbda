#include "app/Subsystems.h"
#include "lyrics/Lyrics.h"

namespace quavero {

class Lyrics::Busy {
public:
    // Windows closed before the outermost handler started are no longer on any stack.
    explicit Busy(Lyrics& lyrics) : lyrics_(lyrics) {
        if (lyrics_.busy_++ == 0) lyrics_.retired_.clear();
    }
    ~Busy() { --lyrics_.busy_; }
    Busy(const Busy&) = delete;
    Busy& operator=(const Busy&) = delete;

private:
    Lyrics& lyrics_;
};

Lyrics::Lyrics(AppContext& ctx) : ctx_(ctx) {
    ctx.main.mnuFileLyrics.onClick = handler(&Lyrics::PromptForLyrics);
    // Run by other commands, whose own trap reports a failure.
    ctx.links.PromptForLyrics = [this] {
        Busy busy(*this);
        PromptForLyrics();
    };
    ctx.links.CloseLyricsViewer = [this] {
        Busy busy(*this);
        CloseViewer();
    };
    ctx.links.LyricsViewerOpen = [this] { return ViewerOpen(); };
}

Lyrics::~Lyrics() = default;

std::function<void()> Lyrics::handler(void (Lyrics::*step)()) {
    return [this, step] {
        Busy busy(*this);
        ctx_.trap.run([this, step] { (this->*step)(); });
    };
}

void Lyrics::retire(std::unique_ptr<Form> form) {
    if (form) retired_.push_back(std::move(form));
}

FrmLyrics& Lyrics::viewer() {
    if (viewer_) return *viewer_;
    auto v = std::make_unique<FrmLyrics>(ctx_.host);
    v->mnuFilePrint.onClick = handler(&Lyrics::printCommand);
    v->mnuFileClose.onClick = handler(&Lyrics::closeCommand);
    v->mnuLyricsEdit.onClick = handler(&Lyrics::openEditor);
    v->mnuLyricsExport.onClick = handler(&Lyrics::exportCommand);
    v->mnuLyricsImport.onClick = handler(&Lyrics::importCommand);
    v->mnuLyricsSearch.onClick = handler(&Lyrics::searchCommand);
    v->onUnload = handler(&Lyrics::viewerCloseStep);
    v->onClosed = [this, form = v.get()] {
        if (viewer_.get() == form) retire(std::move(viewer_));
    };
    v->attach();
    viewer_ = std::move(v);
    return *viewer_;
}

void Lyrics::CloseViewer() {
    if (viewer_) viewer_->close();
}

std::unique_ptr<Subsystem> MakeLyrics(AppContext& ctx) { return std::make_unique<Lyrics>(ctx); }

}  // namespace quavero
