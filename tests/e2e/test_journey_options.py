"""Options: tick all three boxes, close the window by its title bar's close button, find the
15 bytes in options.dat; then a file opened from the dialog plays at once, asks for lyrics and
joins the playlist.

python3 test_journey_options.py --binary PATH --assets DIR
"""


import harness

OPTIONS_BOXES = {"chkAuto": (20, 64), "chkLyrics": (170, 68), "chkPlaylist": (20, 136)}
ALL_ON = b" 1 \r\n 1 \r\n 1 \r\n"
HEARD_DB = -40.0


def open_options_window(app, main):
    # Tools, then up to its last item (the Options submenu), into it, Set Options.
    harness.menu(main, "alt+t", "Up", "Right", "Return")
    return app.wait_window("Options", timeout=10)


def test(ctx):
    with ctx.app() as app:
        track = harness.make_sine_wav(app.tmp / "auto play.wav", seconds=10, freq=440)
        app.start()
        main = app.wait_window("Quavero")
        harness.wait_painted(main)

        options = open_options_window(app, main)
        (cx, cy), (sx, sy) = harness.frame_centre(options)
        ctx.check(abs(cx - sx) <= 1 and abs(cy - sy) <= 1,
                  f"the Options window with its frame is centred ({cx}, {cy})")
        for name in ("chkAuto", "chkLyrics", "chkPlaylist"):
            harness.click(options, *OPTIONS_BOXES[name])
            harness.wait_painted(options)
        harness.shoot(ctx, "options-window.png", options)
        # Closing by the title bar saves, as Save and Close does.
        harness.close_window(options)
        harness.wait_window_gone(options)
        saved = app.file("options.dat").read_bytes()
        ctx.check(saved == ALL_ON and len(saved) == 15,
                  f"options.dat is the 15 bytes of three flags on: {saved!r}")

        # The window reopens with the boxes as saved; closing it again changes nothing.
        options = open_options_window(app, main)
        harness.close_window(options)
        harness.wait_window_gone(options)
        ctx.check(app.file("options.dat").read_bytes() == ALL_ON, "a second close keeps them")

        harness.key(main, "ctrl+o")
        harness.choose_file(app, "Select Media File", track)
        # The question comes while the track already plays.
        box = app.wait_window("Lyrics", timeout=10)
        path = harness.record(1.0, ctx.artifacts / "options-autoplay.wav")
        left, right, loud = harness.heard(path)
        print(f"while asked for lyrics: RMS {left:.1f} / {right:.1f} dB", flush=True)
        ctx.check(loud and abs(harness.rough_frequency(path) - 440) < 50,
                  "with auto-play on the opened file plays at once")
        harness.shoot(ctx, "lyrics-question.png", box)
        harness.key(box, "alt+n")
        harness.wait_window_gone(box)
        ctx.check(harness.find_windows("Lyrics Viewer") == [], "No opens no viewer")
        playlist = app.file("playlist.dat")
        ctx.check(playlist.exists() and playlist.read_bytes() == f"{track}\r\n".encode(),
                  "with auto-add on the file was added to playlist.dat: "
                  + (repr(playlist.read_bytes()) if playlist.exists() else "missing"))
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
