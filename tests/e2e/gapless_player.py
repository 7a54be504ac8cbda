"""Plays a playlist through the real program's end-of-track advance into the recorded null
sink, and watches the window over AT-SPI while it plays: what the open-file label says and
which entry is selected, each change with the moment it was seen.

Used by tests/e2e/test_gapless.py and bench/gapless.py; needs the X server and the sound
server of ./test (or of bench/harness.py) and python3-pyatspi.
"""

import time

import gapless_media
import harness
import test_accessibility

CLIENT_HEIGHT = 198                  # 2970 layout units
LIST_FIRST_ROW = (304 + 60, 32 + 9)  # inside lstPlaylist, first row
ROW_HEIGHT = 15                      # rows of the default font at 96 dpi
OPEN_LABEL = "Currently Open File: "
# options.dat: auto-play on, no lyrics question (it would stop each advance with a box),
# no auto-add.
OPTIONS = b" 1 \r\n 0 \r\n 0 \r\n"
A11Y_ENV = {"QT_LINUX_ACCESSIBILITY_ALWAYS_ON": "1", "QT_ACCESSIBILITY": "1"}
# vscVolume (4200, 120, 255, 2655 units): a click on its track below the handle, above the
# down arrow, is a large step of 100 towards 0 (full volume, the bottom end).
VOLUME_TRACK_BELOW = (280 + 8, 8 + 177 - 17 - 4)
VOLUME_CLICKS = 4          # from the start value -275: -175, -75, 0, 0
SPEEDS = {0.5: 0, 1.0: 1, 1.5: 2, 2.0: 3}   # the items of Play > Play Speed, from the top


def pyatspi_or_skip():
    try:
        import pyatspi
    except ImportError as e:
        raise harness.Skip(f"pyatspi is missing: {e}")
    return pyatspi


class WindowWatch:
    """The open-file label's text and the selected playlist row, read over AT-SPI."""

    def __init__(self, frame, pyatspi):
        self.pyatspi = pyatspi
        self.label = self.list = None
        for acc in test_accessibility.descendants(frame):
            if acc.getRole() == pyatspi.ROLE_LABEL and acc.name.startswith(OPEN_LABEL.strip()):
                self.label = acc
            elif acc.getRole() == pyatspi.ROLE_LIST and acc.name == "Playlist":
                self.list = acc
        if self.label is None or self.list is None:
            raise harness.HarnessError("no open-file label or playlist over AT-SPI")
        self.changes = []   # (monotonic time, open file's path or None, selected row or None)
        self.polls = []     # the time of each read

    def now(self):
        name = self.label.name
        path = name[len(OPEN_LABEL):] if name.startswith(OPEN_LABEL) else None
        selected = None
        for i in range(self.list.childCount):
            child = self.list.getChildAtIndex(i)
            if child is not None and child.getState().contains(self.pyatspi.STATE_SELECTED):
                selected = i
                break
        return path, selected

    def poll(self):
        """Reads the window once; returns the time of the read and what it showed."""
        before = time.monotonic()
        shown = self.now()
        at = (before + time.monotonic()) / 2
        self.polls.append(at)
        if not self.changes or self.changes[-1][1:] != shown:
            self.changes.append((at,) + shown)
        return at, shown

    def first_shown(self, path, after):
        """The moment the label first showed path after the moment after, or None."""
        for at, shown, _ in self.changes:
            if at > after and shown == str(path):
                return at
        return None

    def shown_at(self, when):
        """What the window showed at the moment when (the last change seen before it)."""
        last = None
        for change in self.changes:
            if change[0] > when:
                break
            last = change
        return last


def set_speed(main, speed):
    """Play > Play Speed > the speed: round from File to Play; Play Speed is the third item
    from the bottom."""
    harness.menu(main, "alt+f", "Left", "Left", "Left", "Left")
    harness.submenu(main, "Up", "Up", "Up", "Right")
    harness.key(main, *(["Down"] * SPEEDS[speed]), "Return")
    harness.wait_until(lambda: harness.app_windows(main) == {main}, 10,
                       what="the menus to close")


def full_volume(main):
    """Moves the volume bar to its end, 0: the engine's volume is then 1, and the samples
    reach the sink as the files hold them."""
    top = harness.geometry(main)[3] - CLIENT_HEIGHT
    for _ in range(VOLUME_CLICKS):
        harness.click(main, VOLUME_TRACK_BELOW[0], top + VOLUME_TRACK_BELOW[1])
        time.sleep(0.05)


def row_centre(main, row):
    top = harness.geometry(main)[3] - CLIENT_HEIGHT
    return LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1] + row * ROW_HEIGHT


class Run:
    """What one play-through left: the recording, its recorder (for the times of samples),
    the window's changes, the program's folder."""

    def __init__(self, samples, recorder, watch, playlist_bytes):
        self.samples = samples
        self.recorder = recorder
        self.watch = watch
        self.playlist_bytes = playlist_bytes


def play_through(app, paths, seconds, speed=1.0, during=None):
    """Starts the program with paths as its playlist, double-clicks the first entry and
    records the sink for the given seconds. during(app, main, recorder, watch), if given, is
    called between polls of the window and may act on it; it returns True once it is done."""
    pyatspi = pyatspi_or_skip()
    app.file("playlist.dat").write_bytes(b"".join(f"{p}\r\n".encode() for p in paths))
    app.file("options.dat").write_bytes(OPTIONS)
    app.start(env=A11Y_ENV)
    main = app.wait_window("Quavero")
    harness.wait_painted(main)
    program = harness.wait_until(lambda: test_accessibility.find_app(pyatspi), 15,
                                 what="the program on the accessibility bus")
    frame = harness.wait_until(lambda: test_accessibility.main_frame(program), 10,
                               what="the main window over AT-SPI")
    watch = WindowWatch(frame, pyatspi)
    full_volume(main)
    if speed != 1.0:
        set_speed(main, speed)
    recorder = gapless_media.SinkRecorder()
    try:
        harness.wait_until(lambda: recorder.seconds() > 0.2, 10, 0.01, "the recording")
        harness.double_click(main, *row_centre(main, 0))
        done = during is None
        deadline = time.monotonic() + seconds + 30
        while recorder.seconds() < seconds:
            recorder.check(deadline)
            watch.poll()
            if not done:
                done = during(app, main, recorder, watch)
            app.check_alive()
            time.sleep(0.002)
    finally:
        samples = recorder.stop()
    return Run(samples, recorder, watch, app.file("playlist.dat").read_bytes())


def accessibility_bus():
    """A private session bus with the accessibility bus on it, for play_through."""
    pyatspi_or_skip()
    return test_accessibility.AccessibilityBus()
