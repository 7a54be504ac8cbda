// The media file dialog as Qt shows it: its filter entries, the one it starts with, and what
// Cancel and a choice leave in the dialog's kept name.

#include "context/FrmMain.h"
#include "ui/QtDialogs.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTimer>

#include <fstream>
#include <functional>

namespace quavero {
namespace {

// Runs act on the file dialog once it is shown modally.
void WhenDialogShows(std::function<void(QFileDialog&)> act) {
    QTimer::singleShot(0, [act] {
        auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
        ASSERT_NE(dialog, nullptr);
        act(*dialog);
    });
}

TEST(MediaDialogUi, StartsWithEveryFormatAndKeepsTheClassicEntries) {
    const QStringList filters = ToNameFilters(kMediaFilter);
    ASSERT_EQ(filters.size(), 10);
    EXPECT_EQ(filters[0],
              "All Media Files \"*.mp3, *.wav, *.wma, *.mid, *.midi, *.flac, "
              "*.ogg, *.oga, *.opus, *.m4a, *.aac\" (*.mp3 *.wav *.wma *.mid *.midi "
              "*.flac *.ogg *.oga *.opus *.m4a *.aac)");
    EXPECT_EQ(filters[1], "Mp3 Files \"*.mp3\" (*.mp3)");
    EXPECT_EQ(filters[4], "Midi Recordings \"*.mid, *.midi\" (*.mid *.midi)");
    EXPECT_EQ(filters[5],
              "All Supported Formats \"*.mp3, *.wav, *.wma, *.mid, *.midi\" "
              "(*.mp3 *.wav *.wma *.mid *.midi)");
    EXPECT_EQ(filters[6], "FLAC Files \"*.flac\" (*.flac)");
    EXPECT_EQ(filters[9], "AAC Files \"*.m4a, *.aac\" (*.m4a *.aac)");

    CommonDialog d{"/nowhere/kept.mp3", "Select Media File", kMediaFilter, ""};
    QString shownFilter;
    QStringList shownFilters;
    WhenDialogShows([&](QFileDialog& dialog) {
        shownFilter = dialog.selectedNameFilter();
        shownFilters = dialog.nameFilters();
        dialog.reject();
    });
    QtDialogs dialogs;
    EXPECT_FALSE(dialogs.showOpen(d));
    EXPECT_EQ(shownFilters, filters);
    EXPECT_EQ(shownFilter, filters[0]);
    EXPECT_EQ(d.fileName, "/nowhere/kept.mp3");  // Cancel keeps the name, and says so
}

TEST(MediaDialogUi, AChoiceReplacesTheKeptName) {
    QTemporaryDir dir;
    const QString song = dir.filePath("song.flac");
    std::ofstream(song.toStdString()) << "x";
    CommonDialog d{"/nowhere/kept.mp3", "Select Media File", kMediaFilter, ""};
    WhenDialogShows([&](QFileDialog& dialog) {
        dialog.selectFile(song);
        static_cast<QDialog&>(dialog).accept();  // as the Open button does
    });
    QtDialogs dialogs;
    EXPECT_TRUE(dialogs.showOpen(d));
    EXPECT_EQ(d.fileName, song.toStdString());
}

}  // namespace
}  // namespace quavero
