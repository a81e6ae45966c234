#!/usr/bin/env python3
"""dormavik-cli list: its three formats over real trees on both test volumes, and the
exit statuses of usage errors and unreadable folders."""

import base64
import json
import os
import subprocess
import sys
import tempfile
import time
import unittest

import clitest
from clitest import CLI, ENV, LOCALE, Tree, run

NON_UTF8 = b"Z-\xff\xfe.bin"


class Formats(unittest.TestCase):
    """One tree, each format: the same rows, in the window's order."""

    def setUp(self):
        self.tree = Tree()
        t = self.tree
        t.file("b\tc", b"1234567")
        t.file(b"sub/" + NON_UTF8, b"x")
        t.file("sub/a\\b\nc")
        t.file("sub/Résumé.txt", b"12")
        t.file("other/Résumé.txt", b"123")  # an equal name in another folder
        t.file(".hidden/skipped")
        t.file("recent", atime=None)
        self.root = t.path() + b"/"

    def tearDown(self):
        self.tree.close()

    def test_json_lines_parse_one_by_one_with_values_and_bytes(self):
        status, out, err = run("list", "--format", "json", self.tree.path())
        self.assertEqual(status, 0, err)
        rows = [json.loads(line) for line in out.decode("utf-8").splitlines()]

        def name(row):
            return row["name"].encode() if "name" in row else base64.b64decode(row["name_base64"])

        self.assertEqual([name(r) for r in rows],
                         [b"a\\b\nc", b"b\tc", "Résumé.txt".encode(), "Résumé.txt".encode(),
                          NON_UTF8])
        # Equal names keep the walk's order: files of a folder before its subfolders,
        # subfolders as the folder lists them.
        folders = [r["folder"] for r in rows]
        self.assertEqual({folders[2], folders[3]},
                         {os.fsdecode(self.root) + "other/", os.fsdecode(self.root) + "sub/"})
        for row in rows:
            self.assertEqual(row["last_access"], "2020-02-29")
            self.assertIs(row["compressed"], False)
            self.assertNotIn("folder_base64", row)
        self.assertEqual(rows[1]["size"], 7)
        self.assertNotIn("name", rows[4])
        self.assertEqual(set(rows[4]), {"name_base64", "folder", "last_access", "size",
                                        "compressed"})

    def test_tsv_is_the_window_texts_and_matches_the_json_order(self):
        status, tsv, err = run("list", "--format", "tsv", self.tree.path())
        self.assertEqual(status, 0, err)
        lines = tsv.split(b"\n")
        self.assertEqual(lines[-1], b"")
        # The locale's short date, whichever form the C library gives en_US.
        date = lines[0].split(b"\t")[2]
        self.assertRegex(date, rb"^0?2/29/(20)?20$")
        self.assertEqual(lines[0], b"a\\\\b\\nc\t" + self.root + b"sub/\t" + date + b"\t\t")
        self.assertEqual(lines[1], b"b\\tc\t" + self.root + b"\t" + date + b"\t7\t")
        self.assertEqual(lines[4], NON_UTF8 + b"\t" + self.root + b"sub/\t" + date + b"\t1\t")
        _, js, _ = run("list", "--format", "json", self.tree.path())
        self.assertEqual([line.split(b"\t")[1] for line in lines[:-1]],
                         [os.fsencode(json.loads(j)["folder"]) for j in js.splitlines()])

    def test_count_is_the_rows_list_would_print_per_folder_and_in_total(self):
        status, out, err = run("list", "--format", "count", self.tree.path(),
                               self.tree.path(b"sub"))
        self.assertEqual(status, 0, err)
        self.assertEqual(out.splitlines(), [
            self.tree.path() + b": 5 files, 13 bytes; 0 compressed, 0 bytes",
            self.tree.path(b"sub") + b": 3 files, 3 bytes; 0 compressed, 0 bytes",
            b"total: 8 files, 16 bytes; 0 compressed, 0 bytes"])

    def test_rows_do_not_depend_on_the_thread_count(self):
        outputs = {run("list", "-f", "json", "--threads", n, self.tree.path())[1] for n in
                   ("1", "8", "64")}
        self.assertEqual(len(outputs), 1)

    def test_names_follow_lc_collate_as_in_the_window(self):
        tree = Tree()
        try:
            for name in ("b", "B", "a", "A"):
                tree.file(name)
            env = dict(ENV, LANG="C.UTF-8", LC_COLLATE=LOCALE)
            del env["LC_ALL"]
            done = subprocess.run([CLI, "list", "-f", "tsv", tree.path()], env=env,
                                  capture_output=True, timeout=120)
            self.assertEqual(done.returncode, 0, done.stderr)
            names = [line.split(b"\t")[0] for line in done.stdout.splitlines()]
            # The locale's order, not the code units' (A B a b).
            self.assertEqual(names, [b"a", b"A", b"b", b"B"])
        finally:
            tree.close()

    def test_text_is_aligned_columns_under_captions(self):
        status, out, err = run("list", self.tree.path())
        self.assertEqual(status, 0, err)
        lines = out.decode("utf-8").splitlines()
        self.assertEqual(lines[0].split(), ["Name", "Folder", "Last", "Accessed", "Size",
                                            "Compressed"])
        self.assertEqual(len(lines), 6)
        # Every date starts in the caption's column, however wide the names before it.
        column = lines[0].index("Last Accessed")
        for line in lines[1:]:
            self.assertRegex(line[column:], r"^0?2/29/(20)?20 ", line)
        self.assertIn("a\\\\b\\nc", lines[1])
        self.assertTrue(lines[2].rstrip().endswith("7 bytes"), lines[2])

    def test_folders_in_turn_and_the_day_count(self):
        self.tree.file("new", atime=clitest.OLD + 100 * 86400)
        status, out, err = run("list", "-f", "tsv", "--days", "0",
                               self.tree.path(b"other"), self.tree.path(b"sub"))
        self.assertEqual(status, 0, err)
        self.assertEqual([line.split(b"\t")[0] for line in out.splitlines()],
                         [b"R\xc3\xa9sum\xc3\xa9.txt", b"a\\\\b\\nc", b"R\xc3\xa9sum\xc3\xa9.txt",
                          NON_UTF8])
        # 100 days later than the others: listed at 30 days, not at a number near today.
        days_since_new = (int(time.time()) - (clitest.OLD + 100 * 86400)) // 86400
        for days, listed in ((str(days_since_new - 5), True), (f"{days_since_new + 5}.5", False)):
            _, out, _ = run("list", "-f", "tsv", "--days", days, self.tree.path())
            self.assertEqual(any(line.startswith(b"new\t") for line in out.splitlines()),
                             listed, days)


class Descriptors(unittest.TestCase):
    """Run as `ulimit -n 16` would (soft and hard limit 16): every folder is still read."""

    @classmethod
    def setUpClass(cls):
        cls.tree = Tree()
        for top in range(12):
            for sub in range(10):
                for n in range(20):
                    cls.tree.file(f"t{top}/s{sub}/f{n}")
        # Deeper than the limit, a second folder beside each step: the walk holds the
        # folders above while their other subfolders wait.
        deep = ""
        for level in range(24):
            deep += f"d{level}/"
            cls.tree.file(f"{deep}side/f")
            cls.tree.file(f"{deep}f")
        cls.expected = 12 * 10 * 20 + 2 * 24

    @classmethod
    def tearDownClass(cls):
        cls.tree.close()

    def test_sixteen_descriptors_list_every_file_on_any_thread_count(self):
        import resource

        def limit():
            resource.setrlimit(resource.RLIMIT_NOFILE, (16, 16))

        status, whole, _ = run("list", "-f", "tsv", "--threads", "1", self.tree.path())
        self.assertEqual((status, whole.count(b"\n")), (0, self.expected))
        for threads in ("1", "2", "4", "16", "64"):
            with self.subTest(threads=threads):
                done = subprocess.run(
                    [CLI, "list", "-f", "tsv", "--threads", threads, self.tree.path()],
                    env=ENV, capture_output=True, timeout=120, preexec_fn=limit)
                self.assertEqual(done.returncode, 0, done.stderr)
                self.assertEqual(done.stdout, whole, done.stderr)


class Volumes(unittest.TestCase):
    """Real btrfs and ext4 volumes: a file btrfs keeps compressed says so."""

    def test_btrfs_and_ext4(self):
        for kind in ("BTRFS", "EXT4"):
            with self.subTest(kind):
                where = clitest.volume(kind)
                if where is None:
                    self.skipTest(f"no {kind} test volume (DORMAVIK_{kind}_DIR unset)")
                tree = Tree(where)
                try:
                    tree.file("plain", b"p" * 5000)
                    if kind == "BTRFS":
                        flagged = tree.path(b"flagged")
                        open(flagged, "wb").close()
                        subprocess.run(["chattr", "+c", flagged], check=True)
                        with open(flagged, "wb") as f:
                            f.write(b"c" * 200000)
                        os.fsync(os.open(flagged, os.O_RDONLY))
                        os.utime(flagged, (clitest.OLD, clitest.OLD))
                    status, out, err = run("list", "-f", "json", tree.path())
                    self.assertEqual(status, 0, err)
                    rows = {r["name"]: r for r in map(json.loads, out.splitlines())}
                    self.assertIs(rows["plain"]["compressed"], False)
                    self.assertEqual(rows["plain"]["size"], 5000)
                    if kind == "BTRFS":
                        self.assertIs(rows["flagged"]["compressed"], True)
                finally:
                    tree.close()


class AccessTimes(unittest.TestCase):
    """A mount that does not record reads is named once on standard error."""

    def test_noatime_mount_is_named_once_and_relatime_not_at_all(self):
        if os.geteuid() != 0:
            self.skipTest("mounting a tmpfs needs root")
        for option, told in (("noatime", True), ("relatime", False)):
            with self.subTest(option), tempfile.TemporaryDirectory() as mnt:
                subprocess.run(["mount", "-t", "tmpfs", "-o", f"{option},size=8m", "none", mnt],
                               check=True)
                try:
                    for folder in ("a", "b"):
                        os.mkdir(os.path.join(mnt, folder))
                    status, _, err = run("list", os.path.join(mnt, "a"), os.path.join(mnt, "b"))
                    self.assertEqual(status, 0, err)
                    self.assertEqual(err.count(b"noatime"), 1 if told else 0, err)
                    if told:
                        self.assertIn(os.fsencode(mnt), err)
                finally:
                    subprocess.run(["umount", mnt], check=True)


class Statuses(unittest.TestCase):
    def setUp(self):
        self.tree = Tree()
        self.tree.file("old")

    def tearDown(self):
        self.tree.close()

    def test_usage_errors_exit_2_and_name_what_is_wrong(self):
        folder = self.tree.path()
        cases = [
            (["list", "--days", "abc", folder], b"'abc'"),
            (["list", "--days", "12x", folder], b"'12x'"),
            (["list", "--days", "", folder], b"''"),
            (["list", "--days", "1,5", folder], b"'1,5'"),
            (["list", "--days", "-", folder], b"'-'"),
            (["list", "--days", "1e3", folder], b"'1e3'"),
            (["compress", "--days", " 5", folder], b"' 5'"),
            (["list", "--format", "xml", folder], b"'xml'"),
            (["list", "--threads", "0", folder], b"'0'"),
            (["list", "--threads", "65", folder], b"'65'"),
            (["compress", "--threads", "two", folder], b"'two'"),
            (["sort", folder], b"'sort'"),
            (["list"], b"No folder"),
            ([], b"No command"),
            (["list", "--frobnicate", folder], b"frobnicate"),
            (["list", "--dry-run", folder], b"--dry-run"),
            (["compress", "--format", "json", folder], b"--format"),
        ]
        for args, named in cases:
            with self.subTest(args=args):
                status, out, err = run(*args)
                self.assertEqual(status, 2, err)
                self.assertEqual(out, b"")
                self.assertIn(named, err)
                self.assertTrue(err.startswith(b"dormavik-cli: "), err)

    def test_numbers_that_are_day_counts(self):
        for days in ("0", "120", "+7", "1.5", "99999999"):
            with self.subTest(days=days):
                status, _, err = run("list", "--days", days, self.tree.path())
                self.assertEqual(status, 0, err)

    def test_a_folder_that_cannot_be_read_is_named_and_the_others_still_listed(self):
        missing = self.tree.path(b"missing")
        afile = self.tree.path(b"old")
        for args, told, listed in (
                (["list", "-f", "tsv", missing], [missing + b": No such file or directory"], 0),
                (["list", "-f", "tsv", missing, self.tree.path(), afile],
                 [missing + b": No such file or directory", afile + b": Not a directory"], 1),
                (["compress", "--dry-run", missing, self.tree.path()],
                 [missing + b": No such file or directory"], 1)):
            with self.subTest(args=args):
                status, out, err = run(*args)
                told = [b"dormavik-cli: " + line for line in told]
                if args[0] == "compress":
                    # The dry run's checks refuse the file here (not btrfs), as the pass would:
                    # that status says more than the folder's.
                    self.assertEqual(status, 1, err)
                    told += [afile + b" Could Not Be Compressed.",
                             b"The file system does not compress files (only btrfs does)."]
                else:
                    self.assertEqual(status, 3, err)
                self.assertEqual(err.splitlines(), told)
                self.assertEqual(len(out.splitlines()), listed, out)

    def test_help_and_version(self):
        status, out, _ = run("--help")
        self.assertEqual(status, 0)
        for word in (b"list", b"compress", b"--days", b"--format", b"--dry-run",
                     b"--keep-going", b"--null", b"--from", b"--exclude", b"--min-size",
                     b"--one-file-system", b"--no-follow", b"--threads", b"Exit status",
                     b"130", b"decimal units"):
            self.assertIn(word, out)
        status, out, _ = run("--version")
        self.assertEqual(status, 0)
        self.assertEqual(out, b"dormavik-cli " + os.environ["DORMAVIK_VERSION"].encode() + b"\n")


if __name__ == "__main__":
    sys.exit(unittest.main())
