// Faults of the machine: a read-only AppFolder, a full disk, and the process killed while it
// saves. Each save that fails shows the report in the file system's words and leaves the old
// file whole; no kill ever leaves anything but the whole old or the whole new file.
//
// The mounts are real, made in a child process with a mount namespace of its own, so that
// nothing outside the test sees them; where the machine refuses that, the read-only case is
// skipped and the full disk falls back to a file-size limit.

#include "support/Doubles.h"
#include "support/Faults.h"

#include "core/BackgroundSaver.h"
#include "core/TextFile.h"
#include "formats/LyricsFile.h"
#include "formats/OptionsFile.h"
#include "formats/PlaylistFile.h"
#include "playlist/PlaylistCommands.h"

#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <iostream>
#include <random>
#include <thread>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;

std::vector<std::string> SavingLeftovers(const std::string& folder) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().find(".saving-") != std::string::npos)
            out.push_back(e.path().string());
    return out;
}

const std::string kOldPlaylist = "/music/a.mp3\r\n/music/b.wav\r\n";
const std::string kOldOptions = OptionsFileBytes({false, false, false});
const std::string kOldLyrics = "Old words\r\nsecond line\r\n";

// The program's three kinds of file in an AppFolder, then start-up.
void PrepareFiles(AppFixture& fx) {
    fx.folder.write(kPlaylistFileName, kOldPlaylist);
    fx.folder.write(kOptionsFileName, kOldOptions);
    fx.folder.write("song.txt", kOldLyrics);
}

// Tries each save; every one must fail with `errnoValue` in the report and change no file.
void ExpectEverySaveRefused(AppFixture& fx, int errnoValue, const char* what) {
    AppContext& ctx = fx.ctx();
    fx.dialogs.boxes.clear();
    fx.dialogs.willChoose("/music/new.mp3");
    fx.main().mnuPlaylistAdd.click();
    EXPECT_FALSE(ctx.trap.run([&] {
        WriteOptionsFile(ctx.dataFile(kOptionsFileName), {true, true, true});
    }));
    EXPECT_FALSE(ctx.trap.run([&] { WriteLyricsFile(fx.folder.file("song.txt"), "New"); }));
    const auto reports = fx.dialogs.errorReports();
    ASSERT_EQ(reports.size(), 3u);
    const char* names[] = {"playlist.dat", "options.dat", "song.txt"};
    for (std::size_t i = 0; i < 3; ++i) {
        const std::string head =
                "Error Source: Quavero\r\nError Number: " + std::to_string(errnoValue) +
                "\r\nError Description: \r\n" + std::strerror(errnoValue);
        EXPECT_EQ(reports[i].rfind(head, 0), 0u) << reports[i];
        EXPECT_NE(reports[i].find(names[i]), std::string::npos) << reports[i];
        std::cout << "[ fault ] " << what << ", saving " << names[i]
                  << " | report: " << reports[i].substr(reports[i].find("Number: ") + 8, 3) << " "
                  << reports[i].substr(reports[i].find("\r\n", reports[i].find("Descr")) + 2)
                  << "\n";
    }
    // The new entry stays on screen; every file keeps its old bytes; nothing is left behind.
    EXPECT_EQ(fx.main().lstPlaylist.items().back(), "/music/new.mp3");
    EXPECT_EQ(fx.folder.read(kPlaylistFileName), kOldPlaylist);
    EXPECT_EQ(fx.folder.read(kOptionsFileName), kOldOptions);
    EXPECT_EQ(fx.folder.read("song.txt"), kOldLyrics);
    EXPECT_TRUE(SavingLeftovers(fx.folder.path()).empty());
    // The program goes on: a file opens as ever.
    fx.dialogs.boxes.clear();
    fx.open("/music/c.mp3");
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
    EXPECT_TRUE(fx.main().mnuFileClose.enabled());
}

TEST(FaultTest, ReadOnlyAppFolder) {
    const int status = InChild([] {
        AppFixture fx;
        PrepareFiles(fx);
        fx.start();
        const std::string dir = fx.folder.path();
        if (!PrivateMounts() || ::mount(dir.c_str(), dir.c_str(), nullptr, MS_BIND, nullptr) != 0 ||
            ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_BIND | MS_RDONLY, nullptr) != 0)
            ::_exit(kChildNotSetUp);
        ExpectEverySaveRefused(fx, EROFS, "read-only AppFolder (bind mount)");
        ::umount(dir.c_str());
    });
    if (status == kChildNotSetUp) GTEST_SKIP() << "this machine allows no private mounts";
    EXPECT_EQ(status, 0);
}

TEST(FaultTest, FullDisk) {
    const int status = InChild([] {
        AppFixture fx;
        const std::string dir = fx.folder.path();
        // A small memory file system over the AppFolder, with the pictures copied in again.
        const bool mounted =
                PrivateMounts() && ::mount("tmpfs", dir.c_str(), "tmpfs", 0, "size=4m") == 0;
        if (mounted) {
            CopyPictures(QUAVERO_ASSET_DIR, dir);
        }
        PrepareFiles(fx);
        fx.start();
        if (mounted) {
            ASSERT_TRUE(FillToTheLastByte(fx.folder.file("filler")));
            ExpectEverySaveRefused(fx, ENOSPC, "full disk (4 MiB tmpfs)");
            // Room again: the next save works.
            fs::remove(fx.folder.file("filler"));
        } else {
            FullDisk full;
            ExpectEverySaveRefused(fx, EFBIG, "full disk (file size limit)");
        }
        EXPECT_TRUE(fx.ctx().trap.run([&] {
            WriteOptionsFile(fx.ctx().dataFile(kOptionsFileName), {true, false, true});
        }));
        EXPECT_EQ(fx.folder.read(kOptionsFileName), OptionsFileBytes({true, false, true}));
        if (mounted) ::umount(dir.c_str());
    });
    EXPECT_EQ(status, 0);
}

// A child saves the file over and over, alternating two contents, until it is killed at a
// random moment; afterwards the file must hold one of them whole.
void KillDuringSaves(const std::string& what, const std::string& file, const std::string& first,
                     const std::string& second, const std::function<void(bool)>& save) {
    const int rounds = 1000;
    // Kills spread over a few saves' time, however fast this build saves (a sanitizer build
    // is several times slower), plus the time a child takes to start.
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < 4; ++i) save(i % 2 == 0);
    save(false);
    const auto saveUs = std::chrono::duration_cast<std::chrono::microseconds>(
                                std::chrono::steady_clock::now() - t0)
                                .count() /
                        5;
    std::mt19937 rng(20240601);
    std::uniform_int_distribution<long> delayUs(0, 2000 + 4 * saveUs);
    int sawFirst = 0, sawSecond = 0, changed = 0, leftovers = 0;
    std::string previous = first;
    for (int round = 0; round < rounds; ++round) {
        const pid_t pid = ::fork();
        ASSERT_GE(pid, 0);
        if (pid == 0) {
            for (bool odd = round % 2 == 0;; odd = !odd) save(odd);
        }
        std::this_thread::sleep_for(std::chrono::microseconds(delayUs(rng)));
        ::kill(pid, SIGKILL);
        int status = 0;
        ::waitpid(pid, &status, 0);
        const std::string now = ReadWholeFile(file, 1 << 20);
        ASSERT_TRUE(now == first || now == second)
                << what << ": round " << round << " left " << now.size() << " bytes";
        (now == first ? sawFirst : sawSecond)++;
        if (now != previous) ++changed;
        previous = now;
        for (const std::string& left : SavingLeftovers(fs::path(file).parent_path())) {
            ++leftovers;
            fs::remove(left);
        }
    }
    std::cout << "[ fault ] killed " << rounds << " times while saving " << what
              << " | old/new content whole every time (" << sawFirst << " one, " << sawSecond
              << " the other, changed " << changed << " times) | " << leftovers
              << " half-written temporary files left beside it by the kills\n";
    // The kills must have landed among the saves, not all before the first one.
    EXPECT_GT(changed, rounds / 10);
}

TEST(FaultTest, KilledWhileSavingThePlaylist) {
    AppFixture fx;
    fx.start();
    std::vector<std::string> shortList{"/music/a.mp3", "/music/b.wav"};
    std::vector<std::string> longList;
    for (int i = 0; i < 2000; ++i)
        longList.push_back("/music/album/track " + std::to_string(i) + ".mp3");
    fx.main().lstPlaylist.setItems(shortList);
    SavePlaylist(fx.ctx());
    KillDuringSaves("playlist.dat", fx.folder.file(kPlaylistFileName), PlaylistBytes(shortList),
                    PlaylistBytes(longList), [&](bool longOne) {
                        fx.main().lstPlaylist.setItems(longOne ? longList : shortList);
                        SavePlaylist(fx.ctx());
                    });
}

// The same through the saving thread that long lists are handed to: a kill at any moment of
// its write leaves the old file or the new one, whole.
TEST(FaultTest, KilledWhileTheSavingThreadWritesThePlaylist) {
    TempDir dir;
    const std::string file = dir.file(kPlaylistFileName);
    std::vector<std::string> longList;
    for (int i = 0; i < 2000; ++i)
        longList.push_back("/music/album/track " + std::to_string(i) + ".mp3");
    const std::string shortBytes = PlaylistBytes(std::vector<std::string>{"/music/a.mp3"});
    const std::string longBytes = PlaylistBytes(longList);
    WriteFileAtomically(file, shortBytes);
    // One saver per process: a forked child has none of its parent's threads.
    BackgroundSaver* saver = nullptr;
    pid_t owner = 0;
    KillDuringSaves("playlist.dat by the saving thread", file, shortBytes, longBytes,
                    [&](bool longOne) {
                        if (owner != ::getpid()) {
                            saver = new BackgroundSaver([](std::function<void()>) {});
                            owner = ::getpid();
                        }
                        const std::string& bytes = longOne ? longBytes : shortBytes;
                        saver->save(
                                file, [&bytes] { return bytes; },
                                [](const AppError& e) { ADD_FAILURE() << e.description(); });
                        saver->wait();
                    });
    delete saver;  // the parent's own
}

TEST(FaultTest, KilledWhileSavingALyricsFile) {
    TempDir dir;
    const std::string file = dir.file("song.txt");
    const std::string shortText = "One line";
    std::string longText;
    for (int i = 0; i < 4000; ++i) longText += "La la la, verse " + std::to_string(i) + "\r\n";
    WriteLyricsFile(file, shortText);
    KillDuringSaves("a lyrics file", file, shortText + "\r\n", longText + "\r\n",
                    [&](bool longOne) { WriteLyricsFile(file, longOne ? longText : shortText); });
}

}  // namespace
}  // namespace quavero::test
