"""A cancelled dialog acts on no old name: after an open that failed, the media dialog still
offers the failed file's name, and Escape there neither opens it again (no second error
report) nor, in Playlist > Add Item, adds it (no playlist.dat). The file dialogs write nothing
to the user's profile: a HOME that is empty (and every folder of the profile in it) stays
empty through these, a file opened, the lyrics viewer's Export dialog cancelled, and Exit.

python3 test_open_cancel.py --binary PATH --assets DIR   (under ./test's services)
"""

import tempfile
import time
from pathlib import Path

import harness


def playlist_menu(main, ups):
    # File, then left round to Help, Tools and Playlist; its items walked up from the last.
    harness.menu(main, "alt+f")
    harness.submenu(main, "Left", "Left", "Left")
    harness.key(main, *(["Up"] * ups), "Return")


def error_reports(main):
    """The visible boxes titled like the main window: the error reports."""
    return [w for w in harness.find_windows("Quavero") if w != main]


def empty_home(app):
    """An empty HOME with every folder of the profile in it, and its environment. The sound
    server's cookie lies outside it, where a desktop session keeps one already (with none,
    the sound server's client library makes one in the profile)."""
    home = Path(tempfile.mkdtemp(prefix="home-", dir=app.tmp))
    return home, {"HOME": str(home), "XDG_CONFIG_HOME": str(home / ".config"),
                  "XDG_CACHE_HOME": str(home / ".cache"),
                  "XDG_DATA_HOME": str(home / ".local" / "share"),
                  "XDG_STATE_HOME": str(home / ".local" / "state"),
                  "PULSE_COOKIE": str(app.tmp / "pulse-cookie")}


def written(home):
    return sorted(str(p.relative_to(home)) for p in home.rglob("*"))


def test(ctx):
    with ctx.app() as app:
        broken = app.tmp / "broken song.mp3"
        broken.write_bytes(b"this is no sound file\n" * 200)
        home, env = empty_home(app)
        app.start(env=env)
        main = app.wait_window("Quavero")
        harness.wait_painted(main)

        harness.key(main, "ctrl+o")
        harness.choose_file(app, "Select Media File", broken)
        began = time.monotonic()
        report = harness.wait_other_window(app, "Quavero", [main])
        # The quiet times below prove no report comes: twice as long as this one took to come
        # on this machine now, and never under a second.
        quiet = max(1.0, 2 * (time.monotonic() - began))
        print(f"the report came in {time.monotonic() - began:.2f} s; quiet times {quiet:.2f} s",
              flush=True)
        harness.key(report, "Return")
        harness.wait_window_gone(report)

        # File > Open again: the dialog comes up at the failed name; Escape.
        harness.key(main, "ctrl+o")
        dialog = app.wait_window("Select Media File", timeout=10)
        harness.wait_painted(dialog)
        harness.key(dialog, "Escape")
        harness.wait_window_gone(dialog)
        time.sleep(quiet)
        ctx.check(error_reports(main) == [], "Escape in File > Open opened nothing (no report)")

        # Playlist > Add Item: Escape adds nothing.
        playlist_menu(main, 3)
        dialog = app.wait_window("Select Media File", timeout=10)
        harness.wait_painted(dialog)
        harness.key(dialog, "Escape")
        harness.wait_window_gone(dialog)
        time.sleep(quiet)
        ctx.check(not app.file("playlist.dat").exists(),
                  "Escape in Add Item added nothing (no playlist.dat)")
        ctx.check(error_reports(main) == [], "and showed nothing")
        ctx.check(written(home) == [], f"the cancelled dialogs wrote nothing to HOME: "
                  f"{written(home)}")

        # A file that plays, its lyrics, and the viewer's Export dialog, cancelled.
        viewer = harness.open_with_lyrics(app, main, "tone.wav")
        harness.key(viewer, "ctrl+e")
        dialog = app.wait_window("Export Lyrics", timeout=10)
        harness.wait_painted(dialog)
        harness.key(dialog, "Escape")
        harness.wait_window_gone(dialog)
        ctx.check(not list(app.tmp.glob("*.doc")), "Escape in Export exported nothing")

        # Exit: whatever the program would write on its way out is written once it has ended.
        harness.menu(main, "alt+f", "Up", "Return")
        harness.answer(app, "Exit", ("alt+y",))
        harness.wait_until(lambda: app.proc.poll() is not None, 10, 0.1, "the program to end")
        ctx.check(written(home) == [], f"HOME is still empty after the file dialogs, a file "
                  f"played, lyrics and Exit: {written(home)}")


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
