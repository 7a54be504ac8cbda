/*
 * Puts the main window into its starting state, with no media file open. The members already exist
 * with their captions and places when the constructor body runs; the body sets their properties,
 * lists the controls, and fills each submenu before the menu that holds it. Commands that need an
 * open file start disabled, and the items that show a choice get their first check marks.
 */
#include "context/FrmMain.h"

namespace quavero {

namespace {

// Items that start unmarked pass through here too, because this call is what makes them checkable.
void Check(MenuItem& item, bool on) {
    item.checkable = true;
    item.setChecked(on);
}

}  // namespace

FrmMain::FrmMain(WindowHost* host) : Form("frmMain", "Quavero", 7935, 2970, host) {
    minButton = true;
    showInTaskbar = false;
    isMainWindow = true;

    // The Play, Pause and Stop menu items are disabled further down to match.
    for (ImageBox* img : {&imgPlay, &imgPause, &imgStop}) img->setEnabled(false);
    for (ImageBox* img : {&imgPlay, &imgPause, &imgStop}) img->actsAsButton = true;
    lstPlaylist.accessibleName = "Playlist";
    vscVolume.orientation = RangeControl::Orientation::Vertical;
    vscVolume.accessibleName = "Volume";
    imgPlay.setToolTip("Play");
    imgPause.setToolTip("Pause");
    imgStop.setToolTip("Stop");
    sldBalance.setToolTip("Balance");
    MediaPlayer1.setToolTip("Position Slider");
    cmdBack.setToolTip("Previous Song");
    cmdNext.setToolTip("Next Song");
    lblOpenFile.wordWrap = true;
    lblPlaylist.centred = true;
    lblPlaylist.fontSize = 12;
    // These are pointers to the window's own members, so the window must not be copied or moved.
    // The two file dialogs are not controls and stay out of the list.
    controls = {&imgPlay,         &imgPause,      &imgStop,     &lblOpenFile,  &lblBalance,
                &sldBalance,      &lblCurrent,    &lblDuration, &MediaPlayer1, &vscVolume,
                &lblPlaylist,     &lstPlaylist,   &cmdBack,     &cmdNext,      &tmrCurrent,
                &tmrOnOffCurrent, &tmrPlaylistBtn};

    // The order of the add calls is the order of the items in the menu.
    mnuFile.add(mnuFileOpen)
            .add(mnuFileClose)
            .add(mnuFileOne)
            .add(mnuFilePrint)
            .add(mnuFileTwo)
            .add(mnuFileExit);
    mnuFileClose.setEnabled(false);
    mnuFilePrint.setEnabled(false);

    mnuViewColor.add(mnuViewColorRY)
            .add(mnuViewColorBW)
            .add(mnuViewColorBWInvert)
            .add(mnuViewColorBlue)
            .add(mnuViewColorPlain)
            .add(mnuViewColorOne)
            .add(mnuViewColorDBox);
    for (MenuItem* m : {&mnuViewColorRY, &mnuViewColorBW, &mnuViewColorBWInvert, &mnuViewColorBlue})
        Check(*m, false);
    // Exactly one scheme starts marked. Plain is the fifth row of kColorSchemes, so
    // CheckedSchemeIndex gives 4 until another is applied.
    Check(mnuViewColorPlain, true);
    mnuViewSkins.add(mnuViewSkinsStandard).add(mnuViewSkinsOne).add(mnuViewSkinsDBox);
    Check(mnuViewSkinsStandard, true);
    mnuViewBtn.add(mnuViewBtnBubbles)
            .add(mnuViewBtnRY)
            .add(mnuViewBtnGreen)
            .add(mnuViewBtnStandard)
            .add(mnuViewBtnOne)
            .add(mnuViewBtnDBox);
    for (MenuItem* m : {&mnuViewBtnBubbles, &mnuViewBtnRY, &mnuViewBtnGreen}) Check(*m, false);
    Check(mnuViewBtnStandard, true);
    mnuView.add(mnuViewVolume)
            .add(mnuViewBalance)
            .add(mnuViewOne)
            .add(mnuViewColor)
            .add(mnuViewSkins)
            .add(mnuViewBtn);
    Check(mnuViewVolume, true);
    Check(mnuViewBalance, true);

    mnuPlaySpeed.add(mnuPlaySpeedHalf)
            .add(mnuPlaySpeedNormal)
            .add(mnuPlaySpeedOneHalf)
            .add(mnuPlaySpeedDouble);
    for (MenuItem* m : {&mnuPlaySpeedHalf, &mnuPlaySpeedOneHalf, &mnuPlaySpeedDouble})
        Check(*m, false);
    // Check does not clear the other speeds, so whoever marks a new one must unmark the old.
    Check(mnuPlaySpeedNormal, true);
    mnuPlayVolume.add(mnuPlayVolumeUp).add(mnuPlayVolumeDown);
    mnuPlay.add(mnuPlayPlay)
            .add(mnuPlayPause)
            .add(mnuPlayStop)
            .add(mnuPlayRepeat)
            .add(mnuPlaySpeed)
            .add(mnuPlayOne)
            .add(mnuPlayVolume)
            .add(mnuPlayMute);
    for (MenuItem* m : {&mnuPlayPlay, &mnuPlayPause, &mnuPlayStop, &mnuPlayRepeat})
        m->setEnabled(false);
    // Repeat is made checkable although it is disabled, so enabling it later is enough.
    Check(mnuPlayRepeat, false);
    Check(mnuPlayMute, false);

    mnuPlaylist.add(mnuPlaylistAdd)
            .add(mnuPlaylistCurrent)
            .add(mnuPlaylistOne)
            .add(mnuPlaylistRemove);

    mnuToolsOp.add(mnuToolsOpOptions).add(mnuToolsOpDefaults);
    mnuTools.add(mnuFileLyrics)
            .add(mnuToolsComments)
            .add(mnuToolsArt)
            .add(mnuToolsOne)
            .add(mnuToolsOp);
    for (MenuItem* m : {&mnuFileLyrics, &mnuToolsComments, &mnuToolsArt}) m->setEnabled(false);

    mnuHelp.add(mnuHelpContents)
            .add(mnuHelpAbout)
            .add(mnuHelpOne)
            .add(mnuHelpUpdate)
            .add(mnuHelpSubmitBug);

    // Only the top-level menus belong here; submenus such as mnuViewColor are reached through
    // their parents.
    menuBar = {&mnuFile, &mnuView, &mnuPlay, &mnuPlaylist, &mnuTools, &mnuHelp};
}

}  // namespace quavero
