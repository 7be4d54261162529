#!/usr/bin/env python3
"""Writes the built-in page templates of the catalogue into src/model/scene/templates.

Most built-in templates are a few patterns (ruled lines, grids, dots, boxes, staves) at a
few spacings and placements; this script keeps each pattern in one place. The files it
writes are committed; run it again after changing a pattern:

    tools/gen-page-templates.py
"""

import json
import pathlib

OUT = pathlib.Path(__file__).resolve().parent.parent / "src" / "model" / "scene" / "templates"
AUTHOR = "Corvantine"
LIGHT = "#FF8C8C8C"
DARK = "#FF404040"


def header(name, categories, landscape):
    return {
        "name": name,
        "author": AUTHOR,
        "templateVersion": "1.0.0",
        "formatVersion": 1,
        "categories": categories,
        "orientation": "landscape" if landscape else "portrait",
    }


def hline(x0, x1, y="0", width=None, color=None):
    item = {"type": "path", "data": ["M", x0, y, "L", x1, y]}
    if width:
        item["strokeWidth"] = width
    if color:
        item["strokeColor"] = color
    return item


def vline(x, y0, y1, width=None, color=None):
    item = {"type": "path", "data": ["M", x, y0, "L", x, y1]}
    if width:
        item["strokeWidth"] = width
    if color:
        item["strokeColor"] = color
    return item


def rect(x, y, w, h, width=2):
    return {"type": "path", "strokeWidth": width,
            "data": ["M", x, y, "L", f"{x} + {w}", y, "L", f"{x} + {w}", f"{y} + {h}",
                     "L", x, f"{y} + {h}", "Z"]}


def repeated(item_id, x, y, w, h, rows, children, columns=None):
    repeat = {"rows": rows}
    if columns is not None:
        repeat["columns"] = columns
    return {"id": item_id, "type": "group",
            "boundingBox": {"x": x, "y": y, "width": w, "height": h},
            "repeat": repeat, "children": children}


def text(label, x, y, size=36, bold=True):
    return {"type": "text", "text": label, "fontSize": size, "bold": bold,
            "position": {"x": x, "y": y}}


# The part of the page a pattern covers: all of it, its top half or its bottom half.
def span(region):
    return {"all": ("0", "templateHeight"),
            "top": ("0", "templateHeight / 2"),
            "bottom": ("templateHeight / 2", "templateHeight")}[region]


def lines(spacing, region="all", margin=None, heading=None):
    top, bottom = span(region)
    first = f"{top} + {heading or spacing}"
    rows = f"(({bottom} - ({first})) / {spacing})"
    items = [repeated("lines", 0, first, "templateWidth", spacing, rows,
                      [hline("0", "parentWidth", "parentHeight", color=LIGHT)])]
    if margin:
        items.append(vline(str(margin), top, bottom, width=2, color="#FFB04040"))
    if heading:
        items.append(hline("0", "templateWidth", f"{top} + {heading}", width=3))
    return items


def grid(cell, region="all", margin=None):
    top, bottom = span(region)
    left = str(margin) if margin else "0"
    rows = f"(({bottom} - ({top})) / {cell})"
    columns = f"((templateWidth - {left}) / {cell})"
    items = [repeated("grid", left, top, cell, cell, rows,
                      [{"type": "path", "strokeColor": LIGHT,
                        "data": ["M", 0, 0, "L", "parentWidth", 0, "L", "parentWidth",
                                 "parentHeight", "L", 0, "parentHeight", "Z"]}], columns)]
    if margin:
        items.append(vline(left, top, bottom, width=3))
    return items


def dots(pitch, region="all", dot=4):
    top, bottom = span(region)
    rows = f"(({bottom} - ({top})) / {pitch})"
    columns = f"(templateWidth / {pitch})"
    half = dot / 2
    return [repeated("dots", 0, top, pitch, pitch, rows,
                     [{"type": "path", "strokeColor": None, "fillColor": "#FF606060",
                       "data": ["M", f"parentWidth / 2 - {half}", f"parentHeight / 2 - {half}",
                                "L", f"parentWidth / 2 + {half}", f"parentHeight / 2 - {half}",
                                "L", f"parentWidth / 2 + {half}", f"parentHeight / 2 + {half}",
                                "L", f"parentWidth / 2 - {half}", f"parentHeight / 2 + {half}",
                                "Z"]}], columns)]


def checklist(columns=1, title="Checklist"):
    width = f"(templateWidth - 120) / {columns}"
    row = [rect(24, "(parentHeight - 34) / 2", 34, 34),
           hline("82", "parentWidth - 24", "parentHeight", color=LIGHT)]
    rows = "((templateHeight - 260) / 78)"
    return [text(title, 60, 120, 48)] + [
        repeated("column%d" % c, f"60 + {c} * {width}", 180, width, 78, rows, row)
        for c in range(columns)]


def boxes(names, columns, top=150, gap=24, title=None, ruled=False):
    rows = (len(names) + columns - 1) // columns
    width = f"(templateWidth - 120 - {gap} * {columns - 1}) / {columns}"
    height = f"(templateHeight - {top} - 60 - {gap} * {rows - 1}) / {rows}"
    items = [text(title, 60, top - 50, 44)] if title else []
    for i, name in enumerate(names):
        x = f"60 + {i % columns} * ({width} + {gap})"
        y = f"{top} + {i // columns} * ({height} + {gap})"
        items.append(rect(x, y, width, height))
        if name:
            items.append(text(name, f"{x} + 16", f"{y} + 40", 28))
        if ruled:
            items.append(repeated("rules%d" % i, x, f"{y} + 64", width, 52,
                                  f"(({height} - 64) / 52)",
                                  [hline("16", "parentWidth - 16", "parentHeight",
                                         color=LIGHT)]))
    return items


DAYS = ["Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday", "Sunday"]
US_DAYS = ["Sunday", "Monday", "Tuesday", "Wednesday", "Thursday", "Friday", "Saturday"]


def day_planner():
    hours = ["%02d:00" % h for h in range(7, 22)]
    items = [text("Day", 60, 110, 48), hline("60", "templateWidth - 60", "140", width=3),
             vline("200", "160", "templateHeight - 60", width=2)]
    step = "(templateHeight - 220) / %d" % len(hours)
    for i, hour in enumerate(hours):
        y = f"160 + {i} * {step}"
        items.append(text(hour, 70, f"{y} + 36", 24, False))
        items.append(hline("60", "templateWidth - 60", y, color=LIGHT))
    return items


def storyboards(count, columns, captioned=True):
    rows = (count + columns - 1) // columns
    width = f"(templateWidth - 120 - 40 * {columns - 1}) / {columns}"
    height = f"(templateHeight - 200 - 60 * {rows}) / {rows}"
    items = []
    for i in range(count):
        x = f"60 + {i % columns} * ({width} + 40)"
        y = f"100 + {i // columns} * ({height} + 60 + 40)"
        items.append(rect(x, y, width, height, 4))
        if captioned:
            items.append(hline(x, f"{x} + {width}", f"{y} + {height} + 48", color=LIGHT))
    return items


def staff(line_gap, stave_gap, lines_per=5, pairs=False, width=2):
    height = line_gap * (lines_per - 1)
    block = height * (2 if pairs else 1) + (line_gap * 4 if pairs else 0)
    children = []
    for part in range(2 if pairs else 1):
        base = part * (height + line_gap * 4)
        for k in range(lines_per):
            children.append(hline("0", "parentWidth", str(base + k * line_gap), width=width,
                                  color=DARK))
    if pairs:
        children.append(vline("0", "0", str(block), width=4, color=DARK))
    pitch = block + stave_gap
    return [repeated("staves", 80, 120, "templateWidth - 160", pitch,
                     f"((templateHeight - 200) / {pitch})", children)]


def chord_boxes():
    frets, strings = 5, 6
    w, h = 150, 190
    children = []
    for s in range(strings):
        children.append(vline(str(s * w / (strings - 1)), "0", str(h), color=DARK))
    for f in range(frets + 1):
        children.append(hline("0", str(w), str(f * h / frets), width=4 if f == 0 else None,
                              color=DARK))
    return [repeated("chords", 100, 120, 250, 300, "((templateHeight - 160) / 300)",
                     children, "((templateWidth - 100) / 250)")]


def perspective(points):
    items = [hline("0", "templateWidth", "templateHeight / 2", width=3)]
    for px in points:
        for k in range(13):
            angle_y = f"{k} * templateHeight / 12"
            for edge in ("0", "templateWidth"):
                items.append({"type": "path", "strokeColor": LIGHT,
                              "data": ["M", px, "templateHeight / 2", "L", edge, angle_y]})
    return items


def isometric():
    return [repeated("isometric", "-58.4", 0, "58.4 * 2", 67.5, "infinite",
                     [{"type": "path", "strokeColor": LIGHT,
                       "data": ["M", "parentWidth", 0, "L", 0, "parentHeight", "L", 0, 0,
                                "L", "parentWidth", "parentHeight",
                                "M", "parentWidth / 2", 0, "L", "parentWidth / 2",
                                "parentHeight"]}], "infinite")]


def cornell():
    return (lines(58, heading=160)
            + [vline("360", "160", "templateHeight - 400", width=3),
               hline("0", "templateWidth", "templateHeight - 400", width=3),
               text("Summary", 60, "templateHeight - 350", 32)])


# (file name, display name, categories, landscape, items)
TEMPLATES = [
    ("LS Checklist double", "Checklist double", ["Planners"], True, checklist(2)),
    ("LS Checklist", "Checklist", ["Planners"], True, checklist(1)),
    ("LS Dayplanner", "Day planner", ["Planners"], True, day_planner()),
    ("LS Dots bottom", "Dots bottom", ["Creative", "Grids"], True, dots(45, "bottom")),
    ("LS Dots top", "Dots top", ["Creative", "Grids"], True, dots(45, "top")),
    ("LS Grid bottom", "Grid bottom", ["Grids"], True, grid(52, "bottom")),
    ("LS Grid margin large", "Grid margin large", ["Grids"], True, grid(78, margin=156)),
    ("LS Grid margin med", "Grid margin", ["Grids"], True, grid(52, margin=104)),
    ("LS Grid top", "Grid top", ["Grids"], True, grid(52, "top")),
    ("LS Lines bottom", "Lined bottom", ["Lines"], True, lines(58, "bottom")),
    ("LS Lines medium", "Lined medium", ["Lines"], True, lines(58)),
    ("LS Lines small", "Lined small", ["Lines"], True, lines(44)),
    ("LS Lines top", "Lined top", ["Lines"], True, lines(58, "top")),
    ("LS Margin medium", "Margin medium", ["Lines"], True, lines(58, margin=180)),
    ("LS Margin small", "Margin small", ["Lines"], True, lines(44, margin=140)),
    ("LS One storyboard", "One storyboard 1", ["Creative"], True, storyboards(1, 1)),
    ("LS One storyboard 2", "One storyboard 2", ["Creative"], True,
     storyboards(1, 1, captioned=False) + lines(58, "bottom")),
    ("P One storyboard", "One storyboard", ["Creative"], False, storyboards(1, 1)),
    ("P Two storyboards", "Two storyboards", ["Creative"], False, storyboards(2, 1)),
    ("LS Two storyboards", "Two storyboards", ["Creative"], True, storyboards(2, 2)),
    ("LS Four storyboards", "Four storyboards", ["Creative"], True, storyboards(4, 2)),
    ("P Four storyboards", "Four storyboards", ["Creative"], False, storyboards(4, 2)),
    ("LS Week US", "Week planner US", ["Planners"], True, boxes(US_DAYS + ["Notes"], 4)),
    ("LS Week", "Week planner", ["Planners"], True, boxes(DAYS + ["Notes"], 4)),
    ("P Cornell", "Cornell", ["Lines"], False, cornell()),
    ("P Day", "Day planner", ["Planners"], False, day_planner()),
    ("P Dots S bottom", "Dots bottom", ["Creative", "Grids"], False, dots(45, "bottom")),
    ("P Dots S top", "Dots top", ["Creative", "Grids"], False, dots(45, "top")),
    ("P Dots S", "Dots small", ["Creative", "Grids"], False, dots(45)),
    ("P Dots large", "Dots large", ["Creative", "Grids"], False, dots(78, dot=6)),
    ("P Grid bottom", "Grid bottom", ["Grids"], False, grid(52, "bottom")),
    ("P Grid large", "Grid large", ["Grids"], False, grid(104)),
    ("P Grid medium", "Grid medium", ["Grids"], False, grid(78)),
    ("P Grid margin large", "Grid margin large", ["Grids"], False, grid(78, margin=156)),
    ("P Grid margin med", "Grid margin", ["Grids"], False, grid(52, margin=104)),
    ("P Grid top", "Grid top", ["Grids"], False, grid(52, "top")),
    ("P Lined bottom", "Lined bottom", ["Lines"], False, lines(58, "bottom")),
    ("P Lined heading", "Lined heading", ["Lines"], False, lines(58, heading=220)),
    ("P Lined top", "Lined top", ["Lines"], False, lines(58, "top")),
    ("P Lines large", "Lined large", ["Lines"], False, lines(78)),
    ("P Lines medium", "Lined medium", ["Lines"], False, lines(58)),
    ("P Margin large", "Margin large", ["Lines"], False, lines(78, margin=220)),
    ("P Margin medium", "Margin medium", ["Lines"], False, lines(58, margin=180)),
    ("P Margin small", "Margin small", ["Lines"], False, lines(44, margin=140)),
    ("P US College", "US College", ["Lines"], False, lines(50, margin=200, heading=180)),
    ("P US Legal", "US Legal", ["Lines"], False, lines(62, margin=220, heading=200)),
    ("P Week", "Week planner 1", ["Planners"], False, boxes(DAYS + ["Notes"], 2)),
    ("P Week 2", "Week planner 2", ["Planners"], False, boxes(DAYS, 1, ruled=False)),
    ("P Week US", "Week planner US", ["Planners"], False, boxes(US_DAYS + ["Notes"], 2)),
    ("Isometric", "Isometric", ["Creative"], False, isometric()),
    ("Perspective1", "Perspective 1", ["Creative"], False, perspective(["templateWidth / 2"])),
    ("Perspective2", "Perspective 2", ["Creative"], False,
     perspective(["templateWidth / 6", "templateWidth * 5 / 6"])),
    ("LS Piano sheet large", "Piano sheet large", ["Creative"], True, staff(26, 90, pairs=True)),
    ("LS Piano sheet medium", "Piano sheet medium", ["Creative"], True,
     staff(20, 70, pairs=True)),
    ("LS Piano sheet small", "Piano sheet small", ["Creative"], True, staff(15, 56, pairs=True)),
    ("Notes", "Music", ["Lines", "Creative"], False, staff(20, 80)),
    ("P Bass tab", "Bass tabs", ["Creative"], False, staff(26, 90, lines_per=4)),
    ("P Guitar chords", "Guitar chords", ["Creative"], False, chord_boxes()),
    ("P Guitar tab", "Guitar tabs", ["Creative"], False, staff(22, 80, lines_per=6)),
    ("P Piano sheet large", "Piano sheet large", ["Creative"], False, staff(26, 90, pairs=True)),
    ("P Piano sheet medium", "Piano sheet medium", ["Creative"], False,
     staff(20, 70, pairs=True)),
    ("P Piano sheet small", "Piano sheet small", ["Creative"], False, staff(15, 56, pairs=True)),
]


def main():
    for filename, name, categories, landscape, items in TEMPLATES:
        document = header(name, categories, landscape)
        document["items"] = items
        path = OUT / (filename + ".template")
        path.write_text(json.dumps(document, indent=4) + "\n", encoding="utf-8")


if __name__ == "__main__":
    main()
