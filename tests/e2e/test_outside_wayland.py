"""The program under a Wayland compositor: weston's headless backend (pixman renderer, its
desktop shell) on a socket in a private XDG_RUNTIME_DIR. The program runs on Qt's Wayland
platform (its Wayland plugin is loaded), its main window appears on weston's screen (seen
in weston's own screenshots), the file named on its command line plays on the sink, and a
second start hands a file over there too. Skips (77) when weston cannot start.

python3 test_outside_wayland.py --binary PATH --assets DIR   (under ./test's services)
"""

import os
import shutil
import subprocess
import time
from pathlib import Path

import harness
import outside

SOCKET = "quavero-test-wayland"
SCREEN = (1024, 768)
# The main window's client area alone is 529 x 198 pixels.
WINDOW_PIXELS = 529 * 198 // 2


def start_weston(runtime, log):
    if not shutil.which("weston") or not shutil.which("weston-screenshooter"):
        raise harness.Skip("weston is not installed")
    proc = subprocess.Popen(
        ["weston", "--backend=headless-backend.so", f"--socket={SOCKET}", "--use-pixman",
         "--debug", "--idle-time=0", f"--width={SCREEN[0]}", f"--height={SCREEN[1]}"],
        env=dict(os.environ, XDG_RUNTIME_DIR=str(runtime)), cwd=runtime,
        stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
    deadline = time.monotonic() + 10
    while not (runtime / SOCKET).exists():
        if proc.poll() is not None or time.monotonic() > deadline:
            proc.kill()
            raise harness.Skip("weston did not start (see weston.log)")
        time.sleep(0.1)
    return proc


def wait_desktop(runtime, into, name):
    """Takes weston's pictures until the desktop shell has drawn its background (two pictures
    in a row alike, and not black); returns the last."""
    last = [None]
    def drawn():
        shot = screenshot(runtime, into, name)
        now = Path(shot).read_bytes()
        same, last[0] = now == last[0], now
        return same and float(harness.run(["convert", shot, "-format", "%[fx:mean]",
                                           "info:"])) > 0
    try:
        harness.wait_until(drawn, 15, 0.1, "the desktop's background")
    except harness.HarnessError:
        pass   # the window's check compares with what there is
    return into / name


def screenshot(runtime, into, name):
    """weston's own picture of its screen, saved as into/name."""
    for old in runtime.glob("wayland-screenshot-*.png"):
        old.unlink()
    subprocess.run(["weston-screenshooter"], cwd=runtime, timeout=15, check=True,
                   env=dict(os.environ, XDG_RUNTIME_DIR=str(runtime), WAYLAND_DISPLAY=SOCKET),
                   stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    shot = next(runtime.glob("wayland-screenshot-*.png"))
    return shutil.move(str(shot), str(into / name))


def changed_pixels(before, after):
    done = subprocess.run(["compare", "-metric", "AE", "-fuzz", "6%", str(before), str(after),
                           "null:"], capture_output=True, text=True, timeout=30)
    return int(float(done.stderr.split()[0]))


def test(ctx):
    runtime = outside.private_runtime_dir()
    with open(ctx.artifacts / "weston.log", "wb") as log, ctx.app() as app:
        weston = start_weston(runtime, log)
        try:
            env = {"XDG_RUNTIME_DIR": str(runtime), "WAYLAND_DISPLAY": SOCKET,
                   "QT_QPA_PLATFORM": "wayland", "DISPLAY": ""}
            app.file("options.dat").write_bytes(outside.OPTIONS_PLAY_AT_ONCE)
            first = outside.tone(app.tmp / "wayland é one.wav", 440)
            second = outside.tone(app.tmp / "wayland two.wav", 660)
            desktop = wait_desktop(runtime, ctx.artifacts, "wayland-desktop.png")

            app.start(str(first), env=env)
            maps = f"/proc/{app.proc.pid}/maps"
            native = harness.wait_until(
                lambda: app.check_alive() or "libqwayland" in open(maps).read(), 15, 0.2,
                "Qt's Wayland platform to load")
            ctx.check(native, "the program runs on Qt's Wayland platform")
            ctx.check(outside.wait_hears(ctx, "wayland-first.wav", 440),
                      "the file of its command line plays on the sink")
            changed = 0
            for attempt in range(10):
                shot = screenshot(runtime, ctx.artifacts, "wayland-main-window.png")
                changed = changed_pixels(desktop, shot)
                if changed >= WINDOW_PIXELS:
                    break
                time.sleep(0.5)   # the next picture, if the window is not up yet
            ctx.check(changed >= WINDOW_PIXELS,
                      f"the main window appears on the compositor's screen ({changed} pixels)")

            status, _ = outside.start_again(app, str(second), env=env)
            ctx.check(status == 0 and outside.wait_hears(ctx, "wayland-handed.wav", 660),
                      "a second start hands its file over under Wayland too")
            ctx.check(outside.processes_of(app.exe) == [app.proc.pid], "one process runs")
            if os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
                # Under Wayland the desktop's media controls are the way in from outside.
                subprocess.run(["playerctl", "-p", "quavero", "pause"], timeout=15, check=True)
                harness.wait_sink(loud=False, threshold=-70)
                paused = harness.rms_db(harness.record(0.5, ctx.artifacts / "wayland-paused.wav"))
                ctx.check(max(paused) < -70, f"playerctl pause silences it ({max(paused):.1f} dB)")
                subprocess.run(["playerctl", "-p", "quavero", "play"], timeout=15, check=True)
                ctx.check(outside.wait_hears(ctx, "wayland-mpris-play.wav", 660),
                          "playerctl play plays again")
            app.check_alive()
        finally:
            os.killpg(weston.pid, 9)
            weston.wait(timeout=10)


if __name__ == "__main__":
    harness.main(test, services=("sound",))
