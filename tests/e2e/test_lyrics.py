"""Lyrics of the open track: choose the file, see the viewer below the main window, print it
to the PDF queue, search the web for the song in the recording browser, close with Ctrl+C.

python3 test_lyrics.py --binary PATH --assets DIR
"""

import time
import urllib.parse

import harness

LYRICS = "Yesterday, all my troubles\nseemed so far away\n\"Now\" it looks as though\n"
SONG = "Hey Jude & friends#1 ?x=y"
QUERY = "/search?hl=en&lr=&ie=UTF-8&q="


def answer_yes(app, title):
    box = app.wait_window(title, timeout=10)
    harness.key(box, "alt+y")
    harness.wait_window_gone(box)


def choose_file(app, title, path):
    dialog = app.wait_window(title, timeout=10)
    harness.type_text(dialog, str(path))
    harness.key(dialog, "Return")
    harness.wait_window_gone(dialog)


def test(ctx):
    with ctx.app() as app:
        tone = harness.make_sine_wav(app.tmp / "track.wav", seconds=5)
        lyrics = app.tmp / "track lyrics.txt"
        lyrics.write_bytes(LYRICS.encode())
        app.start()
        main = app.wait_window("Quavero")

        harness.key(main, "ctrl+o")
        choose_file(app, "Select Media File", tone)

        # Tools > Open Lyrics: the question, then the chooser.
        harness.key(main, "ctrl+l")
        answer_yes(app, "Lyrics")
        choose_file(app, "Select Lyrics", lyrics)
        viewer = app.wait_window("Lyrics Viewer", timeout=10)
        harness.wait_until(lambda: harness.geometry(viewer)[1] > 0, 5, what="the viewer placed")
        mx, my, mw, mh = harness.geometry(main)
        vx, vy, vw, vh = harness.geometry(viewer)
        print(f"main at {mx},{my} {mw}x{mh}; viewer at {vx},{vy} {vw}x{vh}")
        ctx.check(abs(my + mh - harness.SCREEN[1] / 2) <= 2,
                  f"the main window's bottom {my + mh} lies on the screen's centre line")
        ctx.check(abs(vy - (my + mh)) <= 2, f"the viewer hangs below the main window ({vy})")
        ctx.check(abs(vx - (harness.SCREEN[0] - mw) / 2) <= 2,
                  f"the viewer starts where a centred main window would ({vx})")
        ctx.check(abs(vw - 282) <= 1 and 207 < vh <= 207 + 40,
                  f"the viewer is 282 x 207 plus a menu bar ({vw} x {vh})")
        harness.screenshot("lyrics-viewer.png", viewer, ctx.artifacts)

        # File > Print Lyrics: the whole text reaches the print queue.
        before = harness.printed_jobs()
        harness.key(viewer, "ctrl+p")
        answer_yes(app, "Printing")
        job = harness.wait_printed_job(before, timeout=60)
        printed = harness.pdf_text(job)
        print(printed)
        lines = [line.strip() for line in printed.splitlines() if line.strip()]
        ctx.check(lines[:3] == LYRICS.splitlines(),
                  f"the printed page holds the lyrics line by line: {lines[:3]}")

        # Lyrics > Search for Lyrics: the browser gets the address, the song name encoded.
        seen = len(harness.browser_log())
        harness.key(viewer, "ctrl+s")
        answer_yes(app, "Lyrics Search")
        box = app.wait_window("Lyrics Search", timeout=10)
        harness.type_text(box, SONG)
        harness.key(box, "Return")
        address = harness.wait_browser_address(seen)
        print(f"the browser was given {address}")
        wanted = QUERY + urllib.parse.quote(SONG + " lyrics", safe="")
        ctx.check(address.startswith("https://") and address.endswith(wanted),
                  f"the search address ends with {wanted}")
        parts = urllib.parse.urlsplit(address)
        ctx.check(parts.fragment == "" and urllib.parse.parse_qs(parts.query)["q"] ==
                  [SONG + " lyrics"], "the song name stays one query value")
        time.sleep(0.5)
        ctx.check(len(harness.find_windows("Quavero")) == 1,
                  "no message follows a search the browser opened")

        # Ctrl+C is Close, even with the text box focused.
        harness.key(viewer, "ctrl+c")
        harness.wait_window_gone(viewer)
        x, _, w, _ = harness.geometry(main)
        ctx.check(abs(x - (harness.SCREEN[0] - w) / 2) <= 2,
                  f"closing the viewer centres the main window again ({x})")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "print", "browser"))
