#!/usr/bin/python3
"""Works the running program through AT-SPI as assistive technology does.

  main_atspi_client.py PID FOLDER ROWS [button|menu]

Finds the application of process PID on the accessibility bus, types FOLDER into the
field named "Search From", starts the search (with the "Search" button, or by choosing
File, Search from the menu bar), waits until the list's table has ROWS rows and prints
what it reads, one item a line, fields separated by tabs (from the menu, it then chooses
File, Exit):

  window NAME | label NAME | field NAME TEXT | button NAME | status INDEX NAME
  header INDEX NAME | row INDEX CELL0 ... CELL4 | menu ROLE NAME ACTIONS KEYS
  popup ROLE NAME (the items of File's popup, when searching from the menu)

Exits 2 when the program or one of its controls cannot be found in time.
"""

import os
import sys
import time

import pyatspi

# The shared module sits beside this script; no bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_common import one, search_controls, wait_for_rows  # noqa: E402


def wait_for(predicate, timeout):
    end = time.time() + timeout
    while time.time() < end:
        value = predicate()
        if value:
            return value
        time.sleep(0.1)
    return None


def actions(acc):
    """The names of acc's actions and their key bindings, each joined by ";"."""
    try:
        action = acc.queryAction()
    except NotImplementedError:
        return "", ""
    return (";".join(action.getName(i) for i in range(action.nActions)),
            ";".join(action.getKeyBinding(i) for i in range(action.nActions)))


def press(acc):
    action = acc.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    action.doAction(names.index("press"))


def choose_from_menu(items, title, name, out):
    """Chooses title, name through the items' actions, as a screen reader's user does;
    the popup's items go to out."""
    bar = one(items, pyatspi.ROLE_MENU_BAR)
    item = None
    if bar is not None:
        item = next((bar.getChildAtIndex(i) for i in range(bar.childCount)
                     if bar.getChildAtIndex(i).name == title), None)
    if item is None:
        print("no %s item on the menu bar" % title, file=sys.stderr)
        return False
    press(item)
    popup = wait_for(lambda: item.childCount == 1 and item.getChildAtIndex(0), 10)
    if popup is None:
        print("pressing %s opened no popup" % title, file=sys.stderr)
        return False
    entries = [popup.getChildAtIndex(i) for i in range(popup.childCount)]
    for entry in entries:
        out.append(("popup", entry.getRoleName(), entry.name))
    chosen = next((e for e in entries if e.name == name), None)
    if chosen is None:
        print("%s's popup has no %s" % (title, name), file=sys.stderr)
        return False
    press(chosen)
    return True


def main():
    pid, folder, rows = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    how = sys.argv[4] if len(sys.argv) > 4 else "button"
    controls = search_controls(pid)
    if controls is None:
        return 2
    items, field, search, table = controls
    field.queryEditableText().setTextContents(folder)
    out = []
    if how == "menu":
        if not choose_from_menu(items, "File", "Search", out):
            return 2
    else:
        search.queryAction().doAction(0)

    grid = table.queryTable()
    wait_for_rows(grid, rows)

    for a in items:
        role = a.getRole()
        if role in (pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW):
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
            out.append(("menu", a.getRoleName(), a.name) + actions(a))
    for c in range(grid.nColumns):
        header = grid.getColumnHeader(c)
        out.append(("header", str(c), header.name if header is not None else ""))
    for r in range(grid.nRows):
        out.append(("row", str(r)) + tuple(grid.getAccessibleAt(r, c).name
                                           for c in range(grid.nColumns)))
    for line in out:
        print("\t".join(line))
    # Done from the menu as well: File, Exit ends the program.
    if how == "menu" and not choose_from_menu(items, "File", "Exit", []):
        return 2
    return 0


if __name__ == "__main__":
    sys.exit(main())
