"""The media controls show the playing track's picture and its numbers, album artist and
genres: playerctl reads mpris:artUrl as a file:// address of a file that holds exactly the
picture embedded in a FLAC (the front cover of two), an MP3 (ID3 APIC) and an Ogg Vorbis
(METADATA_BLOCK_PICTURE), kept once in $XDG_CACHE_HOME/quavero, or the cover.jpg beside a
WAV, and announces it as it arrives. A file without a picture, with a cut-off one or with
one of 20 MB gives none, and nothing of those reaches the cache.

python3 test_cover_art.py --binary PATH --assets DIR
"""

import os
import stat
import subprocess
from urllib.parse import unquote, urlparse

import harness
import tagged_media as tm


def playerctl(*args):
    done = subprocess.run(["playerctl", "-p", "quavero", *args], capture_output=True,
                          text=True, timeout=15)
    return done.stdout.strip() if done.returncode == 0 else ""


def open_track(path, number):
    """Opens the file as the media controls do and waits for its details to arrive (each
    test file has a track number of its own)."""
    playerctl("open", path.as_uri())
    harness.wait_until(lambda: playerctl("metadata", "xesam:trackNumber") == str(number), 15,
                       what=f"track number {number} of {path.name}")
    return playerctl("metadata", "mpris:artUrl")


def path_of(url):
    parts = urlparse(url)
    return unquote(parts.path) if parts.scheme == "file" and not parts.netloc else None


def cached(folder):
    return sorted(p.name for p in folder.iterdir()) if folder.is_dir() else []


def test(ctx):
    with ctx.app() as app:
        tmp = app.tmp
        cache = tmp / "cache" / "quavero"
        png = tm.png(rgb=(200, 40, 40))
        other_png = tm.png(width=5, height=3, rgb=(10, 200, 30))
        jpeg = tm.jpeg(tmp / "cover.jpeg.tmp")
        folders = {}
        for name in ("flac", "mp3", "ogg", "wav", "none", "cut", "huge"):
            folders[name] = tmp / name
            folders[name].mkdir()
        # A JPEG of another kind first: the front cover is what the file says it is.
        flac = tm.flac(folders["flac"] / "a.flac", pictures=[
            (jpeg, "image/jpeg", tm.OTHER), (png, "image/png", tm.FRONT_COVER)],
            tags={"track-number": 1, "album-artist": "Flac Band", "genre": "Rock"})
        mp3 = tm.mp3(folders["mp3"] / "b.mp3", pictures=[(jpeg, "image/jpeg", tm.FRONT_COVER)],
                     texts={"TIT2": "Bee", "TRCK": "2/12", "TPOS": "3/4", "TPE2": "Mp3 Band",
                            "TCON": "Jazz"})
        ogg = tm.ogg_vorbis(folders["ogg"] / "c.ogg",
                            pictures=[(other_png, "image/png", tm.FRONT_COVER)],
                            tags={"track-number": 3, "genre": "Pop"})
        wav = harness.make_sine_wav(folders["wav"] / "d.wav", seconds=3)
        beside = folders["wav"] / "cover.jpg"
        beside.write_bytes(jpeg)
        plain = tm.mp3(folders["none"] / "e.mp3", texts={"TRCK": "5"})
        cut = tm.mp3(folders["cut"] / "f.mp3", pictures=[(png[:-20], "image/png",
                                                         tm.FRONT_COVER)], texts={"TRCK": "6"})
        huge_png = tm.png(padding=20_000_000)
        huge = tm.mp3(folders["huge"] / "g.mp3", pictures=[(huge_png, "image/png",
                                                          tm.FRONT_COVER)], texts={"TRCK": "7"})

        app.file("options.dat").write_bytes(b"0\r\n0\r\n0\r\n")  # no lyrics question
        app.start(env={"XDG_CACHE_HOME": str(tmp / "cache")})
        app.wait_window("Quavero")
        harness.wait_until(lambda: "quavero" in playerctl("-l").split(), 10,
                           what="quavero on the bus")

        # What a media panel hears: the Metadata announced again once the details arrive.
        heard = tmp / "monitor.txt"
        with open(heard, "w") as out:
            monitor = subprocess.Popen(
                ["dbus-monitor", "--session", "type='signal',path='/org/mpris/MediaPlayer2',"
                 "interface='org.freedesktop.DBus.Properties'"], stdout=out,
                stderr=subprocess.STDOUT)
        harness.wait_until(lambda: "NameLost" in heard.read_text(), 10, what="dbus-monitor")

        # The WAV has no tags: its picture beside it is the sign its details arrived.
        playerctl("open", wav.as_uri())
        url = harness.wait_until(lambda: playerctl("metadata", "mpris:artUrl"), 15,
                                 what="the WAV's picture")
        ctx.check(url == beside.as_uri(), f"the WAV gives the cover.jpg beside it ({url})")
        ctx.check(cached(cache) == [], "a picture beside the file is not copied")
        try:
            harness.wait_until(lambda: "mpris:artUrl" in heard.read_text(), 10,
                               what="the announcement")
        except harness.HarnessError:
            pass  # checked below
        ctx.check(f'string "{beside.as_uri()}"' in heard.read_text(),
                  "PropertiesChanged announces the picture")
        monitor.kill()
        monitor.wait(timeout=5)

        inodes = {}
        for path, number, picture in ((flac, 1, png), (mp3, 2, jpeg), (ogg, 3, other_png)):
            url = open_track(path, number)
            kept = path_of(url)
            inodes[path] = (url, os.stat(kept).st_ino if kept else None)
            ok = kept is not None and os.path.dirname(kept) == str(cache)
            ctx.check(ok, f"{path.name}: artUrl {url!r} names a file in the cache folder")
            if ok:
                ctx.check(open(kept, "rb").read() == picture,
                          f"{path.name}: the file holds the embedded picture's bytes exactly "
                          f"({len(picture)})")
        ctx.check(stat.S_IMODE(cache.stat().st_mode) == 0o700,
                  "the cache folder is the user's alone")
        ctx.check(playerctl("metadata", "xesam:genre") == "Pop", "Ogg: the genre")

        # The MP3's numbers and names from its ID3 frames.
        open_track(plain, 5)  # away and back: the details are read afresh
        open_track(mp3, 2)
        for key, want in (("xesam:trackNumber", "2"), ("xesam:discNumber", "3"),
                          ("xesam:albumArtist", "Mp3 Band"), ("xesam:genre", "Jazz"),
                          ("xesam:title", "Bee")):
            got = playerctl("metadata", key)
            ctx.check(got == want, f"MP3: {key} is {want!r} ({got!r})")
        kept = cached(cache)
        ctx.check(len(kept) == 3, f"three pictures kept, each once ({kept})")
        url = open_track(flac, 1)
        again = (url, os.stat(path_of(url)).st_ino if path_of(url) else None)
        ctx.check(again == inodes[flac] and cached(cache) == kept
                  and playerctl("metadata", "xesam:albumArtist") == "Flac Band",
                  "the FLAC again: the same file, not written anew")

        for path, number, what in ((plain, 5, "without a picture"),
                                   (cut, 6, "with a cut-off picture"),
                                   (huge, 7, "with a 20 MB picture")):
            url = open_track(path, number)
            ctx.check(url == "", f"a file {what}: no artUrl ({url!r})")
            ctx.check(cached(cache) == kept, f"a file {what}: nothing added to the cache")
        app.check_alive()


if __name__ == "__main__":
    harness.main(test, services=("x", "sound", "bus"))
