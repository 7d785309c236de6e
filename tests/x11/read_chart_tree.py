#!/usr/bin/python3
# Reads the main window's chart area through AT-SPI as a screen reader does, then presses
# the largest slice and waits until the pie and the path line describe the folder it leads to.
#   read_chart_tree.py TREE WINDOW
# TREE holds big/ (most of it), small/ and a file of its own; the window shows TREE.
import re
import subprocess
import sys
import time

import pyatspi
from gi.repository import GLib

tree = sys.argv[1]
window = sys.argv[2]  # the main window's X id, for keys
failures = []


def check(condition, what):
    if not condition:
        failures.append(what)
    return condition


def find_all(node, role, found=None):
    found = [] if found is None else found
    if node.getRole() == role:
        found.append(node)
    for child in node:
        if child is not None:
            find_all(child, role, found)
    return found


# What the window announces, as a screen reader hears it: (event type, role of the source).
heard = []


def hear(event):
    try:
        heard.append((event.type, event.source.getRole(), event.detail1))
    except Exception:  # a source that went away in the meantime
        pass


pyatspi.Registry.registerEventListener(hear, "object:property-change:accessible-name", "object:children-changed",
                                       "object:state-changed:selected")


def pump(seconds):
    """Delivers the events that arrive within seconds."""
    deadline = time.time() + seconds
    context = GLib.MainContext.default()
    while time.time() < deadline:
        while context.iteration(False):
            pass
        time.sleep(0.02)


def app_with_pie(timeout):
    deadline = time.time() + timeout
    while time.time() < deadline:
        desktop = pyatspi.Registry.getDesktop(0)
        for app in desktop:
            if app is None or app.name != "Sorvane":
                continue
            app.clearCache()
            charts = find_all(app, pyatspi.ROLE_CHART)
            if charts and charts[0].name.startswith("Pie of "):
                return app, charts[0]
        pump(0.2)
    return None, None


def status_lines(area):
    """The texts shown in the area: the hidden label that names the drive box is none of them."""
    return [c.name for c in area if c is not None and c.getRole() == pyatspi.ROLE_LABEL
            and c.getState().contains(pyatspi.STATE_SHOWING)]


def extents(node):
    return node.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)


def inside(inner, outer):
    return (inner.x >= outer.x and inner.y >= outer.y and inner.x + inner.width <= outer.x + outer.width
            and inner.y + inner.height <= outer.y + outer.height)


def action_names(node):
    action = node.queryAction()
    return [action.getName(i) for i in range(action.nActions)]


app, pie = app_with_pie(30)
if pie is None:
    print("no application 'Sorvane' with a pie in the accessibility tree")
    sys.exit(1)
first_name = pie.name

# The pie: its place, how many entries, the largest.
check(re.fullmatch(re.escape("Pie of %s/; 3 entries; largest big " % tree) + r"\d+%", pie.name),
      "pie name %r" % pie.name)
slices = [pie[i] for i in range(pie.childCount)]
check(len(slices) == 3, "%d slices" % len(slices))
check(all(s.getRole() == pyatspi.ROLE_LIST_ITEM for s in slices), "slice roles")

# Each slice is named as its legend item and lies within the pie's square.
legends = [l for l in find_all(app, pyatspi.ROLE_LIST) if l.name == "Legend"]
if check(len(legends) == 1, "one list named Legend"):
    items = [legends[0][i].name for i in range(legends[0].childCount)]
    for s in slices:
        check(s.name in items, "slice %r is no legend item" % s.name)
names = [s.name for s in slices]
check(len(names) == 3 and names[0].startswith("big, ") and names[1].startswith("small, ")
      and names[2].startswith("<files>, "), "slice names %r" % names)
pie_box = extents(pie)
check(pie_box.width > 50 and pie_box.width == pie_box.height, "pie extents %r" % (pie_box,))
for s in slices:
    box = extents(s)
    check(box.width > 0 and box.height > 0 and inside(box, pie_box), "slice %r extents %r" % (s.name, box))
    check(action_names(s) == ["Press", "ShowMenu"], "slice %r actions %r" % (s.name, action_names(s)))

# The drive box is labelled "Drive" (Qt names a combo box by its current item).
boxes = find_all(app, pyatspi.ROLE_COMBO_BOX)
if check(len(boxes) == 1, "%d combo boxes" % len(boxes)):
    labels = [target.name for relation in boxes[0].getRelationSet()
              if relation.getRelationType() == pyatspi.RELATION_LABELLED_BY
              for target in (relation.getTarget(i) for i in range(relation.getNTargets()))]
    check(labels == ["Drive"], "drive box labelled by %r" % labels)

# The status lines under the pie.
area = pie.parent
lines = status_lines(area)
check(len(lines) == 3, "status lines %r" % lines)
if len(lines) == 3:
    check(lines[0] == "Path: %s/" % tree, "path line %r" % lines[0])
    check(re.fullmatch(r"Size of tree: [0-9,]+ bytes", lines[1]), "tree-size line %r" % lines[1])
    check(lines[2].endswith(" free"), "free-space line %r" % lines[2])

# Press the largest slice: the window shows big/, and the tree says so.
press = slices[0].queryAction()
press.doAction(action_names(slices[0]).index("Press"))
deadline = time.time() + 30
below = None
while time.time() < deadline:
    app.clearCache()
    charts = find_all(app, pyatspi.ROLE_CHART)
    if charts and charts[0].name.startswith("Pie of %s/big/;" % tree):
        below = charts[0]
        break
    pump(0.2)
if check(below is not None, "pressing big's slice did not lead to %s/big/" % tree):
    check(below.childCount >= 1 and below[0].name.startswith("inner, "),
          "slices below big: %r" % [below[i].name for i in range(below.childCount)])
    lines = status_lines(below.parent)
    check(lines[:1] == ["Path: %s/big/" % tree], "path line below big: %r" % lines[:1])

# The new directory was announced: the pie's new name and its new children.
pump(0.5)
check(("object:property-change:accessible-name", pyatspi.ROLE_CHART, 0) in heard, "no name change of the pie heard")
check(any(t == "object:children-changed:add" and role == pyatspi.ROLE_CHART for t, role, _ in heard),
      "no new child of the pie heard: %r" % heard)

# Down in the legend selects its first slice (below the two navigation items), and the
# slice says so.
if below is not None:
    heard.clear()
    subprocess.run(["xdotool", "key", "--window", window, "Down", "Down", "Down"], check=False,
                   stderr=subprocess.DEVNULL)
    selected = None
    deadline = time.time() + 10
    while time.time() < deadline and selected is None:
        pump(0.2)
        app.clearCache()
        chart = find_all(app, pyatspi.ROLE_CHART)[0]
        for i in range(chart.childCount):
            if chart[i].getState().contains(pyatspi.STATE_SELECTED):
                selected = chart[i]
    if check(selected is not None, "no slice selected after Down in the legend"):
        check(selected.name.startswith("inner, "), "selected slice %r" % selected.name)
        check(("object:state-changed:selected", pyatspi.ROLE_LIST_ITEM, 1) in heard, "no selection heard: %r" % heard)

for failure in failures:
    print("FAIL:", failure)
if not failures:
    print("read %r, %d slices, the status lines; pressed %r and read %r" % (first_name, len(slices), names[0], below.name))
sys.exit(1 if failures else 0)
