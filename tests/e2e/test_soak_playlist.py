"""A playlist of very short and short tones plays through by itself in the real window, at 1x
and 2x, with auto-play off and on: every track is heard, in playlist order, and the advance
never stops by itself. Each file has a tone of its own, so the recording of the sink tells
which track sounded when; the sequence heard must walk the playlist round and round.

A playlist of one entry wraps onto that same entry at every end: under the window manager
and, where weston runs, under Wayland, each wrap must be heard, and the player must never
stay silent while it goes on. Its tone ends in a short silence of its own, so that every
wrap shows in the recording as a new tone even when the restart itself leaves no gap.

The short form (the test command) plays each variant for about 24 s, a few hundred advances
in all; QUAVERO_SOAK_FULL=1 plays each variant until it has advanced at least 500 times.

python3 test_soak_playlist.py --binary PATH --assets DIR   (under ./test's services)
"""

import array
import math
import os
import subprocess
import tempfile
import threading
import time
import wave
from pathlib import Path

import harness
import outside
import test_outside_wayland

CLIENT_HEIGHT = 198                  # 2970 layout units
LIST_FIRST_ROW = (304 + 60, 32 + 9)  # inside lstPlaylist, first row
# (seconds, Hz): very short and short, each its own pitch.
TRACKS = [(0.15, 400), (0.25, 900), (0.5, 1500), (1.0, 2400)]
VARIANTS = [  # (name, speed, auto-play flag in options.dat)
    ("1x, auto-play off", 1.0, 0),
    ("1x, auto-play on", 1.0, 1),
    ("2x, auto-play off", 2.0, 0),
    ("2x, auto-play on", 2.0, 1),
]
# The one entry: a tone and the silence that closes it, in seconds, and its pitch.
ONE_ENTRY = (0.4, 0.15, 700)
ONE_ENTRY_VARIANTS = [  # (name, auto-play flag, platform)
    ("one entry, X, auto-play off", 0, "xcb"),
    ("one entry, X, auto-play on", 1, "xcb"),
    ("one entry, Wayland, auto-play on", 1, "wayland"),
]
SHORT_SECONDS = 24
FULL_ADVANCES = 500
RATE = 8000          # recorded mono at 8 kHz: every tone lies well below half of it
WINDOW = 80          # 10 ms
LOUD = 1000.0 ** 2 / 2   # mean square of a sine of amplitude 1000 (of 32767)
GAP_MERGE = 10       # windows of silence inside one tone (a sink hiccup), not a new track
STALL_SECONDS = 2.5  # silence this long means the advance has stopped
STRETCH_STEP_MS = 30


def full_form():
    return os.environ.get("QUAVERO_SOAK_FULL") == "1"


class SinkRecorder:
    """Records the null sink's monitor, mono at RATE, from start() until stop()."""

    def __init__(self):
        self.data = bytearray()
        self.proc = subprocess.Popen(
            ["parec", "-d", "null.monitor", "--raw", "--format=s16le", f"--rate={RATE}",
             "--channels=1", "--latency-msec=20"],
            stdout=subprocess.PIPE, stderr=subprocess.PIPE)
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            chunk = self.proc.stdout.read1(65536)
            if not chunk:
                return
            self.data += chunk

    def seconds(self):
        return len(self.data) / 2 / RATE

    def stop(self):
        self.proc.kill()
        self.proc.wait(timeout=10)
        self.reader.join(timeout=10)
        samples = array.array("h")
        samples.frombytes(bytes(self.data[: len(self.data) // 2 * 2]))
        return samples


def window_labels(samples, freqs):
    """For each 10 ms window, the index of the tone that sounds in it, or None (silence, or
    the mixed window of a change)."""
    coeffs = [2.0 * math.cos(2.0 * math.pi * f / RATE) for f in freqs]
    labels = []
    for start in range(0, len(samples) - WINDOW + 1, WINDOW):
        chunk = samples[start:start + WINDOW]
        if sum(x * x for x in chunk) / WINDOW < LOUD:
            labels.append(None)
            continue
        powers = []
        for c in coeffs:   # Goertzel: the power of one frequency
            s1 = s2 = 0.0
            for x in chunk:
                s1, s2 = x + c * s1 - s2, s1
            powers.append(s1 * s1 + s2 * s2 - c * s1 * s2)
        ranked = sorted(range(len(freqs)), key=powers.__getitem__)
        best, second = ranked[-1], ranked[-2]
        labels.append(best if powers[best] > 8 * powers[second] else None)
    return labels


def tone_runs(labels):
    """[(track index, first window, last window)] of the tones heard, in order."""
    runs = []
    for i, label in enumerate(labels):
        if label is None:
            continue
        if runs and runs[-1][0] == label and i - runs[-1][2] <= GAP_MERGE:
            runs[-1][2] = i
        else:
            runs.append([label, i, i])
    return [tuple(r) for r in runs if r[2] - r[1] >= 1]   # a lone window is a transient


def save_recording(samples, path):
    with wave.open(str(path), "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(samples.tobytes())


def set_double_speed(main):
    # Play > Play Speed > 2x: round from File to Play; Play Speed is the third item from the
    # bottom, 2x the last of its submenu.
    harness.menu(main, "alt+f", "Left", "Left", "Left", "Left")
    harness.submenu(main, "Up", "Up", "Up", "Right")
    harness.key(main, "Up", "Return")
    harness.wait_until(lambda: harness.app_windows(main) == {main}, 10,
                       what="the menus to close")


def play_variant(ctx, files, name, speed, auto):
    """Plays the playlist by itself; returns (tone runs, seconds recorded)."""
    mean = sum(seconds for seconds, _ in TRACKS) / len(TRACKS)
    # A track change costs some tens of milliseconds besides the tone itself.
    limit = (FULL_ADVANCES + 20) * (mean / speed + 0.08) if full_form() else SHORT_SECONDS
    with ctx.app() as app:
        app.label = f"{ctx.name}-{speed:g}x-auto{auto}"
        app.file("playlist.dat").write_bytes(b"".join(f"{p}\r\n".encode() for p in files))
        app.file("options.dat").write_bytes(f" {auto} \r\n 0 \r\n 0 \r\n".encode())
        app.start()
        main = app.wait_window("Quavero")
        harness.wait_painted(main)
        if speed != 1.0:
            set_double_speed(main)
        top = harness.geometry(main)[3] - CLIENT_HEIGHT
        recorder = SinkRecorder()
        harness.wait_until(lambda: recorder.seconds() > 0.2, 10, 0.05, "the recording")
        harness.double_click(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1])
        while recorder.seconds() < limit:
            time.sleep(0.5)   # the recording runs its whole length; a look now and then
            app.check_alive()
        samples = recorder.stop()
        save_recording(samples, ctx.artifacts / f"soak-{speed:g}x-auto{auto}.wav")
        harness.shoot(ctx, f"soak-{speed:g}x-auto{auto}.png", main, docs=False,
                      moving=harness.position_slider(main))
    return tone_runs(window_labels(samples, [f for _, f in TRACKS])), len(samples) / RATE


def judge(ctx, name, speed, runs, recorded):
    """Checks the tones heard against the playlist's order; returns the advance count."""
    n = len(TRACKS)
    ms = WINDOW * 1000 // RATE
    if not ctx.check(bool(runs), f"{name}: the playlist is heard"):
        return 0
    ctx.check(runs[0][0] == 0, f"{name}: the double-clicked first entry is heard first")
    wrong = [(i, runs[i - 1][0], r[0]) for i, r in enumerate(runs) if i and
             r[0] != (runs[i - 1][0] + 1) % n]
    ctx.check(not wrong, f"{name}: every track heard in playlist order"
              + (f" (first break after {wrong[0][0]} tracks: {wrong[0][1]} then "
                 f"{wrong[0][2]}; {len(wrong)} breaks)" if wrong else ""))
    # Every tone whole, apart from the first and last, which the recording may cut. Off 1x the
    # tempo stretcher works in steps of 30 ms and drops the last part-step of a stream.
    step = 0 if speed == 1.0 else STRETCH_STEP_MS
    short = [(r[0], (r[2] - r[1] + 1) * ms) for r in runs[1:-1]
             if (r[2] - r[1] + 1) * ms < 0.6 * TRACKS[r[0]][0] * 1000 / speed - step]
    ctx.check(not short, f"{name}: every track heard whole"
              + (f" ({len(short)} cut short, e.g. track {short[0][0]}: {short[0][1]} ms)"
                 if short else ""))
    silence = max(((b[1] - a[2]) * ms for a, b in zip(runs, runs[1:])), default=0)
    tail = recorded - (runs[-1][2] + 1) * ms / 1000
    ctx.check(tail < STALL_SECONDS, f"{name}: still advancing at the end "
              f"(silent for the last {tail:.2f} s)")
    whole = [r for r in runs if r[0] == n - 1][1:-1]
    if whole:
        lengths = sorted((r[2] - r[1] + 1) * ms for r in whole)
        median = lengths[len(lengths) // 2]
        expected = TRACKS[-1][0] * 1000 / speed
        ctx.check(abs(median - expected) <= 0.25 * expected,
                  f"{name}: the {TRACKS[-1][0]:g} s track lasts {median} ms at {speed:g}x")
    if wrong or short or runs[0][0] != 0:
        print(f"{name}: tones heard (track, from ms, to ms): "
              + ", ".join(f"({r[0]}, {r[1] * ms}, {(r[2] + 1) * ms})" for r in runs[:12])
              + (" ..." if len(runs) > 12 else ""), flush=True)
        for i, _, _ in wrong[:3]:
            print(f"  around break {i}: " + ", ".join(
                f"({r[0]}, {r[1] * ms}, {(r[2] + 1) * ms})" for r in runs[max(0, i - 3):i + 2]),
                flush=True)
    advances = len(runs) - 1
    print(f"[ soak ] {name}: {advances} advances in {recorded:.1f} s, {len(wrong)} out of "
          f"order; longest silence between tracks {silence} ms", flush=True)
    if full_form():
        ctx.check(advances >= FULL_ADVANCES, f"{name}: at least {FULL_ADVANCES} advances")
    return advances


def one_entry_limit():
    tone, pad, _ = ONE_ENTRY
    return (FULL_ADVANCES + 20) * (tone + pad + 0.08) if full_form() else SHORT_SECONDS


def play_one_entry(ctx, media, name, auto, platform):
    """Plays a one-entry playlist round and round; returns (tone runs, seconds recorded), or
    None where the platform is not there."""
    tone, pad, freq = ONE_ENTRY
    path = Path(media) / "one entry.wav"
    harness.run(["sox", "-n", "-r", "44100", "-c", "2", "-b", "16", str(path), "synth",
                 str(tone), "sine", str(freq), "vol", "0.5", "pad", "0", str(pad)], timeout=30)
    tag = f"one-{platform}-auto{auto}"
    with ctx.app() as app, open(ctx.artifacts / f"soak-{tag}-weston.log", "wb") as log:
        app.label = f"{ctx.name}-{tag}"
        app.file("playlist.dat").write_bytes(f"{path}\r\n".encode())
        app.file("options.dat").write_bytes(f" {auto} \r\n 0 \r\n 0 \r\n".encode())
        weston = None
        try:
            if platform == "wayland":
                runtime = outside.private_runtime_dir()
                try:
                    weston = test_outside_wayland.start_weston(runtime, log)
                except harness.Skip as e:
                    print(f"[ soak ] {name}: not run ({e})", flush=True)
                    return None
            recorder = SinkRecorder()
            harness.wait_until(lambda: recorder.seconds() > 0.2, 10, 0.05, "the recording")
            if platform == "wayland":
                # No pointer reaches weston's headless screen: the file comes by the command
                # line, opened as File > Open opens it, and auto-play starts it.
                app.start(str(path), env={"XDG_RUNTIME_DIR": str(runtime), "DISPLAY": "",
                                          "WAYLAND_DISPLAY": test_outside_wayland.SOCKET,
                                          "QT_QPA_PLATFORM": "wayland"})
            else:
                app.start()
                main = app.wait_window("Quavero")
                harness.wait_painted(main)
                top = harness.geometry(main)[3] - CLIENT_HEIGHT
                harness.double_click(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1])
            started = recorder.seconds()
            while recorder.seconds() - started < one_entry_limit():
                time.sleep(0.5)
                app.check_alive()
            samples = recorder.stop()
        finally:
            if weston is not None:
                os.killpg(weston.pid, 9)
                weston.wait(timeout=10)
    save_recording(samples, ctx.artifacts / f"soak-{tag}.wav")
    return tone_runs(window_labels(samples, [freq, freq * 3])), len(samples) / RATE


def judge_one_entry(ctx, name, runs, recorded):
    """Every wrap heard whole, and never a silence longer than a restart; returns the wraps."""
    tone, pad, _ = ONE_ENTRY
    ms = WINDOW * 1000 // RATE
    if not ctx.check(bool(runs) and all(r[0] == 0 for r in runs), f"{name}: the entry is heard"):
        return 0
    lengths = [(r[2] - r[1] + 1) * ms for r in runs[1:-1]]
    short = [n for n in lengths if n < 0.6 * tone * 1000]
    ctx.check(not short, f"{name}: every wrap heard whole"
              + (f" ({len(short)} cut short, e.g. {short[0]} ms)" if short else ""))
    gaps = sorted((b[1] - a[2] - 1) * ms for a, b in zip(runs, runs[1:]))
    longest = gaps[-1] if gaps else 0
    ctx.check(longest < STALL_SECONDS * 1000,
              f"{name}: no wrap stays silent (longest silence {longest} ms)")
    tail = recorded - (runs[-1][2] + 1) * ms / 1000
    ctx.check(tail < STALL_SECONDS, f"{name}: still wrapping at the end "
              f"(silent for the last {tail:.2f} s)")
    wraps = len(runs) - 1
    median = gaps[len(gaps) // 2] if gaps else 0
    print(f"[ soak ] {name}: {wraps} wraps in {recorded:.1f} s; silence between tones "
          f"median {median} ms, longest {longest} ms (the file's own {pad * 1000:.0f} ms "
          f"included); {sum(g >= STALL_SECONDS * 1000 for g in gaps)} stalls", flush=True)
    if full_form():
        ctx.check(wraps >= FULL_ADVANCES, f"{name}: at least {FULL_ADVANCES} wraps")
    return wraps


def test(ctx):
    with tempfile.TemporaryDirectory(prefix="quavero-soak-") as media:
        files = [harness.make_sine_wav(Path(media) / f"tone {i}, {freq} Hz.wav", seconds=s,
                                       freq=freq)
                 for i, (s, freq) in enumerate(TRACKS)]
        total, started = 0, time.monotonic()
        for name, speed, auto in VARIANTS:
            runs, recorded = play_variant(ctx, files, name, speed, auto)
            total += judge(ctx, name, speed, runs, recorded)
        for name, auto, platform in ONE_ENTRY_VARIANTS:
            played = play_one_entry(ctx, media, name, auto, platform)
            if played is not None:
                total += judge_one_entry(ctx, name, *played)
        print(f"[ soak ] {total} advances in all, {time.monotonic() - started:.0f} s",
              flush=True)


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
