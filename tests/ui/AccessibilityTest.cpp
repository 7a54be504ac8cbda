#include "MainWindowUiFixture.h"

#include <QAccessible>
#include <QKeyEvent>
#include <QLabel>
#include <QListView>
#include <QMenuBar>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>

// Qt's own step that gives a window's shortcuts their turn at a key before the widget with the
// focus, as a key from the keyboard has it (QTest's key clicks call it too).
bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k, Qt::KeyboardModifiers mods,
                                  const QString& text, bool autorep, ushort count);

namespace quavero::test {
namespace {

class AccessibilityTest : public MainWindowUi {
protected:
    // A key as the keyboard delivers it to the widget with the focus.
    void press(QWidget* w, Qt::Key k) {
        w->setFocus();
        QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
        QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(w, &down);
        QApplication::sendEvent(w, &up);
        QApplication::processEvents();
    }

    // A key from the keyboard into the widget with the focus, shortcuts first.
    void keyboard(QWidget* w, Qt::Key k) {
        w->setFocus();
        if (!qt_sendShortcutOverrideEvent(w, 0, k, Qt::NoModifier, QString(), false, 1)) {
            QKeyEvent down(QEvent::KeyPress, k, Qt::NoModifier);
            QApplication::sendEvent(w, &down);
        }
        QKeyEvent up(QEvent::KeyRelease, k, Qt::NoModifier);
        QApplication::sendEvent(w, &up);
        QApplication::processEvents();
    }

    // A secondary window opened from its menu item with every box of options.dat off, once it
    // has had its turn to take the focus; null when it did not open.
    FormView* openWindow(const MenuItem& opens, const char* name) {
        folder.write("options.dat", " 0 \r\n 0 \r\n 0 \r\n");
        action(opens)->trigger();
        FormView* w = window(name);
        for (int i = 0; w && i < 100 && QApplication::activeWindow() != w; ++i)
            QApplication::processEvents();
        return w;
    }
};

// What a screen reader reads for each control that shows no text of its own.
TEST_F(AccessibilityTest, PictureButtonsAndSlidersHaveNames) {
    struct Named {
        const Control& c;
        const char* name;
    };
    for (Named n : {Named{f().imgPlay, "Play"}, Named{f().imgPause, "Pause"},
                    Named{f().imgStop, "Stop"}, Named{f().vscVolume, "Volume"},
                    Named{f().sldBalance, "Balance"}, Named{f().cmdBack, "Previous Song"},
                    Named{f().cmdNext, "Next Song"}, Named{f().MediaPlayer1, "Position Slider"}}) {
        QWidget* w = widget(n.c);
        ASSERT_NE(w, nullptr) << n.c.name();
        EXPECT_EQ(w->accessibleName().toStdString(), n.name) << n.c.name();
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
        ASSERT_NE(face, nullptr) << n.c.name();
        EXPECT_EQ(face->text(QAccessible::Name).toStdString(), n.name) << n.c.name();
    }
    EXPECT_EQ(widget(f().vscVolume)->focusPolicy(), Qt::StrongFocus);
    EXPECT_EQ(widget(f().sldBalance)->focusPolicy(), Qt::StrongFocus);
}

// The picture buttons are push buttons to a screen reader, in their real state: disabled
// in the no-file look, Play enabled once a file is open; Tab reaches an enabled one and
// Space presses it.
TEST_F(AccessibilityTest, PictureButtonsArePushButtonsInTheirRealState) {
    const Control* pictures[] = {&f().imgPlay, &f().imgPause, &f().imgStop};
    for (const Control* c : pictures) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget(*c));
        ASSERT_NE(face, nullptr);
        EXPECT_EQ(face->role(), QAccessible::Button) << c->name();
        EXPECT_TRUE(face->state().disabled) << c->name();
        EXPECT_EQ(widget(*c)->focusPolicy(), Qt::NoFocus) << c->name();
    }
    dialogs.willChoose("/music/song.mp3");
    action(f().mnuFileOpen)->trigger();
    QAccessibleInterface* play = QAccessible::queryAccessibleInterface(widget(f().imgPlay));
    EXPECT_FALSE(play->state().disabled);
    EXPECT_TRUE(play->state().focusable);
    EXPECT_TRUE(QAccessible::queryAccessibleInterface(widget(f().imgPause))->state().disabled);
    EXPECT_EQ(widget(f().imgPlay)->focusPolicy(), Qt::StrongFocus);

    press(widget(f().imgPlay), Qt::Key_Space);
    EXPECT_EQ(engine.playState(), MediaEngine::kPlaying);
    EXPECT_TRUE(play->state().disabled);  // playing: Play is disabled again
    EXPECT_FALSE(QAccessible::queryAccessibleInterface(widget(f().imgPause))->state().disabled);
    // Its press action is what a screen reader's "activate" does.
    QAccessibleInterface* stop = QAccessible::queryAccessibleInterface(widget(f().imgStop));
    ASSERT_NE(stop->actionInterface(), nullptr);
    stop->actionInterface()->doAction(QAccessibleActionInterface::pressAction());
    EXPECT_EQ(engine.playState(), MediaEngine::kStopped);
}

// The editor's Save picture is reached from its text box with Ctrl+Tab (Tab stays a
// character there) and pressed with Space.
TEST_F(AccessibilityTest, TheEditorsSavePictureIsReachedFromItsText) {
    folder.write("song.txt", "Words\n");
    dialogs.willChoose("/music/song.mp3");
    action(f().mnuFileOpen)->trigger();
    dialogs.answers = {MsgResult::Yes};
    dialogs.willChoose(folder.file("song.txt"));
    action(f().mnuFileLyrics)->trigger();
    FormView* viewer = window("frmLyrics");
    ASSERT_NE(viewer, nullptr);
    for (QAction* a : viewer->findChildren<QAction*>())
        if (a->text() == QLatin1String("Add/Edit Lyrics")) a->trigger();
    FormView* editor = window("frmLyricsEdit");
    ASSERT_NE(editor, nullptr);
    auto* text = editor->findChild<QPlainTextEdit*>("txtLyrics");
    QWidget* save = editor->findChild<QWidget*>("imgSave");
    ASSERT_TRUE(text && save);
    EXPECT_EQ(save->focusPolicy(), Qt::NoFocus);  // nothing to save yet
    text->setFocus();
    QKeyEvent tab(QEvent::KeyPress, Qt::Key_Tab, Qt::NoModifier, QStringLiteral("\t"));
    QApplication::sendEvent(text, &tab);
    EXPECT_TRUE(text->toPlainText().contains(QChar('\t')));
    EXPECT_EQ(save->focusPolicy(), Qt::StrongFocus);
    QKeyEvent ctrlTab(QEvent::KeyPress, Qt::Key_Tab, Qt::ControlModifier);
    QApplication::sendEvent(text, &ctrlTab);
    EXPECT_EQ(editor->focusWidget(), save);
    dialogs.answers = {MsgResult::No};
    press(save, Qt::Key_Space);
    ASSERT_FALSE(dialogs.boxes.empty());
    EXPECT_EQ(dialogs.boxes.back().title, "Saving");
}

// A secondary window takes the focus when it opens; Return and Enter press the push button
// with the focus, as Space does, and in a chooser, where the focus is on no push button, its
// default button.
TEST_F(AccessibilityTest, ReturnPressesTheFocusedPushButton) {
    struct Case {
        Qt::Key key;
        MenuItem& opens;
        const char* window;
        const char* focus;        // the widget the key goes to
        int row;                  // the chooser's row chosen first
        const MenuItem* applied;  // the chooser's item checked afterwards; none: Options
    };
    for (Case c : {Case{Qt::Key_Return, f().mnuToolsOpOptions, "frmOptions", "cmdSave", 0, nullptr},
                   Case{Qt::Key_Enter, f().mnuToolsOpOptions, "frmOptions", "cmdSave", 0, nullptr},
                   Case{Qt::Key_Return, f().mnuViewColorDBox, "frmSchemeChoose", "cmdSelect", 0,
                        &f().mnuViewColorRY},
                   Case{Qt::Key_Return, f().mnuViewColorDBox, "frmSchemeChoose", "lstScheme", 3,
                        &f().mnuViewColorBlue},
                   Case{Qt::Key_Enter, f().mnuViewBtnDBox, "frmBtnChoose", "lstScheme", 0,
                        &f().mnuViewBtnBubbles}}) {
        SCOPED_TRACE(std::string(c.window) + " " + c.focus + " " + std::to_string(c.key));
        FormView* w = openWindow(c.opens, c.window);
        ASSERT_NE(w, nullptr);
        // The new window takes the focus from the main window.
        EXPECT_EQ(QApplication::activeWindow(), w);
        if (auto* list = w->findChild<QListView*>("lstScheme"))
            list->setCurrentIndex(list->model()->index(c.row, 0));
        if (!c.applied) press(w->findChild<QWidget*>("chkAuto"), Qt::Key_Space);
        auto* target = w->findChild<QWidget*>(c.focus);
        ASSERT_NE(target, nullptr);
        keyboard(target, c.key);
        EXPECT_EQ(window(c.window), nullptr);  // the button closed its window
        if (c.applied) {
            EXPECT_TRUE(action(*c.applied)->isChecked());
        } else {
            EXPECT_EQ(folder.read("options.dat"), " 1 \r\n 0 \r\n 0 \r\n");
        }
    }
}

// Escape does what the close box does: the Options window closes and saves its boxes, a
// chooser closes and changes nothing, wherever the focus is in it.
TEST_F(AccessibilityTest, EscapeClosesAWindowAsItsCloseBoxDoes) {
    struct Case {
        MenuItem& opens;
        const char* window;
        const char* focus;
        const MenuItem* unchanged;  // the check mark that stays; none: Options
    };
    for (Case c :
         {Case{f().mnuToolsOpOptions, "frmOptions", "chkAuto", nullptr},
          Case{f().mnuToolsOpOptions, "frmOptions", "cmdSave", nullptr},
          Case{f().mnuViewColorDBox, "frmSchemeChoose", "lstScheme", &f().mnuViewColorPlain},
          Case{f().mnuViewColorDBox, "frmSchemeChoose", "cmdSelect", &f().mnuViewColorPlain},
          Case{f().mnuViewBtnDBox, "frmBtnChoose", "lstScheme", &f().mnuViewBtnStandard}}) {
        SCOPED_TRACE(std::string(c.window) + " " + c.focus);
        FormView* w = openWindow(c.opens, c.window);
        ASSERT_NE(w, nullptr);
        // Another row than the current one: Escape must not apply it.
        if (auto* list = w->findChild<QListView*>("lstScheme"))
            list->setCurrentIndex(list->model()->index(0, 0));
        if (!c.unchanged) press(w->findChild<QWidget*>("chkAuto"), Qt::Key_Space);
        auto* target = w->findChild<QWidget*>(c.focus);
        ASSERT_NE(target, nullptr);
        keyboard(target, Qt::Key_Escape);
        EXPECT_EQ(window(c.window), nullptr);
        if (c.unchanged) EXPECT_TRUE(action(*c.unchanged)->isChecked());
        else EXPECT_EQ(folder.read("options.dat"), " 1 \r\n 0 \r\n 0 \r\n");
    }
    // The main window stays: Escape there closes nothing.
    keyboard(widget(f().lstPlaylist), Qt::Key_Escape);
    EXPECT_TRUE(mainView()->isVisible());
}

// Each explanation in Options is what a screen reader reads with its box, and follows it.
TEST_F(AccessibilityTest, OptionsBoxesAreDescribedByTheirExplanations) {
    folder.write("options.dat", " 0 \r\n 1 \r\n 0 \r\n");
    action(f().mnuToolsOpOptions)->trigger();
    FormView* w = window("frmOptions");
    ASSERT_NE(w, nullptr);
    auto description = [w](const char* box) {
        QAccessibleInterface* face =
                QAccessible::queryAccessibleInterface(w->findChild<QWidget*>(box));
        return face ? face->text(QAccessible::Description).toStdString() : std::string("none");
    };
    EXPECT_EQ(description("chkAuto"), "You must press Play to start the music playing.");
    EXPECT_EQ(description("chkLyrics"),
              "Quavero will automatically ask you for lyrics when opening a file.");
    EXPECT_EQ(description("chkPlaylist"), "You must manually add the track to the playlist.");
    press(w->findChild<QWidget*>("chkAuto"), Qt::Key_Space);
    EXPECT_EQ(description("chkAuto"),
              "The music will start playing automatically when you open it.");
    EXPECT_EQ(w->findChild<QLabel*>("lbl1Descrip")->text().toStdString(), description("chkAuto"));
}

// A screen reader reads a menu's separators as separators, with no text of their own.
TEST_F(AccessibilityTest, MenuSeparatorsHaveNoText) {
    int separators = 0;
    for (QMenu* menu : mainView()->menuBar()->findChildren<QMenu*>()) {
        QAccessibleInterface* face = QAccessible::queryAccessibleInterface(menu);
        ASSERT_NE(face, nullptr);
        for (int i = 0; i < face->childCount(); ++i) {
            QAccessibleInterface* item = face->child(i);
            if (item->role() != QAccessible::Separator) {
                EXPECT_NE(item->text(QAccessible::Name), QLatin1String("-"));
                continue;
            }
            ++separators;
            EXPECT_EQ(item->text(QAccessible::Name), QString()) << menu->title().toStdString();
        }
    }
    EXPECT_GE(separators, 8);  // in the menus and in their submenus
}

TEST_F(AccessibilityTest, ThePlaylistIsNamedAsItsLabelSays) {
    QAccessibleInterface* face = QAccessible::queryAccessibleInterface(widget(f().lstPlaylist));
    ASSERT_NE(face, nullptr);
    EXPECT_EQ(face->text(QAccessible::Name).toStdString(), "Playlist");
}

// Arrow keys step by the small change, page keys by the large one, Home and End go to the
// ends; the engine gets every value.
TEST_F(AccessibilityTest, VolumeBarMovesWithTheKeyboard) {
    auto* bar = qobject_cast<QScrollBar*>(widget(f().vscVolume));
    ASSERT_NE(bar, nullptr);
    struct Step {
        Qt::Key key;
        int value;
    };
    // The bar's top end is the quiet one: Up moves the thumb up, towards -1000.
    for (Step s : {Step{Qt::Key_Up, -290}, Step{Qt::Key_Up, -305}, Step{Qt::Key_Down, -290},
                   Step{Qt::Key_PageUp, -390}, Step{Qt::Key_PageDown, -290},
                   Step{Qt::Key_Home, -1000}, Step{Qt::Key_End, 0}}) {
        press(bar, s.key);
        EXPECT_EQ(bar->value(), s.value) << s.key;
        EXPECT_EQ(f().vscVolume.value(), s.value) << s.key;
        EXPECT_EQ(engine.volume(), s.value) << s.key;
    }
}

TEST_F(AccessibilityTest, BalanceSliderMovesWithTheKeyboard) {
    auto* slider = qobject_cast<QSlider*>(widget(f().sldBalance));
    ASSERT_NE(slider, nullptr);
    struct Step {
        Qt::Key key;
        int value;
    };
    for (Step s : {Step{Qt::Key_Right, 1}, Step{Qt::Key_Right, 2}, Step{Qt::Key_Left, 1},
                   Step{Qt::Key_PageUp, 6}, Step{Qt::Key_PageDown, 1}, Step{Qt::Key_End, 1800},
                   Step{Qt::Key_Home, -1800}}) {
        press(slider, s.key);
        EXPECT_EQ(slider->value(), s.value) << s.key;
        EXPECT_EQ(f().sldBalance.value(), s.value) << s.key;
        EXPECT_EQ(engine.balance(), s.value) << s.key;
    }
}

// While muted the bar is disabled: keys do not move it and the engine keeps its volume.
TEST_F(AccessibilityTest, MutedVolumeBarIgnoresKeys) {
    auto* bar = qobject_cast<QScrollBar*>(widget(f().vscVolume));
    ASSERT_NE(bar, nullptr);
    action(f().mnuPlayMute)->trigger();
    press(bar, Qt::Key_Up);
    EXPECT_EQ(bar->value(), -275);
    EXPECT_EQ(engine.volume(), -275);
}

}  // namespace
}  // namespace quavero::test
