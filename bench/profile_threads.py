#!/usr/bin/env python3
"""Where the CPU goes while an MP3 plays: Quavero and gst-launch-1.0 playbin side by side.

For each program, CPU per thread (named by /proc/PID/task/*/comm) in ms per 30 s, and with
--perf, perf record's hottest symbols per thread. Uses the services and media of harness.py.

python3 bench/profile_threads.py --build-dir build-bench [--seconds 10] [--runs 3] [--perf]
"""

import argparse
import collections
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

sys.path.insert(0, str(Path(__file__).resolve().parent))
import harness  # noqa: E402


def thread_times(pid):
    """CPU ns per thread name (threads of one name added up), and its context switches
    (scaled by 1e6 so that they read as a count after the conversion to ms)."""
    out = collections.Counter()
    for task in Path(f"/proc/{pid}/task").iterdir():
        try:
            name = (task / "comm").read_text().strip()
            out[name] += int((task / "schedstat").read_text().split()[0])
            for line in (task / "status").read_text().splitlines():
                if line.startswith(("voluntary_ctxt", "nonvoluntary_ctxt")):
                    out[name + " (wake-ups)"] += int(line.split()[1]) * 1_000_000
        except (FileNotFoundError, ProcessLookupError):
            continue
    return out


def per_thread(pids, seconds):
    before = {n: thread_times(p) for n, p in pids.items()}
    time.sleep(seconds)
    scale = 30.0 / seconds / 1e6
    return {n: {t: (v - before[n].get(t, 0)) * scale for t, v in thread_times(p).items()}
            for n, p in pids.items()}


def perf_top(pid, seconds, tmp, label):
    data = tmp / f"perf-{label}.data"
    # The main thread alone (its id is the process's): the pipeline's threads are compared
    # by their totals above.
    subprocess.run(["perf", "record", "-q", "-g", "-F", "20000", "-t", str(pid), "-o", str(data),
                    "--", "sleep", str(seconds)], stdout=subprocess.DEVNULL,
                   stderr=subprocess.DEVNULL)
    report = subprocess.run(["perf", "report", "-i", str(data), "--no-children", "--stdio",
                             "--sort", "dso", "--percent-limit", "1", "-g", "none"],
                            text=True, capture_output=True).stdout
    return "\n".join(l for l in report.splitlines() if l.strip() and not l.startswith("#"))


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build-dir", required=True, type=Path)
    ap.add_argument("--seconds", type=float, default=10)
    ap.add_argument("--runs", type=int, default=3)
    ap.add_argument("--perf", action="store_true")
    args = ap.parse_args()
    bin_dir = args.build_dir.resolve()
    assets = Path(__file__).resolve().parent.parent / "assets"
    tmp = Path(tempfile.mkdtemp(prefix="quavero-profile-"))
    services = harness.Services(tmp).start()
    try:
        mp3, _, _ = harness.make_media(bin_dir / "bench-media", False)
        exe = harness.make_app_folder(tmp / "player", bin_dir / "quavero", assets,
                                      harness.OPTIONS_AUTOSTART_ON, playlist="")
        results = {}
        app = harness.Watched(services, bin_dir, "Quavero", [exe])
        try:
            harness.open_in_quavero(services, app.window, mp3)
            harness.wait_for(lambda: services.sink_inputs_of(app.pid) > 0, 20, "Quavero")
            time.sleep(2)
            results["quavero"] = [per_thread({"q": app.pid, "pulse": services.pulse.pid,
                                              "X": services.xvfb.pid}, args.seconds)
                                  for _ in range(args.runs)]
            if args.perf:
                print(perf_top(app.pid, args.seconds, tmp, "quavero"))
        finally:
            app.stop()
        with harness.gst_launch_playing(services, mp3) as gst:
            harness.wait_for(lambda: services.sink_inputs_of(gst.pid) > 0, 20, "gst-launch")
            time.sleep(2)
            results["gst"] = [per_thread({"q": gst.pid, "pulse": services.pulse.pid,
                                          "X": services.xvfb.pid}, args.seconds)
                              for _ in range(args.runs)]
    finally:
        services.stop()
    print("ms per 30 s, median of", args.runs, "runs")
    for prog, runs in results.items():
        for proc in ("q", "pulse", "X"):
            names = sorted({t for r in runs for t in r[proc]})
            def total(r, wakes):
                return sum(v for t, v in r[proc].items() if t.endswith("(wake-ups)") == wakes)
            cpu = statistics.median(total(r, False) for r in runs)
            wakes = statistics.median(total(r, True) for r in runs)
            label = {"q": prog, "pulse": "pulseaudio", "X": "Xvfb"}[proc]
            print(f"{label}: {cpu:.1f} ms, {wakes:.0f} wake-ups")
            if proc == "q":
                for t in names:
                    v = statistics.median(r[proc].get(t, 0) for r in runs)
                    if v >= 0.5:
                        print(f"    {t:<20} {v:7.1f}")
    return 0


if __name__ == "__main__":
    sys.exit(main())
