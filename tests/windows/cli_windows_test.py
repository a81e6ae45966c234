"""dormavik-cli.exe under Wine on its own: a folder that cannot be searched is told with the
system's reason (FormatMessageW, in Wine's words), and --no-follow leaves links to folders
out. The trees lie on Wine's Z: drive, which is this machine's root."""

import calendar
import os
import shutil
import subprocess
import sys
import tempfile
import unittest

WINDOWS_CLI = os.environ["DORMAVIK_CLI_EXE"]
WINE = os.environ.get("DORMAVIK_WINE", "wine")
OLD = calendar.timegm((2020, 2, 29, 12, 0, 0))
# The exit status when a folder could not be read.
UNREADABLE = 3


def cli(*args):
    done = subprocess.run([WINE, WINDOWS_CLI, *args], capture_output=True, timeout=300)
    return done.returncode, done.stdout.decode("utf-8"), done.stderr.decode("utf-8")


class WindowsCli(unittest.TestCase):
    def setUp(self):
        self.root = tempfile.mkdtemp(prefix="dormavik-wincli-", dir="/tmp")
        self.addCleanup(shutil.rmtree, self.root, True)

    def file(self, name):
        path = os.path.join(self.root, name)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        with open(path, "wb") as f:
            f.write(b"x")
        os.utime(path, (OLD, OLD))
        return path

    def windows(self, path):
        return "Z:" + path.replace("/", "\\")

    def test_a_folder_that_cannot_be_searched_is_told_with_its_reason(self):
        self.file("a.txt")
        cases = [
            ("missing", "File not found"),
            ("missing/deeper", "Path not found"),
            ("a.txt", "Directory name invalid"),
        ]
        for relative, reason in cases:
            with self.subTest(relative):
                status, out, err = cli("list", "-f", "tsv",
                                       self.windows(os.path.join(self.root, relative)))
                self.assertEqual(status, UNREADABLE, err)
                self.assertEqual(out, "")
                lines = err.splitlines()
                self.assertEqual(len(lines), 1, err)
                self.assertTrue(lines[0].startswith("dormavik-cli: "), err)
                self.assertTrue(lines[0].endswith(": " + reason), err)

    def test_links_to_folders_are_entered_once_or_left_out(self):
        # Wine shows a Unix link to a folder as a reparse point without a tag (its
        # CreateSymbolicLinkW makes nothing); a link to a file as the file itself.
        self.file("real/inside.txt")
        self.file("top.txt")
        os.symlink("real", os.path.join(self.root, "alias"))
        os.symlink("..", os.path.join(self.root, "real", "back"))
        os.symlink("top.txt", os.path.join(self.root, "top-link.txt"))
        folder = self.windows(self.root)

        def rows(*options):
            status, out, err = cli("list", "-f", "tsv", *options, folder)
            self.assertEqual(status, 0, err)
            # tsv may write a backslash as two.
            return sorted((line.split("\t")[0], line.split("\t")[1].replace("\\\\", "\\"))
                          for line in out.splitlines())

        # Each folder once, however many ways lead to it, and never in a circle.
        followed = rows()
        self.assertEqual([name for name, _ in followed],
                         ["inside.txt", "top-link.txt", "top.txt"], followed)
        self.assertIn(followed[0][1], (folder + "\\real\\", folder + "\\alias\\"))
        self.assertEqual(rows("--no-follow"), [("inside.txt", folder + "\\real\\"),
                                               ("top-link.txt", folder + "\\"),
                                               ("top.txt", folder + "\\")])


if __name__ == "__main__":
    unittest.main(argv=sys.argv[:1], verbosity=2)
