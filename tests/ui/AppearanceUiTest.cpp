/*
 * Drives the main window and its two chooser dialogs through menu actions, list selections and
 * mouse events, then checks what is drawn. Backgrounds are compared as single pixels of the client
 * area, and buttons and previews as whole images against the picture files in the test's folder.
 * The menus apply a scheme or style at once, while a chooser changes only its own preview until
 * its select button is clicked. The tests rely on the starting look, which is the plain scheme and
 * the standard button style.
 */
#include "MainWindowUiFixture.h"

#include "ui/SystemColors.h"

#include <QListView>
#include <QMouseEvent>
#include <QPushButton>

namespace quavero::test {
namespace {

class AppearanceUiTest : public MainWindowUi {
protected:
    // Points of the client area (pixels) where only a background shows: the window itself,
    // and the empty right end of each scheme label.
    struct Spot {
        const char* what;
        int x, y;
        bool label;
    };
    // One exact pixel is compared at each spot, so a spot has to stay clear of text and borders: a
    // pixel of a letter would give the text colour instead. lblPlaylist is left out because it
    // does not follow the scheme; its pixel at 460, 10 is checked separately.
    static constexpr Spot kSpots[] = {
            {"window", 3, 3, false},         {"lblCurrent", 134, 154, true},
            {"lblDuration", 270, 154, true}, {"lblBalance", 270, 82, true},
            {"lblOpenFile", 160, 140, true},
    };
    // Turns an expected colour into what this desktop shows: system colours such as kSysButtonFace
    // are looked up in the default palette, so no test depends on one desktop theme. Fixed colours
    // have red in the lowest byte, so 0x000000FF is QColor(255, 0, 0) and 0x00FF0000 is blue.
    static QColor desktop(Color c) { return ToQColor(c, QPalette()); }
    // Sends one half of a left click to the middle of the widget. A press with no release leaves
    // the button held, which lets a test look at the pressed picture in between.
    void press(QWidget* w, QEvent::Type type) {
        const QPointF at(w->width() / 2.0, w->height() / 2.0);
        // Qt's buttons argument is the state after the event, so the left button is listed for a
        // press and no longer for a release.
        QMouseEvent e(type, at, w->mapToGlobal(at), Qt::LeftButton,
                      type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                      Qt::NoModifier);
        QApplication::sendEvent(w, &e);
    }
};

struct SchemeLook {
    // A pointer to member, so the table names a menu item without needing a window; f().*s.item
    // picks it from the running one.
    MenuItem FrmMain::*item;
    const char* file;
    Color back;
};

TEST_F(AppearanceUiTest, EachSchemeColoursTheWindowAndItsFourLabels) {
    const SchemeLook looks[] = {
            {&FrmMain::mnuViewColorRY, "red-and-yellow", 0x000000FF},
            {&FrmMain::mnuViewColorBW, "black-and-white", kSysButtonText},
            {&FrmMain::mnuViewColorBWInvert, "black-and-white-inverted", kSysHighlightText},
            {&FrmMain::mnuViewColorBlue, "blue", 0x00FF0000},
            {&FrmMain::mnuViewColorPlain, "plain", kSysButtonFace},
    };
    // Read before any scheme is applied and compared again after each one, which shows that
    // lblPlaylist keeps the button face colour throughout.
    const QColor playlistBack = clientPixel(f(), 460, 10);  // lblPlaylist's empty end
    EXPECT_EQ(playlistBack, desktop(kSysButtonFace));
    for (const SchemeLook& s : looks) {
        SCOPED_TRACE(s.file);
        action(f().*s.item)->trigger();
        QApplication::processEvents();
        for (const Spot& spot : kSpots)
            EXPECT_EQ(clientPixel(f(), spot.x, spot.y), desktop(s.back)) << spot.what;
        EXPECT_EQ(clientPixel(f(), 460, 10), playlistBack);
        EXPECT_TRUE(action(f().*s.item)->isChecked());
        SaveArtifact(mainView(), std::string("main-scheme-") + s.file);
    }
    // The fixed colours are the ones named, whatever the desktop.
    action(f().mnuViewColorRY)->trigger();
    EXPECT_EQ(clientPixel(f(), 3, 3), QColor(255, 0, 0));
    EXPECT_EQ(qobject_cast<QLabel*>(widget(f().lblCurrent))->palette().color(QPalette::WindowText),
              QColor(255, 255, 0));
}

TEST_F(AppearanceUiTest, EachStyleShowsItsPicturesInEveryLook) {
    dialogs.willChoose("/music/a.wav");
    action(f().mnuFileOpen)->trigger();
    action(f().mnuPlayPlay)->trigger();  // Play disabled, Pause and Stop enabled
    // The window starts in the standard style, so with standard last each trigger is a real change
    // of style.
    for (const char* style : {"bubbles", "ry", "green", "standard"}) {
        SCOPED_TRACE(style);
        const std::string prefix = style;
        MenuItem& item = prefix == "bubbles" ? f().mnuViewBtnBubbles
                         : prefix == "ry"    ? f().mnuViewBtnRY
                         : prefix == "green" ? f().mnuViewBtnGreen
                                             : f().mnuViewBtnStandard;
        action(item)->trigger();
        EXPECT_EQ(shown(f(), f().imgPlay), Pixels(folder.file(prefix + "Play_disabled.gif")));
        EXPECT_EQ(shown(f(), f().imgPause), Pixels(folder.file(prefix + "Pause.gif")));
        EXPECT_EQ(shown(f(), f().imgStop), Pixels(folder.file(prefix + "Stop.gif")));
        press(widget(f().imgPause), QEvent::MouseButtonPress);
        EXPECT_EQ(shown(f(), f().imgPause), Pixels(folder.file(prefix + "Pause_down.gif")));
        SaveArtifact(mainView(), "main-style-" + prefix + "-pause-held");
        // Releasing over the picture completes the click, so playback pauses and Play goes from
        // its disabled picture to its enabled one.
        press(widget(f().imgPause), QEvent::MouseButtonRelease);  // the click pauses
        EXPECT_EQ(shown(f(), f().imgPlay), Pixels(folder.file(prefix + "Play.gif")));
        SaveArtifact(mainView(), "main-style-" + prefix);
        // Resumes playback, because the next style's first check expects Play to be disabled
        // again.
        action(f().mnuPlayPlay)->trigger();
    }
}

TEST_F(AppearanceUiTest, SchemeChooserShowsAndAppliesItsPreview) {
    // Applying blue first gives the chooser a known scheme to open on: row 3, with schemeBlue.bmp
    // as its preview.
    action(f().mnuViewColorBlue)->trigger();
    action(f().mnuViewColorDBox)->trigger();
    FormView* w = window("frmSchemeChoose");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->isVisible());
    EXPECT_EQ(w->windowTitle(), "Color Scheme Chooser");
    EXPECT_EQ(w->centralWidget()->size(), QSize(471, 320));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    auto* list = w->findChild<QListView*>("lstScheme");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->model()->rowCount(), 5);
    EXPECT_EQ(list->model()->index(2, 0).data().toString(), "Black and White (Inverted)");
    EXPECT_EQ(list->currentIndex().row(), 3);
    auto* preview = w->findChild<QLabel*>("imgPreview");
    ASSERT_NE(preview, nullptr);
    EXPECT_EQ(preview->geometry(), QRect(160, 56, 305, 207));
    EXPECT_EQ(Pixels(preview->pixmap().toImage()), Pixels(folder.file("schemeBlue.bmp")));
    auto* title = w->findChild<QLabel*>("Label1");
    EXPECT_EQ(title->font().pointSizeF(), 18.0);
    EXPECT_TRUE(title->alignment() & Qt::AlignHCenter);
    SaveArtifact(w, "scheme-chooser-blue");

    list->setCurrentIndex(list->model()->index(0, 0));  // as the user's click does
    EXPECT_EQ(Pixels(preview->pixmap().toImage()), Pixels(folder.file("schemeRY.bmp")));
    // Row 0 is already previewed here, yet the main window must still be blue; it turns red only
    // after cmdSelect is clicked.
    EXPECT_EQ(clientPixel(f(), 3, 3), desktop(0x00FF0000));  // not applied yet
    SaveArtifact(w, "scheme-chooser-red-and-yellow");
    auto* select = w->findChild<QPushButton*>("cmdSelect");
    ASSERT_NE(select, nullptr);
    EXPECT_TRUE(select->isDefault());
    select->click();
    QApplication::processEvents();
    EXPECT_EQ(window("frmSchemeChoose"), nullptr);
    EXPECT_EQ(clientPixel(f(), 3, 3), QColor(255, 0, 0));
    EXPECT_TRUE(action(f().mnuViewColorRY)->isChecked());
}

TEST_F(AppearanceUiTest, ButtonChooserPreviewsTheStyleAndItsPressedLook) {
    action(f().mnuViewBtnDBox)->trigger();
    FormView* w = window("frmBtnChoose");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Button Style Chooser");
    EXPECT_EQ(w->centralWidget()->size(), QSize(400, 320));
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    auto* list = w->findChild<QListView*>("lstScheme");
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->currentIndex().row(), 3);
    auto* play = w->findChild<QLabel*>("Image1");
    auto* stop = w->findChild<QLabel*>("Image3");
    ASSERT_TRUE(play && stop);
    EXPECT_EQ(Pixels(play->pixmap().toImage()), Pixels(folder.file("standardPlay.gif")));
    SaveArtifact(w, "button-chooser-standard");

    list->setCurrentIndex(list->model()->index(0, 0));
    EXPECT_EQ(Pixels(stop->pixmap().toImage()), Pixels(folder.file("bubblesStop.gif")));
    // The preview pictures react to the mouse as the real buttons do: bubblesStop_down.gif while
    // held, bubblesStop.gif again after the release.
    press(stop, QEvent::MouseButtonPress);
    EXPECT_EQ(Pixels(stop->pixmap().toImage()), Pixels(folder.file("bubblesStop_down.gif")));
    SaveArtifact(w, "button-chooser-bubbles-stop-held");
    press(stop, QEvent::MouseButtonRelease);
    EXPECT_EQ(Pixels(stop->pixmap().toImage()), Pixels(folder.file("bubblesStop.gif")));
    // Selecting a row and pressing its pictures leaves the application's style alone; the click on
    // cmdSelect below applies it.
    EXPECT_EQ(app->state().ButtonStyle, "standard");

    w->findChild<QPushButton*>("cmdSelect")->click();
    QApplication::processEvents();
    EXPECT_EQ(window("frmBtnChoose"), nullptr);
    // No file has been opened in this test, so the new style appears on Play as its disabled
    // picture.
    EXPECT_EQ(shown(f(), f().imgPlay), Pixels(folder.file("bubblesPlay_disabled.gif")));
    EXPECT_TRUE(action(f().mnuViewBtnBubbles)->isChecked());
    EXPECT_TRUE(dialogs.boxes.empty());  // no credit from the chooser
}

TEST_F(AppearanceUiTest, ClosingAChooserWithItsCloseBoxChangesNothing) {
    action(f().mnuViewColorDBox)->trigger();
    FormView* w = window("frmSchemeChoose");
    ASSERT_NE(w, nullptr);
    // Moves the selection without confirming it, so that closing has a pending choice to discard;
    // the plain scheme must still be checked and drawn afterwards.
    w->findChild<QListView*>("lstScheme")
            ->setCurrentIndex(w->findChild<QListView*>("lstScheme")->model()->index(1, 0));
    w->close();
    QApplication::processEvents();
    EXPECT_EQ(window("frmSchemeChoose"), nullptr);
    EXPECT_TRUE(action(f().mnuViewColorPlain)->isChecked());
    EXPECT_EQ(clientPixel(f(), 3, 3), desktop(kSysButtonFace));
}

}  // namespace
}  // namespace quavero::test
