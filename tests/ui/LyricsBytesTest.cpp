#include "LyricsUiFixture.h"

#include "lyrics/FrmLyrics.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QKeyEvent>
#include <QPlainTextEdit>
#include <QTextCursor>

namespace quavero::test {
namespace {

using namespace std::string_literals;

// One character typed through the real editor window, then Save and Export: the files hold
// the text the user saw with only that character changed, in the file's own encoding.
struct Case {
    const char* what;
    std::string file;  // the lyrics file's bytes
    int cursor;        // where the character is typed, in the editor's characters
    QString typed;
    std::string saved;  // the file after Save (and the export)
};

const Case kCases[] = {
        {"UTF-8: no-break spaces, line and paragraph separators, tabs, mixed line ends",
         "a\xC2\xA0"
         "b\tc\r\nline\xE2\x80\xA8sep\rpara\xE2\x80\xA9graph\nlast"s,
         1, "X",
         "aX\xC2\xA0"
         "b\tc\r\nline\xE2\x80\xA8sep\r\npara\xE2\x80\xA9graph\r\nlast\r\n\r\n"s},
        {"UTF-8, typed in the last line",
         "a\xC2\xA0"
         "b\r\nline\xE2\x80\xA8sep\xE2\x80\xA9x\nlast"s,
         17, "Z",
         "a\xC2\xA0"
         "b\r\nline\xE2\x80\xA8sep\xE2\x80\xA9x\r\nlaZst\r\n\r\n"s},
        {"Windows-1252: bytes 80 to 9F, A0 and tabs",
         "caf\xE9\xA0\x80\x85\x91\x92\x93\x94\x96\x97\x99\x9F\t\x81\x8D\r\nsecond\nthird"s, 0, "X",
         "Xcaf\xE9\xA0\x80\x85\x91\x92\x93\x94\x96\x97\x99\x9F\t\x81\x8D\r\nsecond\r\nthird"
         "\r\n\r\n"s},
        {"Windows-1252 with a typed character it has no code for: all of it as UTF-8",
         "caf\xE9 \x80\r\n"s, 0, QString::fromUtf8("\u044F"),
         "\xD1\x8F"
         "caf\xC3\xA9 \xE2\x82\xAC\r\n\r\n"s},
};

using LyricsBytesTest = LyricsUiFixture;

TEST_F(LyricsBytesTest, SaveAndExportChangeOnlyTheTypedCharacter) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.what);
        fx.folder.write("song.txt", c.file);
        fx.dialogs.answers = {MsgResult::Yes};
        fx.dialogs.willChoose(fx.folder.file("song.txt"));
        fx.main().mnuFileLyrics.click();
        FormView* v = view("frmLyrics");
        ASSERT_NE(v, nullptr);
        auto& viewer = *static_cast<FrmLyrics*>(v->form());
        viewer.mnuLyricsEdit.click();
        FormView* e = view("frmLyricsEdit");
        ASSERT_NE(e, nullptr);
        auto* text = e->findChild<QPlainTextEdit*>("txtLyrics");
        QTextCursor cursor = text->textCursor();
        cursor.setPosition(c.cursor);
        text->setTextCursor(cursor);
        QKeyEvent press(QEvent::KeyPress, Qt::Key_unknown, Qt::NoModifier, c.typed);
        QApplication::sendEvent(text, &press);
        auto& editor = *static_cast<FrmLyricsEdit*>(e->form());
        ASSERT_TRUE(editor.imgSave.enabled());

        fx.dialogs.answers = {MsgResult::Yes};
        editor.imgSave.click();
        EXPECT_EQ(fx.folder.read("song.txt"), c.saved);

        e->close();  // saved: the text goes back to the viewer
        QApplication::processEvents();
        fx.dialogs.willChoose(fx.folder.file("export.doc"));
        viewer.mnuLyricsExport.click();
        EXPECT_EQ(fx.folder.read("export.doc"), c.saved);
        viewer.mnuFileClose.click();
        QApplication::processEvents();
        EXPECT_TRUE(fx.dialogs.errorReports().empty());
    }
}

}  // namespace
}  // namespace quavero::test
