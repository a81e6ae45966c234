"""What the AT-SPI clients beside this file share: finding a running program on the
accessibility bus and its controls, as a screen reader does."""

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


def walk(acc, into_tables=False, depth=0):
    """Every accessible under acc, depth first; unless into_tables, table cells are left to
    be read through the table."""
    yield acc
    if depth > 12 or (not into_tables and acc.getRole() == pyatspi.ROLE_TABLE):
        return
    for i in range(acc.childCount):
        child = acc.getChildAtIndex(i)
        if child is not None:
            yield from walk(child, into_tables, depth + 1)


def one(items, role, name=None):
    for a in items:
        if a.getRole() == role and (name is None or a.name == name):
            return a
    return None


def search_controls(pid):
    """The program's accessibles with its folder field, Search button and list, or None
    (with the reason on stderr) when it or one of them cannot be found in time."""
    app = find_app(pid, 30)
    if app is None:
        print("no application of that process on the accessibility bus", file=sys.stderr)
        return None
    items = list(walk(app))
    field = one(items, pyatspi.ROLE_TEXT, "Search From")
    search = one(items, pyatspi.ROLE_PUSH_BUTTON, "Search")
    table = one(items, pyatspi.ROLE_TABLE)
    if field is None or search is None or table is None:
        print("the folder field, the Search button or the list is missing", file=sys.stderr)
        return None
    return items, field, search, table


def wait_for_rows(grid, rows, timeout=30):
    end = time.time() + timeout
    while grid.nRows != rows and time.time() < end:
        time.sleep(0.2)
