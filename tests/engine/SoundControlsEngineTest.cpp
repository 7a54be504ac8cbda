// The sound controls of the main window on the real GStreamer adapter: the test moves the
// bar, the slider and the menu items, and measures what reached the output, captured raw.

#include "context/EngineFollowers.h"
#include "engine/PipelineEngine.h"
#include "support/EngineSupport.h"

#include <gst/gst.h>
#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <deque>
#include <mutex>
#include <thread>

namespace quavero::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

// Set once by the environment before the first test runs and only read by the tests, which name
// their files relative to it.
fs::path g_media;

class ToneEnvironment : public ::testing::Environment {
public:
    void SetUp() override {
        gst_init(nullptr, nullptr);
        // The process id in the name keeps test processes running at the same time out of each
        // other's folder.
        g_media = fs::temp_directory_path() / ("quavero-sound-" + std::to_string(::getpid()));
        fs::create_directories(g_media);
        ASSERT_TRUE(EncodeTone(1.0, kWavEncoder, (g_media / "one.wav").string()));
        ASSERT_TRUE(EncodeTone(4.0, kWavEncoder, (g_media / "four.wav").string()));
    }
    void TearDown() override {
        // With an error code passed in, a failed removal is ignored instead of throwing out of the
        // teardown.
        std::error_code ec;
        fs::remove_all(g_media, ec);
    }
};

// The variable exists for its initialiser, which registers the environment before main runs the
// tests. GoogleTest takes ownership of the pointer, so nothing here deletes it.
const auto* const g_tones = ::testing::AddGlobalTestEnvironment(new ToneEnvironment);

// The whole program on the real engine, its output captured into a raw file.
class SoundOnEngineTest : public ::testing::Test {
protected:
    void SetUp() override {
        capture = captureFolder.file("capture.raw");
        // With sync=false the sink writes buffers as they arrive instead of waiting for the clock,
        // so a track need not take its playing time.
        fx = std::make_unique<RealEngineApp>(
                "audioconvert ! audioresample ! "
                "audio/x-raw,format=S16LE,rate=44100,channels=2,layout=interleaved ! "
                "filesink sync=false location=" +
                capture);
        fx->dialogs.whileWaiting = nullptr;  // the dialogs answer at once
        fx->start();
        fx->engine.setAutoStart(false);
        // The capture is complete at the end of the stream, before anything rewinds it.
        ends = fx->engine.onEndOfStream.connect(
                [this](std::int32_t) {
                    heard = Analyse(capture, 0.1);
                    ended = true;
                },
                kBeforeEveryFollower);
    }
    void TearDown() override { fx.reset(); }
    FrmMain& f() { return fx->main(); }
    // The assertion returns only from this helper. A failed open marks the test as failed, but the
    // caller's next lines still run.
    void open(const std::string& name) {
        fx->dialogs.willChoose((g_media / name).string());
        f().mnuFileOpen.click();
        ASSERT_EQ(fx->engine.playState(), MediaEngine::kStopped);
    }
    Heard playToEnd() {
        // Cleared before Play, because an earlier run leaves it true and the wait would then end
        // at once with the old measurement.
        ended = false;
        f().mnuPlayPlay.click();
        EXPECT_TRUE(fx->queue.pumpUntil([this] { return ended; }));
        EXPECT_TRUE(fx->dialogs.errorReports().empty());
        return heard;
    }

    TempDir captureFolder;
    std::string capture;
    std::unique_ptr<RealEngineApp> fx;
    Connection ends;
    Heard heard;
    bool ended = false;
};

TEST_F(SoundOnEngineTest, TheBarsEndsAreTenDecibelsApart) {
    open("one.wav");
    f().vscVolume.userScroll(0);
    const Heard loudest = playToEnd();
    open("one.wav");
    // The bar counts hundredths of a decibel: -1000 is -10 dB, hence the difference of 10.0
    // expected below.
    f().vscVolume.userScroll(-1000);
    const Heard quietest = playToEnd();
    EXPECT_NEAR(loudest.leftDb, 0.0, 0.5);
    EXPECT_NEAR(loudest.rightDb, 0.0, 0.5);
    EXPECT_NEAR(loudest.leftDb - quietest.leftDb, 10.0, 0.5);
    EXPECT_NEAR(loudest.rightDb - quietest.rightDb, 10.0, 0.5);
}

TEST_F(SoundOnEngineTest, StartsAtTheBarsVolumeAndStepsAreHeard) {
    open("one.wav");
    // The bar starts at -275, which is -2.75 dB.
    EXPECT_NEAR(playToEnd().leftDb, -2.75, 0.5);
    open("one.wav");
    for (int i = 0; i < 15; ++i) f().mnuPlayVolumeDown.click();  // -275 - 225 = -500
    const Heard h = playToEnd();
    EXPECT_NEAR(h.leftDb, -5.0, 0.5);
    EXPECT_NEAR(h.rightDb, -5.0, 0.5);
}

TEST_F(SoundOnEngineTest, BalanceRightLowersOnlyTheLeftChannel) {
    // Set before the file is opened, so the level also has to carry over into the new track.
    f().vscVolume.userScroll(0);
    open("one.wav");
    // 1800 hundredths take 18 dB off the left channel and leave the right at full level.
    f().sldBalance.userScroll(1800);
    const Heard h = playToEnd();
    EXPECT_NEAR(h.rightDb, 0.0, 0.5);
    EXPECT_NEAR(h.leftDb, -18.0, 0.5);
}

TEST_F(SoundOnEngineTest, MuteIsSilentAndUnmuteRestoresTheVolume) {
    open("one.wav");
    f().mnuPlayMute.click();
    const Heard muted = playToEnd();
    // Silence has no finite decibel level, so the check is an upper bound and not a near value.
    EXPECT_LT(muted.leftDb, -90.0);
    EXPECT_LT(muted.rightDb, -90.0);
    open("one.wav");
    // Mute outlasts the second open, so this click turns it off.
    f().mnuPlayMute.click();
    EXPECT_NEAR(playToEnd().leftDb, -2.75, 0.5);
}

TEST_F(SoundOnEngineTest, DoubleSpeedPlaysFourSecondsInTwoAtTheSamePitch) {
    open("four.wav");
    f().mnuPlaySpeedDouble.click();
    const Heard h = playToEnd();
    EXPECT_NEAR(h.seconds, 2.0, 0.15);
    // The tolerance is about 13 Hz; speeding up by plain resampling would give 880 Hz and fail.
    EXPECT_NEAR(h.frequency, 440.0, 440.0 * 0.03);
}

}  // namespace
}  // namespace quavero::test
