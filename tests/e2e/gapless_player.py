"""Plays a playlist through the real program's end-of-track advance into the recorded null
sink, and watches the window over AT-SPI while it plays: what the open-file label says and
which entry is selected, each change with the moment it was seen.

Used by tests/e2e/test_gapless.py and bench/gapless.py; needs the X server and the sound
server of ./test (or of bench/harness.py) and python3-pyatspi.
"""

import tempfile
import time
from pathlib import Path

import numpy as np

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


def start_watched(app, paths):
    """Starts the program with paths as its playlist, auto-play on and accessibility on, and
    waits for its main window to be painted and found over AT-SPI: (the main window, the
    program's accessible, a WindowWatch of its window)."""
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
    return main, program, WindowWatch(frame, pyatspi)


def play_through(app, paths, seconds, speed=1.0, during=None):
    """Starts the program with paths as its playlist, double-clicks the first entry and
    records the sink for the given seconds. during(app, main, recorder, watch), if given, is
    called between polls of the window and may act on it; it returns True once it is done."""
    main, _, watch = start_watched(app, paths)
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


def run_parts(ctx, prefix, parts):
    """Runs each (name, part) of a test as part(ctx, folder), in a folder of its own inside a
    temporary one named from prefix, with the accessibility bus up. Where the program ended or
    stopped answering in a part, that part fails as one check and the parts after it still
    run."""
    with tempfile.TemporaryDirectory(prefix=prefix) as media, accessibility_bus():
        media = Path(media)
        for name, part in parts:
            folder = media / name
            folder.mkdir()
            try:
                part(ctx, folder)
            except harness.HarnessError as e:
                ctx.check(False, f"{name}: {' '.join(str(e).split())[:300]}")


class FirstSound:
    """The moment (monotonic) the recording's first sound played, found as the recording
    grows; None until it has sounded."""

    def __init__(self, recorder):
        self.recorder = recorder
        self.scanned = 0
        self.index = None

    def at(self):
        if self.index is None:
            data = self.recorder.data
            whole = len(data) // 4 * 4
            chunk = np.frombuffer(bytes(data[self.scanned:whole]), dtype="<i2").reshape(-1, 2)
            loud = np.nonzero(np.any(np.abs(chunk.astype(np.int32)) > gapless_media.QUIET,
                                     axis=1))[0]
            if len(loud):
                self.index = self.scanned // 4 + int(loud[0])
            self.scanned = whole
        return None if self.index is None else self.recorder.time_of(self.index)


def press(*keys):
    """Keys into the window that has the focus, without focusing it first (one call of
    xdotool: a change aimed at a moment lands as near to it as the machine lets it)."""
    harness.run(["xdotool", "key", "--clearmodifiers", *keys], timeout=30)


class BeforeTheEnd:
    """A during() for play_through that makes one change before_end seconds before the
    first file's last sample sounds (seconds long, from its first sound): prepare(main), if
    given, once the file sounds; change(main) at the moment, started took seconds ahead (what
    the change took last time; by default what one call of xdotool takes now). landed: how
    long before that end the change had been made (the moment the command that made it
    returned); took: how long it took."""

    def __init__(self, seconds, before_end, change, prepare=None, took=None):
        self.seconds, self.before_end = seconds, before_end
        self.change, self.prepare = change, prepare
        self.sound = None
        self.landed = None
        self.took = took

    def __call__(self, app, main, recorder, watch):
        if self.sound is None:
            self.sound = FirstSound(recorder)
            if self.took is None:
                before = time.monotonic()
                harness.run(["xdotool", "getmouselocation"])
                self.took = time.monotonic() - before
        began = self.sound.at()
        if began is None:
            return False
        end = began + self.seconds
        if self.prepare is not None:
            self.prepare(main)
            self.prepare = None
            return False
        if time.monotonic() < end - self.before_end - self.took:
            return False
        before = time.monotonic()
        self.change(main)
        after = time.monotonic()
        self.landed, self.took = end - after, after - before
        return True


def move_to(main, x, y):
    """The pointer over (x, y) of the window, so that a click can come in one short call."""
    harness.run(["xdotool", "mousemove", "--window", str(main), str(x), str(y)], timeout=10)


def click_here():
    harness.run(["xdotool", "click", "1"], timeout=10)


# The first entry long enough to open a menu while it plays, the others short.
LATE_PARTS = (70563, 8821, 30871, 30869)


class Late:
    """A change made at the last moment before the end of the first entry: the playlist
    (indexes into the parts) before the change and after it, the files heard by the end's
    rules then (indexes into the playlist after the change), the selected row while each
    plays (ANY: either side of the change), the change and what prepares it."""
    ANY = "any"

    def __init__(self, name, entries, kept, order, rows, change, prepare=None):
        self.name, self.entries, self.kept, self.order = name, entries, kept, order
        self.rows, self.change, self.prepare = rows, change, prepare


def _open_remove(main):
    """The second row selected and Playlist > Remove Item under the keyboard (round from
    File, up to its last item): Return removes it."""
    harness.click(main, *row_centre(main, 1))
    harness.menu(main, "alt+f")
    harness.submenu(main, "Left", "Left", "Left")
    harness.key(main, "Up")


LATE = (
    # Repeat checked: the first entry joins itself, then the next.
    Late("Repeat", (0, 2), (0, 2), (0, 0, 1), (0, 0, 1), lambda main: press("ctrl+r")),
    # The third entry selected: the end plays the fourth, then wraps to the first.
    Late("selection", (0, 1, 2, 3), (0, 1, 2, 3), (0, 3, 0), (Late.ANY, 3, 0),
         lambda main: click_here(),
         lambda main: move_to(main, *row_centre(main, 2))),
    # The next entry removed: with no entry selected the end plays the first entry, then
    # the third (the second row after the removal).
    Late("removal", (0, 1, 2), (0, 2), (0, 0, 1), (Late.ANY, 0, 1),
         lambda main: press("Return"), _open_remove),
)


def play_late(new_app, case, paths, seconds, before_end, landed, attempts):
    """Plays paths from the first entry and makes the case's change before_end seconds
    before its end; again (up to attempts runs) while the change lands outside the range
    landed (seconds before the end). new_app(label) gives the program's App. Returns the
    last run, its landed set (None where the change was not made)."""
    took = None
    for attempt in range(attempts):
        at = BeforeTheEnd(gapless_media.read_wav(paths[0]).shape[0] / gapless_media.RATE,
                          before_end, case.change, case.prepare, took)
        with new_app(f"late-{case.name}-{attempt + 1}") as app:
            run = play_through(app, paths, seconds, during=at)
        run.landed = at.landed
        if at.landed is not None and landed[0] <= at.landed <= landed[1]:
            break
        took = at.took
    return run


# The speeds set in turn while one long file plays, one every CHANGE_EVERY seconds.
SPEED_CHANGES = (1.5, 0.5, 2.0, 1.0)
CHANGE_EVERY = 1.2
LONG_FILE = gapless_media.Link("WAV", 44100, 2, 16, 352801)   # 8 s


class SpeedChanges:
    """A during() for play_through that sets the SPEED_CHANGES in turn, one every
    CHANGE_EVERY seconds from the first sound. made: the seconds after the first sound at
    which each had been set."""

    def __init__(self):
        self.sound = None
        self.made = []

    def seconds(self):
        """How long to record for all of them and a little after the last."""
        return 0.5 + CHANGE_EVERY * (len(SPEED_CHANGES) + 1) + 1.0

    def __call__(self, app, main, recorder, watch):
        if self.sound is None:
            self.sound = FirstSound(recorder)
        began = self.sound.at()
        if began is None or time.monotonic() < began + CHANGE_EVERY * (len(self.made) + 1):
            return False
        set_speed(main, SPEED_CHANGES[len(self.made)])
        self.made.append(round(time.monotonic() - began, 2))
        return len(self.made) == len(SPEED_CHANGES)
