"""What the command-line tests share: running dormavik-cli, and trees of files with far
access times on the test volumes."""

import calendar
import os
import shutil
import subprocess
import tempfile

CLI = os.environ["DORMAVIK_CLI"]
LOCALE = "en_US.UTF-8"
ENV = dict(os.environ, LC_ALL=LOCALE, LANG=LOCALE)
ENV.pop("LANGUAGE", None)
# 2020-02-29 12:00 UTC: far enough back for any day count a test uses.
OLD = calendar.timegm((2020, 2, 29, 12, 0, 0))


def run(*args, timeout=120):
    """dormavik-cli with `args` (str or bytes): (status, stdout bytes, stderr bytes)."""
    done = subprocess.run([CLI, *args], env=ENV, capture_output=True, timeout=timeout)
    return done.returncode, done.stdout, done.stderr


def volume(kind):
    """The mounted test volume of that kind ("BTRFS" or "EXT4"), or None."""
    path = os.environ.get(f"DORMAVIK_{kind}_DIR", "")
    return path or None


class Tree:
    """A temporary folder (on `under`, default the system's temporary folder) with files
    made by name; names are bytes or str, "/" makes folders."""

    def __init__(self, under=None):
        self.root = tempfile.mkdtemp(prefix="dormavik-cli-", dir=under)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)

    def path(self, name=b""):
        root = os.fsencode(self.root)
        return os.path.join(root, os.fsencode(name)) if name else root

    def file(self, name, data=b"", atime=OLD):
        path = self.path(name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(data)
        if atime is not None:
            os.utime(path, (atime, os.stat(path).st_mtime))
        return path
