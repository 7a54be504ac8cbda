"""First run in an empty AppFolder: the main window, the files it writes, open, play and stop.

python3 test_first_run.py --binary PATH --assets DIR
"""

import os

import harness

CLIENT_WIDTH, CLIENT_HEIGHT = 529, 198   # 7935 x 2970 layout units
FIRST_OPTIONS = b" 0 \r\n 0 \r\n 0 \r\n"
HEARD_DB = -40.0    # the test tone is at -9 dB; anything near it is clearly heard
SILENT_DB = -70.0


def test(ctx):
    with ctx.app() as app:
        tone = harness.make_sine_wav(app.tmp / "sine-440.wav")
        app.start()
        main = app.wait_window("Quavero")

        # Centred on the screen by its outer size: the frame the window manager drew
        # around the client area and the menu bar above it.
        check_size(ctx, main)
        left, right, top_frame, bottom = harness.frame_extents(main)
        ctx.check(top_frame > 0,
                  f"the window manager framed the window {(left, right, top_frame, bottom)}")
        check_centred(ctx, main)

        options = app.file("options.dat")
        try:
            harness.wait_until(options.exists, 5, what="options.dat")
        except harness.HarnessError:
            pass
        ctx.check(options.exists() and options.read_bytes() == FIRST_OPTIONS,
                  "options.dat holds the three flags off: "
                  + (repr(options.read_bytes()) if options.exists() else "missing"))
        ctx.check(not app.file("playlist.dat").exists(), "no playlist.dat is created")
        # The start state as seen: the Plain window colour, no file, and the three picture
        # buttons showing their built-in pictures until a file is opened.
        top = harness.geometry(main)[3] - CLIENT_HEIGHT
        start = harness.shoot(ctx, "main-window-start.png", main,
                              until=lambda p: harness.pixel(p, 4, top + 4) == (239, 239, 239))
        ctx.check(harness.pixel(start, 4, top + 4) == (239, 239, 239),
                  f"the window has the plain colour {harness.pixel(start, 4, top + 4)}")
        builtin = ctx.assets / "builtin"
        for name, left in (("formPlay", 24), ("formPause", 104), ("formStop", 184)):
            wrong = harness.differing_pixels(start, (left, top + 8, 67, 58),
                                             builtin / f"{name}.png")
            ctx.check(wrong <= 20, f"the button at {left} shows {name}.png ({wrong} differ)")
        ctx.check(harness.window_title(main) == "Quavero", "the caption is Quavero")

        # Open a file through the dialog, as a user does: Ctrl+O, type the path, Return.
        harness.key(main, "ctrl+o")
        dialog = app.wait_window("Select Media File", timeout=10)
        harness.type_text(dialog, str(tone))
        harness.key(dialog, "Return")
        harness.wait_window_gone(dialog)

        def ready_look(path):
            return harness.differing_pixels(path, (24, top + 8, 67, 58),
                                            ctx.assets / "standardPlay.gif") <= 20
        ready = harness.shoot(ctx, "main-window-ready.png", main, docs=False, until=ready_look)
        for name, left in (("standardPlay", 24), ("standardPause_disabled", 104),
                           ("standardStop_disabled", 184)):
            wrong = harness.differing_pixels(ready, (left, top + 8, 67, 58),
                                             ctx.assets / f"{name}.gif")
            ctx.check(wrong <= 20, f"with the file open the button shows {name}.gif ({wrong})")

        harness.key(main, "F2")
        playing = harness.record(1.5, ctx.artifacts / "first-run-play.wav")
        left, right = harness.rms_db(playing)
        print(f"while playing: RMS {left:.1f} dB left, {right:.1f} dB right")
        ctx.check(left > HEARD_DB and right > HEARD_DB, "the tone is heard on both channels")
        if left > HEARD_DB:
            freq = harness.rough_frequency(playing)
            ctx.check(380 <= freq <= 500, f"what plays is the 440 Hz tone (about {freq} Hz)")

        harness.shoot(ctx, "main-window.png", main)
        harness.key(main, "F4")
        harness.wait_sink(loud=False, threshold=SILENT_DB)
        stopped = harness.record(1.0, ctx.artifacts / "first-run-stop.wav")
        left, right = harness.rms_db(stopped)
        print(f"after Stop: RMS {left} dB left, {right} dB right")
        ctx.check(left < SILENT_DB and right < SILENT_DB, "Stop silences the sound")
        app.check_alive()

    # Without a window manager there is no frame: the window itself is centred.
    bare = os.environ.get("QUAVERO_TEST_BARE_DISPLAY")
    ctx.check(bare is not None, "a display without a window manager is there")
    if bare:
        with harness.on_display(bare), ctx.app() as app:
            app.start()
            main = app.wait_window("Quavero")
            ctx.check(harness.frame_extents(main) == (0, 0, 0, 0), "no frame on the bare display")
            check_size(ctx, main)
            check_centred(ctx, main)


def check_size(ctx, main):
    _, _, width, height = harness.geometry(main)
    ctx.check(abs(width - CLIENT_WIDTH) <= 1, f"window width {width} is {CLIENT_WIDTH}")
    ctx.check(CLIENT_HEIGHT < height <= CLIENT_HEIGHT + 40,
              f"window height {height} is {CLIENT_HEIGHT} plus a menu bar")


def check_centred(ctx, main):
    print(f"main window with its frame at {harness.frame_geometry(main)}")
    (cx, cy), (sx, sy) = harness.frame_centre(main)
    ctx.check(abs(cx - sx) <= 1 and abs(cy - sy) <= 1,
              f"window centre ({cx}, {cy}) is the screen's ({sx}, {sy})")


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
