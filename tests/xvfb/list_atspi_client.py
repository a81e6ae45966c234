#!/usr/bin/python3
"""Moves through the program's file list with real key presses and listens as a screen
reader does.

  list_atspi_client.py PID FOLDER ROWS KEY...

Finds the application of process PID on the accessibility bus, types FOLDER into the
field named "Search From", presses "Search", waits until the list has ROWS rows and gives
the list the focus. Then, before the first key and after each KEY (pressed through the X
server with xdotool), prints the focused cell, fields separated by tabs:

  focus KEY ROW COLUMN NAME DESCRIPTION SELECTED_ROWS

(KEY is "-" before the first key; ROW and COLUMN are -1 when no cell has the focus.)
Exits 2 when the program or one of its controls cannot be found in time.
"""

import subprocess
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
    if depth > 12 or acc.getRole() == pyatspi.ROLE_TABLE:
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, depth + 1)


def one(items, role, name=None):
    for a in items:
        if a.getRole() == role and (name is None or a.name == name):
            return a
    return None


def focused_cell(grid):
    for r in range(grid.nRows):
        for c in range(grid.nColumns):
            cell = grid.getAccessibleAt(r, c)
            if cell is not None and cell.getState().contains(pyatspi.STATE_FOCUSED):
                return r, c, cell
    return -1, -1, None


def report(key, grid):
    r, c, cell = focused_cell(grid)
    name = cell.name if cell is not None else ""
    description = cell.description if cell is not None else ""
    print("\t".join(["focus", key, str(r), str(c), name, description, str(grid.nSelectedRows)]))


def main():
    pid, folder, rows, keys = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    app = find_app(pid, 30)
    if app is None:
        print("no application of that process on the accessibility bus", file=sys.stderr)
        return 2
    items = list(walk(app))
    field = one(items, pyatspi.ROLE_TEXT, "Search From")
    search = one(items, pyatspi.ROLE_PUSH_BUTTON, "Search")
    table = one(items, pyatspi.ROLE_TABLE)
    if field is None or search is None or table is None:
        print("the folder field, the Search button or the list is missing", file=sys.stderr)
        return 2
    field.queryEditableText().setTextContents(folder)
    search.queryAction().doAction(0)
    grid = table.queryTable()
    end = time.time() + 30
    while grid.nRows != rows and time.time() < end:
        time.sleep(0.2)
    # The list takes the focus as a click on its header would leave it: by the keyboard,
    # Tab from the last button of the window.
    end = time.time() + 10
    while not table.getState().contains(pyatspi.STATE_FOCUSED) and time.time() < end:
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        time.sleep(0.3)
    if not table.getState().contains(pyatspi.STATE_FOCUSED):
        print("the list never took the focus", file=sys.stderr)
        return 2
    time.sleep(0.3)
    report("-", grid)
    for key in keys:
        subprocess.run(["xdotool", "key", key], check=True)
        time.sleep(0.4)
        report(key, grid)
    return 0


if __name__ == "__main__":
    sys.exit(main())
