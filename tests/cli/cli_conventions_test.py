#!/usr/bin/env python3
"""dormavik-cli as it composes with other tools: GNU option forms, NUL-separated paths
fed back to compress --from, the walk's filters, every unreadable folder named with
exit status 3, decimal units, and names quoted wherever they reach a terminal."""

import json
import os
import subprocess
import sys
import tempfile
import unittest

import clitest
from clitest import CLI, ENV, Tree, run

NOBODY = 65534


def run_as_nobody(*args):
    """dormavik-cli as user nobody, to whom a folder of mode 000 is closed (root reads it)."""
    def drop():
        os.setgroups([])
        os.setgid(NOBODY)
        os.setuid(NOBODY)
    done = subprocess.run([CLI, *args], env=ENV, capture_output=True, timeout=120,
                          preexec_fn=drop)
    return done.returncode, done.stdout, done.stderr


def tsv_paths(out):
    """The full paths of tsv rows (no name or folder here holds a tab or backslash)."""
    return [line.split(b"\t")[1] + line.split(b"\t")[0] for line in out.splitlines()]


class OptionForms(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        self.tree.file("old", b"12345")

    def tearDown(self):
        self.tree.close()

    def test_short_forms_attached_or_apart_and_bundles_give_the_same_rows(self):
        folder = self.tree.path()
        outputs = set()
        for args in (["-d", "365", "-f", "json"], ["-d365", "-fjson"], ["--days=365", "-fjson"],
                     ["-fjson", "-xd365"], ["--format", "json", "--days", "365", "-x"]):
            with self.subTest(args=args):
                status, out, err = run("list", *args, folder)
                self.assertEqual(status, 0, err)
                outputs.add(out)
        self.assertEqual(len(outputs), 1)
        self.assertEqual(json.loads(outputs.pop())["size"], 5)

    def test_long_options_with_one_dash_are_refused_by_name(self):
        for args, named in ((["-days", "3"], b"'--days'"), (["-format=json"], b"'--format'"),
                            (["-no-follow"], b"'--no-follow'")):
            with self.subTest(args=args):
                status, out, err = run("list", *args, self.tree.path())
                self.assertEqual(status, 2, err)
                self.assertEqual(out, b"")
                self.assertIn(named, err)


class NullAndFrom(unittest.TestCase):
    """list -0 prints every path exactly; compress --from takes them back, NUL- or
    newline-separated, and checks each as a listed row."""

    def setUp(self):
        # On btrfs, where the dry run's checks pass; elsewhere every row would be refused.
        self.btrfs = clitest.volume("BTRFS")
        self.tree = Tree(self.btrfs)
        t = self.tree
        self.odd = t.file(b"sub/line\nbreak \x1b[31m\xff")
        self.plain = t.file("plain", b"p" * 10)
        t.file("recent", atime=None)

    def tearDown(self):
        self.tree.close()

    def test_null_separated_paths_are_the_rows_bytes_for_bytes(self):
        status, out, err = run("list", "-0", self.tree.path())
        self.assertEqual(status, 0, err)
        self.assertEqual(sorted(out.split(b"\0")), sorted([b"", self.odd, self.plain]))
        self.assertTrue(out.endswith(b"\0"))

    def test_from_reads_both_forms_and_names_what_is_no_file(self):
        if self.btrfs is None:
            self.skipTest("no btrfs test volume (DORMAVIK_BTRFS_DIR unset)")
        missing = self.tree.path(b"missing\x1b[2J")
        nul = self.odd + b"\0" + self.plain + b"\0" + missing + b"\0" + self.plain + b"\0"
        lines = self.plain + b"\n" + missing + b"\n\n"
        for given, rows in ((nul, [self.plain, self.odd]), (lines, [self.plain])):
            with self.subTest(given=given):
                with tempfile.NamedTemporaryFile() as f:
                    f.write(given)
                    f.flush()
                    done = subprocess.run([CLI, "compress", "--dry-run", "--from", f.name],
                                          env=ENV, capture_output=True, timeout=120)
                self.assertEqual(done.returncode, 1, done.stderr)
                self.assertEqual(done.stderr, b"dormavik-cli: " + missing.replace(
                    b"\x1b", b"\\x1b") + b": No such file or directory\n")
                # The same file named twice is one row; the dry run's lines are quoted.
                shown = [p.replace(b"\n", b"\\n").replace(b"\x1b", b"\\x1b").replace(
                    b"\xff", b"\\xff") for p in rows]
                self.assertEqual(sorted(done.stdout.splitlines()[:-1]), sorted(shown))

    def test_from_applies_the_day_count_only_when_given(self):
        if self.btrfs is None:
            self.skipTest("no btrfs test volume (DORMAVIK_BTRFS_DIR unset)")
        recent = self.tree.path(b"recent")
        for days, listed in (([], 2), (["-d", "30"], 1)):
            with self.subTest(days=days):
                done = subprocess.run([CLI, "compress", "--dry-run", *days, "--from", "-"],
                                      input=recent + b"\n" + self.plain + b"\n", env=ENV,
                                      capture_output=True, timeout=120)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(len(done.stdout.splitlines()) - 1, listed, done.stdout)

    def test_the_pipeline_compresses_what_list_printed(self):
        where = clitest.volume("BTRFS")
        if where is None:
            self.skipTest("no btrfs test volume (DORMAVIK_BTRFS_DIR unset)")
        tree = Tree(where)
        try:
            tree.file("keep/a b", b"a" * 200000)
            tree.file(b"keep/new\nline", b"b" * 200000)
            tree.file("fresh", b"c" * 200000, atime=None)
            shell = (f"'{CLI}' list -0 -d 365 '{tree.root}' | "
                     f"'{CLI}' compress --from -")
            done = subprocess.run(["sh", "-c", shell], env=ENV, capture_output=True,
                                  timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            self.assertRegex(done.stdout, rb"^Compressed 2 files ")
            _, out, _ = run("list", "-fjson", "-d", "-1", tree.path())
            flags = {json.loads(line)["name"]: json.loads(line)["compressed"]
                     for line in out.splitlines()}
            self.assertEqual(flags, {"a b": True, "new\nline": True, "fresh": False})
        finally:
            tree.close()


class Filters(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        t = self.tree
        t.file("small", b"x" * 999)
        t.file("big.log", b"x" * 1000)
        t.file("cache/inner", b"x" * 2000)
        t.file("src/a.log", b"x" * 2000)
        self.elsewhere = Tree()
        self.elsewhere.file("outside", b"x" * 2000)
        os.symlink(self.elsewhere.root, self.tree.path(b"link"))

    def tearDown(self):
        self.tree.close()
        self.elsewhere.close()

    def listed(self, *args):
        status, out, err = run("list", "-f", "tsv", *args, self.tree.path())
        self.assertEqual(status, 0, err)
        return sorted(p[len(self.tree.path()) + 1:] for p in tsv_paths(out))

    def test_each_filter_leaves_out_its_own(self):
        everything = [b"big.log", b"cache/inner", b"link/outside", b"small", b"src/a.log"]
        cases = [
            ([], everything),
            (["--min-size", "1k"], [b"big.log", b"cache/inner", b"link/outside", b"src/a.log"]),
            (["--min-size", "1Ki"], [b"cache/inner", b"link/outside", b"src/a.log"]),
            (["--exclude", "*.log"], [b"cache/inner", b"link/outside", b"small"]),
            (["--exclude", "src/*.log", "--exclude", "cache/"],
             [b"big.log", b"link/outside", b"small"]),
            (["--exclude", "/*.log"], [b"cache/inner", b"link/outside", b"small", b"src/a.log"]),
            (["--no-follow"], [b"big.log", b"cache/inner", b"small", b"src/a.log"]),
        ]
        for args, expected in cases:
            with self.subTest(args=args):
                self.assertEqual(self.listed(*args), expected)

    def test_one_file_system_stays_off_other_mounts(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a tmpfs needs root")
        mnt = self.tree.path(b"mnt")
        os.mkdir(mnt)
        subprocess.run(["mount", "-t", "tmpfs", "-o", "size=8m", "none", mnt], check=True)
        try:
            self.tree.file("mnt/on-tmpfs", b"x")
            self.assertIn(b"mnt/on-tmpfs", self.listed())
            self.assertNotIn(b"mnt/on-tmpfs", self.listed("-x"))
            self.assertIn(b"small", self.listed("-x"))
        finally:
            subprocess.run(["umount", mnt], check=True)


class Unreadable(unittest.TestCase):
    """Folders closed to the user, as user nobody."""

    def setUp(self):
        if os.geteuid() != 0:
            self.skipTest("running as another user needs root")
        self.tree = Tree()
        t = self.tree
        t.file("a/kept", b"1")
        t.file(b"a/\x1b]0;title\x07locked/hidden", b"1")
        t.file("b/locked2/hidden", b"1")
        t.file("b/kept", b"1")
        self.locked = [t.path(b"a/\x1b]0;title\x07locked"), t.path(b"b/locked2")]
        for path, mode in ((t.path(), 0o755), (t.path(b"a"), 0o755), (t.path(b"b"), 0o755),
                           *((p, 0) for p in self.locked)):
            os.chmod(path, mode)

    def tearDown(self):
        for path in self.locked:
            os.chmod(path, 0o755)
        self.tree.close()

    def test_each_is_named_quoted_in_walk_order_and_the_others_are_listed(self):
        told = set()
        for threads in ("1", "8"):
            with self.subTest(threads=threads):
                status, out, err = run_as_nobody("list", "-f", "tsv", "-t", threads,
                                                 self.tree.path(), self.tree.path(b"gone"))
                self.assertEqual(status, 3, err)
                # The folders given first, then the walk's in its order, whatever the threads.
                lines = err.splitlines()
                told.add(tuple(lines))
                self.assertEqual(lines[0], b"dormavik-cli: " + self.tree.path(b"gone") +
                                 b": No such file or directory")
                self.assertEqual(sorted(lines[1:]), [
                    b"dormavik-cli: " + self.tree.path(b"a/\\x1b]0;title\\x07locked") +
                    b": Permission denied",
                    b"dormavik-cli: " + self.tree.path(b"b/locked2") + b": Permission denied"])
                self.assertEqual(sorted(tsv_paths(out)),
                                 [self.tree.path(b"a/kept"), self.tree.path(b"b/kept")])
        self.assertEqual(len(told), 1)

    def test_a_refused_file_outranks_an_unreadable_folder(self):
        status, _, err = run_as_nobody("compress", self.tree.path())
        self.assertEqual(status, 1, err)
        self.assertIn(b": Permission denied", err)


class TerminalText(unittest.TestCase):
    """Names with control characters in every text form, and the units of sizes."""

    def setUp(self):
        self.tree = Tree()
        self.name = b"\x1b[31mred\nCompressed 9 files (9 GB).\xc2\x9b"
        self.tree.file(self.name, b"x" * 1500)

    def tearDown(self):
        self.tree.close()

    def test_text_quotes_names_and_speaks_decimal_units(self):
        status, out, err = run("list", self.tree.path())
        self.assertEqual(status, 0, err)
        lines = out.splitlines()
        self.assertEqual(len(lines), 2)
        self.assertTrue(lines[1].startswith(
            b"\\x1b[31mred\\nCompressed 9 files (9 GB).\\u009b  "), lines[1])
        self.assertIn(b" 1.5 KB", lines[1])
        self.assertNotIn(b"\x1b", out)

    def test_tsv_and_json_keep_the_name_exact(self):
        _, out, _ = run("list", "-f", "json", self.tree.path())
        self.assertEqual(json.loads(out)["name"].encode(), self.name)
        _, out, _ = run("list", "-f", "tsv", self.tree.path())
        self.assertEqual(out.split(b"\t")[0], self.name.replace(b"\n", b"\\n"))

    def test_refusal_lines_quote_the_name(self):
        where = clitest.volume("EXT4")
        if where is None:
            self.skipTest("no ext4 test volume (DORMAVIK_EXT4_DIR unset)")
        tree = Tree(where)
        try:
            path = tree.file(self.name, b"x")
            status, out, err = run("compress", tree.path())
            self.assertEqual(status, 1, err)
            self.assertEqual(err.splitlines()[0],
                             path.replace(b"\x1b", b"\\x1b").replace(b"\n", b"\\n").replace(
                                 b"\xc2\x9b", b"\\u009b") + b" Could Not Be Compressed.")
            self.assertNotIn(b"\x1b", err)
        finally:
            tree.close()


if __name__ == "__main__":
    sys.exit(unittest.main())
