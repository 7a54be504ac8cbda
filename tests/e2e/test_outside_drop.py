"""Drag and drop through real XDND under the window manager: a small drag source of the tests
is moved by xdotool onto the main window (the first media file opens, the others join the
playlist) and onto the playlist (all join it); a drop holding anything but media files
(a text file, a folder, a web address) is refused with a message and changes nothing.

python3 test_outside_drop.py --binary PATH --assets DIR   (under ./test's services)
"""

import os
import select
import subprocess
import time

import harness
import outside

CLIENT_HEIGHT = 198
ON_LABELS = (60, 90)          # inside lblOpenFile (240, 1200 units), client coordinates
ON_PLAYLIST = (400, 120)      # inside lstPlaylist (4560, 480 units)


def drag(ctx, files, target, where, dropped):
    """Drags files from a fresh drag source onto the point where (client coordinates) of the
    window target, and keeps the source until dropped() shows the drop's effect (or time
    runs out); returns the source's report of the drop."""
    source_exe = os.environ.get("QUAVERO_DRAG_SOURCE")
    if not source_exe:
        raise harness.Skip("QUAVERO_DRAG_SOURCE is not set (run through ctest)")
    source = subprocess.Popen([source_exe, *map(str, files)], stdout=subprocess.PIPE,
                              stderr=subprocess.DEVNULL, env=dict(os.environ,
                                                                  QT_QPA_PLATFORM="xcb"))
    try:
        wid = harness.wait_window("Quavero Drag Source")
        harness.run(["xdotool", "windowmove", "--sync", str(wid), "1000", "60"], check=False)
        sx, sy, sw, sh = harness.geometry(wid)
        tx, ty, _, th = harness.geometry(target)
        tx, ty = tx + where[0], ty + th - CLIENT_HEIGHT + where[1]
        x0, y0 = sx + sw // 2, sy + sh // 2
        # The gesture goes at a hand's pace: the drag protocol acts on the pointer's moves
        # as they come, and X tells the test nothing of what each one did.
        harness.run(["xdotool", "mousemove", str(x0), str(y0)])
        time.sleep(0.3)
        harness.run(["xdotool", "mousedown", "1"])
        time.sleep(0.3)
        steps = 12
        for i in range(1, steps + 1):
            harness.run(["xdotool", "mousemove", str(x0 + (tx - x0) * i // steps),
                         str(y0 + (ty - y0) * i // steps)])
            time.sleep(0.05)
        harness.run(["xdotool", "mousemove", str(tx + 2), str(ty + 2)])
        time.sleep(0.4)
        harness.run(["xdotool", "mouseup", "1"])
        ready, _, _ = select.select([source.stdout], [], [], 10)
        report = source.stdout.readline().decode().strip() if ready else "no report"
        # The drag ends on the source's side before the target has fetched the data; the
        # source must live on to hand it over.
        try:
            harness.wait_until(dropped, 10, what="the drop's effect")
        except harness.HarnessError:
            pass
        return report
    finally:
        source.kill()
        source.wait(timeout=10)


def refused(ctx, app, main, files, where, name):
    """Drops files that are not all media files: a message comes and nothing changes."""
    before = app.file("playlist.dat").read_bytes()
    drag(ctx, files, main, where,
         lambda: [w for w in harness.find_windows("Quavero") if w != main])
    box = harness.wait_other_window(app, "Quavero", [main])
    harness.shoot(ctx, name, box, docs=False)
    harness.key(box, "Return")
    harness.wait_window_gone(box)
    return app.file("playlist.dat").read_bytes() == before


def test(ctx):
    env = {"XDG_RUNTIME_DIR": str(outside.private_runtime_dir())}
    with ctx.app() as app:
        app.file("options.dat").write_bytes(outside.OPTIONS_PLAY_AT_ONCE)
        first = outside.tone(app.tmp / "drop é one.wav", 440)
        second = outside.tone(app.tmp / "drop two.wav", 660)
        third = outside.tone(app.tmp / "drop three.wav", 550, seconds=2)
        text = app.tmp / "notes.txt"
        text.write_text("not a song\n")
        folder = app.tmp / "a folder.wav"
        folder.mkdir()
        app.start(env=env)
        main = app.wait_window("Quavero")

        report = drag(ctx, [first, second], main, ON_LABELS,
                      lambda: outside.playlist_lines(app) == [str(second).encode()])
        ctx.check(outside.wait_hears(ctx, "drop-main.wav", 440),
                  f"the first file dropped on the main window plays ({report})")
        ctx.check(outside.playlist_lines(app) == [str(second).encode()],
                  "the other file dropped on the main window joins the playlist")

        drag(ctx, [third, second], main, ON_PLAYLIST,
             lambda: outside.playlist_lines(app) == [str(second).encode(), str(third).encode()])
        ctx.check(outside.playlist_lines(app) == [str(second).encode(), str(third).encode()],
                  f"files dropped on the playlist join it, each once: "
                  f"{outside.playlist_lines(app)}")
        ctx.check(outside.hears(ctx, "drop-list-keeps.wav", 440),
                  "a drop on the playlist opens nothing")

        ctx.check(refused(ctx, app, main, [third, text], ON_LABELS, "drop-refused-text.png"),
                  "a drop with a text file is refused and playlist.dat is unchanged")
        ctx.check(outside.hears(ctx, "drop-refused-keeps.wav", 440),
                  "and the open file plays on")
        ctx.check(refused(ctx, app, main, [folder], ON_PLAYLIST, "drop-refused-folder.png"),
                  "a folder dropped on the playlist is refused")
        ctx.check(refused(ctx, app, main, ["https://example.com/song.mp3"], ON_PLAYLIST,
                          "drop-refused-web.png"),
                  "a web address dropped on the playlist is refused")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
