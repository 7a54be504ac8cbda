// Every caption of every window shows whole in its place: labels, check boxes, buttons, list
// rows, menus and message boxes, at the default font. ctest runs this file again at 1.25 and 2
// device pixels a pixel (QT_SCALE_FACTOR).

#include "MainWindowUiFixture.h"

#include "ui/QtDialogs.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QCheckBox>
#include <QListView>
#include <QMessageBox>
#include <QPushButton>
#include <QRegularExpression>
#include <QStyleOptionButton>

namespace quavero::test {
namespace {

// What a person reads: the caption without its mnemonic marks and its shortcut.
QString Visible(QString text) {
    // Without a tab the whole text is kept. With one, "&Rock && Roll\tCtrl+R" loses the shortcut
    // here and comes out as "Rock & Roll".
    text = text.section(QChar('\t'), 0, 0);
    // A doubled mark stands for a real ampersand, so it is parked as \x01 while the single marks
    // are removed. Removing first would lose both halves of the pair.
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QChar('&'));
    text.replace(QChar('\x01'), QChar('&'));
    return text;
}

// The checks add to faults instead of failing on the spot, so one run reports each cut caption it
// meets. The tests judge faults and checked only at the end.
class CaptionsFit : public MainWindowUi {
protected:
    // Room the text needs, laid out as the widget lays it out, against the room it has.
    void fits(const QString& where, const QString& text, const QFont& font, const QRect& room,
              bool wraps) {
        if (text.isEmpty()) return;
        const QFontMetrics fm(font);
        // With wrapping, lines break at the width of room and long text fails by its height; a
        // single word wider than room still fails by its width. The flags don't ask for mnemonics,
        // so an ampersand is measured as a character, which is why push buttons pass their text
        // through Visible first.
        const QRect need = fm.boundingRect(
                room, (wraps ? Qt::TextWordWrap : 0) | Qt::AlignLeft | Qt::AlignTop, text);
        ++checked;
        if (need.width() > room.width() || need.height() > room.height())
            faults << QStringLiteral("%1 \"%2\": needs %3x%4, has %5x%6")
                              .arg(where, text)
                              .arg(need.width())
                              .arg(need.height())
                              .arg(room.width())
                              .arg(room.height());
    }
    // The widget must also lie whole inside its window's client area.
    void inPlace(const QString& where, QWidget* w) {
        // A window with no child named "client" skips this check. The widget's corner is mapped
        // into the client's coordinates, so nested widgets are judged correctly too: 100 pixels
        // wide at x 200, in a client 282 wide, is a fault.
        QWidget* client = w->window()->findChild<QWidget*>(QStringLiteral("client"));
        if (client && !client->rect().contains(QRect(w->mapTo(client, QPoint()), w->size())))
            faults << where + QStringLiteral(" reaches past its window");
    }

    // Only visible controls are measured, so the window must be shown and its events processed
    // before the call.
    void walk(QWidget* window) {
        const QString name = window->objectName();
        for (QLabel* l : window->findChildren<QLabel*>()) {
            if (!l->isVisible() || l->text().isEmpty()) continue;
            const QString where = name + "." + l->objectName();
            inPlace(where, l);
            const int m = l->margin();
            // A label's margin lies inside its contents rectangle and must come off each side: a
            // margin of 2 in 100x20 leaves 96x16 for the text.
            fits(where, l->text(), l->font(), l->contentsRect().adjusted(m, m, -m, -m),
                 l->wordWrap());
        }
        for (QCheckBox* b : window->findChildren<QCheckBox*>()) {
            if (!b->isVisible()) continue;
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            // The style decides how much the box and its spacing take; what remains is the
            // caption's room.
            const QRect room = b->style()->subElementRect(QStyle::SE_CheckBoxContents, &opt, b);
            inPlace(name + "." + b->objectName(), b);
            fits(name + "." + b->objectName(), b->text(), b->font(), room, true);
        }
        for (QPushButton* b : window->findChildren<QPushButton*>()) {
            if (!b->isVisible() || b->text().isEmpty()) continue;
            QStyleOptionButton opt;
            opt.initFrom(b);
            opt.text = b->text();
            // The room is what the style leaves inside the button's frame. The caption is measured
            // unwrapped, so a long one fails by its width.
            const QRect room = b->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, b);
            inPlace(name + "." + b->objectName(), b);
            fits(name + "." + b->objectName(), Visible(b->text()), b->font(), room, false);
        }
        for (QListView* v : window->findChildren<QListView*>()) {
            // The playlist holds the user's paths, as long as they are: it scrolls sideways.
            if (!v->isVisible() || v->objectName() == QLatin1String("lstPlaylist")) continue;
            for (int row = 0; row < v->model()->rowCount(); ++row) {
                const QModelIndex i = v->model()->index(row, 0);
                // The size hint comes from the view's delegate and covers the whole row, so it is
                // compared with the viewport and the row's laid-out height, not passed to fits.
                const QSize need = v->sizeHintForIndex(i);
                ++checked;
                if (need.width() > v->viewport()->width() ||
                    v->visualRect(i).height() < need.height())
                    faults << QStringLiteral("%1.%2 row \"%3\": needs %4, has %5")
                                      .arg(name, v->objectName(), i.data().toString())
                                      .arg(need.width())
                                      .arg(v->viewport()->width());
            }
        }
        // A caption that took more room than drawn took it from no other control.
        if (auto* v = qobject_cast<FormView*>(window); v && v->form()) {
            const auto& controls = v->form()->controls;
            for (const Control* a : controls)
                for (const Control* b : controls) {
                    QWidget* wa = v->widgetFor(*a);
                    QWidget* wb = v->widgetFor(*b);
                    // Comparing the pointers takes each pair once and never a control with itself:
                    // three controls give three pairs, not nine.
                    if (a >= b || !wa || !wb || wa->geometry().isEmpty()) continue;
                    const Rect da = a->geometry(), db = b->geometry();
                    const QRect designA(da.left, da.top, da.width, da.height);
                    const QRect designB(db.left, db.top, db.width, db.height);
                    // Controls drawn overlapping on purpose are accepted. If one designed at x 8,
                    // 100 wide, grows to 105, it covers 8 to 112 and meets a neighbour at 110 that
                    // the design kept apart: a fault.
                    if (wa->geometry().intersects(wb->geometry()) && !designA.intersects(designB))
                        faults << name + QStringLiteral(": %1 overlaps %2")
                                                  .arg(wa->objectName(), wb->objectName());
                }
        }
        // A message box is neither a FormView nor a QMainWindow, so for it the walk ends with the
        // labels, boxes, buttons and lists.
        if (auto* main = qobject_cast<QMainWindow*>(window)) {
            QMenuBar* bar = main->menuBar();
            for (QAction* a : bar->actions()) {
                const QRect r = bar->actionGeometry(a);
                ++checked;
                if (r.isEmpty() || !bar->rect().contains(r))
                    faults << name + QStringLiteral(" menu \"%1\" is off its bar").arg(a->text());
                if (a->menu()) walkMenu(name, a->menu());
            }
        }
    }

    void walkMenu(const QString& name, QMenu* menu) {
        // The menu has not been popped up here, so it is polished and sized first; the item
        // rectangles read below depend on that layout.
        menu->ensurePolished();
        menu->adjustSize();
        for (QAction* a : menu->actions()) {
            if (a->isSeparator() || !a->isVisible()) continue;
            QRect room = menu->actionGeometry(a);
            // The item's text starts after the check column and ends before the shortcut.
            const QFontMetrics fm(menu->font());
            // The shortcut is measured in its native form, as the menu writes it. Visible drops
            // one written after a tab, so it isn't counted twice.
            const int shortcut = a->shortcut().isEmpty()
                                         ? 0
                                         : fm.horizontalAdvance(a->shortcut().toString(
                                                   QKeySequence::NativeText));
            ++checked;
            if (fm.horizontalAdvance(Visible(a->text())) + shortcut > room.width() ||
                fm.height() > room.height())
                faults << name + QStringLiteral(" menu item \"%1\" is cut").arg(a->text());
            if (a->menu()) walkMenu(name, a->menu());
        }
    }

    // The match is on the exact text, mnemonic marks included; null when no action has it.
    QAction* viewerAction(QWidget* w, const char* text) {
        for (QAction* a : w->findChildren<QAction*>())
            if (a->text() == QLatin1String(text)) return a;
        return nullptr;
    }

    // Opens every window of the program; the Options window comes last.
    std::vector<FormView*> openEveryWindow() {
        // Each answer and file choice is scripted before the trigger that uses it. The track is
        // opened before the lyrics, and events run before the lyrics window is looked up.
        folder.write("song.txt", "Words\n");
        dialogs.willChoose("/music/a song with a rather long name.mp3");
        action(f().mnuFileOpen)->trigger();
        dialogs.answers = {MsgResult::Yes};
        dialogs.willChoose(folder.file("song.txt"));
        action(f().mnuFileLyrics)->trigger();
        QApplication::processEvents();
        std::vector<FormView*> windows = {mainView(), window("frmLyrics")};
        if (QAction* edit = viewerAction(window("frmLyrics"), "Add/Edit Lyrics")) edit->trigger();
        action(f().mnuViewColorDBox)->trigger();
        action(f().mnuViewBtnDBox)->trigger();
        action(f().mnuToolsOpOptions)->trigger();
        QApplication::processEvents();
        // A window that did not open goes in as null, which the tests catch before using it.
        // frmOptions must stay last, because the captions test takes it with back().
        for (const char* name : {"frmLyricsEdit", "frmSchemeChoose", "frmBtnChoose", "frmOptions"})
            windows.push_back(window(name));
        return windows;
    }

    QStringList faults;
    // Guards against an empty pass: if the searches found no controls, faults would be empty as
    // well.
    int checked = 0;
};

// What a screen reader says for each control: a name a person would say, never the
// control's internal name.
TEST_F(CaptionsFit, EveryControlHasASpokenName) {
    // The prefixes count only at the start and before a capital, so "cmdPlay" is caught and
    // "Command" is not. "Media" is caught anywhere in the name.
    const QRegularExpression internal(
            QStringLiteral("^(frm|mnu|cmd|lbl|img|tmr|lst|vsc|sld|chk|txt)[A-Z]|^Image\\d|Media"));
    for (FormView* v : openEveryWindow()) {
        ASSERT_NE(v, nullptr);
        for (const Control* c : v->form()->controls) {
            QWidget* w = v->widgetFor(*c);
            if (!w) continue;  // timers and dialogs have no widget
            // Qt keeps and owns the interface, so it is not deleted here.
            QAccessibleInterface* face = QAccessible::queryAccessibleInterface(w);
            ASSERT_NE(face, nullptr) << c->name();
            const QString said = face->text(QAccessible::Name);
            EXPECT_FALSE(said.isEmpty()) << v->objectName().toStdString() << "." << c->name();
            EXPECT_FALSE(internal.match(said).hasMatch())
                    << c->name() << " is said as " << said.toStdString();
        }
    }
}

TEST_F(CaptionsFit, EveryWindowShowsItsCaptionsWhole) {
    // The run really draws at the ratio asked for.
    const double ratio = qEnvironmentVariableIsSet("QT_SCALE_FACTOR")
                                 ? qEnvironmentVariable("QT_SCALE_FACTOR").toDouble()
                                 : 1.0;
    // If the scale factor were ignored, the scaled runs would only repeat the plain one and still
    // pass.
    EXPECT_DOUBLE_EQ(mainView()->devicePixelRatioF(), ratio);
    const std::vector<FormView*> windows = openEveryWindow();
    for (FormView* v : windows) {
        ASSERT_NE(v, nullptr);
        walk(v);
    }
    // The Options window again with each description's other text.
    FormView* options = windows.back();
    // Clicking flips each box, so the two walks between them measure both states. Events run
    // before the second walk so that the new texts are laid out.
    for (QCheckBox* b : options->findChildren<QCheckBox*>()) b->click();
    QApplication::processEvents();
    walk(options);
    EXPECT_GT(checked, 60);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QChar('\n')).toStdString();
}

// A message box sizes itself to its text: the longest texts the program shows.
TEST_F(CaptionsFit, MessageBoxesShowTheirTextWhole) {
    const std::string texts[] = {
            "You have not saved the lyrics you changed.  Do you wish to quit?",
            "You need an Internet connection to search for Lyrics\r\nDo you wish to procede?",
            "Error Source: Quavero\r\nError Number: 53\r\nError Description: \r\nFile not found: "
            "/home/someone/Music/a folder with a long name/and a song with a long name.mp3",
    };
    for (const std::string& text : texts) {
        QMessageBox box;
        SetUpMessageBox(box, text, "Quavero", MsgButtons::YesNo, MsgIcon::Question);
        // Shown with show(), not exec(), which would wait for an answer and block the test.
        box.show();
        QApplication::processEvents();
        walk(&box);
        box.hide();
    }
    // The three boxes together must give at least six measured captions.
    EXPECT_GT(checked, 5);
    EXPECT_TRUE(faults.isEmpty()) << faults.join(QChar('\n')).toStdString();
}

}  // namespace
}  // namespace quavero::test
