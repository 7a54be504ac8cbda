#include "support/Doubles.h"

#include "context/MediaFormats.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quavero::test {
namespace {

// Files handed over from outside the windows: the command line, a second start, drops.
class OutsideRequestsTest : public ::testing::Test {
protected:
    // The folder is empty at this point, so there is no playlist.dat until a test causes one to be
    // written.
    void SetUp() override { fx.start(); }
    FrmMain& f() { return fx.main(); }
    OutsideRequests& outside() { return fx.app().outside(); }
    std::string playlistFile() { return fx.folder.read("playlist.dat"); }
    // Lists the files given to the engine in order, since the start of the test. The 9 characters
    // cut off are the length of "FileName=".
    std::vector<std::string> loads() {
        std::vector<std::string> out;
        for (const std::string& c : fx.engine.calls)
            if (c.rfind("FileName=", 0) == 0) out.push_back(c.substr(9));
        return out;
    }
    // A real file in the test's folder (drops look at the file system).
    std::string media(const std::string& name) {
        // Four bytes are enough: what these tests need is an ordinary file that exists under the
        // given name.
        fx.folder.write(name, "RIFF");
        return fx.folder.file(name);
    }

    AppFixture fx;
};

TEST_F(OutsideRequestsTest, FirstFileOpensAsFromTheDialogAndTheOthersJoinThePlaylistOnce) {
    // The second file is named twice and must be listed once. The first stays out of the playlist
    // because automatic adding is off.
    outside().openFiles({"/m/first é.wav", "/m/second.mp3", "/m/second.mp3", "/m/third.wav"});
    EXPECT_TRUE(fx.dialogs.dialogsShown.empty());
    EXPECT_EQ(fx.state().MediaFilePath, "/m/first é.wav");
    EXPECT_EQ(f().lblOpenFile.caption(), "Currently Open File: /m/first é.wav");
    // The ready look of a dialog's open with AutoStart off: nothing plays by itself.
    EXPECT_TRUE(f().mnuPlayPlay.enabled());
    EXPECT_NE(fx.engine.playState(), MediaEngine::kPlaying);
    EXPECT_TRUE(f().mnuFileClose.enabled());
    EXPECT_TRUE(f().mnuFileLyrics.enabled());
    EXPECT_TRUE(f().CommonDialog1.fileName.empty());
    EXPECT_EQ(playlistFile(), "/m/second.mp3\r\n/m/third.wav\r\n");
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(OutsideRequestsTest, AutoAddAndTheLyricsQuestionFollowTheOptionsAsAnyOpen) {
    // Set directly in the state, as the file's third flag takes effect only when the Options
    // window closes. The lyrics flag is read from the file at each open, so writing it after
    // start-up is enough.
    fx.state().AutoAddOnOpen = 1;
    fx.folder.write("options.dat", " 0 \r\n 1 \r\n 1 \r\n");
    // Queued before the request, because the question is asked while openFiles runs.
    fx.dialogs.answers.push_back(MsgResult::No);
    outside().openFiles({"/m/a.wav", "/m/b.wav"});
    EXPECT_EQ(playlistFile(), "/m/a.wav\r\n/m/b.wav\r\n");
    ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fx.dialogs.boxes[0].text, "Do you have lyrics?");
}

TEST_F(OutsideRequestsTest, AFileThatFailsToLoadIsReportedAndTheOthersAreStillAdded) {
    fx.engine.failLoad = true;
    outside().openFiles({"/m/missing.wav", "/m/other.wav"});
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_NE(fx.dialogs.errorReports()[0].find("/m/missing.wav"), std::string::npos);
    // Nothing is open after the failed load, so Close stays disabled, while the second file still
    // reaches the playlist.
    EXPECT_FALSE(f().mnuFileClose.enabled());
    EXPECT_EQ(playlistFile(), "/m/other.wav\r\n");
}

// A request during a modal wait runs once the waiting handler has returned, never inside it.
TEST_F(OutsideRequestsTest, ARequestDuringAModalWaitRunsAfterTheHandler) {
    bool sent = false;
    fx.dialogs.whileWaiting = [&] {
        // The hook may run again in a later wait; without this guard each run would send another
        // request.
        if (sent) return;
        sent = true;
        outside().openFiles({"/m/handed.wav"});
        // Counted while the dialog is still waiting: the request is held, not yet run.
        EXPECT_EQ(outside().waitingCount(), 1u);
    };
    fx.open("/m/chosen.wav");
    // The order shows that the chosen file was loaded first and the handed one after it.
    EXPECT_EQ(loads(), (std::vector<std::string>{"/m/chosen.wav", "/m/handed.wav"}));
    EXPECT_EQ(fx.state().MediaFilePath, "/m/handed.wav");
    EXPECT_EQ(outside().waitingCount(), 0u);
}

// A path of about `bytes` bytes, in folders of 200 so that the system would take it.
std::string LongPath(const std::string& tail, std::size_t bytes) {
    std::string path = "/m";
    while (path.size() + 201 + tail.size() < bytes) path += "/" + std::string(200, 'x');
    return path + "/" + tail;
}

// A flood behind an error box: what waits stays within its bounds (small ones here), the
// latest open replaces the earlier ones and the additions merge, so after OK one open runs
// and at most one report follows. Every request dropped is said.
TEST_F(OutsideRequestsTest, AFloodBehindABoxIsHeldWithinBoundsAndMergedIntoOneOpen) {
    std::vector<std::string> said;
    outside().setSay([&said](const std::string& words) { said.push_back(words); });
    const WaitingLimits limits{.files = 50, .fileBytes = 64 << 10, .commands = 8};
    outside().setLimits(limits);
    int commandsRun = 0;
    bool sent = false;
    fx.engine.failLoad = true;
    fx.dialogs.whileWaiting = [&] {
        if (sent || fx.dialogs.boxes.empty()) return;  // behind the error box, not the dialog
        sent = true;
        for (int i = 0; i < 2000; ++i)
            outside().openFiles({LongPath(std::to_string(i) + ".wav", 4000)});
        EXPECT_LE(outside().waitingFileBytes(), 4000u);
        EXPECT_EQ(outside().waitingCount(), 1u);
        // Additions join, each once, up to the size bound; then up to the count bound.
        for (int i = 0; i < 300; ++i)
            outside().openFiles({"/m/last.wav", LongPath(std::to_string(i % 30) + ".wav", 4000),
                                 "/m/small.wav"});
        EXPECT_LE(outside().waitingFileBytes(), limits.fileBytes);
        for (int i = 0; i < 100; ++i)
            outside().openFiles({"/m/last.wav", "/m/" + std::to_string(i)});
        for (int i = 0; i < 20; ++i) outside().submit([&commandsRun] { ++commandsRun; });
        EXPECT_EQ(outside().waitingCount(), 1u + limits.commands);
    };
    // Both opens fail: the first's report is the box the flood waits behind, the merged open's
    // the one box that follows.
    fx.open("/m/first.wav");
    EXPECT_EQ(loads(), (std::vector<std::string>{"/m/first.wav", "/m/last.wav"}));
    EXPECT_EQ(fx.dialogs.errorReports().size(), 2u);
    EXPECT_EQ(commandsRun, int(limits.commands));
    EXPECT_EQ(outside().waitingCount(), 0u);
    EXPECT_EQ(outside().waitingFileBytes(), 0u);
    // The long names that fit in 64 KiB (17 of 19 folders and about 3,830 bytes each), the
    // small one, and short ones up to 50 in all.
    const std::string list = playlistFile();
    EXPECT_EQ(std::count(list.begin(), list.end(), '\n'), 50);
    EXPECT_EQ(std::count(list.begin(), list.end(), 'x') / 200, 17 * 19);
    EXPECT_NE(list.find("\r\n/m/small.wav\r\n"), std::string::npos);

    auto count = [&said](const char* words) {
        return std::count_if(said.begin(), said.end(), [words](const std::string& s) {
            return s.find(words) != std::string::npos;
        });
    };
    EXPECT_EQ(count("gives way to the later open of"), 2000);
    // The 13 long names past the size, each time they came (130 requests), and 68 short
    // ones past the count.
    EXPECT_EQ(count("files to add were dropped"), 130 + 68);
    EXPECT_EQ(count("a command from outside was dropped"), 12);
    for (const std::string& s : said) {
        EXPECT_EQ(s.rfind("a window waits for an answer; ", 0), 0u) << s;
        EXPECT_LT(s.size(), 600u) << "a long name is shown shortened";
    }
}

TEST_F(OutsideRequestsTest, MediaFilesDroppedOnTheWindowOpenTheFirstAndAddTheRest) {
    // The upper-case extension must be accepted like the lower-case one.
    const std::string a = media("a.WAV"), b = media("b.mp3");
    outside().dropOnMain({{a, true}, {b, true}});
    EXPECT_EQ(fx.state().MediaFilePath, a);
    EXPECT_EQ(playlistFile(), b + "\r\n");
}

TEST_F(OutsideRequestsTest, MediaFilesDroppedOnThePlaylistAreAllAddedAndNothingOpens) {
    const std::string a = media("a.wav"), b = media("b.midi");
    // The repeated first file is added once, and no file reaches the engine.
    outside().dropOnPlaylist({{a, true}, {b, true}, {a, true}});
    EXPECT_EQ(playlistFile(), a + "\r\n" + b + "\r\n");
    EXPECT_TRUE(loads().empty());
}

TEST_F(OutsideRequestsTest, ADropHoldingAnythingElseIsRefusedWholeAndChangesNothing) {
    const std::string song = media("song.wav");
    fx.folder.write("notes.txt", "text");
    std::filesystem::create_directory(fx.folder.file("folder.wav"));
    // In order: a wrong extension, a folder with a media extension, a missing file, a link and
    // plain text. The flag is true for the items given as file paths and false for the last two.
    const std::vector<DroppedItem> refused = {
            {fx.folder.file("notes.txt"), true}, {fx.folder.file("folder.wav"), true},
            {fx.folder.file("gone.wav"), true},  {"https://example.com/song.mp3", false},
            {"some dragged text", false},
    };
    for (const DroppedItem& bad : refused) {
        SCOPED_TRACE(bad.text);
        fx.dialogs.boxes.clear();
        // The bad item comes last in this drop and first in the next. Handling items one by one
        // would open the song here before meeting the bad one, so the whole drop has to be checked
        // first.
        outside().dropOnMain({{song, true}, bad});
        outside().dropOnPlaylist({bad, {song, true}});
        ASSERT_EQ(fx.dialogs.boxes.size(), 2u);
        for (const auto& box : fx.dialogs.boxes) {
            EXPECT_EQ(box.title, "Quavero");
            // The list of formats is the dialog's, which grows with the formats played.
            EXPECT_EQ(box.text.rfind("Only media files (*.mp3, *.wav, *.wma, *.mid, *.midi", 0),
                      0u);
            // The message closes with the text of the refused item, not with that of the good song
            // beside it.
            const std::string tail =
                    ") can be dropped here, and nothing was opened or added. "
                    "This is not one:\r\n" +
                    bad.text;
            EXPECT_TRUE(box.text.ends_with(tail)) << box.text;
        }
    }
    EXPECT_TRUE(loads().empty());
    // Not even an empty playlist file may be created by a refused drop.
    EXPECT_FALSE(fx.folder.exists("playlist.dat"));
}

// A name is bytes: one that is no UTF-8 opens and is kept byte for byte.
TEST_F(OutsideRequestsTest, ANameThatIsNoTextOpensAndIsKeptByteForByte) {
    // 0xFF and 0xFE never occur in UTF-8, and the second name holds single Latin-1 bytes. Any
    // conversion on the way would change the names and fail the comparisons below.
    const std::string odd = media("\xFF\xFE.wav"), other = media("d\xE9j\xE0.mp3");
    outside().openFiles({odd, other});
    EXPECT_EQ(loads(), std::vector<std::string>{odd});
    EXPECT_EQ(fx.state().MediaFilePath, odd);
    outside().dropOnPlaylist({{odd, true}});
    EXPECT_EQ(playlistFile(), other + "\r\n" + odd + "\r\n");
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

// A path no system call takes (it would open another file, or none, as an empty one does) is
// refused at once at every entrance, with one report however many it names, and the request
// changes nothing: the file that plays plays on and playlist.dat keeps its bytes.
TEST_F(OutsideRequestsTest, APathNoSystemCallTakesIsRefusedWholeAtEveryEntrance) {
    const std::string song = media("song.wav");
    fx.open(song);
    outside().dropOnPlaylist({{song, true}});
    const std::string before = playlistFile();
    const std::size_t loaded = loads().size();
    const std::string withNul = song + std::string("\0.txt", 5);
    const std::string tooLong = fx.folder.file(std::string(300, 'n') + ".wav");
    const std::string overAll = std::string(5000, '/') + "x.wav";
    using Entrance = std::function<void(const std::string&)>;
    const std::pair<const char*, Entrance> entrances[] = {
            {"open", [&](const std::string& p) { outside().openFiles({p}); }},
            {"add",
             [&](const std::string& p) {
                 outside().openFiles({song, p});
             }},
            {"drop on the window",
             [&](const std::string& p) {
                 outside().dropOnMain({{song, true}, {p, true}});
             }},
            {"drop on the list",
             [&](const std::string& p) {
                 outside().dropOnPlaylist({{p, true}});
             }},
            {"a thousand at once",
             [&](const std::string& p) { outside().openFiles(std::vector<std::string>(1000, p)); }},
    };
    for (const auto& [name, enter] : entrances) {
        for (const std::string& bad : {withNul, tooLong, overAll, std::string()}) {
            SCOPED_TRACE(std::string(name) + " " + std::to_string(bad.size()));
            fx.dialogs.boxes.clear();
            enter(bad);
            ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
            EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
            EXPECT_NE(fx.dialogs.boxes[0].text.find("Error Number: 52\r\n"), std::string::npos);
            EXPECT_EQ(loads().size(), loaded);
            EXPECT_EQ(fx.state().MediaFilePath, song);
            EXPECT_EQ(f().lblOpenFile.caption(), "Currently Open File: " + song);
            EXPECT_EQ(playlistFile(), before);
        }
    }
}

// Behind a box, where a report of its own would be a second box, the refusal is one line
// for the whole request, and nothing of it waits.
TEST_F(OutsideRequestsTest, BehindABoxARefusedRequestIsSaidOnceAndNothingWaits) {
    std::vector<std::string> said;
    outside().setSay([&said](const std::string& words) { said.push_back(words); });
    bool sent = false;
    fx.dialogs.whileWaiting = [&] {
        if (sent) return;
        sent = true;
        outside().openFiles(std::vector<std::string>(100000, ""));
        EXPECT_EQ(outside().waitingCount(), 0u);
    };
    fx.open("/m/chosen.wav");
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0],
              "a window waits for an answer; a request was refused, naming a path the "
              "system cannot take: an empty one");
    EXPECT_EQ(loads(), std::vector<std::string>{"/m/chosen.wav"});
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
    EXPECT_FALSE(fx.folder.exists("playlist.dat"));
}

// A playlist line of any length loads; played, one longer than any path is refused before
// the engine or the window is given it.
TEST_F(OutsideRequestsTest, APlaylistLineLongerThanAnyPathIsRefusedWhenPlayed) {
    // 1,048,576 bytes, set straight into the list, which accepts a line of that length.
    const std::string huge(1u << 20, 'x');
    f().lstPlaylist.setItems(std::vector<std::string>{huge});
    f().lstPlaylist.setListIndex(0);
    f().lstPlaylist.dblClick();
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_NE(fx.dialogs.errorReports()[0].find("Error Number: 52\r\n"), std::string::npos);
    // The report must shorten the path; quoting it in full would take over a million characters.
    EXPECT_LT(fx.dialogs.errorReports()[0].size(), 5000u);
    EXPECT_TRUE(loads().empty());
    EXPECT_EQ(f().lblOpenFile.caption(), "Currently Open File: None");
    // The flag must not stay set after the refusal, or it would still be there at the next open.
    EXPECT_FALSE(f().OpenFromPlaylist);
}

TEST(MediaFormats, ExtensionsAreThoseOfTheDialogInAnyCase) {
    EXPECT_TRUE(HasMediaExtension("/m/a.mp3"));
    EXPECT_TRUE(HasMediaExtension("/m/B.MIDI"));
    for (const char* path :
         {"/m/a.flac", "/m/a.ogg", "/m/a.oga", "/m/a.OPUS", "/m/a.m4a", "/m/a.aac", "/m/a.wma"})
        EXPECT_TRUE(HasMediaExtension(path)) << path;
    EXPECT_FALSE(HasMediaExtension("/m/a.txt"));
    // The dot belongs to the folder's name; only the last path component may supply an extension.
    EXPECT_FALSE(HasMediaExtension("/m.wav/readme"));
    // A file named mp3 without a dot has no extension.
    EXPECT_FALSE(HasMediaExtension("/m/mp3"));
}

}  // namespace
}  // namespace quavero::test
