"""Never deaf: 2,000 OpenUri calls of 100 KB (200 MB, more than the bus library holds unread)
while the Exit question waits. Once the bus daemon has handed them all over, the media
controls, the bus's Ping and the hand-over answer, the program's memory has grown by less
than the bound README states, and Exit's Yes ends it. (Benchmarked against 100 ms and 1 s by
bench/harness.py; here the bounds leave room for a loaded machine and still catch a program
that does not answer at all.)

python3 test_outside_flood.py --binary PATH --assets DIR   (under ./test's services)
"""

import subprocess
import time

import harness
import outside

CALLS, BYTES = 2000, 100_000
# What the program may hold of a flood, in MB (README, "Files from outside").
HELD_MB = 64
# A loaded machine may hold one answer back for a moment; a deaf program never answers.
ANSWER_MS = 2000


def ping():
    done = subprocess.run(["gdbus", "call", "--session", "--dest", outside.MPRIS,
                           "--object-path", "/org/mpris/MediaPlayer2", "--method",
                           "org.freedesktop.DBus.Peer.Ping", "--timeout", "10"],
                          capture_output=True, text=True, timeout=30)
    return done.returncode == 0


def test(ctx):
    env = {"XDG_RUNTIME_DIR": str(outside.private_runtime_dir())}
    with ctx.app() as app:
        app.start(env=env)
        main = app.wait_window("Quavero")
        outside.wait_mpris()
        harness.menu(main, "alt+f", "Up", "Return")
        box = app.wait_window("Exit")
        before = outside.rss_kb(app.proc.pid)

        done = harness.run([outside.bus_tool(), "flood", outside.MPRIS, str(CALLS), str(BYTES),
                            "file:///nowhere/last.wav"], timeout=180)
        ctx.check(done.strip() == "sent", "the flood is sent, and its last call answered, behind "
                  "the Exit question")
        grown = (outside.rss_kb(app.proc.pid) - before) / 1024
        ctx.check(grown < HELD_MB, f"the program's memory grew by {grown:.1f} MB (less than "
                  f"{HELD_MB})")

        out = harness.run([outside.bus_tool(), "poll", outside.MPRIS, "2"], timeout=120)
        answers = [line for line in out.splitlines() if line and not line.startswith("max")]
        times = [int(line.split()[0]) for line in answers]
        ctx.check(answers and not any("error" in line for line in answers)
                  and max(times) < ANSWER_MS,
                  f"the media controls answer while the question waits: {len(answers)} calls, "
                  f"the slowest in {max(times or [0])} ms")
        ctx.check(ping(), "the bus's Ping is answered")
        status, took = outside.start_again(app, env=env)
        ctx.check(status == 0, f"a second start is answered ({status}, {took:.1f} s)")
        ctx.check("QSocketNotifier" not in app.output(),
                  "the connection's socket is never touched from another thread")

        began = time.monotonic()
        harness.key(box, "alt+y")
        try:
            harness.wait_until(lambda: app.proc.poll() is not None, 10, 0.05,
                               "the program to end")
        except harness.HarnessError:
            pass
        took = time.monotonic() - began
        ctx.check(app.proc.poll() == 0, f"Exit's Yes ends the program with 0 ({took:.2f} s)")


if __name__ == "__main__":
    harness.main(test, services=("x", "bus"))
