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

import os
import subprocess
import sys
import time

import pyatspi

# The shared module sits beside this script; no bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_common import search_controls, wait_for_rows  # noqa: E402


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
    controls = search_controls(pid)
    if controls is None:
        return 2
    _, field, search, table = controls
    field.queryEditableText().setTextContents(folder)
    search.queryAction().doAction(0)
    grid = table.queryTable()
    wait_for_rows(grid, rows)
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
