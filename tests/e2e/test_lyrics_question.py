"""Auto-play and the lyrics question on, a playlist of very short tracks: the question is
left unanswered while the tracks go on ending and the next ones open. One question box only,
the playlist goes on playing under it, memory stays flat; No closes the one box.

python3 test_lyrics_question.py --binary PATH --assets DIR   (under ./test's services)
"""

import time
from pathlib import Path

import harness

CLIENT_HEIGHT = 198
LIST_FIRST_ROW = (304 + 60, 32 + 9)  # inside lstPlaylist, first row
HEARD_DB = -40.0
WAIT_SECONDS = 20


def rss_kb(pid):
    for line in Path(f"/proc/{pid}/status").read_text().splitlines():
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    raise harness.HarnessError("no VmRSS")


def test(ctx):
    with ctx.app() as app:
        tracks = [harness.make_sine_wav(app.tmp / f"t{i}.wav", seconds=s, freq=f)
                  for i, (s, f) in enumerate([(0.3, 440), (0.2, 660), (0.4, 550)])]
        # Auto-play and the lyrics question on, auto-add off.
        app.file("options.dat").write_bytes(b" 1 \r\n 1 \r\n 0 \r\n")
        app.file("playlist.dat").write_bytes(
            b"".join(str(t).encode() + b"\r\n" for t in tracks))
        app.start()
        main = app.wait_window("Quavero")
        harness.wait_painted(main)
        top = harness.geometry(main)[3] - CLIENT_HEIGHT
        harness.double_click(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1])

        box = app.wait_window("Lyrics", timeout=10)
        # Three seconds is ten tracks and more.
        path = harness.record(3.0, ctx.artifacts / "lyrics-question-playing.wav")
        left, right, loud = harness.heard(path, HEARD_DB)
        print(f"under the question: RMS {left:.1f} / {right:.1f} dB")
        ctx.check(loud, "the playlist goes on playing while the question waits")
        before = rss_kb(app.proc.pid)

        most = 0
        deadline = time.monotonic() + WAIT_SECONDS
        while time.monotonic() < deadline:
            app.check_alive()
            most = max(most, len(harness.find_windows("Lyrics")))
            time.sleep(0.5)   # boxes are counted twice a second for the whole wait
        after = rss_kb(app.proc.pid)
        print(f"question boxes at most {most}; resident {before} kB, {WAIT_SECONDS} s later "
              f"{after} kB")
        ctx.check(most == 1, f"one question box only over {WAIT_SECONDS} s (at most {most})")
        ctx.check(after - before < 4096, f"memory flat ({after - before:+d} kB)")

        # No closes that box; the next track to open asks again, once.
        harness.key(box, "alt+n")
        harness.wait_window_gone(box)
        most = 0
        for _ in range(6):   # three seconds, counted twice a second
            most = max(most, len(harness.find_windows("Lyrics")))
            time.sleep(0.5)
        ctx.check(most <= 1, f"after No, still one question at a time (at most {most})")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
