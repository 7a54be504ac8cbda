// Joins between files of other rates, sample formats and channels, between many very short
// files, and into a file named at the last moment: what reaches the output is each file's own
// decode in the output's format, one after the other, with not a sample added or lost.

#include "engine/PipelineEngine.h"
#include "engine/gst/PlaybackPipeline.h"
#include "support/EngineSupport.h"
#include "support/ListPlayback.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace quavero::test {
namespace {

using namespace std::chrono_literals;

// The output's one format in these tests, as the capture below takes it. Interleaved: a
// decoder that gives one plane per channel (avdec_mp3) would otherwise reach the file so.
constexpr const char* kOutputCaps =
        "audio/x-raw,format=S16LE,rate=44100,channels=2,layout=interleaved";

// A file's own decode, turned into the output's format as the engine's output chain does.
std::vector<std::int16_t> OwnDecode(const std::string& file, const std::string& raw) {
    Encode("filesrc location=\"" + file + "\" ! decodebin ! audioconvert ! audioresample ! " +
           kOutputCaps + " ! filesink location=\"" + raw + "\"");
    return ReadSamples(raw);
}

class FormatJoinTest : public ::testing::Test, protected ListPlayback {
protected:
    FormatJoinTest() : FormatJoinTest("") {}
    // beforeCapture: what the output holds before the capture, as a sound output's buffer does.
    explicit FormatJoinTest(const std::string& beforeCapture) :
        engine{queue.poster(),
               beforeCapture + "audioconvert ! " + kOutputCaps +
                       " ! filesink sync=true buffer-mode=unbuffered location=\"" + capture + "\"",
               gst::PlaybackPipeline::Maker()} {
        engine.setVolume(0);
        listEngine = &engine;
        ahead = 8;  // as many as the program names
        watching.push_back(engine.onEndOfStream.connect([this](std::int32_t) { endOfTrack(); }));
    }

    // A sine of its own frequency per file, at the raw caps given, through an encoder.
    std::string make(const std::string& name, const std::string& raw, const std::string& encoder,
                     int frames, int frequency, const std::string& wave = "sine") {
        const std::string path = dir.file(name);
        Encode("audiotestsrc wave=" + wave + " volume=0.4 freq=" + std::to_string(frequency) +
               " samplesperbuffer=" + std::to_string(frames) + " num-buffers=1 ! " + raw + " ! " +
               encoder + " ! filesink location=\"" + path + "\"");
        return path;
    }

    void playThrough() {
        playFirst();
        ASSERT_TRUE(queue.pumpUntil(
                [this] { return ends == int(playlist.size()) || !failures.empty(); }, 60s));
        queue.pumpFor(50ms);
    }

    // Plays a second of tone, renames the file to follow 100 ms before its end, and expects
    // the file named last to follow it, sample for sample.
    void renameJustBeforeTheEnd() {
        const std::string caps = "audio/x-raw,channels=2,rate=44100,format=S16LE";
        const std::string first = make("first.wav", caps, "wavenc", 44100, 440);
        const std::string dropped = make("dropped.wav", caps, "wavenc", 22050, 660);
        const std::string named = make("named.wav", caps, "wavenc", 22050, 880);
        playlist = {first, dropped};
        playFirst();
        ASSERT_TRUE(queue.pumpUntil([this] { return engine.currentPosition() >= 0.9; }, 10s));
        playlist = {first, named};
        nameNext();
        ASSERT_TRUE(queue.pumpUntil([this] { return ends == 2 || !failures.empty(); }, 20s));
        queue.pumpFor(50ms);
        EXPECT_EQ(opened, playlist);
        const std::vector<std::int16_t> want = expected();
        const std::vector<std::int16_t> got = ReadSamples(capture);
        ASSERT_EQ(got.size(), want.size());
        EXPECT_TRUE(got == want);
    }

    // Each file's own decode, one after the other.
    std::vector<std::int16_t> expected() {
        std::vector<std::int16_t> all;
        for (std::size_t i = 0; i < playlist.size(); ++i) {
            const auto own = OwnDecode(playlist[i], dir.file("own" + std::to_string(i) + ".raw"));
            lengths.push_back(own.size() / 2);
            all.insert(all.end(), own.begin(), own.end());
        }
        return all;
    }

    TempDir dir;
    std::string capture = dir.file("heard.raw");
    UiQueue queue;
    PipelineEngine engine;
    std::vector<Connection> watching;
    std::vector<std::size_t> lengths;
};

// 44.1 kHz WAV, 48 kHz FLAC, 22.05 kHz Vorbis, 16 kHz mono WAV, 96 kHz 24-bit WAV, MP3,
// 44.1 kHz WAV, Opus: the output is the files' own decodes in the output's format end to end,
// sample for sample, each in its place.
TEST_F(FormatJoinTest, RatesFormatsAndChannelsJoinWithoutASampleAddedOrLost) {
    const std::string stereo = "audio/x-raw,channels=2,rate=";
    playlist = {
            make("a.wav", stereo + "44100,format=S16LE", "wavenc", 30011, 440, "pink-noise"),
            make("b.flac", stereo + "48000,format=S16LE", "flacenc", 40009, 554, "pink-noise"),
            make("c.ogg", stereo + "22050", "audioconvert ! vorbisenc ! oggmux", 15013, 659,
                 "pink-noise"),
            make("d.wav", "audio/x-raw,channels=1,rate=16000,format=S16LE", "wavenc", 12007, 740,
                 "pink-noise"),
            make("e.wav", stereo + "96000,format=S24LE", "wavenc", 60013, 880, "pink-noise"),
            make("g.mp3", stereo + "44100", "audioconvert ! lamemp3enc ! xingmux", 30011, 1108,
                 "pink-noise"),
            make("h.wav", stereo + "44100,format=S16LE", "wavenc", 20011, 1318, "pink-noise"),
            make("f.opus", stereo + "48000", "audioconvert ! opusenc ! oggmux", 30011, 988,
                 "pink-noise"),
    };
    playThrough();
    EXPECT_EQ(opened, playlist);
    EXPECT_TRUE(failures.empty());
    const std::vector<std::int16_t> want = expected();
    const std::vector<std::int16_t> got = ReadSamples(capture);
    ASSERT_EQ(got.size(), want.size()) << "frames heard against the files' own";
    std::size_t at = 0;
    for (std::size_t i = 0; i < playlist.size(); ++i) {
        SCOPED_TRACE(playlist[i]);
        const std::size_t end = at + lengths[i];
        at = end;
        const std::size_t from = end - lengths[i];
        int worst = 0;
        std::size_t exact = 0;
        for (std::size_t k = 2 * from; k < 2 * end; ++k) {
            worst = std::max(worst, std::abs(int(got[k]) - int(want[k])));
            exact += got[k] == want[k];
        }
        EXPECT_EQ(exact, 2 * lengths[i]) << "worst difference " << worst;
    }
}

// 100 files of 50 ms each: the signal heard end to end, sample for sample.
TEST_F(FormatJoinTest, AHundredTracksOfFiftyMillisecondsJoinExactly) {
    for (int i = 0; i < 100; ++i) {
        playlist.push_back(make("short" + std::to_string(i) + ".wav",
                                "audio/x-raw,channels=2,rate=44100,format=S16LE", "wavenc", 2205,
                                300 + 7 * i));
    }
    playThrough();
    EXPECT_EQ(opened, playlist);
    const std::vector<std::int16_t> want = expected();
    const std::vector<std::int16_t> got = ReadSamples(capture);
    ASSERT_EQ(got.size(), want.size());
    std::size_t firstDiff = 0;
    while (firstDiff < got.size() && got[firstDiff] == want[firstDiff]) ++firstDiff;
    EXPECT_EQ(firstDiff, got.size()) << "first differing frame " << firstDiff / 2;
}

// The output fed 200 ms ahead of what is heard, as the system's sound output is.
class FedAheadJoinTest : public FormatJoinTest {
protected:
    FedAheadJoinTest() :
        FormatJoinTest("queue max-size-buffers=0 max-size-bytes=0 max-size-time=200000000 ! ") {}
};

// The file to follow renamed 100 ms before the end of the one that sounds: the newly named
// file follows it without a gap, and the one named before is never heard.
TEST_F(FormatJoinTest, ANamingChangedJustBeforeTheEndJoinsTheFileNamedLast) {
    renameJustBeforeTheEnd();
}

// ... also while the output holds twice that of the file before.
TEST_F(FedAheadJoinTest, ANamingChangedJustBeforeTheEndJoinsTheFileNamedLast) {
    renameJustBeforeTheEnd();
}

// A seek back while the end of the file that sounds waits at the join: it plays on from
// there, then the next file follows, sample for sample.
TEST_F(FedAheadJoinTest, ASeekWhileTheEndWaitsPlaysOnAndJoins) {
    const std::string caps = "audio/x-raw,channels=2,rate=44100,format=S16LE";
    const std::string first = make("first.wav", caps, "wavenc", 44100, 440);
    const std::string next = make("next.wav", caps, "wavenc", 22050, 880);
    playlist = {first, next};
    playFirst();
    ASSERT_TRUE(queue.pumpUntil([this] { return engine.currentPosition() >= 0.92; }, 10s));
    engine.setCurrentPosition(0.5);
    ASSERT_TRUE(queue.pumpUntil([this] { return ends == 2 || !failures.empty(); }, 20s));
    queue.pumpFor(50ms);
    EXPECT_EQ(opened, playlist);
    EXPECT_TRUE(failures.empty());
    // The capture starts afresh at the seek's flush: the first file from 0.5 s, then the next.
    const std::vector<std::int16_t> want = expected();
    const std::vector<std::int16_t> got = ReadSamples(capture);
    ASSERT_EQ(got.size(), want.size() - 2 * 22050);
    EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin() + 2 * 22050));
}

}  // namespace
}  // namespace quavero::test
