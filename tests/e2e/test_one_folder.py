"""One program per data folder across session buses (a desktop and a remote session): a start
on another bus, or on none, is refused with the name of the program that holds the folder and
status 1, and writes nothing; the running program's additions are all kept. Two first starts
at once on two buses: one runs and creates options.dat, the other is refused, never an error.

python3 test_one_folder.py --binary PATH --assets DIR   (under ./test's services)
"""

import os
import signal
import subprocess

import harness
import outside

CLIENT_WIDTH = 529
NO_BUS = "unix:path=/nonexistent/quavero-no-bus"
FIRST_OPTIONS = b" 0 \r\n 0 \r\n 0 \r\n"


def other_bus():
    """A session bus of its own, as a second login has; (address, pid)."""
    out = harness.run(["dbus-daemon", "--session", "--fork", "--print-address=1",
                       "--print-pid=1"]).split()
    return out[0], int(out[1])


def folder_state(app):
    """Every name in the AppFolder with its bytes and time of change."""
    return {p.name: (p.read_bytes(), p.stat().st_mtime_ns) for p in app.folder.iterdir()
            if p.is_file()}


def start(app, *args, address=None):
    """Starts the program of app (on the bus at address, else the journey's own)."""
    environ = dict(os.environ, QT_QPA_PLATFORM="xcb")
    if address:
        environ["DBUS_SESSION_BUS_ADDRESS"] = address
    return subprocess.Popen([str(app.exe), *args], cwd=app.tmp, env=environ,
                            stdout=subprocess.PIPE, stderr=subprocess.STDOUT, text=True,
                            start_new_session=True)


def another_start(app, *args, address):
    """A start that ends by itself; (status, what it said)."""
    proc = start(app, *args, address=address)
    said, _ = proc.communicate(timeout=30)
    print(f"the other start: status {proc.returncode}, said {said.strip()!r}", flush=True)
    return proc.returncode, said


def two_buses(ctx, address):
    with ctx.app() as app:
        app.file("options.dat").write_bytes(FIRST_OPTIONS)
        opened, first, second, theirs, none = (
            harness.make_sine_wav(app.tmp / f"{name}.wav", seconds=1.0)
            for name in ("opened", "first added", "second added", "theirs", "none"))
        app.start(str(opened), str(first))
        main = app.wait_window("Quavero")
        harness.wait_file_bytes(app.file("playlist.dat"), f"{first}\r\n".encode())
        before = folder_state(app)
        holder = (f"process {app.proc.pid} (quavero), whose environment names the session bus "
                  f"{os.environ['DBUS_SESSION_BUS_ADDRESS']};")
        for what, bus, path in (("on another bus", address, theirs), ("with no bus", NO_BUS, none)):
            status, said = another_start(app, str(opened), str(path), address=bus)
            ctx.check(status == 1 and "another Quavero runs for this data folder" in said
                      and holder in said,
                      f"a start {what} is refused with 1 and told which program holds the "
                      f"folder ({status})")
            ctx.check(folder_state(app) == before, f"a start {what} writes nothing")
        # Two at once on the other bus: the one that loses the bus name there hands its files
        # to the other, which is refused; neither may end as if its files were taken.
        both = [start(app, str(opened), str(path), address=address) for path in (theirs, none)]
        statuses = [proc.wait(timeout=30) for proc in both]
        for proc in both:
            print(f"at once: {proc.communicate(timeout=10)[0].strip()!r}", flush=True)
        ctx.check(0 not in statuses and folder_state(app) == before,
                  f"two starts at once on the other bus: neither ends with 0, nothing written "
                  f"({statuses})")
        ctx.check(outside.processes_of(app.exe) == [app.proc.pid]
                  and harness.find_windows("Quavero") == [main], "one program, one window")
        # The running program goes on adding, handed files on its own bus.
        status, _ = outside.start_again(app, str(opened), str(second))
        ctx.check(status == 0, "a start on its own bus hands its files over")
        wanted = f"{first}\r\n{second}\r\n".encode()
        harness.wait_file_bytes(app.file("playlist.dat"), wanted)
        harness.close_window(main)
        status = app.proc.wait(timeout=30)
        got = app.file("playlist.dat").read_bytes()
        ctx.check(status == 0 and got == wanted,
                  f"closed, it has kept each addition of its own and none of the others: {got!r}")


def first_starts_at_once(ctx, address, rounds=5):
    """Two first starts at once, one per bus, on an AppFolder with no options.dat yet."""
    for round_ in range(1, rounds + 1):
        with ctx.app() as app:
            starts = [start(app), start(app, address=address)]
            try:
                ended = harness.wait_until(lambda: [p for p in starts if p.poll() is not None],
                                           30, what="one of the two starts to end")
                window = harness.wait_window("Quavero", timeout=30)
                said = ended[0].communicate(timeout=10)[0]
                ctx.check(len(ended) == 1 and ended[0].returncode == 1
                          and "another Quavero runs for this data folder" in said,
                          f"round {round_}: one start runs, the other is refused with 1 "
                          f"({ended[0].returncode}: {said.strip()!r})")
                ctx.check(harness.find_windows("Quavero") == [window]
                          and harness.geometry(window)[2] == CLIENT_WIDTH,
                          f"round {round_}: the one that runs shows its main window, no error")
                made = sorted(p.name for p in app.folder.glob("options.dat*"))
                ctx.check(made == ["options.dat"]
                          and app.file("options.dat").read_bytes() == FIRST_OPTIONS,
                          f"round {round_}: options.dat is made once, whole: {made}")
            finally:
                for proc in starts:
                    if proc.poll() is None:
                        os.killpg(proc.pid, signal.SIGKILL)
                    proc.wait(timeout=10)


def test(ctx):
    address, pid = other_bus()
    try:
        two_buses(ctx, address)
        first_starts_at_once(ctx, address)
    finally:
        os.kill(pid, signal.SIGTERM)


if __name__ == "__main__":
    harness.main(test)
