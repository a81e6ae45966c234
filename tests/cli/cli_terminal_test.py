#!/usr/bin/env python3
"""dormavik-cli on a terminal: the progress line appears on standard error only when that
is a terminal (a pseudo-terminal here), and Ctrl+C typed on the terminal stops a long
walk or pass cleanly with exit status 130 and what was found or done so far."""

import hashlib
import json
import os
import pty
import select
import signal
import sys
import tempfile
import time
import unittest

import clitest
from clitest import CLI, ENV, Tree

FOLDERS = 300
FILES_PER_FOLDER = 1000


def big_tree(root):
    """300,000 old, empty files in 300 folders, on tmpfs so that it is quick to make."""
    for d in range(FOLDERS):
        folder = os.path.join(root, f"d{d:03d}")
        os.mkdir(folder)
        for f in range(FILES_PER_FOLDER):
            path = os.path.join(folder, f"f{f:04d}")
            os.close(os.open(path, os.O_CREAT | os.O_WRONLY, 0o644))
            os.utime(path, (clitest.OLD, clitest.OLD))


class TerminalRun:
    """dormavik-cli in a session of its own whose controlling terminal is a pseudo-terminal
    (standard input and standard error), standard output to a file."""

    def __init__(self, args, out_path):
        self.pid, self.master = pty.fork()
        if self.pid == 0:
            try:
                fd = os.open(out_path, os.O_WRONLY | os.O_CREAT | os.O_TRUNC, 0o644)
                os.dup2(fd, 1)
                os.execve(CLI, [CLI, *args], ENV)
            finally:
                os._exit(127)
        self.seen = b""

    def wait_for(self, text, timeout):
        deadline = time.monotonic() + timeout
        while text not in self.seen:
            left = deadline - time.monotonic()
            if left <= 0 or not select.select([self.master], [], [], left)[0]:
                return False
            try:
                chunk = os.read(self.master, 4096)
            except OSError:
                return False
            if not chunk:
                return False
            self.seen += chunk
        return True

    def interrupt(self):
        # The terminal's interrupt character: the kernel sends SIGINT, as for a key press.
        os.write(self.master, b"\x03")

    def finish(self, timeout=60):
        deadline = time.monotonic() + timeout
        while True:
            pid, status = os.waitpid(self.pid, os.WNOHANG)
            if pid:
                break
            if time.monotonic() > deadline:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.pid, 0)
                raise AssertionError("dormavik-cli did not end")
            self.wait_for(b"\0never", 0.05)
        os.close(self.master)
        return os.waitstatus_to_exitcode(status)


class Progress(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="dormavik-big-", dir="/dev/shm")
        cls.root = os.path.join(cls.tmp.name, "tree")
        os.mkdir(cls.root)
        big_tree(cls.root)
        cls.total = FOLDERS * FILES_PER_FOLDER

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_progress_line_only_on_a_terminal(self):
        out = os.path.join(self.tmp.name, "rows.tsv")
        run = TerminalRun(["list", "--threads", "1", "-f", "tsv", self.root], out)
        self.assertTrue(run.wait_for(b"Examined ", 60), run.seen)
        self.assertEqual(run.finish(), 0, run.seen)
        # One line, redrawn in place and cleared at the end.
        self.assertTrue(run.seen.endswith(b"\r\x1b[K"), run.seen[-80:])
        self.assertNotIn(b"\n", run.seen)
        with open(out, "rb") as f:
            self.assertEqual(f.read().count(b"\n"), self.total)

        status, rows, err = clitest.run("list", "--threads", "1", "-f", "tsv", self.root)
        self.assertEqual(status, 0, err)
        self.assertEqual(err, b"")
        self.assertEqual(rows.count(b"\n"), self.total)

    def test_ctrl_c_stops_the_walk_with_the_rows_so_far(self):
        out = os.path.join(self.tmp.name, "rows.json")
        run = TerminalRun(["list", "--threads", "1", "-f", "json", self.root], out)
        self.assertTrue(run.wait_for(b"Examined ", 60), run.seen)
        run.interrupt()
        self.assertEqual(run.finish(), 130, run.seen)
        with open(out, "rb") as f:
            rows = [json.loads(line) for line in f.read().splitlines()]
        self.assertLess(len(rows), self.total)
        # A start of the walk, printed in the list's order.
        names = [(r["folder"], r["name"]) for r in rows]
        self.assertEqual(len(set(names)), len(names))
        for folder, name in names:
            self.assertTrue(os.path.exists(os.path.join(folder, name)), (folder, name))
        self.assertEqual([n for _, n in names], sorted(n for _, n in names))


FILES = 96


class PassOnBtrfs(unittest.TestCase):
    def setUp(self):
        where = clitest.volume("BTRFS")
        if where is None:
            self.skipTest("no btrfs test volume (DORMAVIK_BTRFS_DIR unset)")
        self.tree = Tree(where)
        self.sums = {}
        # Enough that the pass outlasts the progress line's first frame (200 ms) several
        # times over on an idle machine, so the interrupt comes while it rewrites.
        for i in range(FILES):
            data = (b"%06d compressible line of text\n" % i) * 130000  # 4 MiB
            path = self.tree.file(f"f{i:02d}", data)
            self.sums[path] = hashlib.sha256(data).hexdigest()

    def tearDown(self):
        self.tree.close()

    def test_ctrl_c_ends_the_pass_after_the_file_being_rewritten(self):
        out = os.path.join(self.tree.root, "report.txt")
        run = TerminalRun(["compress", "--threads", "1", os.fsdecode(self.tree.path())], out)
        self.assertTrue(run.wait_for(b"Compressing ", 60), run.seen)
        run.interrupt()
        self.assertEqual(run.finish(), 130, run.seen)
        with open(out, "rb") as f:
            report = f.read()
        self.assertIn(b"Compressed ", report)
        _, rows, _ = clitest.run("list", "-f", "json", self.tree.path())
        flags = [json.loads(line)["compressed"] for line in rows.splitlines()
                 if json.loads(line)["name"].startswith("f")]
        self.assertEqual(len(flags), FILES)
        # Stopped part way: the first files are compressed, the rest untouched.
        self.assertIn(False, flags)
        self.assertEqual(flags, sorted(flags, reverse=True))
        for path, digest in self.sums.items():
            with open(path, "rb") as f:
                self.assertEqual(hashlib.sha256(f.read()).hexdigest(), digest, path)


if __name__ == "__main__":
    sys.exit(unittest.main())
