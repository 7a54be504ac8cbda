// Track changes without a gap on the real pipeline: a continuous signal cut into files at
// sample positions no codec frame falls on plays back, file after file, as the signal itself,
// sample for sample, through the engine's join; what may not join ends as at any end.

#include "engine/PipelineEngine.h"
#include "engine/gst/PlaybackPipeline.h"
#include "support/EngineSupport.h"
#include "support/ListPlayback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace quavero::test {
namespace {

using namespace std::chrono_literals;

constexpr int kRate = 44100;

// Interleaved stereo S16: a 997 Hz sine on the left, 1499 Hz on the right.
std::vector<std::int16_t> Signal(std::size_t frames) {
    std::vector<std::int16_t> s(frames * 2);
    for (std::size_t i = 0; i < frames; ++i) {
        s[2 * i] =
                std::int16_t(std::lround(12000 * std::sin(2 * M_PI * 997.0 * double(i) / kRate)));
        s[2 * i + 1] =
                std::int16_t(std::lround(9000 * std::sin(2 * M_PI * 1499.0 * double(i) / kRate)));
    }
    return s;
}

std::string Le(std::uint32_t v, int bytes) {
    std::string out;
    for (int i = 0; i < bytes; ++i) out += char(v >> (8 * i) & 0xFF);
    return out;
}

std::string WavBytes(const std::int16_t* samples, std::size_t frames) {
    const std::uint32_t data = std::uint32_t(frames * 4);
    return "RIFF" + Le(36 + data, 4) + "WAVEfmt " + Le(16, 4) + Le(1, 2) + Le(2, 2) + Le(kRate, 4) +
           Le(kRate * 4, 4) + Le(4, 2) + Le(16, 2) + "data" + Le(data, 4) +
           std::string(reinterpret_cast<const char*>(samples), data);
}

class GaplessJoinTest : public ::testing::TestWithParam<std::string>, protected ListPlayback {
protected:
    // The signal cut at the given frame counts into files of the parameter's format.
    std::vector<std::string> cut(const std::vector<std::size_t>& lengths) {
        std::size_t total = 0;
        for (std::size_t n : lengths) total += n;
        signal = Signal(total);
        std::vector<std::string> files;
        std::size_t at = 0;
        for (std::size_t i = 0; i < lengths.size(); ++i) {
            const std::string wav = dir.file("part" + std::to_string(i) + ".wav");
            WriteBytes(wav, WavBytes(signal.data() + 2 * at, lengths[i]));
            at += lengths[i];
            if (GetParam() == "wav") {
                files.push_back(wav);
                continue;
            }
            const std::string flac = dir.file("part" + std::to_string(i) + "." + GetParam());
            Encode("filesrc location=\"" + wav + "\" ! wavparse ! audioconvert ! " +
                   std::string(GetParam() == "ogg" ? "vorbisenc ! oggmux" : "flacenc") +
                   " ! "
                   "filesink location=\"" +
                   flac + "\"");
            files.push_back(flac);
        }
        return files;
    }

    // An engine whose output is a raw file of what would be heard, at full level, written in
    // real time as a sound card takes it, so that each join is named and taken in its time.
    void makeEngine() {
        engine = std::make_unique<PipelineEngine>(
                queue.poster(),
                "audioconvert ! audio/x-raw,format=S16LE,rate=44100,channels=2 ! "
                "filesink sync=true buffer-mode=unbuffered location=\"" +
                        capture + "\"",
                gst::PlaybackPipeline::Maker());
        engine->setVolume(0);
        listEngine = engine.get();
        watching.push_back(engine->onEndOfStream.connect([this](std::int32_t) { onEnd(); }));
        watching.push_back(engine->onPlayStateChange.connect(
                [this](std::int32_t, std::int32_t to) { states.push_back(to); }));
    }

    // The end of track, with what had been heard by then.
    void onEnd() {
        atLastEnd = ReadSamples(capture);  // a load that fails reopens the capture
        if (ends == 0) atFirstEnd = atLastEnd;
        endOfTrack();
    }

    void playThrough() {
        playFirst();
        ASSERT_TRUE(queue.pumpUntil(
                [this] {
                    return ends == int(playlist.size()) || !failures.empty() ||
                           (current + 1 >= playlist.size() &&
                            engine->playState() == MediaEngine::kStopped);
                },
                20s));
        queue.pumpFor(50ms);
    }

    TempDir dir;
    std::string capture = dir.file("heard.raw");
    UiQueue queue;
    std::unique_ptr<PipelineEngine> engine;
    std::vector<Connection> watching;
    std::vector<std::int16_t> signal;
    std::vector<std::int32_t> states;
    std::vector<std::int16_t> atLastEnd;
    std::vector<std::int16_t> atFirstEnd;
};

// Two and three files, of lengths no frame of any codec divides, join into the signal: not a
// sample lost, added or changed, and each open after a join names the file that sounds.
TEST_P(GaplessJoinTest, FilesJoinSampleForSample) {
    for (const std::vector<std::size_t>& lengths :
         {std::vector<std::size_t>{57331, 39719}, std::vector<std::size_t>{48101, 97017, 34959},
          // Shorter than what the pipeline reads ahead: 0.2 s first, 0.7 s last.
          std::vector<std::size_t>{8821, 57331, 30871, 8821}}) {
        SCOPED_TRACE(std::to_string(lengths.size()) + " files");
        playlist = cut(lengths);
        opened.clear();
        ends = 0;
        makeEngine();
        playThrough();
        EXPECT_EQ(opened, playlist);
        EXPECT_TRUE(failures.empty());
        const std::vector<std::int16_t> got = ReadSamples(capture);
        ASSERT_EQ(got.size(), signal.size());
        std::size_t firstDiff = 0;
        while (firstDiff < got.size() && got[firstDiff] == signal[firstDiff]) ++firstDiff;
        EXPECT_EQ(firstDiff, got.size()) << "first differing sample at frame " << firstDiff / 2;
        engine.reset();
    }
}

// A next file that cannot be played (here damaged bytes under a media name) does not cut the
// one before: it is heard to its last sample, and the open at its end fails as any open of
// that file fails.
TEST_P(GaplessJoinTest, ANextFileThatFailsLetsTheOneBeforeEnd) {
    playlist = cut({57331});
    signal.resize(57331 * 2);
    const std::string damaged = dir.file("damaged." + GetParam());
    WriteBytes(damaged, std::string(20000, '\x5A'));
    playlist.push_back(damaged);
    makeEngine();
    playThrough();
    ASSERT_EQ(failures.size(), 1u);
    EXPECT_EQ(atLastEnd, signal);
    EXPECT_EQ(engine->playState(), MediaEngine::kClosed);
}

// A pause while the next file is queued and its stream waits is no failure of that file:
// after the pause the track plays on, from where it stood, to its last sample, and the next
// one follows.
TEST_P(GaplessJoinTest, APauseWhileQueuedKeepsTheJoin) {
    playlist = cut({57331, 39719});
    makeEngine();
    playFirst();
    queue.pumpFor(400ms);
    engine->pause();
    queue.pumpFor(1200ms);
    engine->play();
    ASSERT_TRUE(queue.pumpUntil([this] { return ends == 2 || !failures.empty(); }, 20s));
    queue.pumpFor(50ms);
    EXPECT_EQ(opened, playlist);
    EXPECT_TRUE(failures.empty());
    // The last half second of the first file, as the capture held it at its end.
    const auto end = signal.begin() + 57331 * 2;
    const auto tail = end - kRate;
    EXPECT_NE(std::search(atFirstEnd.begin(), atFirstEnd.end(), tail, end), atFirstEnd.end());
}

// The longest run of frames in [from, to) in which both channels are silent: the signal's
// sines never are for more than one frame.
std::size_t LongestSilence(const std::vector<std::int16_t>& s, std::size_t from,
                           std::size_t to = SIZE_MAX) {
    std::size_t longest = 0;
    std::size_t run = 0;
    for (std::size_t i = 2 * from; i + 1 < std::min(s.size(), 2 * to); i += 2) {
        run = std::abs(s[i]) < 32 && std::abs(s[i + 1]) < 32 ? run + 1 : 0;
        longest = std::max(longest, run);
    }
    return longest;
}

// The left channel's pitch over the frames [from, to), from its rising zero crossings.
double LeftPitch(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int rises = 0;
    std::size_t first = 0;
    std::size_t last = 0;
    for (std::size_t i = from + 1; i < to; ++i) {
        if (s[2 * (i - 1)] < 0 && s[2 * i] >= 0) {
            if (rises++ == 0) first = i;
            last = i;
        }
    }
    return rises > 1 ? double(rises - 1) * kRate / double(last - first) : 0.0;
}

// The speed element's own precision: a stream it starts begins with some silence and splices
// (its search window and overlap fading in); the length heard moves by up to about 20 ms from
// run to run.
constexpr std::size_t kTempoStartFrames = kRate / 10;
constexpr double kTempoFilterFrames = 0.05 * kRate;

// At each speed off 1 the files join as at 1: no silence where one ends and the next begins,
// both heard in the time their length takes at that speed (a stop, load and play would leave
// only the second in the capture), and the pitch kept in the second.
TEST_P(GaplessJoinTest, FilesJoinAtEverySpeed) {
    for (const double rate : {2.0, 1.5, 0.5}) {
        SCOPED_TRACE(std::to_string(rate) + "x");
        playlist = cut({57331, 39719});
        opened.clear();
        ends = 0;
        makeEngine();
        engine->setRate(rate);
        playThrough();
        EXPECT_EQ(opened, playlist);
        EXPECT_TRUE(failures.empty());
        const std::vector<std::int16_t> got = ReadSamples(capture);
        const std::size_t frames = got.size() / 2;
        EXPECT_NEAR(double(frames), (57331.0 + 39719.0) / rate, kTempoFilterFrames);
        // The speed element's flush at the end of the list pads its last output with
        // silence: judged up to a tenth of a second before the end, which is no join.
        const std::size_t end = frames - kRate / 10;
        EXPECT_LE(LongestSilence(got, kTempoStartFrames, end), 2u);
        const std::size_t second = std::size_t(57331.0 / rate + kTempoFilterFrames);
        EXPECT_NEAR(LeftPitch(got, second, end), 997.0, 997.0 * 0.02);
        engine.reset();
    }
}

// Files of 150 ms at 2x: each joins the one before, neither hanging nor losing a file.
TEST_P(GaplessJoinTest, ShortFilesAtTwiceTheSpeedPlayThrough) {
    for (int round = 0; round < 8; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        playlist = cut({6615, 6615, 6615});
        opened.clear();
        ends = 0;
        makeEngine();
        engine->setRate(2.0);
        playThrough();
        EXPECT_EQ(opened, playlist);
        EXPECT_TRUE(failures.empty());
        engine.reset();
    }
}

// A speed change while the next file is queued keeps the join and the stream: the speed
// element is taken in or out (to or from 1x) or set to the new speed, nothing is flushed or
// made again, and the next file follows at that speed.
TEST_P(GaplessJoinTest, ASpeedChangeWhileQueuedKeepsTheJoin) {
    for (const auto& [from, to] : {std::pair{1.0, 2.0}, std::pair{2.0, 1.5}, std::pair{2.0, 1.0}}) {
        SCOPED_TRACE(std::to_string(from) + "x to " + std::to_string(to) + "x");
        playlist = cut({57331, 39719});
        opened.clear();
        ends = 0;
        makeEngine();
        engine->setRate(from);
        playFirst();
        queue.pumpFor(300ms);
        const double at = engine->currentPosition();
        const std::size_t before = ReadSamples(capture).size() / 2;
        engine->setRate(to);
        ASSERT_TRUE(queue.pumpUntil([this] { return ends == 2 || !failures.empty(); }, 20s));
        queue.pumpFor(50ms);
        EXPECT_EQ(opened, playlist);
        EXPECT_TRUE(failures.empty());
        EXPECT_EQ(engine->rate(), to);
        // Both files' rest at the new speed, after what was heard before the change.
        const std::vector<std::int16_t> got = ReadSamples(capture);
        const double rest = (57331 + 39719 - at * kRate) / to;
        const double frames = double(got.size() / 2);
        // The capture grows by the speed element's buffers, a FLAC block's worth (up to about
        // 0.1 s of output at 2x) at a time, so what it held at the change is known to that.
        constexpr double kCaptureStepFrames = 4608.0;
        EXPECT_NEAR(frames, double(before) + rest, kTempoFilterFrames + kCaptureStepFrames)
                << before << " frames heard before the change";
        // No silence but where the stream starts (the filter fades in there).
        EXPECT_LE(LongestSilence(got, kTempoStartFrames), 2u);
        engine.reset();
    }
}

// After a join at 2x the joined file's position moves at 2x, and a seek in it keeps that speed.
TEST_P(GaplessJoinTest, TheJoinedFileKeepsTheSpeedThroughASeek) {
    playlist = cut({57331, 3 * kRate});
    makeEngine();
    engine->setRate(2.0);
    playFirst();
    ASSERT_TRUE(queue.pumpUntil([this] { return ends == 1; }, 10s));
    ASSERT_EQ(opened, playlist);
    const auto moved = [this] {
        const double from = engine->currentPosition();
        queue.pumpFor(300ms);
        return engine->currentPosition() - from;
    };
    EXPECT_NEAR(moved(), 0.6, 0.12);
    engine->setCurrentPosition(0.5);
    EXPECT_EQ(engine->playState(), MediaEngine::kPlaying);
    EXPECT_NEAR(engine->currentPosition(), 0.5, 0.05);
    EXPECT_NEAR(moved(), 0.6, 0.12);
    EXPECT_EQ(engine->fileName(), playlist[1]);
}

INSTANTIATE_TEST_SUITE_P(Formats, GaplessJoinTest, ::testing::Values("wav", "flac"),
                         [](const auto& info) { return info.param; });

}  // namespace
}  // namespace quavero::test
