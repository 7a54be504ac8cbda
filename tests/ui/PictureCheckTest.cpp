#include "support/Doubles.h"

#include "appearance/SchemeChooser.h"
#include "ui/QtPictureDecoder.h"

#include <gtest/gtest.h>
#include <QApplication>

#include <filesystem>

namespace quavero::test {
namespace {

// Sees the windows the program makes.
class RecordingHost : public WindowHost {
public:
    void formCreated(Form& form) override { forms.push_back(&form); }
    void formDestroyed(Form& form) override { std::erase(forms, &form); }
    template <class Window>
    Window* find(const std::string& name) const {
        for (Form* f : forms)
            if (f->name() == name) return dynamic_cast<Window*>(f);
        return nullptr;
    }
    std::vector<Form*> forms;
};

std::string Asset(const std::string& name) {
    TempDir dir;
    CopyPictures(QUAVERO_ASSET_DIR, dir.path());
    return dir.read(name);
}

// Pictures with a valid signature that cannot be shown whole, or only at an absurd size.
struct Broken {
    const char* what;
    std::function<std::string(const std::string& good)> make;
};

const Broken kBroken[] = {
        {"cut off halfway", [](const std::string& g) { return g.substr(0, g.size() / 2); }},
        {"cut off before its last byte",
         [](const std::string& g) { return g.substr(0, g.size() - 1); }},
        {"a header claiming 65535 x 65535",
         [](std::string g) {
             if (g.compare(0, 2, "BM") == 0) {
                 g.replace(18, 8, "\xff\xff\0\0\xff\xff\0\0", 8);
             } else {
                 g.replace(6, 4, "\xff\xff\xff\xff");
             }
             return g;
         }},
        {"damaged inside (an impossible colour depth or block)",
         [](std::string g) {
             if (g.compare(0, 2, "BM") == 0) {
                 g[28] = 7;
             } else {
                 g[g.size() / 2] = '\x99';
                 g[g.size() / 2 + 1] = '\x77';
                 g[13 + 3 * 256] = '\x55';  // where the first block should start
             }
             return g;
         }},
};

// A broken button picture and a broken scheme preview are the failure "a picture file that
// cannot be loaded": 481 with the path, and the box keeps the picture it had.
TEST(PictureCheckTest, BrokenPicturesAreReportedWith481AndThePath) {
    QtPictureDecoder decoder;
    const std::string play = Asset("standardPlay.gif");
    const std::string preview = Asset("schemeRY.bmp");
    for (const Broken& b : kBroken) {
        SCOPED_TRACE(b.what);
        {
            AppFixture fx;
            fx.pictures = &decoder;
            fx.start();
            fx.folder.write("standardPlay.gif", b.make(play));
            fx.open("/music/a.mp3");
            const auto reports = fx.dialogs.errorReports();
            // Each load of the Play picture (the open, then the engine's report) says so.
            ASSERT_FALSE(reports.empty());
            for (const std::string& r : reports)
                EXPECT_EQ(r,
                          "Error Source: Quavero\r\nError Number: 481\r\n"
                          "Error Description: \r\nInvalid picture: " +
                                  fx.picture("standardPlay.gif"));
            EXPECT_EQ(fx.main().imgPlay.picture(), fx.picture("standardPlay_disabled.gif"));
        }
        {
            RecordingHost host;  // outlives the application's windows
            AppFixture fx;
            fx.pictures = &decoder;
            fx.host = &host;
            fx.start();
            fx.folder.write("schemeRY.bmp", b.make(preview));
            fx.main().mnuViewColorDBox.click();
            auto* chooser = host.find<FrmSchemeChoose>("frmSchemeChoose");
            ASSERT_NE(chooser, nullptr);
            chooser->lstScheme.userSelect(0);
            const auto reports = fx.dialogs.errorReports();
            ASSERT_EQ(reports.size(), 1u);
            EXPECT_EQ(reports[0],
                      "Error Source: Quavero\r\nError Number: 481\r\n"
                      "Error Description: \r\nInvalid picture: " +
                              fx.picture("schemeRY.bmp"));
            EXPECT_EQ(chooser->imgPreview.picture(), fx.picture("schemePlain.bmp"));
        }
    }
}

// Every picture the program ships decodes whole and fits its place.
TEST(PictureCheckTest, TheProgramsOwnPicturesAllPass) {
    QtPictureDecoder decoder;
    TempDir dir;
    CopyPictures(QUAVERO_ASSET_DIR, dir.path());
    int checked = 0;
    for (const auto& e : std::filesystem::directory_iterator(dir.path())) {
        const std::string bytes = dir.read(e.path().filename().string());
        SCOPED_TRACE(e.path().string());
        EXPECT_TRUE(PictureDataComplete(bytes));
        EXPECT_TRUE(decoder.decodeWhole(bytes).has_value());
        ++checked;
    }
    EXPECT_GT(checked, 40);
}

}  // namespace
}  // namespace quavero::test
