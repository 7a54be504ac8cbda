#!/usr/bin/env python3
"""Runs every benchmark side by side with its reference and prints one table.

Started by bench/run-benchmarks.sh, which builds the programs first. It starts its own Xvfb and
its own PulseAudio server with a null sink in a temporary folder, and stops them afterwards.
Whole-process figures come from public tools and /proc: mapwatch (bench/tools) for exec to
MapNotify, perf stat for CPU and context switches where the machine allows it, and
/proc/PID/task/*/{schedstat,status} for windows of time.
"""

import argparse
import contextlib
import datetime
import json
import os
import platform
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

ASSET_PATTERNS = ("*.gif", "*.bmp", "*.png")
OPTIONS_AUTOSTART_OFF = " 0 \r\n 0 \r\n 0 \r\n"
OPTIONS_AUTOSTART_ON = " 1 \r\n 0 \r\n 0 \r\n"


class BenchError(Exception):
    pass


def log(*words):
    print("[bench]", *words, file=sys.stderr, flush=True)


def have(tool):
    return shutil.which(tool) is not None


# ---- statistics ----------------------------------------------------------------------------

class Series:
    """Samples of one figure: median, min and max."""

    def __init__(self, samples, unit):
        if not samples:
            raise BenchError(f"no samples ({unit})")
        self.samples = list(samples)
        self.unit = unit

    @property
    def median(self):
        return statistics.median(self.samples)

    def text(self, digits=1):
        fmt = f"{{:.{digits}f}}"
        m = fmt.format(self.median)
        if len(self.samples) == 1:
            return f"{m} {self.unit}"
        return (f"{m} {self.unit} ({fmt.format(min(self.samples))}–"
                f"{fmt.format(max(self.samples))})")


# ---- /proc accounting ----------------------------------------------------------------------

def proc_totals(pid):
    """CPU time (ns) and context switches of every live thread of a process."""
    cpu_ns = 0
    switches = 0
    task_dir = Path(f"/proc/{pid}/task")
    for task in task_dir.iterdir():
        try:
            cpu_ns += int((task / "schedstat").read_text().split()[0])
            for line in (task / "status").read_text().splitlines():
                if line.startswith(("voluntary_ctxt_switches", "nonvoluntary_ctxt_switches")):
                    switches += int(line.split()[1])
        except (FileNotFoundError, ProcessLookupError):
            continue  # the thread ended meanwhile
    return cpu_ns, switches


def rss_kb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise BenchError(f"no VmRSS for {pid}")


def peak_mb(pid):
    """The peak resident size (VmHWM) of a process in MB; 0 where /proc does not say."""
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmHWM:"):
            return int(line.split()[1]) / 1024
    return 0.0


def sample_windows(pids, windows, seconds):
    """For each process: CPU ms, context switches and RSS (MB) of each window of time."""
    result = {name: {"cpu_ms": [], "wakeups": [], "rss_mb": []} for name in pids}
    before = {name: proc_totals(pid) for name, pid in pids.items()}
    for _ in range(windows):
        time.sleep(seconds)
        for name, pid in pids.items():
            now = proc_totals(pid)
            result[name]["cpu_ms"].append((now[0] - before[name][0]) / 1e6)
            result[name]["wakeups"].append(now[1] - before[name][1])
            result[name]["rss_mb"].append(rss_kb(pid) / 1024)
            before[name] = now
    return result


def perf_stat_start(pid, seconds, out):
    """perf stat over a whole period, as a cross-check of the windows; None where unavailable."""
    if not have("perf"):
        return None
    return subprocess.Popen(
        ["perf", "stat", "-x,", "-e", "task-clock,context-switches", "-p", str(pid), "-o",
         str(out), "--", "sleep", str(seconds)],
        stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def perf_stat_read(proc, out):
    if proc is None:
        return None
    proc.wait(timeout=600)
    values = {}
    if not out.exists():
        return None
    for line in out.read_text().splitlines():
        fields = line.split(",")
        if len(fields) > 3 and fields[0] and not line.startswith("#"):
            try:
                values[fields[2]] = float(fields[0])
            except ValueError:
                pass
    if "task-clock" not in values:
        return None
    return {"cpu_ms": values["task-clock"], "wakeups": values.get("context-switches", 0)}


# ---- services ------------------------------------------------------------------------------

class Services:
    """A private session bus, Xvfb and PulseAudio server with a null sink, as a desktop has."""

    def __init__(self, tmp):
        self.tmp = tmp
        self.procs = []
        self.env = dict(os.environ)
        # A desktop's runtime folder (/run/user/UID) is a tmpfs; one under /tmp may be on a
        # disk.
        shm = Path("/dev/shm")
        self.run_dir = Path(tempfile.mkdtemp(prefix="quavero-bench-runtime-",
                                             dir=shm if shm.is_dir() else tmp))
        self.run_dir.chmod(0o700)
        self.env["XDG_RUNTIME_DIR"] = str(self.run_dir)
        self.env.pop("WAYLAND_DISPLAY", None)

    def start(self):
        self._start_bus()
        self._start_x()
        self._start_pulse()
        return self

    def _start_bus(self):
        # Every desktop session has one; without it libdbus would start a bus of its own for
        # each program that asks (dbus-launch --autolaunch) and the start-ups would time that.
        proc = subprocess.Popen(
            ["dbus-daemon", "--session", "--nofork", "--nopidfile", "--print-address=1"],
            stdout=subprocess.PIPE, stderr=open(self.tmp / "dbus.log", "wb"), text=True)
        self.procs.append(proc)
        address = proc.stdout.readline().strip()
        if not address:
            raise BenchError("dbus-daemon did not start")
        self.env["DBUS_SESSION_BUS_ADDRESS"] = address

    def _start_x(self):
        read_fd, write_fd = os.pipe()
        proc = subprocess.Popen(
            ["Xvfb", "-displayfd", str(write_fd), "-screen", "0", "1280x1024x24", "-noreset",
             "-nolisten", "tcp"],
            pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
            stderr=open(self.tmp / "xvfb.log", "wb"))
        os.close(write_fd)
        self.procs.append(proc)
        self.xvfb = proc
        with os.fdopen(read_fd) as f:
            number = f.readline().strip()
        if not number:
            raise BenchError("Xvfb did not start")
        self.env["DISPLAY"] = ":" + number

    def _start_pulse(self):
        home = self.tmp / "pulse-home"
        home.mkdir()
        socket = self.tmp / "pulse-native"
        # Off any session bus, where another sound server may hold PulseAudio's name.
        env = {k: v for k, v in self.env.items()
               if k not in ("DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
        env["HOME"] = str(home)
        proc = subprocess.Popen(
            ["pulseaudio", "-n", "--daemonize=no", "--exit-idle-time=-1", "--disallow-exit=yes",
             "--use-pid-file=no", "-L", "module-null-sink sink_name=null",
             "-L", f"module-native-protocol-unix auth-anonymous=1 socket={socket}"],
            env=env, stdout=subprocess.DEVNULL, stderr=open(self.tmp / "pulse.log", "wb"))
        self.procs.append(proc)
        self.pulse = proc
        self.env["PULSE_SERVER"] = f"unix:{socket}"
        deadline = time.time() + 15
        while time.time() < deadline:
            if socket.exists() and subprocess.run(
                    ["pactl", "info"], env=self.env, stdout=subprocess.DEVNULL,
                    stderr=subprocess.DEVNULL).returncode == 0:
                return
            if proc.poll() is not None:
                break
            time.sleep(0.1)
        raise BenchError("PulseAudio did not start: " +
                         (self.tmp / "pulse.log").read_text(errors="replace")[-500:])

    def stop(self):
        for proc in reversed(self.procs):
            if proc.poll() is None:
                proc.terminate()
                try:
                    proc.wait(timeout=5)
                except subprocess.TimeoutExpired:
                    proc.kill()
                    proc.wait()
        shutil.rmtree(self.run_dir, ignore_errors=True)

    def sink_inputs_of(self, pid):
        """How many streams the process plays into the sound server."""
        out = subprocess.run(["pactl", "list", "sink-inputs"], env=self.env, text=True,
                             capture_output=True).stdout
        return out.count(f'application.process.id = "{pid}"')


# ---- programs ------------------------------------------------------------------------------

class Watched:
    """A program started under mapwatch, running until stop()."""

    def __init__(self, services, bin_dir, title, argv, hold_ms=None, exit_on_map=False,
                 out=None):
        cmd = [str(bin_dir / "bench" / "mapwatch"), "--title", title]
        if hold_ms is not None:
            cmd += ["--hold-ms", str(hold_ms)]
        if exit_on_map:
            cmd.append("--exit-on-map")
        if out:
            cmd += ["--out", str(out)]
        self.proc = subprocess.Popen(cmd + ["--"] + [str(a) for a in argv], env=services.env,
                                     stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                                     text=True, start_new_session=True)
        self.values = {}
        self._read_until("window")

    def _read_until(self, key):
        while key not in self.values:
            line = self.proc.stdout.readline()
            if not line:
                raise BenchError(f"mapwatch ended before '{key}' (status {self.proc.wait()})")
            name, _, value = line.strip().partition(" ")
            self.values[name] = value

    @property
    def pid(self):
        return int(self.values["pid"])

    @property
    def map_ms(self):
        return float(self.values["map_ms"])

    @property
    def window(self):
        return self.values["window"]

    def rss_kb(self):
        self._read_until("rss_kb")
        return int(self.values["rss_kb"])

    def stop(self):
        if self.proc.poll() is None:
            self.proc.send_signal(signal.SIGTERM)  # mapwatch passes it on
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                os.killpg(self.proc.pid, signal.SIGKILL)
                self.proc.wait()


def make_app_folder(root, binary, assets, options, playlist=None):
    root.mkdir(parents=True)
    shutil.copy2(binary, root / "quavero")
    # The playback module that the program loads with its first file lies beside it.
    shutil.copy2(binary.parent / "quavero-gstreamer.so", root / "quavero-gstreamer.so")
    for pattern in ASSET_PATTERNS:
        for picture in assets.glob(pattern):
            shutil.copy2(picture, root / picture.name)
    (root / "options.dat").write_bytes(options.encode())
    if playlist is not None:
        (root / "playlist.dat").write_bytes(playlist.encode())
    return root / "quavero"


def long_playlist(entries):
    return "".join(f"/home/user/Music/Some Artist/Some Album/{i} - A Track Title.mp3\r\n"
                   for i in range(entries))


def make_media(folder, quick):
    """The 5 MB MP3 (about 330 s at 128 kb/s) and ten short tracks, made once per build."""
    folder.mkdir(exist_ok=True)
    seconds = 60 if quick else 330
    long_mp3 = folder / f"long-{seconds}s.mp3"
    if not long_mp3.exists():
        sox = subprocess.Popen(["sox", "-n", "-r", "44100", "-c", "2", "-t", "wav", "-", "synth",
                                str(seconds), "sine", "220-880", "sine", "330-660"],
                               stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
        subprocess.run(["lame", "--quiet", "-b", "128", "-", str(long_mp3) + ".part"],
                       stdin=sox.stdout, check=True)
        sox.wait()
        os.replace(str(long_mp3) + ".part", long_mp3)
    second = folder / f"long-{seconds}s-copy.mp3"
    if not second.exists():
        shutil.copy2(long_mp3, second)
    short_dir = folder / "short"
    short_dir.mkdir(exist_ok=True)
    for i in range(10):
        track = short_dir / f"track{i}.mp3"
        if not track.exists():
            sox = subprocess.Popen(["sox", "-n", "-r", "44100", "-c", "2", "-t", "wav", "-",
                                    "synth", "1.0", "sine", str(300 + 50 * i)],
                                   stdout=subprocess.PIPE, stderr=subprocess.DEVNULL)
            subprocess.run(["lame", "--quiet", "-b", "128", "-", str(track)], stdin=sox.stdout,
                           check=True)
            sox.wait()
    return long_mp3, second, short_dir


# ---- whole-process measurements ------------------------------------------------------------

def run_logged(cmd, env, log_path):
    with open(log_path, "ab") as f:
        status = subprocess.run(cmd, env=env, stdout=f, stderr=subprocess.STDOUT).returncode
    if status != 0:
        raise BenchError(f"{cmd[0]} ended with {status}:\n" +
                         log_path.read_text(errors="replace")[-1500:])


def startup_series(services, bin_dir, kinds, warmup, runs, tmp):
    """exec to first map, per kind. The kinds take turns, one start each a round, so that the
    machine's drift over the series (a virtual one's neighbours) falls on all of them alike
    rather than on whichever ran last."""
    outs = {name: tmp / f"map-{name}.txt" for name in kinds}
    for out in outs.values():
        out.unlink(missing_ok=True)
    for _ in range(warmup + runs):
        for name, (title, argv) in kinds.items():
            run_logged([str(bin_dir / "bench" / "mapwatch"), "--title", title, "--exit-on-map",
                        "--out", str(outs[name]), "--"] + [str(a) for a in argv],
                       services.env, tmp / f"mapwatch-{name}.log")
    result = {}
    for name in kinds:
        samples = [float(x) for x in outs[name].read_text().split()][warmup:]
        result[name] = Series(samples, "ms")
        log(f"start-up {name}: {result[name].text()}")
    return result


def memory_series(services, bin_dir, kinds, runs):
    """VmRSS 3 s after the window maps, no file open."""
    samples = {name: [] for name in kinds}
    for _ in range(runs):
        for name, (title, argv) in kinds.items():
            w = Watched(services, bin_dir, title, argv, hold_ms=3000, exit_on_map=True)
            samples[name].append(w.rss_kb() / 1024)
            w.stop()
    result = {name: Series(v, "MB") for name, v in samples.items()}
    for name, s in result.items():
        log(f"memory {name}: {s.text()}")
    return result


def idle_series(services, bin_dir, kinds, windows, seconds, tmp):
    """CPU and wake-ups while idle, every program side by side, per 30 s."""
    started = {name: Watched(services, bin_dir, title, argv)
               for name, (title, argv) in kinds.items()}
    try:
        time.sleep(3)
        perf = {name: (perf_stat_start(w.pid, windows * seconds, tmp / f"perf-idle-{name}"),
                       tmp / f"perf-idle-{name}") for name, w in started.items()}
        data = sample_windows({n: w.pid for n, w in started.items()}, windows, seconds)
        scale = 30.0 / seconds
        result = {}
        for name in kinds:
            p = perf_stat_read(*perf[name])
            result[name] = {
                "cpu": Series([v * scale for v in data[name]["cpu_ms"]], "ms"),
                "wakeups": Series([v * scale for v in data[name]["wakeups"]], ""),
                "perf": ({k: v * 30.0 / (windows * seconds) for k, v in p.items()}
                         if p else None),
            }
            log(f"idle {name}: cpu {result[name]['cpu'].text()} wakeups "
                f"{result[name]['wakeups'].text(0)} perf {result[name]['perf']}")
        return result
    finally:
        for w in started.values():
            w.stop()


def wait_for(predicate, timeout, what):
    deadline = time.time() + timeout
    while time.time() < deadline:
        if predicate():
            return
        time.sleep(0.05)
    raise BenchError(f"timed out waiting for {what}")


def xdotool(services, *args):
    subprocess.run(["xdotool", *args], env=services.env, check=True, timeout=30,
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)


def open_in_quavero(services, window, path):
    """File > Open as a user does it: Ctrl+O, the path typed into the dialog, Return."""
    xdotool(services, "windowfocus", "--sync", window)
    xdotool(services, "key", "--clearmodifiers", "ctrl+o")
    dialog = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                             "^Select Media File$"], env=services.env, text=True,
                            capture_output=True, timeout=20).stdout.split()
    if not dialog:
        raise BenchError("the open dialog did not appear")
    xdotool(services, "windowfocus", "--sync", dialog[0])
    xdotool(services, "type", "--clearmodifiers", "--delay", "5", "--", str(path))
    xdotool(services, "key", "--clearmodifiers", "Return")


@contextlib.contextmanager
def gst_launch_playing(services, media):
    """gst-launch-1.0's playbin playing a file on the services' sound server, the reference
    the playing figures compare with; it is ended when the block ends. It gets a session of
    its own, as the programs under mapwatch do: with the kernel's autogroups a new session is
    a scheduling group of its own, and that alone doubles the context switches of the output
    queue's thread (the sound client's thread, woken by each write, preempts it on its CPU),
    so a reference left in the harness's session would be measured under other rules."""
    gst = subprocess.Popen(["gst-launch-1.0", "-q", "playbin", f"uri={media.resolve().as_uri()}"],
                           env=services.env, stdout=subprocess.DEVNULL,
                           stderr=subprocess.DEVNULL, start_new_session=True)
    try:
        yield gst
    finally:
        gst.terminate()
        gst.wait(timeout=10)


def playing_series(services, quavero_exe, bin_dir, mp3, windows, seconds):
    """CPU and memory while the MP3 plays, Quavero, then gst-launch's playbin."""
    result = {}
    scale = 30.0 / seconds

    def measure(name, pid):
        wait_for(lambda: services.sink_inputs_of(pid) > 0, 20, f"{name} to play")
        time.sleep(2)
        data = sample_windows({name: pid, "pulse": services.pulse.pid,
                               "x": services.xvfb.pid}, windows, seconds)
        result[name] = {
            "cpu": Series([v * scale for v in data[name]["cpu_ms"]], "ms"),
            "wakeups": Series([v * scale for v in data[name]["wakeups"]], ""),
            "rss": Series(data[name]["rss_mb"], "MB"),
            "pulse_cpu": Series([v * scale for v in data["pulse"]["cpu_ms"]], "ms"),
            "x_cpu": Series([v * scale for v in data["x"]["cpu_ms"]], "ms"),
        }
        log(f"playing {name}: cpu {result[name]['cpu'].text()} rss {result[name]['rss'].text()}"
            f" pulse {result[name]['pulse_cpu'].text()} X {result[name]['x_cpu'].text()}")

    app = Watched(services, bin_dir, "Quavero", [quavero_exe])
    try:
        open_in_quavero(services, app.window, mp3)
        measure("quavero", app.pid)
    finally:
        app.stop()
    with gst_launch_playing(services, mp3) as gst:
        measure("gst", gst.pid)
    return result


def file_open_series(services, quavero_exe, bin_dir, mp3, windows, seconds):
    """CPU and wake-ups with a file open, stopped and then paused, beside the bare window."""
    scale = 30.0 / seconds
    bare = Watched(services, bin_dir, "BareWindow", [bin_dir / "bench" / "BareWindow"])
    app = Watched(services, bin_dir, "Quavero", [quavero_exe])
    result = {}
    try:
        def measure(name):
            time.sleep(2)
            data = sample_windows({"quavero": app.pid, "bare": bare.pid}, windows, seconds)
            result[name] = {who: {"cpu": Series([v * scale for v in data[who]["cpu_ms"]], "ms"),
                                  "wakeups": Series([v * scale for v in data[who]["wakeups"]],
                                                    "")}
                            for who in ("quavero", "bare")}
            log(f"{name}: cpu {result[name]['quavero']['cpu'].text()} wakeups "
                f"{result[name]['quavero']['wakeups'].text(0)}")

        open_in_quavero(services, app.window, mp3)  # auto-start off: opened and stopped
        measure("stopped")
        xdotool(services, "windowfocus", "--sync", app.window)
        xdotool(services, "key", "--clearmodifiers", "F2")
        wait_for(lambda: services.sink_inputs_of(app.pid) > 0, 20, "Quavero to play")
        time.sleep(1.5)
        xdotool(services, "key", "--clearmodifiers", "F3")
        measure("paused")
    finally:
        app.stop()
        bare.stop()
    return result


# ---- in-process benchmarks -----------------------------------------------------------------

def wait_mpris(services):
    mpris = "org.mpris.MediaPlayer2.quavero"
    wait_for(lambda: mpris in subprocess.run(
        ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
         "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"],
        env=services.env, capture_output=True, text=True).stdout, 10, "the media player")
    return mpris


def answer_times(out):
    """The answers' ms of a timing tool's output (wmping, bustool poll); None for none."""
    return [None if line.split()[0] in ("none",) or "error" in line else int(line.split()[0])
            for line in out.splitlines() if line and not line.startswith("max")]


def handover_series(services, bin_dir, program, assets, tmp, first, count):
    """A second start hands count paths over (first a real file, which opens) while the window
    is pinged every 50 ms as a window manager pings it (_NET_WM_PING): every answer's ms, and
    the seconds until playlist.dat holds the others."""
    exe = make_app_folder(tmp / "handover", program, assets, OPTIONS_AUTOSTART_OFF,
                          playlist="")
    paths = [str(first)] + [f"/home/user/Music/Handed Over/{i:05d} - A Track Title.mp3"
                            for i in range(1, count)]
    # Started with the file, so that GStreamer's first start (reported apart) is not timed.
    watched = Watched(services, bin_dir, "Quavero", [exe, first])
    ping = None
    try:
        wait_mpris(services)
        time.sleep(1)
        ping = subprocess.Popen([str(bin_dir / "bench" / "wmping"), watched.window, "600"],
                                env=services.env, stdout=subprocess.PIPE, text=True)
        time.sleep(0.3)
        began = time.monotonic()
        subprocess.run([str(exe), *paths], env=services.env, capture_output=True, timeout=30,
                       check=True)
        playlist = exe.parent / "playlist.dat"
        wait_for(lambda: playlist.exists() and playlist.read_bytes().count(b"\n") == count - 1,
                 300, "playlist.dat to hold the handed-over paths")
        added_s = time.monotonic() - began
        time.sleep(0.2)
    finally:
        if ping is not None:
            ping.terminate()
            out, _ = ping.communicate(timeout=10)
        watched.stop()
    answers = [ms if ms is not None else 10000 for ms in answer_times(out)]
    return {"answer_ms": Series(answers, "ms"), "added_s": added_s, "count": count}


def end_series(services, bin_dir, program, assets, tmp, first, entries, runs):
    """SIGTERM to the program while playlist.dat of entries + 1 entries is being saved (the
    last one handed over): ms from the signal to the program's end."""
    playlist = long_playlist(entries)
    samples = []
    for run in range(runs):
        exe = make_app_folder(tmp / f"end-{entries}-{run}", program, assets,
                              OPTIONS_AUTOSTART_OFF, playlist=playlist)
        watched = Watched(services, bin_dir, "Quavero", [exe])
        try:
            subprocess.run([str(exe), str(first), "/home/user/Music/Handed Over.mp3"],
                           env=services.env, capture_output=True, timeout=30, check=True)
            deadline = time.monotonic() + 30
            while not any(exe.parent.glob("playlist.dat.saving-*")):
                if time.monotonic() > deadline:
                    raise BenchError("the save of the handed-over entry never began")
                time.sleep(0.002)
            began = time.monotonic()
            os.kill(watched.pid, signal.SIGTERM)
            watched.proc.wait(timeout=60)  # mapwatch ends with the program
            samples.append((time.monotonic() - began) * 1000)
            if (exe.parent / "playlist.dat").stat().st_size <= len(playlist):
                raise BenchError("the program ended before the handed-over entry was saved")
        finally:
            watched.stop()
    return {"ms": Series(samples, "ms"), "entries": entries, "mb": len(playlist) / 1e6}


def flood_series(services, bin_dir, program, assets, tmp, calls, size):
    """calls OpenUri calls of size bytes while the Exit question waits: how long the bus daemon
    took to hand them over, the media controls' slowest answer in the 2 s after, the memory
    the program grew by, and the time from Exit's Yes to the program's end."""
    exe = make_app_folder(tmp / "flood", program, assets, OPTIONS_AUTOSTART_OFF,
                          playlist="")
    watched = Watched(services, bin_dir, "Quavero", [exe])
    tool = str(bin_dir / "bench" / "bustool")
    try:
        mpris = wait_mpris(services)
        # File > Exit, as a user opens it.
        xdotool(services, "windowfocus", "--sync", watched.window)
        xdotool(services, "key", "--clearmodifiers", "--delay", "200", "alt+f", "Up", "Return")
        found = subprocess.run(["xdotool", "search", "--sync", "--onlyvisible", "--name",
                                "^Exit$"], env=services.env, text=True, capture_output=True,
                               timeout=20).stdout.split()
        if not found:
            raise BenchError("the Exit question did not appear")
        before = rss_kb(watched.pid)
        began = time.monotonic()
        sent = subprocess.run([tool, "flood", mpris, str(calls), str(size),
                               "file:///nowhere/last.wav"], env=services.env,
                              capture_output=True, text=True, timeout=180).stdout.strip()
        flood_s = time.monotonic() - began
        grown_mb = (rss_kb(watched.pid) - before) / 1024
        out = subprocess.run([tool, "poll", mpris, "2"], env=services.env, capture_output=True,
                             text=True, timeout=120).stdout
        answers = [ms if ms is not None else 240000 for ms in answer_times(out)]
        xdotool(services, "windowfocus", "--sync", found[0])
        ended = time.monotonic()
        xdotool(services, "key", "--clearmodifiers", "alt+y")
        wait_for(lambda: watched.proc.poll() is not None, 30, "the program's end")
        exit_s = time.monotonic() - ended
    finally:
        watched.stop()
    return {"sent": sent == "sent", "flood_s": flood_s, "grown_mb": grown_mb,
            "answer_ms": Series(answers, "ms"), "exit_s": exit_s, "calls": calls,
            "size": size}


def google_benchmarks(services, bin_dir, quick):
    """quavero_bench's figures by name: median and range over the repetitions."""
    reps = 1 if quick else 5
    min_time = "0.01" if quick else "0.2"
    env = dict(services.env, QT_QPA_PLATFORM="offscreen")
    out = subprocess.run([str(bin_dir / "bench" / "quavero_bench"), "--benchmark_format=json",
                          f"--benchmark_repetitions={reps}", f"--benchmark_min_time={min_time}"],
                         env=env, text=True, capture_output=True)
    if out.returncode != 0:
        raise BenchError("quavero_bench failed:\n" + out.stderr[-2000:])
    report = json.loads(out.stdout)
    per_name = {}
    for b in report["benchmarks"]:
        if b.get("run_type") != "iteration":
            continue
        if b.get("error_occurred"):
            raise BenchError(f"{b['name']}: {b.get('error_message')}")
        name = b["run_name"]
        entry = per_name.setdefault(name, {"time": [], "unit": b["time_unit"], "counters": {}})
        entry["time"].append(b["real_time"])
        for key in ("repaints", "repaints_per_tick"):
            if key in b:
                entry["counters"].setdefault(key, []).append(b[key])
    units = {"ns": "ns", "us": "µs", "ms": "ms"}
    result = {}
    for name, entry in per_name.items():
        result[name] = {"time": Series(entry["time"], units[entry["unit"]]),
                        "repaints": int(sum(entry["counters"].get("repaints", [0])))}
        log(f"{name}: {result[name]['time'].text(3)} repaints {result[name]['repaints']}")
    return result


def engine_benchmarks(services, bin_dir, long_mp3, second_mp3, short_dir, quick):
    env = dict(services.env, QT_QPA_PLATFORM="offscreen")
    args = [str(bin_dir / "bench" / "engine_bench"), "--long", str(long_mp3), "--long",
            str(second_mp3), "--short", str(short_dir)]
    args += (["--opens", "3", "--changes", "2", "--ticks", "2000"] if quick
             else ["--opens", "11", "--changes", "10"])
    out = subprocess.run(args, env=env, text=True, capture_output=True, timeout=300)
    if out.returncode != 0:
        raise BenchError("engine_bench failed:\n" + out.stderr[-2000:])
    data = json.loads(out.stdout)
    result = {
        "open_first_play": data["open_play_ms"][0],
        "open_first_flow": data["open_flow_ms"][0],
        "open_play": Series(data["open_play_ms"][1:], "ms"),
        "open_flow": Series(data["open_flow_ms"][1:], "ms"),
        "change_play": Series(data["change_play_ms"], "ms"),
        "change_flow": Series(data["change_flow_ms"], "ms"),
        "tick_paused": Series(data["tick_paused_us"], "µs"),
        "tick_playing": Series(data["tick_playing_us"], "µs"),
        "tick_paused_repaints": data["tick_paused_repaints"],
    }
    log(f"engine: open {result['open_flow'].text()} (first {result['open_first_flow']:.1f}) "
        f"change {result['change_play'].text()}")
    return result


def gapless_series(services, program, assets, quick):
    """bench/gapless.py: the track changes as heard, in Debian's Python (numpy, pyatspi)."""
    args = ["/usr/bin/python3", str(Path(__file__).resolve().parent / "gapless.py"),
            "--binary", str(program), "--assets", str(assets)]
    if quick:
        args.append("--quick")
    out = subprocess.run(args, env=services.env, text=True, capture_output=True, timeout=900)
    try:
        if out.returncode != 0:
            raise ValueError(f"status {out.returncode}")
        result = json.loads(out.stdout)
    except ValueError as e:
        # The other rows stand without these: the table shows the failure in their place.
        log(f"gapless.py failed ({e}):\n" + out.stderr[-2000:])
        words = " ".join(out.stderr.strip().splitlines()[-1:])[:200]
        return {"rows": [("track changes as heard (bench/gapless.py)", "—",
                          f"failed ({e}): {words}", "", "measured", False)]}
    log("gapless: " + "; ".join(f"{row[0][:40]}…: {row[2]}" for row in result["rows"][:2]))
    return result


# ---- the table -----------------------------------------------------------------------------

class Table:
    def __init__(self):
        self.rows = []

    def add(self, figure, reference, quavero, ratio, target, met):
        self.rows.append((figure, reference, quavero, ratio, target,
                          "—" if met is None else ("yes" if met else "**no**")))

    def markdown(self):
        head = ("figure", "reference", "Quavero", "ratio", "target", "met")
        lines = ["| " + " | ".join(head) + " |", "|" + "---|" * len(head)]
        lines += ["| " + " | ".join(row) + " |" for row in self.rows]
        return "\n".join(lines)


def machine_line():
    model = "unknown CPU"
    for line in Path("/proc/cpuinfo").read_text().splitlines():
        if line.startswith("model name"):
            model = line.split(":", 1)[1].strip()
            break
    return (f"{datetime.date.today().isoformat()}, {os.cpu_count()} CPUs (nproc "
            f"{len(os.sched_getaffinity(0))}), {model}, {platform.system()} "
            f"{platform.release()}")


def build_table(r, quick):
    t = Table()
    s = r["startup"]
    bare, empty, full = s["bare"], s["quavero"], s["quavero_100k"]
    ratio = empty.median / bare.median
    t.add("start-up: exec to the main window's first map (Xvfb, warm)",
          f"bare window with the same menus {bare.text()}", empty.text(), f"{ratio:.2f}×",
          "≤ 1.2×", ratio <= 1.2)
    delta = full.median - empty.median
    t.add("start-up with a 100,000-entry playlist.dat",
          f"empty playlist {empty.text()}", full.text(), f"+{delta:.1f} ms", "≤ +15 ms",
          delta <= 15)
    m = r["memory"]
    delta = m["quavero_100k"].median - m["quavero"].median
    t.add("resident memory 3 s after the window appears, 100,000-entry playlist.dat",
          f"empty playlist {m['quavero'].text()}", m["quavero_100k"].text(),
          f"+{delta:.1f} MB", "≤ +6 MB", delta <= 6)
    ratio = m["quavero"].median / m["bare"].median
    t.add("resident memory 3 s after the window appears, no file open",
          f"bare window {m['bare'].text()}", m["quavero"].text(), f"{ratio:.2f}×", "≤ 1.3×",
          ratio <= 1.3)
    p = r["playing"]
    refsum = p["gst"]["rss"].median + m["bare"].median
    q = p["quavero"]["rss"].median
    t.add("resident memory while an MP3 plays",
          f"gst-launch {p['gst']['rss'].text()} + bare {m['bare'].median:.1f} MB = "
          f"{refsum:.1f} MB", p["quavero"]["rss"].text(), f"{q / refsum:.2f}× of the sum",
          "≤ 90 MB and ≤ the sum", q <= 90 and q <= refsum)

    def quiet(label, ref_text, mine):
        cpu, wake = mine["cpu"], mine["wakeups"]
        t.add(f"wake-ups per 30 s, {label}", ref_text("wakeups", 0), wake.text(0), "",
              "≤ 60", wake.median <= 60)
        t.add(f"CPU per 30 s, {label}", ref_text("cpu", 1), cpu.text(1), "", "≤ 10 ms",
              cpu.median <= 10)

    i = r["idle"]
    quiet("idle, no file open",
          lambda k, d: f"bare window {i['bare'][k].text(d)}; with 50/70 ms timers "
                       f"{i['bare_timers'][k].text(d)}", i["quavero"])
    fo = r["file_open"]
    for state in ("stopped", "paused"):
        quiet(f"a file open, {state}",
              lambda k, d, st=state: f"bare window {fo[st]['bare'][k].text(d)}",
              fo[state]["quavero"])
    if i["quavero"]["perf"] and i["bare"]["perf"]:
        qp, bp = i["quavero"]["perf"], i["bare"]["perf"]
        t.add("… idle, no file, by perf stat (task-clock, context switches per 30 s)",
              f"bare window {bp['cpu_ms']:.1f} ms, {bp['wakeups']:.0f}",
              f"{qp['cpu_ms']:.1f} ms, {qp['wakeups']:.0f}", "", "", None)
    g, mine = p["gst"], p["quavero"]
    ratio = mine["cpu"].median / g["cpu"].median
    t.add("CPU per 30 s while an MP3 plays (own process)",
          f"gst-launch playbin {g['cpu'].text()}", mine["cpu"].text(), f"{ratio:.2f}×",
          "≤ 1.0×", ratio <= 1.0)
    ratio = mine["wakeups"].median / g["wakeups"].median
    t.add("wake-ups per 30 s while an MP3 plays (own process)",
          f"gst-launch playbin {g['wakeups'].text(0)}", mine["wakeups"].text(0),
          f"{ratio:.2f}×", "≤ 1.1×", ratio <= 1.1)
    ref = g["pulse_cpu"].median + g["x_cpu"].median
    ours = mine["pulse_cpu"].median + mine["x_cpu"].median
    ratio = ours / ref if ref else float("inf")
    t.add("sound server + X server CPU per 30 s while an MP3 plays",
          f"with gst-launch: pulse {g['pulse_cpu'].text()}, X {g['x_cpu'].text()}",
          f"pulse {mine['pulse_cpu'].text()}, X {mine['x_cpu'].text()}",
          f"{ratio:.2f}×", "≤ 1.05×", ratio <= 1.05)
    e = r["engine"]
    t.add("open to playing: FileName (auto-start) to PlayState 2, 5 MB MP3", "—",
          e["open_play"].text(), "", "≤ 25 ms", e["open_play"].median <= 25)
    t.add("open to audio flowing (the sound server's stream clock moving)", "—",
          e["open_flow"].text(), "", "", None)
    t.add("… the first open of the run (GStreamer's start, plugin loading)", "—",
          f"{e['open_first_play']:.1f} ms to PlayState 2, {e['open_first_flow']:.1f} ms to "
          "audio", "", "reported apart", None)
    t.add("end of track to the next track playing: EndOfStream to PlayState 2", "—",
          e["change_play"].text(), "", "≤ 25 ms", e["change_play"].median <= 25)
    t.add("… EndOfStream to the next entry's audio flowing", "—", e["change_flow"].text(), "",
          "", None)
    for row in r["gapless"]["rows"]:
        t.add(*row[:5], row[5])
    h = r["handover"]
    worst = max(h["answer_ms"].samples)
    t.add(f"a hand-over of {h['count']:,} paths: the window's slowest answer to a ping every "
          "50 ms (_NET_WM_PING, as a window manager asks)", "before: 212 ms",
          f"{worst} ms over {len(h['answer_ms'].samples)} pings; all added in "
          f"{h['added_s']:.1f} s", "", "≤ 100 ms", worst <= 100)
    f = r["flood"]
    worst = max(f["answer_ms"].samples)
    t.add(f"{f['calls']:,} OpenUri calls of {f['size'] // 1000} KB behind the Exit question: "
          "the media controls' slowest answer in the 2 s after", "before: none (deaf)",
          f"{worst} ms over {len(f['answer_ms'].samples)} calls; handed over in "
          f"{f['flood_s']:.1f} s, {f['grown_mb']:.1f} MB more", "", "≤ 100 ms",
          f["sent"] and worst <= 100)
    t.add("… then Exit's Yes to the program's end", "before: 25.7 s",
          f"{f['exit_s'] * 1000:.0f} ms", "", "< 1 s", f["exit_s"] < 1)
    gb = r["google"]
    save = gb["BM_SavePlaylist/100000/real_time"]["time"]
    t.add("one SavePlaylist of 100,000 entries (write beside, fsync, rename)", "—",
          save.text(2), "", "≤ 30 ms", save.median <= 30)
    add = gb["BM_AddItemToLongList/900000/iterations:5/real_time"]["time"]
    t.add("Add Item on a 900,000-entry list: the window's wait, click to the row shown",
          "before: 197 ms (the 66 MB save within the command)", add.text(1), "", "≤ 100 ms",
          add.median <= 100)
    batch = gb["BM_HandOverManyPaths/10000/iterations:3/real_time"]["time"]
    t.add("one hand-over of 10,000 paths to an empty list, until the file is written",
          "before: 51,713 ms (a save per path)", batch.text(1), "", "", None)
    end = r["end"]
    t.add(f"SIGTERM while playlist.dat of {end['entries']:,} entries ({end['mb']:.0f} MB) is "
          "saved: the signal to the program's end, the new file written", "—",
          end["ms"].text(0), "", "≤ 5,000 ms", end["ms"].median <= 5000)
    load = gb["BM_LoadPlaylist/100000/real_time"]["time"]
    t.add("LoadPlaylist of 100,000 entries into the list view (with its layout and paint)",
          "—", load.text(2), "", "≤ 100 ms", load.median <= 100)
    for size, label in (("100", "100 MB"), ("1000", "1 GB")):
        count = gb[f"BM_CountMpegFrames/{size}/real_time"]["time"]
        t.add(f"opening a VBR MP3 without a length header: its frame count, {label} "
              "(page cache warm)", "—", count.text(1), "", "≤ 100 ms",
              count.median <= 100)
    for name, label in (("BM_PositionTick_Unchanged", "position tick, nothing changes"),
                        ("BM_PlaylistButtonTick_Unchanged",
                         "playlist-button tick, nothing changes")):
        b = gb[name]
        us = b["time"].median
        t.add(label, "—", f"{b['time'].text(3)}, {b['repaints']} repaints", "",
              "≤ 20 µs, no repaint", us <= 20 and b["repaints"] == 0)
    us = e["tick_paused"].median
    t.add("position tick on the real pipeline (paused: nothing changes)", "—",
          f"{e['tick_paused'].text(2)}, {e['tick_paused_repaints']} repaints", "",
          "≤ 20 µs, no repaint", us <= 20 and e["tick_paused_repaints"] == 0)
    t.add("… the same while playing (the label changes once a second)", "—",
          e["tick_playing"].text(2), "", "", None)
    return t


def also_measured(r):
    gb = r["google"]
    lines = []
    for name in ("BM_ParsePlaylist/100000", "BM_PlaylistBytes/100000", "BM_ReadOptionsFile",
                 "BM_ReadLyricsFile", "BM_PositionText", "BM_PositionSwitchTick_Unchanged",
                 "BM_PositionTick_NewSecond", "BM_StartWithPlaylist/0/real_time",
                 "BM_StartWithPlaylist/100000/real_time"):
        if name in gb:
            lines.append(f"- {name}: {gb[name]['time'].text(3)}"
                         + (f", {gb[name]['repaints']} repaints" if gb[name]['repaints'] else ""))
    return "\n".join(lines)


def main():
    ap = argparse.ArgumentParser(description=__doc__)
    ap.add_argument("--build-dir", required=True, type=Path)
    ap.add_argument("--source-dir", required=True, type=Path)
    ap.add_argument("--quick", action="store_true", help="a short smoke run (under a minute)")
    ap.add_argument("--json", type=Path, help="also write every sample here")
    ap.add_argument("--binary", type=Path,
                    help="the program to measure, its playback module beside it (default: the "
                    "build folder's); the in-process benchmarks stay the build folder's")
    args = ap.parse_args()
    bin_dir = args.build_dir.resolve()
    program = args.binary.resolve() if args.binary else bin_dir / "quavero"
    assets = args.source_dir.resolve() / "assets"
    for needed in ("quavero", "bench/mapwatch", "bench/BareWindow", "bench/quavero_bench",
                   "bench/engine_bench", "bench/bustool", "bench/wmping"):
        if not (bin_dir / needed).exists():
            raise BenchError(f"{bin_dir / needed} is not built")
    quick = args.quick
    tmp = Path(tempfile.mkdtemp(prefix="quavero-bench-"))
    services = Services(tmp)
    try:
        services.start()
        long_mp3, second_mp3, short_dir = make_media(bin_dir / "bench-media", quick)
        empty = make_app_folder(tmp / "empty", program, assets,
                                OPTIONS_AUTOSTART_OFF, playlist="")
        full = make_app_folder(tmp / "full", program, assets, OPTIONS_AUTOSTART_OFF,
                               playlist=long_playlist(100000))
        player = make_app_folder(tmp / "player", program, assets,
                                 OPTIONS_AUTOSTART_ON, playlist="")
        bare = bin_dir / "bench" / "BareWindow"
        r = {}
        r["startup"] = startup_series(
            services, bin_dir,
            {"bare": ("BareWindow", [bare]), "quavero": ("Quavero", [empty]),
             "quavero_100k": ("Quavero", [full])},
            warmup=1 if quick else 3, runs=3 if quick else 30, tmp=tmp)
        r["memory"] = memory_series(services, bin_dir, {"bare": ("BareWindow", [bare]),
                                                        "quavero": ("Quavero", [empty]),
                                                        "quavero_100k": ("Quavero", [full])},
                                    runs=1 if quick else 5)
        r["idle"] = idle_series(
            services, bin_dir,
            {"bare": ("BareWindow", [bare]),
             "bare_timers": ("BareTimers", [bare, "--timers", "--title", "BareTimers"]),
             "quavero": ("Quavero", [empty])},
            windows=3 if quick else 6, seconds=1 if quick else 10, tmp=tmp)
        stopped = make_app_folder(tmp / "stopped", program, assets,
                                  OPTIONS_AUTOSTART_OFF, playlist="")
        r["file_open"] = file_open_series(services, stopped, bin_dir, long_mp3,
                                          windows=3 if quick else 6,
                                          seconds=1 if quick else 5)
        r["playing"] = playing_series(services, player, bin_dir, long_mp3,
                                      windows=2 if quick else 6, seconds=1 if quick else 5)
        r["handover"] = handover_series(services, bin_dir, program, assets, tmp, long_mp3,
                                        100 if quick else 10000)
        r["flood"] = flood_series(services, bin_dir, program, assets, tmp,
                                  100 if quick else 2000, 100_000)
        r["google"] = google_benchmarks(services, bin_dir, quick)
        r["engine"] = engine_benchmarks(services, bin_dir, long_mp3, second_mp3, short_dir,
                                        quick)
        r["gapless"] = gapless_series(services, program, assets, quick)
        r["end"] = end_series(services, bin_dir, program, assets, tmp, long_mp3,
                              200_000 if quick else 1_500_000, 1 if quick else 3)
    finally:
        services.stop()
        shutil.rmtree(tmp, ignore_errors=True)

    table = build_table(r, quick)
    print(f"Quavero benchmarks{' (quick smoke: too few samples to judge)' if quick else ''}")
    print(f"Machine: {machine_line()}")
    print("Medians, (min–max) over the runs; CPU and wake-ups per 30 s.\n")
    print(table.markdown())
    print("\nAlso measured (in-process, no target):")
    print(also_measured(r))
    if args.json:
        def plain(o):
            if isinstance(o, Series):
                return {"median": o.median, "min": min(o.samples), "max": max(o.samples),
                        "samples": o.samples, "unit": o.unit}
            raise TypeError(type(o))
        args.json.write_text(json.dumps(r, default=plain, indent=1))
    return 0


if __name__ == "__main__":
    try:
        sys.exit(main())
    except BenchError as e:
        print(f"run-benchmarks: {e}", file=sys.stderr)
        sys.exit(1)
