// The GStreamer adapter on real media files that the tests encode themselves. Output goes to
// a fakesink that keeps real time, or to a raw file so that tests can check what would have
// been heard: its length, its pitch and the level of each channel.

#include "core/AppError.h"
#include "engine/PipelineEngine.h"
#include "engine/PipelineModule.h"
#include "engine/gst/PlaybackPipeline.h"
#include "support/EngineSupport.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstdlib>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <mutex>
#include <thread>
#include <vector>

namespace quavero {
namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;
using test::Analyse;
using test::Heard;
using test::MidiNote;
using test::UiQueue;
using test::WriteBytes;

// Scratch directory that MediaEnvironment makes before the first test and removes after the last.
// It is empty until then, so a MediaPath built earlier would be relative to the working directory.
fs::path g_dir;

fs::path MediaPath(const std::string& name) { return g_dir / name; }

// An ID3v2.3 tag with text frames (Latin-1), as taggers write it in front of MP3 frames.
std::string Id3Tag(const std::vector<std::pair<std::string, std::string>>& frames) {
    std::string body;
    for (const auto& [id, text] : frames) {
        // The frame size counts the encoding byte as well as the text: "A Title" has 7 characters
        // and gives 8. ID3v2.3 writes this size as a plain big-endian 32-bit number, unlike the
        // tag's own size below. The two zeros after it are the frame's flags.
        const auto n = text.size() + 1;
        body += id + std::string{char(n >> 24), char(n >> 16), char(n >> 8), char(n), 0, 0};
        // The leading zero byte marks the text as Latin-1.
        body += '\0' + text;
    }
    const auto n = body.size();  // a syncsafe size: seven bits a byte
    // The explicit length 6 keeps the two zero bytes, which would otherwise end the literal.
    // Shifts bind tighter than the mask, so a body of 200 bytes is written as 0, 0, 1, 72, since 1
    // * 128 + 72 = 200.
    return std::string("ID3\x03\x00\x00", 6) +
           std::string{char(n >> 21 & 0x7F), char(n >> 14 & 0x7F), char(n >> 7 & 0x7F),
                       char(n & 0x7F)} +
           body;
}

// Encodes the media once for the whole run. Tests share these files and only read them; what a
// test writes goes under names of its own.
class MediaEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        // GStreamer must be initialised before any pipeline is built, and the encoding below
        // already needs one.
        gst_init(nullptr, nullptr);
        // mkdtemp writes the chosen name over the X characters, so this has to be a writable array
        // and not a pointer to a literal.
        char tmpl[] = "/tmp/quavero-engine-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        g_dir = tmpl;
        auto encode = [](double seconds, const std::string& encoder, const std::string& name) {
            test::EncodeTone(seconds, encoder, MediaPath(name).string());
        };
        encode(2.0, test::kWavEncoder, "tone.wav");
        // 200 buffers of 441 samples are 88200 samples, which is 2 seconds at 44100 Hz. This is
        // the one tone asked for with a single channel, for the test that a mono track reaches
        // both sides.
        test::Encode(
                "audiotestsrc wave=sine freq=440 volume=0.5 samplesperbuffer=441 "
                "num-buffers=200 ! audio/x-raw,rate=44100,channels=1 ! wavenc ! "
                "filesink location=" +
                MediaPath("mono.wav").string());
        // Short enough that tests can wait for its end in real time.
        encode(0.5, test::kWavEncoder, "short.wav");
        encode(2.0, test::kMp3Encoder, "tone.mp3");
        // GStreamer's LAME writes no Xing header, so a VBR file announces no length.
        encode(2.0, "lamemp3enc target=quality quality=2", "vbr.mp3");
        encode(2.0, test::kWmaEncoder, "tone.wma");
        WriteBytes(MediaPath("note.mid"), MidiNote());
        encode(2.0, "flacenc", "tone.flac");
        encode(2.0, "vorbisenc ! oggmux", "tone.ogg");
        encode(2.0, "audioresample ! opusenc ! oggmux", "tone.opus");
        encode(2.0, "avenc_aac ! mp4mux", "tone.m4a");
        // Reads tone.mp3 back, so it has to come after that file is encoded.
        WriteBytes(MediaPath("tagged.mp3"),
                   Id3Tag({{"TIT2", "A Title"}, {"TPE1", "An Artist"}, {"TALB", "An Album"}}) +
                           test::ReadBytes(MediaPath("tone.mp3").string()));
    }

    // With an error code, remove_all reports a failure there instead of throwing, so a leftover
    // file cannot turn a finished run into an error.
    void TearDown() override {
        std::error_code ec;
        fs::remove_all(g_dir, ec);
    }
};

// Registered during static initialisation, so it is in place before the tests run. GoogleTest
// takes ownership of the object and deletes it; the variable exists only to make the call happen.
const auto* const g_environment = ::testing::AddGlobalTestEnvironment(new MediaEnvironment);

// Fixture with one engine and a log of its events. State changes are logged as "from>to" and ends
// of stream as "end result", in the order in which the queue delivers them. Nothing reaches the
// log until a test pumps the queue. Tests of what is heard swap in an engine that writes a raw
// file.
class EngineTest : public ::testing::Test {
protected:
    void SetUp() override { makeEngine("fakesink sync=true"); }

    void makeEngine(const std::string& sink) {
        // The old engine goes first. Assigning the result of make_unique alone would build the new
        // engine while the old one still held its pipeline and output.
        engine.reset();
        engine = std::make_unique<PipelineEngine>(queue.poster(), sink,
                                                  gst::PlaybackPipeline::Maker());
        engine->setAutoStart(false);
        engine->setVolume(0);  // full level, so every format's loudness is its own
        // Both observers write to the same log, so tests can check the order between the two kinds
        // of event, such as "end 0" before "2>0".
        ends = engine->onEndOfStream.connect(
                [this](std::int32_t result) { events.push_back("end " + std::to_string(result)); });
        states = engine->onPlayStateChange.connect([this](std::int32_t from, std::int32_t to) {
            events.push_back(std::to_string(from) + ">" + std::to_string(to));
        });
    }

    // Output into a raw file as fast as the machine decodes, for tests of what is heard.
    void captureOutput() {
        // The number keeps the captures of a test's loop apart. GoogleTest builds a new fixture
        // for each test, so numbering starts again at 1 and a later test writes over the files of
        // an earlier one.
        capture = MediaPath("capture-" + std::to_string(++captures) + ".raw");
        // Without this, the "end" logged by the previous case of a loop would make ended() true at
        // once, and playToEnd would return before anything had played.
        events.clear();
        heard = {};
        // A raw file has no header and Analyse is given only a path and times, so the sample
        // format, rate and channel count are pinned here whatever the source has.
        makeEngine(
                "audioconvert ! audioresample ! "
                "audio/x-raw,format=S16LE,rate=44100,channels=2,layout=interleaved ! "
                "filesink sync=false location=" +
                capture.string());
        // The capture is complete at the end of the stream; stopping would rewind the file.
        ends = engine->onEndOfStream.connect([this](std::int32_t) {
            heard = Analyse(capture, 0.1);
            events.push_back("end");
        });
    }

    // Accepts "end" from captureOutput's observer and "end 0" from makeEngine's. An end with
    // another result does not match, so a wait on this runs out and fails the test.
    bool ended() {
        return std::find(events.begin(), events.end(), "end") != events.end() ||
               std::find(events.begin(), events.end(), "end 0") != events.end();
    }

    // Returns what the end-of-stream observer measured, so captureOutput has to be called first.
    // If the end does not come in time, the expectation fails and the result is the blank Heard
    // that captureOutput left.
    Heard playToEnd() {
        engine->play();
        EXPECT_TRUE(queue.pumpUntil([this] { return ended(); }));
        return heard;
    }

    // Declared before the engine and so destroyed after it, because the engine posts its events
    // here through poster().
    UiQueue queue;
    std::unique_ptr<PipelineEngine> engine;
    Connection ends;  // the test's own observers of the engine's events
    Connection states;
    std::vector<std::string> events;
    fs::path capture;
    Heard heard;
    int captures = 0;
};

// The tolerance, in seconds, applies to the length reported on load and, widened by 0.3, to the
// length captured. minLevelDb is a lower bound for each channel.
struct FormatCase {
    const char* file;
    double duration;
    double tolerance;
    double minLevelDb;
};

// Each format loads with its length known on return, and plays it audibly to the end.
TEST_F(EngineTest, LoadsAndPlaysEachFormat) {
    // The lossless files must match within 0.01 s. Lossy encoders work in whole frames and pad the
    // ends, so those files are allowed more.
    const FormatCase cases[] = {
            {"tone.wav", 2.0, 0.01, -1.0},
            {"tone.mp3", 2.0, 0.1, -1.5},
            {"vbr.mp3", 2.0, 0.35, -1.5},
            {"tone.wma", 2.0, 0.1, -1.5},
            // fluiddec's default gain leaves a piano note near -30 dB; the engine raises it.
            {"note.mid", 1.0, 0.1, -20.0},
            {"tone.flac", 2.0, 0.01, -1.0},
            {"tone.ogg", 2.0, 0.1, -1.5},
            {"tone.opus", 2.0, 0.1, -1.5},
            {"tone.m4a", 2.0, 0.1, -1.5},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        // A new engine and capture file for each format, so that nothing carries over from the one
        // before.
        captureOutput();
        const auto started = Clock::now();
        engine->setFileName(MediaPath(c.file).string());
        // The load time is only printed, since it depends on the machine; no expectation uses it.
        const auto ms = std::chrono::duration<double, std::milli>(Clock::now() - started);
        std::cout << "[ preroll ] " << c.file << ": " << ms.count() << " ms, duration "
                  << engine->duration() << " s\n";

        EXPECT_EQ(engine->fileName(), MediaPath(c.file).string());
        // Checked without pumping the queue: the load has finished when setFileName returns, and
        // with auto start off it ends in the stopped state.
        EXPECT_EQ(engine->playState(), MediaEngine::kStopped);
        EXPECT_NEAR(engine->duration(), c.duration, c.tolerance);
        EXPECT_NEAR(engine->currentPosition(), 0.0, 0.01);

        const Heard h = playToEnd();
        std::cout << "[ heard   ] " << c.file << ": " << h.seconds << " s, left " << h.leftDb
                  << " dB, right " << h.rightDb << " dB\n";
        // For tone.mp3 this allows 2.0 give or take 0.4 s.
        EXPECT_NEAR(h.seconds, c.duration, c.tolerance + 0.3);
        // For note.mid the bound of -20 dB lies above the -30 dB or so that the synthesiser gives
        // by itself, so the case fails if the engine does not raise the level.
        EXPECT_GT(h.leftDb, c.minLevelDb);
        EXPECT_GT(h.rightDb, c.minLevelDb);
    }
}

// The file's own tags are known once it has loaded, and forgotten with it.
TEST_F(EngineTest, TagsOfTheLoadedFile) {
    engine->setFileName(MediaPath("tagged.mp3").string());
    EXPECT_EQ(engine->tags(), (MediaTags{"A Title", "An Artist", "An Album"}));
    EXPECT_NEAR(engine->duration(), 2.0, 0.1);
    // The WAV file was written without tags, so empty tags here show that those of the MP3 are
    // gone. The second half checks the same for an unload.
    engine->setFileName(MediaPath("tone.wav").string());
    EXPECT_EQ(engine->tags(), MediaTags{});
    engine->setFileName(MediaPath("tagged.mp3").string());
    engine->setFileName("");
    EXPECT_EQ(engine->tags(), MediaTags{});
}

// A VBR MP3 without a length header larger than memory should hold: 300 MB of the short VBR
// tone's frames, over and over. Its length is the count of all its frames.
TEST_F(EngineTest, ALargeMp3WithoutALengthHeaderShowsItsWholeLength) {
    engine->setFileName(MediaPath("vbr.mp3").string());
    const double one = engine->duration();
    // Stops here if the single file's length is already wrong, because the expected length of the
    // big file is a multiple of it.
    ASSERT_GT(one, 1.9);
    engine->setFileName("");

    const std::string frames = test::ReadBytes(MediaPath("vbr.mp3").string());
    const fs::path big = MediaPath("big-vbr.mp3");
    std::string block;
    while (block.size() < (8u << 20)) block += frames;
    // The block holds whole copies only, so this division is exact. With 50000 bytes of frames,
    // for example, the loop stops at 168 copies, the first count to reach 8 MiB; 38 such blocks
    // then pass 300 MiB, which makes 6384 copies in the file.
    const std::size_t copies = block.size() / frames.size();
    std::size_t blocks = 0;
    {
        // The inner scope closes the stream, so the last bytes are on disk before the engine opens
        // the file.
        std::ofstream out(big, std::ios::binary);
        for (; blocks * block.size() < (300u << 20); ++blocks) out << block;
    }
    engine->setFileName(big.string());
    // The tolerance of a microsecond leaves no room for an estimate from the bit rate or from the
    // first part of the file: the frames have to be counted to the end.
    EXPECT_NEAR(engine->duration(), one * double(copies * blocks), 1e-6);
    std::cout << "[ length  ] " << fs::file_size(big) / 1e6 << " MB: " << engine->duration()
              << " s\n";
    // Unloaded before the file is removed, so that the engine is not left with a track whose file
    // is gone.
    engine->setFileName("");
    fs::remove(big);
}

// The name mixes UTF-8, a space, characters with a meaning in URIs (#, %, ?) and the byte FF,
// which is never valid in UTF-8. The "%20" is literal and must not turn into a space on the way to
// the file.
TEST_F(EngineTest, LoadsAPathWithAnyBytes) {
    const fs::path odd = MediaPath("t\xC3\xB6n #1 %20 ?\xFF.wav");
    fs::copy_file(MediaPath("tone.wav"), odd);
    engine->setFileName(odd.string());
    EXPECT_EQ(engine->fileName(), odd.string());
    EXPECT_NEAR(engine->duration(), 2.0, 0.01);
}

// Walks through the states and checks the getters straight after each call, then compares the
// queued events at the end.
TEST_F(EngineTest, PlayPauseStopAndUnloadReportEachState) {
    engine->setFileName(MediaPath("tone.wav").string());
    engine->play();
    EXPECT_EQ(engine->playState(), MediaEngine::kPlaying);
    // The playing state alone would not show that sound is moving, so the test waits for the
    // position to advance.
    ASSERT_TRUE(queue.pumpUntil([this] { return engine->currentPosition() > 0.3; }));

    engine->pause();
    EXPECT_EQ(engine->playState(), MediaEngine::kPaused);
    const double pausedAt = engine->currentPosition();
    // Long enough to tell: a track still running would move by about 0.3 s, far outside the 0.02
    // allowed below.
    queue.pumpFor(300ms);
    EXPECT_NEAR(engine->currentPosition(), pausedAt, 0.02);

    engine->play();
    ASSERT_TRUE(queue.pumpUntil([&] { return engine->currentPosition() > pausedAt + 0.1; }));

    engine->stop();
    EXPECT_EQ(engine->playState(), MediaEngine::kStopped);
    EXPECT_NEAR(engine->currentPosition(), 0.0, 0.01);
    EXPECT_NEAR(engine->duration(), 2.0, 0.01);

    engine->setFileName("");
    EXPECT_EQ(engine->playState(), MediaEngine::kClosed);
    EXPECT_EQ(engine->fileName(), "");
    EXPECT_EQ(engine->duration(), 0.0);
    EXPECT_EQ(engine->currentPosition(), 0.0);

    // Delivers what is still queued, such as the change to closed from the unload just above.
    queue.runPending();
    // The numbers are the play states: 6 closed, 0 stopped, 2 playing, 1 paused. The entries
    // follow the calls: load, play, pause, play, stop, unload.
    EXPECT_EQ(events, (std::vector<std::string>{"6>0", "0>2", "2>1", "1>2", "2>0", "0>6"}));
}

// With auto start the load goes from closed to playing in one reported step, "6>2", with no stop
// at 0 between.
TEST_F(EngineTest, AutoStartPlaysOnLoadAndEventsWaitForTheQueue) {
    engine->setAutoStart(true);
    engine->setFileName(MediaPath("tone.wav").string());
    EXPECT_EQ(engine->playState(), MediaEngine::kPlaying);
    EXPECT_TRUE(events.empty()) << "events must not run inside the call that caused them";
    ASSERT_TRUE(queue.pumpUntil([this] { return engine->currentPosition() > 0.2; }));
    EXPECT_EQ(events, (std::vector<std::string>{"6>2"}));
}

// Writing a position does not throw here, whatever the value: with no file it has no effect, below
// zero it becomes the start, past the end it becomes the duration, and NaN leaves the engine
// stopped.
TEST_F(EngineTest, PositionWritesAreClampedOrIgnored) {
    engine->setCurrentPosition(5.0);  // closed
    EXPECT_EQ(engine->currentPosition(), 0.0);

    engine->setFileName(MediaPath("tone.wav").string());
    engine->setCurrentPosition(1.25);
    EXPECT_NEAR(engine->currentPosition(), 1.25, 0.02);
    engine->setCurrentPosition(-1.0);
    EXPECT_NEAR(engine->currentPosition(), 0.0, 0.02);
    engine->setCurrentPosition(1e9);
    EXPECT_LE(engine->currentPosition(), engine->duration() + 0.02);
    engine->setCurrentPosition(std::nan(""));
    EXPECT_EQ(engine->playState(), MediaEngine::kStopped);

    // Play resumes from the written position.
    engine->setCurrentPosition(1.0);
    engine->play();
    queue.pumpFor(100ms);
    // Playing from the start would have reached only about 0.1 s by now, so a value near 1 shows
    // that the written position was used. The bound sits just under 1.0 to allow for rounding.
    EXPECT_GT(engine->currentPosition(), 0.99);
}

// The end of the stream is reported before the change back to stopped, and the engine rewinds by
// itself. The second run logs three events and not four, because nothing is loaded again.
TEST_F(EngineTest, EndOfStreamThenStoppedAndPlayableAgain) {
    engine->setFileName(MediaPath("short.wav").string());
    engine->play();
    ASSERT_TRUE(queue.pumpUntil([this] { return events.size() >= 4; }));
    EXPECT_EQ(events, (std::vector<std::string>{"6>0", "0>2", "end 0", "2>0"}));
    EXPECT_EQ(engine->playState(), MediaEngine::kStopped);
    EXPECT_NEAR(engine->currentPosition(), 0.0, 0.01);

    events.clear();
    engine->play();
    ASSERT_TRUE(queue.pumpUntil([this] { return events.size() >= 3; }));
    EXPECT_EQ(events, (std::vector<std::string>{"0>2", "end 0", "2>0"}));
}

// Work already queued must not reach observers once its media has been replaced or the engine
// destroyed.
TEST_F(EngineTest, EventsOfReplacedMediaAndOfADestroyedEngineAreDropped) {
    engine->setAutoStart(true);
    engine->setFileName(MediaPath("short.wav").string());
    // The file lasts 0.5 s, so its end has passed well before the sleep is over.
    std::this_thread::sleep_for(900ms);  // ends unseen: nothing pumps meanwhile
    engine->setAutoStart(false);
    engine->setFileName(MediaPath("tone.wav").string());
    queue.pumpFor(200ms);
    // The state changes still arrive, but no "end 0" for the replaced file. The engine had not yet
    // handled that end, so it closes the old file from playing, hence "2>6".
    EXPECT_EQ(events, (std::vector<std::string>{"6>2", "2>6", "6>0"}));
    EXPECT_EQ(engine->playState(), MediaEngine::kStopped);

    engine->setAutoStart(true);
    engine->setFileName(MediaPath("short.wav").string());
    std::this_thread::sleep_for(900ms);
    // Destroyed with its events still queued. The pump below then runs that queue with no engine
    // left.
    engine.reset();
    events.clear();
    queue.pumpFor(100ms);
    EXPECT_TRUE(events.empty());
}

// setBeforeLoad chooses whether the rate is set on the closed engine, and must survive the load,
// or on a file that is already loaded.
struct RateCase {
    const char* name;
    bool setBeforeLoad;
};

// Double speed halves what is heard and keeps the pitch.
TEST_F(EngineTest, RateChangesLengthButNotPitch) {
    for (const RateCase c : {RateCase{"closed", true}, RateCase{"paused", false}}) {
        SCOPED_TRACE(c.name);
        captureOutput();
        if (c.setBeforeLoad) engine->setRate(2.0);
        engine->setFileName(MediaPath("tone.wav").string());
        if (!c.setBeforeLoad) engine->setRate(2.0);
        EXPECT_EQ(engine->rate(), 2.0);
        const Heard h = playToEnd();
        // Two seconds of tone at double speed leave one second in the capture. Plain faster
        // playback would also raise the tone to 880 Hz; the check below allows about 427 to 453.
        EXPECT_NEAR(h.seconds, 1.0, 0.1);
        EXPECT_NEAR(h.frequency, 440.0, 440.0 * 0.03);
    }
}

// At speed 1 the pitch keeper is out of the path; a change while playing takes it in and
// out again, going on from where the track was, in the same state.
TEST_F(EngineTest, RateChangedWhilePlayingGoesOnFromThePosition) {
    capture = MediaPath("capture-live-rate.raw");
    // The sink keeps real time, because the test changes the rate at moments of playback. With
    // append=true, opening the file again adds to it instead of emptying it, so sound written
    // before a rate change is kept if the sink restarts.
    makeEngine(
            "audioconvert ! audioresample ! "
            "audio/x-raw,format=S16LE,rate=44100,channels=2,layout=interleaved ! "
            "filesink sync=true append=true location=" +
            capture.string());
    ends = engine->onEndOfStream.connect([this](std::int32_t) {
        heard = Analyse(capture, 0.1);
        events.push_back("end");
    });
    engine->setFileName(MediaPath("tone.wav").string());
    engine->play();
    queue.pumpFor(500ms);
    const double first = engine->currentPosition();
    engine->setRate(2.0);
    EXPECT_EQ(engine->playState(), MediaEngine::kPlaying);
    EXPECT_NEAR(engine->currentPosition(), first, 0.1);
    queue.pumpFor(250ms);
    const double second = engine->currentPosition();
    // 250 ms at double speed cover about 0.5 s of the track. At normal speed they would cover
    // 0.25, which is below the 0.3 asked for.
    EXPECT_GT(second, first + 0.3) << "double speed";
    engine->setRate(1.0);
    EXPECT_NEAR(engine->currentPosition(), second, 0.1);
    // For example, with first at 0.5 and second at 1.0, the capture should last 0.5 + 0.25 + 1.0 =
    // 1.75 s.
    ASSERT_TRUE(queue.pumpUntil([this] { return ended(); }));
    // Samples heard: the first part at 1x, the middle at 2x, the rest at 1x again.
    EXPECT_NEAR(heard.seconds, first + (second - first) / 2 + (2.0 - second), 0.15);
    EXPECT_NEAR(heard.frequency, 440.0, 440.0 * 0.03);
}

// The fixture overrides volume and auto start, so the defaults need an engine of their own. Its
// poster drops the callbacks, which is enough here as only getters are read.
TEST(EngineDefaults, StartQuietAsTheVolumeBarAndWithoutAutoStart) {
    PipelineEngine engine([](std::function<void()>) {}, "fakesink", gst::PlaybackPipeline::Maker());
    EXPECT_EQ(engine.volume(), -275);
    EXPECT_FALSE(engine.autoStart());
    EXPECT_EQ(engine.playState(), MediaEngine::kClosed);
}

// The integers lie one step outside the accepted range: volume goes from -10000 to 0, balance from
// -10000 to 10000. A rejected value must throw and leave the property as it was.
TEST_F(EngineTest, OutOfRangeValuesThrowAndKeepTheOldValue) {
    for (double r : {0.0, -1.0, 100.0, std::nan("")})
        EXPECT_THROW(engine->setRate(r), AppError) << r;
    EXPECT_EQ(engine->rate(), 1.0);
    for (int v : {1, -10001}) EXPECT_THROW(engine->setVolume(v), AppError) << v;
    EXPECT_EQ(engine->volume(), 0);  // as the fixture set it
    for (int b : {10001, -10001}) EXPECT_THROW(engine->setBalance(b), AppError) << b;
    EXPECT_EQ(engine->balance(), 0);
    // The loop above has already shown that 0.0 throws; this call looks at the error itself, which
    // must carry the invalid property number and name the property.
    try {
        engine->setRate(0.0);
    } catch (const AppError& e) {
        EXPECT_EQ(e.number(), runtime_error_number::kInvalidPropertyValue);
        EXPECT_NE(e.description().find("Rate"), std::string::npos);
    }
}

// When the settings are applied: before any load, after the load while stopped, or on one load
// with a second one following.
enum class When { Closed, Paused, BeforeReload };

struct LevelCase {
    const char* name;
    When when;
    std::int32_t volume;
    std::int32_t balance;
    bool mute;
    double leftDb;
    double rightDb;
};

// Volume and balance in hundredths of a dB, as heard; mute silences without touching Volume.
TEST_F(EngineTest, VolumeBalanceAndMuteAreHeard) {
    // Balance lowers the opposite side and leaves the other alone: 1800 takes 18 dB off the left.
    // It adds to the volume, so -275 with balance 600 gives -2.75 - 6 = -8.75 dB on the left and
    // -2.75 on the right.
    const LevelCase cases[] = {
            {"volume paused", When::Paused, -600, 0, false, -6.0, -6.0},
            {"balance right", When::Paused, 0, 1800, false, -18.0, 0.0},
            {"balance left", When::Paused, 0, -1800, false, 0.0, -18.0},
            {"both set closed", When::Closed, -275, 600, false, -8.75, -2.75},
            {"kept over a new load", When::BeforeReload, -1000, -300, false, -10.0, -13.0},
            {"mute", When::Paused, -600, 0, true, -200.0, -200.0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        captureOutput();
        auto apply = [&] {
            engine->setVolume(c.volume);
            engine->setBalance(c.balance);
            engine->setMute(c.mute);
        };
        if (c.when == When::Closed) apply();
        engine->setFileName(MediaPath("tone.wav").string());
        // Sets the values on a first load and then loads again, so what is heard shows that they
        // outlast a change of file.
        if (c.when == When::BeforeReload) {
            apply();
            engine->setFileName(MediaPath("tone.wav").string());
        }
        if (c.when == When::Paused) apply();  // loaded and stopped: prerolled, the pipeline paused
        EXPECT_EQ(engine->volume(), c.volume);
        EXPECT_EQ(engine->mute(), c.mute);
        const Heard h = playToEnd();
        if (c.mute) {
            // The -200 in the table is not compared; a muted channel passes with any level below
            // -90 dB.
            EXPECT_LT(h.leftDb, -90.0);
            EXPECT_LT(h.rightDb, -90.0);
        } else {
            EXPECT_NEAR(h.leftDb, c.leftDb, 0.3);
            EXPECT_NEAR(h.rightDb, c.rightDb, 0.3);
        }
    }
}

// A balance moved while the track plays is heard at once, and so is its return to the
// centre (where the balance element lets the sound through untouched); a mono track is
// spread to both sides either way.
TEST_F(EngineTest, BalanceMovedWhilePlayingIsHeardAtOnce) {
    // Lives outside the loop because the observer keeps a reference to it and stays connected
    // after a pass has ended.
    bool done = false;
    for (const char* file : {"tone.wav", "mono.wav"}) {
        SCOPED_TRACE(file);
        capture = MediaPath(std::string("capture-live-balance-") + file + ".raw");
        // The sink keeps real time, so what has been written follows the playing position, and
        // positions read from the engine can serve as times in the capture.
        makeEngine(
                "audioconvert ! audioresample ! "
                "audio/x-raw,format=S16LE,rate=44100,channels=2,layout=interleaved ! "
                "filesink sync=true location=" +
                capture.string());
        done = false;
        ends = engine->onEndOfStream.connect([&done](std::int32_t) { done = true; });
        engine->setFileName(MediaPath(file).string());
        engine->play();
        queue.pumpFor(500ms);
        // Read before the balance changes, so it marks the last moment known to have the old
        // setting.
        const double moved = engine->currentPosition();
        engine->setBalance(1800);
        queue.pumpFor(500ms);
        const double centred = engine->currentPosition();
        engine->setBalance(0);
        ASSERT_TRUE(queue.pumpUntil([&done] { return done; }));
        // What was written before each change, and after it with a buffer's margin.
        const Heard before = Analyse(capture, 0.05, moved - 0.05);
        const Heard right = Analyse(capture, moved + 0.1, centred - 0.05);
        const Heard after = Analyse(capture, centred + 0.1);
        for (const Heard& h : {before, after}) {
            EXPECT_NEAR(h.leftDb, 0.0, 0.3);
            EXPECT_NEAR(h.rightDb, 0.0, 0.3);
            EXPECT_NEAR(h.frequency, 440.0, 440.0 * 0.03);
        }
        // Volume is at full level, so the balance of 1800 alone accounts for the 18 dB. For
        // mono.wav, 0 dB on the right and in the parts around it also shows the single channel
        // reaching both sides at full level.
        EXPECT_NEAR(right.leftDb, -18.0, 0.3);
        EXPECT_NEAR(right.rightDb, 0.0, 0.3);
        EXPECT_NEAR(right.frequency, 440.0, 440.0 * 0.03);
        // The seconds count the whole capture, not just the window that was analysed, so this
        // covers both changes.
        EXPECT_NEAR(before.seconds, 2.0, 0.05);  // nothing lost or doubled
    }
}

// make puts the unplayable file at the given path, or nothing at all for the missing one.
struct BadFile {
    const char* name;
    std::function<void(const fs::path&)> make;
};

// A linear congruential generator with a fixed seed gives the same bytes on each run, so a failure
// can be repeated. Bits 16 to 23 are used because the low bits of such a generator repeat quickly.
std::string RandomBytes(size_t n) {
    std::string s(n, '\0');
    unsigned x = 12345;
    for (char& c : s) {
        x = x * 1103515245u + 12345u;
        c = char(x >> 16);
    }
    return s;
}

// Returns fewer than n bytes if the file is shorter: gcount tells how many were read, and the
// resize drops the zero filling.
std::string FirstBytes(const fs::path& path, size_t n) {
    std::ifstream in(path, std::ios::binary);
    std::string s(n, '\0');
    in.read(s.data(), std::streamsize(n));
    s.resize(size_t(in.gcount()));
    return s;
}

// A file that cannot be played throws words of its own, soon, and leaves nothing loaded;
// the engine stays usable afterwards.
TEST_F(EngineTest, BadFilesThrowAndLeaveTheEngineClosed) {
    // The inner lambda keeps its own copy of the bytes, since it runs later, in the loop, when the
    // argument is gone.
    auto bytes = [](std::string b) { return [b](const fs::path& p) { WriteBytes(p, b); }; };
    // The cut WAV ends after the 12 bytes of the RIFF header and 8 of the first chunk's heading,
    // before any format data. The last case is a directory with the name of a song.
    const BadFile cases[] = {
            {"missing.mp3", [](const fs::path&) {}},
            {"empty.mp3", bytes("")},
            {"cut.wav", bytes(FirstBytes(MediaPath("tone.wav"), 20))},
            {"cut.wma", bytes(FirstBytes(MediaPath("tone.wma"), 300))},
            {"random.mp3", bytes(RandomBytes(20000))},
            {"random.wav", bytes(RandomBytes(20000))},
            {"random.wma", bytes(RandomBytes(20000))},
            {"random.mid", bytes(RandomBytes(20000))},
            {"text.mp3", bytes("These are the words of a song, not its sound.\n")},
            {"x.mp3", [](const fs::path& p) { fs::create_directory(p); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const fs::path path = MediaPath(c.name);
        c.make(path);
        // A good file is loaded first, so the checks below show that a failed load also lets go of
        // the track that was there.
        engine->setFileName(MediaPath("tone.wav").string());
        const auto started = Clock::now();
        try {
            engine->setFileName(path.string());
            // Records the failure without leaving the test, so the remaining files are still
            // tried.
            ADD_FAILURE() << "loaded";
        } catch (const AppError& e) {
            std::cout << "[ error   ] " << c.name << ": " << e.source() << " " << e.number() << ": "
                      << e.description() << '\n';
            EXPECT_FALSE(e.source().empty());
            EXPECT_NE(e.description().find(path.string()), std::string::npos);
            // The message has to say more than the path: over ten characters besides it.
            EXPECT_GT(e.description().size(), path.string().size() + 10);
        }
        EXPECT_LT(Clock::now() - started, 2s);
        EXPECT_EQ(engine->playState(), MediaEngine::kClosed);
        EXPECT_EQ(engine->fileName(), "");
        EXPECT_EQ(engine->duration(), 0.0);
    }
    engine->setFileName(MediaPath("tone.wav").string());
    EXPECT_EQ(engine->playState(), MediaEngine::kStopped);
}

// Hides every MP3 decoder for the lifetime of the guard.
class HiddenDecoders {
public:
    // The caps decide which decoders are hidden. Rank NONE as the minimum lists decoders of any
    // rank, and FALSE in the filter accepts those whose input merely overlaps the caps. At rank
    // NONE, automatic plugging passes an element over.
    explicit HiddenDecoders(const char* caps) {
        GstCaps* c = gst_caps_from_string(caps);
        GList* all = gst_element_factory_list_get_elements(GST_ELEMENT_FACTORY_TYPE_DECODER,
                                                           GST_RANK_NONE);
        GList* fit = gst_element_factory_list_filter(all, c, GST_PAD_SINK, FALSE);
        for (GList* l = fit; l; l = l->next) {
            auto* f = GST_PLUGIN_FEATURE(l->data);
            // Takes a reference of its own, because the lists freed below give theirs up, and
            // reads the rank before the next call overwrites it.
            hidden_.emplace_back(GST_PLUGIN_FEATURE(gst_object_ref(f)),
                                 gst_plugin_feature_get_rank(f));
            gst_plugin_feature_set_rank(f, GST_RANK_NONE);
        }
        gst_plugin_feature_list_free(fit);
        gst_plugin_feature_list_free(all);
        gst_caps_unref(c);
    }

    // Ranks belong to the registry that the whole process shares. Without putting them back, later
    // tests would find no decoder for these caps.
    ~HiddenDecoders() {
        for (auto& [f, rank] : hidden_) {
            gst_plugin_feature_set_rank(f, rank);
            gst_object_unref(f);
        }
    }

    size_t count() const { return hidden_.size(); }

private:
    std::vector<std::pair<GstPluginFeature*, guint>> hidden_;
};

TEST_F(EngineTest, AMissingPluginIsNamed) {
    HiddenDecoders hidden("audio/mpeg,mpegversion=(int)1,layer=(int)3");
    // Makes sure that something was hidden, so that the error below comes from the missing decoder
    // and not from caps that match nothing.
    ASSERT_GT(hidden.count(), 0u);
    makeEngine("fakesink");  // a new pipeline reads the registry afresh
    try {
        engine->setFileName(MediaPath("tone.mp3").string());
        // FAIL returns from the test, and the guard's destructor still restores the ranks.
        FAIL() << "loaded without a decoder";
    } catch (const AppError& e) {
        std::cout << "[ error   ] " << e.source() << " " << e.number() << ": " << e.description()
                  << '\n';
        EXPECT_NE(e.description().find("MP3"), std::string::npos);
    }
    EXPECT_EQ(engine->playState(), MediaEngine::kClosed);
}

// With no sound server or device the system output must fail loudly, not play into nothing.
TEST_F(EngineTest, NoSoundOutputIsAnError) {
    if (fs::exists("/dev/snd")) GTEST_SKIP() << "this machine has a sound card";
    const char* old = std::getenv("PULSE_SERVER");
    // Copied at once, since the setenv below may invalidate the pointer that getenv returned.
    const std::string saved = old ? old : "";
    setenv("PULSE_SERVER", "unix:/nonexistent/quavero-test", 1);
    engine = std::make_unique<PipelineEngine>(queue.poster(), std::string(),
                                              gst::PlaybackPipeline::Maker());
    try {
        engine->setFileName(MediaPath("tone.wav").string());
        ADD_FAILURE() << "loaded without a sound output";
    } catch (const AppError& e) {
        std::cout << "[ error   ] " << e.source() << " " << e.number() << ": " << e.description()
                  << '\n';
        EXPECT_NE(e.description().find("sound output"), std::string::npos);
    }
    EXPECT_EQ(engine->playState(), MediaEngine::kClosed);
    // The environment is shared by the whole process, so later tests need the old value back. Here
    // old only tells whether the variable was set; its text comes from the copy.
    if (old) setenv("PULSE_SERVER", saved.c_str(), 1);
    else unsetenv("PULSE_SERVER");
}

// The program's engine loads its pipeline from the playback module with the first file: the
// module plays, its failures reach the program as the error report's own, and a module that
// is not there fails the load in words and leaves the engine as it was.
TEST(EngineModule, PlaysFromTheModuleAndReportsItsFailures) {
    UiQueue queue;
    PipelineEngine engine(queue.poster(), "fakesink sync=true",
                          ModulePipelines(QUAVERO_PLAYBACK_MODULE));
    bool ended = false;
    const Connection ends = engine.onEndOfStream.connect([&ended](std::int32_t) { ended = true; });
    // The failing file comes first, so that the good one after it shows the same engine and module
    // still working.
    WriteBytes(MediaPath("module-random.wav"), RandomBytes(20000));
    EXPECT_THROW(engine.setFileName(MediaPath("module-random.wav").string()), AppError);
    EXPECT_EQ(engine.playState(), MediaEngine::kClosed);
    engine.setFileName(MediaPath("short.wav").string());
    EXPECT_NEAR(engine.duration(), 0.5, 0.05);
    engine.play();
    EXPECT_TRUE(queue.pumpUntil([&ended] { return ended; }));
}

// Settings made before the first load must be kept through the failures, and the engine must stay
// closed with no file name.
TEST(EngineModule, AMissingModuleFailsTheLoadAndLeavesTheEngineClosed) {
    UiQueue queue;
    PipelineEngine engine(queue.poster(), "fakesink",
                          ModulePipelines("/nonexistent/quavero-gstreamer.so"));
    // Nothing before the first file needs the module.
    engine.setVolume(-500);
    engine.setBalance(300);
    engine.setRate(2.0);
    // The second attempt has to fail with the same message as the first, so a failed load of the
    // module leaves nothing behind that changes the next one.
    for (int attempt = 0; attempt < 2; ++attempt) {
        try {
            engine.setFileName(MediaPath("tone.wav").string());
            ADD_FAILURE() << "loaded without the module";
        } catch (const AppError& e) {
            EXPECT_EQ(e.source(), "GStreamer (core)");
            // Searching backwards from index 0 can match only at the very start, so this tests for
            // a prefix. The message may go on after the path, for instance with the loader's
            // reason.
            EXPECT_EQ(e.description().rfind("The playback module could not be loaded: "
                                            "/nonexistent/quavero-gstreamer.so",
                                            0),
                      0u)
                    << e.description();
        }
        EXPECT_EQ(engine.playState(), MediaEngine::kClosed);
        EXPECT_EQ(engine.fileName(), "");
    }
    EXPECT_EQ(engine.volume(), -500);
    EXPECT_EQ(engine.balance(), 300);
    EXPECT_EQ(engine.rate(), 2.0);
}

}  // namespace
}  // namespace quavero
