/*
 * Checks the colour schemes of the main window, chosen either from its menu or in the chooser
 * window. The kSchemes table ties each menu item to its list row, preview picture and colours, and
 * expectScheme compares the window with one row of it. The menu applies a scheme at once, while
 * the chooser only previews until Select is clicked. The tests also cover a chooser with no
 * selection, one opened twice and preview pictures that can't be loaded.
 */
#include "AppearanceTestSupport.h"

#include "appearance/SchemeChooser.h"

#include <gtest/gtest.h>

namespace quavero::test {
namespace {

// One scheme as the tests expect it. The item is a pointer to member, so one constant table serves
// the new main window that each test gets.
struct SchemeCase {
    MenuItem FrmMain::*item;
    int listRow;
    const char* preview;
    Color back;
    Color fore;
};

// Entries stand in list order, so an index here equals listRow; the tests rely on kSchemes[4]
// being Plain, the scheme at the start.
const SchemeCase kSchemes[] = {
        {&FrmMain::mnuViewColorRY, 0, "schemeRY.bmp", 0x000000FF, 0x0000FFFF},
        {&FrmMain::mnuViewColorBW, 1, "schemeBW.bmp", 0x80000012, 0x8000000E},
        {&FrmMain::mnuViewColorBWInvert, 2, "schemeBWInvert.bmp", 0x8000000E, 0x80000012},
        {&FrmMain::mnuViewColorBlue, 3, "schemeBlue.bmp", 0x00FF0000, 0x00C0C0FF},
        {&FrmMain::mnuViewColorPlain, 4, "schemePlain.bmp", 0x8000000F, 0x80000012},
};

class SchemeTest : public AppearanceFixture {
protected:
    // Also checks that lblPlaylist keeps the system button colours whatever the scheme, and that
    // the scheme's item is the only one checked.
    void expectScheme(const SchemeCase& s) {
        EXPECT_EQ(f().backColor(), s.back);
        for (Label* l : {&f().lblCurrent, &f().lblDuration, &f().lblBalance, &f().lblOpenFile}) {
            EXPECT_EQ(l->backColor(), s.back) << l->name();
            EXPECT_EQ(l->foreColor(), s.fore) << l->name();
        }
        EXPECT_EQ(f().lblPlaylist.backColor(), kSysButtonFace);
        EXPECT_EQ(f().lblPlaylist.foreColor(), kSysButtonText);
        for (const SchemeCase& other : kSchemes)
            EXPECT_EQ((f().*other.item).checked(), other.item == s.item);
    }
    // The result is null when no chooser is open after the click; a chooser that was already open
    // is returned again.
    FrmSchemeChoose* openChooser() {
        f().mnuViewColorDBox.click();
        return host.find<FrmSchemeChoose>("frmSchemeChoose");
    }
};

TEST_F(SchemeTest, StartsPlainAndEachMenuItemAppliesItsScheme) {
    expectScheme(kSchemes[4]);
    // Each entry differs from the one before it, since a click on the checked item would do
    // nothing; the last one goes from Plain back to Black and White.
    for (const SchemeCase& s :
         {kSchemes[0], kSchemes[1], kSchemes[2], kSchemes[3], kSchemes[4], kSchemes[1]}) {
        SCOPED_TRACE((f().*s.item).caption());
        (f().*s.item).click();
        expectScheme(s);
    }
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

TEST_F(SchemeTest, TheCheckedSchemeFromTheMenuChangesNothing) {
    f().mnuViewColorBlue.click();
    f().lblCurrent.setBackColor(0x00123456);  // would be repainted by an apply
    f().mnuViewColorBlue.click();
    EXPECT_EQ(f().lblCurrent.backColor(), 0x00123456u);
}

TEST_F(SchemeTest, ChooserOpensCentredOnTheCurrentScheme) {
    f().mnuViewColorBW.click();
    FrmSchemeChoose* w = openChooser();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->visible());
    EXPECT_EQ(w->caption(), "Color Scheme Chooser");
    EXPECT_EQ(w->clientWidth(), 471 * 15);
    EXPECT_EQ(w->clientHeight(), 320 * 15);
    EXPECT_FALSE(w->minButton);
    EXPECT_FALSE(w->showInTaskbar);
    // Centring goes by the outer width and height, not by the client size above.
    EXPECT_EQ(w->left(), (fx.screen.width - w->width()) / 2);
    EXPECT_EQ(w->top(), (fx.screen.height - w->height()) / 2);
    EXPECT_EQ(w->lstScheme.items(),
              (std::vector<std::string>{"Red and Yellow", "Black and White",
                                        "Black and White (Inverted)", "Blue", "Plain"}));
    EXPECT_EQ(w->lstScheme.listIndex(), 1);
    EXPECT_EQ(w->imgPreview.picture(), fx.picture("schemeBW.bmp"));
    EXPECT_TRUE(w->cmdSelect.isDefault());
    EXPECT_EQ(w->cmdSelect.caption(), "Select Color Scheme");
}

TEST_F(SchemeTest, ChooserPreviewsAndAppliesTheSelectedScheme) {
    FrmSchemeChoose* w = openChooser();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lstScheme.listIndex(), 4);
    EXPECT_EQ(w->imgPreview.picture(), fx.picture("schemePlain.bmp"));
    for (const SchemeCase& s : kSchemes) {
        w->lstScheme.userSelect(s.listRow);
        EXPECT_EQ(w->imgPreview.picture(), fx.picture(s.preview));
    }
    expectScheme(kSchemes[4]);  // previews apply nothing
    w->lstScheme.userSelect(0);
    w->cmdSelect.click();
    expectScheme(kSchemes[0]);
    EXPECT_EQ(host.find<FrmSchemeChoose>("frmSchemeChoose"), nullptr);
    EXPECT_TRUE(fx.dialogs.boxes.empty());
}

// Unlike the menu, Select repaints even when the scheme is already checked, which the altered
// label colour shows.
TEST_F(SchemeTest, SelectingTheCurrentSchemeAppliesItAgainAndCloses) {
    FrmSchemeChoose* w = openChooser();
    f().lblDuration.setForeColor(0x00123456);
    w->cmdSelect.click();
    expectScheme(kSchemes[4]);
    EXPECT_TRUE(host.open.empty());
}

TEST_F(SchemeTest, WithNoSelectionSelectOnlyCloses) {
    // The chooser takes its first row from the menu's check marks, so with none set it starts at
    // -1.
    for (const SchemeCase& s : kSchemes) (f().*s.item).setChecked(false);
    FrmSchemeChoose* w = openChooser();
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->lstScheme.listIndex(), -1);
    EXPECT_EQ(w->imgPreview.picture(), "");  // the built-in picture
    w->cmdSelect.click();
    EXPECT_TRUE(host.open.empty());
    for (const SchemeCase& s : kSchemes) EXPECT_FALSE((f().*s.item).checked());
    EXPECT_EQ(f().lblCurrent.backColor(), kSysButtonFace);
}

TEST_F(SchemeTest, OpenAgainBringsTheSameChooserForwardAndCloseBoxChangesNothing) {
    FrmSchemeChoose* w = openChooser();
    w->lstScheme.userSelect(3);
    f().mnuViewColorRY.click();  // the menu does not move the chooser's selection
    EXPECT_EQ(openChooser(), w);
    EXPECT_EQ(host.created, 1);
    EXPECT_EQ(w->lstScheme.listIndex(), 3);
    EXPECT_TRUE(w->close());
    EXPECT_TRUE(host.open.empty());
    expectScheme(kSchemes[0]);

    w = openChooser();  // a new chooser runs its Load again
    EXPECT_EQ(host.created, 2);
    // Row 0 comes from the Red and Yellow item clicked above, not from the row 3 left in the
    // closed chooser.
    EXPECT_EQ(w->lstScheme.listIndex(), 0);
}

TEST_F(SchemeTest, BadPreviewIsReportedAndTheChooserStaysUsable) {
    removePicture("schemePlain.bmp");
    fx.dialogs.boxes.clear();
    FrmSchemeChoose* w = openChooser();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_NE(fx.dialogs.errorReports()[0].find("schemePlain.bmp"), std::string::npos);
    EXPECT_TRUE(w->visible());
    EXPECT_EQ(w->lstScheme.listIndex(), 4);
    EXPECT_EQ(w->imgPreview.picture(), "");

    w->lstScheme.userSelect(3);
    EXPECT_EQ(w->imgPreview.picture(), fx.picture("schemeBlue.bmp"));
    // The file exists this time but can't be decoded. The row moves to 1 while the Blue picture
    // stays, and Select below goes by the row, so Black and White is applied.
    fx.folder.write("schemeBW.bmp", "not a bitmap at all, only words");
    w->lstScheme.userSelect(1);
    ASSERT_EQ(fx.dialogs.errorReports().size(), 2u);
    EXPECT_NE(fx.dialogs.errorReports()[1].find("Error Number: 481"), std::string::npos);
    EXPECT_EQ(w->imgPreview.picture(), fx.picture("schemeBlue.bmp"));
    EXPECT_EQ(w->lstScheme.listIndex(), 1);

    w->cmdSelect.click();
    expectScheme(kSchemes[1]);
    EXPECT_TRUE(host.open.empty());
}

}  // namespace
}  // namespace quavero::test
