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
window read over AT-SPI in a loop; the recording's sample times from parec's reads).

Then the chains (tests/e2e/gapless_media.py): files that change the sample rate (44.1, 48,
22.05, 16, 96 kHz), the sample format (16/24 bit), the channels and the codec at every join,
the same changes one at a time, and 100 WAV files of 50 ms; each file is placed against its
own decode at the sink's rate, so the samples added or lost are the player's alone, and
every silence over 1 ms inside the joined signal is counted. At the other speeds (0.5x, 1.5x
and 2x; --speeds) the first chain plays through the tempo filter, which splices the signal:
there the figures are the silences over 1 ms (after the filter's first 0.1 s) and the length
of one round of the playlist against its length at 1x / the speed. A speed changed four
times while one file plays is measured by its silences over 2 ms, and a change of Repeat, of
the selection or of the list made about 0.1 s before the end of a track by the samples added
at the join that follows.

Run by bench/harness.py with its services (JSON on standard output, the table's rows in
"rows"), or by hand under the test services:
  scripts/with-test-services.sh bench/gapless.py --binary build-test/quavero --assets assets
--speeds-only measures the other speeds and the speed change alone.
"""

import argparse
import contextlib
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
SLACK_SECONDS = 1.0
# The AAC part of 0.2 s is placed in its own decode 1 sample apart from where it is placed
# in the recording.
OFF_BY = {"AAC": 1}
# Vorbis and MP3 decode to floats that the program's converter may round otherwise than the
# reference decode, by up to 2 a sample: a step by up to 4.
STEP_LSB = {"Vorbis": 4, "MP3": 4}
GAP = gm.RATE // 1000             # a silence over 1 ms inside the joined signal is a gap
CHANGE_GAP = gm.RATE * 2 // 1000  # a speed change may leave none over 2 ms
FILTER_START = gm.RATE // 10      # the tempo filter fades in the stream it starts
CHAINS = (("every change at once", gm.MIXED), ("one change at a time", gm.ONE_AT_A_TIME),
          ("100 tracks of 50 ms", gm.SHORT_RUN))
LATE_BEFORE_END = 0.1
LATE_LANDED = (0.075, 0.125)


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


def chain_figures(samples, decodes, order):
    """A chain heard in the order, each file placed against its own decode: {"placed", "of",
    "added": [samples added at each join], "gaps_ms": [each silence over 1 ms inside]}."""
    heard = [decodes[i] for i in order]
    starts, joins = gm.joins(samples, heard)
    gaps = []
    if starts:
        gaps = gm.silences(samples[starts[0]:starts[-1] + len(heard[len(starts) - 1])], GAP)
    if len(starts) < len(order):
        log(f"only {len(starts)} of {len(order)} placed; sound heard (s, s long): "
            f"{gm.sound_spans(samples)}")
    return {"placed": len(starts), "of": len(order), "added": [j["added"] for j in joins],
            "gaps_ms": [round(n * 1000 / gm.RATE, 1) for _, n in gaps]}


def fast_figures(samples, decodes, speed, recorder=None, watch=None, paths=None):
    """At a speed off 1x, the first chain played once round and into its first file: the
    silences over 1 ms inside the joined signal after the filter's start, the length of the
    round against its length at 1x / speed, and when the window's label showed each next
    file against when its first sample is due (the files' length / speed from the first
    sound: within one of the filter's strides)."""
    gaps = gm.silences(samples, GAP, after=FILTER_START)
    length = sum(len(d) for d in decodes)
    labels = []
    loud = np.nonzero(np.any(np.abs(samples.astype(np.int32)) > gm.QUIET, axis=1))[0]
    if watch is not None and len(loud):
        bounds = np.concatenate([[0], np.cumsum([len(d) for d in decodes])]) / speed + loud[0]
        for k in range(1, len(decodes) + 1):
            heard = recorder.time_of(bounds[k])
            shown = watch.first_shown(paths[k % len(paths)], recorder.time_of(bounds[k - 1]))
            labels.append(None if shown is None else round((shown - heard) * 1000, 1))
    return {"gaps_ms": [round(n * 1000 / gm.RATE, 1) for _, n in gaps],
            "round_off": gm.round_off(samples, decodes[0], length, speed),
            "slack": int(min(len(d) for d in decodes) / speed / 2), "labels_ms": labels}


def new_app(binary, assets, label="bench-gapless"):
    return harness.App(binary, assets, label=label)


def play_program(binary, assets, paths, seconds, speed=1.0, repeat=False, during=None):
    app = new_app(binary, assets)
    with app:
        def check_repeat(app, main, recorder, watch):
            if watch.changes[-1][1] != str(paths[0]):
                return False
            harness.key(main, "ctrl+r")
            return True
        try:
            return gapless_player.play_through(app, paths, seconds, speed,
                                               during=check_repeat if repeat else during)
        except harness.HarnessError:
            ended = app.proc.poll() if app.proc is not None else None
            if ended is None:
                raise
            how = f"signal {-ended}" if ended < 0 else f"status {ended}"
            last = app.output().strip().splitlines()[-1:] or [""]
            raise harness.HarnessError(f"the program ended by itself ({how}): {last[0]}")


def play_reference(paths, seconds):
    recorder = gm.SinkRecorder()
    harness.wait_until(lambda: recorder.seconds() > 0.2, 10, 0.01, "the recording")
    subprocess.run(["gst-play-1.0", "--gapless", "-q", "--no-interactive",
                    *map(str, paths)], stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL,
                   timeout=seconds + 30)
    time.sleep(0.3)
    return recorder.stop()


def measure_chains(binary, assets, media, quick):
    out = {}
    for name, chain in CHAINS[:1] if quick else CHAINS:
        links = [link for link in chain if gm.available(link.fmt)]
        paths = gm.make_chain(media, links, stem=f"chain{len(out)}")
        decodes = gm.own_decodes(paths, links)
        once = sum(len(d) for d in decodes) / gm.RATE
        wrap = len(links) < 20   # the short files once through, the others into the wrap
        order = tuple(range(len(links))) + ((0,) if wrap else ())
        seconds = 0.2 + once + (len(decodes[0]) * 0.75 / gm.RATE if wrap else 0) + SLACK_SECONDS
        run = play_program(binary, assets, paths, seconds)
        entry = {"what": " → ".join(link.what() for link in links) if wrap else
                 f"{links[0].what()}, {min(l.samples for l in links)} to "
                 f"{max(l.samples for l in links)} samples",
                 "quavero": chain_figures(run.samples, decodes, order)}
        if not quick:
            reference = play_reference(paths, 0.2 + once + SLACK_SECONDS)
            entry["reference"] = chain_figures(reference, decodes, order[:len(links)])
        out[name] = entry
        log(name, entry["quavero"])
    return out


def measure_late(binary, assets, media):
    _, parts, files = gm.make_parts(media, ["WAV"], lengths=gapless_player.LATE_PARTS)
    wavs = files["WAV"]
    out = {}
    for case in gapless_player.LATE:
        heard = [parts[i] for i in case.kept]
        run = gapless_player.play_late(
            lambda label: new_app(binary, assets, f"bench-gapless-{label}"), case,
            [wavs[i] for i in case.entries], seconds_for(heard, case.order), LATE_BEFORE_END,
            LATE_LANDED, attempts=3)
        figures = chain_figures(run.samples, heard, case.order)
        figures["landed_ms"] = None if run.landed is None else round(run.landed * 1000)
        out[case.name] = figures
        log("late", case.name, figures)
    return out


def measure_speed_change(binary, assets, media):
    path = gm.make_chain(media, (gapless_player.LONG_FILE,), stem="long")[0]
    changes = gapless_player.SpeedChanges()
    run = play_program(binary, assets, [path], changes.seconds(), during=changes)
    gaps = gm.silences(run.samples, CHANGE_GAP)
    return {"made_s": changes.made, "gaps_ms": [round(n * 1000 / gm.RATE, 1) for _, n in gaps]}


def measure(binary, assets, quick, speeds=(), speeds_only=False):
    names = ["WAV"] if quick or speeds_only else [n for n in gm.FORMATS if gm.available(n)]
    result = {"formats": {}, "chains": {}, "fast": {}, "repeat": None, "late": {},
              "speed_change": None, "polls_ms": [], "failed": []}

    def guarded(what, measurement):
        """A program that ends or hangs in one measurement fails that row, not the table."""
        try:
            return measurement()
        except (harness.HarnessError, gm.MediaError) as e:
            words = " ".join(str(e).split())[:200]
            log(what, "failed:", words)
            result["failed"].append((what, words))
            return None

    with tempfile.TemporaryDirectory(prefix="quavero-bench-gapless-") as media, \
            gapless_player.accessibility_bus():
        media = Path(media)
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
            result["chains"] = guarded("the chains", lambda: measure_chains(
                binary, assets, media, quick)) or {}
            decodes = own_decodes(wav[1:], parts[1:])
            run = play_program(binary, assets, wav[1:], seconds_for(parts[1:], REPEAT_ORDER),
                               repeat=True)
            result["repeat"] = join_figures(run.samples, parts[1:], REPEAT_ORDER, decodes,
                                            run.recorder, run.watch, wav[1:])
            log("repeat", [j["added"] for j in result["repeat"]["joins"]])
            if not quick:
                late = media / "late"
                late.mkdir()
                result["late"] = guarded("the last-moment changes", lambda: measure_late(
                    binary, assets, late)) or {}
        links = [link for link in gm.MIXED if gm.available(link.fmt)]
        mixed = gm.make_chain(media, links, stem="speeds")
        decodes = gm.own_decodes(mixed, links)
        length = sum(len(d) for d in decodes) / gm.RATE
        for speed in (() if quick else speeds):
            seconds = 0.2 + (length + len(decodes[0]) * 0.75 / gm.RATE) / speed + SLACK_SECONDS
            run = guarded(f"{speed:g}x", lambda: play_program(binary, assets, mixed, seconds,
                                                              speed=speed))
            if run is not None:
                result["fast"][str(speed)] = fast_figures(run.samples, decodes, speed,
                                                          run.recorder, run.watch, mixed)
                log(f"{speed:g}x", result["fast"][str(speed)])
        if not quick:
            result["speed_change"] = guarded("the speed changes", lambda: measure_speed_change(
                binary, assets, media))
            log("speed change", result["speed_change"])
    return result


def main():
    ap = argparse.ArgumentParser(description=__doc__,
                                 formatter_class=argparse.RawDescriptionHelpFormatter)
    ap.add_argument("--binary", required=True, type=Path)
    ap.add_argument("--assets", required=True, type=Path)
    ap.add_argument("--quick", action="store_true",
                    help="WAV and the first chain at 1x, and Repeat, only")
    ap.add_argument("--speeds", default="0.5,1.5,2",
                    help="the speeds off 1x to measure, from 0.5, 1.5 and 2 (default all)")
    ap.add_argument("--speeds-only", action="store_true",
                    help="only the speeds off 1x and the speed change")
    ap.add_argument("--table", action="store_true",
                    help="print the table's rows (markdown) in place of the JSON")
    args = ap.parse_args()
    speeds = tuple(float(v) for v in args.speeds.split(",") if v)
    # Standard output holds the JSON alone: what the journeys' helpers print goes beside the log.
    with contextlib.redirect_stdout(sys.stderr):
        result = measure(args.binary.resolve(), args.assets.resolve(), args.quick, speeds,
                         args.speeds_only)
    result["rows"] = rows(result)
    if args.table:
        print("| figure | reference | Quavero | ratio | target | met |\n|---|---|---|---|---|---|")
        for row in result["rows"]:
            print("| " + " | ".join(row[:5]) + f" | {'yes' if row[5] else '**no**'} |")
    else:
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


def _gaps_text(gaps):
    if not gaps:
        return "no silence"
    return (f"{len(gaps)} silence{'s' if len(gaps) > 1 else ''} (longest {max(gaps):.1f} ms, "
            f"{sum(gaps):.0f} ms in all)")


def _chain_text(f):
    added = f["added"]
    exact = sum(1 for v in added if v == 0)
    text = f"{exact} of {len(added)} joins exact"
    if exact < len(added):
        off = [v for v in added if v != 0]
        text += " (" + ", ".join(f"{v:+d}" for v in added) + ")" if len(added) <= 10 else \
            f" (the others {min(off):+d} to {max(off):+d})"
    if f["placed"] < f["of"]:
        text += f"; only {f['placed']} of the {f['of']} files played could be placed"
    return f"{text}; {_gaps_text(f['gaps_ms'])}"


def _chain_met(f):
    return f["placed"] == f["of"] and all(v == 0 for v in f["added"]) and not f["gaps_ms"]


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
        lsb = STEP_LSB.get(name, 0)
        off = OFF_BY.get(name, 0)
        ok = figures["placed"] == figures["of"] and \
            all(abs(j["added"] - j["held"]) <= off for j in q) and \
            (not exact or all(j["step"] <= j["own_step"] + lsb for j in q))
        ref = entry.get("reference")
        ref_text = (f"gst-play-1.0 --gapless {_joins_text(ref)}" if ref else "—")
        silence = max((j["silence_ms"] for j in q), default=0)
        over = [j for j in q if j["step"] > j["own_step"] + lsb]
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
    for name, entry in result["chains"].items():
        q, ref = entry["quavero"], entry.get("reference")
        out.append((f"track change, {name} ({entry['what']}) at 1×: samples added (−lost) at "
                    "each join against each file's own decode; silences over 1 ms inside",
                    f"gst-play-1.0 --gapless {_chain_text(ref)}" if ref else "—",
                    _chain_text(q), "", "0 at every join, no silence", _chain_met(q)))
    for speed, f in result["fast"].items():
        round_text = "not found" if f["round_off"] is None else \
            f"{f['round_off']:+d} samples a round"
        out.append((f"track change, every change at once at {float(speed):g}× (tempo filter): "
                    "silences over 1 ms in the joined signal, one round of the playlist "
                    "against its length / speed", "—",
                    f"{_gaps_text(f['gaps_ms'])}; {round_text}; the next file's label "
                    f"{_lags_text(f['labels_ms'])} from its first sample", "",
                    "no silence; each file once (a round within half the shortest file)",
                    not f["gaps_ms"] and f["round_off"] is not None and
                    abs(f["round_off"]) <= f["slack"]))
    c = result["speed_change"]
    if c is not None:
        speeds = ", ".join(f"{v:g}×" for v in gapless_player.SPEED_CHANGES)
        out.append((f"{len(c['made_s'])} speed changes while one WAV file plays ({speeds}): "
                    "silences over 2 ms", "—", _gaps_text(c["gaps_ms"]), "",
                    "none", len(c["made_s"]) == len(gapless_player.SPEED_CHANGES) and
                    not c["gaps_ms"]))
    for what, words in result.get("failed", ()):
        out.append((f"{what}: measured to the end", "—", f"failed: {words}", "", "measured",
                    False))
    for name, f in result["late"].items():
        landed = "not made" if f["landed_ms"] is None else f"{f['landed_ms']} ms"
        what = "the list (the next entry removed)" if name == "removal" else name
        out.append((f"a change of {what} about 0.1 s before the end of a track: samples added "
                    "at each join after it", "—",
                    f"{_chain_text(f)} (the change landed {landed} before the end)",
                    "", "0", _chain_met(f) and f["landed_ms"] is not None and
                    LATE_LANDED[0] * 1000 <= f["landed_ms"] <= LATE_LANDED[1] * 1000))
    return out


if __name__ == "__main__":
    sys.exit(main())
