"""One track with auto-play off: Play by its picture button and F2, Pause (silence, position
kept), Stop; volume by F7/F8 and by the bar, balance by keys on the slider, mute, speed 2x,
and Close File. Every check is on what reaches the speakers or on the window's title.

python3 test_journey_sound.py --binary PATH --assets DIR
"""

import time

import gapless_media
import harness
import numpy as np

CLIENT_HEIGHT = 198
IMG_PLAY = (360, 120, 1005, 870)
VSC_VOLUME = (4200, 120, 255, 2655)
SLD_BALANCE = (2640, 1560, 1455, 495)
HEARD_DB = -40.0
SILENT_DB = -70.0
LOW, HIGH = 440, 880          # the track: 2 s of the low tone, then the high one
LOW_SECONDS = 2.0


def near(freq, target):
    return abs(freq - target) <= 0.12 * target


def make_track(app):
    """A stereo track whose tone tells where in it the playback is."""
    low = harness.make_sine_wav(app.tmp / "low.wav", seconds=LOW_SECONDS, freq=LOW)
    high = harness.make_sine_wav(app.tmp / "high.wav", seconds=28.0, freq=HIGH)
    track = app.tmp / "two tones.wav"
    harness.run(["sox", str(low), str(high), str(track)], timeout=30)
    return track


def listen(ctx, name, seconds=1.0):
    """(left dB, right dB, rough frequency of the louder channel) of what plays now."""
    path = harness.record(seconds, ctx.artifacts / f"sound-{name}.wav")
    left, right = harness.rms_db(path)
    freq = 0
    if max(left, right) > HEARD_DB:
        freq = harness.rough_frequency(path, 1 if left >= right else 2)
    print(f"{name}: RMS {left:.2f} / {right:.2f} dB, about {freq} Hz", flush=True)
    return left, right, freq


def tones(samples, block=0.01):
    """(seconds from the first sound to the high tone, the frequency before, the frequency
    after) in a 16-bit stereo recording at gapless_media.RATE; None where it is not heard."""
    rate = gapless_media.RATE
    left = samples[:, 0].astype(float)
    size = int(block * rate)
    count = len(left) // size
    blocks = left[:count * size].reshape(count, size)
    loud = np.sqrt((blocks ** 2).mean(axis=1)) > 32768 * 10 ** (HEARD_DB / 20)
    rising = ((blocks[:, :-1] < 0) & (blocks[:, 1:] >= 0)).sum(axis=1) / block
    heard = np.flatnonzero(loud)
    if len(heard) == 0:
        return None, 0, 0
    start = heard[0] + 1          # the first whole block of sound
    high = np.flatnonzero(loud[start:] & (rising[start:] > (LOW + HIGH) / 2))
    if len(high) == 0:
        return None, round(rising[start:].mean()), 0
    change = start + high[0]
    after = rising[change + 1:][loud[change + 1:]]
    return (round((change - heard[0]) * block, 2), round(rising[start:change].mean()),
            round(after.mean()) if len(after) else 0)


def first_heard(ctx, timeout=5.0):
    """Waits for sound in short recordings; returns when it was first heard, or None."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        before = time.monotonic()
        path = harness.record(0.25, ctx.artifacts / "sound-waiting.wav")
        if max(harness.rms_db(path)) > HEARD_DB:
            return before
    return None


def silent(level):
    return level[0] < SILENT_DB and level[1] < SILENT_DB


def test(ctx):
    with ctx.app() as app:
        track = make_track(app)
        app.start()
        main = app.wait_window("Quavero")
        harness.wait_painted(main)
        top = harness.client_top(main, CLIENT_HEIGHT)

        harness.key(main, "ctrl+o")
        harness.choose_file(app, "Select Media File", track)
        ctx.check(silent(listen(ctx, "opened", 0.4)), "with auto-play off nothing plays on open")

        # Play by the picture button.
        harness.click(main, *harness.centre_of(IMG_PLAY, top))
        started = first_heard(ctx)
        left, right, freq = listen(ctx, "play-button", 0.6)
        ctx.check(started is not None and left > HEARD_DB and right > HEARD_DB
                  and near(freq, LOW), "the Play picture button plays the track from its start")
        started = started or time.monotonic()

        # Pause well into the second tone, hear silence, then Play (F2) goes on from there.
        # (A fresh stream's position on the test sound server may trail what is heard by up
        # to a second, so the pause comes two seconds after the change of tone.)
        time.sleep(max(0.0, LOW_SECONDS + 2.0 - (time.monotonic() - started)))
        harness.key(main, "F3")
        harness.wait_sink(loud=False, threshold=SILENT_DB)
        ctx.check(silent(listen(ctx, "paused")), "Pause (F3) silences the sound")
        harness.key(main, "F2")
        left, right, freq = listen(ctx, "resumed")
        ctx.check(left > HEARD_DB and near(freq, HIGH),
                  f"Play (F2) resumes where it paused, in the second tone ({freq} Hz)")

        harness.key(main, "F4")
        harness.wait_sink(loud=False, threshold=SILENT_DB)
        ctx.check(silent(listen(ctx, "stopped")), "Stop (F4) silences the sound")
        harness.key(main, "F2")
        left, right, freq = listen(ctx, "after-stop", 0.8)
        ctx.check(left > HEARD_DB and near(freq, LOW), "after Stop, Play starts from the start")

        # Volume: each F8 is 0.15 dB quieter, each F7 as much louder.
        base = listen(ctx, "volume-base")
        harness.key(main, *["F8"] * 10, delay_ms=40)
        harness.wait_recording(lambda p: harness.rms_db(p)[0] < base[0] - 0.75)
        down = listen(ctx, "volume-down")
        drop = base[0] - down[0]
        ctx.check(abs(drop - 1.5) <= 0.4, f"ten F8 make it 1.5 dB quieter ({drop:.2f} dB)")
        harness.key(main, *["F7"] * 10, delay_ms=40)
        harness.wait_recording(lambda p: harness.rms_db(p)[0] > down[0] + 0.75)
        back = listen(ctx, "volume-up")
        ctx.check(abs(back[0] - base[0]) <= 0.4,
                  f"ten F7 bring it back ({back[0] - base[0]:+.2f} dB)")
        # A click on the bar's track above its thumb: a large step towards the quiet end.
        left_px, top_px = harness.units(VSC_VOLUME[0]), top + harness.units(VSC_VOLUME[1])
        harness.click(main, left_px + harness.units(VSC_VOLUME[2]) // 2, top_px + 30)
        harness.wait_recording(lambda p: harness.rms_db(p)[0] < base[0] - 0.5)
        bar = listen(ctx, "volume-bar")
        ctx.check(abs(base[0] - bar[0] - 1.0) <= 0.4,
                  f"a click on the volume bar's track lowers it by 1 dB ({base[0] - bar[0]:.2f})")

        # Mute: silence and the caption; again: sound and "Audio Player".
        harness.key(main, "ctrl+m")
        harness.wait_sink(loud=False, threshold=SILENT_DB)
        ctx.check(silent(listen(ctx, "muted")), "Mute silences the sound")
        muted = harness.find_windows("Quavero  -  Muted")
        ctx.check(muted == [main], "the caption reads \"Quavero  -  Muted\"")
        harness.shoot(ctx, "main-window-muted.png", main)
        harness.key(main, "ctrl+m")
        harness.wait_sink(loud=True, threshold=HEARD_DB)
        unmuted = listen(ctx, "unmuted")
        ctx.check(abs(unmuted[0] - bar[0]) <= 0.4, "unmuting brings back the same volume")
        caption = harness.window_title(main)
        ctx.check(caption == "Audio Player",
                  f"after unmuting the caption is \"Audio Player\" ({caption!r})")

        # Balance by keys on the slider: End is all the way right, the left channel 18 dB down.
        slider = harness.centre_of(SLD_BALANCE, top)
        harness.click(main, *slider)
        harness.wait_painted(main)
        harness.key(main, "End")
        harness.wait_recording(lambda p: harness.rms_db(p)[0] < unmuted[0] - 9)
        left, right, _ = listen(ctx, "balance-right")
        ctx.check(abs(right - unmuted[1]) <= 0.5 and abs(unmuted[0] - left - 18) <= 1.0,
                  f"balance right: left {unmuted[0] - left:.1f} dB down, right kept")
        harness.key(main, "Home")
        harness.wait_recording(lambda p: harness.rms_db(p)[1] < unmuted[1] - 9)
        left, right, _ = listen(ctx, "balance-left")
        ctx.check(abs(left - unmuted[0]) <= 0.5 and abs(unmuted[1] - right - 18) <= 1.0,
                  f"balance left: right {unmuted[1] - right:.1f} dB down, left kept")
        # Back to the middle with the large step: 360 steps of 5 from the left end.
        harness.run(["xdotool", "key", "--delay", "4", *["Prior"] * 360], timeout=60)
        harness.wait_recording(lambda p: all(abs(a - b) < 1.0 for a, b in
                                             zip(harness.rms_db(p), unmuted[:2])))
        left, right, _ = listen(ctx, "balance-centre")
        ctx.check(abs(left - unmuted[0]) <= 0.5 and abs(right - unmuted[1]) <= 0.5,
                  "balance centred again: both channels as before")

        # Speed 2x (Play > Play Speed, the fourth item): the second tone comes twice as soon.
        harness.key(main, "F4")
        harness.menu(main, "alt+f", "Left", "Left", "Left", "Left")   # round to Play
        harness.submenu(main, "Up", "Up", "Up", "Right")
        harness.key(main, "Up", "Return")
        harness.wait_until(lambda: harness.app_windows(main) == {main}, 10,
                           what="the menus to close")
        # One recording from before F2: how long the low tone lasts from the first sound, so
        # no recorder's start-up lag enters the figure.
        recorder = gapless_media.SinkRecorder()
        harness.wait_until(lambda: recorder.seconds() > 0.3, 10, what="the recording to start")
        harness.key(main, "F2")
        harness.wait_until(lambda: recorder.seconds() > 4.0, 15, interval=0.05,
                           what="four seconds of recording")
        low, first, then = tones(recorder.stop())
        ctx.check(low is not None and abs(low - LOW_SECONDS / 2) <= 0.1,
                  f"at 2x the low tone lasts {low} s: the speed doubled")
        ctx.check(near(first, LOW) and near(then, HIGH),
                  f"at 2x the tones keep their pitch ({first} Hz, then {then} Hz)")

        # Close File (answering Yes): silence, and the transport keys do nothing.
        harness.key(main, "ctrl+x")
        harness.answer(app, "Close File", ("alt+y",))
        harness.wait_sink(loud=False, threshold=SILENT_DB)
        ctx.check(silent(listen(ctx, "closed")), "Close File silences the sound")
        harness.key(main, "F2")
        # The recording is the quiet time in which a wrong start would be heard.
        ctx.check(silent(listen(ctx, "closed-play")), "with no file open, F2 plays nothing")
        ctx.check(harness.find_windows("Quavero") == [], "no error box after Close File")
        harness.shoot(ctx, "main-window-closed.png", main)
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
