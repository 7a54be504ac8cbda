"""What a screen reader hears: the real program on a private accessibility bus, read over
AT-SPI as a screen reader reads it, in the no-file, ready and playing looks.

python3 test_accessibility.py --binary PATH --assets DIR
"""

import os
import re
import subprocess

import harness

PICTURES = ("Play", "Pause", "Stop")
# Internal control names that must never be what a person hears.
INTERNAL = re.compile(r"^(frm|mnu|cmd|lbl|img|tmr|lst|vsc|sld|chk|txt)[A-Z]|MediaPlayer1")


class AccessibilityBus:
    """A private session bus with the accessibility bus launcher on it."""

    def __enter__(self):
        self.procs = []
        daemon = subprocess.Popen(["dbus-daemon", "--session", "--nofork", "--print-address=1"],
                                  stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, text=True)
        self.procs.append(daemon)
        self.address = daemon.stdout.readline().strip()
        if not self.address:
            raise harness.HarnessError("the private session bus did not start")
        self.saved = os.environ.get("DBUS_SESSION_BUS_ADDRESS")
        os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.address
        self.procs.append(subprocess.Popen(["/usr/libexec/at-spi-bus-launcher",
                                            "--launch-immediately"],
                                           stdout=subprocess.DEVNULL,
                                           stderr=subprocess.DEVNULL))

        def launched():
            out = harness.run(["dbus-send", "--session", "--print-reply",
                               "--dest=org.freedesktop.DBus", "/org/freedesktop/DBus",
                               "org.freedesktop.DBus.NameHasOwner", "string:org.a11y.Bus"],
                              check=False)
            return "boolean true" in out
        harness.wait_until(launched, 10, what="the accessibility bus")
        return self

    def __exit__(self, *exc):
        for p in reversed(self.procs):
            p.kill()
            p.wait(timeout=10)
        if self.saved is None:
            os.environ.pop("DBUS_SESSION_BUS_ADDRESS", None)
        else:
            os.environ["DBUS_SESSION_BUS_ADDRESS"] = self.saved
        return False


def descendants(acc):
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is None:
            continue
        yield child
        yield from descendants(child)


def find_app(pyatspi):
    desktop = pyatspi.Registry.getDesktop(0)
    for i in range(desktop.childCount):
        app = desktop.getChildAtIndex(i)
        if app is not None and app.name.lower() == "quavero":
            return app
    return None


def main_frame(app):
    for i in range(app.childCount):
        frame = app.getChildAtIndex(i)
        if frame is not None and frame.name == "Quavero":
            return frame
    return None


def state_of(acc, pyatspi):
    acc.clear_cache()
    states = acc.getState()
    return {"enabled": states.contains(pyatspi.STATE_ENABLED),
            "sensitive": states.contains(pyatspi.STATE_SENSITIVE),
            "focusable": states.contains(pyatspi.STATE_FOCUSABLE),
            "focused": states.contains(pyatspi.STATE_FOCUSED)}


def controls(frame, pyatspi):
    """(name, role) -> accessible, for every control of the window (menus aside)."""
    found = {}
    for acc in descendants(frame):
        if acc.getRole() in (pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM,
                             pyatspi.ROLE_CHECK_MENU_ITEM, pyatspi.ROLE_SEPARATOR):
            continue
        found.setdefault((acc.name, acc.getRole()), acc)
    return found


def focused(seen, pyatspi):
    """Which of the controls seen (as controls gives them) are announced with the focus."""
    return sorted((str(n), str(r)) for (n, r), a in seen.items()
                  if state_of(a, pyatspi)["focused"])


def wait_look(frame, pyatspi, enabled, timeout=10):
    """Waits until the picture buttons are announced in the look's states, or time runs out;
    check_look then checks them."""
    def shown():
        seen = controls(frame, pyatspi)
        for name in PICTURES:
            acc = seen.get((name, pyatspi.ROLE_PUSH_BUTTON))
            if acc is None or state_of(acc, pyatspi)["enabled"] != (name in enabled):
                return False
        return True
    try:
        harness.wait_until(shown, timeout, 0.1, "the buttons' states")
    except harness.HarnessError:
        pass


def check_look(ctx, frame, pyatspi, look, enabled):
    """The picture buttons are push buttons with their names in the look's states."""
    seen = controls(frame, pyatspi)
    for name in PICTURES:
        acc = seen.get((name, pyatspi.ROLE_PUSH_BUTTON))
        if not ctx.check(acc is not None, f"{look}: a push button named {name!r} is heard"):
            continue
        state = state_of(acc, pyatspi)
        want = name in enabled
        ctx.check(state["enabled"] == want and state["sensitive"] == want,
                  f"{look}: {name} is announced {'enabled' if want else 'disabled'} ({state})")
        ctx.check(state["focusable"] == want,
                  f"{look}: {name} is {'' if want else 'not '}reachable from the keyboard")
    return seen


def test(ctx):
    import_error = None
    try:
        with AccessibilityBus():
            import pyatspi
            run(ctx, pyatspi)
    except ImportError as e:
        import_error = e
    if import_error:
        raise harness.Skip(f"pyatspi is missing: {import_error}")


def run(ctx, pyatspi):
    with ctx.app() as app:
        tone = harness.make_sine_wav(app.tmp / "speech.wav", seconds=10)
        app.start(env={"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"})
        main = app.wait_window("Quavero")
        program = harness.wait_until(lambda: find_app(pyatspi), 15, what="the program on the bus")
        frame = harness.wait_until(lambda: main_frame(program), 10, what="the main window")

        seen = check_look(ctx, frame, pyatspi, "no file", enabled=())
        ctx.check(("Playlist", pyatspi.ROLE_LIST) in seen, "the playlist is a list named Playlist")
        for name, role in (("Volume", pyatspi.ROLE_SCROLL_BAR), ("Balance", pyatspi.ROLE_SLIDER),
                           ("Position Slider", pyatspi.ROLE_SLIDER),
                           ("Previous Song", pyatspi.ROLE_PUSH_BUTTON),
                           ("Next Song", pyatspi.ROLE_PUSH_BUTTON)):
            ctx.check((name, role) in seen, f"{name!r} is heard as a {role}")
        internal = sorted(n for n, _ in seen if INTERNAL.search(n or ""))
        ctx.check(not internal, f"no control is announced by its internal name: {internal}")
        unnamed = sorted(a.getRoleName() for (n, r), a in seen.items() if not n and r in (
            pyatspi.ROLE_PUSH_BUTTON, pyatspi.ROLE_LIST, pyatspi.ROLE_SCROLL_BAR,
            pyatspi.ROLE_SLIDER, pyatspi.ROLE_CHECK_BOX, pyatspi.ROLE_TEXT))
        ctx.check(not unnamed, f"every control a person uses has a name: {unnamed}")

        harness.key(main, "ctrl+o")
        harness.choose_file(app, "Select Media File", tone)
        wait_look(frame, pyatspi, ("Play",))
        check_look(ctx, frame, pyatspi, "ready", enabled=("Play",))

        # Tab reaches Play; Space presses it.
        seen = controls(frame, pyatspi)
        play = seen[("Play", pyatspi.ROLE_PUSH_BUTTON)]
        for _ in range(12):
            if state_of(play, pyatspi)["focused"]:
                break
            was = focused(seen, pyatspi)
            harness.key(main, "Tab")
            try:
                harness.wait_until(lambda: focused(seen, pyatspi) != was, 5, 0.05,
                                   "the focus to move on")
            except harness.HarnessError:
                pass   # the next Tab, or the check below, tells
        if ctx.check(state_of(play, pyatspi)["focused"], "Tab reaches the Play button"):
            harness.key(main, "space")
            wait_look(frame, pyatspi, ("Pause", "Stop"))
            check_look(ctx, frame, pyatspi, "playing", enabled=("Pause", "Stop"))
            ctx.check(harness.heard(harness.record(1.0, ctx.artifacts / "a11y-play.wav"))[2],
                      "Space on Play plays the track")
        # F4 stays Stop.
        harness.key(main, "F4")
        wait_look(frame, pyatspi, ("Play",))
        check_look(ctx, frame, pyatspi, "stopped", enabled=("Play",))
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
