/*
 * Runs the main window as real Qt widgets and checks that the form object, the widgets and the
 * engine stay in step. Tests name a control through f() and turn it into its Qt object with
 * widget() or action(); triggering an action or setting a value stands for the user's input.
 * Results are read back from the widgets, the engine and files in the test folder. An answer must
 * be queued in dialogs before the action that asks for it.
 */
#include "MainWindowUiFixture.h"

#include <QProcess>
#include <QScrollBar>
#include <QSlider>

namespace quavero::test {
namespace {

// The menu tree as the user sees it: caption, shortcut, check mark and disabled state.
void DescribeMenu(const QMenu* menu, const std::string& indent, std::vector<std::string>& out) {
    // Walks depth first, so a submenu's own line comes before its items and the result compares
    // with a flat list.
    for (QAction* a : menu->actions()) {
        if (a->isSeparator()) {
            out.push_back(indent + "-");
            continue;
        }
        std::string line = indent + a->text().toStdString();
        // The marks follow a fixed order, shortcut, check mark, disabled, so Repeat reads "Repeat
        // [Ctrl+R] ( ) disabled". Expected lists must keep it.
        if (!a->shortcut().isEmpty()) line += " [" + a->shortcut().toString().toStdString() + "]";
        if (a->isCheckable()) line += a->isChecked() ? " (x)" : " ( )";
        if (!a->isEnabled()) line += " disabled";
        out.push_back(line);
        // Each level adds two spaces: "  Play Speed" is followed by "    0.5x ( )".
        if (a->menu()) DescribeMenu(a->menu(), indent + "  ", out);
    }
}

class MainWindowUiTest : public MainWindowUi {
protected:
    // Top-level captions get no indent and no marks. Each entry of the menu bar must own a menu,
    // since DescribeMenu reads it straight away.
    std::vector<std::string> menus() const {
        std::vector<std::string> out;
        for (QAction* top : mainView()->menuBar()->actions()) {
            out.push_back(top->text().toStdString());
            DescribeMenu(top->menu(), "  ", out);
        }
        return out;
    }
};

TEST_F(MainWindowUiTest, ClientAreaIsTheDesignedSize) {
    // Measures the central widget, so the menu bar and the window frame do not count towards the
    // size.
    EXPECT_EQ(mainView()->centralWidget()->size(), QSize(529, 198));
    EXPECT_EQ(mainView()->windowTitle(), "Quavero");
    EXPECT_TRUE(mainView()->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(mainView()->windowFlags() & Qt::WindowMaximizeButtonHint);
    // The program's main window has a window of its own, though it asks for no taskbar entry.
    EXPECT_EQ(mainView()->windowFlags() & Qt::WindowType_Mask, Qt::Window);
    SaveArtifact(mainView(), "main-start");
}

TEST_F(MainWindowUiTest, EveryMenuItemAtStart) {
    // One list holds the whole tree, so an item added, lost, moved or renamed fails the test, as
    // does a changed shortcut or start state.
    const std::vector<std::string> expected = {
            "&File",
            "  Open File [Ctrl+O]",
            "  Close File [Ctrl+X] disabled",
            "  -",
            "  Print File Info [Ctrl+P] disabled",
            "  -",
            "  Exit",
            "&View",
            "  Volume (x)",
            "  Balance (x)",
            "  -",
            "  Color Schemes",
            "    Red and Yellow ( )",
            "    Black and White ( )",
            "    Black And White (Inverted) ( )",
            "    Blue ( )",
            "    Plain (x)",
            "    -",
            "    Open Scheme Chooser",
            "  Skins",
            "    Standard (x)",
            "    -",
            "    Open Skin Chooser",
            "  Button Styles",
            "    Bubbles ( )",
            "    Red and Yellow ( )",
            "    Green ( )",
            "    Standard (x)",
            "    -",
            "    Open Button Style Chooser",
            "&Play",
            "  Play [F2] disabled",
            "  Pause [F3] disabled",
            "  Stop [F4] disabled",
            "  Repeat [Ctrl+R] ( ) disabled",
            "  Play Speed",
            "    0.5x ( )",
            "    1x (x)",
            "    1.5x ( )",
            "    2x ( )",
            "  -",
            "  Volume",
            "    Up [F7]",
            "    Down [F8]",
            "  Mute [Ctrl+M] ( )",
            "&Playlist",
            "  Add Item",
            "  Add Currently Playing Track [Ctrl+A]",
            "  -",
            "  Remove Item",
            "&Tools",
            "  Open Lyrics [Ctrl+L] disabled",
            "  Edit Comments disabled",
            "  View Album Art disabled",
            "  -",
            "  Options",
            "    Set Options",
            "    Set Defaults",
            "&Help",
            "  Help Contents",
            "  About",
            "  -",
            "  Check for Updates",
            "  Submit a Bug Report",
    };
    EXPECT_EQ(menus(), expected);
}

TEST_F(MainWindowUiTest, ToolTipsAndBuiltInPictures) {
    struct Tip {
        const Control& c;
        const char* tip;
    };
    for (Tip t : {Tip{f().imgPlay, "Play"}, Tip{f().imgPause, "Pause"}, Tip{f().imgStop, "Stop"},
                  Tip{f().sldBalance, "Balance"}, Tip{f().MediaPlayer1, "Position Slider"},
                  Tip{f().cmdBack, "Previous Song"}, Tip{f().cmdNext, "Next Song"}})
        EXPECT_EQ(widget(t.c)->toolTip().toStdString(), t.tip) << t.c.name();
    struct Builtin {
        const ImageBox& box;
        const char* resource;
    };
    for (Builtin b : {Builtin{f().imgPlay, ":/builtin/formPlay.png"},
                      Builtin{f().imgPause, ":/builtin/formPause.png"},
                      Builtin{f().imgStop, ":/builtin/formStop.png"}}) {
        const QImage img = shown(f(), b.box);
        // Two null images compare equal, so without this fixed size a picture missing on both
        // sides could pass.
        EXPECT_EQ(img.size(), QSize(67, 58)) << b.box.name();
        EXPECT_EQ(img, Pixels(QImage(b.resource))) << b.box.name();
    }
}

TEST_F(MainWindowUiTest, OpenFileShowsTheStandardPictures) {
    dialogs.willChoose("/music/a.wav");
    action(f().mnuFileOpen)->trigger();
    // With a file open, the pictures come from the folder's files instead of the built-in
    // resources: the enabled one for Play, the disabled one for Pause.
    EXPECT_EQ(shown(f(), f().imgPlay), Pixels(folder.file("standardPlay.gif")));
    EXPECT_EQ(shown(f(), f().imgPause), Pixels(folder.file("standardPause_disabled.gif")));
    EXPECT_TRUE(action(f().mnuFilePrint)->isEnabled());
    EXPECT_TRUE(action(f().mnuToolsArt)->isEnabled());
}

TEST_F(MainWindowUiTest, VolumeBarDrivesTheEngineAndMuteLocksIt) {
    // qobject_cast gives null when the control is another kind of widget; the assertion then ends
    // the test before bar is used.
    auto* bar = qobject_cast<QScrollBar*>(widget(f().vscVolume));
    ASSERT_NE(bar, nullptr);
    EXPECT_EQ(bar->minimum(), -1000);
    EXPECT_EQ(bar->maximum(), 0);
    EXPECT_EQ(bar->value(), -275);
    bar->setValue(-640);  // as a drag does
    EXPECT_EQ(engine.volume(), -640);
    // One step up adds 15: -640 becomes -625. Bar and engine are both read, since the change
    // starts at neither of them.
    action(f().mnuPlayVolumeUp)->trigger();
    EXPECT_EQ(bar->value(), -625);
    EXPECT_EQ(engine.volume(), -625);

    action(f().mnuPlayMute)->trigger();
    EXPECT_EQ(mainView()->windowTitle(), "Quavero  -  Muted");
    EXPECT_FALSE(bar->isEnabled());
    EXPECT_FALSE(action(f().mnuPlayVolumeUp)->isEnabled());  // F7 does nothing
    EXPECT_FALSE(action(f().mnuPlayVolumeDown)->isEnabled());
    EXPECT_TRUE(action(f().mnuPlayMute)->isChecked());
    SaveArtifact(mainView(), "main-muted");
    action(f().mnuPlayMute)->trigger();
    EXPECT_EQ(mainView()->windowTitle(), "Audio Player");
    EXPECT_TRUE(bar->isEnabled());
    EXPECT_TRUE(action(f().mnuPlayVolumeUp)->isEnabled());

    auto* slider = qobject_cast<QSlider*>(widget(f().sldBalance));
    ASSERT_NE(slider, nullptr);
    slider->setValue(1800);
    EXPECT_EQ(engine.balance(), 1800);
}

TEST_F(MainWindowUiTest, HidingThePanelsWidensTheLabels) {
    action(f().mnuViewVolume)->trigger();
    action(f().mnuViewBalance)->trigger();
    EXPECT_FALSE(widget(f().vscVolume)->isVisible());
    EXPECT_FALSE(widget(f().sldBalance)->isVisible());
    EXPECT_FALSE(widget(f().lblBalance)->isVisible());
    EXPECT_EQ(widget(f().lblDuration)->width(), 153);
    EXPECT_EQ(widget(f().lblOpenFile)->width(), 249);
    EXPECT_FALSE(action(f().mnuViewVolume)->isChecked());
    SaveArtifact(mainView(), "main-panels-hidden");
    action(f().mnuViewVolume)->trigger();
    EXPECT_TRUE(widget(f().vscVolume)->isVisible());
    // The balance panel is still hidden here, so the return from 153 to 129 depends on the volume
    // bar alone, which takes 24 pixels from this label.
    EXPECT_EQ(widget(f().lblDuration)->width(), 129);
}

TEST_F(MainWindowUiTest, PrintFileInfoWritesTheSheet) {
    const std::string media = folder.file("big take.wav");
    // Creates the file empty, because resize_file needs one that exists. It then grows to its full
    // length without the test writing the bytes.
    std::ofstream(media).close();
    std::filesystem::resize_file(media, 123456789);
    // 187 seconds is 3 * 60 + 7, printed as 3:07 with the seconds padded to two digits.
    engine.durationSeconds = 187;
    dialogs.willChoose(media);
    action(f().mnuFileOpen)->trigger();
    dialogs.answers = {MsgResult::Yes};
    action(f().mnuFilePrint)->trigger();
    ASSERT_TRUE(dialogs.errorReports().empty()) << dialogs.errorReports()[0];

    const std::string pdf = folder.file("print.pdf");
    ASSERT_TRUE(std::filesystem::exists(pdf));
    // Without overwrite_existing a second run would throw, because the copy from the run before is
    // still there.
    std::filesystem::copy_file(pdf, ArtifactsDir() / "file-info.pdf",
                               std::filesystem::copy_options::overwrite_existing);
    QProcess text;
    // The last "-" sends the text to standard output. pdftotext has to be installed: if it cannot
    // start, waitForFinished returns false and the test stops there.
    text.start("pdftotext", {"-layout", QString::fromStdString(pdf), "-"});
    ASSERT_TRUE(text.waitForFinished(30000));
    // Blank lines are dropped, so indexes 0 to 2 are the first three lines with text; trimmed()
    // below removes any indent that -layout keeps.
    const QStringList lines =
            QString::fromUtf8(text.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3);
    EXPECT_EQ(lines[0].trimmed().toStdString(), "File Name: " + media);
    EXPECT_EQ(lines[1].trimmed().toStdString(), "Duration: 3:07");
    EXPECT_EQ(lines[2].trimmed().toStdString(), "File Length: 123456789 Bytes");
}

}  // namespace
}  // namespace quavero::test
