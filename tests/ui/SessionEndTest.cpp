// The end of a session as the program takes it: the three signals and the session manager's
// Die (a Quit event) become one request to end; the second signal is left to end the program
// at once, and a signal it was started with ignored stays ignored.

#include "ui/SessionEnd.h"

#include <gtest/gtest.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWidget>

#include <csignal>

namespace quavero {
namespace {

using Handler = void (*)(int);

Handler HandlerOf(int number) {
    struct sigaction now {};
    sigaction(number, nullptr, &now);
    return now.sa_handler;
}

void SetHandler(int number, Handler handler) {
    struct sigaction set {};
    set.sa_handler = handler;
    sigaction(number, &set, nullptr);
}

int EndsAfter(SessionEnd& end, int number) {
    int ends = 0;
    QObject::connect(&end, &SessionEnd::ended, [&ends] { ++ends; });
    std::raise(number);
    QElapsedTimer waited;
    waited.start();
    while (ends == 0 && waited.elapsed() < 10000) QCoreApplication::processEvents();
    QCoreApplication::processEvents();
    return ends;
}

class SessionEndSignals : public ::testing::TestWithParam<int> {};

TEST_P(SessionEndSignals, OneSignalEndsOnceAndTheNextIsLeftToEndAtOnce) {
    const int number = GetParam();
    SessionEnd end;
    ASSERT_NE(HandlerOf(number), SIG_DFL);
    EXPECT_EQ(EndsAfter(end, number), 1);
    for (int other : {SIGTERM, SIGINT, SIGHUP}) EXPECT_EQ(HandlerOf(other), SIG_DFL) << other;
}

INSTANTIATE_TEST_SUITE_P(Each, SessionEndSignals, ::testing::Values(SIGTERM, SIGINT, SIGHUP));

TEST(SessionEnd, ASignalIgnoredAtTheStartStaysIgnored) {
    SetHandler(SIGHUP, SIG_IGN);
    SessionEnd end;
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(EndsAfter(end, SIGTERM), 1);
    EXPECT_EQ(HandlerOf(SIGHUP), SIG_IGN);
    EXPECT_EQ(HandlerOf(SIGINT), SIG_DFL);
    SetHandler(SIGHUP, SIG_DFL);
}

// Qt would close every window in turn, each with its own closing step.
TEST(SessionEnd, TheSessionManagersQuitEndsOnceAndClosesNoWindowItself) {
    QWidget window;
    window.show();
    SessionEnd end;
    int ends = 0;
    QObject::connect(&end, &SessionEnd::ended, [&ends] { ++ends; });
    for (int i = 0; i < 2; ++i) {
        QEvent quit(QEvent::Quit);
        QCoreApplication::sendEvent(QCoreApplication::instance(), &quit);
    }
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(window.isVisible());
}

}  // namespace
}  // namespace quavero
