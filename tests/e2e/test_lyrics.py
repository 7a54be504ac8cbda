"""Lyrics of the open track: choose the file, see the viewer below the main window, print it
to the PDF queue, search the web for the song in the recording browser, export it, edit and
save it, close with Ctrl+C, and quit the editor with unsaved edits.

python3 test_lyrics.py --binary PATH --assets DIR
"""

import time
import urllib.parse

import harness

LYRICS = "Morning rain, on my windows\nsinging softly far away\n\"Now\" the kettle hums\n"
SONG = "Hey Jude & friends#1 ?x=y"
# The viewer's text: each line of the file ended by CR LF.
VIEWER_TEXT = LYRICS.replace("\n", "\r\n").encode()
EDITOR_SAVE = (88 + 51, 184 + 14)   # the middle of imgSave, in the editor's client area
ADDED = "and the toast is burning"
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
        # Placed by their frames: what the user sees of each window on the screen.
        mx, my, mw, mh = harness.frame_geometry(main)
        vx, vy, vw, vh = harness.frame_geometry(viewer)
        print(f"with their frames: main at {mx},{my} {mw}x{mh}; viewer at {vx},{vy} {vw}x{vh}")
        ctx.check(abs(my + mh - harness.SCREEN[1] / 2) <= 2,
                  f"the main window's bottom {my + mh} lies on the screen's centre line")
        ctx.check(abs(vy - (my + mh)) <= 2, f"the viewer hangs below the main window ({vy})")
        ctx.check(abs(vx - (harness.SCREEN[0] - mw) / 2) <= 2,
                  f"the viewer starts where a centred main window would ({vx})")
        _, _, cw, ch = harness.geometry(viewer)
        ctx.check(abs(cw - 282) <= 1 and 207 < ch <= 207 + 40,
                  f"the viewer is 282 x 207 plus a menu bar ({cw} x {ch})")
        harness.shoot(ctx, "lyrics-viewer.png", viewer)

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
        time.sleep(0.5)   # a quiet time: a message would follow the browser's start at once
        ctx.check(len(harness.find_windows("Quavero")) == 1,
                  "no message follows a search the browser opened")

        # Lyrics > Export Lyrics: a name typed without extension gets ".doc"; the file is the
        # viewer's text and one CR LF.
        exported = app.tmp / "exported words"
        harness.key(viewer, "ctrl+e")
        choose_file(app, "Export Lyrics", exported)
        box = harness.wait_other_window(app, "Quavero", [main])
        harness.shoot(ctx, "lyrics-exported.png", box)
        harness.key(box, "Return")
        harness.wait_window_gone(box)
        doc = exported.with_name(exported.name + ".doc")
        ctx.check(doc.exists() and doc.read_bytes() == VIEWER_TEXT + b"\r\n",
                  "the export is the text and one CR LF: "
                  + (repr(doc.read_bytes()) if doc.exists() else "missing"))
        ctx.check(lyrics.read_bytes() == LYRICS.encode(), "the lyrics file itself is untouched")

        # Lyrics > Add/Edit Lyrics: type a line at the end, Save, close by the title bar.
        saved_text = edit_and_save(ctx, app, main, viewer, lyrics)
        viewer = app.wait_window("Lyrics Viewer", timeout=10)
        ctx.check(lyrics.read_bytes() == saved_text,
                  f"closing the editor after saving asks nothing: {lyrics.read_bytes()!r}")

        # Ctrl+C is Close, even with the text box focused.
        harness.key(viewer, "ctrl+c")
        harness.wait_window_gone(viewer)
        x, _, w, _ = harness.frame_geometry(main)
        ctx.check(abs(x - (harness.SCREEN[0] - w) / 2) <= 2,
                  f"closing the viewer centres the main window again ({x})")

        # Unsaved edits: the close asks; No keeps the editor, Yes drops the edits.
        harness.key(main, "ctrl+l")
        answer_yes(app, "Lyrics")
        choose_file(app, "Select Lyrics", lyrics)
        viewer = app.wait_window("Lyrics Viewer", timeout=10)
        harness.key(viewer, "ctrl+a")
        editor = app.wait_window("Lyrics Editor", timeout=10)
        harness.key(editor, "ctrl+End")
        harness.type_text(editor, "never kept")
        harness.close_window(editor)
        box = app.wait_window("Quit", timeout=10)
        harness.shoot(ctx, "lyrics-quit-question.png", box)
        harness.key(box, "alt+n")
        harness.wait_window_gone(box)
        time.sleep(0.3)   # a quiet time: the editor would close right after the box
        ctx.check(harness.find_windows("Lyrics Editor") == [editor], "No keeps the editor open")
        harness.close_window(editor)
        answer_yes(app, "Quit")
        harness.wait_window_gone(editor)
        ctx.check(lyrics.read_bytes() == saved_text, "quitting with unsaved edits writes nothing")
        app.check_alive()


def edit_and_save(ctx, app, main, viewer, lyrics):
    """Adds a line in the editor, saves it, closes the editor; returns the expected file."""
    harness.key(viewer, "ctrl+a")
    editor = app.wait_window("Lyrics Editor", timeout=10)
    vx, vy, _, _ = harness.frame_geometry(viewer)
    ex, ey, _, _ = harness.frame_geometry(editor)
    mx, _, mw, _ = harness.frame_geometry(main)
    ctx.check(ey == vy and ex == mx + mw,
              f"the editor stands right of the main window, level with the viewer ({ex},{ey})")
    harness.key(editor, "ctrl+End")
    harness.type_text(editor, ADDED)
    harness.shoot(ctx, "lyrics-editor.png", editor)
    harness.click(editor, *EDITOR_SAVE)
    box = app.wait_window("Saving", timeout=10)
    harness.key(box, "alt+y")
    harness.wait_window_gone(box)
    box = harness.wait_other_window(app, "Quavero", [main])
    harness.key(box, "Return")
    harness.wait_window_gone(box)
    expected = VIEWER_TEXT + ADDED.encode() + b"\r\n"
    ctx.check(lyrics.read_bytes() == expected,
              f"Save writes the edited text and one CR LF: {lyrics.read_bytes()!r}")
    harness.close_window(editor)
    harness.wait_window_gone(editor)
    return expected


if __name__ == "__main__":
    harness.main(test, services=("x", "print", "browser"))
