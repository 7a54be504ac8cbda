"""The desktop's media controls on a private session bus, driven by playerctl as a media panel
or the media keys would: the player is listed, plays and pauses (sound on the sink, the
paused look on the picture buttons), tells its state, the track from its tags, the position
and the volume of the window's bar, steps through the playlist, changes speed only to the
four speeds, and refuses what the window has disabled; every change made in the window is
announced on the bus. Then a start with no session bus: the window as ever, one line on
standard error, no box.

python3 test_media_controls.py --binary PATH --assets DIR
"""

import math
import re
import subprocess
import time

import harness

CLIENT_HEIGHT = 198
HEARD_DB = -40.0
SILENT_DB = -70.0
BUS_NAME = "org.mpris.MediaPlayer2.quavero"
OBJECT = "/org/mpris/MediaPlayer2"
PLAYER = "org.mpris.MediaPlayer2.Player"
TITLE = "Tagged Song"
SLIDER = (240, 2760, 3735, 615)  # the engine's position slider, layout units; cut at 198 px
BUTTONS = {"Play": 24, "Pause": 104, "Stop": 184}  # left edges of the picture buttons, px


def playerctl(*args, check=True):
    done = subprocess.run(["playerctl", "-p", "quavero", *args], capture_output=True,
                          text=True, timeout=15)
    if check and done.returncode != 0:
        raise harness.HarnessError(f"playerctl {' '.join(args)}: {done.stderr.strip()}")
    return done.stdout.strip()


def gdbus(*args):
    return harness.run(["gdbus", "call", "--session", "--dest", BUS_NAME, "--object-path",
                        OBJECT, *args], timeout=15)


def get(prop):
    return gdbus("--method", "org.freedesktop.DBus.Properties.Get", PLAYER, prop)


def call(method, *args):
    """A command straight on the bus (playerctl itself skips what Can… says is disabled)."""
    return gdbus("--method", f"{PLAYER}.{method}", *args)


def set_prop(prop, variant):
    return gdbus("--method", "org.freedesktop.DBus.Properties.Set", PLAYER, prop, variant)


def wait_status(want, timeout=5):
    harness.wait_until(lambda: playerctl("status", check=False) == want, timeout,
                       what=f"status {want}")


def level(ctx, name, seconds=0.8):
    path = harness.record(seconds, ctx.artifacts / f"mpris-{name}.wav")
    left, right = harness.rms_db(path)
    freq = harness.rough_frequency(path) if left > HEARD_DB else 0
    print(f"{name}: RMS {left:.2f} / {right:.2f} dB, about {freq} Hz", flush=True)
    return left, freq


def near(freq, target):
    return abs(freq - target) <= 0.12 * target


def make_tagged_mp3(path, seconds, freq):
    wav = harness.make_sine_wav(path.with_suffix(".wav"), seconds=seconds, freq=freq)
    harness.run(["lame", "--quiet", "--tt", TITLE, "--ta", "Some One", "--tl", "An Album",
                 str(wav), str(path)], timeout=60)
    return path


def buttons_show(ctx, main, name, looks):
    """Whether the picture buttons show the pictures the look names (a screenshot check)."""
    _, _, _, height = harness.geometry(main)
    top = height - CLIENT_HEIGHT
    shot = harness.shoot(ctx, f"mpris-{name}.png", main, docs=False)
    ok = True
    for button, picture in looks.items():
        wrong = harness.differing_pixels(shot, (BUTTONS[button], top + 8, 67, 58),
                                         ctx.assets / f"standard{picture}.gif")
        ok = ctx.check(wrong <= 20, f"{name}: {button} shows standard{picture}.gif ({wrong})") \
            and ok
    return ok


class Monitor:
    """dbus-monitor's view of the player's signals, read as it comes."""

    def __init__(self, path):
        self.path = path
        self.out = open(path, "w")
        self.proc = subprocess.Popen(
            ["dbus-monitor", "--session",
             f"type='signal',path='{OBJECT}',interface='org.freedesktop.DBus.Properties'",
             f"type='signal',path='{OBJECT}',interface='{PLAYER}',member='Seeked'"],
            stdout=self.out, stderr=subprocess.STDOUT)
        # Becoming a monitor costs its own name, which it reports: from then on it listens.
        harness.wait_until(lambda: "NameLost" in self.text(), 10, what="dbus-monitor")

    def text(self):
        self.out.flush()
        return self.path.read_text(errors="replace")

    def mark(self):
        return len(self.text())

    def saw(self, since, *words, timeout=3):
        """Whether a signal carrying every word arrived after the mark."""
        def found():
            blocks = re.split(r"\n(?=signal )", self.text()[since:])
            return any(all(w in b for w in words) for b in blocks)
        try:
            harness.wait_until(found, timeout, 0.1, " ".join(words))
            return True
        except harness.HarnessError:
            return False

    def stop(self):
        self.proc.kill()
        self.proc.wait(timeout=5)
        self.out.close()


def test_on_the_bus(ctx):
    with ctx.app() as app:
        first = make_tagged_mp3(app.tmp / "first.mp3", 20, 440)
        second = harness.make_sine_wav(app.tmp / "second.wav", seconds=20, freq=880)
        # No lyrics question, auto-play off; the playlist holds both tracks.
        app.file("options.dat").write_bytes(b"0\r\n0\r\n0\r\n")
        app.file("playlist.dat").write_bytes(f"{first}\r\n{second}\r\n".encode())
        app.start()
        main = app.wait_window("Quavero")
        harness.wait_until(lambda: "quavero" in playerctl("-l", check=False).split(), 10,
                           what="quavero on the bus")
        ctx.check(True, "playerctl -l lists quavero")
        monitor = Monitor(app.tmp / "monitor.txt")

        # Nothing open: the transport is disabled, and so is what the bus asks of it.
        ctx.check(playerctl("status") == "Stopped", "with no file the status is Stopped")
        call("Play")
        call("Next")
        # Each call returns once the program has handled it: the recording that follows is
        # the quiet time in which a wrong start would be heard.
        ctx.check(level(ctx, "no-file")[0] < SILENT_DB and playerctl("status") == "Stopped",
                  "Play and Next with no file (both disabled in the window) do nothing")

        # Open the first track by its address, as File > Open after its dialog.
        playerctl("open", first.as_uri())
        harness.wait_until(lambda: playerctl("metadata", "title", check=False) == TITLE, 5,
                           what="the tagged title")
        length = int(playerctl("metadata", "mpris:length"))
        ctx.check(abs(length - 20_000_000) < 300_000, f"the length is 20 s in µs ({length})")
        ctx.check(playerctl("metadata", "artist") == "Some One"
                  and playerctl("metadata", "album") == "An Album", "artist and album from tags")
        ctx.check(playerctl("metadata", "xesam:url") == first.as_uri(), "the url is the file's")
        ctx.check(playerctl("status") == "Stopped", "opened with auto-play off: Stopped")

        mark = monitor.mark()
        playerctl("play")
        wait_status("Playing")
        harness.wait_sink(loud=True, threshold=HEARD_DB)
        loud, freq = level(ctx, "play")
        ctx.check(loud > HEARD_DB and near(freq, 440), "playerctl play plays the track")
        ctx.check(monitor.saw(mark, "PlaybackStatus", "Playing"),
                  "PropertiesChanged announces Playing")

        playerctl("pause")
        wait_status("Paused")
        harness.wait_sink(loud=False, threshold=SILENT_DB)
        ctx.check(level(ctx, "pause")[0] < SILENT_DB, "playerctl pause silences it")
        buttons_show(ctx, main, "paused", {"Play": "Play", "Pause": "Pause_disabled",
                                           "Stop": "Stop"})
        position = float(playerctl("position"))
        ctx.check(0.3 < position < 5, f"the position is where it paused ({position:.2f} s)")
        mark = monitor.mark()
        playerctl("position", "12")
        harness.wait_until(lambda: abs(float(playerctl("position")) - 12) < 0.3, 3,
                           what="position 12")
        ctx.check(monitor.saw(mark, "Seeked", "int64 12000000"), "a move is announced by Seeked")
        mark = monitor.mark()
        playerctl("position", "3-")
        harness.wait_until(lambda: abs(float(playerctl("position")) - 9) < 0.3, 3,
                           what="position 9")
        ctx.check(monitor.saw(mark, "Seeked", "int64 9000000"), "a relative move, announced")
        # A click on the position slider's groove at three quarters: the move is announced.
        _, _, _, height = harness.geometry(main)
        top = height - CLIENT_HEIGHT
        mark = monitor.mark()
        # Its visible part: from its top to the client area's bottom edge.
        harness.click(main, harness.units(SLIDER[0]) + harness.units(SLIDER[2]) * 3 // 4,
                      top + (harness.units(SLIDER[1]) + CLIENT_HEIGHT) // 2)
        ctx.check(monitor.saw(mark, "Seeked"), "a move by the position slider is announced")
        harness.wait_until(lambda: float(playerctl("position")) > 11, 3, what="position moved")

        # Changes made in the window are announced: F2/F3, F7/F8.
        for key_name, words in (("F2", ("PlaybackStatus", "Playing")),
                                ("F3", ("PlaybackStatus", "Paused")),
                                ("F8", ("Volume", "double 0.716")),
                                ("F7", ("Volume", "double 0.728"))):
            mark = monitor.mark()
            harness.key(main, key_name)
            ctx.check(monitor.saw(mark, *words), f"{key_name} in the window: PropertiesChanged "
                      f"with {' '.join(words)}")

        # Volume both ways against the bar (-275 hundredths of a dB at start).
        volume = float(playerctl("volume"))
        ctx.check(abs(volume - 10 ** (-275 / 2000)) < 1e-4, f"the volume is the bar's ({volume})")
        playerctl("play")
        wait_status("Playing")
        harness.wait_sink(loud=True, threshold=HEARD_DB)
        before = level(ctx, "volume-before")[0]
        playerctl("volume", "1.0")
        harness.wait_until(lambda: abs(float(playerctl("volume")) - 10 ** (-5 / 2000)) < 1e-4,
                           3, what="the loudest step")
        # The new level has reached the sink once a short span is clearly off the old one.
        harness.wait_recording(lambda p: abs(harness.rms_db(p)[0] - before) > 1.0)
        after = level(ctx, "volume-after")[0]
        ctx.check(abs(after - before - 2.70) <= 0.4,
                  f"volume 1.0 takes the bar to its last step, -0.05 dB ({after - before:+.2f})")
        harness.key(main, "F8", "F8")
        harness.wait_until(lambda: abs(float(playerctl("volume")) - 10 ** (-35 / 2000)) < 1e-4,
                           3, what="two steps down")
        ctx.check(True, "two F8 in the window read back as two steps down on the bus")

        # Speed: the four speeds only.
        mark = monitor.mark()
        set_prop("Rate", "<1.5>")
        ctx.check(monitor.saw(mark, "Rate", "double 1.5"), "Rate 1.5 is taken and announced")
        set_prop("Rate", "<1.25>")
        time.sleep(0.4)   # a quiet time: a wrongly taken speed would show by now
        rate = get("Rate").strip()
        ctx.check("1.5" in rate, f"Rate 1.25 is refused: still {rate}")
        set_prop("Rate", "<1.0>")

        # Through the playlist with Next and Previous: the ">>" and "<<" buttons.
        harness.wait_until(lambda: "true" in get("CanGoNext"), 3, what="Next enabled")
        mark = monitor.mark()
        playerctl("next")
        harness.wait_until(lambda: playerctl("metadata", "title", check=False) == "second.wav",
                           5, what="the second track")
        harness.wait_recording(lambda p: near(harness.rough_frequency(p), 880))
        loud, freq = level(ctx, "next")
        ctx.check(loud > HEARD_DB and near(freq, 880),
                  "next plays the second entry, titled by its file name")
        ctx.check(monitor.saw(mark, "Metadata", "second.wav"), "the new track is announced")
        # The last entry is selected now: Next is disabled, and running it would fail with an
        # error report, which must not appear.
        harness.wait_until(lambda: "false" in get("CanGoNext"), 3, what="Next disabled")
        call("Next")
        time.sleep(0.6)   # a quiet time: an error report would be up by now
        ctx.check(playerctl("metadata", "title") == "second.wav"
                  and harness.find_windows("Quavero") == [main],
                  "next on the last entry (disabled) does nothing and shows no box")
        playerctl("previous")
        harness.wait_until(lambda: playerctl("metadata", "title", check=False) == TITLE, 5,
                           what="the first track again")
        ctx.check(True, "previous goes back to the first entry")

        # Raise brings the minimised window back.
        harness.run(["xdotool", "windowminimize", "--sync", str(main)])
        ctx.check(harness.find_windows("Quavero") == [], "the window is minimised")
        gdbus("--method", "org.mpris.MediaPlayer2.Raise")
        harness.wait_until(lambda: harness.find_windows("Quavero") == [main], 5,
                           what="the window shown again")
        ctx.check(True, "Raise brings the minimised window up")

        # Quit is File > Exit: its question first.
        gdbus("--method", "org.mpris.MediaPlayer2.Quit")
        box = harness.wait_other_window(app, "Exit", [])
        harness.key(box, "alt+y")
        harness.wait_until(lambda: app.proc.poll() is not None, 10, what="the program's end")
        ctx.check(True, "quit asks \"Are You Sure?\" and Yes ends the program")
        monitor.stop()


def test_without_a_bus(ctx):
    with ctx.app() as app:
        # An address where no bus answers, so no bus is started from the X display either.
        app.start(env={"DBUS_SESSION_BUS_ADDRESS": f"unix:path={app.tmp}/no-bus"})
        main = app.wait_window("Quavero")
        try:
            harness.wait_until(lambda: "session bus" in app.output(), 10, what="the line")
        except harness.HarnessError:
            pass   # checked below
        harness.wait_painted(main)   # started and idle: a box would be up with the window
        app.check_alive()
        lines = [line for line in app.output().splitlines() if line.strip()]
        print("\n".join(lines), flush=True)
        ctx.check(len(lines) == 1 and "session bus" in lines[0],
                  f"one line on standard error about the bus ({len(lines)} lines)")
        ctx.check(harness.find_windows("Quavero") == [main], "the window, and no box")


def test(ctx):
    test_on_the_bus(ctx)
    test_without_a_bus(ctx)


if __name__ == "__main__":
    harness.main(test, services=("x", "sound", "bus"))
