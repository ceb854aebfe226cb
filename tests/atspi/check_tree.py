#!/usr/bin/python3
# SPDX-License-Identifier: GPL-3.0-or-later
# Reads the running window over AT-SPI, as a screen reader does, and checks
# what it would announce: the drive selector is "Drive" with the drive
# shown as its value, every control showing has a role and a name, and
# every description is a sentence. Prints the tree it read.
import sys
import time

import pyatspi

UNNAMED_CONTAINERS = {"filler", "panel", "scroll pane", "viewport", "frame", "scroll bar", "page tab list"}


def find_application(name, seconds):
    deadline = time.monotonic() + seconds
    while time.monotonic() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is not None and app.name == name and app.childCount > 0:
                return app
        time.sleep(0.2)
    return None


def walk(node, depth, problems, seen):
    role = node.getRoleName()
    name = node.name or ""
    description = node.description or ""
    states = node.getState()
    showing = states.contains(pyatspi.STATE_SHOWING)
    value = ""
    try:
        value = node.queryText().getText(0, -1) if role in ("combo box",) else ""
    except NotImplementedError:
        pass
    print("%s%s %r%s%s" % ("  " * depth, role, name, " value=%r" % value if value else "",
                           " — %s" % description if description else ""))
    if showing and role not in UNNAMED_CONTAINERS and role != "unknown":
        if role in ("invalid",):
            problems.append("no role: %r" % name)
        if not name and role not in ("list item", "label", "text", "status bar") and depth > 0:
            problems.append("no name: %s at depth %d" % (role, depth))
    if showing and role == "unknown":
        problems.append("no role: %r" % name)
    if description and role != "application" and (not description[0].isupper() or not description.endswith(".")):
        problems.append("not a sentence: %r (%s %r)" % (description, role, name))
    seen.append((role, name, node))
    if role in ("list", "list box", "table"):
        return  # rows are the lists' contents, not controls
    for child in node:
        if child is not None:
            walk(child, depth + 1, problems, seen)


def main():
    app = find_application(sys.argv[1], 20)
    if app is None:
        print("FAIL: the window did not show up on the accessibility bus")
        return 1
    problems, seen = [], []
    walk(app, 0, problems, seen)
    selectors = [node for role, name, node in seen if role == "combo box"]
    if len(selectors) != 1 or selectors[0].name != "Drive":
        problems.append("the drive selector is not named Drive: %r" % [n.name for n in selectors])
    else:
        shown = selectors[0]
        value = ""
        try:
            value = shown.queryText().getText(0, -1)
        except NotImplementedError:
            pass
        if not value and shown.childCount:
            value = shown[0].name if shown[0] is not None else ""
        if not value.startswith("t:"):
            problems.append("the drive selector's value is not the drive shown: %r" % value)
    for problem in problems:
        print("FAIL: " + problem)
    return 1 if problems else 0


sys.exit(main())
