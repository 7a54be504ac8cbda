"""An extended M3U of a million entries handed over by a second start: every entry lands in
playlist.dat byte for byte and in the list, its first entry plays, and the window answers
the media controls' bus calls throughout (a call every 50 ms, each answered). How long it
takes is measured in bench/million_entry_list.py, not here.

python3 test_outside_playlist_million.py --binary PATH --assets DIR   (under ./test's services)
"""

import os
import subprocess

import harness
import outside

ENTRIES = 1_000_000
MPRIS = "org.mpris.MediaPlayer2.quavero"


def million_list(first):
    """The M3U's bytes and the playlist.dat they make: the first entry a real file, the
    others names of a typical length."""
    names = [os.fsencode(first)] + [
        f"/home/user/Music/Some Artist/Some Album/{i:07d} - A Track Title.mp3".encode()
        for i in range(1, ENTRIES)]
    m3u = b"#EXTM3U\n" + b"".join(b"#EXTINF:215,Some Artist - A Track Title\n" + n + b"\n"
                                  for n in names)
    return m3u, b"".join(n + b"\r\n" for n in names)


def test(ctx):
    tool = os.environ.get("QUAVERO_BUS_TOOL")
    if not tool:
        raise harness.Skip("QUAVERO_BUS_TOOL is not set (run through ctest)")
    env = {"XDG_RUNTIME_DIR": str(outside.private_runtime_dir())}
    with ctx.app() as app:
        app.file("options.dat").write_bytes(outside.OPTIONS_PLAY_AT_ONCE)
        first = outside.tone(app.tmp / "first of a million.wav", 440)
        m3u, wanted = million_list(first)
        lst = app.tmp / "a million.m3u"
        lst.write_bytes(m3u)
        app.start(env=env)
        main = app.wait_window("Quavero")
        harness.wait_until(lambda: MPRIS in harness.run(
            ["gdbus", "call", "--session", "--dest", "org.freedesktop.DBus", "--object-path",
             "/org/freedesktop/DBus", "--method", "org.freedesktop.DBus.ListNames"]), 15,
            what="the media controls on the bus")

        poll = subprocess.Popen([tool, "poll", MPRIS, "12"], stdout=subprocess.PIPE, text=True)
        try:
            status, _ = outside.start_again(app, str(lst), env=env, timeout=30)
            ctx.check(status == 0, "a second start hands the million-entry list over")
            ctx.check(outside.wait_hears(ctx, "million-first.wav", 440, timeout=30),
                      "its first entry plays")
            path = app.file("playlist.dat")
            try:
                harness.wait_until(lambda: path.exists() and path.stat().st_size == len(wanted),
                                   120, 0.2, "playlist.dat to hold the million entries")
            except harness.HarnessError:
                pass
            ctx.check(path.read_bytes() == wanted,
                      f"playlist.dat holds the {ENTRIES:,} entries in order, byte for byte")
        finally:
            out, _ = poll.communicate(timeout=60)
        answers = [line for line in out.splitlines() if line and not line.startswith("max")]
        print(f"bus calls during the hand-over: {len(answers)}, the slowest answer: "
              f"{out.splitlines()[-1] if out else 'none'}", flush=True)
        ctx.check(answers and not any(a.endswith("error") for a in answers),
                  f"the window answered each of the {len(answers)} bus calls meanwhile")
        ctx.check(harness.find_windows("Quavero") == [main], "one main window")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
