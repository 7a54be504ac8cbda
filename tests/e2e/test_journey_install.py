"""`cmake --install` into a fresh prefix gives a self-contained AppFolder: the program with
every picture beside it, a desktop entry that desktop-file-validate accepts and whose Exec is
the installed program, and the icon it names. The installed program, started from another
folder, opens its window and keeps its files beside itself.

python3 test_journey_install.py --binary PATH --assets DIR   (PATH inside its build folder)
"""

import os
import re
import shlex
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import harness


def test(ctx):
    build = ctx.binary.parent
    prefix = Path(tempfile.mkdtemp(prefix="quavero-install-")) / "Quavero folder"
    target = Path("/opt/quavero-e2e-" + prefix.parent.name + "/Quavero folder")
    try:
        harness.run(["cmake", "--install", str(build), "--prefix", str(prefix)], timeout=120)
        program = prefix / "quavero"
        ctx.check(program.is_file() and program.stat().st_mode & 0o111, "the program is installed")
        module = prefix / harness.PLAYBACK_MODULE
        ctx.check(module.is_file() and module.read_bytes() ==
                  (build / harness.PLAYBACK_MODULE).read_bytes(),
                  "its playback module lies beside it")
        pictures = sorted(p.name for pattern in harness.ASSET_PATTERNS
                          for p in ctx.assets.glob(pattern))
        missing = [name for name in pictures
                   if not (prefix / name).is_file()
                   or (prefix / name).read_bytes() != (ctx.assets / name).read_bytes()]
        ctx.check(pictures and not missing,
                  f"all {len(pictures)} pictures lie beside it, byte for byte (missing {missing})")

        entry = prefix / "share/applications/quavero.desktop"
        ctx.check(entry.is_file(), "a desktop entry is installed")
        if entry.is_file():
            done = harness.run(["desktop-file-validate", str(entry)], check=False)
            ctx.check(done.strip() == "", f"desktop-file-validate accepts it: {done.strip()!r}")
            text = entry.read_text()
            declared = re.search(r"^MimeType=(.*)$", text, re.M).group(1).split(";")
            ctx.check(declared == harness.media_types() + harness.playlist_types() + [""],
                      f"it declares the MIME types of every format it plays and of the "
                      f"playlist files it takes ({declared})")
            exec_line = re.search(r"^Exec=(.*)$", text, re.M).group(1)
            ctx.check(shlex.split(exec_line) == [str(program), "%U"],
                      f"its Exec is the installed program, quoted, given the files ({exec_line})")
            icon = re.search(r"^Icon=(.*)$", text, re.M).group(1)
            icons = list((prefix / "share/icons/hicolor").glob(f"*/apps/{icon}.*"))
            ctx.check(len(icons) >= 1, f"the icon {icon} it names is installed: {icons}")

        # Staged below DESTDIR (as a packager does): every file lands there, the entry too,
        # and its Exec names the program where it will run.
        stage = prefix.parent / "stage"
        done = subprocess.run(["cmake", "--install", str(build), "--prefix", str(target)],
                              env=dict(os.environ, DESTDIR=str(stage)), capture_output=True,
                              text=True, timeout=120)
        staged = stage / target.relative_to("/") / "share/applications/quavero.desktop"
        ctx.check(done.returncode == 0 and staged.is_file() and not target.exists(),
                  f"with DESTDIR everything lands below it ({done.stderr.strip()})")
        if staged.is_file():
            exec_line = re.search(r"^Exec=(.*)$", staged.read_text(), re.M).group(1)
            ctx.check(shlex.split(exec_line) == [str(target / "quavero"), "%U"],
                      f"the staged entry's Exec is the final place ({exec_line})")

        # Run it from elsewhere, as the desktop entry does; its files appear beside it.
        if not os.environ.get("DISPLAY"):
            print("no X server: the installed program is not started", flush=True)
            return
        app = harness.App(program, ctx.assets, ctx.artifacts, "install")
        shutil.rmtree(app.folder)
        app.folder, app.exe = prefix, program
        with app:
            app.start()
            main = app.wait_window("Quavero")
            harness.wait_until((prefix / "options.dat").exists, 5, what="options.dat")
            ctx.check((prefix / "options.dat").read_bytes() == b" 0 \r\n 0 \r\n 0 \r\n",
                      "the installed program writes options.dat into its own folder")
            time.sleep(0.3)   # a quiet time: an error box would follow the window at once
            ctx.check(harness.find_windows("Quavero") == [main], "it starts without an error")
    finally:
        shutil.rmtree(prefix.parent, ignore_errors=True)
        if target.parent.exists():   # only if an install wrote past DESTDIR
            shutil.rmtree(target.parent, ignore_errors=True)


if __name__ == "__main__":
    harness.main(test, services=())
