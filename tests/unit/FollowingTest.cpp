// Back and Next, the position tick's switch and the position label follow the changes that
// decide them instead of three repeating timers. These tests run the same sequences of
// engine states, list edits, selections, seeks and playing time through the window and
// through the timers' rules polled every millisecond, and compare every control after each
// millisecond: the window must show each value at the same moment as a poller that never
// sleeps, so never later than the 50, 70 and 250 ms timers, and nothing they would not show.

#include "context/EngineFollowers.h"
#include "support/Doubles.h"

#include "formats/TimeText.h"
#include "player/PositionRules.h"
#include "playlist/PlaylistCommands.h"

#include <gtest/gtest.h>

#include <map>
#include <sstream>

namespace quavero::test {
namespace {

// Runs the window's timers as the Qt binding does: a timer fires every interval while it is
// enabled with an interval above 0, and a written interval starts its count afresh.
class TimerClock {
public:
    explicit TimerClock(std::vector<Timer*> timers) {
        for (Timer* t : timers) {
            slots_[t] = {};
            t->setListener([this, t](Prop p, int) {
                Slot& s = slots_[t];
                const bool running = t->enabled() && t->interval() > 0;
                if (p == Prop::Interval || (running && !s.running)) s.armedAt = now;
                s.running = running;
                s.rearmed = true;
            });
            slots_[t].running = t->enabled() && t->interval() > 0;
        }
    }
    // Fires the timers due at `now`.
    void fireDue() {
        for (auto& [t, s] : slots_) {
            if (!s.running || now < s.armedAt + t->interval()) continue;
            s.rearmed = false;
            ++fired[t->name()];
            t->tick();
            if (!s.rearmed) s.armedAt += t->interval();
        }
    }
    long now = 0;
    std::map<std::string, int> fired;

private:
    struct Slot {
        long armedAt = 0;
        bool running = false;
        bool rearmed = false;
    };
    std::map<Timer*, Slot> slots_;
};

// The controls the three timers decide, as the described rules set them when polled.
struct Polled {
    bool back = true;
    bool next = true;
    bool tickOn = false;
    std::string caption = "Current Position:";
    std::int64_t positionSeconds = 0;
    bool operator==(const Polled&) const = default;
};

std::ostream& operator<<(std::ostream& o, const Polled& p) {
    return o << "{back " << p.back << ", next " << p.next << ", tick " << p.tickOn << ", \""
             << p.caption << "\", " << p.positionSeconds << "}";
}

enum class Kind { State, Items, Add, Remove, Select, Seek, Rate, PlayFor };

struct Step {
    Kind kind;
    double value = 0;  // a state, a count, an index, a position, a rate or milliseconds
};

Step State(std::int32_t s) { return {Kind::State, double(s)}; }
Step Items(int n) { return {Kind::Items, double(n)}; }
Step Add() { return {Kind::Add}; }
Step Remove(int i) { return {Kind::Remove, double(i)}; }
Step Select(int i) { return {Kind::Select, double(i)}; }
Step Seek(double p) { return {Kind::Seek, p}; }
Step Rate(double r) { return {Kind::Rate, r}; }
Step PlayFor(int ms) { return {Kind::PlayFor, double(ms)}; }

struct Sequence {
    const char* name;
    std::vector<Step> steps;
};

class FollowingTest : public ::testing::TestWithParam<Sequence> {
protected:
    void SetUp() override {
        fx.start();
        // The engine-stopped handler's own write, which both sides share.
        stopped = fx.engine.onPlayStateChange.connect(
                [this](std::int32_t, std::int32_t) {
                    if (fx.engine.playState() == MediaEngine::kStopped) polled.positionSeconds = 0;
                },
                kBeforeEveryFollower);
        clock = std::make_unique<TimerClock>(
                std::vector<Timer*>{&f().tmrCurrent, &f().tmrOnOffCurrent, &f().tmrPlaylistBtn});
    }
    FrmMain& f() { return fx.main(); }

    // One round of the described timers at this moment.
    void poll() {
        const std::int32_t state = fx.engine.playState();
        switch (PositionTickSwitch(state)) {
        case TickSwitch::On: polled.tickOn = true; break;
        case TickSwitch::Off:
            polled.tickOn = false;
            polled.caption = "Current Position:";
            break;
        case TickSwitch::Keep: break;
        }
        if (polled.tickOn) {
            if (auto s = RoundHalfEven(fx.engine.currentPosition())) {
                polled.positionSeconds = *s;
                polled.caption = "Current Position: " + PositionText(*s);
            }
        }
        const StepButtons b =
                StepButtonsFor(state, f().lstPlaylist.count(), f().lstPlaylist.listIndex());
        polled.back = b.back;
        polled.next = b.next;
    }

    Polled shown() {
        return {f().cmdBack.enabled(), f().cmdNext.enabled(), f().tmrCurrent.enabled(),
                f().lblCurrent.caption(), f().PositionSeconds};
    }

    void compare(const std::string& where) {
        poll();
        ASSERT_EQ(shown(), polled) << where;
        // Nothing polls while the state reads.
        ASSERT_EQ(f().tmrOnOffCurrent.interval(), 0) << where;
        ASSERT_EQ(f().tmrPlaylistBtn.interval(), 0) << where;
    }

    void apply(const Step& s) {
        ListBox& list = f().lstPlaylist;
        switch (s.kind) {
        case Kind::State: fx.engine.setState(std::int32_t(s.value)); break;
        case Kind::Items: {
            std::vector<std::string> rows;
            for (int i = 0; i < int(s.value); ++i) rows.push_back("/m/" + std::to_string(i));
            list.setItems(rows);
            break;
        }
        case Kind::Add: list.addItem("/m/added"); break;
        case Kind::Remove: list.removeItem(int(s.value)); break;
        case Kind::Select: list.setListIndex(int(s.value)); break;
        case Kind::Seek: fx.engine.setCurrentPosition(s.value); break;
        case Kind::Rate: fx.engine.setRate(s.value); break;
        case Kind::PlayFor: break;
        }
        fx.runEvents();  // the event loop's turn: the engine's reports are delivered
    }

    // Time passes: while the engine plays the position moves at the rate; the timers fire
    // when due.
    void playFor(int ms, const std::string& where) {
        const double from = fx.engine.currentPosition();
        const bool moving = fx.engine.playState() == MediaEngine::kPlaying;
        for (int t = 1; t <= ms; ++t) {
            ++clock->now;
            if (moving) fx.engine.setPosition(from + double(t) * fx.engine.rate() / 1000.0);
            clock->fireDue();
            compare(where + " at +" + std::to_string(t) + " ms");
            if (HasFatalFailure()) return;
        }
    }

    AppFixture fx;
    Connection stopped;
    Polled polled;
    std::unique_ptr<TimerClock> clock;
};

TEST_P(FollowingTest, EveryControlShowsWhatThePolledRulesShow) {
    compare("at start-up");
    int n = 0;
    for (const Step& s : GetParam().steps) {
        const std::string where = "step " + std::to_string(++n);
        apply(s);
        clock->fireDue();
        if (s.kind == Kind::PlayFor) playFor(int(s.value), where);
        else compare(where);
        if (HasFatalFailure()) return;
    }
}

INSTANTIATE_TEST_SUITE_P(
        Sequences, FollowingTest,
        ::testing::Values(
                Sequence{"PlayPauseSeekStopClose",
                         {State(0), State(2), PlayFor(3200), State(1), PlayFor(400), Seek(10.4),
                          Seek(59.5), Seek(60.5), State(2), PlayFor(2300), State(0), Seek(0),
                          Seek(7.6), State(2), PlayFor(700), State(6), PlayFor(300), State(7)}},
                Sequence{"Rates",
                         {State(0), State(2), PlayFor(1200), Rate(2), PlayFor(2900), Rate(0.5),
                          PlayFor(2300), Rate(1.5), PlayFor(3100), Rate(1), PlayFor(900)}},
                Sequence{"HalfSecondsAndBelowZero",
                         {State(2), Seek(2.5), PlayFor(10), Seek(3.5), Seek(-1.0), PlayFor(1600),
                          Seek(0.499), PlayFor(3)}},
                Sequence{"ListEditsAndSelections",
                         {Items(3),  State(2),  Select(0), Select(2), Select(-1), Add(),
                          Remove(0), Select(1), Remove(1), Items(1),  Items(0),   State(1),
                          Items(2),  Select(1), Select(0), State(0),  State(2),   Remove(1),
                          Add(),     State(7),  Items(5),  State(1),  Select(4)}},
                Sequence{"PassingStates",
                         {Items(2), State(2), PlayFor(600), State(3), Select(0), State(2),
                          PlayFor(900), State(3), State(0), State(6), State(3), State(1),
                          PlayFor(100)}}),
        [](const auto& info) { return std::string(info.param.name); });

TEST_F(FollowingTest, WhilePlayingThePositionTickWakesOnceASecond) {
    apply(State(2));
    playFor(30'000, "playing 30 s");
    // 30 changes of the shown second; the polled tick would have run 120 times and the two
    // other timers 1,029 times.
    EXPECT_EQ(clock->fired["tmrCurrent"], 30);
    EXPECT_EQ(clock->fired["tmrOnOffCurrent"], 0);
    EXPECT_EQ(clock->fired["tmrPlaylistBtn"], 0);
    EXPECT_EQ(f().lblCurrent.caption(), "Current Position: 0:30");

    apply(State(1));
    playFor(0, "paused");
    const int before = clock->fired["tmrCurrent"];
    for (int t = 0; t < 30'000; ++t) {
        ++clock->now;
        clock->fireDue();
    }
    EXPECT_EQ(clock->fired["tmrCurrent"], before) << "a paused track wakes nothing";
}

// The switching tick and the buttons' tick report a state that cannot be read on every tick.
// No report tells when such a failure begins or ends, so from a failed read on the two
// timers poll at their own intervals again, each tick reporting, until the state reads.
TEST_F(FollowingTest, AStateThatCannotBeReadIsPolledAndReportedOnEveryTick) {
    apply(Items(3));
    apply(State(2));
    fx.engine.failState = true;
    fx.engine.setCurrentPosition(4.0);  // a report: the failure shows when it arrives
    fx.runEvents();
    EXPECT_EQ(f().tmrOnOffCurrent.interval(), kTickSwitchPollMs);
    EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
    apply(Select(1));
    EXPECT_EQ(f().tmrPlaylistBtn.interval(), kPlaylistButtonsPollMs);
    const std::size_t atStart = fx.dialogs.errorReports().size();
    for (int t = 0; t < 700; ++t) {
        ++clock->now;
        clock->fireDue();
    }
    // 700 ms: ten ticks of the 70 ms switch and fourteen of the 50 ms buttons' timer.
    EXPECT_EQ(fx.dialogs.errorReports().size() - atStart, 24u);

    fx.engine.failState = false;
    for (int t = 0; t < 70; ++t) {
        ++clock->now;
        clock->fireDue();
    }
    EXPECT_EQ(f().tmrOnOffCurrent.interval(), 0);
    EXPECT_EQ(f().tmrPlaylistBtn.interval(), 0);
    const std::size_t recovered = fx.dialogs.errorReports().size();
    for (int t = 0; t < 1000; ++t) {
        ++clock->now;
        clock->fireDue();
    }
    EXPECT_EQ(fx.dialogs.errorReports().size(), recovered);
    compare("after the state reads again");
}

}  // namespace
}  // namespace quavero::test
