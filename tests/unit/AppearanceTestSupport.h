#pragma once

#include "support/Doubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <vector>

namespace quavero::test {

// Sees the windows the program creates and drops, as the toolkit would.
class RecordingHost : public WindowHost {
public:
    void formCreated(Form& form) override {
        ++created;
        open.push_back(&form);
    }
    void formDestroyed(Form& form) override {
        open.erase(std::remove(open.begin(), open.end(), &form), open.end());
    }
    template <class Window>
    Window* find(const std::string& name) const {
        for (Form* f : open)
            if (f->name() == name) return dynamic_cast<Window*>(f);
        return nullptr;
    }
    int created = 0;
    std::vector<Form*> open;
};

// The application with a window host, so that the choosers can be found and driven.
class AppearanceFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fx.host = &host;
        fx.start();
    }
    FrmMain& f() { return fx.main(); }
    void removePicture(const std::string& name) { std::filesystem::remove(fx.picture(name)); }

    RecordingHost host;  // outlives the application's windows
    AppFixture fx;
};

}  // namespace quavero::test
