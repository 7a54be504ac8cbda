"""Open a track with auto-play off (the first start's options), tick Repeat with Ctrl+R, press
Play: the track is heard twice. The engine's report of the load arrives after the open has
enabled Repeat, and it used to grey Repeat out again, so Ctrl+R did nothing.

python3 test_repeat_after_open.py --binary PATH --assets DIR   (under ./test's services)
"""

import array
import time
import wave

import harness

TRACK_SECONDS = 1.0
WINDOW = 80   # 10 ms at 8 kHz
LOUD = 1000.0 ** 2 / 2


def heard_seconds(path):
    """How long the recording is loud, counted in 10 ms windows."""
    with wave.open(str(path)) as w:
        samples = array.array("h")
        samples.frombytes(w.readframes(w.getnframes()))
    loud = 0
    for start in range(0, len(samples) - WINDOW + 1, WINDOW):
        chunk = samples[start:start + WINDOW]
        loud += sum(x * x for x in chunk) / WINDOW > LOUD
    return loud * WINDOW / 8000


def test(ctx):
    with ctx.app() as app:
        track = harness.make_sine_wav(app.tmp / "once more.wav", seconds=TRACK_SECONDS)
        app.start()
        main = app.wait_window("Quavero")
        ctx.check(b" 0 " in app.file("options.dat").read_bytes().split(b"\r\n")[0],
                  "the first start leaves auto-play off")
        harness.key(main, "ctrl+o")
        harness.choose_file(app, "Select Media File", track)
        time.sleep(1.0)   # every report of the load has long arrived
        harness.key(main, "ctrl+r", "F2")
        path = harness.record(3.0, ctx.artifacts / "repeat-after-open.wav", rate=8000,
                              channels=1)
        seconds = heard_seconds(path)
        print(f"heard for {seconds:.2f} s of a {TRACK_SECONDS:g} s track", flush=True)
        ctx.check(abs(seconds - 2 * TRACK_SECONDS) < 0.3,
                  "Repeat ticked after the open: the track is heard twice")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
