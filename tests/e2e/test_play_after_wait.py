"""Open a track with auto-play off, leave it a few seconds, press Play: it is heard at once.
A stream the sound server had held paused since the open used to start as late as it had
waited, so a stopped track now holds no stream until Play.

python3 test_play_after_wait.py --binary PATH --assets DIR   (under ./test's services)
"""

import time

import harness

HEARD_DB = -40.0


def test(ctx):
    with ctx.app() as app:
        track = harness.make_sine_wav(app.tmp / "wait.wav", seconds=20)
        app.start()
        main = app.wait_window("Quavero")
        harness.key(main, "ctrl+o")
        harness.choose_file(app, "Select Media File", track)
        for wait in (3.0,):
            time.sleep(wait)   # the track lies open this long: the case under test
            harness.key(main, "F2")
            path = harness.record(1.0, ctx.artifacts / "play-after-wait.wav")
            left, right, loud = harness.heard(path, HEARD_DB)
            print(f"after {wait} s open: RMS {left:.1f} / {right:.1f} dB in the first second")
            ctx.check(loud, f"Play after the track lay open {wait} s is heard within a second")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
