"""The playlist and the options in the real window: build the list with Add Item, double-click
an entry and hear it, let it end and hear the next one, set the options so that an opened file
joins the list, find both as saved after a restart, hear three tracks advance by themselves and
wrap, step with Back and Next, and remove an entry.

python3 test_playlist.py --binary PATH --assets DIR
"""


import harness

CLIENT_HEIGHT = 198                 # 2970 layout units
LIST_FIRST_ROW = (304 + 60, 32 + 9)  # inside lstPlaylist (4560, 480 units), first row
ROW_HEIGHT = 15                     # rows of the default font at 96 dpi
OPTIONS_BOXES = {"chkAuto": (20, 64), "chkLyrics": (170, 68), "chkPlaylist": (20, 136)}
OPTIONS_SAVE = (148, 220)
CMD_BACK = (7560 // 15 + 12, 960 // 15 + 12)
CMD_NEXT = (7560 // 15 + 12, 1320 // 15 + 12)
HEARD_DB = -40.0


def client_origin(wid):
    """The client area's top in window coordinates: the menu bar sits above it."""
    _, _, _, height = harness.geometry(wid)
    return height - CLIENT_HEIGHT


def double_click(wid, x, y):
    harness.focus(wid)
    harness.run(["xdotool", "mousemove", "--window", str(wid), str(x), str(y),
                 "click", "--repeat", "2", "--delay", "80", "1"], timeout=10)


def heard(ctx, name, seconds=1.2):
    """(loud enough on both channels, rough frequency) of what plays now."""
    path = harness.record(seconds, ctx.artifacts / name)
    left, right = harness.rms_db(path)
    freq = harness.rough_frequency(path) if left > HEARD_DB else 0
    print(f"{name}: RMS {left:.1f} / {right:.1f} dB, about {freq} Hz", flush=True)
    return left > HEARD_DB and right > HEARD_DB, freq


def near(freq, target):
    return abs(freq - target) <= 0.12 * target


def plays_tone(path, target):
    """Whether a recording is loud on both channels and near the target frequency."""
    left, right = harness.rms_db(path)
    return left > HEARD_DB and right > HEARD_DB and near(harness.rough_frequency(path), target)


def open_options_window(app, main):
    # Tools, then up to its last item (the Options submenu), into it, Set Options.
    harness.menu(main, "alt+t", "Up", "Right", "Return")
    return app.wait_window("Options", timeout=10)


def playlist_menu(main, ups):
    # File, then left round to Help, Tools and Playlist (Right would enter a submenu that is
    # the first enabled item of a menu); its items are walked up from the last.
    harness.menu(main, "alt+f")
    harness.submenu(main, "Left", "Left", "Left")
    harness.key(main, *(["Up"] * ups), "Return")


def add_item(app, main, path):
    playlist_menu(main, 3)   # Remove Item, Add Currently Playing Track, Add Item
    dialog = app.wait_window("Select Media File", timeout=10)
    harness.type_text(dialog, str(path))
    harness.key(dialog, "Return")
    harness.wait_window_gone(dialog)


def test(ctx):
    with ctx.app() as app:
        first = harness.make_sine_wav(app.tmp / "first, 440.wav", seconds=2.0, freq=440)
        second = harness.make_sine_wav(app.tmp / "second 660.wav", seconds=3.0, freq=660)
        third = harness.make_sine_wav(app.tmp / "third 550.wav", seconds=3.0, freq=550)

        app.start()
        main = app.wait_window("Quavero")
        harness.wait_painted(main)
        top = client_origin(main)

        # Playlist > Add Item, twice: each chosen file is appended and saved at once.
        add_item(app, main, first)
        harness.wait_file_bytes(app.file("playlist.dat"), f"{first}\r\n".encode())
        ctx.check(app.file("playlist.dat").read_bytes() == f"{first}\r\n".encode(),
                  "Add Item writes playlist.dat")
        add_item(app, main, second)
        harness.wait_file_bytes(app.file("playlist.dat"), f"{first}\r\n{second}\r\n".encode())
        ctx.check(app.file("playlist.dat").read_bytes() ==
                  f"{first}\r\n{second}\r\n".encode(), "a second Add Item appends")
        ctx.check(not heard(ctx, "playlist-added.wav", 0.5)[0], "adding plays nothing")

        # Double-click the first entry: it plays at once.
        double_click(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1])
        loud, freq = heard(ctx, "playlist-first.wav", 1.0)
        ctx.check(loud and near(freq, 440), "the double-clicked first entry is heard")

        # It ends after 2 s and the playlist goes on to the second.
        harness.wait_recording(lambda p: plays_tone(p, 660))
        loud, freq = heard(ctx, "playlist-second.wav", 1.2)
        ctx.check(loud and near(freq, 660), "at its end the next entry is heard")
        harness.shoot(ctx, "playlist-main.png", main, moving=harness.position_slider(main))

        # Options: auto-play and auto-add on, ask for lyrics off; saved on Save and Close.
        options = open_options_window(app, main)
        harness.screenshot("options-window.png", options, ctx.artifacts)
        for name in ("chkAuto", "chkPlaylist"):
            harness.click(options, *OPTIONS_BOXES[name])
            harness.wait_painted(options)
        harness.click(options, *OPTIONS_SAVE)
        harness.wait_window_gone(options)
        saved = app.file("options.dat").read_bytes()
        ctx.check(saved == b" 1 \r\n 0 \r\n 1 \r\n", f"options.dat as saved: {saved!r}")

        # A file opened from the dialog now plays at once and joins the playlist.
        harness.key(main, "ctrl+o")
        dialog = app.wait_window("Select Media File", timeout=10)
        harness.type_text(dialog, str(third))
        harness.key(dialog, "Return")
        harness.wait_window_gone(dialog)
        loud, freq = heard(ctx, "playlist-third.wav", 1.0)
        ctx.check(loud and near(freq, 550), "the opened file plays at once (auto-play)")
        expected = f"{first}\r\n{second}\r\n{third}\r\n".encode()
        harness.wait_file_bytes(app.file("playlist.dat"), expected)
        ctx.check(app.file("playlist.dat").read_bytes() == expected,
                  "the opened file was added to playlist.dat (auto-add)")
        app.check_alive()
        app.kill()

        # Restart: the playlist and the options are as saved, and in effect.
        app.start()
        main = app.wait_window("Quavero")
        harness.wait_painted(main)
        ctx.check(app.file("playlist.dat").read_bytes() == expected, "playlist.dat kept")
        ctx.check(app.file("options.dat").read_bytes() == b" 1 \r\n 0 \r\n 1 \r\n",
                  "options.dat kept")
        top = client_origin(main)
        double_click(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1] + 2 * ROW_HEIGHT)
        loud, freq = heard(ctx, "restart-third.wav", 1.0)
        ctx.check(loud and near(freq, 550), "after the restart the third entry is there")
        # Three tracks advance by themselves: third (3 s), wrap to first (2 s), second.
        harness.wait_recording(lambda p: plays_tone(p, 440))
        loud, freq = heard(ctx, "advance-wrap-first.wav", 0.8)
        ctx.check(loud and near(freq, 440), "after the last entry the first one plays (wrap)")
        harness.wait_recording(lambda p: plays_tone(p, 660))
        loud, freq = heard(ctx, "advance-second.wav", 0.8)
        ctx.check(loud and near(freq, 660), "after the first the second one plays")

        # Next and Back step from the open entry.
        harness.click(main, CMD_NEXT[0], top + CMD_NEXT[1])
        loud, freq = heard(ctx, "next-third.wav", 0.8)
        ctx.check(loud and near(freq, 550), "Next plays the third entry")
        harness.click(main, CMD_BACK[0], top + CMD_BACK[1])
        loud, freq = heard(ctx, "back-second.wav", 0.8)
        ctx.check(loud and near(freq, 660), "Back plays the second entry again")
        harness.screenshot("playlist-back.png", main, ctx.artifacts)

        # Remove Item: select the first entry (not the open one) and remove it. The track is
        # stopped first: on a busy machine its end could come between the click and the
        # menu, and the advance would select the next entry instead.
        harness.key(main, "F4")
        harness.click(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1])
        harness.wait_painted(main)
        playlist_menu(main, 1)
        harness.wait_file_bytes(app.file("playlist.dat"), f"{second}\r\n{third}\r\n".encode())
        ctx.check(app.file("playlist.dat").read_bytes() ==
                  f"{second}\r\n{third}\r\n".encode(),
                  f"Remove Item takes the first entry out of playlist.dat: "
                  f"{app.file('playlist.dat').read_bytes()!r}")

        options = open_options_window(app, main)
        harness.screenshot("options-after-restart.png", options, ctx.artifacts)
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
