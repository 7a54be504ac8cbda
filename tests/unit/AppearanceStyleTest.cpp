/*
 * Checks the styles of the Play, Pause and Stop pictures, switched from the menu or in the chooser
 * window. A style is a file name prefix, and each button's enabled state decides between its
 * normal and its disabled picture. expectButtons and expectCurrent compare the window and the
 * stored style with the expected values. Some tests remove a single picture to show how far a
 * switch or a preview gets before it stops, and what is left unchanged. Message boxes are counted
 * because a menu switch may show a credit, while the chooser shows none.
 */
#include "AppearanceTestSupport.h"

#include "appearance/ButtonStyleChooser.h"

#include <gtest/gtest.h>

namespace quavero::test {
namespace {

// The prefix is both the start of the picture file names and the value stored in ButtonStyle;
// credited tells whether a menu switch to the style shows a message box.
struct StyleCase {
    MenuItem FrmMain::*item;
    int listRow;
    const char* prefix;
    bool credited;
};

// In list order, so the index equals listRow; kStyles[3], Standard, is the style at the start.
const StyleCase kStyles[] = {
        {&FrmMain::mnuViewBtnBubbles, 0, "bubbles", true},
        {&FrmMain::mnuViewBtnRY, 1, "ry", true},
        {&FrmMain::mnuViewBtnGreen, 2, "green", true},
        {&FrmMain::mnuViewBtnStandard, 3, "standard", false},
};

class StyleTest : public AppearanceFixture {
protected:
    std::string pic(const std::string& prefix, const std::string& rest) {
        return fx.picture(prefix + rest + ".gif");
    }
    // The three transport pictures, by enabled state: which style and which look.
    void expectButtons(const std::string& prefix) {
        for (ImageBox* b : {&f().imgPlay, &f().imgPause, &f().imgStop}) {
            // Drops the leading img, so imgPlay gives Play, the middle part of the file name.
            const std::string button = b->name().substr(3);
            EXPECT_EQ(b->picture(), pic(prefix, button + (b->enabled() ? "" : "_disabled")))
                    << b->name();
        }
    }
    void expectCurrent(const StyleCase& s) {
        EXPECT_EQ(fx.state().ButtonStyle, s.prefix);
        for (const StyleCase& other : kStyles)
            EXPECT_EQ((f().*other.item).checked(), other.item == s.item);
    }
    FrmBtnChoose* openChooser() {
        f().mnuViewBtnDBox.click();
        return host.find<FrmBtnChoose>("frmBtnChoose");
    }
    // Collects the box texts in the order shown, and fails the test if one has another title,
    // other buttons or an icon.
    std::vector<std::string> credits() const {
        std::vector<std::string> out;
        for (const auto& b : fx.dialogs.boxes) {
            EXPECT_EQ(b.title, "Quavero");
            EXPECT_EQ(b.buttons, MsgButtons::Ok);
            EXPECT_EQ(b.icon, MsgIcon::None);
            out.push_back(b.text);
        }
        return out;
    }
};

TEST_F(StyleTest, MenuSwitchReloadsEachButtonInItsLookThenCredits) {
    fx.open("/music/a.wav");
    f().mnuPlayPlay.click();  // Play disabled, Pause and Stop enabled
    std::vector<std::string> creditLines;
    // Green comes a second time after Standard, so the four credited switches give Bubbles, Red
    // and Yellow, Green and Green again.
    for (const StyleCase& s : {kStyles[0], kStyles[1], kStyles[2], kStyles[3], kStyles[2]}) {
        SCOPED_TRACE(s.prefix);
        fx.dialogs.boxes.clear();
        std::string playShownDuringCredit;
        // Runs while the credit box is up, which proves that the new picture is loaded before the
        // box appears. It is set in each round because it writes to that round's string.
        fx.dialogs.whileWaiting = [&] { playShownDuringCredit = f().imgPlay.picture(); };
        (f().*s.item).click();
        expectButtons(s.prefix);
        EXPECT_EQ(f().imgPlay.picture(), pic(s.prefix, "Play_disabled"));
        EXPECT_EQ(f().imgPause.picture(), pic(s.prefix, "Pause"));
        expectCurrent(s);
        const auto shown = credits();
        ASSERT_EQ(shown.size(), s.credited ? 1u : 0u);
        if (s.credited) {
            EXPECT_EQ(playShownDuringCredit, pic(s.prefix, "Play_disabled"));
            EXPECT_FALSE(shown[0].empty());
            creditLines.push_back(shown[0]);
        }
    }
    // Bubbles has a line of its own; Red and Yellow and Green share theirs.
    ASSERT_EQ(creditLines.size(), 4u);
    EXPECT_NE(creditLines[0], creditLines[1]);
    EXPECT_EQ(creditLines[1], creditLines[2]);
    EXPECT_EQ(creditLines[2], creditLines[3]);
}

TEST_F(StyleTest, WithNoFileEveryButtonTakesTheDisabledPicture) {
    f().mnuViewBtnRY.click();
    // The second letter tells the names apart: l for Play, a for Pause, t for Stop.
    for (const char* b : {"Play", "Pause", "Stop"})
        EXPECT_EQ((b[1] == 'l'   ? f().imgPlay
                   : b[1] == 'a' ? f().imgPause
                                 : f().imgStop)
                          .picture(),
                  pic("ry", std::string(b) + "_disabled"));
    EXPECT_FALSE(f().imgPlay.enabled());  // only read, never changed
}

TEST_F(StyleTest, TheCurrentStyleFromTheMenuDoesNothing) {
    // No style has this picture, so a reload would overwrite it and be noticed.
    f().imgPause.setPicture("sentinel");
    f().mnuViewBtnStandard.click();
    EXPECT_EQ(f().imgPause.picture(), "sentinel");
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(StyleTest, LaterStateChangesAndPressesUseTheNewStyle) {
    f().mnuViewBtnGreen.click();
    fx.open("/music/a.wav");
    EXPECT_EQ(f().imgPlay.picture(), pic("green", "Play"));
    f().imgPlay.mouseDown();
    EXPECT_EQ(f().imgPlay.picture(), pic("green", "Play_down"));
    f().imgPlay.mouseUp();
    f().imgPlay.click();
    expectButtons("green");
}

TEST_F(StyleTest, AMissingPictureStopsTheSwitchWhereItFailed) {
    fx.open("/music/a.wav");  // ready: Play enabled, Pause and Stop disabled
    // Buttons load in the order Play, Pause, Stop. Play already has its new picture when Pause
    // fails, Stop is not reached, and the stored style and check mark stay Standard because they
    // change only after the three pictures have loaded.
    removePicture("ryPause_disabled.gif");
    fx.dialogs.boxes.clear();
    f().mnuViewBtnRY.click();
    EXPECT_EQ(f().imgPlay.picture(), pic("ry", "Play"));
    EXPECT_EQ(f().imgPause.picture(), pic("standard", "Pause_disabled"));
    EXPECT_EQ(f().imgStop.picture(), pic("standard", "Stop_disabled"));
    expectCurrent(kStyles[3]);
    ASSERT_EQ(fx.dialogs.boxes.size(), 1u);  // the report, no credit
    EXPECT_NE(fx.dialogs.boxes[0].text.find("ryPause_disabled.gif"), std::string::npos);
}

TEST_F(StyleTest, ChooserOpensOnTheCurrentStyleWithEnabledPreviews) {
    FrmBtnChoose* w = openChooser();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->visible());
    EXPECT_EQ(w->caption(), "Button Style Chooser");
    EXPECT_EQ(w->clientWidth(), 400 * 15);
    EXPECT_EQ(w->clientHeight(), 320 * 15);
    EXPECT_FALSE(w->minButton);
    EXPECT_EQ(w->left(), (fx.screen.width - w->width()) / 2);
    EXPECT_EQ(w->lstScheme.items(),
              (std::vector<std::string>{"Bubbles", "Red and Yellow", "Green", "Standard"}));
    EXPECT_EQ(w->lstScheme.listIndex(), 3);
    // The main window's buttons are disabled; the previews still show the normal look.
    EXPECT_EQ(w->Image1.picture(), pic("standard", "Play"));
    EXPECT_EQ(w->Image2.picture(), pic("standard", "Pause"));
    EXPECT_EQ(w->Image3.picture(), pic("standard", "Stop"));
    EXPECT_EQ(w->cmdSelect.caption(), "Select Button Style");
    EXPECT_TRUE(w->cmdSelect.isDefault());
}

TEST_F(StyleTest, PreviewsShowThePressedLookWhileHeld) {
    FrmBtnChoose* w = openChooser();
    w->lstScheme.userSelect(0);
    EXPECT_EQ(w->Image2.picture(), pic("bubbles", "Pause"));
    struct Box {
        ImageBox& box;
        const char* button;
    };
    for (Box b : {Box{w->Image1, "Play"}, Box{w->Image2, "Pause"}, Box{w->Image3, "Stop"}}) {
        b.box.mouseDown();
        EXPECT_EQ(b.box.picture(), pic("bubbles", std::string(b.button) + "_down"));
        b.box.mouseUp();
        EXPECT_EQ(b.box.picture(), pic("bubbles", b.button));
    }
    expectCurrent(kStyles[3]);             // trying a look applies nothing
    EXPECT_EQ(f().imgPlay.picture(), "");  // still the window's own picture
}

TEST_F(StyleTest, ChooserSelectMatchesTheMenuWithoutCredit) {
    fx.open("/music/a.wav");
    FrmBtnChoose* w = openChooser();
    w->lstScheme.userSelect(1);
    fx.dialogs.boxes.clear();
    w->cmdSelect.click();
    EXPECT_TRUE(host.open.empty());
    EXPECT_TRUE(fx.dialogs.boxes.empty());
    expectButtons("ry");
    expectCurrent(kStyles[1]);
    // The menu must see the style set by the chooser as current, so the click below may not reload
    // the picture.
    f().imgPause.setPicture("sentinel");
    f().mnuViewBtnRY.click();  // already current
    EXPECT_EQ(f().imgPause.picture(), "sentinel");
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(StyleTest, WithNoSelectionNothingPreviewsAndSelectOnlyCloses) {
    for (const StyleCase& s : kStyles) (f().*s.item).setChecked(false);
    FrmBtnChoose* w = openChooser();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lstScheme.listIndex(), -1);
    // Without a selected row a press has no style to show and leaves the picture empty.
    w->Image1.mouseDown();
    EXPECT_EQ(w->Image1.picture(), "");
    w->cmdSelect.click();
    EXPECT_TRUE(host.open.empty());
    EXPECT_EQ(fx.state().ButtonStyle, "standard");
    EXPECT_EQ(f().imgPlay.picture(), "");
}

TEST_F(StyleTest, AMissingPreviewIsReportedAndTheChooserOpens) {
    // Previews load in order and stop at the first failure: Image1 is filled, Image2 fails and
    // Image3 stays empty. Choosing Green afterwards loads its own files and fills Image3.
    removePicture("standardPause.gif");
    fx.dialogs.boxes.clear();
    FrmBtnChoose* w = openChooser();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->visible());
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_EQ(w->Image1.picture(), pic("standard", "Play"));
    EXPECT_EQ(w->Image2.picture(), "");
    EXPECT_EQ(w->Image3.picture(), "");
    w->lstScheme.userSelect(2);
    EXPECT_EQ(w->Image3.picture(), pic("green", "Stop"));
}

TEST_F(StyleTest, AFailedSwitchFromTheChooserKeepsItOpen) {
    // No file is open, so Select needs the disabled pictures, while the previews use the normal
    // ones. The missing file therefore fails only on Select, at the first button, and leaves the
    // window as it was.
    removePicture("greenPlay_disabled.gif");
    FrmBtnChoose* w = openChooser();
    w->lstScheme.userSelect(2);
    fx.dialogs.boxes.clear();
    w->cmdSelect.click();
    EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_EQ(host.find<FrmBtnChoose>("frmBtnChoose"), w);
    expectCurrent(kStyles[3]);
    EXPECT_EQ(f().imgPlay.picture(), "");
}

TEST_F(StyleTest, OpenAgainBringsItForwardWithoutLoad) {
    FrmBtnChoose* w = openChooser();
    w->lstScheme.userSelect(0);
    // The menu changes the applied style to Green while the open chooser stays on row 0. Closing
    // it applies nothing, and the next chooser starts on Green's row, 2.
    f().mnuViewBtnGreen.click();
    EXPECT_EQ(openChooser(), w);
    EXPECT_EQ(host.created, 1);
    EXPECT_EQ(w->lstScheme.listIndex(), 0);
    w->close();
    EXPECT_EQ(fx.state().ButtonStyle, "green");
    w = openChooser();
    EXPECT_EQ(w->lstScheme.listIndex(), 2);
}

TEST_F(StyleTest, SkinsOfferNoWorkingChoice) {
    f().mnuViewSkinsStandard.click();
    EXPECT_TRUE(f().mnuViewSkinsStandard.checked());
    EXPECT_TRUE(fx.dialogs.boxes.empty());
    f().mnuViewSkinsDBox.click();
    // The helper serves here for its check of the box's form; this text is a plain notice.
    EXPECT_EQ(credits(), std::vector<std::string>{"Not Avaliable"});
    EXPECT_TRUE(host.open.empty());
}

}  // namespace
}  // namespace quavero::test
