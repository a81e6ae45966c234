"""scripts/check-layers against small trees: every way of writing an upward or sideways
include is found, with its file and line; the includes the layers allow pass."""

import os
import subprocess
import sys
import tempfile
import unittest

SCRIPT = os.path.join(os.path.dirname(__file__), "..", "..", "scripts", "check-layers")

# Files every tree has, so includes of them resolve.
HEADERS = [
    "platform/os/FileSystem.h",
    "platform/rtl/Classes.h",
    "platform/vcl/Forms.h",
    "forms/TZelFormSrc.h",
    "controls/TZelStatusBarSrc.h",
    "app/core/TextRules.h",
    "app/survey/FileList.h",
    "app/cli/VersionText.h",
    "app/cli/CliOptions.h",
    "app/FormMain.h",
]


def check(files):
    with tempfile.TemporaryDirectory() as root:
        for path, text in list(zip(HEADERS, [""] * len(HEADERS))) + list(files.items()):
            full = os.path.join(root, path)
            os.makedirs(os.path.dirname(full), exist_ok=True)
            with open(full, "w") as f:
                f.write(text)
        run = subprocess.run([sys.executable, SCRIPT, root], capture_output=True, text=True)
        return run.returncode, run.stderr


class CheckLayersTest(unittest.TestCase):
    def test_every_spelling_of_a_wrong_include_is_found(self):
        cases = [
            ("platform/os/A.cpp", '#include "platform/rtl/Classes.h"\n', "platform/os:1:"),
            ("platform/os/B.cpp", '#include "../rtl/Classes.h"\n', "platform/os:1:"),
            ("platform/rtl/C.cpp", '\n  #  include "platform/vcl/Forms.h"\n', "platform/rtl:2:"),
            ("controls/D.h", "#include <forms/TZelFormSrc.h>\n", "controls:1:"),
            ("forms/E.cpp", '#include "../controls/TZelStatusBarSrc.h"\n', "forms:1:"),
            ("app/survey/F.cpp", '\t#include "../core/TextRules.h"\n', "app/survey:1:"),
            ("app/core/G.cpp", '#include "app/FormMain.h"\n', "app/core:1:"),
            ("app/cli/H.cpp", '#include "../FormMain.h"\n', "app/cli:1:"),
            ("app/I.cpp", '#include "cli/CliOptions.h"\n', "app:1:"),
            ("app/main.cpp", '#include "app/cli/CliOptions.h"\n', "app:1:"),
            ("platform/vcl/linux/J.cpp", '#include "../../../app/FormMain.h"\n',
             "platform/vcl:1:"),
        ]
        for path, text, where in cases:
            with self.subTest(path=path, include=text.strip()):
                status, errors = check({path: text})
                self.assertEqual(status, 1, errors)
                layer, line = where.rstrip(":").split(":")
                self.assertIn(f"{path}:{line}: {layer} must not include", errors)

    def test_allowed_includes_pass(self):
        status, errors = check({
            "platform/vcl/K.cpp": '#include "Forms.h"\n#include "../rtl/Classes.h"\n'
                                  "#include <QWidget>\n#include <linux/fs.h>\n",
            "controls/L.cpp": '#include "platform/vcl/Forms.h"\n',
            "app/M.cpp": '#include "forms/TZelFormSrc.h"\n#include "app/survey/FileList.h"\n',
            "app/cli/N.cpp": '#include "app/survey/FileList.h"\n#include "VersionText.h"\n',
            "app/main.cpp": '#include "app/cli/VersionText.h"\n',
            # Commented out is not an include.
            "platform/os/O.cpp": '// #include "app/FormMain.h"\n/*\n#include "forms/X.h"\n*/\n',
        })
        self.assertEqual(status, 0, errors)
        self.assertEqual(errors, "")


if __name__ == "__main__":
    unittest.main()
