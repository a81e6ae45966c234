"""The same tree listed by the Linux dormavik-cli and by dormavik-cli.exe under Wine (on
Wine's Z: drive, which is this machine's root): the same names, dates, sizes and order,
the folders compared after mapping "Z:" and backslashes to the Linux form. Both run in
en_GB, whose short date and thousands separator the C library and Wine agree on (in de_DE
Wine's own tables say "d.M.yyyy" where the C library and Windows say "dd.MM.yyyy"); it is
the locale scripts/with-wine gives the whole Wine session."""

import calendar
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

LINUX_CLI = os.environ.get("DORMAVIK_LINUX_CLI", "")
WINDOWS_CLI = os.environ["DORMAVIK_CLI_EXE"]
WINE = os.environ.get("DORMAVIK_WINE", "wine")
LOCALE = "en_GB.UTF-8"
ENV = dict(os.environ, LC_ALL=LOCALE, LANG=LOCALE)
ENV.pop("LANGUAGE", None)


def run(command):
    done = subprocess.run(command, env=ENV, capture_output=True, timeout=300)
    if done.returncode != 0:
        raise AssertionError(f"{command} ended with {done.returncode}: {done.stderr!r}")
    return done.stdout.decode("utf-8")


def rows(text, windows):
    out = []
    for line in text.splitlines():
        name, folder, date, size, compressed = line.split("\t")
        if windows:
            # tsv writes a backslash as two; the folder "Z:\\tmp\\x\\" is "/tmp/x/".
            folder = folder.replace("\\\\", "/")
            if folder.startswith("Z:"):
                folder = folder[2:]
        out.append((name, folder, date, size, compressed))
    return out


@unittest.skipUnless(LINUX_CLI, "no Linux dormavik-cli given (DORMAVIK_LINUX_CLI)")
class CrossCheck(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="dormavik-cross-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.root, True)

    def file(self, name, size, when):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"x" * size)
        os.utime(path, (calendar.timegm(when), os.stat(path).st_mtime))

    def test_the_same_rows_in_the_same_order(self):
        self.file("Zebra.txt", 5, (2019, 3, 4, 12, 0, 0))
        self.file("apfel.txt", 12345, (2020, 1, 2, 0, 30, 0))
        self.file("Äpfel.txt", 0, (2018, 12, 31, 23, 59, 0))
        self.file("sub/zeta 2.log", 1_500_000, (2021, 6, 7, 8, 9, 10))
        self.file("sub/Zeta 10.log", 7, (2015, 5, 5, 5, 5, 5))
        self.file("sub/deeper/Ölkanne", 42, (2010, 10, 10, 10, 10, 10))
        self.file("日本語/名前.txt", 3, (2017, 7, 7, 7, 7, 7))
        self.file(".hidden/never.txt", 1, (2012, 1, 1, 0, 0, 0))
        self.file("young.txt", 1, (2099, 1, 1, 0, 0, 0))

        linux = rows(run([LINUX_CLI, "list", "--format", "tsv", "--days", "30", self.root]), False)
        windows_folder = "Z:" + self.root.replace("/", "\\")
        windows = rows(run([WINE, WINDOWS_CLI, "list", "--format", "tsv", "--days", "30",
                            windows_folder]), True)
        self.assertEqual(len(linux), 7, linux)
        self.maxDiff = None
        self.assertEqual(windows, linux)
        # A date the two agree on is no accident of an empty column.
        self.assertIn(("apfel.txt", self.root + "/", "02/01/2020", "12,345", ""), linux)


class WindowsPathsShowAsTyped(unittest.TestCase):
    """The text rows and the messages show a Windows path with single backslashes."""

    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="dormavik-typed-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.root, True)
        self.folder = "Z:" + self.root.replace("/", "\\")

    def test_rows_and_errors(self):
        os.makedirs(os.path.join(self.root, "tmp"))
        path = os.path.join(self.root, "tmp", "old.txt")
        with open(path, "wb") as f:
            f.write(b"x")
        os.utime(path, (calendar.timegm((2015, 1, 1, 0, 0, 0)), os.stat(path).st_mtime))
        shown = run([WINE, WINDOWS_CLI, "list", "--days", "30", self.folder])
        self.assertIn(self.folder + "\\tmp\\", shown)
        self.assertNotIn("\\\\", shown)

        missing = self.folder + "\\new"
        done = subprocess.run([WINE, WINDOWS_CLI, "list", missing], env=ENV,
                              capture_output=True, timeout=300)
        self.assertNotEqual(done.returncode, 0)
        self.assertIn("dormavik-cli: " + missing + ":", done.stderr.decode("utf-8"))


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
