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
After each key the list is read again until what it shows has changed; a key that changes
nothing is read after KEY_BOUND seconds, a bound no key that does change it comes near.
Exits 2 when the program or one of its controls cannot be found in time.
"""

import os
import subprocess
import sys
import time

import pyatspi

# The shared module sits beside this script; no bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_common import search_controls, wait_for_rows  # noqa: E402

# How long a key may take to show, and how long the list's focus may take to move.
KEY_BOUND = 10
FOCUS_BOUND = 30


def focused_cell(grid):
    for r in range(grid.nRows):
        for c in range(grid.nColumns):
            cell = grid.getAccessibleAt(r, c)
            if cell is not None and cell.getState().contains(pyatspi.STATE_FOCUSED):
                return r, c, cell
    return -1, -1, None


def shown(grid):
    """What the list shows a screen reader: its focused cell and how many rows are selected."""
    r, c, cell = focused_cell(grid)
    name = cell.name if cell is not None else ""
    description = cell.description if cell is not None else ""
    return [str(r), str(c), name, description, str(grid.nSelectedRows)]


def poll(predicate, timeout):
    """Reads until predicate() gives a value or timeout seconds have passed."""
    end = time.time() + timeout
    while True:
        value = predicate()
        if value or time.time() >= end:
            return value
        time.sleep(0.05)


def focused(items):
    """Where in items the focused control is, or None."""
    return next((i for i, a in enumerate(items) if a.getState().contains(pyatspi.STATE_FOCUSED)),
                None)


def changed(grid, before):
    now = shown(grid)
    return now if now != before else None


def main():
    pid, folder, rows, keys = int(sys.argv[1]), sys.argv[2], int(sys.argv[3]), sys.argv[4:]
    controls = search_controls(pid)
    if controls is None:
        return 2
    items, field, search, table = controls
    field.queryEditableText().setTextContents(folder)
    search.queryAction().doAction(0)
    grid = table.queryTable()
    wait_for_rows(grid, rows)
    # The list takes the focus as a click on its header would leave it: by the keyboard,
    # Tab from the last button of the window, one Tab at a time, each once the focus moved.
    for _ in range(len(items)):
        if table.getState().contains(pyatspi.STATE_FOCUSED):
            break
        was = focused(items)
        subprocess.run(["xdotool", "key", "Tab"], check=True)
        if poll(lambda: focused(items) not in (None, was), FOCUS_BOUND) is False:
            print("Tab did not move the focus", file=sys.stderr)
            return 2
    if not table.getState().contains(pyatspi.STATE_FOCUSED):
        print("the list never took the focus", file=sys.stderr)
        return 2
    # Entering the list puts the focus on a cell.
    now = poll(lambda: focused_cell(grid)[2] is not None and shown(grid), FOCUS_BOUND) or shown(grid)
    print("\t".join(["focus", "-"] + now))
    for key in keys:
        before = now
        subprocess.run(["xdotool", "key", key], check=True)
        now = poll(lambda: changed(grid, before), KEY_BOUND) or shown(grid)
        print("\t".join(["focus", key] + now))
    return 0


if __name__ == "__main__":
    sys.exit(main())
