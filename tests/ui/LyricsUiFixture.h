#pragma once

// The whole application on doubles with the real binding and a track open: where the tests of
// the lyrics windows start.

#include "support/Doubles.h"

#include "ui/FormView.h"
#include "ui/QtHost.h"

#include <gtest/gtest.h>
#include <QApplication>

namespace quavero::test {

class LyricsUiFixture : public ::testing::Test {
protected:
    void SetUp() override {
        fx.start();
        fx.ctx().host = &host;
        fx.open("/music/song.mp3");
    }
    void TearDown() override { QApplication::processEvents(); }

    // The real window of an open window object, by its name; none once it has closed.
    FormView* view(const char* name) {
        for (QWidget* w : QApplication::topLevelWidgets()) {
            auto* v = qobject_cast<FormView*>(w);
            if (v && v->objectName() == name && v->form() && !v->form()->closed()) return v;
        }
        return nullptr;
    }

    QtHost host{nullptr};  // outlives the application's windows
    AppFixture fx;
};

}  // namespace quavero::test
