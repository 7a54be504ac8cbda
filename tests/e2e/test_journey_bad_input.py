"""Broken media files in the window: one chosen in the file dialog and one double-clicked in
the playlist each bring the error report, and the window goes on working afterwards.

python3 test_journey_bad_input.py --binary PATH --assets DIR
"""

import os

import harness

CLIENT_HEIGHT = 198
LIST_FIRST_ROW = (304 + 60, 32 + 9)   # inside lstPlaylist, first row
ROW_HEIGHT = 15
HEARD_DB = -40.0


def error_report(ctx, app, main, name):
    """Waits for the error report (a box titled like the main window), keeps its picture and
    answers OK."""
    box = harness.wait_other_window(app, "Quavero", [main])
    x, y, width, height = harness.geometry(box)
    ctx.check(width > 100 and height > 50, f"the {name} error report is shown ({width}x{height})")
    harness.shoot(ctx, f"error-report-{name}.png", box)
    harness.key(box, "Return")
    harness.wait_window_gone(box)


def plays(ctx, name):
    path = harness.record(1.0, ctx.artifacts / f"bad-input-{name}.wav")
    return harness.heard(path, HEARD_DB)[2]


def test(ctx):
    with ctx.app() as app:
        good = harness.make_sine_wav(app.tmp / "good.wav", seconds=10, freq=440)
        broken = app.tmp / "broken.mp3"
        broken.write_bytes(b"ID3\x03\x00\x00\x00\x00\x00\x10" + os.urandom(20000))
        truncated = app.tmp / "truncated.wav"
        truncated.write_bytes(good.read_bytes()[:30])
        # Auto-play on: a file that loads plays at once; nothing asked on open.
        app.file("options.dat").write_bytes(b" 1 \r\n 0 \r\n 0 \r\n")
        app.file("playlist.dat").write_bytes(f"{truncated}\r\n{good}\r\n".encode())
        app.start()
        main = app.wait_window("Quavero")
        harness.wait_painted(main)
        top = harness.client_top(main, CLIENT_HEIGHT)

        harness.key(main, "ctrl+o")
        harness.choose_file(app, "Select Media File", broken)
        error_report(ctx, app, main, "dialog")
        ctx.check(not plays(ctx, "after-broken"), "nothing plays after the broken file")

        harness.key(main, "ctrl+o")
        harness.choose_file(app, "Select Media File", good)
        ctx.check(plays(ctx, "good-after-broken"), "a good file opened next plays")

        harness.double_click(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1])
        error_report(ctx, app, main, "playlist")
        harness.double_click(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1] + ROW_HEIGHT)
        harness.wait_sink(loud=True, threshold=HEARD_DB)
        ctx.check(plays(ctx, "playlist-good"), "the good playlist entry then plays")
        ctx.check(app.file("playlist.dat").read_bytes() ==
                  f"{truncated}\r\n{good}\r\n".encode(), "playlist.dat is untouched")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
