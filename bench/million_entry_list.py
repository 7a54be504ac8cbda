#!/usr/bin/env python3
"""An extended M3U of a million entries handed to the running program by a second start, as a
file manager hands a playlist over: how long until playlist.dat holds them all, the window's
slowest answer to a bus call made every 50 ms meanwhile (and before, with nothing to do),
and the program's peak memory and what it keeps resident once the list is in.

    scripts/with-test-services.sh python3 bench/million_entry_list.py \\
        --binary build/quavero --assets assets --bustool build/bench/bustool [--runs 3]

It needs the X server and the session bus of the test services. It prints one line per run
and the medians; times in seconds or ms, memory as the peak resident size (VmHWM) in MB.
"""

import argparse
import os
import shutil
import signal
import statistics
import subprocess
import tempfile
import time
from pathlib import Path

import harness  # bench/harness.py, beside this script

BUS_NAME = "org.mpris.MediaPlayer2.quavero"
ENTRIES = 1_000_000


def on_bus():
    out = subprocess.run(["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus",
                          "--object-path", "/org/freedesktop/DBus", "--method",
                          "org.freedesktop.DBus.ListNames"], capture_output=True, text=True)
    return BUS_NAME in out.stdout


def slowest(bustool, seconds, during=None):
    """The slowest of the answers to a PlaybackStatus read every 50 ms for seconds, while
    during() runs (it returns what it measured)."""
    poll = subprocess.Popen([bustool, "poll", BUS_NAME, str(seconds)], stdout=subprocess.PIPE,
                            text=True)
    time.sleep(0.3)
    measured = during() if during else None
    out, _ = poll.communicate(timeout=seconds + 60)
    answers = [line for line in out.splitlines() if line and not line.startswith("max")]
    errors = sum(a.endswith("error") for a in answers)
    worst = max(int(a.split()[0]) for a in answers)
    return worst, len(answers), errors, measured


def main():
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--assets", required=True)
    parser.add_argument("--bustool", required=True)
    parser.add_argument("--runs", type=int, default=3)
    args = parser.parse_args()
    binary = Path(args.binary).resolve()
    tmp = Path(tempfile.mkdtemp(prefix="quavero-million-"))
    folder = tmp / "AppFolder"
    harness.make_app_folder(folder, binary, Path(args.assets), harness.OPTIONS_AUTOSTART_OFF)
    names = [f"/home/user/Music/Some Artist/Some Album/{i:07d} - A Track Title.mp3".encode()
             for i in range(ENTRIES)]
    m3u = tmp / "a million.m3u"
    m3u.write_bytes(b"#EXTM3U\n" + b"".join(b"#EXTINF:215,Some Artist - A Track Title\n" + n +
                                            b"\n" for n in names))
    wanted = sum(len(n) + 2 for n in names)
    print(f"{m3u.name}: {m3u.stat().st_size / 1e6:.1f} MB, {ENTRIES:,} entries; "
          f"playlist.dat to be {wanted / 1e6:.1f} MB", flush=True)
    env = dict(os.environ, QT_QPA_PLATFORM="xcb", XDG_RUNTIME_DIR=str(tmp))
    added, worst_during, worst_idle = [], [], []
    try:
        for run in range(args.runs):
            playlist = folder / "playlist.dat"
            playlist.unlink(missing_ok=True)
            proc = subprocess.Popen([str(folder / "quavero")], cwd=tmp, env=env,
                                    stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                                    start_new_session=True)
            try:
                deadline = time.monotonic() + 30
                while not on_bus() and time.monotonic() < deadline:
                    time.sleep(0.05)
                time.sleep(1)
                idle, _, _, _ = slowest(args.bustool, 2)

                def hand_over():
                    began = time.monotonic()
                    subprocess.run([str(folder / "quavero"), str(m3u)], cwd=tmp, env=env,
                                   capture_output=True, timeout=60, check=True)
                    while not (playlist.exists() and playlist.stat().st_size == wanted):
                        if time.monotonic() - began > 120:
                            return None
                        time.sleep(0.005)
                    return time.monotonic() - began
                worst, calls, errors, took = slowest(args.bustool, 5, hand_over)
                print(f"run {run + 1}: all in playlist.dat after {took:.3f} s; slowest answer "
                      f"{worst} ms over {calls} calls ({errors} failed), {idle} ms idle; peak "
                      f"{harness.peak_mb(proc.pid):.0f} MB, "
                      f"{harness.rss_kb(proc.pid) / 1024:.0f} MB resident after", flush=True)
                added.append(took)
                worst_during.append(worst)
                worst_idle.append(idle)
            finally:
                os.killpg(proc.pid, signal.SIGKILL)
                proc.wait()
        print(f"median: all in playlist.dat after {statistics.median(added):.3f} s "
              f"({min(added):.3f}-{max(added):.3f}); the window's slowest answer "
              f"{statistics.median(worst_during):.0f} ms ({min(worst_during)}-{max(worst_during)}),"
              f" idle {statistics.median(worst_idle):.0f} ms", flush=True)
    finally:
        shutil.rmtree(tmp, ignore_errors=True)


if __name__ == "__main__":
    main()
