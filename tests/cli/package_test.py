#!/usr/bin/env python3
"""The Debian package, built with cpack from this build and unpacked with dpkg -x into a
temporary root: its name, its dependencies (from dpkg-shlibdeps), its files, and the
command line run from there. The menu entry and the metainfo it installs pass the
freedesktop validators."""

import os
import subprocess
import sys
import tempfile
import unittest

BUILD = os.environ["DORMAVIK_BUILD_DIR"]
VERSION = os.environ["DORMAVIK_VERSION"]


def run(args, **kw):
    return subprocess.run(args, capture_output=True, text=True, **kw)


class Package(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        cls.tmp = tempfile.TemporaryDirectory(prefix="dormavik-package-")
        out = os.path.join(cls.tmp.name, "out")
        made = run(["cpack", "--config", os.path.join(BUILD, "CPackConfig.cmake"), "-B", out])
        if made.returncode != 0:
            raise AssertionError("cpack failed:\n" + made.stdout + made.stderr)
        arch = run(["dpkg", "--print-architecture"]).stdout.strip()
        cls.deb = os.path.join(out, f"dormavik_{VERSION}_{arch}.deb")
        cls.root = os.path.join(cls.tmp.name, "root")
        unpacked = run(["dpkg", "-x", cls.deb, cls.root])
        if unpacked.returncode != 0:
            raise AssertionError("dpkg -x failed: " + unpacked.stderr)

    @classmethod
    def tearDownClass(cls):
        cls.tmp.cleanup()

    def test_dependencies_come_from_the_linked_libraries(self):
        depends = run(["dpkg-deb", "-f", self.deb, "Depends"]).stdout
        for wanted in ("libqt6core6", "libqt6widgets6", "libicu72", "libc6"):
            self.assertIn(wanted, depends)

    def test_holds_both_programs_the_menu_entry_icons_manual_pages_and_metainfo(self):
        for path in ("usr/bin/dormavik", "usr/bin/dormavik-cli",
                     "usr/share/applications/dormavik.desktop",
                     "usr/share/icons/hicolor/48x48/apps/dormavik.png",
                     "usr/share/icons/hicolor/scalable/apps/dormavik.svg",
                     "usr/share/man/man1/dormavik.1.gz", "usr/share/man/man1/dormavik-cli.1.gz",
                     "usr/share/metainfo/example.tarnwell.dormavik.metainfo.xml"):
            self.assertTrue(os.path.isfile(os.path.join(self.root, path)), path)

    def test_command_line_runs_from_the_unpacked_root(self):
        cli = os.path.join(self.root, "usr/bin/dormavik-cli")
        result = run([cli, "--version"])
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stdout, f"dormavik-cli {VERSION}\n")
        # A server has no Qt Widgets and no X libraries: the command line needs neither.
        libraries = run(["ldd", cli]).stdout
        self.assertIn("libQt6Core", libraries)
        for unwanted in ("libQt6Widgets", "libQt6Gui", "libX11"):
            self.assertNotIn(unwanted, libraries)

    def test_program_answers_version_without_a_display(self):
        env = {k: v for k, v in os.environ.items() if k not in ("DISPLAY", "WAYLAND_DISPLAY")}
        program = os.path.join(self.root, "usr/bin/dormavik")
        for option in ("--version", "-v"):
            result = run([program, option], env=env)
            self.assertEqual(result.returncode, 0, result.stderr)
            self.assertEqual(result.stdout, f"dormavik {VERSION}\n")
        result = run([program, "--help"], env=env)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertIn("Usage: dormavik", result.stdout)
        self.assertIn("--version", result.stdout)

    def test_metainfo_and_menu_entry_validate(self):
        metainfo = os.path.join(self.root,
                                "usr/share/metainfo/example.tarnwell.dormavik.metainfo.xml")
        result = run(["appstreamcli", "validate", "--no-net", "--pedantic", metainfo])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        with open(metainfo) as f:
            self.assertIn(f'<release version="{VERSION}"', f.read())
        entry = os.path.join(self.root, "usr/share/applications/dormavik.desktop")
        result = run(["desktop-file-validate", entry])
        self.assertEqual(result.returncode, 0, result.stdout + result.stderr)
        self.assertEqual(result.stdout, "")

    def test_manual_page_formats_without_warnings(self):
        page = os.path.join(self.root, "usr/share/man/man1/dormavik-cli.1.gz")
        result = run(["man", "--warnings", "-l", page], env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        for option in ("--days", "--format", "--dry-run", "--keep-going", "EXIT STATUS"):
            self.assertIn(option, result.stdout)


if __name__ == "__main__":
    sys.exit(unittest.main())
