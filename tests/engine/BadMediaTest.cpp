// Bad media through File > Open and the playlist with the real engine: every case ends in a
// report in words or in a file that plays to its end, never in a crash or a hang, and the
// window is left as the rules say. A table of what the user saw is printed at the end.

#include "support/EngineSupport.h"

#include "formats/PlaylistFile.h"
#include "formats/TimeText.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <random>
#include <sstream>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// The media of every case, made once.
class BadMediaFiles {
public:
    static BadMediaFiles& get() {
        static BadMediaFiles files;
        return files;
    }
    std::string path(const std::string& name) const { return dir_.file(name); }
    std::string bytes(const std::string& name) const { return dir_.read(name); }
    void write(const std::string& name, const std::string& b) const { dir_.write(name, b); }

private:
    BadMediaFiles() {
        gst_init(nullptr, nullptr);
        EncodeTone(1.0, kWavEncoder, path("good.wav"));
        EncodeTone(1.0, kMp3Encoder, path("good.mp3"));
        EncodeTone(1.0, kWmaEncoder, path("good.wma"));
        EncodeTone(3.0, kWavEncoder, path("long.wav"));
        // Not sound at all: a picture and a video without sound, under a sound's name.
        Encode("videotestsrc num-buffers=1 ! pngenc ! filesink location=\"" + path("picture.wav") +
               "\"");
        Encode("videotestsrc num-buffers=30 ! x264enc ! mp4mux ! filesink location=\"" +
               path("silent-video.wav") + "\"");
        dir_.write("good.mid", MidiNote());
    }
    TempDir dir_;
};

// What one case showed the user.
struct Row {
    std::string name;
    std::string outcome;  // the report's source, number and words, or how the file played
    double ms = 0;        // from the command to its end (report shown, or file shown)
    std::string state;    // the window afterwards
};

std::vector<Row>& Table() {
    static std::vector<Row> rows;
    return rows;
}

void PrintTable() {
    std::cout << "\n[ bad media ] case | what the user saw | ms to it | window afterwards\n";
    for (const Row& r : Table())
        std::cout << "[ bad media ] " << r.name << " | " << r.outcome << " | " << std::fixed
                  << std::setprecision(0) << r.ms << " | " << r.state << "\n";
    std::cout.flush();
}

struct ReportParts {
    std::string source, number, words;
};

ReportParts Parse(const std::string& box) {
    // "Error Source: S\r\nError Number: N\r\nError Description: \r\nWORDS"
    ReportParts p;
    const auto a = box.find("\r\n");
    const auto b = box.find("\r\n", a + 2);
    const auto c = box.find("\r\n", b + 2);
    p.source = box.substr(14, a - 14);
    p.number = box.substr(a + 2 + 14, b - a - 2 - 14);
    p.words = box.substr(c + 2);
    return p;
}

std::string OneLine(std::string s) {
    for (char& ch : s)
        if (ch == '\r' || ch == '\n') ch = ' ';
    return s;
}

class BadMediaTest : public ::testing::Test {
protected:
    static void TearDownTestSuite() { PrintTable(); }

    BadMediaFiles& files = BadMediaFiles::get();
    RealEngineApp fx;
    FrmMain& f() { return fx.main(); }

    void SetUp() override {
        fx.start();
        // A good file first: a failed open keeps its path as the open file's.
        fx.open(files.path("good.wav"));
        ASSERT_TRUE(fx.dialogs.errorReports().empty());
        fx.dialogs.boxes.clear();
    }

    bool noFileLook() {
        return !f().imgPlay.enabled() && !f().imgPause.enabled() && !f().imgStop.enabled() &&
               !f().mnuPlayPlay.enabled() && !f().mnuPlayPause.enabled() &&
               !f().mnuPlayStop.enabled();
    }
    bool stoppedLook() {
        return f().imgPlay.enabled() && !f().imgPause.enabled() && !f().imgStop.enabled();
    }

    // Runs the command, then checks and records what followed. A file that opens is played
    // to its end (with `whilePlaying` run once it has played a little).
    void run(const std::string& name, const std::string& path, const std::function<void()>& command,
             const std::function<void()>& whilePlaying = {}) {
        SCOPED_TRACE(name);
        const std::string before = fx.app.state().MediaFilePath;
        const auto t0 = Clock::now();
        command();
        const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
        const auto reports = fx.dialogs.errorReports();
        Row row{name, "", ms, ""};
        if (!reports.empty()) {
            ASSERT_EQ(reports.size(), 1u) << reports[1];
            const ReportParts p = Parse(reports[0]);
            row.outcome = p.source + " " + p.number + ": " + OneLine(p.words);
            EXPECT_FALSE(p.source.empty());
            EXPECT_NE(p.number, "0");
            EXPECT_NE(p.words.find(path), std::string::npos) << "the report names the file";
            EXPECT_GT(p.words.size(), path.size() + 10) << "the report says why in words";
            // The rules for an open the engine refused.
            EXPECT_EQ(f().lblOpenFile.caption(), "Currently Open File: " + path);
            EXPECT_EQ(fx.app.state().MediaFilePath, before);
            EXPECT_TRUE(noFileLook());
            EXPECT_FALSE(f().mnuFileClose.enabled());
            EXPECT_EQ(fx.engine.playState(), MediaEngine::kClosed);
            EXPECT_FALSE(f().OpenFromPlaylist);
            row.state = "no-file look, Close disabled, open file still " +
                        fs::path(before).filename().string();
        } else {
            // Opened: the file's duration and the ready (or, from the playlist, playing)
            // look; then it must play to its end.
            EXPECT_EQ(fx.app.state().MediaFilePath, path);
            EXPECT_EQ(f().lblDuration.caption(), "Duration: " + DurationText(fx.engine.duration()));
            EXPECT_TRUE(f().mnuFileClose.enabled());
            EXPECT_TRUE(f().imgPlay.enabled() || f().imgPause.enabled());
            if (fx.engine.playState() != MediaEngine::kPlaying) f().imgPlay.click();
            if (whilePlaying) {
                fx.pumpUntil([] { return false; }, 300ms);
                whilePlaying();
            }
            const bool ended = fx.pumpUntil(
                    [&] { return fx.engine.playState() != MediaEngine::kPlaying; }, 20s);
            EXPECT_TRUE(ended) << "the file did not end";
            const auto later = fx.dialogs.errorReports();
            std::ostringstream out;
            out << "opened, " << f().lblDuration.caption() << ", ";
            if (!later.empty()) {
                const ReportParts p = Parse(later[0]);
                out << "then report " << p.source << " " << p.number << ": " << OneLine(p.words);
            } else {
                out << (fx.engine.playState() == MediaEngine::kStopped ? "played to its end"
                                                                       : "closed while playing");
            }
            row.outcome = out.str();
            // A track at its end is stopped and shows the stopped look.
            EXPECT_EQ(fx.engine.playState(), MediaEngine::kStopped);
            EXPECT_TRUE(stoppedLook());
            row.state = stoppedLook() ? "stopped look, file open" : "look does not match";
        }
        Table().push_back(row);

        // The program goes on working: a good file opens and plays.
        fx.dialogs.boxes.clear();
        fx.open(files.path("good.wav"));
        EXPECT_TRUE(fx.dialogs.errorReports().empty());
        EXPECT_EQ(fx.app.state().MediaFilePath, files.path("good.wav"));
        EXPECT_TRUE(stoppedLook());
    }

    void runOpen(const std::string& name, const std::string& path) {
        run(name, path, [&] { fx.open(path); });
    }
};

std::string Random(std::size_t n, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(n, '\0');
    for (char& c : s) c = static_cast<char>(rng());
    return s;
}

TEST_F(BadMediaTest, EmptyFilesOfEachFormat) {
    for (const char* ext : {"wav", "mp3", "wma", "mid"}) {
        const std::string name = std::string("empty.") + ext;
        files.write(name, "");
        runOpen("zero bytes ." + std::string(ext), files.path(name));
    }
}

TEST_F(BadMediaTest, FilesCutShort) {
    struct Cut {
        const char* source;
        std::vector<std::size_t> at;  // bytes kept; 0 means half
    };
    for (const Cut& c : {Cut{"good.wav", {12, 44, 1000, 0}}, Cut{"good.mp3", {4, 100, 0}},
                         Cut{"good.wma", {16, 100, 3000, 0}}, Cut{"good.mid", {10, 20, 0}}}) {
        const std::string whole = files.bytes(c.source);
        const std::string ext = fs::path(c.source).extension().string();
        for (std::size_t at : c.at) {
            const std::size_t keep = at ? at : whole.size() / 2;
            const std::string name = "cut" + std::to_string(keep) + ext;
            files.write(name, whole.substr(0, keep));
            runOpen(ext + " cut to " + std::to_string(keep) + " of " +
                            std::to_string(whole.size()) + " bytes",
                    files.path(name));
        }
    }
}

TEST_F(BadMediaTest, RandomBytesAndTextUnderMediaNames) {
    unsigned seed = 1;
    for (const char* ext : {"wav", "mp3", "wma", "mid"}) {
        const std::string name = std::string("random.") + ext;
        files.write(name, Random(4096, seed++));
        runOpen("4 KiB of random bytes ." + std::string(ext), files.path(name));
    }
    files.write("notes.mp3", "These are my notes, not music.\r\nSecond line.\r\n");
    runOpen("a text file named .mp3", files.path("notes.mp3"));
}

// A file with no sound in it gets the report any unreadable file gets; no video element is
// ever made for it (a video sink plugged for a picture has crashed players).
TEST_F(BadMediaTest, FilesThatHoldNoSound) {
    runOpen("a PNG picture named .wav", files.path("picture.wav"));
    runOpen("an H.264 video without sound named .wav", files.path("silent-video.wav"));
    // At the end of a track the playlist goes on to the picture by itself.
    f().lstPlaylist.setItems({files.path("good.wav"), files.path("picture.wav")});
    f().lstPlaylist.setListIndex(0);
    fx.dialogs.boxes.clear();
    run("end of track advancing to a picture", files.path("picture.wav"), [&] {
        f().lstPlaylist.dblClick();
        fx.pumpUntil([&] { return !fx.dialogs.errorReports().empty(); }, 10s);
    });
}

TEST_F(BadMediaTest, HeadersThatLie) {
    // A WAV whose RIFF and data sizes claim 4 GiB, with one second of sound.
    std::string wav = files.bytes("good.wav");
    ASSERT_EQ(wav.compare(0, 4, "RIFF"), 0);
    const auto data = wav.find("data");
    ASSERT_NE(data, std::string::npos);
    for (std::size_t i = 0; i < 4; ++i) {
        wav[4 + i] = '\xFF';
        wav[data + 4 + i] = i == 0 ? '\xF0' : '\xFF';
    }
    files.write("huge.wav", wav);
    runOpen("WAV header claims 4 GiB", files.path("huge.wav"));

    // A MIDI whose track claims 4 GiB, and one whose track ends inside its events.
    std::string midi = MidiNote();
    for (std::size_t i = 18; i < 22; ++i) midi[i] = '\xFF';
    files.write("longtrack.mid", midi);
    runOpen("MIDI track length 4 GiB", files.path("longtrack.mid"));
    midi = MidiNote();
    midi[21] = 5;
    files.write("shorttrack.mid", midi);
    runOpen("MIDI track length too short", files.path("shorttrack.mid"));
}

TEST_F(BadMediaTest, ThingsThatAreNotFiles) {
    fs::create_directories(files.path("folder.mp3"));
    runOpen("a directory named x.mp3", files.path("folder.mp3"));
    const std::string fifo = files.path("pipe.mp3");
    ::unlink(fifo.c_str());
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0644), 0);
    runOpen("a FIFO named x.mp3", fifo);
    const std::string mem = files.path("mem.mp3");
    ::unlink(mem.c_str());
    ASSERT_EQ(::symlink("/proc/self/mem", mem.c_str()), 0);
    runOpen("x.mp3 linked to /proc/self/mem (reads fail)", mem);
    runOpen("a file that is not there", files.path("missing.mp3"));
}

TEST_F(BadMediaTest, FilesChangedWhilePlaying) {
    const std::string gone = files.path("deleted.wav");
    fs::copy_file(files.path("long.wav"), gone, fs::copy_options::overwrite_existing);
    run(
            "a WAV deleted while it plays", gone, [&] { fx.open(gone); },
            [&] { ASSERT_EQ(::unlink(gone.c_str()), 0); });

    const std::string cut = files.path("truncated.wav");
    fs::copy_file(files.path("long.wav"), cut, fs::copy_options::overwrite_existing);
    run(
            "a WAV truncated to 100 bytes while it plays", cut, [&] { fx.open(cut); },
            [&] { ASSERT_EQ(::truncate(cut.c_str(), 100), 0); });

    const std::string mp3 = files.path("truncated.mp3");
    fs::copy_file(files.path("good.mp3"), mp3, fs::copy_options::overwrite_existing);
    run(
            "an MP3 truncated to 0 bytes while it plays", mp3, [&] { fx.open(mp3); },
            [&] { ASSERT_EQ(::truncate(mp3.c_str(), 0), 0); });
}

TEST_F(BadMediaTest, PlaylistEntryWhoseFileIsGone) {
    const std::string gone = files.path("was-here.wav");
    f().lstPlaylist.setItems({files.path("good.wav"), gone});
    run("a playlist entry whose file is gone", gone, [&] {
        f().lstPlaylist.setListIndex(1);
        f().lstPlaylist.dblClick();
        fx.pumpOnce();
    });
    // At the end of a track the playlist goes on to that entry by itself.
    f().lstPlaylist.setListIndex(0);
    fx.dialogs.boxes.clear();
    run("end of track advancing to an entry whose file is gone", gone, [&] {
        f().lstPlaylist.dblClick();
        fx.pumpUntil([&] { return !fx.dialogs.errorReports().empty(); }, 10s);
    });
}

// Run as an ordinary user: root reads any file. As root the test runs itself again in a
// child that has given up root.
TEST(BadMediaUnreadable, AFileTheUserMayNotRead) {
    if (::geteuid() == 0) {
        TempDir gst;  // the child's own plugin registry and home
        fs::permissions(gst.path(), fs::perms::all);
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            if (::setresgid(65534, 65534, 65534) != 0 || ::setresuid(65534, 65534, 65534) != 0)
                ::_exit(3);
            ::setenv("HOME", gst.path().c_str(), 1);
            ::setenv("GST_REGISTRY", gst.file("registry.bin").c_str(), 1);
            ::execl("/proc/self/exe", "engine_tests", "--gtest_brief=1",
                    "--gtest_filter=BadMediaUnreadable.*", static_cast<char*>(nullptr));
            ::_exit(4);
        }
        int status = 0;
        ASSERT_EQ(::waitpid(pid, &status, 0), pid);
        ASSERT_TRUE(WIFEXITED(status)) << "the child ended by signal " << WTERMSIG(status);
        EXPECT_EQ(WEXITSTATUS(status), 0) << "the unprivileged run failed (see above)";
        return;
    }
    RealEngineApp fx;
    fx.start();
    const std::string path = fx.folder.file("secret.mp3");
    fs::copy_file(BadMediaFiles::get().path("good.mp3"), path);
    fs::permissions(path, fs::perms::none);
    const auto t0 = Clock::now();
    fx.open(path);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
    const auto reports = fx.dialogs.errorReports();
    ASSERT_EQ(reports.size(), 1u);
    const ReportParts p = Parse(reports[0]);
    EXPECT_NE(p.words.find(path), std::string::npos);
    EXPECT_NE(p.words.find("ermission"), std::string::npos) << p.words;
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kClosed);
    EXPECT_FALSE(fx.main().mnuFileClose.enabled());
    EXPECT_FALSE(fx.main().imgPlay.enabled());
    std::cout << "[ bad media ] a file without read permission (uid " << ::geteuid() << ") | "
              << p.source << " " << p.number << ": " << OneLine(p.words) << " | " << std::fixed
              << std::setprecision(0) << ms << " | no-file look, Close disabled\n";
}

}  // namespace
}  // namespace quavero::test
