// The sound server goes away while a track plays: the failure is told in words, the track
// is stopped, and Play works again once the server is back. Runs a private PulseAudio of its
// own with a silent sink.

#include "support/EngineSupport.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>
#include <csignal>
#include <cstdlib>

namespace quavero::test {
namespace {

using namespace std::chrono_literals;

// A PulseAudio server on a socket of its own, started and killed by the test.
class PrivateSoundServer {
public:
    explicit PrivateSoundServer(const TempDir& dir) : dir_(dir) {}
    ~PrivateSoundServer() { kill(); }

    bool start() {
        pid_ = ::fork();
        if (pid_ == 0) {
            ::setenv("HOME", dir_.path().c_str(), 1);
            ::setenv("XDG_RUNTIME_DIR", dir_.path().c_str(), 1);
            // No session bus: the test's own sound server holds its D-Bus name there.
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
            ::unsetenv("DISPLAY");
            const std::string socket =
                    "module-native-protocol-unix auth-anonymous=1 socket=" + socket_();
            ::execlp("pulseaudio", "pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1",
                     "--disallow-exit=yes", "--use-pid-file=no", "--realtime=no",
                     "--high-priority=no", "-L", "module-null-sink sink_name=null", "-L",
                     socket.c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        // Ready once its socket answers.
        const auto end = Clock::now() + 10s;
        while (Clock::now() < end) {
            const std::string probe =
                    "PULSE_SERVER=unix:" + socket_() + " pactl info >/dev/null 2>&1";
            if (std::system(probe.c_str()) == 0) return true;
            std::this_thread::sleep_for(50ms);
        }
        return false;
    }
    void kill() {
        if (pid_ <= 0) return;
        ::kill(pid_, SIGKILL);
        ::waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::string address() const { return "unix:" + socket_(); }

private:
    std::string socket_() const { return dir_.file("native"); }
    const TempDir& dir_;
    pid_t pid_ = -1;
};

bool Have(const char* program) {
    return std::system((std::string("command -v ") + program + " >/dev/null").c_str()) == 0;
}

TEST(SoundServer, LostWhilePlayingIsReportedAndPlayWorksWhenItIsBack) {
    if (!Have("pulseaudio") || !Have("pactl")) GTEST_SKIP() << "no PulseAudio here";
    gst_init(nullptr, nullptr);
    TempDir dir;
    PrivateSoundServer server(dir);
    ASSERT_TRUE(server.start());
    ::setenv("PULSE_SERVER", server.address().c_str(), 1);

    ASSERT_TRUE(EncodeTone(20.0, "wavenc", dir.file("tone.wav")));
    UiQueue queue;
    PipelineEngine engine(queue.poster(), {},
                          gst::PlaybackPipeline::Maker());  // the system's sound output
    std::vector<std::string> errors;
    const Connection failures = engine.onError.connect([&](const AppError& e) {
        errors.push_back(e.source() + " " + std::to_string(e.number()) + ": " + e.description());
    });
    engine.setFileName(dir.file("tone.wav"));
    engine.play();
    ASSERT_TRUE(queue.pumpUntil([&] { return engine.currentPosition() > 0.3; }));

    server.kill();
    ASSERT_TRUE(queue.pumpUntil([&] { return !errors.empty(); }, 10s))
            << "no report after the sound server went away";
    EXPECT_NE(errors[0].find("tone.wav"), std::string::npos) << errors[0];
    EXPECT_EQ(engine.playState(), MediaEngine::kStopped);
    EXPECT_EQ(engine.fileName(), dir.file("tone.wav"));

    // Still gone: Play says so.
    EXPECT_THROW(engine.play(), AppError);
    EXPECT_EQ(engine.playState(), MediaEngine::kStopped);

    ASSERT_TRUE(server.start());
    engine.play();
    EXPECT_EQ(engine.playState(), MediaEngine::kPlaying);
    ASSERT_TRUE(queue.pumpUntil([&] { return engine.currentPosition() > 0.3; }));
    EXPECT_EQ(errors.size(), 1u);
}

}  // namespace
}  // namespace quavero::test
