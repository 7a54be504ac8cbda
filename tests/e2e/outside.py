"""Helpers of the journeys that hand files to the program from outside its windows."""

import atexit
import os
import re
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import harness

HEARD_DB = -40.0
# AutoStart on and no lyrics question: a file handed over plays at once.
OPTIONS_PLAY_AT_ONCE = b" 1 \r\n 0 \r\n 0 \r\n"


def private_runtime_dir():
    """A fresh XDG_RUNTIME_DIR (mode 0700), so the program's endpoint is this test's own."""
    path = Path(tempfile.mkdtemp(prefix="quavero-rt-"))
    path.chmod(0o700)
    atexit.register(shutil.rmtree, path, ignore_errors=True)  # gone with the journey
    return path


def instance_names(address=None):
    """The program's single-instance names on the session bus (of address, else the one of the
    environment)."""
    bus = ["--address", address] if address else ["--session"]
    out = harness.run(["gdbus", "call", *bus, "--dest", "org.freedesktop.DBus", "--object-path",
                       "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"])
    return re.findall(r"'(org\.quavero\.Quavero\.i[0-9a-f]+)'", out)


def processes_of(exe):
    """Process ids running the program file exe."""
    found = []
    for entry in Path("/proc").iterdir():
        if entry.name.isdigit():
            try:
                if os.readlink(entry / "exe") == str(exe):
                    found.append(int(entry.name))
            except OSError:
                pass
    return found


def start_again(app, *args, env=None, cwd=None, timeout=10):
    """Starts the program of app a second time; returns (exit status, seconds it took)."""
    environ = dict(os.environ, QT_QPA_PLATFORM="xcb")
    environ.update(env or {})
    began = time.monotonic()
    done = subprocess.run([str(app.exe), *args], cwd=cwd or app.tmp, env=environ,
                          capture_output=True, text=True, timeout=timeout)
    if done.returncode != 0:
        print(f"second start said: {done.stdout}{done.stderr}", flush=True)
    return done.returncode, time.monotonic() - began


MPRIS = "org.mpris.MediaPlayer2.quavero"


def bus_tool():
    """The bus peer the journeys hold names and send calls with (tests/e2e/bus_tool.cpp)."""
    tool = os.environ.get("QUAVERO_BUS_TOOL")
    if not tool:
        raise harness.Skip("QUAVERO_BUS_TOOL is not set (run through ctest)")
    return tool


def wait_mpris():
    """Waits for the media player's name on the session bus."""
    harness.wait_until(lambda: MPRIS in harness.run(
        ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
         "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"]), 10,
        what="the media player on the bus")


def rss_kb(pid):
    """The resident memory of a process, in KiB."""
    with open(f"/proc/{pid}/status") as status:
        return next(int(line.split()[1]) for line in status if line.startswith("VmRSS:"))


def tone(path, freq, seconds=30):
    return harness.make_sine_wav(path, seconds=seconds, freq=freq)


def hears(ctx, name, freq, seconds=1.2):
    """Whether the tone of freq Hz is what reaches the sink now (both channels loud)."""
    path = harness.record(seconds, ctx.artifacts / name)
    left, right = harness.rms_db(path)
    got = harness.rough_frequency(path) if left > HEARD_DB else 0
    print(f"{name}: RMS {left:.1f} / {right:.1f} dB, about {got} Hz", flush=True)
    return left > HEARD_DB and right > HEARD_DB and abs(got - freq) <= 0.12 * freq


def wait_hears(ctx, name, freq, timeout=8):
    """Waits until the tone of freq Hz is heard."""
    deadline = time.monotonic() + timeout
    while True:
        if hears(ctx, name, freq):
            return True
        if time.monotonic() >= deadline:
            return False


def playlist_lines(app):
    path = app.file("playlist.dat")
    return path.read_bytes().split(b"\r\n")[:-1] if path.exists() else None
