#!/usr/bin/python3
"""Follows the running program through AT-SPI events, as a screen reader does.

  main_events_atspi_client.py PID FOLDER ROWS

Finds the application of process PID on the accessibility bus, reads the names of its
list and status bar, types FOLDER, presses Search and waits until the list has ROWS rows
and the status bar has announced the search's end; presses Compress and waits for the
message box that tells how it went, presses its OK; then presses Browse..., reads the folder tree of the
picker and cancels it. Prints, one item a line, fields separated by tabs:

  named ROLE NAME                      the list and the status bar
  announced POLITENESS SOURCE_ROLE SOURCE_NAME TEXT
  shown ROLE NAME DESCRIPTION          a window that showed (object:state-changed:showing)
  activated ROLE NAME                  a window that became active (window:activate)
  tree ROLE NAME HEADER                the picker's folder tree and its column header

Exits 2 when the program or one of its controls cannot be found in time.
"""

import os
import sys
import time

import pyatspi
from gi.repository import GLib

# The shared module sits beside this script; no bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_common import find_app, one, search_controls, walk  # noqa: E402

TOP_LEVEL = (pyatspi.ROLE_ALERT, pyatspi.ROLE_DIALOG, pyatspi.ROLE_FRAME, pyatspi.ROLE_WINDOW)


def pump(predicate, timeout):
    """Lets events arrive until predicate() holds or timeout seconds have passed."""
    context = GLib.MainContext.default()
    end = time.time() + timeout
    while time.time() < end:
        while context.pending():
            context.iteration(False)
        value = predicate()
        if value:
            return value
        time.sleep(0.05)
    return None


def safe(f, default=""):
    try:
        return f()
    except Exception:
        return default


def press(acc):
    action = acc.queryAction()
    names = [action.getName(i).lower() for i in range(action.nActions)]
    action.doAction(names.index("press") if "press" in names else 0)


def main():
    pid, folder, rows = int(sys.argv[1]), sys.argv[2], int(sys.argv[3])
    controls = search_controls(pid)
    if controls is None:
        return 2
    items, field, search, table = controls
    app = find_app(pid, 5)
    out = []
    status = one(items, pyatspi.ROLE_STATUS_BAR)
    for acc in (table, status):
        if acc is not None:
            out.append(("named", acc.getRoleName(), acc.name))

    announced, shown, activated = [], [], []

    def on_announcement(event):
        if safe(lambda: event.host_application.get_process_id(), -1) != pid:
            return
        announced.append((str(event.detail1), safe(lambda: event.source.getRoleName()),
                          safe(lambda: event.source.name), str(event.any_data)))

    def on_showing(event):
        if event.detail1 != 1 or safe(lambda: event.source.getRole(), None) not in TOP_LEVEL:
            return
        if safe(lambda: event.host_application.get_process_id(), -1) != pid:
            return
        shown.append(event.source)

    def on_activate(event):
        if safe(lambda: event.host_application.get_process_id(), -1) != pid:
            return
        activated.append((safe(lambda: event.source.getRoleName()), safe(lambda: event.source.name)))

    pyatspi.Registry.registerEventListener(on_announcement, "object:announcement")
    pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
    pyatspi.Registry.registerEventListener(on_activate, "window:activate")

    field.queryEditableText().setTextContents(folder)
    press(search)
    grid = table.queryTable()
    if not pump(lambda: grid.nRows == rows and any(a[3].startswith("Search done")
                                                    for a in announced), 60):
        print("the search did not end with an announcement", file=sys.stderr)

    compress = one(items, pyatspi.ROLE_PUSH_BUTTON, "Compress")
    if compress is None:
        print("no Compress button", file=sys.stderr)
        return 2
    press(compress)
    box = pump(lambda: next((w for w in shown
                             if safe(lambda: w.name) in ("Warning", "Information")), None), 30)
    if box is None:
        print("no message box showed", file=sys.stderr)
        return 2
    # Read while it shows: a closed box is gone from the bus.
    boxes = [(safe(lambda: w.getRoleName()), safe(lambda: w.name),
              safe(lambda: w.description).replace("\n", "\\n")) for w in shown]
    ok = one(list(walk(box)), pyatspi.ROLE_PUSH_BUTTON, "OK")
    if ok is None:
        print("the message box has no OK button", file=sys.stderr)
        return 2
    press(ok)
    pump(lambda: safe(lambda: not box.getState().contains(pyatspi.STATE_SHOWING), True), 10)

    browse = one(items, pyatspi.ROLE_PUSH_BUTTON, "Browse...")
    press(browse)
    picker = pump(lambda: next((app.getChildAtIndex(i) for i in range(app.childCount)
                                if safe(lambda: app.getChildAtIndex(i).name) == "Browse for Folder"
                                and app.getChildAtIndex(i).getState().contains(
                                    pyatspi.STATE_SHOWING)), None), 30)
    if picker is None:
        print("the folder picker did not show", file=sys.stderr)
        return 2
    picked = list(walk(picker, into_tables=False))
    tree = next((a for a in picked if a.getRole() in (pyatspi.ROLE_TREE, pyatspi.ROLE_TREE_TABLE,
                                                       pyatspi.ROLE_TREE_ITEM)), None)
    if tree is not None:
        header = safe(lambda: tree.queryTable().getColumnHeader(0), None)
        out.append(("tree", tree.getRoleName(), tree.name,
                    safe(lambda: header.name) if header is not None else ""))
    cancel = one(picked, pyatspi.ROLE_PUSH_BUTTON, "Cancel")
    if cancel is not None:
        press(cancel)
    pump(lambda: safe(lambda: not picker.getState().contains(pyatspi.STATE_SHOWING), True), 10)

    out.extend(("shown",) + b for b in boxes)
    out.extend(("activated",) + a for a in activated)
    out.extend(("announced",) + a for a in announced)
    for line in out:
        print("\t".join(line))
    return 0


if __name__ == "__main__":
    sys.exit(main())
