#pragma once

// The whole program on real Qt windows (offscreen), with doubles for the engine and dialogs
// and Qt's own PDF output for the printer.

#include "support/Doubles.h"
#include "ui/FormView.h"
#include "ui/PositionSlider.h"
#include "ui/QtHost.h"
#include "ui/QtPictureDecoder.h"
#include "ui/QtPrinter.h"

#include <gtest/gtest.h>
#include <QAction>
#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>

#include <cstdlib>
#include <filesystem>

namespace quavero::test {

// Screenshots and prints kept for people to look at: QUAVERO_TEST_ARTIFACTS, else the
// build folder's artifacts/.
inline std::filesystem::path ArtifactsDir() {
    std::filesystem::path dir;
    if (const char* env = std::getenv("QUAVERO_TEST_ARTIFACTS"); env && *env) dir = env;
    else
        dir = std::filesystem::canonical("/proc/self/exe").parent_path().parent_path() /
              "artifacts";
    std::filesystem::create_directories(dir);
    return dir;
}

inline void SaveArtifact(QWidget* w, const std::string& name) {
    const auto path = ArtifactsDir() / (name + ".png");
    EXPECT_TRUE(w->grab().save(QString::fromStdString(path.string()), "PNG")) << path;
}

// Pixels of a picture as the screen shows them, for comparing a widget with a file.
inline QImage Pixels(const QImage& image) { return image.convertToFormat(QImage::Format_RGB32); }
inline QImage Pixels(const std::string& file) {
    return Pixels(QImage(QString::fromStdString(file)));
}

class MainWindowUi : public ::testing::Test {
protected:
    void SetUp() override {
        CopyPictures(QUAVERO_ASSET_DIR, folder.path());
        app = std::make_unique<Application>(Application::Services{
                engine, dialogs, printer, shell, screen, &host, folder.path(), [] {}, &pictures});
        f().attach();
        app->load();
        f().show();
        QApplication::processEvents();
    }
    void TearDown() override {
        app.reset();
        QApplication::processEvents();
    }

    FrmMain& f() { return app->main(); }
    FormView* view(const Form& form) const { return host.viewOf(form); }
    FormView* mainView() const { return host.viewOf(app->main()); }
    QWidget* widget(const Control& c) const { return mainView()->widgetFor(c); }
    QAction* action(const MenuItem& m) const { return mainView()->actionFor(m); }
    QImage shown(const Form& form, const Control& c) const {
        auto* label = qobject_cast<QLabel*>(view(form)->widgetFor(c));
        return label ? Pixels(label->pixmap().toImage()) : QImage();
    }
    // The colour the client area shows at a point, in pixels.
    QColor clientPixel(const Form& form, int x, int y) const {
        return view(form)->centralWidget()->grab().toImage().pixelColor(x, y);
    }
    // A window the program opened, found among the top-level widgets.
    FormView* window(const char* name) const {
        for (QWidget* w : QApplication::topLevelWidgets())
            if (auto* v = qobject_cast<FormView*>(w); v && v->form() && v->objectName() == name)
                return v;
        return nullptr;
    }

    TempDir folder;
    FakeEngine engine;
    ScriptedDialogs dialogs;
    QtPrinter printer{folder.file("print.pdf")};
    FakeShell shell;
    FakeScreen screen;
    QtPictureDecoder pictures;
    // Outlives the windows; the engine's position slider as the program builds it.
    QtHost host{[this](QWidget* parent) -> QWidget* { return new PositionSlider(engine, parent); }};
    std::unique_ptr<Application> app;
};

}  // namespace quavero::test
