"""The end of a session on a playlist of 1.5 million entries (111 MB): SIGTERM, SIGHUP and
SIGINT right after Add Item end the program as its close box does, the new playlist.dat
written whole and then status 0, also while the Exit question waits; a second signal while it
waits for that save ends it at once, with the old or the new file whole; a start meanwhile
runs after it, on the new list. An X session
manager's checkpoint has the addition written and the program go on; its log-out ends the
program as the close box does, the Options window's closing step not run.

python3 test_session_end.py --binary PATH --assets DIR   (under ./test's services)
"""

import os
import queue
import signal
import subprocess
import threading
import time

import harness

CLIENT_WIDTH = 529
ENTRIES = 1_500_000
# The longest wait for the end; the program takes about a second here.
END_TIMEOUT = 60


def long_list():
    """1.5 million lines of 72 bytes and CR LF: 111 MB."""
    return "".join(f"/home/user/Music/Artist {i // 1000:04d}/Album {i % 97:02d}/{i:07d} - the "
                   f"song title, part.mp3\r\n" for i in range(ENTRIES)).encode()


def add_item(app, main, chosen):
    """Playlist > Add Item (File, then left round to Help, Tools and Playlist; its items walked
    up from the last), and the file chosen in its dialog."""
    harness.menu(main, "alt+f")
    harness.submenu(main, "Left", "Left", "Left")
    harness.key(main, "Up", "Up", "Up", "Return")
    harness.choose_file(app, "Select Media File", chosen)


def started(ctx, app, old):
    app.file("options.dat").write_bytes(b" 0 \r\n 0 \r\n 0 \r\n")
    app.file("playlist.dat").write_bytes(old)
    chosen = harness.make_sine_wav(app.tmp / "added.wav", seconds=1.0)
    app.start()
    main = app.wait_window("Quavero", timeout=60)
    ctx.check(harness.geometry(main)[2] == CLIENT_WIDTH, "the main window opens on the list")
    return main, chosen


def ended(app, timeout=END_TIMEOUT):
    """Waits for the program to end; (status, seconds)."""
    began = time.monotonic()
    try:
        status = app.proc.wait(timeout=timeout)
    except Exception:
        status = None
    return status, time.monotonic() - began


def signal_after_add(ctx, old, number, with_question):
    name = signal.Signals(number).name
    with ctx.app() as app:
        main, chosen = started(ctx, app, old)
        add_item(app, main, chosen)
        if with_question:
            harness.menu(main, "alt+f", "Up", "Return")   # File > Exit, its last item
            app.wait_window("Exit")
        app.proc.send_signal(number)
        status, took = ended(app)
        print(f"{name}: ended with {status} after {took:.2f} s", flush=True)
        what = " while the Exit question waits" if with_question else ""
        ctx.check(status == 0, f"{name} right after Add Item{what}: the program ends with 0 "
                  f"({status}, {took:.2f} s)")
        got = app.file("playlist.dat").read_bytes()
        ctx.check(got == old + str(chosen).encode() + b"\r\n",
                  f"{name}: playlist.dat holds the addition, byte for byte ({len(got)} bytes)")
        left = sorted(p.name for p in app.folder.glob("playlist.dat.*"))
        ctx.check(not left, f"{name}: nothing half-written is left: {left}")


def second_signal(ctx, old):
    """SIGTERM, then SIGHUP once the program has taken the first (its window is gone) and
    while the save is being written. A save that was done too soon to be caught is tried
    again."""
    for attempt in range(3):
        with ctx.app() as app:
            main, chosen = started(ctx, app, old)
            add_item(app, main, chosen)
            app.proc.send_signal(signal.SIGTERM)
            harness.wait_until(lambda: not harness.find_windows("Quavero")
                               or app.proc.poll() is not None, 30, 0.01,
                               "the main window to go")
            saving = list(app.folder.glob("playlist.dat.saving-*"))
            app.proc.send_signal(signal.SIGHUP)
            status, took = ended(app)
            print(f"second signal: ended with {status} after {took:.2f} s, "
                  f"{len(saving)} save under way when it was sent", flush=True)
            if status == 0:
                print("the save was done before the second signal came; again", flush=True)
                continue
            ctx.check(status == -signal.SIGHUP,
                      f"a second signal while the save is written ends the program at once "
                      f"({status})")
            got = app.file("playlist.dat").read_bytes()
            ctx.check(got in (old, old + str(chosen).encode() + b"\r\n"),
                      f"and playlist.dat is the old or the new list, whole ({len(got)} bytes)")
            return
    ctx.check(False, "a second signal never ended the program before its save was done")


def start_while_ending(ctx, old):
    """A start while the program waits for its save at the end is not handed to it (it would
    open nothing): it waits for the folder, then runs on the new list and adds its file."""
    with ctx.app() as app:
        main, chosen = started(ctx, app, old)
        add_item(app, main, chosen)
        opened = harness.make_sine_wav(app.tmp / "opened.wav", seconds=1.0)
        added = harness.make_sine_wav(app.tmp / "added later.wav", seconds=1.0)
        app.proc.send_signal(signal.SIGTERM)
        harness.wait_until(lambda: not harness.find_windows("Quavero")
                           or app.proc.poll() is not None, 30, 0.01, "the main window to go")
        environ = dict(os.environ, QT_QPA_PLATFORM="xcb")
        later = subprocess.Popen([str(app.exe), str(opened), str(added)], cwd=app.tmp,
                                 env=environ, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                                 start_new_session=True)
        try:
            status, _ = ended(app)
            wanted = old + f"{chosen}\r\n{added}\r\n".encode()
            try:
                harness.wait_file_bytes(app.file("playlist.dat"), wanted, timeout=60)
            except harness.HarnessError:
                pass
            ctx.check(status == 0 and later.poll() is None
                      and app.file("playlist.dat").read_bytes() == wanted,
                      f"a start while the program ends runs after it, on the new list, and adds "
                      f"its file ({status}, {later.poll()})")
        finally:
            if later.poll() is None:
                os.killpg(later.pid, signal.SIGKILL)
            later.wait(timeout=10)


def signal_at_start_up(ctx, old):
    """SIGTERM while the start-up's error report waits (a zero-byte options.dat): the program
    ends with 0 and its window never shows."""
    with ctx.app() as app:
        app.file("options.dat").write_bytes(b"")
        app.file("playlist.dat").write_bytes(old)
        app.start()
        box = app.wait_window("Quavero", timeout=60)
        ctx.check(harness.geometry(box)[2] != CLIENT_WIDTH, "start-up reports options.dat")
        app.proc.send_signal(signal.SIGTERM)
        status, took = ended(app)
        ctx.check(status == 0 and not harness.find_windows("Quavero"),
                  f"SIGTERM while the start-up's report waits ends the program with 0, no "
                  f"window shown ({status}, {took:.2f} s)")
        ctx.check(app.file("playlist.dat").read_bytes() == old
                  and app.file("options.dat").read_bytes() == b"", "and nothing is written")


class SessionManager:
    """The journey's own X session manager (tests/e2e/session_manager.cpp)."""

    def __init__(self):
        tool = os.environ.get("QUAVERO_SESSION_MANAGER")
        if not tool:
            raise harness.Skip("QUAVERO_SESSION_MANAGER is not set (run through ctest)")
        self.proc = subprocess.Popen([tool], stdin=subprocess.PIPE, stdout=subprocess.PIPE,
                                     text=True)
        self.lines = queue.Queue()
        threading.Thread(target=self._read, daemon=True).start()
        self.address = self.wait("SESSION_MANAGER=")[len("SESSION_MANAGER="):]

    def _read(self):
        for line in self.proc.stdout:
            print(f"session manager: {line.strip()}", flush=True)
            self.lines.put(line.strip())

    def wait(self, start, timeout=30):
        """The next line that starts so; the lines before it are returned in self.seen."""
        self.seen = []
        deadline = time.monotonic() + timeout
        while True:
            try:
                line = self.lines.get(timeout=max(0.0, deadline - time.monotonic()))
            except queue.Empty:
                raise harness.HarnessError(f"the session manager never said {start!r}") from None
            if line.startswith(start):
                return line
            self.seen.append(line)

    def send(self, command):
        self.proc.stdin.write(command + "\n")
        self.proc.stdin.flush()

    def stop(self):
        self.proc.kill()
        self.proc.wait(timeout=10)


def log_out(ctx, old):
    manager = SessionManager()
    try:
        with ctx.app() as app:
            env = {"SESSION_MANAGER": manager.address,
                   "ICEAUTHORITY": str(app.tmp / "ICEauthority")}
            app.file("options.dat").write_bytes(b" 0 \r\n 0 \r\n 0 \r\n")
            app.file("playlist.dat").write_bytes(old)
            chosen = harness.make_sine_wav(app.tmp / "added.wav", seconds=1.0)
            app.start(env=env)
            manager.wait("registered")
            ctx.check("property RestartStyleHint 3" in manager.seen,
                      "the program asks the session manager not to start it again")
            main = app.wait_window("Quavero", timeout=60)
            # Tools, then up to its last item (the Options submenu), into it, Set Options.
            harness.menu(main, "alt+t", "Up", "Right", "Return")
            options = app.wait_window("Options")
            before = os.stat(app.file("options.dat"))
            add_item(app, main, chosen)
            manager.send("checkpoint")
            saved = manager.wait("saved")
            new = old + str(chosen).encode() + b"\r\n"
            ctx.check(saved == "saved 1" and "interact" not in manager.seen
                      and app.file("playlist.dat").read_bytes() == new,
                      "a checkpoint right after Add Item: the addition is written before the "
                      "program answers, and it asks nothing")
            ctx.check(app.proc.poll() is None and harness.find_windows("Options") == [options],
                      "and the program goes on")
            manager.send("end")
            saved = manager.wait("saved")
            status, took = ended(app)
            print(f"log-out: ended with {status} after {took:.2f} s", flush=True)
            ctx.check(saved == "saved 1" and status == 0 and "interact" not in manager.seen,
                      f"a log-out ends the program with 0, nothing asked ({status})")
            after = os.stat(app.file("options.dat"))
            ctx.check((after.st_ino, after.st_mtime_ns) == (before.st_ino, before.st_mtime_ns),
                      "the Options window's closing step did not run: options.dat untouched")
            ctx.check(app.file("playlist.dat").read_bytes() == new, "playlist.dat is whole")
    finally:
        manager.stop()


def test(ctx):
    # As a terminal's program has them, whatever this script was started with.
    for number in (signal.SIGTERM, signal.SIGHUP, signal.SIGINT):
        if signal.getsignal(number) == signal.SIG_IGN:
            signal.signal(number, signal.SIG_DFL)
    began = time.monotonic()
    old = long_list()
    print(f"the list: {len(old)} bytes, made in {time.monotonic() - began:.1f} s", flush=True)
    signal_after_add(ctx, old, signal.SIGTERM, with_question=False)
    signal_after_add(ctx, old, signal.SIGHUP, with_question=False)
    signal_after_add(ctx, old, signal.SIGINT, with_question=True)
    second_signal(ctx, old)
    start_while_ending(ctx, old)
    signal_at_start_up(ctx, old)
    log_out(ctx, old)


if __name__ == "__main__":
    harness.main(test)
