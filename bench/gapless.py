#!/usr/bin/python3
"""Track changes as heard: a sweep cut into three files (0.2, 1.3 and 0.7 s, at sample
positions that are no multiple of any codec's frame) in each format this machine encodes,
played through the real program's playlist advance into the recorded null sink, with
gst-play-1.0 --gapless on the same files for reference.

Per join it measures the samples lost or added (against the original; "the files hold"
is what the two files' own decodes hold beyond it, which no player can know of unless the
file declares it), the silence between the last sound of one file and the first of the
next, the largest sample step within 10 ms of the join against the signal's own (the files'
and the recording's further from the join), and when the window's
open-file label showed the next file, against the moment its first sample was heard (the
window read over AT-SPI in a loop; the recording's sample times from parec's reads). At the
other speeds (0.5x, 1.5x and 2x; --speeds) the parts are not placed sample for sample (the
tempo filter splices the signal), so the figures are the silences in the joined signal and
the length of one round of the playlist against its length at 1x / the speed.

Run by bench/harness.py with its services (JSON on standard output, the table's rows in
"rows"), or by hand under the test services:
  scripts/with-test-services.sh bench/gapless.py --binary build-test/quavero --assets assets
--speeds-only measures the other speeds alone (WAV), without the formats at 1x and Repeat.
"""

import argparse
import json
import statistics
import subprocess
import sys
import tempfile
import time
from pathlib import Path

HERE = Path(__file__).resolve().parent
sys.path.insert(0, str(HERE.parent / "tests" / "e2e"))

import numpy as np  # noqa: E402

import gapless_media as gm  # noqa: E402
import gapless_player  # noqa: E402
import harness  # noqa: E402  (the journeys' harness, tests/e2e/harness.py)

ORDER = (0, 1, 2, 0)            # three joins, the last the wrap to the first entry
REPEAT_ORDER = (0, 0, 1)        # the second and third parts, Repeat checked on the first
FAST_PROBE = 512                # 11.6 ms: within one of the tempo filter's 30 ms strides
SLACK_SECONDS = 1.0
# Opus is decoded at 48 kHz and resampled for the 44.1 kHz sink: a part is placed to the
# nearest sample of a fractional position, so a join may read 1 off. The AAC part of 0.2 s
# is placed in its own decode 1 sample apart from where it is placed in the recording.
OFF_BY = {"Opus": 1, "AAC": 1}


def log(*words):
    print("[bench gapless]", *words, file=sys.stderr, flush=True)


def seconds_for(parts, order, speed=1.0):
    heard = sum(len(parts[i]) for i in order[:-1]) + len(parts[order[-1]]) * 0.75
    return 0.2 + heard / gm.RATE / speed + SLACK_SECONDS


def own_decodes(paths, parts):
    out = []
    for path, part in zip(paths, parts):
        decoded = gm.decode(path)
        lead, tail, _ = gm.delay_and_padding(decoded, part)
        out.append({"decoded": decoded, "lead": lead, "tail": tail})
    return out


def join_figures(samples, parts, order, decodes, recorder=None, watch=None, paths=None):
    """{"placed": parts placed, "of": parts played, "joins": [{added, held, silence_ms,
    step, own_step, label_ms}] for each join between parts placed}."""
    starts, joins = gm.joins(samples, [parts[i] for i in order])
    out = []
    for k, join in enumerate(joins):
        a, b = order[k], order[k + 1]
        figure = {
            "added": join["added"],
            "held": decodes[a]["tail"] + decodes[b]["lead"],
            "silence_ms": join["silence"] * 1000 / gm.RATE,
            "cut": join["cut"],
            "step": gm.step_near(samples, starts[k + 1]),
            "own_step": max(gm.join_step(decodes[a]["decoded"], decodes[b]["decoded"]),
                            gm.played_step(samples, starts[k], starts[k + 1],
                                           starts[k + 1] + len(parts[b]))),
        }
        if watch is not None and paths[a] != paths[b]:
            heard = recorder.time_of(starts[k + 1])
            shown = watch.first_shown(paths[b], recorder.time_of(starts[k]))
            figure["label_ms"] = None if shown is None else (shown - heard) * 1000
        out.append(figure)
    if len(starts) < len(order):
        log(f"only {len(starts)} of {len(order)} parts placed; sound heard (s, s long): "
            f"{gm.sound_spans(samples)}")
    return {"placed": len(starts), "of": len(order), "joins": out}


def fast_figures(samples, parts, speed, recorder=None, watch=None, paths=None):
    """At a speed off 1x: the silences inside the joined signal, its largest step, the
    length of one round of the playlist against the parts' length / speed, and when the
    window's label showed each next file against when its first sample is due (the parts'
    length / speed from the first sound: within one of the filter's strides)."""
    rec = samples.astype(np.int32)
    loud = np.any(np.abs(rec) > gm.QUIET, axis=1)
    idx = np.nonzero(loud)[0]
    first, last = int(idx[0]), int(idx[-1])
    quiet = ~loud[first:last + 1]
    runs, run = [], 0
    for i, q in enumerate(quiet):
        if q:
            run += 1
        elif run:
            runs.append((run, i - run))
            run = 0
    # A zero crossing of the sweep is one or two samples.
    spans = [(r, at) for r, at in runs if r > 2]
    gaps = [r for r, _ in spans]
    probe = parts[0][:FAST_PROBE]
    at1, c1 = gm.locate(samples, probe, first, first + gm.RATE, first=True)
    expect = sum(len(p) for p in parts) / speed
    bounds = [first + sum(len(parts[i]) for i in ORDER[:k]) / speed for k in range(len(ORDER))]
    labels = []
    if watch is not None:
        for k in range(1, len(ORDER)):
            heard = recorder.time_of(bounds[k])
            shown = watch.first_shown(paths[ORDER[k]], recorder.time_of(bounds[k - 1]))
            labels.append(None if shown is None else round((shown - heard) * 1000, 1))
    at2, c2 = gm.locate(samples, probe, int(at1 + expect - gm.RATE // 4),
                        int(at1 + expect + gm.RATE // 4)) if at1 is not None else (None, 0)
    return {
        "gaps": len(gaps),
        "longest_gap_ms": max(gaps, default=0) * 1000 / gm.RATE,
        # Each silence: (its length, where it begins after the first sound), in ms.
        "gaps_ms": [(round(r * 1000 / gm.RATE, 1), round(at * 1000 / gm.RATE, 1))
                    for r, at in spans],
        "joins_ms": [round(sum(len(p) for p in parts[:k]) / speed * 1000 / gm.RATE, 1)
                     for k in range(1, len(parts) + 1)],
        "step": int(np.abs(np.diff(rec[first:last + 1], axis=0)).max()),
        "own_step": max(gm.join_step(parts[i], parts[(i + 1) % len(parts)])
                        for i in range(len(parts))),
        "labels_ms": labels,
        "round": None if at2 is None or c2 < 0.8 else at2 - at1,
        "round_expected": expect,
    }


def play_program(binary, assets, paths, seconds, speed=1.0, repeat=False):
    app = harness.App(binary, assets, label="bench-gapless")
    with app:
        def check_repeat(app, main, recorder, watch):
            if watch.changes[-1][1] != str(paths[0]):
                return False
            harness.key(main, "ctrl+r")
            return True
        return gapless_player.play_through(app, paths, seconds, speed,
                                           during=check_repeat if repeat else None)


def play_reference(paths, seconds):
    recorder = gm.SinkRecorder()
    harness.wait_until(lambda: recorder.seconds() > 0.2, 10, 0.01, "the recording")
    subprocess.run(["gst-play-1.0", "--gapless", "-q", "--no-interactive",
                    *map(str, paths)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=seconds + 30)
    time.sleep(0.3)
    return recorder.stop()


def measure(binary, assets, quick, speeds=(), speeds_only=False):
    names = ["WAV"] if quick or speeds_only else [n for n in gm.FORMATS if gm.available(n)]
    result = {"formats": {}, "fast": {}, "repeat": None, "polls_ms": []}
    with tempfile.TemporaryDirectory(prefix="quavero-bench-gapless-") as media, \
            gapless_player.accessibility_bus():
        _, parts, files = gm.make_parts(media, names)
        for name in () if speeds_only else names:
            paths = files[name]
            decodes = own_decodes(paths, parts)
            run = play_program(binary, assets, paths, seconds_for(parts, ORDER))
            polls = np.diff(run.watch.polls) * 1000
            result["polls_ms"].append(float(np.median(polls)) if len(polls) else None)
            entry = {"what": gm.FORMATS[name][1],
                     "decode": [(d["lead"], d["tail"]) for d in decodes],
                     "quavero": join_figures(run.samples, parts, ORDER, decodes,
                                             run.recorder, run.watch, paths)}
            if not quick:
                reference = play_reference(paths, seconds_for(parts, ORDER[:3]))
                entry["reference"] = join_figures(reference, parts, ORDER[:3], decodes)
            result["formats"][name] = entry
            log(name, [j["added"] for j in entry["quavero"]["joins"]], "samples added;",
                "reference", [j["added"] for j in entry.get("reference", {"joins": []})["joins"]])
        wav = files["WAV"]
        if not speeds_only:
            decodes = own_decodes(wav[1:], parts[1:])
            run = play_program(binary, assets, wav[1:], seconds_for(parts[1:], REPEAT_ORDER),
                               repeat=True)
            result["repeat"] = join_figures(run.samples, parts[1:], REPEAT_ORDER, decodes,
                                            run.recorder, run.watch, wav[1:])
            log("repeat", [j["added"] for j in result["repeat"]["joins"]])
        for speed in (() if quick else speeds):
            run = play_program(binary, assets, wav, seconds_for(parts, ORDER, speed) + 0.5,
                               speed=speed)
            result["fast"][str(speed)] = fast_figures(run.samples, parts, speed, run.recorder,
                                                      run.watch, wav)
            log(f"{speed:g}x", result["fast"][str(speed)])
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", required=True, type=Path)
    ap.add_argument("--assets", required=True, type=Path)
    ap.add_argument("--quick", action="store_true", help="WAV at 1x and Repeat only")
    ap.add_argument("--speeds", default="0.5,1.5,2",
                    help="the speeds off 1x to measure, from 0.5, 1.5 and 2 (default all)")
    ap.add_argument("--speeds-only", action="store_true",
                    help="only the speeds off 1x, on WAV")
    args = ap.parse_args()
    speeds = tuple(float(v) for v in args.speeds.split(",") if v)
    result = measure(args.binary.resolve(), args.assets.resolve(), args.quick, speeds,
                     args.speeds_only)
    result["rows"] = rows(result)
    json.dump(result, sys.stdout, indent=1)
    print()
    return 0


# ---- the table's rows (bench/harness.py) ---------------------------------------------------

def _joins_text(figures, key="added"):
    text = ", ".join("?" if j.get(key) is None else f"{j[key]:+d}" for j in figures["joins"])
    if figures["placed"] < figures["of"]:
        text += (f" (only {figures['placed']} of the {figures['of']} files played could be "
                 "placed: one was cut or not heard)")
    return text


def _lags_text(lags):
    seen = [v for v in lags if v is not None]
    if not seen:
        return "not seen"
    return f"{min(seen):+.0f} to {max(seen):+.0f} ms" + \
        (f" ({len(lags) - len(seen)} not seen)" if len(seen) < len(lags) else "")


def _label_text(joins):
    lags = [j["label_ms"] for j in joins if j.get("label_ms") is not None]
    if not lags:
        return "not seen"
    return f"{min(lags):+.0f} to {max(lags):+.0f} ms"


def rows(result):
    """(figure, reference, Quavero, ratio, target, met) rows for the benchmark table."""
    out = []
    polls = [p for p in result["polls_ms"] if p is not None]
    poll = statistics.median(polls) if polls else float("nan")
    for name, entry in result["formats"].items():
        figures = entry["quavero"]
        q = figures["joins"]
        held = [j["held"] for j in q]
        # Formats whose files declare their delay and padding (or have none) must join
        # without a step; AAC and WMA join with the priming their decodes hold.
        exact = name in ("WAV", "FLAC", "Vorbis", "Opus", "MP3")
        off = OFF_BY.get(name, 0)
        ok = figures["placed"] == figures["of"] and \
            all(abs(j["added"] - j["held"]) <= off for j in q) and \
            (not exact or all(j["step"] <= j["own_step"] for j in q))
        ref = entry.get("reference")
        ref_text = (f"gst-play-1.0 --gapless {_joins_text(ref)}" if ref else "—")
        silence = max((j["silence_ms"] for j in q), default=0)
        over = [j for j in q if j["step"] > j["own_step"]]
        worst = max(over, key=lambda j: j["step"] - j["own_step"], default=None)
        steps = "no step above the files' own" if worst is None else \
            f"a step above the files' own at {len(over)} of {len(q)} (up to {worst['step']} " \
            f"where they make {worst['own_step']})"
        out.append((
            f"track change, {name} ({entry['what']}) at 1×: samples added (−lost) at each "
            "join, the wrap last", ref_text,
            f"{_joins_text(figures)}; silence ≤ {silence:.1f} ms; {steps}",
            "", ("0" + (f" ± {off}" if off else "") + ", no step above the files' own")
            if exact else f"what the files hold: {', '.join(f'{h:+d}' for h in held)}", ok))
    labels = [j for e in result["formats"].values() for j in e["quavero"]["joins"]]
    lags = [abs(j["label_ms"]) for j in labels if j.get("label_ms") is not None]
    if result["formats"]:
        out.append(("… the next file's label, from its first sample heard (window read every "
                    f"{poll:.1f} ms)", "—", _label_text(labels), "", "within 50 ms",
                    bool(lags) and len(lags) == len(labels) and max(lags) <= 50))
    r = result["repeat"]
    if r is not None:
        out.append(("Repeat on one WAV file at 1×: samples added at the join to itself, then "
                    "at the advance", "—", f"{_joins_text(r)}; silence ≤ "
                    f"{max((j['silence_ms'] for j in r['joins']), default=0):.1f} ms", "", "0",
                    r["placed"] == r["of"] and all(j["added"] == j["held"] for j in r["joins"])))
    for speed, f in result["fast"].items():
        round_text = "not found" if f["round"] is None else \
            f"{f['round'] - f['round_expected']:+.0f} samples a round of 3 joins"
        out.append((f"track change, WAV at {float(speed):g}× (tempo filter): silences in the "
                    "joined signal, one round of the playlist against its length / speed",
                    "—", f"{f['gaps']} silences (longest {f['longest_gap_ms']:.1f} ms); "
                    f"{round_text}; step ≤ {f['step']} (signal {f['own_step']}); the next "
                    f"file's label {_lags_text(f['labels_ms'])} from its first sample", "",
                    "no silence, no step above the signal's",
                    f["gaps"] == 0 and f["step"] <= f["own_step"]))
    return out


if __name__ == "__main__":
    sys.exit(main())
