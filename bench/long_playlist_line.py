#!/usr/bin/env python3
"""The program with one huge line in playlist.dat, as a hand edit or another program may
leave it (under the read limit): how soon the window appears and answers, how much memory
the program takes, and how long a click and a double-click on that entry hold it.

    scripts/with-test-services.sh python3 bench/long_playlist_line.py \\
        --binary build/quavero --assets assets [--mb 60]

It needs the X server and the session bus of the test services (the window is found with
xdotool; "answers" means the window's thread answers a _NET_WM_PING, as a window manager asks
it, through bench/wmping beside the binary). It prints one line per figure; times in seconds,
memory as the peak resident size (VmHWM) in MB.
"""

import argparse
import os
import shutil
import signal
import subprocess
import tempfile
import time
from pathlib import Path

import harness  # bench/harness.py, beside this script

ROW = (304 + 60, 32 + 9)   # inside lstPlaylist's first row, client coordinates
CLIENT_HEIGHT = 198


def answers(ping, window):
    """Whether the window's thread answers a ping (wmping waits 10 s for it)."""
    try:
        done = subprocess.run([str(ping), str(window), "0.001"], capture_output=True,
                              text=True, timeout=20)
        return done.returncode == 0 and done.stdout.split()[0].isdigit()
    except (subprocess.TimeoutExpired, IndexError):
        return False


def wait_answer(ping, window, began, limit):
    """Seconds from began until the window answers (None past limit)."""
    while time.monotonic() - began < limit:
        if answers(ping, window):
            return time.monotonic() - began
        time.sleep(0.05)
    return None


def windows(title):
    out = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{title}$"],
                         capture_output=True, text=True).stdout
    return [int(w) for w in out.split()]


def xdotool(*args):
    subprocess.run(["xdotool", *map(str, args)], check=True, capture_output=True)


def row_point(wid):
    """The first row of the playlist, in the window's coordinates (the menu bar above)."""
    out = subprocess.run(["xdotool", "getwindowgeometry", "--shell", str(wid)],
                         capture_output=True, text=True, check=True).stdout
    g = dict(line.split("=") for line in out.split())
    return ROW[0], int(g["HEIGHT"]) - CLIENT_HEIGHT + ROW[1]


def fmt(seconds):
    return "none within the limit" if seconds is None else f"{seconds:.2f} s"


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--mb", type=int, default=60)
    parser.add_argument("--limit", type=float, default=180, help="seconds to wait for each")
    args = parser.parse_args()
    binary = Path(args.binary).resolve()
    ping = binary.parent / "bench" / "wmping"
    tmp = Path(tempfile.mkdtemp(prefix="quavero-long-line-"))
    folder = tmp / "AppFolder"
    harness.make_app_folder(folder, binary, Path(args.assets), harness.OPTIONS_AUTOSTART_OFF)
    line = b"/m/" + b"x" * (args.mb * 1000 * 1000)
    (folder / "playlist.dat").write_bytes(line + b"\r\n/m/short.wav\r\n")
    print(f"playlist.dat: {len(line) + 17} bytes, a line of {len(line)} bytes first", flush=True)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=str(tmp))
    began = time.monotonic()
    proc = subprocess.Popen([str(folder / "quavero")], cwd=tmp, env=env,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                            start_new_session=True)
    try:
        main_window = None
        while time.monotonic() - began < args.limit and not main_window:
            found = windows("Quavero")
            main_window = found[0] if found else None
            time.sleep(0.02)
        mapped = time.monotonic() - began if main_window else None
        print(f"window mapped after: {fmt(mapped)}", flush=True)
        answered = wait_answer(ping, main_window, began, args.limit) if main_window else None
        print(f"first answer after: {fmt(answered)}", flush=True)
        print(f"peak memory at start: {harness.peak_mb(proc.pid):.0f} MB", flush=True)
        if main_window is None or answered is None:
            return
        x, y = row_point(main_window)
        xdotool("windowactivate", "--sync", main_window)
        xdotool("mousemove", "--window", main_window, x, y)
        clicked = time.monotonic()
        xdotool("click", "1")
        held = wait_answer(ping, main_window, clicked, args.limit)
        print(f"click on the entry held it: {fmt(held)}", flush=True)
        clicked = time.monotonic()
        xdotool("click", "--repeat", "2", "--delay", "80", "1")
        box = None
        while time.monotonic() - clicked < args.limit and not box:
            box = [w for w in windows("Quavero") if w != main_window]
            time.sleep(0.02)
        print(f"double-click to the error report: "
              f"{fmt(time.monotonic() - clicked if box else None)}", flush=True)
        print(f"peak memory at the end: {harness.peak_mb(proc.pid):.0f} MB", flush=True)
    finally:
        os.killpg(proc.pid, signal.SIGKILL)
        proc.wait()
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
