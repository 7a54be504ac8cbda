/*
 * Checks the controls through which the desktop steers the player, from the bottom up: the Signal
 * that announces changes, the conversions for volume, speed and media types, and then
 * MediaControls over the whole program with engine and dialogs as doubles. In the last part a
 * command goes in through the controls and takes effect through the window's own menus, buttons
 * and bars, so their enabled rules apply to it. Results are read back from a fresh state(), from
 * the window, from the engine's call log and from the changed and seeked signals.
 */
#include "app/MediaControls.h"
#include "context/MediaFormats.h"
#include "support/Doubles.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>

namespace quavero::test {
namespace {

// --- The signal type the controls announce their changes through ---------------------------

TEST(Signal, ObserversMayDropThemselvesAndOthersWhileNotified) {
    // The first observer's lambda refers to second, so that Connection is declared ahead and
    // filled in later. During notify(1) the first observer drops itself and the second, yet the
    // third must still be reached; notify(2) then finds the third alone.
    Signal<int> s;
    std::vector<std::string> seen;
    Connection second;
    Connection first = s.connect([&](int v) {
        seen.push_back("first " + std::to_string(v));
        first.disconnect();   // itself, while running
        second.disconnect();  // a later one: not called for this event
    });
    second = s.connect([&](int v) { seen.push_back("second " + std::to_string(v)); });
    Connection third = s.connect([&](int v) { seen.push_back("third " + std::to_string(v)); });
    s.notify(1);
    s.notify(2);
    EXPECT_EQ(seen, (std::vector<std::string>{"first 1", "third 1", "third 2"}));
    {
        // A Connection disconnects when it goes out of scope. Had this one stayed, it would run
        // after the third on notify(3), and "scoped" would be the last entry.
        Connection scoped = s.connect([&](int) { seen.push_back("scoped"); });
    }
    s.notify(3);
    EXPECT_EQ(seen.back(), "third 3");
}

TEST(Signal, AControlKeepsItsBindingListenerBesideOtherObservers) {
    Label label("lblX", {}, "a");
    // The listener set by setListener is a single slot, while observers of changes sit beside it.
    // Caption "b" adds 1 to binding and "c" adds 10 through the replacement, giving 11; if both
    // listeners had stayed it would be 12. The observer sees both captions and ends at 2.
    int binding = 0, other = 0;
    label.setListener([&](Prop, int) { ++binding; });
    Connection c = label.changes.connect([&](Prop p, int) { other += p == Prop::Caption; });
    label.setCaption("b");
    label.setListener([&](Prop, int) { binding += 10; });  // replaces the first
    label.setCaption("c");
    EXPECT_EQ(binding, 11);
    EXPECT_EQ(other, 2);
}

// --- Mappings ---------------------------------------------------------------------------------

// The bar's hundredths of a decibel as amplitude, and back to the bar's own steps of 15 from
// where it stands.
TEST(MediaControlsMapping, VolumeBarAndAmplitudeBothWays) {
    struct Row {
        int bar;
        double amplitude;
    };
    // The amplitude is 10 to the power of bar / 2000: -1000 is -10 dB, which gives 10^-0.5 =
    // 0.31623, and 0 gives full amplitude.
    for (Row r : {Row{0, 1.0}, Row{-275, 0.72862}, Row{-600, 0.50119}, Row{-1000, 0.31623}}) {
        SCOPED_TRACE(r.bar);
        EXPECT_NEAR(VolumeAmplitude(r.bar), r.amplitude, 1e-5);
    }
    struct Ask {
        double amplitude;
        int current;
        int bar;
    };
    // The amplitude is held to the bar's range, turned into a bar value, and reached in the
    // nearest whole number of steps of 15 from the current value. For 0.5 the target is about
    // -602, which is 327 below -275, or 21.8 steps; 22 steps end at -605. A step may not leave the
    // range: from 0 down to -1000 would be 66.7 steps, but 67 would pass the end, so 66 give -990.
    // Amplitudes above 1 or below 0 behave as 1 and 0.
    for (Ask a :
         {Ask{1.0, -275, -5}, Ask{5.0, -275, -5}, Ask{0.5, -275, -605}, Ask{0.0, -275, -995},
          Ask{-1.0, -275, -995}, Ask{0.31623, -275, -995}, Ask{1.0, 0, 0}, Ask{0.0, 0, -990},
          Ask{0.0, -1000, -1000}, Ask{0.75, -412, -247}}) {
        SCOPED_TRACE(std::to_string(a.amplitude) + " from " + std::to_string(a.current));
        EXPECT_EQ(VolumeBarValueFor(a.amplitude, a.current, -1000, 0, 15), a.bar);
    }
    // Reading the volume and setting it again leaves the bar where it is, wherever it is.
    for (int bar = -1000; bar <= 0; ++bar)
        ASSERT_EQ(VolumeBarValueFor(VolumeAmplitude(bar), bar, -1000, 0, 15), bar) << bar;
}

TEST(MediaControlsMapping, OnlyTheFourSpeedsAreRates) {
    struct Row {
        double rate;
        int index;
    };
    // The -1 stands for an empty result. A rate between two speeds, such as 1.25, is refused and
    // not rounded to a neighbour.
    for (Row r : {Row{0.5, 0}, Row{1.0, 1}, Row{1.5, 2}, Row{2.0, 3}, Row{0.75, -1}, Row{1.25, -1},
                  Row{3.0, -1}, Row{-1.0, -1}, Row{0.0, -1}}) {
        SCOPED_TRACE(r.rate);
        EXPECT_EQ(SpeedIndex(r.rate).value_or(-1), r.index);
    }
}

// Every format the media dialog offers is named to the desktop, each type once.
TEST(MediaControlsMapping, EveryPlayedFormatHasItsMediaTypes) {
    for (const std::string& ext : MediaFileExtensions()) {
        SCOPED_TRACE(ext);
        EXPECT_FALSE(MimeTypesOf(ext).empty());
    }
    // The joined list must drop repeats, since more than one extension may give the same type.
    const std::vector<std::string> all = MediaMimeTypes();
    for (const char* type : {"audio/mpeg", "audio/x-wav", "audio/x-ms-wma", "audio/midi"})
        EXPECT_EQ(std::count(all.begin(), all.end(), type), 1) << type;
}

// --- The media controls over the whole program on doubles -------------------------------------

class MediaControlsTest : public ::testing::Test {
protected:
    // The controls are made after the start because they are built from the running program's
    // context and its queue of outside requests. Both signals are recorded from here on, so a test
    // that counts changes sets the counter back to 0 first.
    void SetUp() override {
        fx.engine.setVolume(0);
        fx.start();
        controls = std::make_unique<MediaControls>(fx.ctx(), fx.app().outside());
        watch = controls->changed.connect([this] { ++changes; });
        seekWatch = controls->seeked.connect([this](std::int64_t us) { seeks.push_back(us); });
    }
    FrmMain& f() { return fx.main(); }
    // Returns a snapshot taken at the call. A test that holds on to one, as the track test does,
    // must ask again after the next command.
    MediaControlsState state() { return controls->state(); }
    std::size_t engineCalls() { return fx.engine.calls.size(); }

    // The order of these members matters at the end of a test: they are destroyed from the last to
    // the first, so the connections go before the controls, and the controls before the program
    // they refer to.
    AppFixture fx;
    std::unique_ptr<MediaControls> controls;
    int changes = 0;
    std::vector<std::int64_t> seeks;
    Connection watch, seekWatch;
};

TEST_F(MediaControlsTest, TransportFollowsTheWindowsLooksAndItsEnabledRules) {
    EXPECT_EQ(state().status, PlaybackStatus::Stopped);
    EXPECT_FALSE(state().canPlay);
    // A disabled command leaves no call in the engine's log, so comparing its length before and
    // after shows that nothing got through.
    const std::size_t before = engineCalls();
    controls->play();
    controls->playPause();
    controls->stop();
    EXPECT_EQ(engineCalls(), before) << "no file: every transport command is disabled";

    fx.open("/music/a.mp3");
    EXPECT_EQ(state().status, PlaybackStatus::Stopped);
    EXPECT_TRUE(state().canPlay);
    EXPECT_FALSE(state().canPause);

    changes = 0;
    controls->play();
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kPlaying);
    EXPECT_EQ(state().status, PlaybackStatus::Playing);
    // canPlay is not simply the menu's state: Play is disabled in the window while a track plays,
    // but the desktop is still told that the track can be played.
    EXPECT_FALSE(f().mnuPlayPlay.enabled());
    EXPECT_TRUE(state().canPlay) << "a playing track still counts as playable";
    EXPECT_TRUE(state().canPause);
    EXPECT_GT(changes, 0);
    controls->play();  // Play is disabled while playing
    EXPECT_EQ(fx.engine.calls.back(), "Play");
    controls->playPause();
    EXPECT_EQ(state().status, PlaybackStatus::Paused);
    EXPECT_TRUE(state().canPlay);
    EXPECT_TRUE(state().canPause);
    // Stop stays available while paused, and a second playPause resumes from there.
    EXPECT_TRUE(f().imgStop.enabled());
    controls->playPause();
    EXPECT_EQ(state().status, PlaybackStatus::Playing);
    controls->stop();
    EXPECT_EQ(state().status, PlaybackStatus::Stopped);
    EXPECT_EQ(fx.engine.playState(), MediaEngine::kStopped);
    EXPECT_FALSE(state().canPause);
    const std::size_t stopped = engineCalls();
    controls->pause();
    EXPECT_EQ(engineCalls(), stopped) << "Pause is disabled while stopped";
    EXPECT_TRUE(fx.dialogs.errorReports().empty());
}

TEST_F(MediaControlsTest, TrackDescribesTheOpenFileFromItsTagsOrItsName) {
    EXPECT_FALSE(state().track.open);
    fx.open("/music/no tags.wav");
    MediaControlsState s = state();
    EXPECT_TRUE(s.track.open);
    EXPECT_EQ(s.track.path, "/music/no tags.wav");
    EXPECT_EQ(s.track.title, "no tags.wav");
    EXPECT_EQ(s.track.lengthUs, 187'000'000);
    EXPECT_TRUE(s.canSeek);
    // The serial tells one opening from another. setPosition is given it, so that a request meant
    // for an earlier track can be recognised.
    const int first = s.track.serial;

    // The tags are set before the open, so the title expected below is the tag and not
    // "tagged.mp3", the name that would be used without one.
    fx.engine.fileTags = {"Tagged Title", "Someone", "Some Album"};
    fx.open("/music/tagged.mp3");
    s = state();
    EXPECT_EQ(s.track.title, "Tagged Title");
    EXPECT_EQ(s.track.artist, "Someone");
    EXPECT_EQ(s.track.album, "Some Album");
    EXPECT_NE(s.track.serial, first);

    fx.dialogs.willChoose("");  // an open abandoned in its dialog unloads the track
    f().mnuFileOpen.click();
    EXPECT_FALSE(state().track.open);
    EXPECT_FALSE(state().canSeek);
}

// Answers requests for details when the test says, as the worker posts them later.
struct ScriptedDetails : TrackDetailsReader {
    // Keeps the path and the callback without calling it. A test answers later, in whatever order
    // it likes, through asked[i].second.
    void read(const std::string& path, Done done) override { asked.emplace_back(path, done); }
    std::vector<std::pair<std::string, Done>> asked;
};

TEST_F(MediaControlsTest, EachTrackShowsItsOwnDetailsOnceTheyArrive) {
    ScriptedDetails reader;
    // The assignment destroys the controls made in SetUp, and with them the signal that watch was
    // connected to, so watch is connected again to the new one. seekWatch is left alone, as no
    // seek is checked here.
    controls = std::make_unique<MediaControls>(fx.ctx(), fx.app().outside(), &reader);
    watch = controls->changed.connect([this] { ++changes; });
    fx.open("/music/a.mp3");
    ASSERT_EQ(reader.asked.size(), 1u);
    EXPECT_EQ(reader.asked[0].first, "/music/a.mp3");
    EXPECT_EQ(state().track.details, TrackDetails{}) << "nothing shown before the answer";
    const TrackDetails a{3, 1, "Band", {"Rock", "Pop"}, "/cache/quavero/aa.png"};
    changes = 0;
    reader.asked[0].second(a);
    EXPECT_EQ(state().track.details, a);
    EXPECT_GT(changes, 0) << "the new details are announced";

    fx.open("/music/b.mp3");
    ASSERT_EQ(reader.asked.size(), 2u);
    EXPECT_EQ(state().track.details, TrackDetails{}) << "a's details leave with a";
    // The answer is tied to the track it was asked for. If the latest answer simply won, b would
    // show the details of a.
    reader.asked[0].second(a);  // a late answer for the track before
    EXPECT_EQ(state().track.details, TrackDetails{});
    const TrackDetails b{7, 0, "", {}, "/music/cover.jpg"};
    reader.asked[1].second(b);
    EXPECT_EQ(state().track.details, b);

    fx.open("/music/b.mp3");  // the same file again is a new track, read afresh
    EXPECT_EQ(reader.asked.size(), 3u);
    // The controls must go before the test ends in any case: reader is local to the test, while
    // the controls belong to the fixture and would outlive it.
    controls.reset();
    reader.asked[2].second(b);  // an answer after the controls have gone reaches nothing
}

TEST_F(MediaControlsTest, SeeksMoveWithinTheTrackAndAnnounceTheNewPosition) {
    controls->seek(5'000'000);
    EXPECT_TRUE(seeks.empty()) << "no file: nothing to seek in";
    fx.open("/music/a.mp3");
    controls->play();
    // seek takes an offset in microseconds and holds the result at the start: 10 s plus 5 s gives
    // 15 s, and 15 s minus 60 s gives 0. The signal carries the position reached, not the offset.
    fx.engine.setPosition(10.0);
    controls->seek(5'000'000);
    EXPECT_DOUBLE_EQ(fx.engine.currentPosition(), 15.0);
    controls->seek(-60'000'000);
    EXPECT_DOUBLE_EQ(fx.engine.currentPosition(), 0.0);
    EXPECT_EQ(seeks, (std::vector<std::int64_t>{15'000'000, 0}));

    // An absolute position is refused where an offset would be held: the wrong serial, 188 s in a
    // track of 187 s, and a negative value leave the position at 0 and announce nothing. The three
    // seeks recorded are the two offsets and the one position accepted.
    const int serial = state().track.serial;
    controls->setPosition(serial + 1, 20'000'000);  // another track
    controls->setPosition(serial, 188'000'000);     // past the end
    controls->setPosition(serial, -1);
    EXPECT_DOUBLE_EQ(fx.engine.currentPosition(), 0.0);
    controls->setPosition(serial, 20'000'000);
    EXPECT_DOUBLE_EQ(fx.engine.currentPosition(), 20.0);
    EXPECT_EQ(controls->positionUs(), 20'000'000);
    EXPECT_EQ(seeks.size(), 3u);
}

// Offsets and positions at the ends of their type: no sum overflows into a jump back.
TEST_F(MediaControlsTest, SeeksToTheEndsOfTheRangeNeitherWrapNorMove) {
    fx.open("/music/a.mp3");
    controls->play();
    fx.engine.setPosition(10.0);
    const int serial = state().track.serial;
    // At 10 s the position is 10'000'000, so adding kMax would overflow a signed 64-bit value, and
    // negating kMin would as well. The bounds have to be checked without forming either result.
    constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
    constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();
    controls->seek(kMax);  // past the end: Next, which nothing follows here
    controls->setPosition(serial, kMax);
    controls->setPosition(serial, kMin);
    EXPECT_DOUBLE_EQ(fx.engine.currentPosition(), 10.0);
    EXPECT_TRUE(seeks.empty());
    controls->seek(kMin);
    EXPECT_DOUBLE_EQ(fx.engine.currentPosition(), 0.0);
    EXPECT_EQ(seeks, std::vector<std::int64_t>{0});
}

TEST_F(MediaControlsTest, NextAndPreviousAreThePlaylistButtons) {
    fx.dialogs.willChoose("/music/a.mp3");
    f().mnuPlaylistAdd.click();
    fx.dialogs.willChoose("/music/b.mp3");
    f().mnuPlaylistAdd.click();
    // The tick of this timer brings the Next and Previous buttons up to date, so the test ticks it
    // after a change before it relies on canGoNext or canGoPrevious.
    f().tmrPlaylistBtn.tick();
    const std::size_t before = engineCalls();
    controls->next();
    controls->previous();
    EXPECT_EQ(engineCalls(), before) << "nothing plays: both buttons are disabled";

    // With the first of two entries playing there is a next one and no previous one. After next()
    // the tick is needed again before Previous is offered.
    f().lstPlaylist.userSelect(0);
    f().lstPlaylist.dblClick();
    f().tmrPlaylistBtn.tick();
    EXPECT_TRUE(state().canGoNext);
    EXPECT_FALSE(state().canGoPrevious);
    controls->next();
    EXPECT_EQ(fx.state().MediaFilePath, "/music/b.mp3");
    EXPECT_EQ(state().status, PlaybackStatus::Playing);
    f().tmrPlaylistBtn.tick();
    EXPECT_TRUE(state().canGoPrevious);
    controls->previous();
    EXPECT_EQ(fx.state().MediaFilePath, "/music/a.mp3");
    EXPECT_TRUE(fx.dialogs.errorReports().empty());

    // A file that is not in the list: Next fails as the button does, with the report.
    fx.open("/music/elsewhere.mp3");
    controls->play();
    // The selection and the tick come first so that Next is enabled and its handler runs. The
    // failure then leaves the open file as it was.
    f().lstPlaylist.userSelect(0);
    f().tmrPlaylistBtn.tick();
    controls->next();
    ASSERT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_EQ(fx.state().MediaFilePath, "/music/elsewhere.mp3");
}

TEST_F(MediaControlsTest, VolumeMovesTheBarByItsStepsUnlessMuted) {
    EXPECT_NEAR(state().volume, VolumeAmplitude(-275), 1e-12);
    // The bar starts at -275 and full volume is 0. The nearest whole number of steps of 15 is 18,
    // which is 270, so it comes to rest at -5. One step down from the menu then gives -20.
    controls->setVolume(1.0);
    EXPECT_EQ(f().vscVolume.value(), -5);
    EXPECT_EQ(fx.engine.volume(), -5);
    changes = 0;
    f().mnuPlayVolumeDown.click();  // F8 in the window: announced
    EXPECT_GT(changes, 0);
    EXPECT_NEAR(state().volume, VolumeAmplitude(-20), 1e-12);

    // Muting leaves the engine's volume value at the bar's -20, so a command that slipped through
    // would show in both checks below.
    f().mnuPlayMute.click();
    controls->setVolume(0.5);
    EXPECT_EQ(f().vscVolume.value(), -20) << "the muted bar cannot be moved";
    EXPECT_EQ(fx.engine.volume(), -20);
}

TEST_F(MediaControlsTest, RateIsTheSpeedMenu) {
    fx.open("/music/a.mp3");
    controls->play();
    controls->setRate(1.5);
    EXPECT_TRUE(f().mnuPlaySpeedOneHalf.checked());
    EXPECT_FALSE(f().mnuPlaySpeedNormal.checked());
    EXPECT_DOUBLE_EQ(fx.engine.rate(), 1.5);
    EXPECT_DOUBLE_EQ(state().rate, 1.5);
    // None of these matches one of the four speeds, NaN because it compares unequal to everything.
    // They are dropped without a report, and the rate and its check mark stay.
    for (double refused : {0.75, 3.0, -1.0, std::nan("")}) controls->setRate(refused);
    EXPECT_DOUBLE_EQ(fx.engine.rate(), 1.5);
    EXPECT_TRUE(f().mnuPlaySpeedOneHalf.checked());
    // 0.0 is not one of the speeds either, so it has to be told apart before the refusal.
    controls->setRate(0.0);  // a rate of nothing is a pause
    EXPECT_EQ(state().status, PlaybackStatus::Paused);

    fx.engine.failSet = true;  // the engine refuses: reported, the checks stay
    // The check mark may move only once the engine has taken the rate, otherwise the menu would
    // show 2.0 while 1.5 is still in force.
    controls->setRate(2.0);
    EXPECT_EQ(fx.dialogs.errorReports().size(), 1u);
    EXPECT_TRUE(f().mnuPlaySpeedOneHalf.checked());
}

// A command from the desktop while a question is open waits for the answer, as every request
// from outside does; an address opens as File > Open after its dialog.
TEST_F(MediaControlsTest, CommandsDuringAModalWaitRunAfterItAndAddressesOpenAsFileOpen) {
    controls->openFile("/music/a.mp3");
    EXPECT_EQ(fx.state().MediaFilePath, "/music/a.mp3");
    EXPECT_EQ(state().status, PlaybackStatus::Stopped) << "the ready look, as after the dialog";
    EXPECT_TRUE(fx.dialogs.dialogsShown.empty());

    // Starts as Playing, the value that must not be seen, so the check below also fails if the
    // hook never ran.
    PlaybackStatus duringWait = PlaybackStatus::Playing;
    fx.dialogs.whileWaiting = [&] {
        fx.dialogs.whileWaiting = nullptr;
        controls->play();
        duringWait = state().status;
    };
    // Answering No keeps the file open, so the Play that was held back still has a track to start.
    fx.dialogs.answers.push_back(MsgResult::No);
    f().mnuFileClose.click();  // "Are You Sure?" waits; answered No
    EXPECT_EQ(duringWait, PlaybackStatus::Stopped) << "Play waited for the question";
    EXPECT_EQ(state().status, PlaybackStatus::Playing) << "and ran once it was answered";
}

TEST_F(MediaControlsTest, QuitIsFileExitWithItsQuestion) {
    fx.dialogs.answers.push_back(MsgResult::No);
    controls->quit();
    EXPECT_EQ(fx.endedCount, 0);
    ASSERT_EQ(fx.dialogs.boxes.size(), 1u);
    EXPECT_EQ(fx.dialogs.boxes[0].text, "Are You Sure?");
    // The one scripted answer was used up by the first quit, so this question gets the dialog
    // double's own answer.
    controls->quit();  // answered Yes
    EXPECT_EQ(fx.endedCount, 1);
}

}  // namespace
}  // namespace quavero::test
