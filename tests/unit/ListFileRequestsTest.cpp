/*
 * Hands playlist files to the running program from outside and checks what becomes of their
 * entries. A test writes its lists into a temporary folder, passes their paths to openFiles,
 * dropOnPlaylist or dropOnMain, and then compares the traces left behind: the files the engine
 * double was told to load, the bytes of playlist.dat, the words said about entries left out, and
 * the error reports of the dialog double. The application has to be started before a request is
 * made, which the fixture sees to.
 */
#include "support/Doubles.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quavero::test {
namespace {

// Playlist files of other players handed over from outside: they stand for their entries.
class ListFileRequestsTest : public ::testing::Test {
protected:
    // The lists folder is made here because list() writes straight into it. The hook for the words
    // is set on the started application's request object, before a test makes its first request.
    void SetUp() override {
        fx.start();
        outside().setSay([this](const std::string& words) { said.push_back(words); });
        dir = fx.folder.file("lists");
        std::filesystem::create_directory(dir);
    }
    FrmMain& f() { return fx.main(); }
    OutsideRequests& outside() { return fx.app().outside(); }
    // A playlist.dat that was not written and an empty one both give "", so a test that expects ""
    // accepts either.
    std::string playlistFile() {
        return fx.folder.exists("playlist.dat") ? fx.folder.read("playlist.dat") : "";
    }
    // Reduces the engine's call log to its loads, in order: "FileName=/m/a.wav" starts with the
    // nine characters of "FileName=" and yields "/m/a.wav".
    std::vector<std::string> loads() {
        std::vector<std::string> out;
        for (const std::string& c : fx.engine.calls)
            if (c.rfind("FileName=", 0) == 0) out.push_back(c.substr(9));
        return out;
    }
    // The returned path is built from dir, the spelling that the expected messages and playlist
    // rows are built from too.
    std::string list(const std::string& name, const std::string& bytes) {
        fx.folder.write("lists/" + name, bytes);
        return dir + "/" + name;
    }
    // The last path gets its CR LF as well, because playlist.dat ends its last row the same way.
    static std::string Lines(const std::vector<std::string>& paths) {
        std::string out;
        for (const std::string& p : paths) out += p + "\r\n";
        return out;
    }

    AppFixture fx;
    std::string dir;
    std::vector<std::string> said;
};

// Relative entries are taken from the list's folder, file:// addresses are their bytes, the
// bytes of a name are kept as they are, and an address of another kind is left out and said.
TEST_F(ListFileRequestsTest, AListNamedFirstAddsAllItsEntriesInOrderAndOpensTheFirst) {
    const std::string m3u = list("mix.m3u",
                                 "#EXTM3U\n#EXTINF:10,One\nsub/one.mp3\n/m/two.wav\n"
                                 "file:///m/thr%C3%A9e%20x.ogg\n../caf\xE9.mp3\n"
                                 "http://radio.example/live\nsub/./one.mp3\n");
    outside().openFiles({m3u, "/m/after.wav"});
    // The list's last line, sub/./one.mp3, comes down to the path of the first row, so it has no
    // row of its own and is not counted as left out. The third literal is split after \xA9 because
    // a hex escape would take the following "e" as one more digit.
    const std::vector<std::string> rows = {dir + "/sub/one.mp3", "/m/two.wav",
                                           "/m/thr\xC3\xA9"
                                           "e x.ogg",
                                           fx.folder.file("caf\xE9.mp3"), "/m/after.wav"};
    EXPECT_EQ(playlistFile(), Lines(rows));
    EXPECT_EQ(loads(), std::vector<std::string>{rows[0]});
    EXPECT_EQ(fx.state().MediaFilePath, rows[0]);
    EXPECT_TRUE(fx.dialogs.boxes.empty());
    ASSERT_EQ(said.size(), 1u);
    EXPECT_EQ(said[0], m3u + ": 1 entry left out, naming no local file (the first, line 7: "
                             "http://radio.example/live)");
}

TEST_F(ListFileRequestsTest, PlsAndXspfEntriesJoinAsTheirFilesSayAfterAnOpenedFile) {
    // File2 is written before File1, so the expected order p1, p2 shows that the numbers decide
    // and not the lines.
    const std::string pls =
            list("b.pls", "[playlist]\nFile2=/m/p2.mp3\nFile1=p1.mp3\nNumberOfEntries=2\n");
    const std::string xspf = list("c.xspf",
                                  "<playlist xmlns=\"http://xspf.org/ns/0/\"><trackList>"
                                  "<track><location>file:///m/x%201.flac</location></track>"
                                  "<track><location>rel%20dir/x&amp;2.ogg</location></track>"
                                  "</trackList></playlist>");
    // A plain file at the head is loaded without getting a playlist row, while the entries of the
    // lists behind it are added and not loaded.
    outside().openFiles({"/m/first.wav", pls, xspf});
    EXPECT_EQ(loads(), std::vector<std::string>{"/m/first.wav"});
    // Two kinds of decoding meet in the last row: "rel%20dir/x&amp;2.ogg" loses its XML reference
    // and its percent escape, and "rel dir/x&2.ogg" is then taken from the list's folder.
    EXPECT_EQ(playlistFile(),
              Lines({dir + "/p1.mp3", "/m/p2.mp3", "/m/x 1.flac", dir + "/rel dir/x&2.ogg"}));
    EXPECT_TRUE(said.empty());
}

// Nothing of a request whose list cannot be read or breaks its format is opened or added,
// and one report names the list and the line.
TEST_F(ListFileRequestsTest, AListThatCannotBeReadOrParsedIsReportedAndNothingIsAdded) {
    const std::string bad = list("bad.xspf",
                                 "<playlist><trackList>\n<track><location>/m/a.mp3</location>\n"
                                 "</trackList></playlist>\n");
    // The length 21 is ten bytes for the first line and eleven for the second. Without it the
    // string would end at the NUL, and the case would test a harmless list.
    const std::string nul = list("nul.m3u", std::string("/m/ok.mp3\n/m/a\0b.mp3\n", 21));
    const std::string missing = dir + "/missing.pls";
    const std::pair<std::string, std::string> cases[] = {
            {bad, "Invalid file format: " + bad +
                          ", line 3: </trackList> where <track> is open. Nothing of it was "
                          "added."},
            {nul, "(" + nul + ", line 2; nothing of it was added)"},
            {missing, missing},
    };
    for (const auto& [path, words] : cases) {
        SCOPED_TRACE(path);
        // The boxes are cleared so that the count below belongs to one path. The playlist and the
        // engine's loads are left to add up over the loop and are checked after it.
        fx.dialogs.boxes.clear();
        outside().openFiles({path, "/m/other.wav"});
        outside().openFiles({"/m/other.wav", path});
        outside().dropOnPlaylist({{path, true}});
        const std::vector<std::string> reports = fx.dialogs.errorReports();
        // Three requests name the path. A list that is there but cannot be taken is reported for
        // each of them, a path with no file behind it twice.
        ASSERT_EQ(reports.size(), path == missing ? 2u : 3u);
        for (const std::string& r : reports) {
            EXPECT_NE(r.find(words), std::string::npos) << r;
            if (path == bad) {
                EXPECT_NE(r.find("Error Number: 321\r\n"), std::string::npos);
            }
        }
    }
    EXPECT_EQ(playlistFile(), "");
    // other.wav is named in six requests, two for each path, yet the engine gets it three times
    // and it never reaches the playlist.
    EXPECT_EQ(loads(), (std::vector<std::string>(3, "/m/other.wav")));
}

TEST_F(ListFileRequestsTest, AListNamingItselfOrAnotherListIsNotFollowed) {
    // other.pls exists and is well formed, so never.mp3 can be missing from the result only
    // because the list was not followed.
    list("other.pls", "[playlist]\nFile1=/m/never.mp3\n");
    const std::string self =
            list("self.m3u8", "self.m3u8\n/m/a.mp3\nother.pls\n/m/b.mp3\nftp://h/\x1b[2J.mp3\n");
    outside().openFiles({self});
    EXPECT_EQ(playlistFile(), "/m/a.mp3\r\n/m/b.mp3\r\n");
    EXPECT_EQ(loads(), std::vector<std::string>{"/m/a.mp3"});
    // A byte that would drive the terminal is said as its escape.
    EXPECT_EQ(said, (std::vector<std::string>{
                            self + ": 1 entry left out, naming no local file (the first, line 5: "
                                   "ftp://h/\\x1b[2J.mp3)",
                            self + ": 2 entries left out, naming a playlist file, whose entries "
                                   "are not followed (the first, line 1)"}));
}

// Handed over while a dialog waits, the list waits as one name and is read once the
// handler has returned.
TEST_F(ListFileRequestsTest, AListHandedOverDuringAModalWaitIsTakenAfterTheHandler) {
    const std::string m3u = list("later.m3u", "/m/one.mp3\n/m/two.mp3\n");
    bool sent = false;
    fx.dialogs.whileWaiting = [&] {
        // A wait may call this hook more than once, so the flag keeps the request to a single one.
        if (sent) return;
        sent = true;
        outside().openFiles({m3u});
        // What waits is counted by the length of the path, not by the size of the list's contents.
        EXPECT_EQ(outside().waitingFileBytes(), m3u.size());
    };
    fx.open("/m/chosen.wav");
    EXPECT_EQ(loads(), (std::vector<std::string>{"/m/chosen.wav", "/m/one.mp3"}));
    EXPECT_EQ(playlistFile(), "/m/one.mp3\r\n/m/two.mp3\r\n");
}

TEST_F(ListFileRequestsTest, AListDroppedOnTheWindowOpensItsFirstEntryAndOnTheListAddsOnly) {
    const std::string m3u = list("d.m3u", "/m/one.mp3\n/m/two.mp3\n");
    outside().dropOnPlaylist({{m3u, true}});
    EXPECT_TRUE(loads().empty());
    EXPECT_EQ(playlistFile(), "/m/one.mp3\r\n/m/two.mp3\r\n");
    fx.folder.write("song.wav", "RIFF");
    // Both entries are in the playlist already from the drop before, so this one loads one.mp3 but
    // adds a row for song.wav alone.
    outside().dropOnMain({{m3u, true}, {fx.folder.file("song.wav"), true}});
    EXPECT_EQ(loads(), std::vector<std::string>{"/m/one.mp3"});
    EXPECT_EQ(playlistFile(), "/m/one.mp3\r\n/m/two.mp3\r\n" + fx.folder.file("song.wav") + "\r\n");
}

}  // namespace
}  // namespace quavero::test
