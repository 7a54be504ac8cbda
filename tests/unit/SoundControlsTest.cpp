/*
 * Drives the volume bar, balance slider, mute, speed and view menus of the main window and
 * compares the controls with the state of a fake engine. A user action goes from the control
 * through its handler to the engine. When the engine or the control refuses a value, the error
 * trap turns the failure into a report and the rest of the handler is skipped. What has changed by
 * then therefore depends on the order of steps inside each handler, which the refusal tests pin
 * down.
 */
#include "support/Doubles.h"

#include <gtest/gtest.h>

namespace quavero::test {
namespace {

// Full text of the report expected when a step would take the volume bar out of its range.
const std::string kOutOfRangeReport =
        "Error Source: Quavero\r\nError Number: 380\r\nError Description: \r\n"
        "Invalid property value";

class SoundControlsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Must come before start(): the engine then holds 0, so finding -275 afterwards proves
        // that starting copied the bar's value into it.
        fx.engine.setVolume(0);  // the real engine starts at full volume
        fx.start();
    }
    FrmMain& f() { return fx.main(); }
    AppFixture fx;
};

TEST_F(SoundControlsTest, StartsWithTheBarsVolumeInTheEngine) {
    EXPECT_EQ(f().vscVolume.value(), -275);
    EXPECT_EQ(fx.engine.volume(), -275);
    EXPECT_EQ(f().sldBalance.value(), 0);
    EXPECT_TRUE(f().mnuPlaySpeedNormal.checked());
    EXPECT_FALSE(f().mnuPlayMute.checked());
}

// The bar runs from -1000 to 0 and the slider from -1800 to 1800; both ends and a value between
// must arrive without scaling or rounding.
TEST_F(SoundControlsTest, BarAndSliderEndsReachTheEngineUnchanged) {
    f().vscVolume.userScroll(0);
    EXPECT_EQ(fx.engine.volume(), 0);
    f().vscVolume.userScroll(-1000);
    EXPECT_EQ(fx.engine.volume(), -1000);
    f().vscVolume.userScroll(-412);
    EXPECT_EQ(fx.engine.volume(), -412);
    f().sldBalance.userScroll(1800);
    EXPECT_EQ(fx.engine.balance(), 1800);
    f().sldBalance.userScroll(-1800);
    EXPECT_EQ(fx.engine.balance(), -1800);
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

struct StepCase {
    const char* name;
    // A pointer to member names the menu item without needing a window, so the table can be built
    // first and applied to f() with .* later.
    MenuItem FrmMain::*item;
    int steps;      // that succeed from the start value
    int lastValue;  // where they stop
};

// From -275 the steps of 15 stop short of either end; the next one is refused.
TEST_F(SoundControlsTest, VolumeStepsStopAtTheLastValueInsideTheRange) {
    // Up: -275 + 18 * 15 = -5, and one more step would give 10, above 0. Down: -275 - 48 * 15 =
    // -995, and one more would give -1010, below -1000.
    for (StepCase c : {StepCase{"up", &FrmMain::mnuPlayVolumeUp, 18, -5},
                       StepCase{"down", &FrmMain::mnuPlayVolumeDown, 48, -995}}) {
        SCOPED_TRACE(c.name);
        // The first case leaves the bar at -5 and one report in the list, so both are reset before
        // the second.
        f().vscVolume.setValue(-275);
        fx.dialogs.boxes.clear();
        for (int i = 0; i < c.steps; ++i) (f().*c.item).click();
        EXPECT_EQ(f().vscVolume.value(), c.lastValue);
        EXPECT_EQ(fx.engine.volume(), c.lastValue);
        EXPECT_TRUE(fx.dialogs.errorReports().empty());

        (f().*c.item).click();
        // A refused step isn't clamped to the end of the range: bar and engine both keep the last
        // good value.
        EXPECT_EQ(f().vscVolume.value(), c.lastValue);
        EXPECT_EQ(fx.engine.volume(), c.lastValue);
        EXPECT_EQ(fx.dialogs.errorReports(), std::vector<std::string>{kOutOfRangeReport});
    }
}

TEST_F(SoundControlsTest, UpAtTheLoudestEndIsRefused) {
    f().vscVolume.userScroll(0);
    f().mnuPlayVolumeUp.click();
    EXPECT_EQ(f().vscVolume.value(), 0);
    EXPECT_EQ(fx.engine.volume(), 0);
    EXPECT_EQ(fx.dialogs.errorReports(), std::vector<std::string>{kOutOfRangeReport});
}

TEST_F(SoundControlsTest, MuteDisablesTheVolumeAndMarksTheCaption) {
    f().mnuPlayMute.click();
    EXPECT_TRUE(f().mnuPlayMute.checked());
    EXPECT_TRUE(fx.engine.mute());
    // Mute is a separate switch in the engine; the volume keeps its value, so unmuting has nothing
    // to restore.
    EXPECT_EQ(fx.engine.volume(), -275);
    EXPECT_FALSE(f().vscVolume.enabled());
    EXPECT_FALSE(f().mnuPlayVolume.enabled());
    EXPECT_EQ(f().caption(), "Quavero  -  Muted");

    f().mnuPlayMute.click();
    EXPECT_FALSE(f().mnuPlayMute.checked());
    EXPECT_FALSE(fx.engine.mute());
    EXPECT_TRUE(f().vscVolume.enabled());
    EXPECT_TRUE(f().mnuPlayVolume.enabled());
    // Unmuting sets this fixed title, not the one the window started with, and the next mute adds
    // its suffix to the new title.
    EXPECT_EQ(f().caption(), "Audio Player");

    f().mnuPlayMute.click();
    EXPECT_EQ(f().caption(), "Audio Player  -  Muted");
    EXPECT_EQ(fx.engine.volume(), -275);
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

// The check mark flips before the engine is asked. The refusal then skips the later steps, so the
// volume controls stay enabled and the caption gets no suffix.
TEST_F(SoundControlsTest, RefusedMuteLeavesOnlyTheCheckMarkFlipped) {
    fx.engine.failSet = true;
    f().mnuPlayMute.click();
    EXPECT_TRUE(f().mnuPlayMute.checked());
    EXPECT_FALSE(fx.engine.mute());
    EXPECT_TRUE(f().vscVolume.enabled());
    EXPECT_TRUE(f().mnuPlayVolume.enabled());
    EXPECT_EQ(f().caption(), "Quavero");
    EXPECT_EQ(fx.dialogs.errorReports(),
              std::vector<std::string>{"Error Source: GStreamer\r\nError Number: 1\r\nError "
                                       "Description: \r\nrefused"});
}

struct SpeedCase {
    MenuItem FrmMain::*item;
    double rate;
};

TEST_F(SoundControlsTest, EachSpeedTicksOnlyItself) {
    const SpeedCase speeds[] = {{&FrmMain::mnuPlaySpeedHalf, 0.5},
                                {&FrmMain::mnuPlaySpeedNormal, 1.0},
                                {&FrmMain::mnuPlaySpeedOneHalf, 1.5},
                                {&FrmMain::mnuPlaySpeedDouble, 2.0}};
    fx.open("/music/a.wav");
    f().mnuPlayPlay.click();
    f().mnuPlayPause.click();  // speed changes also while paused
    // The order leaves the normal speed first, picks double twice to show that a repeated click
    // keeps its tick, and ends at normal again.
    for (const SpeedCase& chosen : {speeds[2], speeds[0], speeds[3], speeds[3], speeds[1]}) {
        (f().*chosen.item).click();
        EXPECT_EQ(fx.engine.rate(), chosen.rate);
        for (const SpeedCase& s : speeds)
            EXPECT_EQ((f().*s.item).checked(), s.item == chosen.item) << s.rate;
    }
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

// Unlike mute, a speed item asks the engine first and moves the tick only after success, so a
// refusal leaves rate and ticks in agreement.
TEST_F(SoundControlsTest, RefusedSpeedKeepsTheCheckMarks) {
    fx.engine.failSet = true;
    f().mnuPlaySpeedDouble.click();
    EXPECT_EQ(fx.engine.rate(), 1.0);
    EXPECT_TRUE(f().mnuPlaySpeedNormal.checked());
    EXPECT_FALSE(f().mnuPlaySpeedDouble.checked());
    EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
}

TEST_F(SoundControlsTest, PanelsHideAndTheirLabelsWiden) {
    f().mnuViewVolume.click();
    EXPECT_FALSE(f().mnuViewVolume.checked());
    EXPECT_FALSE(f().vscVolume.visible());
    // The label takes over the bar's space: its width grows by 360, from 1935 to 2295, while its
    // left edge stays at 2160.
    EXPECT_EQ(f().lblDuration.geometry(), (Rect{2160, 2280, 2295, 255}));
    f().mnuViewVolume.click();
    EXPECT_TRUE(f().vscVolume.visible());
    EXPECT_EQ(f().lblDuration.geometry(), (Rect{2160, 2280, 1935, 255}));

    f().mnuViewBalance.click();
    EXPECT_FALSE(f().mnuViewBalance.checked());
    EXPECT_FALSE(f().sldBalance.visible());
    EXPECT_FALSE(f().lblBalance.visible());
    // Hiding the balance panel widens this label by 1440, from 2295 to 3735.
    EXPECT_EQ(f().lblOpenFile.geometry(), (Rect{240, 1200, 3735, 975}));
    f().mnuViewBalance.click();
    EXPECT_TRUE(f().sldBalance.visible());
    EXPECT_TRUE(f().lblBalance.visible());
    EXPECT_EQ(f().lblOpenFile.geometry(), (Rect{240, 1200, 2295, 975}));
}

// Hiding a panel touches only the layout. The volume items keep stepping the hidden bar, from -275
// to -260, then twice down to -290, whereas mute would disable their menu.
TEST_F(SoundControlsTest, HiddenPanelsKeepTheirValuesAndTheKeysStillWork) {
    f().sldBalance.userScroll(700);
    f().mnuViewVolume.click();
    f().mnuViewBalance.click();
    EXPECT_EQ(fx.engine.volume(), -275);
    EXPECT_EQ(fx.engine.balance(), 700);
    f().mnuPlayVolumeUp.click();
    EXPECT_EQ(f().vscVolume.value(), -260);
    EXPECT_EQ(fx.engine.volume(), -260);
    f().mnuPlayVolumeDown.click();
    f().mnuPlayVolumeDown.click();
    EXPECT_EQ(fx.engine.volume(), -290);
    EXPECT_EQ(f().sldBalance.value(), 700);
}

// All four settings are moved off their starting values first, so a reset during open or close
// would show up.
TEST_F(SoundControlsTest, OpeningAndClosingAFileLeaveTheSettings) {
    f().vscVolume.userScroll(-500);
    f().sldBalance.userScroll(-300);
    f().mnuPlaySpeedOneHalf.click();
    f().mnuPlayMute.click();
    fx.open("/music/a.wav");
    // Queued before the click, since a scripted answer has to be waiting when the question is
    // asked.
    fx.dialogs.answers = {MsgResult::Yes};
    f().mnuFileClose.click();
    EXPECT_EQ(f().vscVolume.value(), -500);
    EXPECT_EQ(fx.engine.volume(), -500);
    EXPECT_EQ(fx.engine.balance(), -300);
    EXPECT_EQ(fx.engine.rate(), 1.5);
    EXPECT_TRUE(fx.engine.mute());
    EXPECT_TRUE(f().mnuPlaySpeedOneHalf.checked());
    EXPECT_FALSE(f().vscVolume.enabled());
}

}  // namespace
}  // namespace quavero::test
