#!/usr/bin/env python3
"""Writes the SVG twins of the window's bitmaps, drawn when a screen has more than one
device pixel per logical pixel (QT_SCALE_FACTOR=2, a 4K screen at 200 %).

The drive pictures are rectangles pixel for pixel: each row of an XPM becomes one rectangle
per run of one colour, so the SVG draws the same picture at any scale with sharp edges.
The About picture's pie is drawn as a true circle with its slices (the bitmap's stair steps
would only be doubled); the computer below it is copied from the bitmap's pixels.

    tools/picture_svgs.py        # rewrites resources/*.svg from resources/*.xpm
"""
import math
import pathlib
import re

RESOURCES = pathlib.Path(__file__).resolve().parent.parent / "resources"
DRIVES = ["drive_removable", "drive_fixed", "drive_remote", "drive_cdrom", "drive_ramdisk"]
DRIVE_BACKGROUND = "#0000FF"  # made transparent at 1x as well


def read_xpm(name):
    rows = re.findall(r'^"(.*)",?$', (RESOURCES / f"{name}.xpm").read_text(), re.M)
    width, height, colours, per_pixel = (int(v) for v in rows[0].split()[:4])
    palette = {}
    for row in rows[1:1 + colours]:
        key, value = row[:per_pixel], row[per_pixel:].split()[-1]
        palette[key] = None if value.lower() == "none" else value.upper()
    pixels = [row[:width] for row in rows[1 + colours:1 + colours + height]]
    return width, height, palette, pixels


def pixel_runs(palette, pixels, rows, transparent=()):
    """One <rect> per horizontal run of one colour in the given rows."""
    out = []
    for y in rows:
        line = pixels[y]
        x = 0
        while x < len(line):
            end = x
            while end < len(line) and line[end] == line[x]:
                end += 1
            colour = palette[line[x]]
            if colour is not None and colour not in transparent:
                out.append(f'<rect x="{x}" y="{y}" width="{end - x}" height="1" fill="{colour}"/>')
            x = end
    return out


def svg(width, height, body):
    return (f'<svg xmlns="http://www.w3.org/2000/svg" width="{width}" height="{height}" '
            f'viewBox="0 0 {width} {height}" shape-rendering="crispEdges">\n' + "\n".join(body) + "\n</svg>\n")


def drive(name):
    width, height, palette, pixels = read_xpm(name)
    body = pixel_runs(palette, pixels, range(height), transparent={DRIVE_BACKGROUND})
    (RESOURCES / f"{name}.svg").write_text(svg(width, height, body))


def about():
    width, height, palette, pixels = read_xpm("about")
    sky_bottom = 120  # rows above hold the pie on its teal ground
    body = [f'<rect x="0" y="0" width="{width}" height="{sky_bottom}" fill="#008080"/>']
    cx, cy, r = 63.5, 60.0, 51.75
    body.append(f'<circle cx="{cx + 3}" cy="{cy + 4}" r="{r}" fill="#000080" shape-rendering="auto"/>')
    # Slices counter-clockwise from three o'clock, as the bitmap has them: red, blue, green,
    # yellow, magenta, with their edges at these angles (degrees, y up).
    edges = [0.0, 159.0, 245.7, 299.7, 337.6, 360.0]
    colours = ["#FF0000", "#0000FF", "#00FF00", "#FFFF00", "#FF00FF"]
    for start, end, colour in zip(edges, edges[1:], colours):
        x0, y0 = cx + r * math.cos(math.radians(start)), cy - r * math.sin(math.radians(start))
        x1, y1 = cx + r * math.cos(math.radians(end)), cy - r * math.sin(math.radians(end))
        large = 1 if end - start > 180 else 0
        body.append(f'<path d="M{cx},{cy} L{x0:.2f},{y0:.2f} A{r},{r} 0 {large} 0 {x1:.2f},{y1:.2f} Z" '
                    f'fill="{colour}" stroke="#000000" stroke-width="1" stroke-linejoin="round" '
                    f'shape-rendering="auto"/>')
    body += pixel_runs(palette, pixels, range(sky_bottom, height))
    (RESOURCES / "about.svg").write_text(svg(width, height, body))


if __name__ == "__main__":
    for name in DRIVES:
        drive(name)
    about()
