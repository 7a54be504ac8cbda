/*
 * Checks two things that depend on playback: the text of the position label, and what the program
 * does when a track ends. The label tests set a position or state on a scripted engine, fire the
 * two timers by hand and read the caption. The end-of-track tests raise the end of the stream, run
 * the waiting events, then read the loaded file, play state, buttons and list selection. Checks
 * therefore come after tick() or runEvents(), which carry the engine's change to the window.
 */
#include "support/Doubles.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quavero::test {
namespace {

class PositionTest : public ::testing::Test {
protected:
    void SetUp() override { fx.start(); }
    FrmMain& f() { return fx.main(); }
    // One round of both timers, as they fire while a track plays.
    void tick() {
        // This timer goes first because its tick can switch tmrCurrent off, so the second tick
        // acts on the decision made in the same round.
        f().tmrOnOffCurrent.tick();
        f().tmrCurrent.tick();
    }
    AppFixture fx;
};

struct PositionCase {
    double seconds;
    const char* text;
};

class PositionTextTest : public PositionTest, public ::testing::WithParamInterface<PositionCase> {};

TEST_P(PositionTextTest, ShowsMinutesAndTwoDigitSeconds) {
    fx.open("/m/long.wav");
    f().mnuPlayPlay.click();
    fx.engine.setPosition(GetParam().seconds);
    tick();
    EXPECT_EQ(f().lblCurrent.caption(), std::string("Current Position: ") + GetParam().text);
    // nearbyint rounds halves to the even neighbour, so 2.5 gives 2. llround alone would give 3;
    // here it only turns the already whole value into an integer.
    EXPECT_EQ(f().PositionSeconds, std::llround(std::nearbyint(GetParam().seconds)));
}

// Rounding comes before the split into minutes and seconds: 59.5 becomes 60 and shows 1:00, not
// 0:60. Minutes never carry into hours, so 4500 shows 75:00. 32767.5 rounds to the even 32768,
// which is 546 * 60 + 8.
INSTANTIATE_TEST_SUITE_P(Cases, PositionTextTest,
                         ::testing::Values(PositionCase{0, "0:00"}, PositionCase{2.5, "0:02"},
                                           PositionCase{59.4, "0:59"}, PositionCase{59.5, "1:00"},
                                           PositionCase{61, "1:01"}, PositionCase{600, "10:00"},
                                           PositionCase{4500, "75:00"},
                                           PositionCase{32767.5, "546:08"},
                                           PositionCase{40000, "666:40"}));

TEST_F(PositionTest, TheTickRunsWhilePlayingOrPausedAndStopsWhenClosed) {
    tick();
    EXPECT_FALSE(f().tmrCurrent.enabled());
    EXPECT_EQ(f().lblCurrent.caption(), "Current Position:");

    fx.open("/m/a.wav");
    f().mnuPlayPlay.click();
    fx.engine.setPosition(75);
    tick();
    EXPECT_TRUE(f().tmrCurrent.enabled());
    EXPECT_EQ(f().lblCurrent.caption(), "Current Position: 1:15");

    f().mnuPlayPause.click();
    // The position is moved during the pause to prove that the label still follows the engine and
    // does not merely keep its last text.
    fx.engine.setPosition(76);
    tick();
    EXPECT_EQ(f().lblCurrent.caption(), "Current Position: 1:16");

    f().mnuPlayStop.click();  // stopped: the tick goes on and shows 0:00
    tick();
    EXPECT_TRUE(f().tmrCurrent.enabled());
    EXPECT_EQ(f().lblCurrent.caption(), "Current Position: 0:00");

    fx.dialogs.answers = {MsgResult::Yes};
    f().mnuFileClose.click();
    tick();
    EXPECT_FALSE(f().tmrCurrent.enabled());
    EXPECT_EQ(f().lblCurrent.caption(), "Current Position:");
}

TEST_F(PositionTest, EngineStateSevenAlsoStopsTheTick) {
    fx.open("/m/a.wav");
    f().mnuPlayPlay.click();
    tick();
    // With events held back, the window gets no report of the new state, so the timer has to find
    // it by itself. Only tmrOnOffCurrent is fired, which shows that its tick both disables
    // tmrCurrent and resets the caption.
    fx.engine.deliverEvents = false;
    fx.engine.setState(7);
    f().tmrOnOffCurrent.tick();
    EXPECT_FALSE(f().tmrCurrent.enabled());
    EXPECT_EQ(f().lblCurrent.caption(), "Current Position:");
}

TEST_F(PositionTest, TheLabelIsWrittenOnlyWhenItsTextChanges) {
    fx.open("/m/a.wav");
    f().mnuPlayPlay.click();
    int writes = 0;
    f().lblCurrent.setListener([&](Prop p, int) { writes += p == Prop::Caption; });
    // Both 10.1 and 10.3 round to 10 and give 0:10, so the first tick writes the caption and the
    // second must leave it alone.
    fx.engine.setPosition(10.1);
    tick();
    fx.engine.setPosition(10.3);
    tick();
    EXPECT_EQ(writes, 1);
}

TEST_F(PositionTest, AnUnreadablePositionLeavesTheLabelAsItWas) {
    fx.open("/m/a.wav");
    f().mnuPlayPlay.click();
    fx.engine.setPosition(5);
    tick();
    // NaN has no minutes or seconds to show. The earlier 0:05 must stay, and no error may be
    // reported.
    fx.engine.setPosition(std::nan(""));
    tick();
    EXPECT_EQ(f().lblCurrent.caption(), "Current Position: 0:05");
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

// --- End of track ----------------------------------------------------------------------------

class EndOfTrackTest : public PositionTest {
protected:
    // Empty so that the base fixture does not start the program: the playlist file has to be on
    // disk first. Each test calls start() itself.
    void SetUp() override {}
    void start(const std::string& playlist) {
        if (!playlist.empty()) fx.folder.write("playlist.dat", playlist);
        fx.start();
    }
    std::string pic(const std::string& name) { return fx.picture("standard" + name + ".gif"); }
    std::size_t loads() const {
        std::size_t n = 0;
        // rfind with position 0 tests for a prefix. Only assignments of an absolute path count as
        // loads; other recorded calls add nothing.
        for (const auto& c : fx.engine.calls) n += c.rfind("FileName=/", 0) == 0;
        return n;
    }
};

TEST_F(EndOfTrackTest, RepeatPlaysOnceMoreThenThePlaylistGoesOn) {
    start("/m/a\r\n/m/b\r\n");
    // Opening /m/b does not select its list entry, which is why the second end goes to /m/a and
    // not to the entry after /m/b.
    fx.open("/m/b");
    f().mnuPlayPlay.click();
    f().mnuPlayRepeat.click();
    ASSERT_TRUE(f().mnuPlayRepeat.checked());
    const bool playItem = f().mnuPlayPlay.enabled();
    const std::size_t loadsBefore = loads();

    fx.engine.endOfStream();
    fx.runEvents();
    EXPECT_EQ(fx.engine.calls.back(), "Play");
    // The repeat plays the file already in the engine, so the load count must not move.
    EXPECT_EQ(loads(), loadsBefore);
    EXPECT_FALSE(f().mnuPlayRepeat.checked());
    EXPECT_TRUE(f().mnuPlayRepeat.enabled());
    EXPECT_FALSE(f().imgPlay.enabled());
    EXPECT_EQ(f().imgPlay.picture(), pic("Play_disabled"));
    EXPECT_TRUE(f().imgPause.enabled());
    EXPECT_EQ(f().imgPause.picture(), pic("Pause"));
    EXPECT_TRUE(f().imgStop.enabled());
    EXPECT_EQ(f().imgStop.picture(), pic("Stop"));
    EXPECT_EQ(f().mnuPlayPlay.enabled(), playItem);

    fx.engine.endOfStream();  // the second end: nothing selected, so the first entry
    fx.runEvents();
    EXPECT_EQ(loads(), loadsBefore + 1);
    EXPECT_EQ(fx.engine.fileName(), "/m/a");
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kPlaying);
    EXPECT_EQ(f().lstPlaylist.listIndex(), 0);
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

struct AdvanceCase {
    const char* name;
    int selected;
    const char* next;
};
void PrintTo(const AdvanceCase& c, std::ostream* os) { *os << c.name; }

class AdvanceTest : public EndOfTrackTest, public ::testing::WithParamInterface<AdvanceCase> {};

// The expected entry is (selected + 1) modulo 3: -1 gives 0, and 2 wraps to 0. The playing file is
// not in the list, so only the selection can decide.
TEST_P(AdvanceTest, GoesOnFromTheSelectedEntryWrappingToTheFirst) {
    start("/m/a\r\n/m/b\r\n/m/c\r\n");
    fx.open("/m/other");
    f().mnuPlayPlay.click();
    if (GetParam().selected >= 0) f().lstPlaylist.userSelect(GetParam().selected);
    fx.engine.endOfStream();
    fx.runEvents();
    EXPECT_EQ(fx.engine.fileName(), GetParam().next);
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kPlaying);
    EXPECT_EQ(fx.state().MediaFilePath, GetParam().next);
    EXPECT_TRUE(fx.dialogs.dialogsShown.size() == 1);  // only the first open asked
}

INSTANTIATE_TEST_SUITE_P(Cases, AdvanceTest,
                         ::testing::Values(AdvanceCase{"NoneSelected", -1, "/m/a"},
                                           AdvanceCase{"FirstSelected", 0, "/m/b"},
                                           AdvanceCase{"MiddleSelected", 1, "/m/c"},
                                           AdvanceCase{"LastSelectedWraps", 2, "/m/a"}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(EndOfTrackTest, AnEmptyPlaylistOpensNothing) {
    start("");
    fx.open("/m/a");
    f().mnuPlayPlay.click();
    const std::size_t loadsBefore = loads();
    fx.engine.endOfStream();  // then the engine's own stop report
    fx.runEvents();
    EXPECT_EQ(loads(), loadsBefore);
    EXPECT_EQ(fx.engine.fileName(), "/m/a");
    EXPECT_TRUE(f().imgPlay.enabled());
    EXPECT_FALSE(f().imgStop.enabled());
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

TEST_F(EndOfTrackTest, ANextEntryThatCannotBeLoadedIsReported) {
    start("/m/a\r\n/m/gone\r\n");
    fx.open("/m/a");
    f().mnuPlayPlay.click();
    f().lstPlaylist.userSelect(0);
    // Set after the open, so that the first load succeeds and only the move to /m/gone fails.
    fx.engine.failLoad = true;
    fx.engine.endOfStream();
    fx.runEvents();
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_NE(fx.dialogs.errorReports()[0].find("Error Source: GStreamer"), std::string::npos);
    EXPECT_EQ(f().lstPlaylist.count(), 2);
}

}  // namespace
}  // namespace quavero::test
