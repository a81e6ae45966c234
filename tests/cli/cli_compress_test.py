#!/usr/bin/env python3
"""dormavik-cli compress on the real test volumes: the dry run changes nothing, the pass
compresses what list prints and keeps every byte, and refusals end it (or not, with
--keep-going) with the window's warning on standard error and exit status 1."""

import hashlib
import json
import os
import shutil
import subprocess
import sys
import unittest

import clitest
from clitest import Tree, run

SUFFIX = b" Could Not Be Compressed."
REASON = b"The file system does not compress files (only btrfs does)."


# Reading a file makes it recent: digests come after the last listing.
def digest(path):
    with open(path, "rb") as f:
        return hashlib.sha256(f.read()).hexdigest()


def compressed_flags(tree):
    _, out, _ = run("list", "-f", "json", tree.path())
    return {json.loads(line)["name"]: json.loads(line)["compressed"] for line in out.splitlines()}


def volume_or_skip(case, kind):
    where = clitest.volume(kind)
    if where is None:
        case.skipTest(f"no {kind} test volume (DORMAVIK_{kind}_DIR unset)")
    return where


class OnBtrfs(unittest.TestCase):
    def setUp(self):
        self.tree = Tree(volume_or_skip(self, "BTRFS"))
        self.files = {}
        self.sums = {}
        for i, name in enumerate(("alpha", "beta", "sub/gamma")):
            data = (b"compressible %d\n" % i) * 40000
            self.files[name] = self.tree.file(name, data)
            self.sums[name] = hashlib.sha256(data).hexdigest()
        self.tree.file("recent", b"r" * 1000, atime=None)

    def tearDown(self):
        self.tree.close()

    def test_dry_run_prints_what_would_be_rewritten_and_changes_nothing(self):
        status, out, err = run("compress", "--dry-run", self.tree.path())
        self.assertEqual(status, 0, err)
        lines = out.splitlines()
        self.assertEqual(lines[:-1], [self.files["alpha"], self.files["beta"],
                                      self.files["sub/gamma"]])
        self.assertIn(b"3 files", lines[-1])
        self.assertIn(b"would be compressed", lines[-1])
        self.assertEqual(compressed_flags(self.tree),
                         {"alpha": False, "beta": False, "gamma": False})
        self.assertEqual({n: digest(p) for n, p in self.files.items()}, self.sums)

    def test_compress_sets_what_list_shows_and_keeps_the_contents(self):
        status, out, err = run("compress", self.tree.path())
        self.assertEqual(status, 0, err)
        self.assertNotIn(SUFFIX, err)
        # The information box's report. Other tests share the volume, so its free space may
        # move either way meanwhile.
        self.assertRegex(out, rb"^Compressed 3 files \(.*\)\. Free space on \S+ "
                              rb"(grew by .*|shrank by .*|did not grow)\.\n$")
        self.assertEqual(compressed_flags(self.tree), {"alpha": True, "beta": True, "gamma": True})
        # Nothing left to do: a second dry run lists no file.
        status, out, err = run("compress", "--dry-run", self.tree.path())
        self.assertEqual(status, 0, err)
        self.assertEqual(len(out.splitlines()), 1)
        self.assertIn(b"0 files", out)
        self.assertEqual({n: digest(p) for n, p in self.files.items()}, self.sums)


class RefusalOnBtrfs(unittest.TestCase):
    """A file btrfs cannot compress in the middle of the list: the pass stops there, or
    with --keep-going compresses the files after it too."""

    def test_dry_run_makes_the_checks_and_names_what_would_be_refused(self):
        where = volume_or_skip(self, "BTRFS")
        tree = Tree(where)
        try:
            a = tree.file("a", b"a" * 300000)
            nocow = tree.path(b"b")
            open(nocow, "wb").close()
            subprocess.run(["chattr", "+C", nocow], check=True)
            tree.file("b", b"b" * 300000)
            c = tree.file("c", b"c" * 300000)
            os.symlink(c, tree.path(b"d-link"))
            os.utime(tree.path(b"d-link"), (clitest.OLD, clitest.OLD), follow_symlinks=False)
            status, out, err = run("compress", "--dry-run", tree.path())
            self.assertEqual(status, 1, err)
            self.assertEqual(err.splitlines(),
                             [nocow + SUFFIX, b"It is marked not to be copied on write."])
            self.assertEqual(out.splitlines(), [
                a, c, b"2 files (600.0 KB) would be compressed. 1 file would be refused. 1 link "
                      b"to a file was left alone (links are not followed)."])
            self.assertEqual(compressed_flags(tree),
                             {"a": False, "b": False, "c": False, "d-link": False})
        finally:
            tree.close()

    def test_keep_going_compresses_past_a_refused_file(self):
        where = volume_or_skip(self, "BTRFS")
        for args, after in ((["compress"], False), (["compress", "--keep-going"], True)):
            with self.subTest(args=args):
                tree = Tree(where)
                try:
                    tree.file("a", b"a" * 300000)
                    nocow = tree.path(b"b")
                    open(nocow, "wb").close()
                    subprocess.run(["chattr", "+C", nocow], check=True)
                    tree.file("b", b"b" * 300000)
                    tree.file("c", b"c" * 300000)
                    status, out, err = run(*args, tree.path())
                    self.assertEqual(status, 1, err)
                    self.assertEqual(err.splitlines(),
                                     [nocow + SUFFIX, b"It is marked not to be copied on write."])
                    self.assertEqual(compressed_flags(tree), {"a": True, "b": False, "c": after})
                    self.assertIn(b"Compressed 2 files" if after else b"Compressed 1 file ", out)
                finally:
                    tree.close()


class WithoutProc(unittest.TestCase):
    """In a mount namespace without /proc the same-file check still holds: the pass
    compresses what list shows, keeps every byte and follows no link."""

    def test_compress_without_proc(self):
        where = volume_or_skip(self, "BTRFS")
        if os.geteuid() != 0 or shutil.which("unshare") is None:
            self.skipTest("a mount namespace needs root and unshare (util-linux)")
        if "ASAN_OPTIONS" in os.environ:
            # The program needs no /proc; AddressSanitizer's leak check, at exit, does.
            self.skipTest("a sanitizer build cannot run without /proc")
        tree = Tree(where)
        try:
            data = b"no proc here\n" * 50000
            paths = [tree.file(n, data) for n in ("a", "b")]
            os.symlink(paths[0], tree.path(b"c-link"))
            os.utime(tree.path(b"c-link"), (clitest.OLD, clitest.OLD), follow_symlinks=False)
            script = 'umount -l /proc && test ! -e /proc/self/fd && exec "$0" "$@"'
            env = clitest.ENV
            done = subprocess.run(["unshare", "--mount", "--propagation", "private", "sh", "-c",
                                   script, clitest.CLI, "compress", tree.path()],
                                  env=env, capture_output=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertRegex(done.stdout, rb"^Compressed 2 files .* 1 link to a file was left "
                                          rb"alone \(links are not followed\)\.")
            self.assertEqual(compressed_flags(tree), {"a": True, "b": True, "c-link": True})
            for path in paths:
                # From the disk, not the page cache.
                fd = os.open(path, os.O_RDONLY)
                os.fsync(fd)
                os.posix_fadvise(fd, 0, 0, os.POSIX_FADV_DONTNEED)
                os.close(fd)
                self.assertEqual(digest(path), hashlib.sha256(data).hexdigest())
        finally:
            tree.close()


class OnExt4(unittest.TestCase):
    def setUp(self):
        self.tree = Tree(volume_or_skip(self, "EXT4"))
        self.paths = [self.tree.file(n, b"data") for n in ("a", "b", "c")]

    def tearDown(self):
        self.tree.close()

    def test_first_refusal_ends_the_pass_unless_keep_going(self):
        for args, refused in ((["compress"], self.paths[:1]),
                              (["compress", "--keep-going"], self.paths)):
            with self.subTest(args=args):
                status, out, err = run(*args, self.tree.path())
                self.assertEqual(status, 1, err)
                # The window's warning, then its reason, for each refused file.
                self.assertEqual(err.splitlines(),
                                 [line for p in refused for line in (p + SUFFIX, REASON)])
                self.assertIn(b"Compressed 0 files", out)
        for path in self.paths:
            with open(path, "rb") as f:
                self.assertEqual(f.read(), b"data")


if __name__ == "__main__":
    sys.exit(unittest.main())
