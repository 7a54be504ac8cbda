"""The window follows what it shows: while a track plays the position label turns once each
whole second, and Back and Next take their enabled state at once after a selection or a
playlist edit. Watched straight from the X server, many times a second.

python3 test_follows_changes.py --binary PATH --assets DIR
"""

import ctypes
import time

import harness

CLIENT_HEIGHT = 198
LBL_CURRENT = (120, 2280, 1935, 255)
CMD_BACK = (7560, 960, 375, 375)
CMD_NEXT = (7560, 1320, 375, 375)
LIST_FIRST_ROW = (304 + 60, 32 + 9)
ROW_HEIGHT = 15
AT_ONCE = 0.15  # seconds from the user's action to the new look on screen


class Screen:
    """Pixels of a window's regions, read with XGetImage (a few milliseconds a read)."""

    def __init__(self, wid):
        self.x = ctypes.CDLL("libX11.so.6")
        self.x.XOpenDisplay.restype = ctypes.c_void_p
        self.x.XGetImage.restype = ctypes.c_void_p
        self.x.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int,
                                     ctypes.c_int, ctypes.c_uint, ctypes.c_uint,
                                     ctypes.c_ulong, ctypes.c_int]
        self.x.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        self.display = self.x.XOpenDisplay(None)
        if not self.display:
            raise harness.HarnessError("no X display")
        self.wid = int(wid)
        self.top = harness.client_top(wid, CLIENT_HEIGHT)

    def grab(self, rect):
        left, top, width, height = (harness.units(v) for v in rect)
        self.x.XSync(self.display, 0)
        image = self.x.XGetImage(self.display, self.wid, left, self.top + top, width, height,
                                 0xFFFFFFFF, 2)  # ZPixmap
        if not image:
            raise harness.HarnessError("XGetImage failed")
        # XImage: width, height, xoffset, format, data (a pointer), ... bytes_per_line
        fields = ctypes.cast(image, ctypes.POINTER(ctypes.c_int))
        data = ctypes.cast(image + 16, ctypes.POINTER(ctypes.c_void_p))[0]
        bytes_per_line = fields[11]
        return ctypes.string_at(data, bytes_per_line * height)


def distance(a, b):
    """How far apart two grabs of one region are (colour bytes only)."""
    return sum(abs(x - y) for i, (x, y) in enumerate(zip(a, b)) if i % 4 != 3)


def looks(screen, rect, like, unlike):
    """Whether the region now looks more like one grab than like another."""
    now = screen.grab(rect)
    return distance(now, like) < distance(now, unlike)


def wait_look(screen, rect, like, unlike, timeout):
    """Seconds until the region looks like `like` rather than `unlike`, or None."""
    start = time.monotonic()
    while time.monotonic() - start < timeout:
        if looks(screen, rect, like, unlike):
            return time.monotonic() - start
        time.sleep(0.003)
    return None


def wait_buttons_settle(screen, back_off, next_off, timeout=10):
    """Waits until Back and Next both look changed from the given grabs and hold still;
    the caller checks them."""
    last = [None]
    def settled():
        now = (screen.grab(CMD_BACK), screen.grab(CMD_NEXT))
        same, last[0] = now == last[0], now
        return same and distance(now[0], back_off) > 2000 and distance(now[1], next_off) > 2000
    try:
        harness.wait_until(settled, timeout, 0.05, "Back and Next to change their look")
    except harness.HarnessError:
        pass


# The pointer leaves the list after a click: a row's tool tip would cover the buttons.
AWAY = (150, 162)


def click_row(wid, x, y, clicks=1):
    harness.focus(wid)
    harness.run(["xdotool", "mousemove", "--window", str(wid), str(x), str(y),
                 "click", "--repeat", str(clicks), "--delay", "80", "1",
                 "mousemove", "--window", str(wid), str(AWAY[0]), str(AWAY[1])], timeout=10)


def test(ctx):
    with ctx.app() as app:
        tracks = [harness.make_sine_wav(app.tmp / f"track {i}.wav", seconds=20.0,
                                        freq=330 + 110 * i) for i in range(3)]
        app.file("playlist.dat").write_bytes("".join(f"{t}\r\n" for t in tracks).encode())
        app.start()
        main = app.wait_window("Quavero")
        screen = Screen(main)
        top = screen.top
        # The looks are taken with the window active, as it is for the rest of the test.
        harness.focus(main)
        harness.wait_painted(main)
        back_off, next_off = screen.grab(CMD_BACK), screen.grab(CMD_NEXT)

        # Play the middle entry: it is selected, so both steps are possible.
        click_row(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1] + ROW_HEIGHT, clicks=2)
        wait_buttons_settle(screen, back_off, next_off)
        back_on, next_on = screen.grab(CMD_BACK), screen.grab(CMD_NEXT)
        ctx.check(distance(back_on, back_off) > 2000 and distance(next_on, next_off) > 2000,
                  "playing the middle entry enables Back and Next")

        # The position label, sampled every few milliseconds for four seconds once the sound
        # server's clock has settled (the start of a stream may shift it by a little).
        time.sleep(1.0)
        changes = []
        last = screen.grab(LBL_CURRENT)
        start = time.monotonic()
        while time.monotonic() - start < 4.3:
            now = screen.grab(LBL_CURRENT)
            if now != last:
                changes.append(time.monotonic())
                last = now
            time.sleep(0.004)
        steps = [b - a for a, b in zip(changes, changes[1:])]
        print("label changes", [round(c - start, 3) for c in changes], flush=True)
        ctx.check(len(changes) >= 4 and all(abs(s - 1.0) <= 0.08 for s in steps),
                  f"the position label turns once each whole second ({steps})")

        # Selecting the first entry disables Back at once; the last, Next.
        clicked = time.monotonic()
        click_row(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1])
        took = wait_look(screen, CMD_BACK, back_off, back_on, 2.0)
        took = None if took is None else time.monotonic() - clicked
        ctx.check(took is not None and took <= AT_ONCE + 0.1,
                  f"selecting the first entry disables Back at once ({took})")
        ctx.check(looks(screen, CMD_NEXT, next_on, next_off), "Next stays enabled")

        # A playlist edit: Remove Item takes the selected first entry out and leaves none
        # selected, so both steps are possible again.
        harness.menu(main, "alt+f")
        harness.submenu(main, "Left", "Left", "Left")
        # The command also saves playlist.dat (flushed to the disk, which on a busy machine
        # takes its time), so the look is timed from the moment the saved file is there.
        harness.key(main, "Up", "Return")
        removed = f"{tracks[1]}\r\n{tracks[2]}\r\n".encode()
        saved = looked = None
        deadline = time.monotonic() + 5.0
        while time.monotonic() < deadline and looked is None:
            if saved is None and app.file("playlist.dat").read_bytes() == removed:
                saved = time.monotonic()
            if saved is not None and looks(screen, CMD_BACK, back_on, back_off):
                looked = time.monotonic()
            time.sleep(0.003)
        took = None if looked is None else looked - saved
        ctx.check(saved is not None, "the entry was removed")
        ctx.check(took is not None and took <= AT_ONCE,
                  f"after Remove Item Back is enabled at once ({took} s after the save)")

        # The open entry is now the first row; selecting the last row disables Next.
        clicked = time.monotonic()
        click_row(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1] + ROW_HEIGHT)
        took = wait_look(screen, CMD_NEXT, next_off, next_on, 2.0)
        took = None if took is None else time.monotonic() - clicked
        ctx.check(took is not None and took <= AT_ONCE + 0.1,
                  f"selecting the last entry disables Next at once ({took})")

        # Stopped: neither step is possible, at once.
        pressed = time.monotonic()
        harness.key(main, "F4")
        took = wait_look(screen, CMD_BACK, back_off, back_on, 2.0)
        took = None if took is None else time.monotonic() - pressed
        ctx.check(took is not None and took <= AT_ONCE + 0.1,
                  f"Stop disables Back at once ({took})")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
