"""Playlist files of other players through the entrances from outside, read back from
playlist.dat byte for byte and from the list the window shows (over AT-SPI): an M3U on the
command line with relative, absolute, file://, non-UTF-8 and http:// entries adds its files in
order and plays its first (auto-play on); a PLS handed over by a second start adds in the
order of its numbers and opens its File1; an XSPF dropped on the playlist adds its locations
(escapes and entities decoded) and opens nothing; a malformed XSPF brings one report naming
the file and the line, and adds nothing.

python3 test_outside_playlists.py --binary PATH --assets DIR   (under ./test's services)
"""

import os
import urllib.parse

import gapless_player
import harness
import outside
import test_accessibility


def uri(path):
    return "file://" + urllib.parse.quote(os.fsencode(str(path)))


def raw(path):
    return os.fsencode(str(path))


class Window:
    """The program's windows as AT-SPI shows them."""

    def __init__(self, pyatspi):
        self.pyatspi = pyatspi
        self.program = harness.wait_until(lambda: test_accessibility.find_app(pyatspi), 15,
                                          what="the program on the accessibility bus")

    def _list(self, frame):
        for acc in test_accessibility.descendants(frame):
            if acc.getRole() == self.pyatspi.ROLE_LIST and acc.name == "Playlist":
                return acc
        return None

    def rows(self):
        """The rows of the playlist as the window shows them."""
        frame = harness.wait_until(lambda: test_accessibility.main_frame(self.program), 10,
                                   what="the main window over AT-SPI")
        found = self._list(frame)
        return [found.getChildAtIndex(i).name for i in range(found.childCount)]

    def box_text(self):
        """The labels of the windows other than the main one."""
        words = []
        for i in range(self.program.childCount):
            frame = self.program.getChildAtIndex(i)
            if frame is None or self._list(frame) is not None:
                continue
            words += [acc.name for acc in test_accessibility.descendants(frame)
                      if acc.getRole() == self.pyatspi.ROLE_LABEL and acc.name]
        return "\n".join(words)


def shown(paths):
    """The rows paths make: a byte that is no UTF-8 shows as the replacement character."""
    return [p.decode("utf-8", "replace") for p in paths]


def test(ctx):
    pyatspi = gapless_player.pyatspi_or_skip()
    env = {"XDG_RUNTIME_DIR": str(outside.private_runtime_dir()), **gapless_player.A11Y_ENV}
    with test_accessibility.AccessibilityBus(), ctx.app() as app:
        app.file("options.dat").write_bytes(outside.OPTIONS_PLAY_AT_ONCE)
        music = app.tmp / "music"
        songs, lists = music / "songs", music / "lists"
        songs.mkdir(parents=True)
        lists.mkdir()
        one = outside.tone(songs / "one é.wav", 440)
        two = outside.tone(songs / "two.wav", 660)
        three = outside.tone(music / "three & more.wav", 550)
        odd = outside.tone(songs / os.fsdecode(b"\xe9t\xe9.wav"), 880)
        four = outside.tone(songs / "four.wav", 330, seconds=2)
        five = outside.tone(songs / "five #5.wav", 770, seconds=2)
        six = outside.tone(songs / "six é.wav", 990, seconds=2)

        def lines():
            return outside.playlist_lines(app) or []

        def kept(paths):
            """playlist.dat holds exactly these paths, each with CR LF."""
            try:
                harness.wait_until(lambda: lines() == paths, 10, what="playlist.dat")
            except harness.HarnessError:
                pass
            return app.file("playlist.dat").read_bytes() == b"".join(p + b"\r\n" for p in paths)

        # On the command line: relative to the list's folder, absolute, a file:// address, a
        # Latin-1 name as its bytes; the web address is left out and said.
        m3u = lists / "mix.m3u"
        m3u.write_bytes(b"#EXTM3U\r\n#EXTINF:30,One\r\n../songs/one \xc3\xa9.wav\r\n" +
                        raw(two) + b"\r\n" + uri(three).encode() + b"\r\n#EXTINF:-1,Radio\r\n"
                        b"http://radio.example/live\r\n../songs/\xe9t\xe9.wav\r\n")
        app.start(str(m3u), env=env)
        main = app.wait_window("Quavero")
        window = Window(pyatspi)
        ctx.check(outside.wait_hears(ctx, "list-m3u-first.wav", 440),
                  "the M3U's first entry opens and plays (auto-play on)")
        rows = [raw(one), raw(two), raw(three), raw(odd)]
        ctx.check(kept(rows), f"playlist.dat holds the M3U's four files in order: {lines()}")
        ctx.check(window.rows() == shown(rows), f"and the window shows them: {window.rows()}")
        said = f"{m3u}: 1 entry left out, naming no local file (the first, line 7: " \
               "http://radio.example/live)"
        ctx.check(said in app.output(), f"the web address is left out and said: {app.output()}")

        # Handed over by a second start: File1 before File2 whatever their lines.
        pls = lists / "more.pls"
        pls.write_bytes(b"[playlist]\r\nNumberOfEntries=2\r\nFile2=../songs/four.wav\r\n"
                        b"Title2=Four\r\nFile1=" + uri(two).encode() + b"\r\nVersion=2\r\n")
        status, _ = outside.start_again(app, str(pls), env=env)
        ctx.check(status == 0 and outside.wait_hears(ctx, "list-pls-first.wav", 660),
                  "a PLS handed over opens its File1")
        rows.append(raw(four))
        ctx.check(kept(rows), f"and adds File2 after the files already there: {lines()}")
        ctx.check(window.rows() == shown(rows), f"the window shows them: {window.rows()}")

        xspf = lists / "dropped.xspf"
        xspf.write_text(
            '<?xml version="1.0" encoding="UTF-8"?>\n'
            '<playlist version="1" xmlns="http://xspf.org/ns/0/">\n'
            "  <title>Five &amp; six</title>\n  <trackList>\n"
            f"    <track><location>{uri(five)}</location></track>\n"
            "    <track><location>../three%20&amp;%20more.wav</location></track>\n"
            "    <track><location>../songs/six%20%C3%A9.wav</location></track>\n"
            "    <track><location>https://example.com/x.mp3</location></track>\n"
            "  </trackList>\n</playlist>\n")
        rows += [raw(five), raw(six)]
        if os.environ.get("QUAVERO_DRAG_SOURCE"):
            import test_outside_drop
            test_outside_drop.drag(ctx, [xspf], main, test_outside_drop.ON_PLAYLIST,
                                   lambda: lines() == rows)
            how = "dropped on the playlist"
        else:
            outside.start_again(app, str(xspf), env=env)
            how = "handed over"
        ctx.check(kept(rows), f"an XSPF {how} adds its new files in order: {lines()}")
        ctx.check(window.rows() == shown(rows), f"the window shows them: {window.rows()}")
        if how.startswith("dropped"):
            ctx.check(outside.hears(ctx, "list-xspf-dropped.wav", 660),
                      "and the file that plays plays on")

        # Malformed: one report naming the file and the line; nothing changes.
        bad = lists / "bad.xspf"
        bad.write_text('<playlist xmlns="http://xspf.org/ns/0/">\n<trackList>\n'
                       f"<track><location>{uri(one)}</location>\n</trackList>\n</playlist>\n")
        before = app.file("playlist.dat").read_bytes()
        status, _ = outside.start_again(app, str(bad), env=env)
        box = harness.wait_other_window(app, "Quavero", [main])
        harness.shoot(ctx, "outside-playlist-malformed.png", box, docs=False)
        text = harness.wait_until(window.box_text, 10, what="the report's text")
        ctx.check(f"Invalid file format: {bad}, line 4: </trackList> where <track> is open"
                  in text and "Error Number: 321" in text,
                  f"a malformed XSPF is reported with its file and line: {text!r}")
        harness.key(box, "Return")
        harness.wait_window_gone(box)
        ctx.check(app.file("playlist.dat").read_bytes() == before and window.rows() == shown(rows),
                  "and adds nothing")
        ctx.check(outside.hears(ctx, "list-after-malformed.wav", 660), "the tone plays on")
        ctx.check(harness.find_windows("Quavero") == [main], "one main window")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
