"""The Debian package installed into this machine, and a throwaway user to run it.

Installing needs root: the test command runs as root on the test machine, or uses sudo
without a password; with neither, the journeys that install skip. Everything is undone on
every way out: the package is purged and the user removed, even when a check fails.
"""

import fcntl
import os
import pwd
import secrets
import shutil
import signal
import subprocess
import tempfile
from pathlib import Path

import harness

REPO = Path(__file__).resolve().parents[2]
PACKAGE = "quavero"
# Runs that install the package on one machine take turns.
LOCK = Path(tempfile.gettempdir()) / "quavero-package-test.lock"


def privileged():
    """The prefix that runs a command as root ([] or sudo), or Skip."""
    if os.geteuid() == 0:
        return []
    if shutil.which("sudo") and subprocess.run(["sudo", "-n", "true"],
                                               capture_output=True).returncode == 0:
        return ["sudo", "-n"]
    raise harness.Skip("installing the package needs root or sudo without a password")


def package_status():
    """dpkg's words for the package ("install ok installed", ...), empty when unknown."""
    done = subprocess.run(["dpkg-query", "-W", "-f=${Status}", PACKAGE],
                          capture_output=True, text=True)
    return done.stdout.strip() if done.returncode == 0 else ""


def package_installed():
    return package_status().endswith(" installed")


def build_package(folder):
    """Builds the package of the installed form in folder; returns the .deb's path."""
    harness.run([str(REPO / "scripts/make-deb.sh"), str(folder)], timeout=900)
    debs = sorted(Path(folder).glob(f"{PACKAGE}_*.deb"))
    if len(debs) != 1:
        raise harness.HarnessError(f"make-deb.sh made {debs}")
    return debs[0]


def apt_get(root, *args, timeout=300):
    env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
    cmd = [*root, "env", "DEBIAN_FRONTEND=noninteractive", "apt-get", "-y", "-q",
           "-o", "DPkg::Lock::Timeout=120", *args]
    done = subprocess.run(cmd, capture_output=True, text=True, timeout=timeout, env=env)
    if done.returncode != 0:
        raise harness.HarnessError(f"{cmd} failed ({done.returncode}):\n{done.stdout}"
                                   f"\n{done.stderr}")
    return done.stdout


class InstalledPackage:
    """The package installed with apt-get while it lives; purged at the end."""

    def __init__(self, deb):
        self.deb = Path(deb)
        self.root = privileged()
        self._lock = None
        self._ours = False

    def __enter__(self):
        # Read-only is enough for a lock, whoever made the file.
        self._lock = os.open(LOCK, os.O_RDONLY | os.O_CREAT, 0o644)
        fcntl.flock(self._lock, fcntl.LOCK_EX)
        try:
            if package_installed():
                raise harness.Skip(f"{PACKAGE} is installed on this machine already; the test "
                                   "neither replaces nor removes it")
            self._ours = True
            apt_get(self.root, "install", "--no-install-recommends", str(self.deb))
        except BaseException:
            self.__exit__(None, None, None)
            raise
        return self

    def files(self):
        """The paths the package installed (dpkg -L), folders included."""
        return harness.run(["dpkg", "-L", PACKAGE]).split("\n")

    def remove(self, purge=False):
        apt_get(self.root, "purge" if purge else "remove", PACKAGE)

    def __exit__(self, exc_type, exc, tb):
        try:
            # Whatever dpkg still knows of ours: installed, half-installed, configuration.
            if self._ours and package_status().split()[-1:] not in ([], ["not-installed"]):
                self.remove(purge=True)
        finally:
            if self._lock is not None:
                fcntl.flock(self._lock, fcntl.LOCK_UN)
                os.close(self._lock)
                self._lock = None
        return False


class TestUser:
    """An ordinary user made for the test, with a home of its own; removed at the end."""

    def __init__(self):
        self.root = privileged()
        self.name = "quavero-t" + secrets.token_hex(4)
        self.made = False

    def __enter__(self):
        harness.run([*self.root, "useradd", "--create-home", "--user-group", "--shell",
                     "/bin/sh", self.name])
        self.made = True
        entry = pwd.getpwnam(self.name)
        self.uid, self.home = entry.pw_uid, Path(entry.pw_dir)
        return self

    # The user's own folders are private (0700): run as root, the test reads them as root.
    def read_bytes(self, path):
        """The file's bytes, or None while it does not exist."""
        done = subprocess.run([*self.root, "cat", "--", str(path)], capture_output=True)
        return done.stdout if done.returncode == 0 else None

    def owner_and_mode(self, path):
        """(uid, permission bits) of the path."""
        uid, mode = harness.run([*self.root, "stat", "-c", "%u %a", "--", str(path)]).split()
        return int(uid), int(mode, 8)

    def names_in(self, folder):
        return sorted(harness.run([*self.root, "ls", "-A", "--", str(folder)]).split("\n")[:-1])

    def processes(self):
        """The ids of the processes running as this user (all started by the test)."""
        pids = []
        for status in Path("/proc").glob("[0-9]*/status"):
            try:
                uid = next(line for line in status.read_text().splitlines()
                           if line.startswith("Uid:")).split()[1]
            except (OSError, StopIteration):
                continue
            if int(uid) == self.uid:
                pids.append(status.parent.name)
        return pids

    def session_bus(self):
        """Starts a session bus of the user's own; returns its address. It ends with the
        user's other processes at the end."""
        out = harness.run([*self.root, "runuser", "-u", self.name, "--", "dbus-daemon",
                           "--session", "--fork", "--print-address=1", "--print-pid=1"])
        return out.split()[0]

    def __exit__(self, exc_type, exc, tb):
        if self.made:
            # A user's processes keep userdel from removing it: whatever the test started
            # under this user and is still running (the bus, a helper of the program).
            pids = self.processes()
            if pids:
                harness.run([*self.root, "kill", "-KILL", *pids], check=False)
                harness.wait_until(lambda: not self.processes(), 10, what="the user's end")
            done = subprocess.run([*self.root, "userdel", "--remove", self.name],
                                  capture_output=True, text=True)
            if done.returncode != 0:
                print(f"userdel {self.name} failed: {done.stderr.strip()}", flush=True)
        return False


class UserProgram:
    """A program run as the test user, in a process group of its own, through runuser."""

    def __init__(self, user, cmd, env, log):
        self.user, self.log_path = user, Path(log)
        self._log = open(self.log_path, "wb")
        # Its whole environment, for other programs of the same session.
        self.environ = {"HOME": str(user.home), "USER": user.name, "LOGNAME": user.name,
                        "PATH": "/usr/bin:/bin", "LANG": os.environ.get("LANG", "C.UTF-8"),
                        **env}
        self.proc = subprocess.Popen(
            [*user.root, "runuser", "-u", user.name, "--", "env", "-i",
             *[f"{k}={v}" for k, v in self.environ.items()], *cmd],
            cwd="/", stdout=self._log, stderr=subprocess.STDOUT, start_new_session=True)

    def output(self):
        return self.log_path.read_text(errors="replace")

    def check_alive(self):
        if self.proc.poll() is not None:
            raise harness.HarnessError(f"the program ended with {self.proc.returncode}:\n"
                                       f"{self.output()}")

    def wait_window(self, title, timeout=30):
        return harness.wait_window(title, timeout, app=self)

    def kill(self):
        if self.proc.poll() is None:
            # Its own process group: runuser and the program under it, nothing else.
            subprocess.run([*self.user.root, "kill", "-KILL", "--", f"-{self.proc.pid}"],
                           capture_output=True)
            try:
                self.proc.wait(timeout=10)
            except subprocess.TimeoutExpired:
                pass
        self._log.close()
        try:
            harness.wait_until(lambda: not group_runs(self.proc.pid), 10, 0.05,
                               "the program's processes to end")
        except harness.HarnessError:
            pass

    def __enter__(self):
        return self

    def __exit__(self, exc_type, exc, tb):
        self.kill()
        return False


def group_runs(group):
    """Whether a live process (not one that has ended and waits to be reaped) is in the
    process group."""
    for stat in Path("/proc").glob("[0-9]*/stat"):
        try:
            # After the command's name in brackets: the state, the parent, the group.
            fields = stat.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        if int(fields[2]) == group and fields[0] not in ("Z", "X"):
            return True
    return False


def listing(top):
    """Every path under top with its kind, size and modification time."""
    out = {}
    for folder, dirs, files in os.walk(top):
        for name in dirs + files:
            path = os.path.join(folder, name)
            try:
                st = os.lstat(path)
            except OSError:
                continue
            out[path] = (st.st_mode, st.st_size, st.st_mtime_ns)
    return out


def differences(before, after):
    """Paths added, removed or changed between two listings, sorted."""
    return sorted(p for p in before.keys() | after.keys() if before.get(p) != after.get(p))
