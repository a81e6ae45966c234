#!/usr/bin/python3
"""Finds the about box's link through AT-SPI and presses it, as a screen reader's user does.

  about_link_atspi_client.py PID

Waits until the application of process PID shows an accessible of role link, prints

  link NAME ACTIONS            (the action names joined by ";")

and does its press action. Exits 2 when no link shows in time.
"""

import os
import sys
import time

import pyatspi

# The shared module sits beside this script; no bytecode is left in the source tree.
sys.dont_write_bytecode = True
sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from atspi_common import find_app, walk  # noqa: E402


def main():
    app = find_app(int(sys.argv[1]), 30)
    link = None
    end = time.time() + 30
    while app is not None and link is None and time.time() < end:
        link = next((a for a in walk(app) if a.getRole() == pyatspi.ROLE_LINK), None)
        if link is None:
            time.sleep(0.2)
    if link is None:
        print("no link on the accessibility bus", file=sys.stderr)
        return 2
    action = link.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    print("\t".join(("link", link.name, ";".join(names))))
    sys.stdout.flush()
    lowered = [n.lower() for n in names]
    if "press" in lowered:
        action.doAction(lowered.index("press"))
    return 0


if __name__ == "__main__":
    sys.exit(main())
