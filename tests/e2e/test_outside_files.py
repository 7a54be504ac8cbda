"""Files named on the command line, and a second start handing its files to the program that
runs for the same AppFolder: names with a space and an accented letter, a relative name, a
file:// address; one process and one main window; a missing file reported; a killed program
leaves nothing behind and the next start becomes the program; another AppFolder is another
program.

python3 test_outside_files.py --binary PATH --assets DIR   (under ./test's services)
"""

import os
import subprocess
import time
import urllib.parse

import harness
import outside


def test(ctx):
    runtime = outside.private_runtime_dir()
    env = {"XDG_RUNTIME_DIR": str(runtime)}
    with ctx.app() as app:
        app.file("options.dat").write_bytes(outside.OPTIONS_PLAY_AT_ONCE)
        music = app.tmp / "music dir"
        music.mkdir()
        first = outside.tone(music / "Café del mar.wav", 440)
        second = outside.tone(music / "second é.wav", 660)
        uri = "file://" + urllib.parse.quote(str(second))

        # A relative name (from the folder the program starts in) and a file:// address.
        app.start("music dir/Café del mar.wav", uri, env=env)
        main = app.wait_window("Quavero")
        ctx.check(outside.wait_hears(ctx, "cli-first.wav", 440),
                  "the first file of the command line plays")
        ctx.check(outside.playlist_lines(app) == [str(second).encode()],
                  "the other file of the command line is added to playlist.dat")

        status, took = outside.start_again(app, str(second), str(first), env=env)
        ctx.check(status == 0 and took < 5, f"a second start hands over and ends with 0 "
                  f"(status {status}, {took:.1f} s)")
        ctx.check(outside.wait_hears(ctx, "handed-over.wav", 660),
                  "the handed-over file is the one that plays")
        ctx.check(outside.playlist_lines(app) == [str(second).encode(), str(first).encode()],
                  f"playlist.dat holds both files once: {outside.playlist_lines(app)}")
        ctx.check(outside.processes_of(app.exe) == [app.proc.pid], "one process runs")
        ctx.check(harness.find_windows("Quavero") == [main], "one main window")

        # Handed over while the Exit question waits: it is taken at once and opened once the
        # question is answered.
        harness.menu(main, "alt+f", "Up", "Return")
        box = app.wait_window("Exit")
        status, _ = outside.start_again(app, str(first), env=env)
        ctx.check(status == 0 and outside.hears(ctx, "during-question.wav", 660),
                  "a file handed over while a question waits is not opened yet")
        harness.key(box, "alt+n")
        harness.wait_window_gone(box)
        ctx.check(outside.wait_hears(ctx, "after-question.wav", 440),
                  "and is opened once the question is answered")

        status, _ = outside.start_again(app, env=env)
        ctx.check(status == 0 and harness.find_windows("Quavero") == [main],
                  "a second start without files ends with 0 and opens no window")

        status, _ = outside.start_again(app, str(music / "missing é.wav"), env=env)
        box = harness.wait_other_window(app, "Quavero", [main])
        harness.shoot(ctx, "outside-missing-file.png", box, docs=False)
        harness.key(box, "Return")
        harness.wait_window_gone(box)
        ctx.check(status == 0, "a missing file handed over is reported by the running program")

        # Killed: its bus name goes with it, nothing stays behind, and the next start becomes
        # the program.
        names = outside.instance_names()
        ctx.check(len(names) == 1, f"the running program holds one name on the bus: {names}")
        app.kill()
        try:
            harness.wait_until(lambda: not outside.instance_names(), 5,
                               what="the killed program's name to leave the bus")
        except harness.HarnessError:
            pass
        ctx.check(not outside.instance_names() and not any(runtime.iterdir()),
                  "the killed program left nothing behind, on the bus or in XDG_RUNTIME_DIR")
        app.start(str(first), env=env)
        main = app.wait_window("Quavero")
        ctx.check(outside.wait_hears(ctx, "after-kill.wav", 440),
                  "a start after kill -9 becomes the program and plays its file")
        status, _ = outside.start_again(app, str(second), env=env)
        ctx.check(status == 0 and outside.wait_hears(ctx, "after-kill-handed.wav", 660),
                  "and takes files from a later start")

        with ctx.app() as other:
            # Two starts at once in a new AppFolder: one becomes the program, the other hands
            # over to it.
            racer = subprocess.Popen([str(other.exe)], cwd=other.tmp,
                                     env=dict(os.environ, QT_QPA_PLATFORM="xcb", **env),
                                     stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
            other.start(env=env)
            try:
                harness.wait_until(lambda: any(p.poll() is not None for p in (racer, other.proc))
                                   and len(outside.processes_of(other.exe)) == 1, 10,
                                   what="one of the two starts to hand over")
            except harness.HarnessError:
                pass
            ended = [p.poll() for p in (racer, other.proc)]
            ctx.check(sorted(ended, key=lambda e: e is None) == [0, None]
                      and len(outside.processes_of(other.exe)) == 1,
                      f"of two starts at once one runs and one hands over ({ended})")
            if racer.poll() is None:
                racer.kill()
                racer.wait()
                other.start(env=env)
                try:
                    harness.wait_until(lambda: len(harness.find_windows("Quavero")) == 2, 10,
                                       what="the second program's window")
                except harness.HarnessError:
                    pass
            windows = harness.find_windows("Quavero")
            ctx.check(len(windows) == 2 and other.proc.poll() is None,
                      "a program in another AppFolder runs beside the first")
            harness.focus([w for w in windows if w != main][0])
            status, _ = outside.start_again(app, env=env)
            active = harness.wait_until(
                lambda: int(harness.run(["xdotool", "getactivewindow"], check=False) or 0)
                == main, 5, 0.2, "the main window to come to the front")
            ctx.check(status == 0 and active,
                      "a second start without files brings the running window to the front")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
