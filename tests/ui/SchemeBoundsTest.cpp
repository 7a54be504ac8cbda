#include "MainWindowUiFixture.h"

#include <set>

namespace quavero::test {
namespace {

// A colour scheme changes the window's background and its four scheme labels; every other
// control looks, pixel for pixel, as it does under the Plain scheme.
TEST_F(MainWindowUi, SchemesLeaveUnnamedControlsAsTheyAre) {
    const std::set<const Control*> named = {&f().lblCurrent, &f().lblDuration, &f().lblBalance,
                                            &f().lblOpenFile};
    QWidget* client = mainView()->centralWidget();
    auto looks = [&] {
        std::map<std::string, QImage> shot;
        for (Control* c : f().controls) {
            QWidget* w = widget(*c);
            if (!w || named.count(c) || !w->isVisible() || w->geometry().isEmpty()) continue;
            shot[c->name()] = Pixels(client->grab(w->geometry()).toImage());
        }
        return shot;
    };
    const auto plain = looks();
    ASSERT_EQ(plain.size(), 10u);  // pictures, sliders, bar, list, buttons, lblPlaylist
    for (MenuItem FrmMain::*item :
         {&FrmMain::mnuViewColorRY, &FrmMain::mnuViewColorBW, &FrmMain::mnuViewColorBWInvert,
          &FrmMain::mnuViewColorBlue, &FrmMain::mnuViewColorPlain}) {
        action(f().*item)->trigger();
        QApplication::processEvents();
        SCOPED_TRACE((f().*item).caption());
        for (const auto& [name, image] : looks()) {
            const QImage& before = plain.at(name);
            int differ = 0;
            for (int y = 0; y < image.height(); ++y)
                for (int x = 0; x < image.width(); ++x)
                    differ += image.pixel(x, y) != before.pixel(x, y);
            EXPECT_EQ(differ, 0) << name << " changed colour in " << differ << " pixels";
        }
    }
}

}  // namespace
}  // namespace quavero::test
