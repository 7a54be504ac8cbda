#pragma once

// Test doubles for the services the program's logic calls, and a fixture that builds the
// whole application on them in a temporary AppFolder.

#include "app/Application.h"
#include "core/AppError.h"

#include <csignal>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <mutex>
#include <optional>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include <sys/resource.h>

namespace quavero::test {

// An engine that records what it is told and can fail on request. Like the real one, it
// posts its events: each state change, end of media and failure while playing waits in a
// queue until runPosted() delivers it, in the order the real engine posts them, as the event
// loop does between other events. A report stays as it was posted: the handler reads the
// state afresh when it runs. An end or failure posted for media that has been replaced or
// stopped since is dropped, as the real engine drops the messages of an earlier media.
class FakeEngine : public MediaEngine {
public:
    void setFileName(const std::string& path) override {
        calls.push_back("FileName=" + path);
        ++generation_;
        atEnd_ = false;
        file_.clear();
        setState(kClosed);
        if (path.empty()) return;
        if (failLoad)
            throw AppError("GStreamer", 3, "Could not open resource for reading: " + path);
        file_ = path;
        position_ = 0;
        setState(autoStart_ ? kPlaying : kStopped);
    }
    std::string fileName() const override { return file_; }
    // The files named to follow.
    void setNextFileNames(const std::vector<std::string>& files) override { nextFiles = files; }
    std::vector<std::string> nextFiles;
    MediaTags tags() const override { return file_.empty() ? MediaTags{} : fileTags; }
    double duration() const override { return file_.empty() ? 0 : durationSeconds; }
    double currentPosition() const override { return position_; }
    void setCurrentPosition(double s) override {
        calls.push_back("CurrentPosition=" + std::to_string(s));
        position_ = s;
        positionMoved();
    }
    std::int32_t playState() const override {
        if (failState) throw AppError("GStreamer", 5, "the state cannot be read");
        return state_;
    }
    bool autoStart() const override { return autoStart_; }
    void setAutoStart(bool on) override { autoStart_ = on; }
    double rate() const override { return rate_; }
    void setRate(double r) override {
        if (failSet) throw AppError("GStreamer", 1, "refused");
        rate_ = r;
        positionMoved();
    }
    std::int32_t volume() const override { return volume_; }
    void setVolume(std::int32_t v) override { volume_ = v; }
    std::int32_t balance() const override { return balance_; }
    void setBalance(std::int32_t b) override { balance_ = b; }
    bool mute() const override { return mute_; }
    void setMute(bool m) override {
        if (failSet) throw AppError("GStreamer", 1, "refused");
        mute_ = m;
    }
    void play() override {
        calls.push_back("Play");
        if (file_.empty()) return;
        atEnd_ = false;
        setState(kPlaying);
    }
    void pause() override {
        calls.push_back("Pause");
        if (!file_.empty()) setState(kPaused);
    }
    void stop() override {
        calls.push_back("Stop");
        if (!file_.empty()) {
            if (state_ != kStopped) ++generation_;
            atEnd_ = false;
            position_ = 0;
            setState(kStopped);
        }
    }

    // Test controls.
    // The engine's state changes now; its report is posted (unless deliverEvents is false).
    void setState(std::int32_t s) {
        if (s == state_) return;
        std::int32_t old = state_;
        state_ = s;
        if (deliverEvents) post([this, old, s] { onPlayStateChange.notify(old, s); });
    }
    // A seek or a new rate: the position moved other than by playing on; the report is
    // posted.
    void positionMoved() {
        if (deliverEvents) post([this] { onPositionChange.notify(); });
    }
    // The media has played to its end: the end is posted. Delivered while the track still
    // plays, it is told; a handler that neither loads, plays nor stops leaves the track at
    // its end, and the engine then reports stopped.
    void endOfStream() {
        post(forThisMedia([this] {
            if (state_ != kPlaying || atEnd_) return;
            atEnd_ = true;
            const std::uint64_t generation = generation_;
            onEndOfStream.notify(0);
            if (generation == generation_ && atEnd_ && state_ == kPlaying) {
                ++generation_;
                setState(kStopped);
            }
        }));
    }
    // A failure while playing is posted: when delivered, the track stops (its report is
    // posted), then the error is told.
    void failWhilePlaying(const AppError& e) {
        post(forThisMedia([this, e] {
            ++generation_;
            setState(kStopped);
            onError.notify(e);
        }));
    }
    void setPosition(double s) { position_ = s; }
    // Delivers every posted event, and those that handlers post meanwhile, in order.
    void runPosted() {
        while (!posted_.empty()) {
            auto event = std::move(posted_.front());
            posted_.pop_front();
            event();
        }
    }
    std::size_t postedCount() const { return posted_.size(); }

    std::vector<std::string> calls;
    double durationSeconds = 187;
    MediaTags fileTags;  // what every loaded file's tags say
    bool failLoad = false;
    bool failSet = false;
    bool failState = false;
    bool deliverEvents = true;

private:
    void post(std::function<void()> event) { posted_.push_back(std::move(event)); }
    std::function<void()> forThisMedia(std::function<void()> event) {
        return [this, event = std::move(event), generation = generation_] {
            if (generation == generation_) event();
        };
    }

    std::deque<std::function<void()>> posted_;
    std::uint64_t generation_ = 0;  // moves on with every load and every stop of a track
    bool atEnd_ = false;
    std::string file_;
    double position_ = 0;
    std::int32_t state_ = kClosed;
    bool autoStart_ = false;
    double rate_ = 1.0;
    std::int32_t volume_ = -275;
    std::int32_t balance_ = 0;
    bool mute_ = false;
};

// Dialogs that answer from a script and record every box shown. While a box waits, the
// event loop delivers what is posted (eventLoop), and a test may run a function of its own
// "while the box waits", as timer ticks do.
class ScriptedDialogs : public Dialogs {
public:
    struct Box {
        std::string text, title;
        MsgButtons buttons;
        MsgIcon icon;
        bool operator==(const Box&) const = default;
        friend std::ostream& operator<<(std::ostream& out, const Box& b) {
            return out << "{\"" << b.text << "\", \"" << b.title << "\", buttons "
                       << static_cast<int>(b.buttons) << ", icon " << static_cast<int>(b.icon)
                       << "}";
        }
    };

    MsgResult messageBox(const std::string& text, const std::string& title, MsgButtons buttons,
                         MsgIcon icon) override {
        boxes.push_back({text, title, buttons, icon});
        runWhileWaiting();
        if (buttons == MsgButtons::Ok) return MsgResult::Ok;
        if (answers.empty()) return MsgResult::Yes;
        MsgResult r = answers.front();
        answers.pop_front();
        return r;
    }
    std::string inputBox(const std::string& prompt, const std::string& title,
                         const std::string&) override {
        boxes.push_back({prompt, title, MsgButtons::Ok, MsgIcon::None});
        runWhileWaiting();
        std::string r = inputs.empty() ? std::string() : inputs.front();
        if (!inputs.empty()) inputs.pop_front();
        return r;
    }
    bool showOpen(CommonDialog& d) override { return choose(d, "open"); }
    bool showSave(CommonDialog& d) override { return choose(d, "save"); }

    // The next file dialog picks this path; an empty text cancels.
    void willChoose(std::string path) { files.push_back(std::move(path)); }
    std::vector<std::string> errorReports() const {
        std::vector<std::string> out;
        for (const Box& b : boxes)
            if (b.text.rfind("Error Source: ", 0) == 0) out.push_back(b.text);
        return out;
    }

    std::deque<MsgResult> answers;
    std::deque<std::string> inputs;
    std::deque<std::string> files;
    std::vector<Box> boxes;
    std::vector<std::string> dialogsShown;  // "open:Title" or "save:Title"
    std::vector<std::string> offeredNames;
    std::function<void()> whileWaiting;
    std::function<void()> eventLoop;

private:
    void runWhileWaiting() {
        if (eventLoop) eventLoop();
        if (whileWaiting) {
            auto fn = whileWaiting;
            fn();
        }
    }
    // Like the real dialog: a choice replaces the name, a cancel keeps it.
    bool choose(CommonDialog& d, const char* kind) {
        dialogsShown.push_back(std::string(kind) + ":" + d.dialogTitle);
        offeredNames.push_back(d.fileName);
        runWhileWaiting();
        std::string path = files.empty() ? std::string() : files.front();
        if (!files.empty()) files.pop_front();
        if (path.empty()) return false;
        d.fileName = path;
        return true;
    }
};

class FakePrinter : public Printer {
public:
    void setFontSize(double p) override {
        check();
        ops.push_back("FontSize=" + fmt(p));
    }
    void setCurrentX(int u) override {
        check();
        ops.push_back("CurrentX=" + std::to_string(u));
    }
    void setCurrentY(int u) override {
        check();
        ops.push_back("CurrentY=" + std::to_string(u));
    }
    void printLine(const std::string& t) override {
        check();
        ops.push_back("Print:" + t);
    }
    void endDoc() override {
        check();
        ops.push_back("EndDoc");
    }
    bool missing = false;
    std::vector<std::string> ops;

private:
    void check() const {
        if (missing) throw AppError("Printer", 482, "Printer error: no printer is installed");
    }
    static std::string fmt(double p) {
        std::string s = std::to_string(p);
        s.erase(s.find_last_not_of('0') + 1);
        if (!s.empty() && s.back() == '.') s.pop_back();
        return s;
    }
};

class FakeShell : public ShellService {
public:
    int open(const std::string& target) override {
        opened.push_back(target);
        if (fail) throw AppError("Shell", 1, "the desktop service is missing");
        return result;
    }
    int result = 42;
    bool fail = false;
    std::vector<std::string> opened;
};

class FakeScreen : public Screen {
public:
    int widthUnits() const override { return width; }
    int heightUnits() const override { return height; }
    int width = 1280 * 15;
    int height = 1024 * 15;
};

// Copies the program's pictures (GIF, BMP, PNG) into an AppFolder.
inline void CopyPictures(const std::filesystem::path& from, const std::filesystem::path& into) {
    for (const auto& e : std::filesystem::directory_iterator(from)) {
        const auto ext = e.path().extension();
        if (ext == ".gif" || ext == ".bmp" || ext == ".png")
            std::filesystem::copy_file(e.path(), into / e.path().filename(),
                                       std::filesystem::copy_options::overwrite_existing);
    }
}

// A temporary folder removed at the end of the test.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        path_ = std::filesystem::temp_directory_path() /
                ("quavero-test-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(path_);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(path_, ec);
    }
    std::string path() const { return path_.string(); }
    std::string file(const std::string& name) const { return (path_ / name).string(); }
    void write(const std::string& name, const std::string& bytes) const {
        std::ofstream(file(name), std::ios::binary) << bytes;
    }
    std::string read(const std::string& name) const {
        std::ifstream in(file(name), std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }
    bool exists(const std::string& name) const { return std::filesystem::exists(file(name)); }

private:
    std::filesystem::path path_;
};

// While it lives, no file may grow past a few bytes, as on a full disk: writes fail with
// EFBIG (the signal that would end the process is ignored). Works for root too.
class FullDisk {
public:
    FullDisk() {
        std::signal(SIGXFSZ, SIG_IGN);
        ::getrlimit(RLIMIT_FSIZE, &old_);
        rlimit small{4, old_.rlim_max};
        ::setrlimit(RLIMIT_FSIZE, &small);
    }
    ~FullDisk() { ::setrlimit(RLIMIT_FSIZE, &old_); }
    FullDisk(const FullDisk&) = delete;
    FullDisk& operator=(const FullDisk&) = delete;

private:
    rlimit old_{};
};

// The whole application on doubles, in an AppFolder holding copies of the real pictures.
class AppFixture {
public:
    AppFixture() {
        copyPictures();
        dialogs.eventLoop = [this] { engine.runPosted(); };
    }

    // Builds the application and runs the main window's Load.
    Application& start() {
        app_ = std::make_unique<Application>(
                Application::Services{engine, dialogs, printer, shell, screen, host,
                                      folders ? *folders : ProgramFolders(folder.path()),
                                      [this] { ++endedCount; }, pictures,
                                      saveInBackground ? PostToUiThread([this](auto fn) {
                                          std::lock_guard lock(fromSaverMutex_);
                                          fromSaver_.push_back(std::move(fn));
                                      })
                                                       : PostToUiThread{}});
        app_->main().setOuterSize(529 * 15 + 30, 198 * 15 + 400);
        app_->load();
        return *app_;
    }
    Application& app() { return *app_; }
    FrmMain& main() { return app_->main(); }
    AppState& state() { return app_->state(); }
    AppContext& ctx() { return app_->context(); }
    std::string picture(const std::string& name) const { return folder.file(name); }

    // Opens a file through the media dialog; the events the open caused are then delivered.
    void open(const std::string& path) {
        dialogs.willChoose(path);
        main().mnuFileOpen.click();
        runEvents();
    }
    // The event loop's turn after a command: the engine's posted events are delivered.
    void runEvents() {
        engine.runPosted();
        std::deque<std::function<void()>> posted;
        {
            std::lock_guard lock(fromSaverMutex_);
            posted.swap(fromSaver_);
        }
        for (auto& fn : posted) fn();
    }
    // Ends the program as the end of its event loop does: the application goes away.
    void end() { app_.reset(); }
    // Waits for the saves handed to the background, then delivers what they posted.
    void finishSaves() {
        if (ctx().saver) ctx().saver->wait();
        runEvents();
    }

    TempDir folder;
    FakeEngine engine;
    ScriptedDialogs dialogs;
    FakePrinter printer;
    FakeShell shell;
    FakeScreen screen;
    // Set before start() to see the windows the program creates.
    WindowHost* host = nullptr;
    // Set before start() for the installed form's two folders; unset, `folder` is the
    // portable form's AppFolder.
    std::optional<ProgramFolders> folders;
    // Set before start() to check pictures with the toolkit's decoder.
    PictureDecoder* pictures = nullptr;
    int endedCount = 0;
    // Set before start(): long files are saved off this thread, as in the program, and what
    // the saves post back is delivered by runEvents().
    bool saveInBackground = false;

private:
    std::mutex fromSaverMutex_;
    std::deque<std::function<void()>> fromSaver_;
    void copyPictures() { CopyPictures(QUAVERO_ASSET_DIR, folder.path()); }
    std::unique_ptr<Application> app_;
};

}  // namespace quavero::test
