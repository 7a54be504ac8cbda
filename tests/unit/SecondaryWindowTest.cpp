// The one way a secondary window opens, is placed, and is dropped after it closes.

#include "AppearanceTestSupport.h"
#include "context/SecondaryWindow.h"

#include <gtest/gtest.h>

namespace quavero::test {
namespace {

class FrmSmall : public Form {
public:
    explicit FrmSmall(WindowHost* host) : Form("frmSmall", "Small", 300 * 15, 200 * 15, host) {
        controls = {&cmdClose};
    }
    CommandButton cmdClose{"cmdClose", {0, 0, 100, 100}, "Close"};
};

class SecondaryWindowTest : public ::testing::Test {
protected:
    void SetUp() override {
        // The host goes in before start(), and windows made during start must not count in it: the
        // tests expect created to be 1 after their first open.
        fx.host = &host;
        fx.start();
    }
    // Builds the wiring step that open() runs on a new window. The handlers keep this and seen by
    // pointer, so both must outlive the window; with seen null the click only closes.
    SecondaryWindow<FrmSmall>::Step wireClose(std::string* seen = nullptr) {
        return [this, seen](FrmSmall& w) {
            w.onLoad = [this] { ++loads; };
            // Reads its own window after closing it: the window must still be there.
            w.cmdClose.onClick = fx.ctx().trap.wrap([&w, seen] {
                w.close();
                if (seen) *seen = w.caption() + (w.closed() ? " closed" : "");
            });
        };
    }
    AppFixture fx;
    RecordingHost host;
    int loads = 0;
};

TEST_F(SecondaryWindowTest, OpensOnceCentredAndBringsTheOpenOneForward) {
    SecondaryWindow<FrmSmall> slot(fx.ctx());
    const auto centred = CentredOn<FrmSmall>(fx.ctx().screen);
    EXPECT_TRUE(slot.open(wireClose(), centred));
    FrmSmall* w = slot.form();
    ASSERT_NE(w, nullptr);
    EXPECT_TRUE(w->visible());
    EXPECT_EQ(w->left(), (fx.screen.width - w->width()) / 2);
    EXPECT_EQ(w->top(), (fx.screen.height - w->height()) / 2);
    // A second open while the window stands returns false, keeps the same object and runs neither
    // load nor creation again, hence the counts of 1 below.
    EXPECT_FALSE(slot.open(wireClose(), centred));
    EXPECT_EQ(slot.form(), w);
    EXPECT_EQ(loads, 1);
    EXPECT_EQ(host.created, 1);
}

TEST_F(SecondaryWindowTest, AWindowClosedByItsOwnHandlerIsDroppedWhenTheHandlerHasReturned) {
    SecondaryWindow<FrmSmall> slot(fx.ctx());
    std::string seen;
    // The empty second step leaves the window unplaced, as position plays no part here.
    slot.open(wireClose(&seen), [](FrmSmall&) {});
    slot.form()->cmdClose.click();
    EXPECT_EQ(seen, "Small closed");
    EXPECT_EQ(slot.form(), nullptr);
    EXPECT_TRUE(host.open.empty());

    // Closed from outside any handler, as by the close box: dropped at once.
    slot.open(wireClose(), [](FrmSmall&) {});
    slot.close();
    EXPECT_EQ(slot.form(), nullptr);
    EXPECT_TRUE(host.open.empty());
    EXPECT_EQ(host.created, 2);
}

TEST_F(SecondaryWindowTest, AWindowClosedInsideAnotherHandlerLivesUntilThatOneReturns) {
    SecondaryWindow<FrmSmall> slot(fx.ctx());
    slot.open(wireClose(), [](FrmSmall&) {});
    FrmSmall* w = slot.form();
    bool aliveAfterClose = false;
    // run() counts as a handler in progress, so the slot lets go of the window at once while the
    // host still holds it, closed, until run() returns.
    fx.ctx().trap.run([&] {
        slot.close();
        aliveAfterClose = host.find<FrmSmall>("frmSmall") == w && w->closed();
        EXPECT_EQ(slot.form(), nullptr);  // a new open would build a new window
    });
    EXPECT_TRUE(aliveAfterClose);
    EXPECT_TRUE(host.open.empty());
}

// (1001 - 400) / 2 is 300.5 and is cut to 300, so 300 units lie before the window and 301 after
// it.
TEST(CentredStart, AnOddRemainderGoesAfterTheWindow) {
    EXPECT_EQ(CentredStart(1000, 400), 300);
    EXPECT_EQ(CentredStart(1001, 400), 300);
    EXPECT_EQ(CentredStart(400, 400), 0);
}

}  // namespace
}  // namespace quavero::test
