"""A cancelled dialog acts on no old name: after an open that failed, the media dialog still
offers the failed file's name, and Escape there neither opens it again (no second error
report) nor, in Playlist > Add Item, adds it (no playlist.dat).

python3 test_open_cancel.py --binary PATH --assets DIR   (under ./test's services)
"""

import time

import harness


def playlist_menu(main, ups):
    # File, then left round to Help, Tools and Playlist; its items walked up from the last.
    harness.menu(main, "alt+f")
    harness.submenu(main, "Left", "Left", "Left")
    harness.key(main, *(["Up"] * ups), "Return")


def error_reports(main):
    """The visible boxes titled like the main window: the error reports."""
    return [w for w in harness.find_windows("Quavero") if w != main]


def test(ctx):
    with ctx.app() as app:
        broken = app.tmp / "broken song.mp3"
        broken.write_bytes(b"this is no sound file\n" * 200)
        app.start()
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
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
