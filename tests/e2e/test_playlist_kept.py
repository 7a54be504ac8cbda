"""A playlist.dat that start-up could not read (over the read limit, a FIFO) is never saved
over: the start-up reports it, the command line's files, Add Item and Remove Item then write a
new playlist.dat, and the old one is still there, the very same file, as playlist.dat.unread.

python3 test_playlist_kept.py --binary PATH --assets DIR
"""

import os

import harness

CLIENT_WIDTH = 529
CLIENT_HEIGHT = 198
LIST_FIRST_ROW = (304 + 60, 32 + 9)
READ_LIMIT = 256 * 1024 * 1024


def regular_bytes(path):
    """The file's bytes; None while it is no regular file (opening a FIFO would block)."""
    return path.read_bytes() if path.is_file() and not path.is_symlink() else None


def playlist_menu(main, ups):
    # File, then left round to Help, Tools and Playlist; its items walked up from the last.
    harness.menu(main, "alt+f")
    harness.submenu(main, "Left", "Left", "Left")
    harness.key(main, *(["Up"] * ups), "Return")


def journey(ctx, name, make):
    with ctx.app() as app:
        app.file("options.dat").write_bytes(b" 0 \r\n 0 \r\n 0 \r\n")
        played = harness.make_sine_wav(app.tmp / "played.wav", seconds=1.0)
        handed = harness.make_sine_wav(app.tmp / "handed, over.wav", seconds=1.0)
        chosen = harness.make_sine_wav(app.tmp / "chosen.wav", seconds=1.0)
        path = app.file("playlist.dat")
        make(path)
        before = os.lstat(path)

        app.start(str(played), str(handed))
        box = app.wait_window("Quavero", timeout=10)
        ctx.check(harness.geometry(box)[2] != CLIENT_WIDTH, f"{name}: start-up reports the file")
        harness.key(box, "Return")
        harness.wait_window_gone(box)
        main = harness.wait_until(
            lambda: next((w for w in harness.find_windows("Quavero")
                          if harness.geometry(w)[2] == CLIENT_WIDTH), None),
            10, what="the main window")

        # The command line: the first file opened, the other added and saved.
        harness.wait_file_bytes(path, f"{handed}\r\n".encode(), read=regular_bytes)
        ctx.check(regular_bytes(path) == f"{handed}\r\n".encode(),
                  f"{name}: the command line's file is saved in a new playlist.dat")
        playlist_menu(main, 3)
        harness.choose_file(app, "Select Media File", chosen)
        harness.wait_file_bytes(path, f"{handed}\r\n{chosen}\r\n".encode())
        top = harness.geometry(main)[3] - CLIENT_HEIGHT
        harness.click(main, LIST_FIRST_ROW[0], top + LIST_FIRST_ROW[1])
        harness.wait_painted(main)
        playlist_menu(main, 1)
        harness.wait_file_bytes(path, f"{chosen}\r\n".encode())
        ctx.check(path.read_bytes() == f"{chosen}\r\n".encode(),
                  f"{name}: Add Item and Remove Item write playlist.dat: {path.read_bytes()!r}")

        kept = app.file("playlist.dat.unread")
        now = os.lstat(kept) if os.path.lexists(kept) else None
        ctx.check(now is not None and (now.st_ino, now.st_mode, now.st_size) ==
                  (before.st_ino, before.st_mode, before.st_size),
                  f"{name}: the old playlist.dat is kept whole as playlist.dat.unread")
        ctx.check(not os.path.lexists(app.file("playlist.dat.unread-2")),
                  f"{name}: kept once, by the first save")
        app.check_alive()


def test(ctx):
    def over_limit(path):
        with open(path, "wb") as f:
            f.write(b"/music/old.mp3\r\n")
            f.truncate(READ_LIMIT + 1)   # sparse: a size, no disk space

    def fifo(path):
        os.mkfifo(path)

    journey(ctx, "over-the-limit", over_limit)
    journey(ctx, "fifo", fifo)


if __name__ == "__main__":
    harness.main(test)
