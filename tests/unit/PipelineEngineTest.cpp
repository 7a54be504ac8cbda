// The engine's state machine on a fake pipeline: what it asks of the pipeline at each step,
// what it reports, and which of the pipeline's events it believes.

#include "engine/PipelineEngine.h"
#include "support/Doubles.h"
#include "support/FakePipeline.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

namespace quavero::test {
namespace {

class PipelineEngineTest : public ::testing::Test {
protected:
    PipelineEngineTest() {
        dir.write("a.wav", "RIFF....WAVE");
        dir.write("b.wav", "RIFF....WAVE");
        watching.push_back(engine.onPlayStateChange.connect(
                [this](std::int32_t from, std::int32_t to) { states.emplace_back(from, to); }));
        watching.push_back(engine.onEndOfStream.connect([this](std::int32_t) { ++ends; }));
        watching.push_back(engine.onError.connect(
                [this](const AppError& e) { errors.push_back(e.description()); }));
    }

    std::string a() const { return dir.file("a.wav"); }
    std::string b() const { return dir.file("b.wav"); }

    // The calls made since the last look.
    std::vector<std::string> calls() {
        std::vector<std::string> out = std::move(script->calls);
        script->calls.clear();
        return out;
    }
    // An event of the pipeline, posted as the real one posts its bus's messages.
    void raise(PipelineEvent::Kind kind, std::uint64_t generation, std::string path = {}) {
        PipelineEvent e;
        e.path = std::move(path);
        e.kind = kind;
        e.generation = generation;
        e.seconds = 42.0;
        e.error = AppError("GStreamer (resource)", 9, "Could not write to resource.");
        queue.poster()([s = script, e] { s->receive(e); });
    }
    void loadPlaying(const std::string& path) {
        engine.setAutoStart(true);
        engine.setFileName(path);
        queue.run();
        calls();
        states.clear();
    }

    TempDir dir;
    PostQueue queue;
    std::shared_ptr<PipelineScript> script = std::make_shared<PipelineScript>();
    bool moduleMissing = false;
    PipelineEngine engine{queue.poster(), "fakesink", FakePipelines(script, &moduleMissing)};
    std::vector<std::pair<std::int32_t, std::int32_t>> states;
    int ends = 0;
    std::vector<std::string> errors;
    std::vector<Connection> watching;
};

using Calls = std::vector<std::string>;
using States = std::vector<std::pair<std::int32_t, std::int32_t>>;

// A load without AutoStart prerolls once for the length and tags, then lets the pipeline go:
// the track is chosen and stopped, and Play prerolls it again.
TEST_F(PipelineEngineTest, LoadStoppedThenPlayPauseStop) {
    engine.setFileName(a());
    queue.run();
    EXPECT_EQ(calls(), (Calls{"build", "uri " + a(), "preroll", "drop"}));
    EXPECT_EQ(states, (States{{MediaEngine::kClosed, MediaEngine::kStopped}}));
    EXPECT_EQ(engine.fileName(), a());
    EXPECT_EQ(engine.duration(), 10.0);
    EXPECT_EQ(engine.tags().title, "Title");
    // The output's levels were set on the new pipeline: -2.75 dB, centred.
    EXPECT_NEAR(script->amplitude, 0.729, 0.001);

    engine.setCurrentPosition(3.0);
    EXPECT_TRUE(calls().empty());  // idle: the next Play starts there
    engine.play();
    EXPECT_EQ(calls(), (Calls{"uri " + a(), "preroll", "seek 1 3", "playing"}));
    script->at = 4.5;
    EXPECT_EQ(engine.currentPosition(), 4.5);

    engine.pause();
    script->at = 9.0;  // a paused pipeline is not asked again
    EXPECT_EQ(engine.currentPosition(), 4.5);
    engine.stop();
    EXPECT_EQ(calls(), (Calls{"paused", "drop"}));
    EXPECT_EQ(engine.currentPosition(), 0.0);
    queue.run();
    EXPECT_EQ(states, (States{{MediaEngine::kClosed, MediaEngine::kStopped},
                              {MediaEngine::kStopped, MediaEngine::kPlaying},
                              {MediaEngine::kPlaying, MediaEngine::kPaused},
                              {MediaEngine::kPaused, MediaEngine::kStopped}}));
}

// A preroll that fails throws its words and leaves the engine closed with nothing chosen; a
// refused Play after a good load throws the bus's words.
TEST_F(PipelineEngineTest, PrerollFailureLeavesTheEngineClosed) {
    loadPlaying(a());
    script->prerollFails = AppError("GStreamer (stream)", 7, "No decoder available");
    try {
        engine.setFileName(b());
        FAIL() << "the load did not throw";
    } catch (const AppError& e) {
        EXPECT_EQ(e.description(), "No decoder available");
    }
    queue.run();
    EXPECT_EQ(engine.playState(), MediaEngine::kClosed);
    EXPECT_EQ(engine.fileName(), "");
    EXPECT_EQ(engine.duration(), 0.0);
    EXPECT_EQ(calls(), (Calls{"drop", "uri " + b(), "preroll", "drop"}));
    EXPECT_EQ(states, (States{{MediaEngine::kPlaying, MediaEngine::kClosed}}));

    script->playRefused = true;
    script->busError = AppError("GStreamer (resource)", 6, "Could not open audio device");
    EXPECT_THROW(engine.setFileName(a()), AppError);
    EXPECT_EQ(engine.playState(), MediaEngine::kClosed);
}

// The end: onEndOfStream first, and the track stops unless its handler did something else;
// an end that a pause overtook is not believed.
TEST_F(PipelineEngineTest, EndOfStreamStopsTheTrackAfterItsHandler) {
    loadPlaying(a());
    const std::uint64_t playing = script->generation;
    engine.pause();
    raise(PipelineEvent::Kind::EndOfStream, playing);
    queue.run();
    EXPECT_EQ(ends, 0);
    EXPECT_EQ(engine.playState(), MediaEngine::kPaused);

    engine.play();
    queue.run();
    calls();
    states.clear();
    raise(PipelineEvent::Kind::EndOfStream, script->generation);
    queue.run();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(calls(), (Calls{"drop"}));
    EXPECT_EQ(states, (States{{MediaEngine::kPlaying, MediaEngine::kStopped}}));
    EXPECT_EQ(engine.fileName(), a());

    // A handler that loads the next track keeps it playing.
    engine.play();
    std::string next = b();
    Connection c = engine.onEndOfStream.connect([&](std::int32_t) { engine.setFileName(next); });
    raise(PipelineEvent::Kind::EndOfStream, script->generation);
    queue.run();
    EXPECT_EQ(engine.fileName(), b());
    EXPECT_EQ(engine.playState(), MediaEngine::kPlaying);
}

// A failure while playing stops the track, reports the pipeline's words, and the next Play
// builds a fresh pipeline for the same file from the start.
TEST_F(PipelineEngineTest, FailureWhilePlayingThenReviveOnAFreshPipeline) {
    loadPlaying(a());
    raise(PipelineEvent::Kind::Failure, script->generation);
    queue.run();
    EXPECT_EQ(errors, (std::vector<std::string>{"Could not write to resource."}));
    EXPECT_EQ(states, (States{{MediaEngine::kPlaying, MediaEngine::kStopped}}));
    EXPECT_EQ(engine.fileName(), a());
    calls();

    engine.play();
    EXPECT_EQ(calls(), (Calls{"shutdown", "build", "uri " + a(), "preroll", "playing"}));
    EXPECT_EQ(engine.playState(), MediaEngine::kPlaying);

    // A revive whose preroll fails stays stopped and chosen.
    raise(PipelineEvent::Kind::Failure, script->generation);
    queue.run();
    script->prerollFails = AppError("GStreamer (resource)", 5, "gone");
    EXPECT_THROW(engine.play(), AppError);
    EXPECT_EQ(engine.playState(), MediaEngine::kStopped);
    EXPECT_EQ(engine.fileName(), a());
}

// A new speed while a file plays or pauses sets the speed on the stream that plays, the
// speed element taken in or out: nothing is made again and the position stays.
TEST_F(PipelineEngineTest, ANewSpeedKeepsTheStreamThatPlays) {
    loadPlaying(a());
    script->at = 2.5;
    const std::uint64_t kept = script->generation;
    engine.setRate(1.5);
    EXPECT_TRUE(script->filter);
    EXPECT_EQ(script->tempo, 1.5);
    engine.setRate(2.0);
    EXPECT_EQ(script->tempo, 2.0);
    engine.pause();
    engine.setRate(1.0);
    EXPECT_FALSE(script->filter);
    EXPECT_EQ(script->generation, kept);  // the same stream plays on
    EXPECT_EQ(script->at, 2.5);
    queue.run();
    EXPECT_EQ(engine.playState(), MediaEngine::kPaused);
    EXPECT_EQ(engine.currentPosition(), 2.5);
    EXPECT_THROW(engine.setRate(0.01), AppError);
}

// A load at another speed starts the file with the speed element at that speed, and the files
// to follow named.
TEST_F(PipelineEngineTest, ALoadAtAnotherSpeedPlaysAtItWithTheNextFilesNamed) {
    engine.setRate(2.0);
    engine.setNextFileNames({b()});
    engine.setAutoStart(true);
    engine.setFileName(a());
    queue.run();
    EXPECT_TRUE(script->filter);
    EXPECT_EQ(script->tempo, 2.0);
    EXPECT_EQ(script->next, std::vector<std::string>{b()});
    EXPECT_EQ(engine.playState(), MediaEngine::kPlaying);
}

// Events posted before a stop or a load belong to an earlier media: none of them
// ends, fails or resizes what plays now.
TEST_F(PipelineEngineTest, LateEventsOfAnOldGenerationAreDropped) {
    loadPlaying(a());
    const std::uint64_t old = script->generation;
    engine.setFileName(b());
    calls();
    raise(PipelineEvent::Kind::EndOfStream, old);
    raise(PipelineEvent::Kind::Failure, old);
    raise(PipelineEvent::Kind::DurationChanged, old);
    queue.run();
    EXPECT_EQ(ends, 0);
    EXPECT_TRUE(errors.empty());
    EXPECT_EQ(engine.duration(), 10.0);
    EXPECT_EQ(engine.playState(), MediaEngine::kPlaying);
    EXPECT_TRUE(calls().empty());

    raise(PipelineEvent::Kind::DurationChanged, script->generation);
    queue.run();
    EXPECT_EQ(engine.duration(), 42.0);
}

// Without the playback module a load fails with the loader's words and the engine stays
// closed; the next load tries the module again.
TEST_F(PipelineEngineTest, ModuleMissing) {
    moduleMissing = true;
    try {
        engine.setFileName(a());
        FAIL() << "the load did not throw";
    } catch (const AppError& e) {
        EXPECT_EQ(e.source(), "GStreamer (core)");
        EXPECT_EQ(e.description(), "The playback module could not be loaded: no such file");
    }
    EXPECT_EQ(engine.playState(), MediaEngine::kClosed);
    engine.play();  // nothing chosen: nothing to do
    engine.stop();
    EXPECT_EQ(script->made, 0);

    moduleMissing = false;
    engine.setFileName(a());
    EXPECT_EQ(script->made, 1);
    EXPECT_EQ(engine.playState(), MediaEngine::kStopped);
}

// The file named next is handed to the pipeline, at any speed, while the file would load;
// its join reports the end, and the open of that file from the end's handler (stop, load,
// play) loads nothing and leaves it playing.
TEST_F(PipelineEngineTest, AJoinIsTheEndAndTheOpenOfTheJoinedFileLoadsNothing) {
    loadPlaying(a());
    engine.setNextFileNames({dir.file("missing.wav"), b()});
    EXPECT_TRUE(calls().empty());  // a missing file ends what is named
    engine.setNextFileNames({b(), a()});
    EXPECT_EQ(calls(), (Calls{"next " + b() + " " + a()}));
    engine.setRate(2.0);
    engine.setRate(1.0);
    EXPECT_EQ(script->next, (std::vector<std::string>{b(), a()}));
    calls();
    std::vector<std::string> seenInHandler;
    Connection open = engine.onEndOfStream.connect([&](std::int32_t) {
        engine.stop();
        engine.setCurrentPosition(-1);
        engine.setFileName(b());
        seenInHandler.push_back(engine.fileName());
        engine.play();
    });
    queue.run();
    states.clear();
    script->duration = 7.0;
    raise(PipelineEvent::Kind::NextStarted, script->generation, b());
    queue.run();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(seenInHandler, std::vector<std::string>{b()});
    // Nothing dropped or prerolled; what followed the joined file is named to follow it.
    EXPECT_TRUE(calls().empty());
    EXPECT_EQ(engine.fileName(), b());
    EXPECT_EQ(engine.duration(), 7.0);
    EXPECT_EQ(engine.playState(), MediaEngine::kPlaying);
    // The reports of an open with AutoStart, as after any end.
    EXPECT_EQ(states, (States{{MediaEngine::kPlaying, MediaEngine::kStopped},
                              {MediaEngine::kStopped, MediaEngine::kClosed},
                              {MediaEngine::kClosed, MediaEngine::kPlaying}}));
}

// A join whose handler opens another file loads that one as any open does; one whose handler
// opens nothing stops, as any end does; one of an earlier media is not believed.
TEST_F(PipelineEngineTest, AJoinTheHandlerDoesNotTakeEndsAsAnyEnd) {
    loadPlaying(a());
    engine.setNextFileNames({b()});
    raise(PipelineEvent::Kind::NextStarted, script->generation - 1, b());
    queue.run();
    EXPECT_EQ(ends, 0);

    std::string choice = a();
    Connection open = engine.onEndOfStream.connect([&](std::int32_t) {
        if (choice.empty()) return;
        engine.stop();
        engine.setFileName(choice);
        engine.play();
    });
    calls();
    raise(PipelineEvent::Kind::NextStarted, script->generation, b());
    queue.run();
    EXPECT_EQ(calls(), (Calls{"drop", "uri " + a(), "preroll", "playing"}));
    EXPECT_EQ(engine.fileName(), a());

    choice.clear();
    engine.setNextFileNames({b()});
    calls();
    states.clear();
    raise(PipelineEvent::Kind::NextStarted, script->generation, b());
    queue.run();
    EXPECT_EQ(calls(), (Calls{"drop"}));
    EXPECT_EQ(states, (States{{MediaEngine::kPlaying, MediaEngine::kStopped}}));
    EXPECT_EQ(engine.fileName(), a());
}

// Repeat names the track itself: its join is the end, and the handler's Play finds it
// sounding from its start already. A Play of the track when another file joined (Repeat
// ticked after that file was let through) loads the track again and names what follows it.
TEST_F(PipelineEngineTest, AJoinOfTheTrackItselfPlaysOnAndAPlayOfAnotherLoadsIt) {
    loadPlaying(a());
    engine.setNextFileNames({a()});
    Connection again = engine.onEndOfStream.connect([&](std::int32_t) {
        engine.play();
        engine.setNextFileNames({b()});
    });
    calls();
    raise(PipelineEvent::Kind::NextStarted, script->generation, a());
    queue.run();
    EXPECT_EQ(ends, 1);
    EXPECT_EQ(calls(), (Calls{"next " + b()}));
    EXPECT_EQ(engine.fileName(), a());
    EXPECT_EQ(engine.playState(), MediaEngine::kPlaying);
    EXPECT_TRUE(states.empty());

    raise(PipelineEvent::Kind::NextStarted, script->generation, b());
    queue.run();
    EXPECT_EQ(ends, 2);
    EXPECT_EQ(calls(),
              (Calls{"drop", "uri " + a(), "preroll", "playing", "playing", "next " + b()}));
    EXPECT_EQ(engine.fileName(), a());
    EXPECT_EQ(engine.playState(), MediaEngine::kPlaying);
}

// Once the output has gone on to a file to follow, it has moved on from the track: a seek in it
// (or its play once more after its end) loads it again, and names what follows after the seek.
TEST_F(PipelineEngineTest, ASeekAfterTheOutputMovedOnLoadsTheTrackAgain) {
    loadPlaying(a());
    engine.setNextFileNames({b()});
    calls();
    script->movedOn = true;
    engine.setCurrentPosition(2.0);
    EXPECT_EQ(calls(),
              (Calls{"drop", "uri " + a(), "preroll", "seek 1 2", "next " + b(), "playing"}));
    EXPECT_EQ(engine.playState(), MediaEngine::kPlaying);
}

// The file system's own words for what is no file to play, before any pipeline is made.
TEST_F(PipelineEngineTest, NoFileNoPipeline) {
    EXPECT_THROW(engine.setFileName(dir.file("missing.wav")), AppError);
    EXPECT_THROW(engine.setFileName(dir.path()), AppError);
    EXPECT_EQ(script->made, 0);
    EXPECT_EQ(engine.playState(), MediaEngine::kClosed);
}

}  // namespace
}  // namespace quavero::test
