#!/usr/bin/python3
"""Works the running program through AT-SPI as assistive technology does.

  main_atspi_client.py PID FOLDER ROWS

Finds the application of process PID on the accessibility bus, types FOLDER into the
field named "Search From", presses "Search", waits until the list's table has ROWS rows
and prints what it reads, one item a line, fields separated by tabs:

  window NAME | label NAME | field NAME TEXT | button NAME | status INDEX NAME
  header INDEX NAME | row INDEX CELL0 ... CELL4 | menu ROLE NAME

Exits 2 when the program or one of its controls cannot be found in time.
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
    """Every accessible under acc, depth first; table cells are read through the table."""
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


def main():
    pid, folder, rows = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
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

    out = []
    for a in items:
        role = a.getRole()
        if role in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW) or (
                role == pyatspi.ROLE_FILLER and a.parent is app):
            out.append(("window", a.name))
        elif role == pyatspi.ROLE_LABEL and a.parent.getRole() != pyatspi.ROLE_STATUS_BAR:
            out.append(("label", a.name))
        elif role == pyatspi.ROLE_TEXT:
            text = a.queryText()
            out.append(("field", a.name, text.getText(0, text.characterCount)))
        elif role == pyatspi.ROLE_PUSH_BUTTON:
            out.append(("button", a.name))
        elif role == pyatspi.ROLE_STATUS_BAR:
            for i in range(a.childCount):
                out.append(("status", str(i), a.getChildAtIndex(i).name))
        elif role in (pyatspi.ROLE_MENU_BAR, pyatspi.ROLE_MENU, pyatspi.ROLE_MENU_ITEM):
            out.append(("menu", a.getRoleName(), a.name))
    for c in range(grid.nColumns):
        header = grid.getColumnHeader(c)
        out.append(("header", str(c), header.name if header is not None else ""))
    for r in range(grid.nRows):
        out.append(("row", str(r)) + tuple(grid.getAccessibleAt(r, c).name
                                           for c in range(grid.nColumns)))
    for line in out:
        print("\t".join(line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
