"""The single instance where it is hard: without a session bus (the lock on the data folder,
with or without a runtime folder), a running program that does not answer, 10,000 paths in
one hand-over while the window keeps answering the bus, and a flood of OpenUri behind an
error box.

python3 test_outside_instance.py --binary PATH --assets DIR   (under ./test's services)
"""

import os
import signal
import subprocess
import time

import harness
import outside

NO_BUS = "unix:path=/nonexistent/quavero-no-bus"
MPRIS = "org.mpris.MediaPlayer2.quavero"
UNLOCKED = "running without its lock"


def second_start(app, *args, env, timeout=30):
    """Starts the program of app again; (exit status, seconds, what it said)."""
    environ = dict(os.environ, QT_QPA_PLATFORM="xcb", **env)
    began = time.monotonic()
    done = subprocess.run([str(app.exe), *args], cwd=app.tmp, env=environ,
                          capture_output=True, text=True, timeout=timeout)
    said = done.stdout + done.stderr
    print(f"second start: status {done.returncode}, said {said.strip()!r}", flush=True)
    return done.returncode, time.monotonic() - began, said


def bus_tool():
    tool = os.environ.get("QUAVERO_BUS_TOOL")
    if not tool:
        raise harness.Skip("QUAVERO_BUS_TOOL is not set (run through ctest)")
    return tool


def wait_mpris():
    harness.wait_until(lambda: MPRIS in harness.run(
        ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
         "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"]), 10,
        what="the media player on the bus")


def rss_kb(pid):
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def without_bus(ctx):
    """No session bus: the lock on the data folder keeps a second start out, with or without
    a runtime folder, and makes no file anywhere."""
    runtime = outside.private_runtime_dir()
    cases = [("XDG_RUNTIME_DIR the user's own", str(runtime)), ("XDG_RUNTIME_DIR unset", None)]
    for what, folder in cases:
        env = {"DBUS_SESSION_BUS_ADDRESS": NO_BUS}
        if folder:
            env["XDG_RUNTIME_DIR"] = folder
        environ = {k: v for k, v in os.environ.items() if k != "XDG_RUNTIME_DIR"}
        with ctx.app() as app:
            first = outside.tone(app.tmp / "first.wav", 440, seconds=5)
            saved, os.environ = os.environ, environ
            try:
                app.start(str(first), env=env)
                app.wait_window("Quavero")
                before = sorted(p.name for p in app.folder.iterdir())
                status, took, said = second_start(app, str(first), env=env)
            finally:
                os.environ = saved
            ctx.check(status == 1 and took < 5
                      and "another Quavero runs for this data folder" in said
                      and f"process {app.proc.pid} (quavero), whose environment names the "
                      f"session bus {NO_BUS};" in said,
                      f"{what}: a second start names the program that holds the folder and "
                      f"ends with 1 ({status}, {took:.1f} s)")
            ctx.check(sorted(p.name for p in app.folder.iterdir()) == before
                      and len(outside.processes_of(app.exe)) == 1,
                      f"{what}: and neither runs nor adds a file to the AppFolder")
            ctx.check(not any(runtime.iterdir()), f"{what}: nothing is made in XDG_RUNTIME_DIR")
            ctx.check(UNLOCKED not in app.output(), f"{what}: the first runs with its lock")
            app.kill()
            app.start(env=env)
            app.wait_window("Quavero")
            ctx.check(UNLOCKED not in app.output(), f"{what}: once the program is killed the next "
                      "one runs")


def not_answering(ctx):
    """A running program that is stopped: the second start says so after its wait and ends
    with 3; once the program runs again it refuses the call of the start that has gone (so a
    start made again opens the file once)."""
    env = {"XDG_RUNTIME_DIR": str(outside.private_runtime_dir())}
    with ctx.app() as app:
        app.file("options.dat").write_bytes(outside.OPTIONS_PLAY_AT_ONCE)
        first = outside.tone(app.tmp / "first.wav", 440)
        second = outside.tone(app.tmp / "second.wav", 660)
        app.start(str(first), env=env)
        app.wait_window("Quavero")
        ctx.check(outside.wait_hears(ctx, "stopped-before.wav", 440), "the first file plays")
        os.kill(app.proc.pid, signal.SIGSTOP)
        try:
            status, took, said = second_start(app, str(second), env=env)
        finally:
            os.kill(app.proc.pid, signal.SIGCONT)
        ctx.check(status == 3 and 4 < took < 10 and "did not answer within 5 s" in said,
                  f"a stopped program: the second start says it did not answer and ends with 3 "
                  f"({status}, {took:.1f} s)")
        try:
            harness.wait_until(lambda: "refused a hand-over" in app.output(), 5,
                               what="the late call to be refused")
        except harness.HarnessError:
            pass
        ctx.check("refused a hand-over from a program that is not this user's or has gone"
                  in app.output() and outside.hears(ctx, "stopped-after.wav", 440),
                  "running again, it refuses the call of the start that has gone")
        status, took, _ = second_start(app, str(second), env=env)
        ctx.check(status == 0 and outside.wait_hears(ctx, "started-again.wav", 660),
                  f"a start made again hands the file over ({status}, {took:.1f} s)")
        ctx.check(outside.processes_of(app.exe) == [app.proc.pid], "one process runs")


def many_paths(ctx):
    """10,000 paths in one hand-over, while a bus call every 50 ms asks the window's state."""
    env = {"XDG_RUNTIME_DIR": str(outside.private_runtime_dir())}
    with ctx.app() as app:
        tone = outside.tone(app.tmp / "tone.wav", 440, seconds=2)
        many = app.tmp / "many é"
        many.mkdir()
        paths = []
        for i in range(10000):
            path = many / f"{i:05d}.wav"
            os.link(tone, path)
            paths.append(str(path))
        app.start(env=env)
        app.wait_window("Quavero")
        wait_mpris()
        poll = subprocess.Popen([bus_tool(), "poll", MPRIS, "600"], stdout=subprocess.PIPE,
                                text=True)
        try:
            time.sleep(0.5)
            status, took, _ = second_start(app, *paths, env=env)
            ctx.check(status == 0 and took < 5,
                      f"a hand-over of 10,000 paths is answered ({status}, {took:.1f} s)")
            # Answered from a thread of its own, so also while the window adds them.
            lines = len(outside.playlist_lines(app) or [])
            status, took, _ = second_start(app, env=env)
            print(f"another start while {lines} of 9,999 were added", flush=True)
            ctx.check(status == 0 and took < 5,
                      f"a second start while they are added is answered ({status}, {took:.1f} s)")
            wanted = [p.encode() for p in paths[1:]]
            try:
                harness.wait_until(lambda: outside.playlist_lines(app) == wanted, 240, 0.5,
                                   "playlist.dat to hold the 9,999 others")
            except harness.HarnessError:
                pass
            lines = outside.playlist_lines(app) or []
            ctx.check(lines == wanted, f"playlist.dat holds the 9,999 others in order "
                      f"({len(lines)} lines)")
            time.sleep(0.2)
        finally:
            poll.terminate()
            out, _ = poll.communicate(timeout=10)
        answers = [line for line in out.splitlines() if line and not line.startswith("max")]
        times = [int(line.split()[0]) for line in answers]
        ctx.check(answers and not any("error" in line for line in answers),
                  f"every bus call was answered ({len(answers)} calls)")
        print(f"the window's answer to a bus call: at most {max(times or [0])} ms over "
              f"{len(times)} calls every 50 ms", flush=True)
        app.check_alive()


def flood_behind_a_box(ctx):
    """Twice 10,000 OpenUri calls of 4,000-byte addresses while an error box waits: the memory
    stays bounded, and after OK one box follows, that of the last address."""
    env = {"XDG_RUNTIME_DIR": str(outside.private_runtime_dir())}
    with ctx.app() as app:
        app.start(env=env)
        main = app.wait_window("Quavero")
        wait_mpris()
        harness.run(["gdbus", "call", "--session", "--dest", MPRIS, "--object-path",
                     "/org/mpris/MediaPlayer2", "--method",
                     "org.mpris.MediaPlayer2.Player.OpenUri", "file:///nowhere/first.wav"])
        box = harness.wait_other_window(app, "Quavero", [main])
        # Twice 40 MB of addresses: held one by one they would keep 80 MB and more; what the
        # bus library and the allocator keep of a flood (up to about 30 MB) stays below that.
        sizes = [rss_kb(app.proc.pid)]
        for last in ("file:///nowhere/first%20flood.wav", "file:///nowhere/last%20one.wav"):
            done = harness.run([bus_tool(), "flood", MPRIS, "10000", "4000", last], timeout=120)
            ctx.check(done.strip() == "sent", "a flood is sent and answered behind the box")
            sizes.append(rss_kb(app.proc.pid))
        first, second = ((b - a) / 1024 for a, b in zip(sizes, sizes[1:]))
        ctx.check(first + second < 60, f"memory stays bounded: {first:.1f} MB more after the "
                  f"first flood, {second:.1f} MB after the second")
        harness.key(box, "Return")
        harness.wait_window_gone(box)
        boxes = []
        try:
            boxes.append(harness.wait_other_window(app, "Quavero", [main, box]))
        except harness.HarnessError:
            pass
        ctx.check(len(boxes) == 1, "after OK one box follows")
        if boxes:
            harness.key(boxes[0], "Return")
            harness.wait_window_gone(boxes[0])
            time.sleep(2)
            others = [w for w in harness.find_windows("Quavero") if w not in (main, box)]
            ctx.check(not others, f"and no other: {others}")
        said = app.output()
        ctx.check("gives way to the later open of /nowhere/last one.wav" in said,
                  "standard error tells which opens gave way")
        ctx.check(said.count("gives way") == 20001, "one line for each open that gave way "
                  f"({said.count('gives way')})")
        app.check_alive()


def test(ctx):
    for case in (without_bus, not_answering, many_paths, flood_behind_a_box):
        print(f"--- {case.__name__}", flush=True)
        case(ctx)


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
