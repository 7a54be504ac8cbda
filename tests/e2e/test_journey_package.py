"""The Debian package, built by scripts/make-deb.sh, installed into this machine with apt-get
and run as an ordinary user made for the test: lintian finds no errors, the desktop entry and
the AppStream metainfo validate, the first start makes the user's data files in
~/.config/quavero and writes nothing under /usr, a file plays, a second start through the
installed desktop entry (gio launch) hands its file to the running program, `gio open` of an
M3U file hands the list to it (its entries join the playlist, the first opens), and removing
the package leaves nothing under /usr. The package is purged and the user removed on every way out.

Needs root (the test machine) or sudo without a password; skips otherwise.
python3 test_journey_package.py --binary PATH --assets DIR   (the package is built in
PATH's folder, in package/)
"""

import os
import re
import shutil
import signal
import stat
import subprocess
import sys
import tempfile
import time
from pathlib import Path

import harness
import installed

HEARD_DB = -40.0
TONE = 440
SECOND_TONE = 660
THIRD_TONE = 550
FORMATS = harness.media_types()
PLAYLISTS = harness.playlist_types()
# Caches that the desktop's package triggers rebuild for every package with such files.
TRIGGER_CACHES = ("mimeinfo.cache", "icon-theme.cache")


def check_package_file(ctx, deb):
    size = deb.stat().st_size
    print(f"package: {deb.name}, {size / 1024:.0f} KiB", flush=True)
    report = harness.run(["lintian", str(deb)], check=False, timeout=120)
    errors = [line for line in report.splitlines() if line.startswith("E:")]
    print("lintian:\n" + (report.strip() or "(nothing)"), flush=True)
    ctx.check(not errors, f"lintian finds no errors: {errors}")


def check_installed_files(ctx, pkg):
    files = set(pkg.files())
    program = Path("/usr/bin/quavero")
    ctx.check(str(program) in files and program.stat().st_mode & stat.S_IXOTH,
              "the program is /usr/bin/quavero")
    pictures = sorted(p.name for pattern in harness.ASSET_PATTERNS
                      for p in ctx.assets.glob(pattern))
    share = Path("/usr/share/quavero")
    wrong = [n for n in pictures if str(share / n) not in files
             or (share / n).read_bytes() != (ctx.assets / n).read_bytes()]
    ctx.check(pictures and not wrong,
              f"its {len(pictures)} pictures are in {share}, byte for byte (wrong: {wrong})")
    for path in ("/usr/share/applications/quavero.desktop",
                 "/usr/share/metainfo/quavero.metainfo.xml",
                 "/usr/share/icons/hicolor/48x48/apps/quavero.png",
                 "/usr/share/icons/hicolor/256x256/apps/quavero.png",
                 "/usr/share/icons/hicolor/scalable/apps/quavero.svg",
                 "/usr/share/doc/quavero/copyright", "/usr/share/doc/quavero/changelog.gz",
                 "/usr/share/man/man1/quavero.1.gz"):
        ctx.check(path in files and Path(path).is_file(), f"{path} is installed")
    # The playback module it loads with the first file, in the machine's multiarch folder.
    found = [f for f in files if re.fullmatch(r"/usr/lib/[^/]+-linux-gnu/quavero/" +
                                              re.escape(harness.PLAYBACK_MODULE), f)]
    ctx.check(len(found) == 1 and Path(found[0]).is_file(),
              f"its playback module is installed in /usr/lib/<multiarch>/quavero ({found})")
    strays = sorted(f for f in files if f not in ("", "/.", "/usr") and not f.startswith("/usr/"))
    ctx.check(not strays, f"nothing outside /usr: {strays}")

    entry = Path("/usr/share/applications/quavero.desktop")
    verdict = harness.run(["desktop-file-validate", str(entry)], check=False)
    ctx.check(verdict.strip() == "", f"desktop-file-validate accepts it: {verdict.strip()!r}")
    text = entry.read_text()
    ctx.check(re.search(r"^Exec=quavero %U$", text, re.M), "its Exec is `quavero %U`")
    declared = re.search(r"^MimeType=(.*)$", text, re.M).group(1).split(";")
    missing = [t for t in FORMATS + PLAYLISTS if t not in declared]
    ctx.check(not missing, f"it declares every format's and playlist file's MIME type "
              f"(missing {missing})")
    listed = re.findall(r"<mediatype>(.*?)</mediatype>",
                        Path("/usr/share/metainfo/quavero.metainfo.xml").read_text())
    ctx.check(listed == FORMATS + PLAYLISTS, f"the metainfo lists the same MIME types ({listed})")
    done = harness.run(["appstreamcli", "validate", "--no-net",
                        "/usr/share/metainfo/quavero.metainfo.xml"], check=False)
    ctx.check("Validation was successful" in done, f"appstreamcli validates the metainfo: {done}")
    cache = Path("/usr/share/applications/mimeinfo.cache")
    if cache.exists():
        ctx.check(re.search(r"^audio/flac=.*quavero\.desktop", cache.read_text(), re.M),
                  "the desktop database names it for FLAC files")
        ctx.check(re.search(r"^audio/x-mpegurl=.*quavero\.desktop", cache.read_text(), re.M),
                  "and for M3U playlists")
    return files


def first_heard(ctx, timeout):
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        path = harness.record(0.3, ctx.artifacts / "package-waiting.wav")
        if max(harness.rms_db(path)) > HEARD_DB:
            return True
    return False


def as_user(user, program, *argv):
    """argv as a command run as the user with the program's environment alone (its display,
    sound server and session bus)."""
    return [*user.root, "runuser", "-u", user.name, "--", "env", "-i",
            *[f"{k}={v}" for k, v in program.environ.items()], *argv]


def playerctl_as(user, program, *args):
    """playerctl run as the user on the program's session bus; its output."""
    done = subprocess.run(as_user(user, program, "playerctl", "-p", "quavero", *args),
                          capture_output=True, text=True, timeout=15)
    return done.stdout.strip()


def wait_opened(user, program, path, what):
    """Waits a while for the media controls to name path as the open file; the sound tells
    whether it plays."""
    try:
        harness.wait_until(lambda: playerctl_as(user, program, "metadata", "xesam:url") ==
                           path.as_uri(), 15, what=what)
    except harness.HarnessError:
        pass


def check_plays(ctx, main, tone, recording, what):
    """Play (F2) in the main window: the tone is heard within 10 s, recorded for a second
    into recording among the artefacts."""
    harness.key(main, "F2")
    heard = first_heard(ctx, 10)
    path = harness.record(1.0, ctx.artifacts / recording)
    freq = harness.rough_frequency(path, 1) if heard else 0
    ctx.check(heard and abs(freq - tone) < 0.12 * tone, f"{what} ({freq} Hz heard)")


def quavero_processes(user):
    """The user's processes running the installed program."""
    def runs_it(pid):
        try:
            return os.readlink(f"/proc/{pid}/exe") == "/usr/bin/quavero"
        except OSError:
            return False
    return sorted(p for p in user.processes() if runs_it(p))


def open_playlist_file(ctx, user, program, main, media, playlist, running):
    """`gio open` of an M3U, as the file manager opens it: the desktop's handler of the
    playlist type is the installed program, which takes it over: its entries join the
    playlist and the first opens."""
    lst = media.parent / "mix.m3u"
    third = media.parent / "third.wav"
    done = subprocess.run(as_user(user, program, "gio", "open", str(lst)),
                          stdout=subprocess.DEVNULL, stderr=subprocess.PIPE, text=True,
                          timeout=30)
    ctx.check(done.returncode == 0, f"gio open of an M3U file ({done.stderr.strip()})")
    wanted = str(media).encode() + b"\r\n" + str(third).encode() + b"\r\n"
    harness.wait_file_bytes(playlist, wanted, read=user.read_bytes, timeout=20)
    ctx.check(user.read_bytes(playlist) == wanted,
              f"the list's new entry joins {playlist}: {user.read_bytes(playlist)!r}")
    wait_opened(user, program, third, "the list's first entry to open")
    check_plays(ctx, main, THIRD_TONE, "package-playlist-file.wav",
                "the running program opened the list's first entry")
    ctx.check(quavero_processes(user) == running, f"still one program ({running})")


def run_as_user(ctx, user, media, second):
    config = user.home / ".config/quavero"
    runtime = Path(tempfile.mkdtemp(prefix="quavero-runtime-"))
    harness.run([*user.root, "chown", f"{user.name}:", str(runtime)])
    # What a desktop session gives its programs: the display, the sound server, a session bus.
    env = {"DISPLAY": os.environ["DISPLAY"], "PULSE_SERVER": os.environ["PULSE_SERVER"],
           "XDG_RUNTIME_DIR": str(runtime), "QT_QPA_PLATFORM": "xcb",
           "DBUS_SESSION_BUS_ADDRESS": user.session_bus()}
    found = harness.run([*user.root, "runuser", "-u", user.name, "--", "sh", "-lc",
                         "command -v quavero"], check=False).strip()
    ctx.check(found == "/usr/bin/quavero", f"the user's PATH finds it ({found!r})")
    log = ctx.artifacts / "package-program.log"
    try:
        with installed.UserProgram(user, ["/usr/bin/quavero"], env, log) as program:
            main = program.wait_window("Quavero")
            options = config / "options.dat"
            harness.wait_file_bytes(options, b" 0 \r\n 0 \r\n 0 \r\n", read=user.read_bytes)
            ctx.check(user.read_bytes(options) == b" 0 \r\n 0 \r\n 0 \r\n",
                      f"the first start writes {options} with the three flags off")
            uid, mode = user.owner_and_mode(config)
            ctx.check(uid == user.uid and mode == 0o700,
                      f"{config} is the user's own, mode {oct(mode)}")
            names = user.names_in(config)
            ctx.check(names == ["options.dat"], f"it holds options.dat alone: {names}")
            pid = harness.run(["xdotool", "getwindowpid", str(main)]).strip()
            owner = re.search(r"^Uid:\s+(\d+)", Path(f"/proc/{pid}/status").read_text(), re.M)
            ctx.check(int(owner.group(1)) == user.uid, f"the window is the test user's ({pid})")

            harness.key(main, "ctrl+o")
            harness.choose_file(program, "Select Media File", media)
            check_plays(ctx, main, TONE, "package-playing.wav", "the opened file plays")
            harness.key(main, "ctrl+a")
            playlist = config / "playlist.dat"
            harness.wait_file_bytes(playlist, str(media).encode() + b"\r\n",
                                    read=user.read_bytes)
            ctx.check(user.read_bytes(playlist) == str(media).encode() + b"\r\n",
                      f"Add Currently Playing Track writes {playlist}")

            # A second start through the installed desktop entry hands its file over.
            running = quavero_processes(user)
            done = subprocess.run(
                as_user(user, program, "gio", "launch",
                        "/usr/share/applications/quavero.desktop", str(second)),
                stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL, timeout=30)
            ctx.check(done.returncode == 0, "gio launch of the installed entry")
            wait_opened(user, program, second, "the handed-over file to open")
            check_plays(ctx, main, SECOND_TONE, "package-handed-over.wav",
                        "the running program opened the handed-over file")
            ctx.check(quavero_processes(user) == running, f"one program ({running})")
            ctx.check(harness.find_windows("Quavero") == [main], "one main window")
            open_playlist_file(ctx, user, program, main, media, playlist, running)
    finally:
        harness.run([*user.root, "rm", "-rf", str(runtime)], check=False)


def test(ctx):
    installed.privileged()
    started = time.monotonic()
    deb = installed.build_package(ctx.binary.parent / "package")
    print(f"package built in {time.monotonic() - started:.1f} s", flush=True)
    check_package_file(ctx, deb)

    media_dir = Path(tempfile.mkdtemp(prefix="quavero-package-"))
    os.chmod(media_dir, 0o755)
    media = harness.make_sine_wav(media_dir / "a tone.wav", seconds=20, freq=TONE)
    second = harness.make_sine_wav(media_dir / "zweites Lied é.wav", seconds=20,
                                   freq=SECOND_TONE)
    third = harness.make_sine_wav(media_dir / "third.wav", seconds=20, freq=THIRD_TONE)
    # A playlist file as another player writes it: relative entries, one already in the list.
    (media_dir / "mix.m3u").write_bytes(b"#EXTM3U\n#EXTINF:20,Third\nthird.wav\n"
                                        b"#EXTINF:20,A tone\na tone.wav\n")
    for made in (media, second, third, media_dir / "mix.m3u"):
        os.chmod(made, 0o644)
    before = installed.listing("/usr")
    try:
        with installed.InstalledPackage(deb) as pkg:
            files = check_installed_files(ctx, pkg)
            with_package = installed.listing("/usr")
            with installed.TestUser() as user:
                run_as_user(ctx, user, media, second)
            changed = installed.differences(with_package, installed.listing("/usr"))
            ctx.check(not changed, f"running it wrote nothing under /usr: {changed[:10]}")

            pkg.remove()
            ctx.check(not installed.package_installed(), "apt-get remove removes it")
            left = [p for p in installed.listing("/usr").keys() - before.keys()
                    if os.path.basename(p) not in TRIGGER_CACHES]
            ctx.check(not left, f"nothing of it is left under /usr: {sorted(left)[:10]}")
            leftover = [f for f in files if f.startswith("/usr/share/quavero")
                        or "/quavero/" in f or f == "/usr/bin/quavero"]
            ctx.check(not any(os.path.exists(f) for f in leftover),
                      "its program, modules and pictures are gone")
    finally:
        shutil.rmtree(media_dir, ignore_errors=True)


if __name__ == "__main__":
    # Stopped from outside (ctest's timeout): still purge the package and remove the user.
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    harness.main(test, services=("x", "sound"))
