#!/usr/bin/python3
"""Reads where a running program's controls are, as assistive technology sees them.

  atspi_extents_client.py PID

Finds the application of process PID on the accessibility bus, waits until it shows a
window with a label, and prints every accessible of its windows, one a line, fields
separated by tabs, in screen coordinates:

  ROLE NAME X Y WIDTH HEIGHT PARENT_X PARENT_Y PARENT_WIDTH PARENT_HEIGHT

Exits 2 when the program cannot be found in time.
"""

import os
import sys
import time

import pyatspi

# The shared module sits beside this script; no bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_common import find_app, walk  # noqa: E402


def extents(acc):
    try:
        e = acc.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
        return [e.x, e.y, e.width, e.height]
    except Exception:
        return [0, 0, 0, 0]


def main():
    pid = int(sys.argv[1])
    app = find_app(pid, 30)
    if app is None:
        print("no application of that process on the accessibility bus", file=sys.stderr)
        return 2
    end = time.time() + 30
    items = []
    while time.time() < end:
        items = list(walk(app, into_tables=True))
        if any(a.getRole() == pyatspi.ROLE_LABEL for a in items):
            break
        time.sleep(0.2)
    for a in items:
        if a.getRole() == pyatspi.ROLE_APPLICATION:
            continue
        parent = a.parent
        fields = [a.getRoleName(), a.name] + extents(a) + extents(parent)
        print("\t".join(str(f) for f in fields))
    return 0


if __name__ == "__main__":
    sys.exit(main())
