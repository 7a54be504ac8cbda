"""Track changes without a gap, heard on the real program: a sweep cut into three files plays
through the playlist's end-of-track advance as one signal, for each format whose file says
exactly which samples it holds; the window's open-file label and the playlist selection move
to the next entry as it starts to sound; the wrap from the last entry to the first joins as
well; Repeat plays the track again and then joins the next entry; and an entry removed while the track before it plays
is not played.

The recording of the null sink is placed against the original parts by cross-correlation
(gapless_media.py). Tolerances, all from what the files declare:
- samples lost or added at a join: exactly what the two files' own decodes hold beyond the
  original (0 for every format played here: WAV and FLAC have no delay, and GStreamer trims
  the Vorbis and Opus pre-skip and end granule and the LAME tag's delay and padding);
- WAV and FLAC: the recording equals the original sample for sample across every join;
- Vorbis and MP3: within 2 of their own decode at every sample (Vorbis decodes to floats,
  which the program's converter rounds or dithers to 16 bits; measured: at most 1);
- Opus: decoded at 48 kHz and resampled on the way to the 44.1 kHz sink by another resampler
  than the reference decode's, so its samples are compared by their error against the
  decode, at least 25 dB below the signal (measured: 29 dB within one track where the output
  restarts with each file, 43 dB across joins in one stream), and a join may be placed
  1 sample off (the two resamplers' fractional phase);
- no sample step within 10 ms of a join larger than the largest step the two files'
  decodes make (inside each, and from the last sample of one to the first of the next) or
  the recording makes inside the two parts further from the join (Opus, resampled by
  another filter on its way to the sink, steps by a little more than its decode: 7306
  against 7280);
- the label and the selection: the entry before the join still shown LABEL_MARGIN (0.1 s) before
  its first sample is heard, the next entry shown LABEL_MARGIN after.

Run by ./test; by hand:
scripts/with-test-services.sh /usr/bin/python3 tests/e2e/test_gapless.py \
    --binary build-test/quavero --assets assets
"""

import tempfile
import time
from pathlib import Path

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
    "Opus": (1, None, 25.0),
    "MP3": (0, 2, None),
}
FORMATS = tuple(TOLERANCE)
# Opus reaches the sink through a resampler whose phase differs from run to run, so its
# steps near a join may pass its own elsewhere by a little (seen: 7294 against 7280); a click
# is many times the signal's step.
STEP_SLACK = {"Opus": 1.02}
# Played in turn: the three entries, the wrap to the first and into the second again.
ORDER = (0, 1, 2, 0, 1)
# The window is read over AT-SPI in a loop of a few milliseconds. Half the shortest part
# (0.2 s) either side of the join tells "the track before" from "the next", and catches
# labels moved when the next file was queued rather than heard (for a 0.2 s file, about
# at its start); how close to the first sample they move is the benchmark's figure.
LABEL_MARGIN = 0.1
# Recorded beyond the parts' own length: from the double-click to the first sound.
SLACK_SECONDS = 1.0
# Lengths for the removal: the first long enough to click and open a menu while it plays.
REMOVAL_PARTS = (70563, 8821, 30871)
REMOVE_BEFORE_END = 0.35   # seconds before the end of the first entry that Remove Item lands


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


def check_joins(ctx, what, run, parts, order, decodes, fmt, paths, rows=None, changed=()):
    """The order heard as one signal: placing, samples at each join, the samples themselves,
    the steps, and the window at each join (rows: the selected row while each part of the
    order plays, by default its own entry). At the joins numbered in changed the choice of
    the next file changed after it could have been queued: there a gap is allowed, the right
    file is not."""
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
        if k + 1 in changed:
            print(f"{what}: join {k + 1} (the choice changed) adds {join['added']} samples",
                  flush=True)
            continue
        expected = decodes[a][2] + decodes[b][1]
        join_at = starts[k + 1]
        own = max(gm.join_step(decodes[a][0], decodes[b][0]),
                  gm.played_step(run.samples, starts[k], join_at, join_at + len(parts[b])))
        own *= STEP_SLACK.get(fmt, 1.0)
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
    # of the last, and from after the last join where a gap is allowed.
    check_window(ctx, what, run, starts, order, paths, order if rows is None else rows)
    if changed:
        cut = max(changed)
        starts, heard, order = starts[cut:], heard[cut:], order[cut:]
    first = len(heard[0]) // 2
    if lossless:
        want = np.concatenate(heard)
    else:
        want = np.concatenate([decodes[i][0][decodes[i][1]:decodes[i][1] + len(parts[i])]
                               for i in order])
    span = want[first:len(want) - len(heard[-1]) // 2]
    against = "original" if lossless else "decode"
    if lsb is not None:
        differ, largest = gm.matches(run.samples, starts[0] + first, span)
        ctx.check(largest <= lsb,
                  f"{what}: the recording matches the {against} across the joins ({differ} of "
                  f"{len(span)} samples differ, by up to {largest}; allowed {lsb})")
    if snr is not None:
        got = gm.signal_to_error(run.samples, starts[0] + first, span)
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
            if shown is None or shown[1] != str(paths[entry]) or shown[2] != row:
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


def test_repeat(ctx, media):
    """Repeat checked while the first entry plays: it joins itself, then the second entry."""
    _, parts, files = gm.make_parts(media, ["WAV"])
    paths, entries = files["WAV"][1:], parts[1:]
    order = (0, 0, 1)
    decodes = declared(paths, entries)

    def repeat(app, main, recorder, watch):
        if watch.changes[-1][1] != str(paths[0]):
            return False
        harness.key(main, "ctrl+r")
        return True

    with ctx.app() as app:
        app.label = f"{ctx.name}-repeat"
        run = gapless_player.play_through(app, paths, play_seconds(entries, order),
                                          during=repeat)
    gm.write_wav(ctx.artifacts / "gapless-repeat.wav", run.samples)
    check_joins(ctx, "Repeat", run, entries, order, decodes, "WAV", paths)


def test_removal(ctx, media):
    """The second entry removed while the first plays, a moment before its end: with no
    entry selected after the removal the advance goes to the first entry, then the third;
    the removed one is never heard."""
    _, parts, files = gm.make_parts(media, ["WAV"], lengths=REMOVAL_PARTS)
    paths = files["WAV"]
    first_seconds = len(parts[0]) / gm.RATE
    step = {"n": 0, "started": None}

    def remove_second(app, main, recorder, watch):
        if step["n"] == 0:
            if watch.changes[-1][1] != str(paths[0]):
                return False
            step["started"] = watch.changes[-1][0]
            harness.click(main, *gapless_player.row_centre(main, 1))
            # Playlist menu (round from File), up to its last item, Remove Item.
            harness.menu(main, "alt+f")
            harness.submenu(main, "Left", "Left", "Left")
            harness.key(main, "Up")
            step["n"] = 1
            return False
        if time.monotonic() < step["started"] + first_seconds - REMOVE_BEFORE_END:
            return False
        harness.key(main, "Return")
        return True

    with ctx.app() as app:
        app.label = f"{ctx.name}-removal"
        run = gapless_player.play_through(app, paths, play_seconds(parts, (0, 0, 2)),
                                          during=remove_second)
    gm.write_wav(ctx.artifacts / "gapless-removal.wav", run.samples)
    ctx.check(run.playlist_bytes == f"{paths[0]}\r\n{paths[2]}\r\n".encode(),
              "removal: playlist.dat holds the first and third entries")
    second_at, corr = gm.place(run.samples, parts[1])
    ctx.check(corr < 0.5, f"removal: the removed entry is never heard (best match {corr:.2f})")
    # After the removal the list has two rows: the first entry is row 0, the third row 1.
    kept = [paths[0], paths[2]]
    heard = [parts[0], parts[2]]
    decodes = declared(kept, heard)
    # No entry is selected from the removal to the advance, which selects the first. The
    # removal changes the next file after it may have been queued: the first join may have
    # a gap, the second may not.
    check_joins(ctx, "removal", run, heard, (0, 0, 1), decodes, "WAV", kept,
                rows=(None, 0, 1), changed=(1,))


def test(ctx):
    with tempfile.TemporaryDirectory(prefix="quavero-gapless-") as media, \
            gapless_player.accessibility_bus():
        media = Path(media)
        for name, part in (("formats", test_formats), ("repeat", test_repeat),
                           ("removal", test_removal)):
            folder = media / name
            folder.mkdir()
            part(ctx, folder)


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
