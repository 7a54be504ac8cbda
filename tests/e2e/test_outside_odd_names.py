"""File names as the system has them, through every entrance from outside: names that are
no UTF-8 (a command-line word, a file:// address escaping their bytes, a second start, the
media controls' OpenUri, a drop) open and are kept in playlist.dat byte for byte; a path with
a NUL, longer than the system takes, or empty (1,000 of them at once, `file://`) is refused at
once with one error report, through each entrance, and changes nothing (the tone that plays
plays on, playlist.dat keeps its bytes). A first start naming such paths shows the report
and its window as ever. Then a playlist.dat with a line of 60 MB: the window comes up and
answers, and double-clicking that entry brings the report.

python3 test_outside_odd_names.py --binary PATH --assets DIR   (under ./test's services)
"""

import os
import urllib.parse

import harness
import outside

BUS_NAME = "org.mpris.MediaPlayer2.quavero"
LIST_FIRST_ROW = (304 + 60, 32 + 9)   # inside lstPlaylist, first row, client coordinates
ROW_HEIGHT = 15
CLIENT_HEIGHT = 198
MAIN_WIDTH = 529


def named(raw):
    """A file name given as its bytes."""
    return os.fsdecode(raw)


def uri(path):
    return "file://" + urllib.parse.quote(os.fsencode(str(path)))


def open_uri(address):
    return harness.run(["gdbus", "call", "--session", "--dest", BUS_NAME, "--object-path",
                        "/org/mpris/MediaPlayer2", "--method",
                        "org.mpris.MediaPlayer2.Player.OpenUri", address], timeout=15)


def answers():
    """Whether the program answers a property read over the bus."""
    try:
        harness.run(["gdbus", "call", "--session", "--dest", BUS_NAME, "--object-path",
                     "/org/mpris/MediaPlayer2", "--method",
                     "org.freedesktop.DBus.Properties.Get", "org.mpris.MediaPlayer2.Player",
                     "PlaybackStatus"], timeout=15)
        return True
    except harness.HarnessError:
        return False


def hand_over_raw(paths):
    """Hands paths (bytes) to the running program as a second start does, byte for byte,
    also where a start could not: a NUL is no part of a command-line word. Returns the
    program's answer."""
    names = outside.instance_names()
    arrays = ", ".join("[" + ", ".join(f"byte {b}" for b in path) + "]" for path in paths)
    return harness.run(["gdbus", "call", "--session", "--dest", names[0], "--object-path",
                        "/org/quavero/Quavero", "--method", "org.quavero.Quavero.Instance.Open",
                        f"@aay [{arrays}]"], timeout=15).strip()


def drag(ctx, addresses, main, dropped):
    """Drops the addresses on the playlist from the tests' drag source."""
    import test_outside_drop
    test_outside_drop.drag(ctx, addresses, main, test_outside_drop.ON_PLAYLIST, dropped)


def report_and_nothing_changed(ctx, app, main, name, freq, do):
    """Runs do(); the error report comes at once, and after OK the tone of freq still plays
    and playlist.dat holds what it held."""
    before = app.file("playlist.dat").read_bytes()
    do()
    box = harness.wait_other_window(app, "Quavero", [main])
    harness.shoot(ctx, f"odd-name-{name}.png", box, docs=False)
    harness.key(box, "Return")
    harness.wait_window_gone(box)
    after = app.file("playlist.dat").read_bytes()
    ctx.check(after == before, f"{name}: playlist.dat keeps its bytes ({after!r})")
    ctx.check(outside.hears(ctx, f"odd-{name}.wav", freq), f"{name}: the tone plays on")
    # A second report would have come while the tone was heard.
    ctx.check(harness.find_windows("Quavero") == [main], f"{name}: one report, no other")


def test(ctx):
    runtime = outside.private_runtime_dir()
    env = {"XDG_RUNTIME_DIR": str(runtime)}
    with ctx.app() as app:
        app.file("options.dat").write_bytes(outside.OPTIONS_PLAY_AT_ONCE)
        odd = outside.tone(app.tmp / named(b"\xff\xfe.wav"), 440)
        # It plays through the refusals below.
        latin = outside.tone(app.tmp / named(b"caf\xe9 \xe0.wav"), 660, seconds=180)
        third = outside.tone(app.tmp / named(b"\xfd dropped.wav"), 550)
        target = outside.tone(app.tmp / "tone.wav", 880)

        def lines():
            return outside.playlist_lines(app) or []

        # What opens and what is kept: each entrance opens its first file (heard) and adds
        # the others, byte for byte.
        app.start(str(odd), uri(latin), env=env)
        main = app.wait_window("Quavero")
        ctx.check(outside.wait_hears(ctx, "odd-cli.wav", 440),
                  "a command-line word that is no UTF-8 opens and plays")
        ctx.check(lines() == [os.fsencode(latin)],
                  f"a file:// address escaping such bytes is added as them: {lines()}")

        status, _ = outside.start_again(app, uri(third), str(odd), env=env)
        ctx.check(status == 0 and outside.wait_hears(ctx, "odd-handed.wav", 550),
                  "a second start hands over such names: the first plays")
        ctx.check(lines() == [os.fsencode(latin), os.fsencode(odd)],
                  f"and the other is added byte for byte: {lines()}")

        open_uri(uri(latin))
        ctx.check(outside.wait_hears(ctx, "odd-openuri.wav", 660),
                  "OpenUri with such an address opens it")
        if os.environ.get("QUAVERO_DRAG_SOURCE"):
            drag(ctx, [uri(third)], main, lambda: len(lines()) == 3)
            ctx.check(lines() == [os.fsencode(latin), os.fsencode(odd), os.fsencode(third)],
                      f"a drop of such an address joins the playlist as its bytes: {lines()}")

        # What is refused: each brings the report at once and changes nothing. The NUL paths
        # name tone.wav before the NUL, which would play at 880 Hz.
        with_nul = os.fsencode(target) + b"\x00.wav"
        too_long_name = os.fsencode(app.tmp) + b"/" + b"n" * 256 + b".wav"
        too_long = b"/" + b"d/" * 2100 + b"x.wav"
        refused = [
            ("second-start-long-name", lambda: outside.start_again(
                app, named(too_long_name), env=env)),
            ("second-start-long-path", lambda: outside.start_again(
                app, named(too_long), env=env)),
            ("hand-over-nul", lambda: ctx.check(hand_over_raw([with_nul]) == "()",
                                                "a hand-over with a NUL is taken")),
            ("openuri-nul", lambda: open_uri(uri(target) + "%00.wav")),
            ("openuri-long", lambda: open_uri("file://" + urllib.parse.quote(too_long))),
            # Empty paths: 1,000 at once, which once showed an error 2 box naming nothing and
            # added a blank line.
            ("hand-over-empty", lambda: ctx.check(hand_over_raw([b""] * 1000) == "()",
                                                  "a hand-over of 1,000 empty paths is taken")),
            ("second-start-empty", lambda: outside.start_again(app, *[""] * 1000, env=env)),
            ("openuri-empty-path", lambda: open_uri("file://")),
            ("openuri-empty", lambda: open_uri("''")),
        ]
        if os.environ.get("QUAVERO_DRAG_SOURCE"):
            for name, address in (("drop-nul", uri(target) + "%00.wav"),
                                  ("drop-empty", "file://")):
                refused.append((name, lambda address=address: drag(
                    ctx, [address], main, lambda: len(harness.find_windows("Quavero")) > 1)))
        for name, do in refused:
            report_and_nothing_changed(ctx, app, main, name, 660, do)
        app.check_alive()
        app.kill()
        kept = app.file("playlist.dat").read_bytes()

        # A first start whose word is longer than any path, or whose 1,000 words are empty:
        # one report, then the window as ever.
        for name, words in (("long", [named(too_long)]), ("empty", [""] * 1000)):
            app.start(*words, env=env)
            # The report comes as the window does, and shares its title.
            harness.wait_until(lambda: len(harness.find_windows("Quavero")) == 2, 20, 0.2,
                               "the window and the report")
            main, box = sorted(harness.find_windows("Quavero"),
                               key=lambda w: harness.geometry(w)[2] != MAIN_WIDTH)
            harness.shoot(ctx, f"odd-name-command-line-{name}.png", box, docs=False)
            harness.key(box, "Return")
            harness.wait_window_gone(box)
            heard = harness.record(1.0, ctx.artifacts / f"odd-cli-{name}.wav")
            quiet = not harness.heard(heard)[2]
            ctx.check(quiet and answers() and app.file("playlist.dat").read_bytes() == kept and
                      harness.find_windows("Quavero") == [main],
                      f"a first start naming {name} paths is refused with one report: nothing "
                      "plays, playlist.dat keeps its bytes and the window answers")
            app.check_alive()
            app.kill()

    with ctx.app() as app:
        huge = b"/m/" + b"x" * 60_000_000
        short = outside.tone(app.tmp / "short.wav", 440)
        content = huge + b"\r\n" + os.fsencode(short) + b"\r\n"
        app.file("options.dat").write_bytes(outside.OPTIONS_PLAY_AT_ONCE)
        app.file("playlist.dat").write_bytes(content)
        app.start(env=env)
        main = app.wait_window("Quavero")
        harness.wait_until(answers, 20, 0.2, "the window to answer over the bus")
        ctx.check(answers(), "with a 60 MB line in playlist.dat the window comes up and answers")
        top = harness.client_top(main, CLIENT_HEIGHT)
        harness.double_click(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1])
        box = harness.wait_other_window(app, "Quavero", [main])
        harness.shoot(ctx, "odd-name-60mb-line.png", box, docs=False)
        harness.key(box, "Return")
        harness.wait_window_gone(box)
        ctx.check(answers(), "double-clicking the 60 MB entry brings the report, and the window "
                  "answers")
        harness.double_click(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1] + ROW_HEIGHT)
        ctx.check(outside.wait_hears(ctx, "odd-after-60mb.wav", 440),
                  "the entry after it plays")
        ctx.check(app.file("playlist.dat").read_bytes() == content,
                  "playlist.dat keeps the 60 MB line byte for byte")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
