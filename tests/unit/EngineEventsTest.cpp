/*
 * Checks that observers of a Signal run by their order number and, within one number, by the time
 * they connected. The second test relies on this to watch the program follow a stop made by the
 * engine. Its probes connect after the program's own followers, under the same order numbers, so
 * each runs right after the follower it is named for and records what the window shows at that
 * moment.
 */
#include "context/EngineFollowers.h"
#include "core/Signal.h"
#include "support/Doubles.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quavero::test {
namespace {

// Observers run by their stated order, lowest first; within one order, as they connected.
TEST(SignalOrder, ObserversRunByTheirOrderWhoeverConnectedFirst) {
    Signal<int> s;
    std::vector<std::string> seen;
    auto note = [&seen](const char* who) {
        return [&seen, who](int v) { seen.push_back(who + std::to_string(v)); };
    };
    Connection late = s.connect(note("late"), 5);
    Connection plainA = s.connect(note("a"));
    Connection early = s.connect(note("early"), -1);
    Connection plainB = s.connect(note("b"));
    Connection lateToo = s.connect(note("lateToo"), 5);
    s.notify(1);
    EXPECT_EQ(seen, (std::vector<std::string>{"early1", "a1", "b1", "late1", "lateToo1"}));
    // Once a is gone, c joins the same default order behind b, so a freed place isn't reused.
    plainA.disconnect();
    Connection plainC = s.connect(note("c"));
    seen.clear();
    s.notify(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"early2", "b2", "c2", "late2", "lateToo2"}));
}

// What the window shows at each step of the program's following of a stop the engine made on
// its own: the transport first, then the position, then Back and Next.
struct Seen {
    std::int64_t shownSeconds;
    bool playEnabled;
    bool nextEnabled;
    bool operator==(const Seen&) const = default;
};

TEST(EngineEventOrder, AStopReachesTransportThenPositionThenPlaylist) {
    AppFixture fx;
    fx.start();
    FrmMain& f = fx.main();
    f.lstPlaylist.addItem("/m/a.wav");
    f.lstPlaylist.addItem("/m/b.wav");
    fx.open("/m/a.wav");
    f.lstPlaylist.setListIndex(0);
    f.mnuPlayPlay.click();
    fx.runEvents();
    // Gives the window a position other than 0, so that the reset by the transport can be seen.
    fx.engine.setPosition(75);
    f.tmrCurrent.tick();
    ASSERT_EQ(f.PositionSeconds, 75);
    ASSERT_TRUE(f.cmdNext.enabled());

    // Probes between the followers, connected last to first.
    std::vector<std::pair<std::string, Seen>> seen;
    auto probe = [&](std::string at) {
        // The label is captured by value because the parameter is gone by the time the engine
        // calls the probe.
        return [&seen, &f, at](std::int32_t, std::int32_t) {
            seen.emplace_back(at,
                              Seen{f.PositionSeconds, f.imgPlay.enabled(), f.cmdNext.enabled()});
        };
    };
    MediaEngine& engine = fx.engine;
    std::vector<Connection> probes;
    probes.push_back(engine.onPlayStateChange.connect(probe("last"), kAfterEveryFollower));
    probes.push_back(engine.onPlayStateChange.connect(probe("after playlist"), kFollowsAsPlaylist));
    probes.push_back(engine.onPlayStateChange.connect(probe("after position"), kFollowsAsPosition));
    probes.push_back(
            engine.onPlayStateChange.connect(probe("after transport"), kFollowsAsTransport));
    probes.push_back(engine.onPlayStateChange.connect(probe("first"), kBeforeEveryFollower));

    fx.engine.setState(MediaEngine::kStopped);
    fx.runEvents();

    // Play is off and 75 seconds are shown at first. The transport sets 0 and turns Play on, the
    // position follower brings 75 back, and the playlist turns Next off.
    const std::vector<std::pair<std::string, Seen>> expected{
            {"first", {75, false, true}},         {"after transport", {0, true, true}},
            {"after position", {75, true, true}}, {"after playlist", {75, true, false}},
            {"last", {75, true, false}},
    };
    ASSERT_EQ(seen.size(), expected.size());
    for (std::size_t i = 0; i < seen.size(); ++i) {
        SCOPED_TRACE(expected[i].first);
        EXPECT_EQ(seen[i].first, expected[i].first);
        EXPECT_EQ(seen[i].second, expected[i].second);
    }
    // 75 seconds are 1 minute and 15 seconds.
    EXPECT_EQ(f.lblCurrent.caption(), "Current Position: 1:15");
}

}  // namespace
}  // namespace quavero::test
