"""The desktop's launcher: `gio launch` of a desktop entry whose Exec is the program with %U,
placed in XDG_DATA_HOME/applications, with files whose names hold a space and an accented
letter. The first launch opens and plays its first file; a second launch hands its files to
the running program: one process, one main window, that file playing, playlist.dat holding
both files once.

python3 test_outside_desktop_launch.py --binary PATH --assets DIR   (under ./test's services)
"""

import os
import shutil
import subprocess

import harness
import outside


def launch(entry, *files):
    """gio launch; the launched program keeps no pipe of ours open, so gio's end is seen."""
    done = subprocess.run(["gio", "launch", str(entry), *map(str, files)],
                          stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=20)
    return done.returncode


def test(ctx):
    with ctx.app() as app:
        app.file("options.dat").write_bytes(outside.OPTIONS_PLAY_AT_ONCE)
        data_home = app.tmp / "data home"
        (data_home / "applications").mkdir(parents=True)
        entry = data_home / "applications" / "quavero-test.desktop"
        entry.write_text("[Desktop Entry]\nType=Application\nName=Quavero Test\n"
                         f"Exec=\"{app.exe}\" %U\nMimeType=audio/x-wav;\nTerminal=false\n")
        music = app.tmp / "my music"
        music.mkdir()
        first = outside.tone(music / "Überlied eins.wav", 440)
        second = outside.tone(music / "zweites Lied é.wav", 660)
        if not shutil.which("gio"):
            raise harness.Skip("gio is not installed")
        env = {"XDG_RUNTIME_DIR": str(outside.private_runtime_dir()),
               "XDG_DATA_HOME": str(data_home), "QT_QPA_PLATFORM": "xcb"}
        saved = {k: os.environ.get(k) for k in env}
        os.environ.update(env)
        try:
            ctx.check(launch(entry, first, second) == 0, "gio launches the entry")
            main = harness.wait_window("Quavero")
            ctx.check(outside.wait_hears(ctx, "launch-first.wav", 440),
                      "the launched entry opens and plays its first file")
            pids = harness.wait_until(lambda: outside.processes_of(app.exe), 5, 0.2,
                                      "the launched program")
            ctx.check(launch(entry, second, first) == 0, "gio launches it again")
            ctx.check(outside.wait_hears(ctx, "launch-second.wav", 660),
                      "a second launch hands its file to the running program, which plays it")
            try:
                harness.wait_until(lambda: outside.processes_of(app.exe) == pids, 10,
                                   what="the second launch to end")
            except harness.HarnessError:
                pass
            ctx.check(outside.processes_of(app.exe) == pids, f"one process ({pids})")
            ctx.check(harness.find_windows("Quavero") == [main], "one main window")
            ctx.check(outside.playlist_lines(app) == [str(second).encode(), str(first).encode()],
                      f"playlist.dat holds both once: {outside.playlist_lines(app)}")
        finally:
            for k, v in saved.items():
                if v is None:
                    os.environ.pop(k, None)
                else:
                    os.environ[k] = v
            for pid in outside.processes_of(app.exe):
                os.kill(pid, 9)


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
