"""Drives the real Quavero binary for end-to-end tests.

The services come from scripts/with-test-services.sh, which ctest runs around each script, so
each has its own: an X server with a window manager (DISPLAY) and a bare one
(QUAVERO_TEST_BARE_DISPLAY), a session bus, a sound server whose only sink is the silent "null"
(PULSE_SERVER), a print queue writing one PDF per job into QUAVERO_TEST_PRINT_DIR, and a
stand-in browser that appends each address it is given to QUAVERO_TEST_BROWSER_LOG. Scripts run
side by side: they find the services only through these variables and keep their files in
folders of their own (tempfile). Without the services a test exits with 77, which ctest counts
as skipped.

Every wait here has a timeout, and the program under test is always killed at the end.
"""

import argparse
import os
import re
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import time
import traceback
import unicodedata
import wave
from pathlib import Path

SKIP = 77
SCREEN = (1280, 1024)
ASSET_PATTERNS = ("*.gif", "*.bmp", "*.png")
# The program loads GStreamer through this module, beside it, with the first file it opens.
PLAYBACK_MODULE = "quavero-gstreamer.so"

SERVICE_VARS = {
    "x": ("DISPLAY",),
    "sound": ("PULSE_SERVER",),
    "bus": ("DBUS_SESSION_BUS_ADDRESS",),
    "print": ("CUPS_SERVER", "QUAVERO_TEST_PRINT_DIR"),
    "browser": ("QUAVERO_TEST_BROWSER_LOG",),
}


class Skip(Exception):
    """The test cannot run here (a service is missing)."""


class HarnessError(Exception):
    """A helper could not do its job in time (no window, no recording, ...)."""


def run(cmd, timeout=15, check=True, input=None):
    """Runs a helper program and returns its standard output as text."""
    try:
        done = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout, input=input)
    except subprocess.TimeoutExpired:
        raise HarnessError(f"{cmd[0]} did not finish in {timeout} s: {cmd}") from None
    if check and done.returncode != 0:
        raise HarnessError(f"{cmd} failed ({done.returncode}): {done.stderr.strip()}")
    return done.stdout


def wait_until(predicate, timeout, interval=0.1, what="condition"):
    """Polls predicate until it returns something truthy; returns that, or raises."""
    deadline = time.monotonic() + timeout
    while True:
        value = predicate()
        if value:
            return value
        if time.monotonic() >= deadline:
            raise HarnessError(f"timed out after {timeout} s waiting for {what}")
        time.sleep(interval)


def require(*services):
    """Skips the test unless each named service ("x", "sound", "bus", "print", "browser") is
    set up."""
    missing = [v for s in services for v in SERVICE_VARS[s] if not os.environ.get(v)]
    if missing:
        raise Skip("not set: " + ", ".join(missing) +
                   " (run it through ctest or scripts/with-test-services.sh)")


def artifacts_dir(binary=None):
    """The folder for screenshots and recordings: QUAVERO_TEST_ARTIFACTS, else beside the binary."""
    folder = os.environ.get("QUAVERO_TEST_ARTIFACTS")
    if folder:
        path = Path(folder)
    elif binary:
        path = Path(binary).resolve().parent / "artifacts"
    else:
        path = Path(tempfile.gettempdir()) / "quavero-artifacts"
    path.mkdir(parents=True, exist_ok=True)
    return path


# ---- media ---------------------------------------------------------------------------------

def make_sine_wav(path, seconds=10.0, freq=440, rate=44100, channels=2, volume=0.5):
    """Writes a sine tone WAV (16-bit) with sox and returns its path."""
    path = Path(path)
    run(["sox", "-n", "-r", str(rate), "-c", str(channels), "-b", "16", str(path),
         "synth", str(seconds), "sine", str(freq), "vol", str(volume)], timeout=30)
    return path


# ---- windows -------------------------------------------------------------------------------

def _ere_exact(title):
    """An extended regular expression matching exactly title (as xdotool --name wants)."""
    return "^" + re.sub(r"([.\[\]()*+?{}|^$\\])", r"\\\1", title) + "$"


def find_windows(title, visible_only=True):
    """Ids of the windows whose title is exactly title."""
    cmd = ["xdotool", "search"]
    if visible_only:
        cmd.append("--onlyvisible")
    cmd += ["--name", _ere_exact(title)]
    out = run(cmd, check=False)
    return [int(w) for w in out.split()]


def wait_window(title, timeout=20, app=None):
    """Waits for a visible window titled exactly title; returns its id."""
    def found():
        if app is not None:
            app.check_alive()
        ids = find_windows(title)
        return ids[-1] if ids else None
    return wait_until(found, timeout, 0.2, f"a window titled {title!r}")


def wait_window_gone(wid, timeout=10):
    def gone():
        out = run(["xwininfo", "-id", str(wid)], check=False)
        return "Map State: IsViewable" not in out
    wait_until(gone, timeout, 0.1, f"window {wid} to close")


def window_title(wid):
    return run(["xdotool", "getwindowname", str(wid)]).rstrip("\n")


def app_windows(wid):
    """The visible windows (menus and boxes too) of the program that owns the window wid."""
    pid = run(["xdotool", "getwindowpid", str(wid)]).strip()
    out = run(["xdotool", "search", "--onlyvisible", "--pid", pid], check=False)
    return {int(w) for w in out.split()}


def wait_new_window(wid, before, timeout=10):
    """Waits until the program that owns wid shows a window not among before (a menu that
    opened, a box); returns its id."""
    def found():
        new = app_windows(wid) - set(before)
        return max(new) if new else None
    return wait_until(found, timeout, 0.05, "a new window of the program")


def _pixels(wid, moving=None):
    """The window's pixels as the X server holds them now; with moving, a rectangle (left,
    top, right, bottom) in window coordinates, painted over."""
    picture = subprocess.run(["xwd", "-silent", "-id", str(wid)], capture_output=True,
                             timeout=10).stdout
    if not picture or moving is None:
        return picture
    left, top, right, bottom = moving
    return subprocess.run(["convert", "xwd:-", "-fill", "black", "-draw",
                           f"rectangle {left},{top} {right},{bottom}", "rgb:-"],
                          input=picture, capture_output=True, timeout=10).stdout


# The main window's client area (2970 layout units high), below its menu bar.
MAIN_CLIENT_HEIGHT = 198


def position_slider(wid):
    """The main window's position slider (240, 2760, 3735 x 615 layout units, its lower part
    below the client area) in window coordinates: while a short track plays it moves a pixel
    at a time, so the rest of the window is what can stand still."""
    _, _, _, height = geometry(wid)
    top = height - MAIN_CLIENT_HEIGHT
    return (units(240), top + units(2760), units(240 + 3735), height)


def wait_painted(wid, timeout=20, moving=None):
    """Waits until the window has stopped repainting: two pictures taken a moment apart are
    the same (but for the rectangle moving, when given). A playing track repaints its
    position once a second, so on a loaded machine this may take a few tries."""
    last = [None]
    seen = {"pictures": 0, "failed": 0, "different": set()}
    def still():
        now = _pixels(wid, moving)
        seen["pictures"] += 1
        if not now:
            seen["failed"] += 1
        else:
            seen["different"].add(hash(now))
        same = now and now == last[0]
        last[0] = now
        return same
    try:
        wait_until(still, timeout, 0.1, f"window {wid} to finish painting")
    except HarnessError as e:
        raise HarnessError(f"{e}: {seen['pictures']} pictures, {seen['failed']} not taken, "
                           f"{len(seen['different'])} different") from None


def wait_shows(wid, picture_holds, name, folder=None, timeout=10):
    """Takes pictures of the window until picture_holds(path) is true, or time runs out;
    returns the path of the last picture, which the caller checks."""
    path = [None]
    def holds():
        path[0] = screenshot(name, wid, folder)
        return picture_holds(path[0])
    try:
        wait_until(holds, timeout, 0.1, f"{name} to show what is expected")
    except HarnessError:
        pass
    return path[0]


def geometry(wid):
    """(x, y, width, height) of the window on the screen, from the X server itself."""
    out = run(["xwininfo", "-id", str(wid)])
    def field(name):
        return int(re.search(rf"^\s*{name}:\s*(-?\d+)", out, re.M).group(1))
    return (field("Absolute upper-left X"), field("Absolute upper-left Y"),
            field("Width"), field("Height"))


class on_display:
    """Runs the helpers (and programs started meanwhile) on another X display."""

    def __init__(self, display):
        self.display, self.saved = display, None

    def __enter__(self):
        self.saved = os.environ.get("DISPLAY")
        os.environ["DISPLAY"] = self.display
        return self

    def __exit__(self, *exc):
        os.environ["DISPLAY"] = self.saved
        return False


def frame_extents(wid):
    """(left, right, top, bottom): the frame the window manager drew around the window;
    zeros without a window manager."""
    out = run(["xprop", "-id", str(wid), "_NET_FRAME_EXTENTS"], check=False)
    m = re.search(r"=\s*(\d+),\s*(\d+),\s*(\d+),\s*(\d+)", out)
    return tuple(int(v) for v in m.groups()) if m else (0, 0, 0, 0)


def frame_geometry(wid):
    """(x, y, width, height) of the window with its frame: what the user sees on the screen."""
    x, y, width, height = geometry(wid)
    left, right, top, bottom = frame_extents(wid)
    return x - left, y - top, width + left + right, height + top + bottom


def frame_centre(wid):
    """The centre of the window with its frame, and the screen's centre."""
    x, y, width, height = frame_geometry(wid)
    return (x + width / 2, y + height / 2), (SCREEN[0] / 2, SCREEN[1] / 2)


def focus(wid):
    """Gives the window the keyboard focus (there is no window manager to do it)."""
    run(["xdotool", "windowraise", str(wid)], check=False)
    run(["xdotool", "windowfocus", "--sync", str(wid)], timeout=10)


def key(wid, *keys, delay_ms=60):
    """Presses keys such as "ctrl+o", "F2", "Return" into the window.

    The window gets the focus and the keys come through XTEST as real key presses: Qt, like
    most toolkits, treats events sent straight to a window as suspect.
    """
    focus(wid)
    run(["xdotool", "key", "--clearmodifiers", "--delay", str(delay_ms), *keys], timeout=30)


def type_text(wid, text, delay_ms=20):
    """Types text into the window with the focus (for example a dialog's file-name field)."""
    focus(wid)
    run(["xdotool", "type", "--clearmodifiers", "--delay", str(delay_ms), "--", text],
        timeout=30 + len(text) * delay_ms / 1000)


def click(wid, x, y, button=1):
    """Clicks at (x, y) in the window's own coordinates."""
    # No --sync: it waits for the pointer to move, forever when it is already there.
    run(["xdotool", "mousemove", "--window", str(wid), str(x), str(y), "click", str(button)],
        timeout=10)


def screenshot(name, wid=None, folder=None):
    """Saves the window (or the whole screen) as folder/name; returns the path."""
    path = Path(folder or artifacts_dir()) / name
    run(["import", "-window", str(wid) if wid is not None else "root", str(path)], timeout=30)
    return path


# ---- sound ---------------------------------------------------------------------------------

def record(seconds, path, rate=44100, channels=2):
    """Records what reaches the null sink for the given time into a WAV file; returns its path.

    parec writes raw samples as they come; this reads exactly the wanted amount and adds the
    WAV header itself (parec's own WAV output is only complete when it ends normally).
    """
    path = Path(path)
    want = int(seconds * rate) * channels * 2
    proc = subprocess.Popen(
        ["parec", "-d", "null.monitor", "--raw", "--format=s16le", f"--rate={rate}",
         f"--channels={channels}", "--latency-msec=20"],
        stdout=subprocess.PIPE, stderr=subprocess.PIPE)
    data = bytearray()
    deadline = time.monotonic() + seconds + 10
    try:
        while len(data) < want:
            left = deadline - time.monotonic()
            if left <= 0:
                raise HarnessError(f"recording got {len(data)} of {want} bytes in time")
            ready, _, _ = select.select([proc.stdout], [], [], left)
            if ready:
                chunk = os.read(proc.stdout.fileno(), want - len(data))
                if not chunk:
                    raise HarnessError("parec ended: " + proc.stderr.read().decode(errors="replace"))
                data += chunk
    finally:
        proc.kill()
        proc.wait(timeout=10)
    with wave.open(str(path), "wb") as w:
        w.setnchannels(channels)
        w.setsampwidth(2)
        w.setframerate(rate)
        w.writeframes(bytes(data))
    return path


def wait_recording(holds, seconds=0.3, timeout=10):
    """Records short spans of the sink until holds(path) is true of one, or time runs out;
    the caller checks its own recording."""
    folder = Path(tempfile.mkdtemp(prefix="quavero-sink-"))
    try:
        wait_until(lambda: holds(record(seconds, folder / "span.wav")), timeout, 0.0,
                   "the sound wanted on the sink")
    except HarnessError:
        pass
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def wait_file_bytes(path, wanted, timeout=10, read=None):
    """Waits until the file holds exactly the bytes wanted, or time runs out; the caller
    checks the file. read(path) gives its bytes (None while there are none) where the test
    cannot read it itself."""
    def holds():
        if read is not None:
            return read(path) == wanted
        try:
            return Path(path).read_bytes() == wanted
        except OSError:
            return False
    try:
        wait_until(holds, timeout, 0.05, f"{path} to hold {wanted!r}")
    except HarnessError:
        pass


def wait_sink(loud, threshold=-40.0, timeout=10):
    """Records short spans of the sink until both channels are above threshold (loud) or
    both below it (not loud), or time runs out; the caller checks its own recording."""
    folder = Path(tempfile.mkdtemp(prefix="quavero-sink-"))
    def holds():
        left, right = rms_db(record(0.2, folder / "span.wav"))
        return (left > threshold and right > threshold) if loud else \
            (left < threshold and right < threshold)
    try:
        wait_until(holds, timeout, 0.0, "sound on the sink" if loud else "a silent sink")
    except HarnessError:
        pass
    finally:
        shutil.rmtree(folder, ignore_errors=True)


def rms_db(path):
    """RMS level in dB (full scale = 0) of each channel of a sound file, by sox's stats.

    Digital silence gives -inf.
    """
    done = subprocess.run(["sox", str(path), "-n", "stats"], capture_output=True, text=True,
                          timeout=30)
    out = done.stderr + done.stdout
    lines = [line for line in out.splitlines() if line.startswith("RMS lev dB")]
    if not lines:
        raise HarnessError(f"sox stats gave no RMS for {path}: {out.strip()}")
    values = [float(v) for v in lines[0].split()[3:]]
    # With more than one channel the first column is all channels together.
    return values[1:] if len(values) > 1 else values


def rough_frequency(path, channel=1):
    """sox's rough estimate of the frequency (Hz) of one channel."""
    done = subprocess.run(["sox", str(path), "-n", "remix", str(channel), "stat"],
                          capture_output=True, text=True, timeout=30)
    m = re.search(r"Rough\s+frequency:\s+(-?\d+)", done.stderr)
    if not m:
        raise HarnessError(f"sox stat gave no frequency for {path}: {done.stderr.strip()}")
    return int(m.group(1))


# ---- printing and the browser --------------------------------------------------------------

def print_dir():
    return Path(os.environ["QUAVERO_TEST_PRINT_DIR"])


def printed_jobs():
    """The finished print jobs (PDF files), oldest first."""
    return sorted(print_dir().glob("job-*.pdf"), key=lambda p: int(p.stem.split("-")[1]))


def wait_printed_job(before, timeout=30):
    """Waits for a job that was not among before (a list from printed_jobs); returns its path."""
    known = set(before)
    def new():
        fresh = [p for p in printed_jobs() if p not in known]
        return fresh[-1] if fresh else None
    return wait_until(new, timeout, 0.2, "a printed job")


def pdf_text(path):
    """The page's text as a reader reads it: a ligature the font drew for two letters (the
    "fl" of a random folder name) reads as those letters."""
    return unicodedata.normalize("NFKC", run(["pdftotext", "-layout", str(path), "-"],
                                             timeout=30))


def browser_log():
    """Every address the stand-in browser was asked to open, in order."""
    path = Path(os.environ["QUAVERO_TEST_BROWSER_LOG"])
    return path.read_text().splitlines() if path.exists() else []


def wait_browser_address(count_before, timeout=15):
    """Waits until the browser log has more than count_before entries; returns the newest."""
    return wait_until(lambda: (lambda log: log[-1] if len(log) > count_before else None)(
        browser_log()), timeout, 0.1, "an address in the browser log")


# ---- the program ---------------------------------------------------------------------------

class App:
    """The program in a fresh AppFolder of its own: the binary and every picture beside it."""

    def __init__(self, binary, assets, artifacts=None, label="app", name="quavero"):
        # With artifacts: the program's output is kept there, and the screen on a failure.
        self.artifacts = Path(artifacts) if artifacts else None
        self.label = label
        self.tmp = Path(tempfile.mkdtemp(prefix="quavero-e2e-"))
        self.folder = self.tmp / "AppFolder"
        self.folder.mkdir()
        self.exe = self.folder / name
        shutil.copy2(binary, self.exe)
        # The playback module lies beside the program, as the portable form installs it.
        shutil.copy2(Path(binary).parent / PLAYBACK_MODULE, self.folder / PLAYBACK_MODULE)
        assets = Path(assets)
        for pattern in ASSET_PATTERNS:
            for picture in assets.glob(pattern):
                shutil.copy2(picture, self.folder / picture.name)
        self.proc = None
        self.log_path = self.tmp / "program.log"

    def file(self, name):
        """A path in the AppFolder."""
        return self.folder / name

    def start(self, *args, env=None):
        environ = dict(os.environ, QT_QPA_PLATFORM="xcb")
        environ.update(env or {})
        self._log = open(self.log_path, "wb")
        # Started from elsewhere, so nothing can depend on the current folder being AppFolder.
        self.proc = subprocess.Popen([str(self.exe), *args], cwd=self.tmp, env=environ,
                                     stdout=self._log, stderr=subprocess.STDOUT,
                                     start_new_session=True)
        return self

    def output(self):
        return self.log_path.read_text(errors="replace") if self.log_path.exists() else ""

    def check_alive(self):
        if self.proc is not None and self.proc.poll() is not None:
            raise HarnessError(f"the program ended with {self.proc.returncode}:\n{self.output()}")

    def wait_window(self, title, timeout=20):
        return wait_window(title, timeout, app=self)

    def kill(self):
        """Ends the program; returns its exit status if it had already ended by itself."""
        ended = self.proc.poll() if self.proc is not None else None
        if self.proc is not None and ended is None:
            try:
                os.killpg(self.proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass
            self.proc.wait(timeout=10)
        if getattr(self, "_log", None):
            self._log.close()
        return ended

    def __enter__(self):
        return self

    def __exit__(self, exc_type, exc, tb):
        if exc_type is not None and self.artifacts:
            try:
                screenshot(f"{self.label}-failure.png", folder=self.artifacts)
            except HarnessError:
                pass
        ended = self.kill()
        if exc_type is not None and ended is not None:
            # A helper's X error often just means the window went away with the program.
            how = f"signal {-ended}" if ended < 0 else f"status {ended}"
            print(f"the program had ended by itself ({how}); its output:\n{self.output()}",
                  flush=True)
        if self.artifacts and self.log_path.exists():
            shutil.copy2(self.log_path, self.artifacts / f"{self.label}-program.log")
        shutil.rmtree(self.tmp, ignore_errors=True)
        return False


# ---- running a test script -----------------------------------------------------------------

class Context:
    def __init__(self, args):
        self.name = Path(sys.argv[0]).stem
        self.binary = Path(args.binary).resolve()
        self.assets = Path(args.assets).resolve()
        self.artifacts = artifacts_dir(self.binary)
        self.failures = []

    def app(self):
        """A fresh AppFolder; the program's output is kept as an artefact of this script."""
        return App(self.binary, self.assets, self.artifacts, self.name)

    def check(self, condition, message):
        """Records a failed check and goes on, so one run reports everything it sees."""
        if condition:
            print(f"ok: {message}", flush=True)
        else:
            print(f"FAILED: {message}", flush=True)
            self.failures.append(message)
        return condition


def main(test, services=("x",)):
    """Runs test(ctx) as a script: exit 0 passed, 1 failed, 77 skipped."""
    parser = argparse.ArgumentParser()
    parser.add_argument("--binary", required=True)
    parser.add_argument("--assets", required=True)
    args = parser.parse_args()
    try:
        require(*services)
        if not os.access(args.binary, os.X_OK):
            raise HarnessError(f"no program at {args.binary}")
        ctx = Context(args)
        test(ctx)
    except Skip as e:
        print(f"SKIP: {e}", flush=True)
        sys.exit(SKIP)
    except (AssertionError, HarnessError):
        traceback.print_exc()
        sys.exit(1)
    if ctx.failures:
        print(f"{len(ctx.failures)} check(s) failed", flush=True)
        sys.exit(1)
    sys.exit(0)



# ---- journeys: closing by the title bar, menus, pictures for the docs ----------------------

def close_window(wid):
    """Asks the window to close as its title bar's close button does.

    With no window manager there is no title bar to click; what the manager would do on that
    click is send the window a WM_DELETE_WINDOW client message, and that is what this sends
    (through libX11 directly), so the program's own closing step runs. Unlike `xdotool
    windowkill`, which destroys the window, the program may still refuse the close.
    """
    import ctypes
    import ctypes.util

    class ClientMessage(ctypes.Structure):
        _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong),
                    ("send_event", ctypes.c_int), ("display", ctypes.c_void_p),
                    ("window", ctypes.c_ulong), ("message_type", ctypes.c_ulong),
                    ("format", ctypes.c_int), ("data", ctypes.c_long * 5)]

    class Event(ctypes.Union):
        _fields_ = [("xclient", ClientMessage), ("pad", ctypes.c_long * 24)]

    x11 = ctypes.CDLL(ctypes.util.find_library("X11") or "libX11.so.6")
    x11.XOpenDisplay.restype = ctypes.c_void_p
    x11.XOpenDisplay.argtypes = [ctypes.c_char_p]
    x11.XInternAtom.restype = ctypes.c_ulong
    x11.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
    x11.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                               ctypes.POINTER(Event)]
    x11.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
    x11.XCloseDisplay.argtypes = [ctypes.c_void_p]
    display = x11.XOpenDisplay(None)
    if not display:
        raise HarnessError("cannot open the X display to close a window")
    try:
        event = Event()
        event.xclient.type = 33   # ClientMessage
        event.xclient.window = wid
        event.xclient.message_type = x11.XInternAtom(display, b"WM_PROTOCOLS", 0)
        event.xclient.format = 32
        event.xclient.data[0] = x11.XInternAtom(display, b"WM_DELETE_WINDOW", 0)
        event.xclient.data[1] = 0   # CurrentTime
        if not x11.XSendEvent(display, wid, 0, 0, ctypes.byref(event)):
            raise HarnessError(f"could not send the close request to window {wid}")
        x11.XSync(display, 0)
    finally:
        x11.XCloseDisplay(display)


def client_top(wid, client_height):
    """Where the client area starts in window coordinates: the menu bar sits above it."""
    return geometry(wid)[3] - client_height


def units(value):
    """Layout units (1/1440 inch) to pixels at 96 dpi."""
    return round(value / 15)


def centre_of(rect, top=0):
    """The pixel centre of a control placed at (left, top, width, height) in layout units."""
    left, up, width, height = rect
    return units(left + width / 2), top + units(up + height / 2)


def double_click(wid, x, y):
    focus(wid)
    run(["xdotool", "mousemove", "--window", str(wid), str(x), str(y),
         "click", "--repeat", "2", "--delay", "80", "1"], timeout=10)


def menu(wid, *keys):
    """Opens a menu of the window by its Alt key, waits for it, and walks it with the given
    keys."""
    before = app_windows(wid)
    key(wid, keys[0])
    wait_painted(wait_new_window(wid, before))
    if len(keys) > 1:
        key(wid, *keys[1:])


def submenu(wid, *keys):
    """Presses keys into an open menu and waits for the submenu the last of them opens."""
    before = app_windows(wid)
    key(wid, *keys)
    wait_painted(wait_new_window(wid, before))


def answer(app, title, keys=("Return",), timeout=10):
    """Waits for a box titled title, presses keys in it and waits for it to go."""
    box = app.wait_window(title, timeout=timeout)
    key(box, *keys)
    wait_window_gone(box)


def choose_file(app, title, path, timeout=10):
    """Types path into the file dialog titled title and accepts it."""
    dialog = app.wait_window(title, timeout=timeout)
    type_text(dialog, str(path))
    key(dialog, "Return")
    wait_window_gone(dialog)


def open_with_lyrics(app, main, name):
    """Opens a tone of 5 s, app.tmp / name, through File > Open, answers Yes to the Lyrics
    question and picks a lyrics file of one line: the Lyrics Viewer's window."""
    tone = make_sine_wav(app.tmp / name, seconds=5)
    words = app.tmp / "words.txt"
    words.write_bytes(b"Words\r\n")
    key(main, "ctrl+o")
    choose_file(app, "Select Media File", tone)
    key(main, "ctrl+l")
    answer(app, "Lyrics", ("alt+y",))
    choose_file(app, "Select Lyrics", words)
    return app.wait_window("Lyrics Viewer")


def screenshot_dir():
    """QUAVERO_SCREENSHOT_DIR when the pictures for the documentation are wanted, else None."""
    folder = os.environ.get("QUAVERO_SCREENSHOT_DIR")
    if not folder:
        return None
    path = Path(folder)
    path.mkdir(parents=True, exist_ok=True)
    return path


def shoot(ctx, name, wid, docs=True, until=None, moving=None):
    """A screenshot kept with the artefacts and, when asked for (and docs), in
    QUAVERO_SCREENSHOT_DIR. With until, pictures are taken until until(path) holds (or time
    runs out) and the caller checks the last one. moving: as for wait_painted."""
    wait_painted(wid, moving=moving)   # the last repaint lands before the picture is taken
    if until is not None:
        path = wait_shows(wid, until, name, ctx.artifacts)
    else:
        path = screenshot(name, wid, ctx.artifacts)
    folder = screenshot_dir() if docs else None
    if folder is not None:
        # Small and palette-based: the pictures live in the repository.
        run(["convert", str(path), "-strip", "-colors", "256", "PNG8:" + str(folder / name)],
            timeout=30)
    return path


def heard(path, threshold=-40.0):
    """(left dB, right dB, loud on both) of a recording."""
    left, right = rms_db(path)
    return left, right, left > threshold and right > threshold


def wait_other_window(app, title, besides, timeout=10):
    """Waits for a visible window titled title that is none of besides (a box that shares its
    title with the main window, such as the error report); returns its id."""
    def found():
        app.check_alive()
        ids = [w for w in find_windows(title) if w not in besides]
        return ids[-1] if ids else None
    return wait_until(found, timeout, 0.2, f"another window titled {title!r}")


def pixel(picture, x, y):
    """(red, green, blue) of one pixel of a picture file."""
    out = run(["convert", str(picture), "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"])
    m = re.search(r"\((\d+),(\d+),(\d+)", out.splitlines()[-1])
    return tuple(int(v) for v in m.groups())


def differing_pixels(picture, region, reference):
    """How many pixels of region (x, y, width, height) of picture differ from the reference
    picture file, which is drawn over the same region's own pixels (its transparent parts then
    compare equal)."""
    x, y, width, height = region
    with tempfile.TemporaryDirectory() as tmp:
        seen, wanted = Path(tmp) / "seen.png", Path(tmp) / "wanted.png"
        run(["convert", str(picture), "-crop", f"{width}x{height}+{x}+{y}", "+repage",
             str(seen)], timeout=30)
        run(["convert", str(seen), str(reference), "-composite", str(wanted)], timeout=30)
        done = subprocess.run(["compare", "-metric", "AE", "-fuzz", "6%", str(seen),
                               str(wanted), "null:"], capture_output=True, text=True,
                              timeout=30)
    m = re.match(r"\s*(\d+(?:\.\d+)?(?:e[+-]?\d+)?)", done.stderr)
    if not m:
        raise HarnessError(f"compare failed: {done.stderr.strip()}")
    return int(float(m.group(1)))


def media_types():
    """The MIME types of every format the program plays, from the table the build makes the
    desktop entry, the AppStream file and the program's own list from."""
    table = Path(__file__).resolve().parents[2] / "src" / "context" / "MediaFormats.table"
    types = []
    for line in table.read_text().splitlines():
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        for t in line.split("|")[2].split():
            if t not in types:
                types.append(t)
    return types


def playlist_types():
    """The MIME types of the playlist files the program takes from outside, which the desktop
    entry and the AppStream file name after the media formats' (the dialog does not)."""
    table = Path(__file__).resolve().parents[2] / "src" / "context" / "PlaylistFormats.table"
    types = []
    for line in table.read_text().splitlines():
        if line.strip() and not line.lstrip().startswith("#"):
            types += line.split("|")[1].split()
    return types
