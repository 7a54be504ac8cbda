// The Options window and the playlist as real widgets on the offscreen platform.

#include "support/Doubles.h"

#include "ui/QtHost.h"

#include <gtest/gtest.h>
#include <QAbstractItemModel>
#include <QApplication>
#include <QCheckBox>
#include <QLabel>
#include <QListView>
#include <QPushButton>

namespace quavero::test {
namespace {

class UiFixture : public ::testing::Test {
protected:
    // Each test calls fx.start() itself, after this has put the Qt host in place. A playlist.dat
    // that a test needs is written before start() too.
    void SetUp() override { fx.host = &host; }
    // The real window built for a window object, by its name.
    static QWidget* window(const char* name) {
        // A closed window may still be in Qt's list, so hidden ones do not count. The result is
        // null if no window matches.
        for (QWidget* w : QApplication::topLevelWidgets())
            if (w->objectName() == name && w->isVisible()) return w;
        return nullptr;
    }
    // window() stops at the first match and so cannot reveal a duplicate; this counts them all.
    static int visibleWindows(const char* name) {
        int n = 0;
        for (QWidget* w : QApplication::topLevelWidgets())
            n += w->objectName() == name && w->isVisible();
        return n;
    }

    // Declared before fx so that it is destroyed after it: fx holds a pointer to this host.
    QtHost host{nullptr};
    AppFixture fx;
};

struct Expected {
    const char* name;
    QRect pixels;
    const char* text;
};

TEST_F(UiFixture, OptionsWindowLayoutAndTexts) {
    fx.start();
    fx.main().mnuToolsOpOptions.click();
    QWidget* w = window("frmOptions");
    ASSERT_NE(w, nullptr);
    EXPECT_EQ(w->windowTitle(), "Options");
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(w->windowFlags() & Qt::WindowMaximizeButtonHint);
    QWidget* client = w->findChild<QWidget*>("client");
    ASSERT_NE(client, nullptr);
    EXPECT_EQ(client->size(), QSize(310, 237));

    // Rectangles are x, y, width and height in the parent's coordinates, as geometry() gives them.
    const Expected controls[] = {
            {"lblOptions", {8, 8, 297, 33}, "Options"},
            {"chkAuto", {8, 56, 145, 17}, "Auto-Play on Open"},
            {"lbl1Descrip", {16, 80, 137, 41}, "You must press Play to start the music playing."},
            // One pixel taller than drawn: its two lines of the desktop's face need it.
            {"chkLyrics", {160, 56, 145, 26}, "Automatically Ask for Lyrics"},
            {"lbl2Descrip", {168, 88, 137, 41}, "You must manually open lyrics from the menu."},
            {"chkPlaylist", {8, 128, 145, 17}, "Auto-Add on Open"},
            {"lbl3Descrip", {16, 152, 137, 41}, "You must manually add the track to the playlist."},
            {"cmdSave", {72, 208, 153, 25}, "Save and Close"},
    };
    for (const Expected& e : controls) {
        SCOPED_TRACE(e.name);
        QWidget* c = client->findChild<QWidget*>(e.name);
        ASSERT_NE(c, nullptr);
        EXPECT_EQ(c->geometry(), e.pixels);
        if (auto* l = qobject_cast<QLabel*>(c)) {
            EXPECT_EQ(l->text(), e.text);
            // Only the heading keeps to one line. The std::string makes this a comparison of
            // characters; two plain char pointers would compare addresses.
            EXPECT_EQ(l->wordWrap(), std::string(e.name) != "lblOptions");
        } else if (auto* b = qobject_cast<QAbstractButton*>(c)) {
            EXPECT_EQ(b->text(), e.text);
        } else {
            ADD_FAILURE() << "unexpected widget kind";
        }
    }
    auto* title = client->findChild<QLabel*>("lblOptions");
    EXPECT_TRUE(title->alignment() & Qt::AlignHCenter);
    EXPECT_EQ(title->font().pointSizeF(), 18.0);
}

TEST_F(UiFixture, OptionsWindowIsOneModelessWindowThatSavesWhenClosed) {
    fx.start();
    fx.main().mnuToolsOpOptions.click();
    // The second click must not open another window, which the count of one proves.
    fx.main().mnuToolsOpOptions.click();
    EXPECT_EQ(visibleWindows("frmOptions"), 1);
    QWidget* w = window("frmOptions");
    ASSERT_NE(w, nullptr);
    EXPECT_FALSE(w->isModal());

    auto* box = w->findChild<QCheckBox*>("chkLyrics");
    box->click();
    EXPECT_TRUE(box->isChecked());
    // The tick changes the description at once, from "You must manually open lyrics from the
    // menu."
    EXPECT_EQ(w->findChild<QLabel*>("lbl2Descrip")->text(),
              "Quavero will automatically ask you for lyrics when opening a file.");
    w->close();  // the title bar's close button
    QApplication::processEvents();
    EXPECT_EQ(visibleWindows("frmOptions"), 0);
    // Three lines, each a digit between spaces and ended by CRLF. The middle one belongs to
    // chkLyrics and is 1 because of the click above.
    EXPECT_EQ(fx.folder.read("options.dat"), " 0 \r\n 1 \r\n 0 \r\n");

    fx.main().mnuToolsOpOptions.click();  // a new window reads the file again
    w = window("frmOptions");
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->findChild<QCheckBox*>("chkLyrics")->isChecked());
    w->findChild<QPushButton*>("cmdSave")->click();
    QApplication::processEvents();
    EXPECT_EQ(visibleWindows("frmOptions"), 0);
}

TEST_F(UiFixture, PlaylistViewHoldsAHundredThousandEntries) {
    std::string bytes;
    for (int i = 0; i < 100000; ++i) bytes += "/music/track " + std::to_string(i) + ".mp3\r\n";
    fx.folder.write("playlist.dat", bytes);
    fx.start();
    fx.main().attach();
    fx.main().show();
    QWidget* w = window("frmMain");
    ASSERT_NE(w, nullptr);
    auto* view = w->findChild<QListView*>("lstPlaylist");
    ASSERT_NE(view, nullptr);
    QAbstractItemModel* model = view->model();
    EXPECT_EQ(model->rowCount(), 100000);
    // With uniform sizes the view can measure one row and use the result for the rest, instead of
    // asking for 100000 sizes.
    EXPECT_TRUE(view->uniformItemSizes());

    // A reload reaches the view as one reset.
    int resets = 0, inserts = 0;
    // Connected after the first load, so the counters see only what follows.
    QObject::connect(model, &QAbstractItemModel::modelReset, [&] { ++resets; });
    QObject::connect(model, &QAbstractItemModel::rowsInserted, [&] { ++inserts; });
    fx.main().lstPlaylist.clear();
    // clear() may reset the model itself; zeroing here leaves the count to LoadPlaylist alone.
    resets = 0;
    fx.ctx().links.LoadPlaylist();
    EXPECT_EQ(model->rowCount(), 100000);
    EXPECT_EQ(resets, 1);
    // One insert signal per row would make the view react 100000 times.
    EXPECT_EQ(inserts, 0);
    EXPECT_EQ(model->data(model->index(99999, 0)).toString(), "/music/track 99999.mp3");

    // The user's pick reaches the list object; a double-click plays it.
    view->selectionModel()->setCurrentIndex(model->index(99998, 0),
                                            QItemSelectionModel::ClearAndSelect);
    EXPECT_EQ(fx.main().lstPlaylist.listIndex(), 99998);
    // Emits the view's signal directly, so the row need not be scrolled to or hit with a mouse
    // event.
    emit view->doubleClicked(model->index(99998, 0));
    EXPECT_EQ(fx.engine.fileName(), "/music/track 99998.mp3");
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kPlaying);

    fx.dialogs.willChoose("/music/new.mp3");
    fx.main().mnuPlaylistAdd.click();
    EXPECT_EQ(model->rowCount(), 100001);
    // The new entry goes to the end, row 100000 counted from 0, and becomes the current one.
    EXPECT_EQ(view->currentIndex().row(), 100000);
}

// A line longer than any path shows only its beginning in the list and in a label; the list
// and playlist.dat keep every byte of it.
TEST_F(UiFixture, AHugeLineIsShownInPartAndKeptWhole) {
    // The bound is 8192 bytes. This line is far over it, with 20 MiB of x after "/m/"; the next
    // one has 3 + 8188 = 8191 bytes before a two-byte letter, so its cut must fall one byte short
    // of the bound.
    const std::string huge = "/m/" + std::string(20u << 20, 'x');
    // The second row's "é" takes its 8192nd and 8193rd bytes.
    const std::string bytes = huge + "\r\n/m/" + std::string(8188, 'y') + "\xC3\xA9z\r\n";
    fx.folder.write("playlist.dat", bytes);
    fx.start();
    fx.main().attach();
    fx.main().show();
    QWidget* w = window("frmMain");
    ASSERT_NE(w, nullptr);
    QAbstractItemModel* model = w->findChild<QListView*>("lstPlaylist")->model();
    const QString ellipsis(QChar(0x2026));
    // The tool tip must be shortened like the row, or hovering would bring the whole text back.
    for (int role : {int(Qt::DisplayRole), int(Qt::ToolTipRole)}) {
        const QString row = model->data(model->index(0, 0), role).toString();
        EXPECT_EQ(row, QString::fromStdString(huge.substr(0, 8192)) + ellipsis);
        // Cut before the "é" that would cross the bound, never through it.
        EXPECT_EQ(model->data(model->index(1, 0), role).toString(),
                  QStringLiteral("/m/") + QString(8188, QLatin1Char('y')) + ellipsis);
    }
    EXPECT_EQ(fx.main().lstPlaylist.item(0), huge);

    fx.main().lblOpenFile.setCaption("Currently Open File: " + huge);
    QApplication::processEvents();
    auto* label = w->findChild<QLabel*>("lblOpenFile");
    ASSERT_NE(label, nullptr);
    // The caption's 21 leading bytes count towards the bound, so after "/m/" only 8168 of the x's
    // remain before the ellipsis.
    EXPECT_EQ(label->text(),
              QString::fromStdString(("Currently Open File: " + huge).substr(0, 8192)) + ellipsis);

    fx.dialogs.willChoose("/m/new.mp3");
    fx.main().mnuPlaylistAdd.click();
    // Adding an entry saves the list. Comparing with the original bytes shows that the shortened
    // texts are for display and do not reach the file.
    EXPECT_EQ(fx.folder.read("playlist.dat"), bytes + "/m/new.mp3\r\n");
}

}  // namespace
}  // namespace quavero::test
