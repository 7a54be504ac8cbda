// "Do you have lyrics?" while the playlist goes on: the end of a track that comes while the
// question waits opens the next track inside the wait, and must not ask again on top of it.

#include "support/Doubles.h"

#include "lyrics/FrmLyrics.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace quavero::test {
namespace {

class Windows : public WindowHost {
public:
    void formCreated(Form& f) override { live.push_back(&f); }
    void formDestroyed(Form& f) override { std::erase(live, &f); }
    FrmLyrics* viewer() const {
        for (Form* f : live)
            if (f->name() == "frmLyrics" && !f->closed()) return static_cast<FrmLyrics*>(f);
        return nullptr;
    }
    std::vector<Form*> live;
};

const std::vector<std::string> kTracks = {"/music/a.wav", "/music/b.wav", "/music/c.wav"};

class LyricsQuestionTest : public ::testing::Test {
public:
    void SetUp() override {
        // Auto-start and ask-for-lyrics on.
        fx.folder.write("options.dat", " 1 \r\n 1 \r\n 0 \r\n");
        fx.folder.write("playlist.dat", "/music/a.wav\r\n/music/b.wav\r\n/music/c.wav\r\n");
        fx.host = &windows;
        fx.start();
        lyrics = fx.folder.file("lyrics.txt");
        fx.folder.write("lyrics.txt", "la la\n");
    }
    // While the first question waits, `ends` tracks come to their end, each opening the next
    // entry (the wait's event loop delivers each end); when the wait is over the scripted
    // answer is given.
    void playFirstEntryWhileTracksEnd(int ends) {
        fx.dialogs.whileWaiting = [this, ends] {
            const auto& boxes = fx.dialogs.boxes;
            if (delivered_ || boxes.empty() || boxes.back().text != kQuestion) return;
            delivered_ = true;
            for (int i = 0; i < ends; ++i) {
                fx.engine.endOfStream();
                fx.runEvents();
            }
        };
        fx.main().lstPlaylist.setListIndex(0);
        fx.main().lstPlaylist.dblClick();
    }
    long questions() const {
        return std::count_if(fx.dialogs.boxes.begin(), fx.dialogs.boxes.end(),
                             [](const auto& b) { return b.text == kQuestion; });
    }

    static constexpr const char* kQuestion = "Do you have lyrics?";
    Windows windows;
    AppFixture fx;
    std::string lyrics;

private:
    bool delivered_ = false;
};

TEST_F(LyricsQuestionTest, TracksThatEndWhileTheQuestionWaitsAskNothingAndYesIsForTheLastOne) {
    fx.dialogs.answers = {MsgResult::Yes};
    fx.dialogs.willChoose(lyrics);
    playFirstEntryWhileTracksEnd(7);

    EXPECT_EQ(questions(), 1);
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
    // The advance went on: a, then seven more entries, wrapping; the last open is b.
    EXPECT_EQ(fx.state().MediaFilePath, kTracks[7 % 3]);
    EXPECT_EQ(fx.main().lblOpenFile.caption(), "Currently Open File: " + kTracks[1]);
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kPlaying);
    // The answer and the chooser after it are for the track open when they are given.
    ASSERT_NE(windows.viewer(), nullptr);
    EXPECT_TRUE(windows.viewer()->visible());
    EXPECT_EQ(windows.viewer()->txtLyrics.text(), "la la\r\n");
    EXPECT_EQ(fx.state().LyricsFilePath, lyrics);
    EXPECT_FALSE(fx.main().mnuFileLyrics.enabled());
    EXPECT_EQ(fx.dialogs.dialogsShown.back(), "open:Select Lyrics");
    EXPECT_FALSE(fx.main().OpenFromPlaylist);

    // Without a question waiting, the next track asks again, as every open does.
    fx.dialogs.whileWaiting = nullptr;
    fx.dialogs.answers = {MsgResult::No};
    fx.engine.endOfStream();
    fx.runEvents();
    EXPECT_EQ(questions(), 2);
    EXPECT_EQ(windows.viewer(), nullptr);
    EXPECT_TRUE(fx.main().mnuFileLyrics.enabled());
}

TEST_F(LyricsQuestionTest, NoEnablesOpenLyricsForTheTrackOpenThen) {
    fx.dialogs.answers = {MsgResult::No};
    playFirstEntryWhileTracksEnd(2);
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(fx.state().MediaFilePath, kTracks[2]);
    EXPECT_EQ(windows.viewer(), nullptr);
    EXPECT_TRUE(fx.main().mnuFileLyrics.enabled());
    EXPECT_EQ(fx.state().LyricsFilePath, "");
}

TEST_F(LyricsQuestionTest, TracksThatEndWhileTheChooserWaitsGetTheChosenLyrics) {
    fx.dialogs.answers = {MsgResult::Yes};
    fx.dialogs.willChoose(lyrics);
    bool ended = false;
    fx.dialogs.whileWaiting = [&] {
        if (ended || fx.dialogs.dialogsShown.empty() ||
            fx.dialogs.dialogsShown.back() != "open:Select Lyrics")
            return;
        ended = true;
        fx.engine.endOfStream();
        fx.runEvents();
    };
    fx.main().lstPlaylist.setListIndex(0);
    fx.main().lstPlaylist.dblClick();
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(fx.state().MediaFilePath, kTracks[1]);
    ASSERT_NE(windows.viewer(), nullptr);
    EXPECT_TRUE(windows.viewer()->visible());
    EXPECT_EQ(fx.state().LyricsFilePath, lyrics);
}

// The next entry's file is gone: its open fails inside the wait and leaves no file open, so
// the answer has no track to go to. Open Lyrics stays disabled, as with no file.
TEST_F(LyricsQuestionTest, AnOpenThatFailsWhileTheQuestionWaitsDropsTheAnswer) {
    fx.dialogs.answers = {MsgResult::Yes};
    fx.dialogs.whileWaiting = [this] {
        if (fx.engine.failLoad || fx.dialogs.boxes.back().text != kQuestion) return;
        fx.engine.failLoad = true;
        fx.engine.endOfStream();
        fx.runEvents();
    };
    fx.main().lstPlaylist.setListIndex(0);
    fx.main().lstPlaylist.dblClick();
    EXPECT_EQ(questions(), 1);
    EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_EQ(std::count(fx.dialogs.dialogsShown.begin(), fx.dialogs.dialogsShown.end(),
                         "open:Select Lyrics"),
              0);
    EXPECT_EQ(windows.viewer(), nullptr);
    EXPECT_FALSE(fx.main().mnuFileLyrics.enabled());
    EXPECT_FALSE(fx.main().mnuFileClose.enabled());
}

}  // namespace
}  // namespace quavero::test
