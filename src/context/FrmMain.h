/*
 * Declares the main window as one object that owns its controls, file dialogs, timers and menu
 * items as public members, so that other code can attach handlers and change them directly. The
 * initialisers here give the members their names, places and captions; the constructor then sets
 * starting states and joins the items into menus. The colour schemes refer to their menu items
 * through pointers to these members. Three values at the end hold state that belongs to the window
 * itself.
 */
#pragma once

#include "context/MediaFormats.h"
#include "core/CommonDialog.h"
#include "core/Controls.h"
#include "core/Form.h"

#include <cstdint>
#include <string>

namespace quavero {

// The text before the bar is what the user reads, and only the pattern after it selects files.
inline constexpr const char* kLyricsFilter = "Text Files \"*.txt\"|*.txt";

// The design intervals of the main window's timers.
inline constexpr int kPositionTickMs = 250;
inline constexpr int kTickSwitchPollMs = 70;
inline constexpr int kPlaylistButtonsPollMs = 50;

// The main window with every control and menu in its design-time state.
class FrmMain : public Form {
public:
    // The base class is built first, then the members in the order they are declared, and only
    // then the body, which can therefore take the address of any control.
    explicit FrmMain(WindowHost* host);

    // Picture buttons, labels and the other controls (layout units).
    ImageBox imgPlay{"imgPlay", {360, 120, 1005, 870}, "formPlay"};
    // The three picture buttons share one size and stand 1200 units apart (360, 1560, 2760).
    // LoadInto checks a picture against the size of its box, so resizing a button changes what its
    // pictures are checked for.
    ImageBox imgPause{"imgPause", {1560, 120, 1005, 870}, "formPause"};
    ImageBox imgStop{"imgStop", {2760, 120, 1005, 870}, "formStop"};
    Label lblOpenFile{"lblOpenFile", {240, 1200, 2295, 975}, "Currently Open File: None"};
    Label lblBalance{"lblBalance", {2760, 1200, 1335, 255}, "Balance"};
    // The limits lie evenly around 0, the middle of the slider.
    RangeControl sldBalance{"sldBalance", {2640, 1560, 1455, 495}, -1800, 1800, 1, 5, 0};
    Label lblCurrent{"lblCurrent", {120, 2280, 1935, 255}, "Current Position:"};
    Label lblDuration{"lblDuration", {2160, 2280, 1935, 255}, "Duration: "};
    // The engine's own position slider; its lower part reaches below the client area.
    EnginePositionSlider MediaPlayer1{"MediaPlayer1", {240, 2760, 3735, 615}};
    RangeControl vscVolume{"vscVolume", {4200, 120, 255, 2655}, -1000, 0, 15, 100, -275};
    // ApplyColorScheme colours four labels, and this one is not among them.
    Label lblPlaylist{"lblPlaylist", {4680, 120, 2895, 255}, "Playlist"};
    ListBox lstPlaylist{"lstPlaylist", {4560, 480, 3015, 2400}};
    // The left edge plus the width, 7560 + 375, gives 7935, the width the constructor passes to
    // Form, so both buttons end at the window's right edge.
    CommandButton cmdBack{"cmdBack", {7560, 960, 375, 375}, "<<"};
    CommandButton cmdNext{"cmdNext", {7560, 1320, 375, 375}, ">>"};

    CommonDialog CommonDialog1{"", "Select Media File", kMediaFilter, ""};
    CommonDialog CommonDialog2{"", "Select Lyrics", kLyricsFilter, ""};

    Timer tmrCurrent{"tmrCurrent", kPositionTickMs, false};
    Timer tmrOnOffCurrent{"tmrOnOffCurrent", kTickSwitchPollMs, true};
    Timer tmrPlaylistBtn{"tmrPlaylistBtn", kPlaylistButtonsPollMs, true};

    // Menus.
    MenuItem mnuFile{"mnuFile", "&File"};
    // No two items share a shortcut. Taken are Ctrl with O, X, P, R, M, A and L, and the keys F2,
    // F3, F4, F7 and F8; a new item needs another one.
    MenuItem mnuFileOpen{"mnuFileOpen", "Open File", "Ctrl+O"};
    MenuItem mnuFileClose{"mnuFileClose", "Close File", "Ctrl+X"};
    // A lone dash as the caption stands for a dividing line between groups of items.
    MenuItem mnuFileOne{"mnuFileOne", "-"};
    MenuItem mnuFilePrint{"mnuFilePrint", "Print File Info", "Ctrl+P"};
    MenuItem mnuFileTwo{"mnuFileTwo", "-"};
    MenuItem mnuFileExit{"mnuFileExit", "Exit"};

    MenuItem mnuView{"mnuView", "&View"};
    MenuItem mnuViewVolume{"mnuViewVolume", "Volume"};
    MenuItem mnuViewBalance{"mnuViewBalance", "Balance"};
    MenuItem mnuViewOne{"mnuViewOne", "-"};
    MenuItem mnuViewColor{"mnuViewColor", "Color Schemes"};
    // The chooser takes its list text from kColorSchemes, so a new caption here does not reach it.
    MenuItem mnuViewColorRY{"mnuViewColorRY", "Red and Yellow"};
    MenuItem mnuViewColorBW{"mnuViewColorBW", "Black and White"};
    MenuItem mnuViewColorBWInvert{"mnuViewColorBWInvert", "Black And White (Inverted)"};
    MenuItem mnuViewColorBlue{"mnuViewColorBlue", "Blue"};
    MenuItem mnuViewColorPlain{"mnuViewColorPlain", "Plain"};
    MenuItem mnuViewColorOne{"mnuViewColorOne", "-"};
    MenuItem mnuViewColorDBox{"mnuViewColorDBox", "Open Scheme Chooser"};
    MenuItem mnuViewSkins{"mnuViewSkins", "Skins"};
    MenuItem mnuViewSkinsStandard{"mnuViewSkinsStandard", "Standard"};
    MenuItem mnuViewSkinsOne{"mnuViewSkinsOne", "-"};
    MenuItem mnuViewSkinsDBox{"mnuViewSkinsDBox", "Open Skin Chooser"};
    MenuItem mnuViewBtn{"mnuViewBtn", "Button Styles"};
    MenuItem mnuViewBtnBubbles{"mnuViewBtnBubbles", "Bubbles"};
    MenuItem mnuViewBtnRY{"mnuViewBtnRY", "Red and Yellow"};
    MenuItem mnuViewBtnGreen{"mnuViewBtnGreen", "Green"};
    MenuItem mnuViewBtnStandard{"mnuViewBtnStandard", "Standard"};
    MenuItem mnuViewBtnOne{"mnuViewBtnOne", "-"};
    MenuItem mnuViewBtnDBox{"mnuViewBtnDBox", "Open Button Style Chooser"};

    MenuItem mnuPlay{"mnuPlay", "&Play"};
    MenuItem mnuPlayPlay{"mnuPlayPlay", "Play", "F2"};
    MenuItem mnuPlayPause{"mnuPlayPause", "Pause", "F3"};
    MenuItem mnuPlayStop{"mnuPlayStop", "Stop", "F4"};
    MenuItem mnuPlayRepeat{"mnuPlayRepeat", "Repeat", "Ctrl+R"};
    MenuItem mnuPlaySpeed{"mnuPlaySpeed", "Play Speed"};
    MenuItem mnuPlaySpeedHalf{"mnuPlaySpeedHalf", "0.5x"};
    MenuItem mnuPlaySpeedNormal{"mnuPlaySpeedNormal", "1x"};
    MenuItem mnuPlaySpeedOneHalf{"mnuPlaySpeedOneHalf", "1.5x"};
    MenuItem mnuPlaySpeedDouble{"mnuPlaySpeedDouble", "2x"};
    MenuItem mnuPlayOne{"mnuPlayOne", "-"};
    MenuItem mnuPlayVolume{"mnuPlayVolume", "Volume"};
    MenuItem mnuPlayVolumeUp{"mnuPlayVolumeUp", "Up", "F7"};
    MenuItem mnuPlayVolumeDown{"mnuPlayVolumeDown", "Down", "F8"};
    MenuItem mnuPlayMute{"mnuPlayMute", "Mute", "Ctrl+M"};

    MenuItem mnuPlaylist{"mnuPlaylist", "&Playlist"};
    MenuItem mnuPlaylistAdd{"mnuPlaylistAdd", "Add Item"};
    MenuItem mnuPlaylistCurrent{"mnuPlaylistCurrent", "Add Currently Playing Track", "Ctrl+A"};
    MenuItem mnuPlaylistOne{"mnuPlaylistOne", "-"};
    MenuItem mnuPlaylistRemove{"mnuPlaylistRemove", "Remove Item"};

    MenuItem mnuTools{"mnuTools", "&Tools"};
    // Named like a File item, but the constructor puts it in the Tools menu.
    MenuItem mnuFileLyrics{"mnuFileLyrics", "Open Lyrics", "Ctrl+L"};
    MenuItem mnuToolsComments{"mnuToolsComments", "Edit Comments"};
    MenuItem mnuToolsArt{"mnuToolsArt", "View Album Art"};
    MenuItem mnuToolsOne{"mnuToolsOne", "-"};
    MenuItem mnuToolsOp{"mnuToolsOp", "Options"};
    MenuItem mnuToolsOpOptions{"mnuToolsOpOptions", "Set Options"};
    MenuItem mnuToolsOpDefaults{"mnuToolsOpDefaults", "Set Defaults"};

    MenuItem mnuHelp{"mnuHelp", "&Help"};
    MenuItem mnuHelpContents{"mnuHelpContents", "Help Contents"};
    MenuItem mnuHelpAbout{"mnuHelpAbout", "About"};
    MenuItem mnuHelpOne{"mnuHelpOne", "-"};
    MenuItem mnuHelpUpdate{"mnuHelpUpdate", "Check for Updates"};
    MenuItem mnuHelpSubmitBug{"mnuHelpSubmitBug", "Submit a Bug Report"};

    // Private state of the window. The position and duration are kept wider than 16 bits
    // so that recordings of nine hours and more still show their times.
    bool OpenFromPlaylist = false;
    std::string DurationText;
    // A signed 16-bit count ends at 32767 seconds, which is 9 h 6 min 7 s; ten hours are already
    // 36000.
    std::int64_t PositionSeconds = 0;
};

}  // namespace quavero
