"""Track changes without a gap at 1x, heard on the real program: a sweep cut into three files
plays through the playlist's end-of-track advance as one signal, for each format whose file
says exactly which samples it holds; a chain of files that change the sample rate (44.1, 48,
22.05, 16, 96 kHz), the sample format (16/24 bit), the channels and the codec at every join,
and one that changes one of them at a time, join as one signal as well; so do 100 tracks of
50 ms in a row. The window's open-file label and the playlist selection move to the next
entry as it starts to sound, and the wrap from the last entry to the first joins as well.
The speeds, Repeat and the changes made while a track plays are test_gapless_changes.py's.

The recording of the null sink is placed against the original parts by cross-correlation
(gapless_media.py). Tolerances, all from what the files declare:
- samples lost or added at a join: exactly what the two files' own decodes hold beyond the
  original: 0 for WAV and FLAC (no delay), Vorbis, Opus and LAME MP3 (GStreamer trims the
  pre-skip, the end granule and the LAME tag's delay and padding); AAC and WMA keep their
  encoders' priming, which their decodes hold as well;
- WAV and FLAC: the recording equals the original sample for sample across every join;
- Vorbis and MP3: within 2 of their own decode at every sample (Vorbis decodes to floats,
  which the program's converter rounds or dithers to 16 bits; measured: at most 1);
- Opus, AAC and WMA, decoded to floats (Opus at 48 kHz, resampled by the program's decoder
  as by the reference's): the error against the decodes whole, at least 25 dB below the
  signal (measured: Opus exact, AAC and WMA 89 dB);
- no sample step within 10 ms of a join larger than the largest step the two files'
  decodes make (inside each, and from the last sample of one to the first of the next) or
  the recording makes inside the two parts further from the join; for Vorbis and MP3 by
  4 more (each of the step's two samples may be 2 off);
- the label and the selection: the entry before the join still shown LABEL_MARGIN (0.1 s) before
  its first sample is heard, the next entry shown LABEL_MARGIN after.
The chains are placed file by file against each file's own decode at the sink's rate (a
file at another rate resampled by GStreamer's audioresample, 24-bit and mono files
converted to 16-bit stereo): 0 samples added or lost at every join, no silence over 1 ms
anywhere in the joined signal, no step at a join above the decodes' own (by 2 more: the
program's converter may dither a 24-bit file where the reference decode rounds), and each
file's samples at least 25 dB of error below the signal against its decode (measured: 85).

Run by ./test; by hand:
scripts/with-test-services.sh /usr/bin/python3 tests/e2e/test_gapless.py \
    --binary build-test/quavero --assets assets
"""

import numpy as np

import gapless_media as gm
import gapless_player
import harness

# Format: (samples a join may be placed off by, largest difference of a sample from the
# original (lossless) or the decode, or None; smallest signal-to-error ratio in dB, or None).
TOLERANCE = {
    "WAV": (0, 0, None),
    "FLAC": (0, 0, None),
    "Vorbis": (0, 2, None),
    "Opus": (0, None, 25.0),
    "MP3": (0, 2, None),
    "AAC": (0, None, 25.0),
    "WMA": (0, None, 25.0),
}
FORMATS = tuple(TOLERANCE)
# Played in turn: the three entries, the wrap to the first and into the second again.
ORDER = (0, 1, 2, 0, 1)
# The window is read over AT-SPI in a loop of a few milliseconds. Half the shortest part
# (0.2 s) either side of the join tells "the track before" from "the next", and catches
# labels moved when the next file was queued rather than heard (for a 0.2 s file, about
# at its start); how close to the first sample they move is the benchmark's figure.
LABEL_MARGIN = 0.1
# Recorded beyond the parts' own length: from the double-click to the first sound.
SLACK_SECONDS = 1.0
# A silence longer than this (1 ms) inside the joined signal is a gap; the sweep passes
# below QUIET for a sample or two at a zero crossing.
GAP = gm.RATE // 1000
CHAIN_SNR = 25.0
# Any row may be selected while that part plays (a change of the selection lands then).
ANY = gapless_player.Late.ANY


def play_seconds(parts, order):
    """Enough recording to hear the order through to the middle of its last part."""
    heard = sum(len(parts[i]) for i in order[:-1]) + len(parts[order[-1]]) * 0.75
    return 0.2 + heard / gm.RATE + SLACK_SECONDS


def declared(files, parts):
    """Each file's own decode and what it holds beyond the original: [(decode, lead, tail)]."""
    out = []
    for path, part in zip(files, parts):
        decoded = gm.decode(path)
        lead, tail, _ = gm.delay_and_padding(decoded, part)
        out.append((decoded, lead, tail))
    return out


def check_joins(ctx, what, run, parts, order, decodes, fmt, paths, rows=None):
    """The order heard as one signal: placing, samples at each join, the samples themselves,
    the steps, and the window at each join (rows: the selected row while each part of the
    order plays, by default its own entry)."""
    off, lsb, snr = TOLERANCE[fmt]
    lossless = fmt in gm.LOSSLESS
    heard = [parts[i] for i in order]
    starts, joins = gm.joins(run.samples, heard)
    if not ctx.check(len(starts) == len(order),
                     f"{what}: every entry heard in turn ({len(starts)} of {len(order)} placed "
                     f"at {starts})"):
        print(f"{what}: sound heard (s from the start of the recording, s long): "
              f"{gm.sound_spans(run.samples)}", flush=True)
        return
    for k, join in enumerate(joins):
        a, b = order[k], order[k + 1]
        expected = decodes[a][2] + decodes[b][1]
        join_at = starts[k + 1]
        own = max(gm.join_step(decodes[a][0], decodes[b][0]),
                  gm.played_step(run.samples, starts[k], join_at, join_at + len(parts[b])))
        # Each of the two samples of a step may lie lsb from the decode's.
        own += 2 * (lsb or 0)
        ctx.check(abs(join["added"] - expected) <= off,
                  f"{what}: join {k + 1} (entry {a + 1} to {b + 1}) adds {join['added']} "
                  f"samples (the files hold {expected} beyond the original), silence "
                  f"{join['silence']}, cut {join['cut']}")
        near = gm.step_near(run.samples, join_at)
        ctx.check(near <= own,
                  f"{what}: join {k + 1} steps by at most {near} within 10 ms (the signal by "
                  f"{own})")
    # The samples themselves, from the middle of the first part (the sound output may drop or
    # ramp its very first samples as it opens; gst-play-1.0 loses up to 190) to the middle
    # of the last.
    check_window(ctx, what, run, starts, order, paths, order if rows is None else rows)
    first = len(heard[0]) // 2
    if lossless:
        want = np.concatenate(heard)
        begins = starts[0]
    else:
        # The decodes whole, with what each holds beyond the original (AAC's and WMA's
        # priming), from where the first one's own lead begins.
        want = np.concatenate([decodes[i][0] for i in order])
        begins = starts[0] - decodes[order[0]][1]
    span = want[first:len(want) - len(heard[-1]) // 2]
    against = "original" if lossless else "decode"
    if lsb is not None:
        differ, largest = gm.matches(run.samples, begins + first, span)
        ctx.check(largest <= lsb,
                  f"{what}: the recording matches the {against} across the joins ({differ} of "
                  f"{len(span)} samples differ, by up to {largest}; allowed {lsb})")
    if snr is not None:
        got = gm.signal_to_error(run.samples, begins + first, span)
        ctx.check(got >= snr, f"{what}: the recording's error against the {against} across "
                  f"the joins is {got:.1f} dB below the signal (at least {snr:g} dB)")


def check_window(ctx, what, run, starts, order, paths, rows):
    """At each join: the label and the selection show the entry before just before, and the
    next entry just after."""
    wrong = []
    for k in range(1, len(order)):
        heard_at = run.recorder.time_of(starts[k])
        for when, part in ((heard_at - LABEL_MARGIN, k - 1), (heard_at + LABEL_MARGIN, k)):
            shown = run.watch.shown_at(when)
            entry, row = order[part], rows[part]
            if shown is None or shown[1] != str(paths[entry]) or row not in (ANY, shown[2]):
                wrong.append((k, round(when - heard_at, 3), entry + 1,
                              shown[1:] if shown else None))
    origin = run.recorder.time_of(starts[0])
    seen = [(round(t - origin, 3), p, r) for t, p, r in run.watch.changes]
    ctx.check(not wrong, f"{what}: the open-file label and the selection follow each join"
              + (f" (wrong: {wrong}; changes seen, s from the first sample: {seen})"
                 if wrong else ""))


def test_formats(ctx, media):
    names = [n for n in FORMATS if gm.available(n)]
    _, parts, files = gm.make_parts(media, names)
    for name in names:
        decodes = declared(files[name], parts)
        with ctx.app() as app:
            app.label = f"{ctx.name}-{name}"
            run = gapless_player.play_through(app, files[name], play_seconds(parts, ORDER))
        gm.write_wav(ctx.artifacts / f"gapless-{name}.wav", run.samples)
        check_joins(ctx, name, run, parts, ORDER, decodes, name, files[name])


def spans_ms(spans):
    """[(start, length)] in samples as [(ms at, ms long)]."""
    return [(round(a * 1000 / gm.RATE), round(n * 1000 / gm.RATE, 1)) for a, n in spans]


def check_chain(ctx, what, run, decodes, order, paths, window=True):
    """The files of a chain heard in the order as one signal, each placed against its own
    decode (each file is converted and resampled on its own, so a resampled file too is heard
    as its decode at the sink's rate): samples at each join, silences, the steps at the joins,
    the samples themselves and the window."""
    heard = [decodes[i] for i in order]
    starts, joins = gm.joins(run.samples, heard)
    if not ctx.check(len(starts) == len(order),
                     f"{what}: every entry heard in turn ({len(starts)} of {len(order)} placed)"):
        print(f"{what}: sound heard (s, s long): {gm.sound_spans(run.samples)}", flush=True)
        return
    added = [j["added"] for j in joins]
    wrong = [(k + 1, v) for k, v in enumerate(added) if v != 0]
    ctx.check(not wrong, f"{what}: 0 samples added or lost at each of {len(joins)} joins"
              + (f" (joins, samples: {wrong})" if wrong else ""))
    end = starts[-1] + len(heard[-1])
    gaps = gm.silences(run.samples[starts[0]:end], GAP)
    ctx.check(not gaps, f"{what}: no silence over 1 ms in the joined signal"
              + (f" (ms at, ms long: {spans_ms(gaps)})" if gaps else ""))
    steps, worst = [], float("inf")
    for k in range(len(order)):
        # The first file from its middle: the output may ramp its very first samples.
        skip = len(heard[0]) // 2 if k == 0 else 0
        worst = min(worst, gm.signal_to_error(run.samples, starts[k] + skip, heard[k][skip:]))
        if k == 0:
            continue
        own = max(gm.join_step(heard[k - 1], heard[k]),
                  gm.played_step(run.samples, starts[k - 1], starts[k], starts[k] + len(heard[k])))
        # The program's converter dithers a 24-bit file where its decode here rounds: each
        # of the step's two samples may lie 1 off.
        own += 2
        near = gm.step_near(run.samples, starts[k])
        if near > own:
            steps.append((k, near, own))
    ctx.check(not steps, f"{what}: no step at a join above the files' own"
              + (f" (join, step, own: {steps})" if steps else ""))
    ctx.check(worst >= CHAIN_SNR, f"{what}: every file is heard as its decode holds it, "
              f"the error at least {worst:.1f} dB below the signal (at "
              f"least {CHAIN_SNR:g} dB)")
    if window:
        check_window(ctx, what, run, starts, order, paths, order)


def test_chains(ctx, media):
    """Every change of rate, sample format, channels and codec at once, then one at a time;
    each chain through the wrap into its first file."""
    for name, chain in (("mixed", gm.MIXED), ("one at a time", gm.ONE_AT_A_TIME)):
        links = [link for link in chain if gm.available(link.fmt)]
        paths = gm.make_chain(media, links, stem=name.replace(" ", "-"))
        decodes = gm.own_decodes(paths, links)
        order = tuple(range(len(links))) + (0,)
        seconds = 0.2 + (sum(len(d) for d in decodes) + len(decodes[0]) * 0.75) / gm.RATE \
            + SLACK_SECONDS
        with ctx.app() as app:
            app.label = f"{ctx.name}-{name.replace(' ', '-')}"
            run = gapless_player.play_through(app, paths, seconds)
        gm.write_wav(ctx.artifacts / f"gapless-{name.replace(' ', '-')}.wav", run.samples)
        check_chain(ctx, name, run, decodes, order, paths)


def test_short_run(ctx, media):
    """100 tracks of 50 ms in a row at 1x: every join exact, no silence between them."""
    paths = gm.make_chain(media, gm.SHORT_RUN, stem="short")
    decodes = gm.own_decodes(paths, gm.SHORT_RUN)
    order = tuple(range(len(paths)))
    seconds = 0.2 + sum(len(d) for d in decodes) / gm.RATE + SLACK_SECONDS
    with ctx.app() as app:
        app.label = f"{ctx.name}-short"
        run = gapless_player.play_through(app, paths, seconds)
    gm.write_wav(ctx.artifacts / "gapless-short.wav", run.samples)
    # The labels of 50 ms tracks move faster than the window can be read over AT-SPI.
    check_chain(ctx, "100 x 50 ms", run, decodes, order, paths, window=False)


def test(ctx):
    gapless_player.run_parts(ctx, "quavero-gapless-", (
        ("formats", test_formats), ("chains", test_chains), ("short", test_short_run)))


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
