#!/usr/bin/python3
"""Reads where a running program's controls are, as assistive technology sees them.

  atspi_extents_client.py PID

Finds the application of process PID on the accessibility bus, waits until it shows a
window with a label, and prints every accessible of its windows, one a line, fields
separated by tabs, in screen coordinates:

  ROLE NAME X Y WIDTH HEIGHT PARENT_X PARENT_Y PARENT_WIDTH PARENT_HEIGHT

Exits 2 when the program cannot be found in time.
"""

import sys
import time

import pyatspi


def find_app(pid, timeout):
    end = time.time() + timeout
    while time.time() < end:
        desktop = pyatspi.Registry.getDesktop(0)
        for i in range(desktop.childCount):
            app = desktop.getChildAtIndex(i)
            try:
                if app is not None and app.get_process_id() == pid:
                    return app
            except Exception:
                pass
        time.sleep(0.2)
    return None


def walk(acc, depth=0):
    yield acc
    if depth > 12:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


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
        items = list(walk(app))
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
