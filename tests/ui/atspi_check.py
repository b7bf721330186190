#!/usr/bin/python3
# SPDX-FileCopyrightText: 2026 The Corvane developers
# SPDX-License-Identifier: GPL-3.0-or-later
"""The running window as a screen reader reads it over the desktop's accessibility bus.

Usage: atspi_check.py HOSTS_FILE
Fails on any focusable or actionable control without a name, on profile rows that are not named list
items with their state, on a missing Local Hosts item or status bar, and when the toggle action of
the row "Dev" does not switch the profile on in HOSTS_FILE.
"""
import sys
import time

import pyatspi
from gi.repository import GLib

hosts_path = sys.argv[1]
problems = []


def find_app(name, seconds=30):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and name in (app.name or "").lower() and app.childCount > 0:
                return app
        time.sleep(0.2)
    return None


def walk(node, depth=0):
    yield node, depth
    for child in node:
        if child is not None:
            yield from walk(child, depth + 1)


def actions_of(node):
    try:
        action = node.queryAction()
        return [action.getName(i) for i in range(action.nActions)]
    except NotImplementedError:
        return []


def checked(node):
    return node.getState().contains(pyatspi.STATE_CHECKED)


app = find_app("corvane")
if app is None:
    print("the window never appeared on the accessibility bus")
    sys.exit(2)
time.sleep(1)  # the rows are built after the window shows

nodes = list(walk(app))
for node, depth in nodes:
    states = node.getState()
    focusable = states.contains(pyatspi.STATE_FOCUSABLE)
    if (focusable or actions_of(node)) and not (node.name or "").strip():
        parent = node.parent
        problems.append(f"unnamed {node.getRoleName()} (in {parent.getRoleName()} {parent.name!r})")

lists = [n for n, _ in nodes if n.getRole() == pyatspi.ROLE_LIST and n.name == "Host profiles"]
if len(lists) != 1:
    problems.append("no list named 'Host profiles'")
    rows = {}
else:
    items = [c for c in lists[0] if c is not None and c.getRole() == pyatspi.ROLE_LIST_ITEM]
    rows = {item.name: item for item in items}
    if sorted(rows) != ["Dev", "Prod"]:
        problems.append(f"list items are {sorted(rows)}, not Dev and Prod")
    elif checked(rows["Dev"]) or not checked(rows["Prod"]):
        problems.append("the rows' checked states are not Dev off, Prod on")
    if len(items) != lists[0].childCount:
        problems.append("the profile list holds more than its rows")

if not any(n.name == "Local Hosts" and n.getState().contains(pyatspi.STATE_FOCUSABLE) for n, _ in nodes):
    problems.append("no focusable item named 'Local Hosts'")
if not any(n.getRole() == pyatspi.ROLE_STATUS_BAR for n, _ in nodes):
    problems.append("no status bar")

# The box's toggle action, as a reader's user would call it: the row is ticked and the file follows.
box = None
if "Dev" in rows:
    box = next((c for c in rows["Dev"] if c is not None and c.getRole() == pyatspi.ROLE_CHECK_BOX), None)
if box is None:
    problems.append("no check box in the row Dev")
else:
    action = box.queryAction()
    names = [action.getName(i) for i in range(action.nActions)]
    if "Toggle" not in names:
        problems.append(f"the box offers {names}, not Toggle")
    else:
        announced = []

        def on_showing(event):
            if event.detail1 and event.source.getRole() == pyatspi.ROLE_NOTIFICATION:
                parent = event.source.parent
                if parent is not None and parent.getRole() == pyatspi.ROLE_STATUS_BAR:
                    announced.append(event.source.name or "")

        pyatspi.Registry.registerEventListener(on_showing, "object:state-changed:showing")
        action.doAction(names.index("Toggle"))
        deadline = time.monotonic() + 20
        written = False
        while time.monotonic() < deadline and not (written and announced):
            with open(hosts_path, encoding="utf-8") as hosts:
                written = "10.0.0.2 dev.test" in hosts.read()
            while GLib.MainContext.default().iteration(False):
                pass
            time.sleep(0.2)
        if not written:
            problems.append("the toggle action did not write the profile to the hosts file")
        if not any(text.startswith("Saved") for text in announced):
            problems.append(f"the status bar announced {announced}, not the saved text")
        if not checked(box) or not checked(rows["Dev"]):
            problems.append("the box or its row is not checked after the toggle action")

for problem in problems:
    print(problem)
print(f"{len(nodes)} accessible nodes read, {len(problems)} problem(s)")
sys.exit(1 if problems else 0)
