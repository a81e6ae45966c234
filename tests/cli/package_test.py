#!/usr/bin/env python3
"""The Debian package, built with cpack from this build and unpacked with dpkg -x into a
temporary root: its name, its dependencies (from dpkg-shlibdeps), its files, and the
command line run from there. The menu entry and the metainfo it installs pass the
freedesktop validators, and lintian finds no error in the package."""

import gzip
import os
import re
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ET

BUILD = os.environ["DORMAVIK_BUILD_DIR"]
VERSION = os.environ["DORMAVIK_VERSION"]
SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
DEB_VERSION = VERSION + "-1"
METAINFO = "usr/share/metainfo/example.tarnwell.dormavik.metainfo.xml"
# What lintian may still say, and why (see the notes of the package's changes):
ALLOWED_WARNINGS = {
    # The package is not uploaded to Debian, so there is no bug asking for it to close.
    "initial-upload-closes-no-bugs",
}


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
        cls.deb = os.path.join(out, f"dormavik_{DEB_VERSION}_{arch}.deb")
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
                     "usr/share/doc/dormavik/copyright",
                     "usr/share/doc/dormavik/changelog.Debian.gz", METAINFO):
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

    def test_copyright_is_machine_readable_and_the_changelog_names_this_version(self):
        doc = os.path.join(self.root, "usr/share/doc/dormavik")
        with open(os.path.join(doc, "copyright")) as f:
            paragraphs = [p for p in f.read().split("\n\n") if p.strip()]
        fields = [dict(re.findall(r"^([A-Za-z-]+): ?(.*)$", p, re.M)) for p in paragraphs]
        self.assertEqual(fields[0]["Format"],
                         "https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/")
        self.assertEqual(fields[0]["Upstream-Name"], "Dormavik")
        files = [p for p in fields if "Files" in p]
        self.assertEqual(files[0]["Files"], "*")
        # Every license a Files paragraph names has its text in a paragraph of its own.
        texts = {p["License"] for p in fields if "Files" not in p and "License" in p}
        self.assertLessEqual({p["License"] for p in files}, texts)
        with gzip.open(os.path.join(doc, "changelog.Debian.gz"), "rt") as f:
            changelog = f.read()
        self.assertRegex(changelog.splitlines()[0],
                         rf"^dormavik \({re.escape(DEB_VERSION)}\) \S+; urgency=\w+$")
        self.assertRegex(changelog, r"\n -- .+ <.+>  \w{3}, \d{2} \w{3} \d{4} [\d:]{8} [+-]\d{4}\n")
        version = run(["dpkg-deb", "-f", self.deb, "Version"]).stdout.strip()
        self.assertEqual(version, DEB_VERSION)

    def test_lintian_finds_no_error_and_only_the_warnings_explained(self):
        result = run(["lintian", "--tag-display-limit", "0", self.deb])
        tags = [line for line in result.stdout.splitlines() if re.match(r"^[EW]: ", line)]
        errors = [t for t in tags if t.startswith("E: ")]
        self.assertEqual(errors, [], result.stdout + result.stderr)
        warnings = {t.split()[2] for t in tags if t.startswith("W: ")}
        self.assertLessEqual(warnings, ALLOWED_WARNINGS, result.stdout)

    def test_metainfo_shows_the_screenshot_of_this_tree(self):
        image = ET.parse(os.path.join(self.root, METAINFO)).find(
            "screenshots/screenshot[@type='default']/image")
        self.assertIsNotNone(image)
        self.assertTrue(image.text.startswith("https://"), image.text)
        self.assertEqual(os.path.basename(image.text), "main-window.png")
        with open(os.path.join(SOURCE, "docs/main-window.png"), "rb") as f:
            width, height = struct.unpack(">II", f.read(24)[16:24])
        self.assertEqual((int(image.get("width")), int(image.get("height"))), (width, height))

    def test_manual_page_formats_without_warnings(self):
        page = os.path.join(self.root, "usr/share/man/man1/dormavik-cli.1.gz")
        result = run(["man", "--warnings", "-l", page], env=dict(os.environ, MANWIDTH="80"))
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")
        # Every option of --help, and every exit status, is in the manual page.
        cli = os.path.join(self.root, "usr/bin/dormavik-cli")
        options = set(re.findall(r"--[a-z][a-z-]+", run([cli, "--help"]).stdout))
        self.assertGreaterEqual(len(options), 13)
        for option in sorted(options) + ["EXIT STATUS", "TEXT ON A TERMINAL"]:
            self.assertIn(option, result.stdout)
        statuses = re.search(r"EXIT STATUS\n(.*?)\n[A-Z]", result.stdout, re.S).group(1)
        for status in ("0", "1", "2", "3", "130"):
            self.assertRegex(statuses, rf"(?m)^\s+{status}\s*$|^\s+{status}\s{{2,}}")


if __name__ == "__main__":
    sys.exit(unittest.main())
