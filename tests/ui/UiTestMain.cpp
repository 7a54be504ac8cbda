// The binding tests run real Qt widgets on the offscreen platform.

#include "ui/QtServices.h"

#include <gtest/gtest.h>
#include <QApplication>

static void InitBuiltinPictures() { Q_INIT_RESOURCE(builtin); }

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    InitBuiltinPictures();
    QApplication app(argc, argv);
    quavero::UseWindowFont();
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
