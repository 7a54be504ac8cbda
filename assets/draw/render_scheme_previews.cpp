// Renders the colour scheme previews from the real main window: the program runs offscreen
// on test doubles with a file open and a short playlist, takes each scheme in turn, and the
// window (menu bar and client area) is drawn into a 305 x 207 bitmap per scheme, above the
// scheme's name. Run by hand (see README.md):
//   make -C <build dir> render_scheme_previews && <build dir>/tests/render_scheme_previews assets

#include "appearance/ColorSchemes.h"
#include "support/Doubles.h"
#include "ui/FormView.h"
#include "ui/QtHost.h"
#include "ui/SystemColors.h"

#include <QApplication>
#include <QMenuBar>
#include <QPainter>

#include <filesystem>
#include <iostream>

static void InitBuiltinPictures() { Q_INIT_RESOURCE(builtin); }

namespace {

using namespace quavero;
namespace fs = std::filesystem;

constexpr QSize kPreviewSize(305, 207);

QImage RenderPreview(FormView& view, const ColorScheme& scheme, const char* title) {
    // The window without its frame: the menu bar over the client area.
    const QImage window = view.grab().toImage();
    const QImage scaled = window.scaledToWidth(kPreviewSize.width() - 8, Qt::SmoothTransformation);
    QImage out(kPreviewSize, QImage::Format_RGB888);
    const QPalette desktop;
    out.fill(desktop.color(QPalette::Window).darker(112));
    QPainter p(&out);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(4, 4, scaled);
    p.setPen(QColor(90, 90, 90));
    p.drawRect(QRect(3, 3, scaled.width() + 1, scaled.height() + 1));

    // The scheme's own pair of colours, and its name.
    const int top = scaled.height() + 16;
    const QRect swatch(12, top, 86, kPreviewSize.height() - top - 12);
    p.fillRect(swatch, ToQColor(scheme.back, desktop));
    p.setPen(QColor(60, 60, 60));
    p.drawRect(swatch.adjusted(0, 0, -1, -1));
    QFont big = p.font();
    big.setPixelSize(20);
    big.setBold(true);
    p.setFont(big);
    p.setPen(ToQColor(scheme.fore, desktop));
    p.drawText(swatch, Qt::AlignCenter, QStringLiteral("Aa Bb"));
    QFont name = p.font();
    name.setPixelSize(15);
    name.setBold(false);
    p.setFont(name);
    p.setPen(desktop.color(QPalette::WindowText));
    p.drawText(QRect(110, top, 190, swatch.height()), Qt::AlignVCenter | Qt::TextWordWrap,
               QString::fromUtf8(title));
    p.end();
    return out;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 2) {
        std::cerr << "usage: " << argv[0] << " <assets folder>\n";
        return 2;
    }
    const fs::path assets = argv[1];
    qputenv("QT_QPA_PLATFORM", "offscreen");
    InitBuiltinPictures();
    QApplication qapp(argc, argv);

    test::TempDir folder;
    test::CopyPictures(assets, folder.path());
    test::FakeEngine engine;
    engine.durationSeconds = 214;
    test::ScriptedDialogs dialogs;
    test::FakePrinter printer;
    test::FakeShell shell;
    test::FakeScreen screen;
    QtHost host(nullptr);
    Application app({engine, dialogs, printer, shell, screen, &host, folder.path(), [] {}});
    FrmMain& f = app.main();
    f.attach();
    app.load();
    f.show();
    for (const char* entry :
         {"/home/user/Music/Morning Light.mp3", "/home/user/Music/Harbour Song.wav",
          "/home/user/Music/Slow Waltz.mid"})
        f.lstPlaylist.addItem(entry);
    dialogs.willChoose("/home/user/Music/Morning Light.mp3");
    f.mnuFileOpen.click();
    f.lblCurrent.setCaption("Current Position: 1:02");
    f.lstPlaylist.setListIndex(0);
    QApplication::processEvents();

    FormView* view = host.viewOf(f);
    for (const ColorScheme& scheme : kColorSchemes) {
        ApplyColorScheme(f, scheme);
        QApplication::processEvents();
        const fs::path out = assets / scheme.previewFile;
        if (!RenderPreview(*view, scheme, scheme.listEntry)
                     .save(QString::fromStdString(out.string()), "BMP")) {
            std::cerr << "cannot write " << out << "\n";
            return 1;
        }
        std::cout << out.string() << "\n";
    }
    return dialogs.errorReports().empty() ? 0 : 1;
}
