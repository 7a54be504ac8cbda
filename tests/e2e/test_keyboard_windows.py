"""Keyboard users in every window: the Options window and both choosers, opened from the
main window's menus by their keys, take the keyboard focus when they open (and so do the
lyrics viewer and editor); Tab moves within them, Space ticks a box, Return presses the push
button with the focus (and the chooser's default button where the list has it), and what the
button does shows. Escape does what each one's close box does: Options saves its boxes, a
chooser closes and applies nothing. A screen reader reads each Options box with the
explanation beside it, as the box changes. Checked over AT-SPI as a screen reader hears it, with the keys going to
whatever window has the focus (no test helper gives it), under openbox and under icewm, each
a window manager from Debian; and under Wayland (weston on its X11 backend, whose keyboard
the keys reach), where the windows open by the screen reader's action on their menu items,
since no test tool reaches into a Wayland client's menus. Menu separators are heard as
separators, never as "-".

python3 test_keyboard_windows.py --binary PATH --assets DIR   (under ./test's services)
"""

import contextlib
import os
import re
import shutil
import subprocess

import harness
import outside
import test_accessibility as a11y
import test_outside_wayland as wayland

A11Y_ENV = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"}
ONE_ON = b" 1 \r\n 0 \r\n 0 \r\n"
ALL_OFF = b" 0 \r\n 0 \r\n 0 \r\n"
AUTO_ON = "The music will start playing automatically when you open it."
AUTO_OFF = "You must press Play to start the music playing."


@contextlib.contextmanager
def display_with(manager):
    """An X server of its own with the window manager running on it (None: with none)."""
    if manager and not shutil.which(manager):
        raise harness.Skip(f"{manager} is not installed")
    procs = []
    try:
        # The server takes the first free number itself (and clears a lock its owner left).
        read_fd, write_fd = os.pipe()
        xvfb = subprocess.Popen(["Xvfb", "-displayfd", str(write_fd), "-screen", "0",
                                 "1280x1024x24", "-nolisten", "tcp", "-noreset"],
                                pass_fds=(write_fd,), stdout=subprocess.DEVNULL,
                                stderr=subprocess.DEVNULL)
        os.close(write_fd)
        procs.append(xvfb)
        with os.fdopen(read_fd) as f:
            n = f.readline().strip()
        if not n:
            raise harness.HarnessError("no X server could be started")
        with harness.on_display(f":{n}"):
            if manager:
                procs.append(subprocess.Popen([manager], stdout=subprocess.DEVNULL,
                                              stderr=subprocess.DEVNULL))
                harness.wait_until(lambda: "window id" in harness.run(
                    ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"], check=False), 15, 0.2,
                    f"{manager} to run")
            yield
    finally:
        # Terminated, the server removes its lock and socket.
        for p in reversed(procs):
            p.terminate()
            try:
                p.wait(timeout=10)
            except subprocess.TimeoutExpired:
                p.kill()
                p.wait(timeout=10)


def active_window():
    out = harness.run(["xprop", "-root", "_NET_ACTIVE_WINDOW"], check=False)
    m = re.search(r"window id # (0x[0-9a-f]+)", out)
    return int(m.group(1), 16) if m else None


def press(*keys):
    """Keys from the keyboard, into whichever window has the focus."""
    harness.run(["xdotool", "key", "--clearmodifiers", "--delay", "80", *keys], timeout=30)


def frame_named(program, title):
    for i in range(program.childCount):
        frame = program.getChildAtIndex(i)
        if frame is not None and frame.name == title:
            return frame
    return None


def active(frame, pyatspi):
    frame.clear_cache()
    return frame.getState().contains(pyatspi.STATE_ACTIVE)


def focused_in(frame, pyatspi):
    """The control of the window that is announced with the focus, or None. A list's current
    row is announced focused even while another control has the focus: the list counts."""
    for acc in a11y.descendants(frame):
        if acc.getRole() != pyatspi.ROLE_LIST_ITEM and a11y.state_of(acc, pyatspi)["focused"]:
            return acc
    return None


def wait_opened(ctx, program, pyatspi, title, where, wid=None):
    """Waits for the window to be heard and to have the focus; checks both; returns the
    window's accessible."""
    frame = harness.wait_until(lambda: frame_named(program, title), 10, what=f"{title} heard")
    try:
        harness.wait_until(lambda: active(frame, pyatspi) and focused_in(frame, pyatspi), 5,
                           0.1, f"{title} to take the focus")
    except harness.HarnessError:
        pass
    if wid is not None:
        ctx.check(active_window() == wid,
                  f"{where}: {title}: the window manager's active window is the new window")
    control = focused_in(frame, pyatspi)
    ctx.check(active(frame, pyatspi) and control is not None,
              f"{where}: {title}: opens with the keyboard focus, on "
              f"{control.name if control else None!r}")
    return frame


def tab_to(ctx, frame, pyatspi, name, title, others):
    """Presses Tab until the control named name has the focus; checks that the focus never
    leaves the window on the way."""
    left = []
    for _ in range(8):
        now = focused_in(frame, pyatspi)
        if now is not None and now.name == name:
            break
        press("Tab")
        try:
            harness.wait_until(lambda: focused_in(frame, pyatspi) not in (None, now), 3, 0.05,
                               "the focus to move on")
        except harness.HarnessError:
            left += [o.name for o in others if focused_in(o, pyatspi) is not None]
    ctx.check(not left, f"{title}: Tab stays in the window ({left})")
    now = focused_in(frame, pyatspi)
    return ctx.check(now is not None and now.name == name, f"{title}: Tab reaches {name!r}")


def menu_item(frame, pyatspi, menu, item):
    """The item of the named menu or submenu."""
    for acc in a11y.descendants(frame):
        if acc.getRole() in (pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM) and acc.name == menu:
            for child in a11y.descendants(acc):
                if child.name == item:
                    return child
    return None


def checked_item(frame, pyatspi, menu, item):
    """Whether the item of the named menu is announced checked."""
    acc = menu_item(frame, pyatspi, menu, item)
    if acc is None:
        return None
    acc.clear_cache()
    return acc.getState().contains(pyatspi.STATE_CHECKED)


def check_separators(ctx, frame, pyatspi):
    separators, dashes = 0, []
    for acc in a11y.descendants(frame):
        if acc.getRole() == pyatspi.ROLE_SEPARATOR:
            separators += 1
            if acc.name:
                dashes.append(acc.name)
        elif acc.name == "-":
            dashes.append(f"{acc.getRoleName()} -")
    ctx.check(separators >= 8 and not dashes,
              f"{separators} menu separators are heard as separators, with no text ({dashes})")


# Each window: the menu and item that open it, and the menu keys that reach that item.
WINDOWS = {
    # Tools, up to its Options submenu, into it, Set Options.
    "Options": ("Options", "Set Options", [("alt+t", "Up", "Right", "Return")]),
    # View, up to Color Schemes, into it, its last item.
    "Color Scheme Chooser": ("Color Schemes", "Open Scheme Chooser",
                             [("alt+v",), ("Up", "Up", "Up", "Right"), ("Up", "Return")]),
    # View, up to Button Styles, into it, its last item.
    "Button Style Chooser": ("Button Styles", "Open Button Style Chooser",
                             [("alt+v",), ("Up", "Right"), ("Up", "Return")]),
}


class UnderX:
    """The program under an X window manager: windows open by the menu keys, and the
    manager's active window is checked too."""

    def __init__(self, app, main):
        self.app, self.main, self.wid = app, main, None

    def open(self, program, frame, pyatspi, title):
        steps = WINDOWS[title][2]
        if len(steps) == 1:
            harness.menu(self.main, *steps[0])
        else:
            harness.menu(self.main, *steps[0])
            harness.submenu(self.main, *steps[1])
            harness.key(self.main, *steps[2])
        self.wid = self.app.wait_window(title)
        return self.wid

    def gone(self, program, title):
        harness.wait_window_gone(self.wid)


class UnderWayland:
    """The program under a Wayland compositor: no test tool reaches into its menus, so a
    window opens by the screen reader's action on the menu item; the keys after that come
    through the compositor's keyboard."""

    def open(self, program, frame, pyatspi, title):
        menu, item, _ = WINDOWS[title]
        do_action(menu_item(frame, pyatspi, menu, item), ("click", "press", "activate"))
        return None

    def gone(self, program, title):
        harness.wait_until(lambda: frame_named(program, title) is None, 10, 0.1,
                           f"{title} to close")


def focus_back(ctx, frame, pyatspi, label):
    try:
        harness.wait_until(lambda: active(frame, pyatspi), 5, 0.1, "the main window's focus")
    except harness.HarnessError:
        pass
    ctx.check(active(frame, pyatspi), f"{label}: once it closes, the main window has the focus")


def description(frame, pyatspi, name):
    """What a screen reader reads after the name of the window's check box named name."""
    for acc in a11y.descendants(frame):
        if acc.getRole() == pyatspi.ROLE_CHECK_BOX and acc.name == name:
            acc.clear_cache()
            return acc.description
    return None


def escape_closes(ctx, program, frame, pyatspi, where, app, under):
    """Escape in each window does what its close box does."""
    title = "Options"
    label = f"{where}: {title}: Escape"
    wid = under.open(program, frame, pyatspi, title)
    options = wait_opened(ctx, program, pyatspi, title, where, wid)
    heard = description(options, pyatspi, "Auto-Play on Open")
    ctx.check(heard == AUTO_ON, f"{where}: {title}: the ticked box is described by its "
              f"explanation: {heard!r}")
    if tab_to(ctx, options, pyatspi, "Auto-Play on Open", label, [frame]):
        press("space")
        try:
            harness.wait_until(lambda: description(options, pyatspi, "Auto-Play on Open")
                               == AUTO_OFF, 5, 0.1, "the description to follow the box")
        except harness.HarnessError:
            pass
        heard = description(options, pyatspi, "Auto-Play on Open")
        ctx.check(heard == AUTO_OFF, f"{where}: {title}: cleared, it is described by the "
                  f"cleared box's explanation: {heard!r}")
    press("Escape")
    under.gone(program, title)
    focus_back(ctx, frame, pyatspi, label)
    harness.wait_file_bytes(app.file("options.dat"), ALL_OFF)
    ctx.check(app.file("options.dat").read_bytes() == ALL_OFF,
              f"{label} closed it and saved the cleared box, as the close box does: "
              f"{app.file('options.dat').read_bytes()!r}")

    # The choosers: another row than the current one, then Escape applies nothing.
    for title, menu, current, other in (
            ("Color Scheme Chooser", "Color Schemes", "Red and Yellow", "Plain"),
            ("Button Style Chooser", "Button Styles", "Bubbles", "Standard")):
        label = f"{where}: {title}: Escape"
        wid = under.open(program, frame, pyatspi, title)
        wait_opened(ctx, program, pyatspi, title, where, wid)
        press("End")   # the last row: the other one
        press("Escape")
        under.gone(program, title)
        focus_back(ctx, frame, pyatspi, label)
        ctx.check(checked_item(frame, pyatspi, menu, current) and
                  not checked_item(frame, pyatspi, menu, other),
                  f"{label} closed it and applied nothing: {current!r} stays checked")


def walk(ctx, pyatspi, where, app, under):
    program = harness.wait_until(lambda: a11y.find_app(pyatspi), 15,
                                 what="the program on the bus")
    frame = harness.wait_until(lambda: a11y.main_frame(program), 10, what="the main window")
    check_separators(ctx, frame, pyatspi)
    harness.wait_until(lambda: active(frame, pyatspi), 10, 0.1, "the main window's focus")

    title = "Options"
    wid = under.open(program, frame, pyatspi, title)
    options = wait_opened(ctx, program, pyatspi, title, where, wid)
    label = f"{where}: {title}"
    ctx.check(not active(frame, pyatspi), f"{label}: the main window gave the focus up")
    if tab_to(ctx, options, pyatspi, "Auto-Play on Open", label, [frame]):
        press("space")
    if tab_to(ctx, options, pyatspi, "Save and Close", label, [frame]):
        press("Return")
        under.gone(program, title)
        focus_back(ctx, frame, pyatspi, label)
        harness.wait_file_bytes(app.file("options.dat"), ONE_ON)
        ctx.check(app.file("options.dat").read_bytes() == ONE_ON,
                  f"{label}: Space ticked Auto-Play and Return on Save and Close saved it: "
                  f"{app.file('options.dat').read_bytes()!r}")

    title = "Color Scheme Chooser"
    wid = under.open(program, frame, pyatspi, title)
    chooser = wait_opened(ctx, program, pyatspi, title, where, wid)
    label = f"{where}: {title}"
    press("Home")   # the list's first row: Red and Yellow
    if tab_to(ctx, chooser, pyatspi, "Select Color Scheme", label, [frame]):
        press("Return")
        under.gone(program, title)
        try:
            harness.wait_until(lambda: checked_item(frame, pyatspi, "Color Schemes",
                                                    "Red and Yellow"), 5, 0.1,
                               "the scheme's check mark")
        except harness.HarnessError:
            pass
        ctx.check(checked_item(frame, pyatspi, "Color Schemes", "Red and Yellow"),
                  f"{label}: Return on Select applied the scheme chosen by the keyboard")

    title = "Button Style Chooser"
    wid = under.open(program, frame, pyatspi, title)
    chooser = wait_opened(ctx, program, pyatspi, title, where, wid)
    label = f"{where}: {title}"
    control = focused_in(chooser, pyatspi)
    ctx.check(control is not None and control.getRole() == pyatspi.ROLE_LIST,
              f"{label}: the list has the focus")
    press("Home", "Return")   # Bubbles; Return in the list presses the default button
    under.gone(program, title)
    try:
        harness.wait_until(lambda: checked_item(frame, pyatspi, "Button Styles", "Bubbles"),
                           5, 0.1, "the style's check mark")
    except harness.HarnessError:
        pass
    ctx.check(checked_item(frame, pyatspi, "Button Styles", "Bubbles"),
              f"{label}: Return in the list pressed Select and applied the style")
    escape_closes(ctx, program, frame, pyatspi, where, app, under)
    if isinstance(under, UnderX):
        lyrics_windows(ctx, app, program, pyatspi, where, under.main)
    app.check_alive()


def lyrics_windows(ctx, app, program, pyatspi, where, main):
    """The lyrics viewer and the editor take the focus as they open: the viewer's shortcut
    pressed next reaches the viewer."""
    wid = harness.open_with_lyrics(app, main, "track.wav")
    wait_opened(ctx, program, pyatspi, "Lyrics Viewer", where, wid)
    press("ctrl+a")   # the viewer's Add/Edit Lyrics
    try:
        wid = app.wait_window("Lyrics Editor", timeout=5)
    except harness.HarnessError:
        wid = None
    if ctx.check(wid is not None, f"{where}: Lyrics Viewer: its Ctrl+A opens the editor"):
        wait_opened(ctx, program, pyatspi, "Lyrics Editor", where, wid)


def walk_under_x(ctx, pyatspi, manager):
    with ctx.app() as app:
        app.label = f"{ctx.name}-{manager}"
        app.file("options.dat").write_bytes(b" 0 \r\n 0 \r\n 0 \r\n")
        app.start(env=A11Y_ENV)
        main = app.wait_window("Quavero")
        harness.wait_painted(main)
        walk(ctx, pyatspi, manager, app, UnderX(app, main))


def do_action(acc, names):
    action = acc.queryAction()
    for i in range(action.nActions):
        if action.getName(i) in names:
            return action.doAction(i)
    return action.doAction(0)


def walk_under_wayland(ctx, pyatspi):
    """Weston on its X11 backend, in an X server of its own without a window manager: the
    compositor's one X window gets the X keyboard, and weston hands the keys to the Wayland
    window it gives its keyboard to."""
    if not shutil.which("weston"):
        raise harness.Skip("weston is not installed")
    runtime = outside.private_runtime_dir()
    with display_with(None), ctx.app() as app, \
            open(ctx.artifacts / "keyboard-weston.log", "wb") as log:
        app.label = f"{ctx.name}-wayland"
        app.file("options.dat").write_bytes(b" 0 \r\n 0 \r\n 0 \r\n")
        weston = subprocess.Popen(
            ["weston", "--backend=x11-backend.so", f"--socket={wayland.SOCKET}",
             "--use-pixman", "--idle-time=0", "--width=1024", "--height=768"],
            env=dict(os.environ, XDG_RUNTIME_DIR=str(runtime)), cwd=runtime,
            stdout=log, stderr=subprocess.STDOUT, start_new_session=True)
        try:
            harness.wait_until(lambda: weston.poll() is not None or (runtime / wayland.SOCKET)
                               .exists(), 10, 0.1, "weston's socket")
            if weston.poll() is not None:
                raise harness.Skip("weston did not start (see keyboard-weston.log)")
            screen = harness.wait_until(lambda: harness.run(
                ["xdotool", "search", "--onlyvisible", "--class", "Weston Compositor"],
                check=False).split(), 10, 0.2, "weston's window")
            harness.focus(int(screen[0]))
            app.start(env=dict(A11Y_ENV, XDG_RUNTIME_DIR=str(runtime), DISPLAY="",
                               WAYLAND_DISPLAY=wayland.SOCKET, QT_QPA_PLATFORM="wayland"))
            walk(ctx, pyatspi, "Wayland", app, UnderWayland())
        finally:
            os.killpg(weston.pid, 9)
            weston.wait(timeout=10)


def test(ctx):
    import_error = None
    try:
        with a11y.AccessibilityBus():
            import pyatspi
            walk_under_x(ctx, pyatspi, "openbox")
            with display_with("icewm"):
                walk_under_x(ctx, pyatspi, "icewm")
            try:
                walk_under_wayland(ctx, pyatspi)
            except harness.Skip as e:
                print(f"SKIP: Wayland: {e}", flush=True)
    except ImportError as e:
        import_error = e
    if import_error:
        raise harness.Skip(f"pyatspi is missing: {import_error}")


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
