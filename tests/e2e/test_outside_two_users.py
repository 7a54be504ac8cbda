"""Another local user against the single instance, run through setpriv: on the user's own
session bus, on a bus both users can reach, and without a bus (the runtime folder another
user's, or unset with the other user's files in /tmp, the AppFolder locked by the other
user). The other user can neither hand files over, nor receive the paths of a start, nor delay
it by more than a moment.

python3 test_outside_two_users.py --binary PATH --assets DIR   (as root, under ./test's services)
"""

import fcntl
import hashlib
import os
import pwd
import shutil
import subprocess
import tempfile
import time
from pathlib import Path

import harness
import installed
import outside

NO_BUS = "unix:path=/nonexistent/quavero-no-bus"
INSTANCE = ["--object-path", "/org/quavero/Quavero", "--method",
            "org.quavero.Quavero.Instance.Open"]
SHARED_BUS = """<!DOCTYPE busconfig PUBLIC "-//freedesktop//DTD D-BUS Bus Configuration 1.0//EN"
 "http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd">
<busconfig>
  <type>session</type>
  <listen>unix:path={socket}</listen>
  <auth>EXTERNAL</auth>
  <policy context="default">
    <allow user="*"/>
    <allow send_destination="*" eavesdrop="true"/>
    <allow eavesdrop="true"/>
    <allow own="*"/>
  </policy>
</busconfig>
"""


def as_user(user, *cmd, **kw):
    """The command run as the other user, without any of root's groups."""
    entry = pwd.getpwnam(user.name)
    return subprocess.run(["setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}",
                           "--clear-groups", "env", f"HOME={entry.pw_dir}", *cmd],
                          capture_output=True, text=True, timeout=kw.get("timeout", 20))


def shared_bus(folder):
    """A session bus that every user may connect to; (address, pid)."""
    socket = folder / "bus"
    config = folder / "bus.conf"
    config.write_text(SHARED_BUS.format(socket=socket))
    out = harness.run(["dbus-daemon", f"--config-file={config}", "--fork",
                       "--print-address=1", "--print-pid=1"]).split()
    return out[0], int(out[1])


def started_within(app, *args, env):
    """Starts the program; the seconds until its main window shows."""
    began = time.monotonic()
    app.start(*args, env=env)
    main = app.wait_window("Quavero")
    return main, time.monotonic() - began


def old_endpoint_name(folder):
    """The name the former socket endpoint took in /tmp for root and this folder."""
    digest = hashlib.sha256(str(folder.resolve()).encode()).hexdigest()[:16]
    return f"quavero-0-{digest}"


def own_bus(ctx, user, app, music):
    env = {"XDG_RUNTIME_DIR": str(outside.private_runtime_dir())}
    main, _ = started_within(app, env=env)
    names = outside.instance_names()
    ctx.check(len(names) == 1, f"the program holds its name on the bus: {names}")
    done = as_user(user, "gdbus", "call", "--address", os.environ["DBUS_SESSION_BUS_ADDRESS"],
                   "--dest", names[0] if names else "none", *INSTANCE, f"[b'{music}']")
    print(f"the other user's call: {done.returncode} {done.stderr.strip()}", flush=True)
    time.sleep(1)
    ctx.check(done.returncode != 0 and outside.playlist_lines(app) is None
              and harness.find_windows("Quavero") == [main],
              "on the user's own bus the other user cannot even call: nothing is opened")
    app.kill()


def shared(ctx, user, app, music, tool):
    folder = Path(tempfile.mkdtemp(prefix="quavero-shared-bus-"))
    folder.chmod(0o755)
    address, pid = shared_bus(folder)
    env = {"DBUS_SESSION_BUS_ADDRESS": address,
           "XDG_RUNTIME_DIR": str(outside.private_runtime_dir())}
    holder = None
    try:
        main, _ = started_within(app, env=env)
        names = outside.instance_names(address)
        ctx.check(len(names) == 1, f"on a bus both users reach the program holds {names}")
        name = names[0] if names else "none"
        done = as_user(user, "gdbus", "call", "--address", address, "--dest", name, *INSTANCE,
                       f"[b'{music}']")
        print(f"the other user's call: {done.returncode} {done.stderr.strip()}", flush=True)
        time.sleep(1)
        ctx.check(done.returncode != 0 and "AccessDenied" in done.stderr
                  and outside.playlist_lines(app) is None
                  and harness.find_windows("Quavero") == [main]
                  and "refused a hand-over" in app.output(),
                  "the other user's hand-over is refused and nothing is opened")
        app.kill()

        # The other user holds the name first: a start hands it nothing and runs by itself.
        entry = pwd.getpwnam(user.name)
        holder = subprocess.Popen(
            ["setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}", "--clear-groups",
             "env", f"DBUS_SESSION_BUS_ADDRESS={address}", tool, "hold", name],
            stdout=subprocess.PIPE, text=True)
        ctx.check(holder.stdout.readline().strip() == "holding", "the other user holds the name")
        main, took = started_within(app, str(music), env=env)
        ctx.check(took < 3 and outside.wait_hears(ctx, "two-users-held.wav", 440),
                  f"a start runs by itself at once and plays its file ({took:.1f} s)")
        said = app.output()
        ctx.check("is held by another user's program; running without a single instance"
                  in said, "and says why it runs without a single instance")
        app.kill()
    finally:
        if holder is not None:
            holder.kill()
            got, _ = holder.communicate(timeout=10)
            ctx.check("got" not in got, f"the other user received no paths: {got.strip()!r}")
        os.kill(pid, 9)
        shutil.rmtree(folder, ignore_errors=True)


def no_bus(ctx, user, app, music):
    theirs = Path(tempfile.mkdtemp(prefix="quavero-theirs-"))
    os.chown(theirs, user.uid, pwd.getpwnam(user.name).pw_gid)
    theirs.chmod(0o700)
    planted = [Path("/tmp") / old_endpoint_name(app.folder),
               Path("/tmp") / (old_endpoint_name(app.folder) + ".lock")]
    for path in planted:
        as_user(user, "sh", "-c", f"printf '1\\nquavero\\nhost\\n' > '{path}'")
    try:
        cases = [("XDG_RUNTIME_DIR the other user's own", str(theirs)),
                 ("XDG_RUNTIME_DIR unset, the other user's files in /tmp", None)]
        for what, runtime in cases:
            env = {"DBUS_SESSION_BUS_ADDRESS": NO_BUS}
            environ = {k: v for k, v in os.environ.items() if k != "XDG_RUNTIME_DIR"}
            if runtime:
                env["XDG_RUNTIME_DIR"] = runtime
            saved, os.environ = os.environ, environ
            try:
                _, took = started_within(app, str(music), env=env)
            finally:
                os.environ = saved
            said = app.output()
            ctx.check(took < 3 and "lock" not in said, f"{what}: the program starts at once "
                      f"({took:.1f} s) with the lock of its data folder: {said.strip()!r}")
            app.kill()
        ctx.check(not any(theirs.iterdir()), "nothing was made in the other user's folder")
        locked_by_them(ctx, user, app, music)
    finally:
        for path in planted:
            path.unlink(missing_ok=True)
        shutil.rmtree(theirs, ignore_errors=True)


def locked_by_them(ctx, user, app, music):
    """The other user, who may read the AppFolder, locks it: that keeps nobody out."""
    app.tmp.chmod(0o755)
    entry = pwd.getpwnam(user.name)
    holder = subprocess.Popen(["setpriv", f"--reuid={entry.pw_uid}", f"--regid={entry.pw_gid}",
                               "--clear-groups", "flock", "--exclusive", "--close",
                               str(app.folder), "sleep", "60"], start_new_session=True)
    try:
        def held():
            fd = os.open(app.folder, os.O_RDONLY)
            try:
                fcntl.flock(fd, fcntl.LOCK_EX | fcntl.LOCK_NB)
                return False
            except BlockingIOError:
                return True
            finally:
                os.close(fd)
        harness.wait_until(held, 10, 0.02, "the other user's lock")
        _, took = started_within(app, str(music), env={"DBUS_SESSION_BUS_ADDRESS": NO_BUS})
        said = app.output()
        ctx.check(took < 3 and said.count("is locked by another user's process") == 1
                  and outside.wait_hears(ctx, "two-users-locked.wav", 440),
                  f"a folder the other user locked: the program runs at once ({took:.1f} s), "
                  f"plays, and says once that it runs without the lock")
        app.kill()
    finally:
        os.killpg(holder.pid, 9)
        holder.wait(timeout=10)
        app.tmp.chmod(0o700)


def test(ctx):
    if os.geteuid() != 0:
        raise harness.Skip("another user needs root")
    tool = os.environ.get("QUAVERO_BUS_TOOL")
    if not tool:
        raise harness.Skip("QUAVERO_BUS_TOOL is not set (run through ctest)")
    if not shutil.which("setpriv"):
        raise harness.Skip("setpriv is not installed")
    shelf = Path(tempfile.mkdtemp(prefix="quavero-tool-"))
    shelf.chmod(0o755)
    try:
        # The other user runs the bus tool from a folder it may read.
        shutil.copy2(tool, shelf / "bus_tool")
        with installed.TestUser() as user, ctx.app() as app:
            app.file("options.dat").write_bytes(outside.OPTIONS_PLAY_AT_ONCE)
            music = outside.tone(app.tmp / "tone.wav", 440)
            for case in (own_bus, shared, no_bus):
                print(f"--- {case.__name__}", flush=True)
                if case is shared:
                    case(ctx, user, app, music, str(shelf / "bus_tool"))
                else:
                    case(ctx, user, app, music)
    finally:
        shutil.rmtree(shelf, ignore_errors=True)


if __name__ == "__main__":
    harness.main(test, services=("x", "sound"))
