#!/usr/bin/env python3
"""platform/vcl's include graph: the form's parts include nothing above them, the named
modules lie on no circle, the window system's calls stay in platform/vcl/linux; and the
graph script sees includes however they are written."""
import os
import re
import subprocess
import sys
import tempfile
import unittest

ROOT = os.path.abspath(os.path.join(os.path.dirname(__file__), '..', '..'))
SCRIPT = os.path.join(ROOT, 'scripts', 'include-graph')
PARTS = ['FormFrame', 'FormMenuBar', 'FormAccessible', 'FormWindow', 'AppWindow',
         'MenuPopupLoop', 'MenuBarPopups', 'Menus', 'FormHost', 'AppForm']
ACYCLIC = ['SystemLockKeys', 'WindowManager', 'Colors', 'Graphics', 'SystemMetrics', 'Controls',
           'Screen', 'Cursors', 'HandlerGuard', 'FormHost', 'AppForm', 'AppServices', 'Application',
           'AppWindow', 'Forms', 'Dialogs', 'Menus', 'StdCtrls', 'FormFrame', 'FormWindow',
           'FormAccessible']


def run(folder, *args):
    return subprocess.run([sys.executable, SCRIPT, folder, '--prefix', 'platform/vcl/', *args],
                          capture_output=True, text=True, check=False)


class IncludeGraphTest(unittest.TestCase):
    def test_platform_vcl_parts_sit_below_the_form_and_no_files_make_a_circle(self):
        args = ['--above', 'Forms', '--no-circles']
        for p in PARTS:
            args += ['--part', p]
        for m in ACYCLIC:
            args += ['--acyclic', m]
        r = run(os.path.join(ROOT, 'platform', 'vcl'), *args)
        self.assertEqual(r.returncode, 0, r.stderr)

    def test_the_window_system_is_called_only_from_the_platform_folder(self):
        calls = re.compile(r'#\s*include\s*<(X11|xcb)/|QX11Application|QNativeInterface')
        vcl = os.path.join(ROOT, 'platform', 'vcl')
        found = []
        for root, _, files in os.walk(vcl):
            if os.path.relpath(root, vcl).split(os.sep)[0] == 'linux':
                continue
            for name in files:
                with open(os.path.join(root, name), encoding='utf-8') as f:
                    if calls.search(f.read()):
                        found.append(name)
        self.assertEqual(found, [])

    def test_every_spelling_of_an_include_is_an_arrow(self):
        spellings = ['#include "platform/vcl/Forms.h"', '  #  include "platform/vcl/Forms.h"',
                     '#include "Forms.h"', '#include <platform/vcl/Forms.h>']
        for line in spellings:
            with self.subTest(line=line), tempfile.TemporaryDirectory() as d:
                for name, text in [('Forms.h', '#pragma once\n#include "platform/vcl/Part.h"\n'),
                                   ('Part.h', '#pragma once\n'),
                                   ('Part.cpp', '#include "platform/vcl/Part.h"\n' + line + '\n')]:
                    with open(os.path.join(d, name), 'w', encoding='utf-8') as f:
                        f.write(text)
                r = run(d, '--above', 'Forms', '--part', 'Part')
                self.assertEqual(r.returncode, 1, r.stderr)
                self.assertIn('Part includes Forms', r.stderr)
                self.assertIn('circle: Forms <-> Part', r.stderr)
                self.assertEqual(run(d, '--acyclic', 'Part').returncode, 1)
                self.assertEqual(run(d, '--no-circles').returncode, 1)

    def test_a_graph_without_circles_passes(self):
        with tempfile.TemporaryDirectory() as d:
            for name, text in [('Forms.cpp', '#include "platform/vcl/Part.h"\n'),
                               ('Part.h', '#pragma once\n#include <QWidget>\n')]:
                with open(os.path.join(d, name), 'w', encoding='utf-8') as f:
                    f.write(text)
            r = run(d, '--above', 'Forms', '--part', 'Part', '--acyclic', 'Part', '--no-circles')
            self.assertEqual(r.returncode, 0, r.stderr)
            self.assertIn('Forms -> Part', r.stdout)


if __name__ == '__main__':
    unittest.main()
