"""options.dat or playlist.dat as a FIFO or a link to /dev/zero: the start-up reports the
file at once and the main window still appears and works, without the program blocking or
filling its memory.

python3 test_journey_odd_files.py --binary PATH --assets DIR
"""

import os
import time

import harness

CLIENT_WIDTH = 529
REPORT_WAIT = 10      # seconds; a blocked open never shows the box at all
MEMORY_LIMIT_KB = 400 * 1024


def resident_kb(pid):
    for line in open(f"/proc/{pid}/status"):
        if line.startswith("VmRSS:"):
            return int(line.split()[1])
    return 0


def journey(ctx, name, make):
    with ctx.app() as app:
        app.file("options.dat").write_bytes(b" 0 \r\n 0 \r\n 0 \r\n")
        app.file("playlist.dat").write_bytes(b"/music/a.mp3\r\n")
        make(app)
        started = time.monotonic()
        app.start()
        # The report comes first, while start-up waits for its OK, titled like the program.
        box = app.wait_window("Quavero", timeout=REPORT_WAIT)
        _, _, width, height = harness.geometry(box)
        ctx.check(width != CLIENT_WIDTH,
                  f"{name}: the error report shows within "
                  f"{time.monotonic() - started:.1f} s ({width}x{height})")
        memory = resident_kb(app.proc.pid)
        ctx.check(memory < MEMORY_LIMIT_KB, f"{name}: the program holds {memory} kB")
        harness.shoot(ctx, f"odd-files-{name}-report.png", box, docs=False)
        harness.key(box, "Return")
        harness.wait_window_gone(box)

        main = harness.wait_until(
            lambda: next((w for w in harness.find_windows("Quavero")
                          if harness.geometry(w)[2] == CLIENT_WIDTH), None),
            REPORT_WAIT, what="the main window")
        ctx.check(main is not None, f"{name}: the main window appears after the report")
        # It works: Open File brings its dialog.
        harness.key(main, "ctrl+o")
        dialog = app.wait_window("Select Media File", timeout=10)
        ctx.check(dialog is not None, f"{name}: File > Open shows its dialog")
        harness.key(dialog, "Escape")
        harness.wait_window_gone(dialog)
        app.check_alive()


def test(ctx):
    def fifo(name):
        def make(app):
            os.remove(app.file(name))
            os.mkfifo(app.file(name))
        return make

    def zero(name):
        def make(app):
            os.remove(app.file(name))
            os.symlink("/dev/zero", app.file(name))
        return make

    journey(ctx, "options-fifo", fifo("options.dat"))
    journey(ctx, "playlist-fifo", fifo("playlist.dat"))
    journey(ctx, "playlist-dev-zero", zero("playlist.dat"))


if __name__ == "__main__":
    harness.main(test)
