"""File > Print File Info: after "Are You Sure?" the default print queue gets one page with
the file's name, duration and length in bytes; No prints nothing.

python3 test_journey_print_info.py --binary PATH --assets DIR
"""

import re

import harness


def test(ctx):
    with ctx.app() as app:
        # 75.2 s of tone: a duration with minutes and seconds.
        track = harness.make_sine_wav(app.tmp / "info, track.wav", seconds=75.2, freq=440,
                                      rate=8000, channels=1)
        app.start()
        main = app.wait_window("Quavero")
        harness.key(main, "ctrl+o")
        harness.choose_file(app, "Select Media File", track)

        before = harness.printed_jobs()
        harness.key(main, "ctrl+p")
        harness.answer(app, "Printing", ("alt+n",))

        # The queue prints its jobs in turn: once the job of Yes is out, one of No would be too.
        harness.key(main, "ctrl+p")
        harness.answer(app, "Printing", ("alt+y",))
        job = harness.wait_printed_job(before, timeout=60)
        ctx.check(harness.printed_jobs() == before + [job], "answering No prints nothing")
        text = harness.pdf_text(job)
        print(text)
        lines = [line.strip() for line in text.splitlines() if line.strip()]
        wanted = [f"File Name: {track}", "Duration: 1:15",
                  f"File Length: {track.stat().st_size} Bytes"]
        ctx.check(lines == wanted, f"the page holds exactly the three lines {wanted}: {lines}")
        pages = harness.run(["pdfinfo", str(job)])
        ctx.check(re.search(r"^Pages:\s+1$", pages, re.M) is not None, "one page is printed")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "print"))
