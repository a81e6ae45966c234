"""scripts/check-names against small trees: a file-local type or function with the "T"
prefix or a lower-case start is found with its file and line, wherever the anonymous
namespace sits; what the convention allows, and what only looks like a declaration, passes."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check-names")


def check(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in files.items():
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return run.returncode, run.stderr


class CheckNamesTest(unittest.TestCase):
    def test_every_bad_spelling_is_found(self):
        cases = [
            ("platform/vcl/A.cpp", "namespace vcl {\nnamespace {\nstruct TRow {\n};\n}\n}\n",
             3, "type TRow carries"),
            ("platform/os/B.cpp", "namespace {\n\nclass TWatcher final : public QObject {};\n}\n",
             3, "type TWatcher carries"),
            ("app/C.cpp", "namespace {\nbool isHidden(const QString& s) {\n  return false;\n}\n}\n",
             2, "function isHidden does not start"),
            ("app/survey/D.cpp", "namespace {\ntemplate <typename T>\nT pick(T a) { return a; }\n}\n",
             3, "function pick does not start"),
            ("platform/rtl/E.cpp", "namespace {\nusing TIndex = int;\n}\n", 2, "type TIndex carries"),
            ("platform/rtl/linux/F.cpp", "namespace {\nenum class TMode { A };\n}\n",
             2, "type TMode carries"),
            ("app/cli/G.cpp", "namespace {\n[[nodiscard]] static int count(int a) { return a; }\n}\n",
             2, "function count does not start"),
            # A type local to a function is local to the file too.
            ("platform/vcl/H.cpp", "void Run() {\n  for (int i = 0; i < 3; ++i) {}\n"
                                   "  struct TGuard {\n    ~TGuard() {}\n  } guard;\n}\n",
             3, "type TGuard carries"),
        ]
        for path, text, line, what in cases:
            with self.subTest(path=path):
                status, errors = check({path: text})
                self.assertEqual(status, 1, errors)
                self.assertIn(f"{path}:{line}: file-local {what}", errors)

    def test_what_the_convention_allows_passes(self):
        status, errors = check({
            "platform/vcl/K.cpp":
                "namespace vcl {\n"
                "// struct TComment {};\n"
                "namespace {\n"
                "struct Row { int x; void tick() {} };\n"
                "class Watcher : public QObject {\n public:\n  bool eventFilter(QObject*, QEvent*);\n};\n"
                "bool Watcher::eventFilter(QObject*, QEvent*) { return false; }\n"
                "const char* const kText = \"struct TInString {\";\n"
                "constexpr auto kTable = std::array{1'000, 2};\n"
                "const auto kPick = [](int a) { return a; };\n"
                "bool operator==(const Row& a, const Row& b) { return a.x == b.x; }\n"
                "size_t qHash(const Row& r, size_t seed) { return seed; }\n"
                "QString Digits(const QString& s) {\n"
                "  for (qsizetype i = 0; s[i] < u'0';) { if (i) {} }\n  return s;\n}\n"
                "} // namespace\n"
                "class TListModel {};\n"
                "} // namespace vcl\n",
            "controls/TZelThing.cpp": "namespace {\nstruct TOutside {};\n}\n",
        })
        self.assertEqual(status, 0, errors)
        self.assertEqual(errors, "")


if __name__ == "__main__":
    unittest.main()
