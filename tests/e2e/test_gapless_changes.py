"""Track changes without a gap while the listener changes things, heard on the real program:
the chain of files that change rate, sample format, channels and codec at every join plays
at 0.5x, 1.5x and 2x with no silence at any join and every file in its turn; the speed
changed four times while a track plays leaves no silence over 2 ms; Repeat checked while a
track plays joins it to itself, then the next entry; and a change of Repeat, of the
selection or of the list made 0.1 s before the end of a track joins the track that the end's
rules then name with no gap (0 samples added or lost), the window following each join.

Recorded on the null sink and placed as in test_gapless.py, whose checks these are. At the
other speeds the tempo filter splices the signal, so the parts are not placed sample for
sample: there the figures are the silences inside the joined signal and the length of one
round of the playlist (the first file heard again after the files' length over the speed,
within half the shortest file at that speed: a file missing or played twice is a whole file
off, and the filter's splices shift the signal by a few tens of milliseconds); the first
0.1 s of sound, where the filter fades in the stream it starts, holds no join and is not
counted. A last-moment change is made about 0.1 s before the end and counts when it landed 75
to 125 ms before it (else the run is made again, up to three times).

Run by ./test; by hand:
scripts/with-test-services.sh /usr/bin/python3 tests/e2e/test_gapless_changes.py \
    --binary build-test/quavero --assets assets
"""

import gapless_media as gm
import gapless_player
import harness
import test_gapless as tg

SPEEDS = (0.5, 1.5, 2.0)
# The tempo filter fades in at the start of the stream it makes: no join there.
FILTER_START = gm.RATE // 10
# A speed change may leave no silence over 2 ms.
CHANGE_GAP = gm.RATE * 2 // 1000
BEFORE_END = 0.1
# A change counts as made at the last moment when it landed 75 to 125 ms before the end; else
# the run is made again.
LANDED = (0.075, 0.125)
ATTEMPTS = 3


def test_speeds(ctx, media):
    links = [link for link in gm.MIXED if gm.available(link.fmt)]
    paths = gm.make_chain(media, links)
    decodes = gm.own_decodes(paths, links)
    length = sum(len(d) for d in decodes)
    for speed in SPEEDS:
        seconds = 0.2 + (length + len(decodes[0]) * 0.75) / gm.RATE / speed + tg.SLACK_SECONDS
        with ctx.app() as app:
            app.label = f"{ctx.name}-{speed:g}x"
            run = gapless_player.play_through(app, paths, seconds, speed=speed)
        gm.write_wav(ctx.artifacts / f"gapless-{speed:g}x.wav", run.samples)
        gaps = gm.silences(run.samples, tg.GAP, after=FILTER_START)
        ctx.check(not gaps, f"{speed:g}x: no silence over 1 ms in the joined signal"
                  + (f" (ms at, ms long: {tg.spans_ms(gaps)})" if gaps else ""))
        off = gm.round_off(run.samples, decodes[0], length, speed)
        slack = int(min(len(d) for d in decodes) / speed / 2)
        ctx.check(off is not None and abs(off) <= slack,
                  f"{speed:g}x: the first file is heard again after the files' length over "
                  f"the speed, every file once ({off} samples off; allowed {slack})")


def test_speed_change(ctx, media):
    path = gm.make_chain(media, (gapless_player.LONG_FILE,), stem="long")[0]
    changes = gapless_player.SpeedChanges()
    with ctx.app() as app:
        app.label = f"{ctx.name}-speed-change"
        run = gapless_player.play_through(app, [path], changes.seconds(), during=changes)
    gm.write_wav(ctx.artifacts / "gapless-speed-change.wav", run.samples)
    made = changes.made
    ctx.check(len(made) == len(gapless_player.SPEED_CHANGES),
              f"the speed was changed {len(made)} times while the file played (at s {made})")
    gaps = gm.silences(run.samples, CHANGE_GAP)
    ctx.check(not gaps, "speed changes: no silence over 2 ms"
              + (f" (ms at, ms long: {tg.spans_ms(gaps)}; changes made at s {made})"
                 if gaps else ""))


def test_repeat(ctx, media):
    """Repeat checked while the first entry plays: it joins itself, then the second entry."""
    _, parts, files = gm.make_parts(media, ["WAV"])
    paths, entries = files["WAV"][1:], parts[1:]
    order = (0, 0, 1)
    decodes = tg.declared(paths, entries)

    def repeat(app, main, recorder, watch):
        if watch.changes[-1][1] != str(paths[0]):
            return False
        harness.key(main, "ctrl+r")
        return True

    with ctx.app() as app:
        app.label = f"{ctx.name}-repeat"
        run = gapless_player.play_through(app, paths, tg.play_seconds(entries, order),
                                          during=repeat)
    gm.write_wav(ctx.artifacts / "gapless-repeat.wav", run.samples)
    tg.check_joins(ctx, "Repeat", run, entries, order, decodes, "WAV", paths)


def test_late_changes(ctx, media):
    _, parts, files = gm.make_parts(media, ["WAV"], lengths=gapless_player.LATE_PARTS)
    decodes = tg.declared(files["WAV"], parts)

    def new_app(label):
        app = ctx.app()
        app.label = f"{ctx.name}-{label}"
        return app

    for case in gapless_player.LATE:
        paths = [files["WAV"][i] for i in case.entries]
        kept = [files["WAV"][i] for i in case.kept]
        heard = [parts[i] for i in case.kept]
        what = f"late {case.name}"
        run = gapless_player.play_late(new_app, case, paths, tg.play_seconds(heard, case.order),
                                       BEFORE_END, LANDED, ATTEMPTS)
        landed = None if run.landed is None else round(run.landed * 1000)
        if not ctx.check(run.landed is not None and LANDED[0] <= run.landed <= LANDED[1],
                         f"{what}: the change landed {landed} ms before the end (made again "
                         f"up to {ATTEMPTS} times until it landed {LANDED[0] * 1000:.0f} to "
                         f"{LANDED[1] * 1000:.0f} ms before it)"):
            continue
        gm.write_wav(ctx.artifacts / f"gapless-late-{case.name}.wav", run.samples)
        ctx.check(run.playlist_bytes == b"".join(f"{p}\r\n".encode() for p in kept),
                  f"{what}: playlist.dat holds the entries left")
        for gone in set(case.entries) - set(case.kept):
            _, corr = gm.place(run.samples, parts[gone])
            ctx.check(corr < 0.5, f"{what}: the removed entry is never heard (best match "
                      f"{corr:.2f})")
        tg.check_joins(ctx, what, run, heard, case.order, [decodes[i] for i in case.kept],
                       "WAV", kept, rows=case.rows)


def test(ctx):
    gapless_player.run_parts(ctx, "quavero-gapless-changes-", (
        ("speeds", test_speeds), ("speed-change", test_speed_change), ("repeat", test_repeat),
        ("late", test_late_changes)))


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
