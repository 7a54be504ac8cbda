#include "LyricsUiFixture.h"

#include "context/ShellLauncher.h"
#include "lyrics/FrmLyrics.h"
#include "lyrics/LyricsSearch.h"
#include "ui/FormView.h"
#include "ui/GioShell.h"
#include "ui/QtHost.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPlainTextEdit>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <thread>

// What a real key press goes through first: the window's shortcuts, after the focus widget
// has had its say (ShortcutOverride). Exported by Qt GUI for its own test library.
Q_GUI_EXPORT bool qt_sendShortcutOverrideEvent(QObject* o, ulong timestamp, int k,
                                               Qt::KeyboardModifiers mods,
                                               const QString& text = QString(),
                                               bool autorep = false, ushort count = 1);

namespace quavero::test {
namespace {

using namespace std::string_literals;

// The lyrics windows of the whole application, on doubles, with the real binding.
class LyricsWindowsTest : public LyricsUiFixture {
protected:
    void SetUp() override {
        LyricsUiFixture::SetUp();
        fx.folder.write("song.txt", "First line\nSecond line\n");
    }
    FormView* showViewer() {
        fx.dialogs.answers = {MsgResult::Yes};
        fx.dialogs.willChoose(fx.folder.file("song.txt"));
        fx.main().mnuFileLyrics.click();
        return view("frmLyrics");
    }
    template <class W>
    W* child(FormView* v, const char* name) {
        return v->findChild<W*>(QString::fromLatin1(name));
    }
    // The menus as "Menu: Item [shortcut]" lines.
    static QStringList menus(FormView* v) {
        QStringList out;
        for (QAction* top : v->menuBar()->actions()) {
            out << top->text();
            for (QAction* a : top->menu()->actions())
                out << (a->isSeparator()
                                ? QStringLiteral("  -")
                                : "  " + a->text() + " [" + a->shortcut().toString() + "]");
        }
        return out;
    }
    // Presses a key combination in the focused widget of the window, as the keyboard does.
    static bool press(QWidget* focus, int key, Qt::KeyboardModifiers mods) {
        return qt_sendShortcutOverrideEvent(focus, 0, key, mods);
    }
};

TEST_F(LyricsWindowsTest, ViewerLayoutAndMenus) {
    FormView* v = showViewer();
    ASSERT_NE(v, nullptr);
    EXPECT_EQ(v->windowTitle(), "Lyrics Viewer");
    EXPECT_EQ(v->centralWidget()->size(), QSize(282, 207));
    EXPECT_FALSE(v->windowFlags() & Qt::WindowMinimizeButtonHint);
    EXPECT_FALSE(v->windowFlags() & Qt::WindowMaximizeButtonHint);
    EXPECT_EQ(v->windowFlags() & Qt::WindowType_Mask, Qt::Tool);  // no taskbar entry
    EXPECT_TRUE(v->isVisible());

    auto* text = child<QPlainTextEdit>(v, "txtLyrics");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->geometry(), QRect(8, 8, 273, 193));
    EXPECT_TRUE(text->isReadOnly());
    EXPECT_EQ(text->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
    EXPECT_EQ(text->toPlainText(), "First line\nSecond line\n");

    EXPECT_EQ(menus(v),
              QStringList({"&File", "  Print Lyrics [Ctrl+P]", "  -", "  Close [Ctrl+C]", "&Lyrics",
                           "  Add/Edit Lyrics [Ctrl+A]", "  Export Lyrics [Ctrl+E]",
                           "  Import Lyrics [Ctrl+I]", "  Search for Lyrics [Ctrl+S]"}));
}

// The locked text box would take Ctrl+C (copy) and Ctrl+A (select all) for itself; they
// belong to Close and Add/Edit Lyrics.
TEST_F(LyricsWindowsTest, ShortcutsReachTheMenusFromTheTextBox) {
    FormView* v = showViewer();
    ASSERT_NE(v, nullptr);
    auto* text = child<QPlainTextEdit>(v, "txtLyrics");
    QApplication::setActiveWindow(v);
    text->setFocus();
    text->selectAll();
    ASSERT_TRUE(text->hasFocus());

    EXPECT_TRUE(press(text, Qt::Key_I, Qt::ControlModifier));
    EXPECT_EQ(fx.dialogs.boxes.back().text, "Not Avaliable Yet");

    EXPECT_TRUE(press(text, Qt::Key_A, Qt::ControlModifier));
    FormView* e = view("frmLyricsEdit");
    ASSERT_NE(e, nullptr);
    EXPECT_FALSE(v->isVisible());
    e->close();
    QApplication::processEvents();
    ASSERT_TRUE(v->isVisible());
    QApplication::setActiveWindow(v);
    text->setFocus();

    EXPECT_TRUE(press(text, Qt::Key_C, Qt::ControlModifier));
    EXPECT_EQ(view("frmLyrics"), nullptr);
    EXPECT_TRUE(fx.main().mnuFileLyrics.enabled());
}

TEST_F(LyricsWindowsTest, EditorLayoutPicturesAndTyping) {
    FormView* v = showViewer();
    ASSERT_NE(v, nullptr);
    v->form()->menuBar[1]->children()[0]->click();  // Add/Edit Lyrics
    FormView* e = view("frmLyricsEdit");
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->windowTitle(), "Lyrics Editor");
    EXPECT_EQ(e->centralWidget()->size(), QSize(288, 219));
    EXPECT_TRUE(e->menuBar()->actions().isEmpty());
    EXPECT_FALSE(e->windowFlags() & Qt::WindowMinimizeButtonHint);

    auto* text = child<QPlainTextEdit>(e, "txtLyrics");
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->geometry(), QRect(8, 8, 273, 169));
    EXPECT_FALSE(text->isReadOnly());
    EXPECT_EQ(text->toPlainText(), "First line\nSecond line\n");
    auto* save = child<QLabel>(e, "imgSave");
    ASSERT_NE(save, nullptr);
    EXPECT_EQ(save->geometry(), QRect(88, 184, 103, 29));
    EXPECT_FALSE(save->pixmap().isNull());
    EXPECT_EQ(fx.state().LyricsChangeCount, 1);  // the fill counts once

    text->moveCursor(QTextCursor::End);
    text->insertPlainText("Third line");
    EXPECT_EQ(fx.state().LyricsChangeCount, 2);
    auto* ed = static_cast<FrmLyricsEdit*>(e->form());
    EXPECT_TRUE(ed->imgSave.enabled());
    EXPECT_EQ(ed->txtLyrics.text(), "First line\r\nSecond line\r\nThird line");

    ed->imgSave.click();
    EXPECT_EQ(fx.folder.read("song.txt"), "First line\r\nSecond line\r\nThird line\r\n");
}

// Older files in the Windows code page, with NUL bytes: every character as it was meant,
// none replaced. A file that is not UTF-8 throughout is read as Windows-1252, every byte.
TEST_F(LyricsWindowsTest, TextThatIsNotUtf8IsShownAsItsCharacters) {
    const std::string bytes("caf\xe9 \x93quoted\x94 na\xefve\0end \xc3\xa9\n", 27);
    fx.folder.write("song.txt", bytes);
    FormView* v = showViewer();
    ASSERT_NE(v, nullptr);
    auto* text = child<QPlainTextEdit>(v, "txtLyrics");
    EXPECT_EQ(text->toPlainText(), QString::fromUtf8("caf\u00e9 \u201cquoted\u201d "
                                                     "na\u00efve") +
                                           QChar(0) + QString::fromUtf8("end \u00c3\u00a9\n"));
    EXPECT_EQ(static_cast<FrmLyrics*>(v->form())->txtLyrics.text(),
              "caf\u00e9 \u201cquoted\u201d na\u00efve\0end \u00c3\u00a9\r\n"s);
}

// Ten megabytes of lyrics are shown whole, and a character typed into them is taken in one
// pass over the text. QUAVERO_LYRICS_MB sets another size (the README gives the times).
TEST_F(LyricsWindowsTest, AHugeFileIsShownWhole) {
    const char* mb = std::getenv("QUAVERO_LYRICS_MB");
    const std::size_t size = (mb ? std::strtoul(mb, nullptr, 10) : 10) * 1024 * 1024;
    std::string bytes;
    bytes.reserve(size + 64);
    for (int i = 0; bytes.size() < size; ++i)
        bytes += "word" + std::to_string(i) + (i % 8 == 7 ? '\n' : ' ');
    bytes.back() = '\n';
    fx.folder.write("song.txt", bytes);
    QElapsedTimer t;
    t.start();
    FormView* v = showViewer();
    ASSERT_NE(v, nullptr);
    v->grab();  // lay out and paint once
    QApplication::processEvents();
    std::printf("a %zu MB file shown in %lld ms\n", size >> 20,
                static_cast<long long>(t.elapsed()));
    auto* text = child<QPlainTextEdit>(v, "txtLyrics");
    // Every character, one block per line and the document's own end.
    EXPECT_EQ(text->document()->characterCount(), static_cast<int>(bytes.size()) + 1);

    static_cast<FrmLyrics*>(v->form())->mnuLyricsEdit.click();
    FormView* e = view("frmLyricsEdit");
    ASSERT_NE(e, nullptr);
    auto* edit = child<QPlainTextEdit>(e, "txtLyrics");
    t.restart();
    edit->moveCursor(QTextCursor::Start);
    edit->insertPlainText("x");
    std::printf("a character typed into it taken in %lld ms\n",
                static_cast<long long>(t.elapsed()));
    const std::string& held = static_cast<FrmLyricsEdit*>(e->form())->txtLyrics.text();
    EXPECT_EQ(held.size(),
              bytes.size() + 1 +
                      static_cast<std::size_t>(std::count(bytes.begin(), bytes.end(), '\n')));
    EXPECT_EQ(held.substr(0, 7), "xword0 ");
}

// The search's shell service on a desktop of its own: a stand-in browser that takes two
// seconds before it records the address it was given.
TEST(LyricsSearchShellTest, TheDefaultBrowserGetsTheAddressAndNobodyWaitsForIt) {
    TempDir home;
    const std::string apps = home.file("data/applications");
    std::filesystem::create_directories(apps);
    std::filesystem::create_directories(home.file("config"));
    home.write("browser", "#!/bin/sh\nsleep 2\nprintf '%s' \"$1\" > '" + home.file("seen") + "'\n");
    std::filesystem::permissions(home.file("browser"), std::filesystem::perms::owner_all);
    home.write("data/applications/test-browser.desktop",
               "[Desktop Entry]\nType=Application\nName=Browser\nExec=" + home.file("browser") +
                       " %u\nMimeType=x-scheme-handler/https;\n");
    home.write("config/mimeapps.list",
               "[Default Applications]\nx-scheme-handler/https=test-browser.desktop\n");
    // This desktop only, for this test only.
    struct Env {
        std::string name;
        std::optional<std::string> old;
    };
    std::vector<Env> saved;
    for (auto [name, value] : {std::pair{"XDG_DATA_HOME", home.file("data")},
                               std::pair{"XDG_DATA_DIRS", home.file("none")},
                               std::pair{"XDG_CONFIG_HOME", home.file("config")},
                               std::pair{"XDG_CONFIG_DIRS", home.file("none")}}) {
        const char* old = std::getenv(name);
        saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        ::setenv(name, value.c_str(), 1);
    }
    auto restore = [&saved] {
        for (const Env& e : saved) {
            if (e.old) ::setenv(e.name.c_str(), e.old->c_str(), 1);
            else ::unsetenv(e.name.c_str());
        }
    };

    GioShell shell;
    const std::string address = LyricsSearchAddress("https://www.google.com", "Let It Be");
    EXPECT_GT(shell.open(address), 32);
    EXPECT_FALSE(home.exists("seen"));  // handed on; the browser is still starting
    for (int i = 0; i < 100 && !home.exists("seen"); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(home.read("seen"), address);

    EXPECT_EQ(shell.open("nosuchscheme://x"), 31);
    EXPECT_EQ(shell.open(home.file("missing.txt")), 2);
    restore();
}

}  // namespace
}  // namespace quavero::test
