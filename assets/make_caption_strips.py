#!/usr/bin/env python3
"""Draws the caption-button sprite strips, our own artwork, 20 pixels high:

caption_buttons.png, 925 x 20, pieces separated by single 0x7f007f columns: 26 pieces 28 wide
then 4 pieces 42 wide. States follow each other as normal, hover, pressed, disabled:
1-4 a light-blue shirt, 5 an empty outline, 6-9 the skin button (a shirt with green trim),
10 an empty outline, 11-14 menu (a small downward triangle over a bar), 15-18 minimise (a
dash), 19-22 maximise (a square frame), 23-26 restore (two overlapping frames), 27-30 close
(a white cross; hover on red, pressed on dark red, disabled faint).

caption_buttons_flat.png, 554 x 20, separated by 0xff00ff columns: 1-3 close 39 wide, then
28 wide: 4-6 maximise, 7-9 restore, 10-12 minimise, 13-15 menu, 16-18 skin; three states
each (normal on transparent, hover on light blue, pressed on darker blue; close on orange-red
and dark red). Both strips are also drawn at 1.5 and 2 times the size (NAME@150.png,
NAME@200.png): shapes are given in 96-DPI pixels and sampled on the finer grid, every piece
width and the height multiplied by the scale and rounded, separators still one column.
Run:  make_caption_strips.py OUTPUT_DIR
"""
import os
import sys

from make_check_marks import over, png, scaled, write_variants  # the same compositing and PNG writers

H = 20
SAMPLES = 4


def paint(cell, inside, colour, opacity=1.0, scale=1):
    """Blends `colour` over the cell by coverage of `inside`, a shape in 96-DPI pixels."""
    width = len(cell[0])
    for y in range(len(cell)):
        for x in range(width):
            hits = sum(inside((x + (sx + .5) / SAMPLES) / scale, (y + (sy + .5) / SAMPLES) / scale)
                       for sy in range(SAMPLES) for sx in range(SAMPLES))
            if hits:
                cell[y][x] = over(cell[y][x], colour, opacity * hits / SAMPLES ** 2)


def rect(x0, y0, x1, y1):
    return lambda x, y: x0 <= x < x1 and y0 <= y < y1


def frame(x0, y0, x1, y1, t=1.2):
    return lambda x, y: rect(x0, y0, x1, y1)(x, y) and not rect(x0 + t, y0 + t, x1 - t, y1 - t)(x, y)


def cross(cx, cy, r, t=1.0):
    return lambda x, y: abs(x - cx) <= r and abs(y - cy) <= r and (
        abs((x - cx) - (y - cy)) <= t or abs((x - cx) + (y - cy)) <= t)


def triangle(cx, top, half):
    return lambda x, y: top <= y <= top + half and abs(x - cx) <= half - (y - top)


def shirt(cx, cy):
    body = rect(cx - 4, cy - 3, cx + 4, cy + 6)
    sleeves = lambda x, y: cy - 5 <= y < cy and abs(x - cx) <= 8 - (y - (cy - 5)) * 0.9
    collar = lambda x, y: (x - cx) ** 2 + (y - (cy - 5)) ** 2 < 4
    return lambda x, y: (body(x, y) or sleeves(x, y)) and not collar(x, y)


def cell(width, field=None, field_opacity=0.0, scale=1):
    c = [[(0, 0, 0, 0)] * scaled(width, scale) for _ in range(scaled(H, scale))]
    if field:
        paint(c, rect(1, 1, width - 1, H - 1), field, field_opacity, scale)
    return c


def glyph(name, width):
    cx, cy = width / 2, H / 2
    return {
        "shirt": shirt(cx, cy),
        "outline": frame(4, 3, width - 4, H - 3),
        "menu": lambda x, y: triangle(cx, cy - 4, 4)(x, y) or rect(cx - 5, cy + 3, cx + 5, cy + 4.5)(x, y),
        "minimise": rect(cx - 5, cy + 2, cx + 5, cy + 3.6),
        "maximise": lambda x, y: frame(cx - 5, cy - 5, cx + 5, cy + 5)(x, y) or rect(cx - 5, cy - 5, cx + 5, cy - 3)(x, y),
        "restore": lambda x, y: frame(cx - 5, cy - 2, cx + 3, cy + 5)(x, y) or (
            frame(cx - 2, cy - 5, cx + 6, cy + 2)(x, y) and not rect(cx - 5, cy - 2, cx + 3, cy + 5)(x, y)),
        "close": cross(cx, cy, 4.5, 1.0),
    }[name]


WHITE, LIGHT_BLUE, BLUE, DARK_BLUE = (255, 255, 255), (158, 210, 255), (60, 150, 230), (25, 90, 170)
RED, DARK_RED, GREEN = (232, 17, 35), (150, 10, 20), (60, 200, 90)
STATES = [  # field colour, field opacity, glyph opacity
    (None, 0.0, 0.95),
    (WHITE, 0.30, 1.0),
    (DARK_BLUE, 0.45, 1.0),
    (None, 0.0, 0.35),
]


def classic_piece(name, state, width, scale=1):
    field, field_opacity, opacity = STATES[state]
    if name == "close" and state in (1, 2):
        field, field_opacity = (RED, 0.9) if state == 1 else (DARK_RED, 0.95)
    c = cell(width, field, field_opacity, scale)

    def draw(inside, colour, opacity_=1.0):
        paint(c, inside, colour, opacity_, scale)

    if name in ("shirt", "skin"):
        draw(glyph("shirt", width), LIGHT_BLUE, opacity)
        if name == "skin":
            draw(lambda x, y: abs(y - (H / 2 + 5)) < 1 and abs(x - width / 2) < 4.5, GREEN, opacity)
            draw(lambda x, y: abs(x - width / 2) < 0.8 and H / 2 - 3 < y < H / 2 + 5, GREEN, opacity)
    elif name == "outline":
        draw(glyph("outline", width), WHITE, 0.5)
    else:
        draw(glyph(name, width), WHITE, opacity)
    return c


def flat_piece(name, state, width, scale=1):
    field, field_opacity = [(None, 0.0), (LIGHT_BLUE, 0.85), (BLUE, 0.9)][state]
    if name == "close" and state:
        field, field_opacity = ((240, 90, 40), 0.95) if state == 1 else (DARK_RED, 0.95)
    c = cell(width, field, field_opacity, scale)

    def draw(inside, colour, opacity_=1.0):
        paint(c, inside, colour, opacity_, scale)

    colour = (60, 60, 60) if state == 0 else WHITE
    if name == "maximise":
        draw(frame(width / 2 - 6, 5, width / 2 + 6, 15, 1.2), colour)
        draw(rect(width / 2 - 6, 5, width / 2 + 6, 7), colour)
    elif name == "menu":
        draw(frame(width / 2 - 6, 4, width / 2 + 6, 16, 1.2), colour)
        draw(triangle(width / 2, 8.5, 3.5), colour)
    elif name == "skin":
        draw(glyph("shirt", width), colour)
    else:
        draw(glyph(name, width), colour)
    return c


def strip(pieces, key):
    rows = [[] for _ in range(len(pieces[0]))]
    for index, piece in enumerate(pieces):
        for y in range(len(rows)):
            if index:
                rows[y].append(key)
            rows[y].extend(piece[y])
    return rows


def classic(scale=1):
    names = ["shirt"] * 4 + ["outline"] + ["skin"] * 4 + ["outline"]
    pieces = [classic_piece(n, i if n != "outline" else 0, 28, scale) for i, n in
              zip([0, 1, 2, 3, 0, 0, 1, 2, 3, 0], names)]
    for name in ("menu", "minimise", "maximise", "restore"):
        pieces += [classic_piece(name, state, 28, scale) for state in range(4)]
    pieces += [classic_piece("close", state, 42, scale) for state in range(4)]
    return strip(pieces, (127, 0, 127, 255))


def flat(scale=1):
    pieces = [flat_piece("close", state, 39, scale) for state in range(3)]
    for name in ("maximise", "restore", "minimise", "menu", "skin"):
        pieces += [flat_piece(name, state, 28, scale) for state in range(3)]
    return strip(pieces, (255, 0, 255, 255))


def strip_width(scale, pieces):
    """Pieces as (count, width): their scaled widths plus one separator between two."""
    return sum(count * scaled(width, scale) for count, width in pieces) + sum(count for count, _ in pieces) - 1


if __name__ == "__main__":
    out = sys.argv[1]
    for name, draw, pieces in (("caption_buttons.png", classic, [(26, 28), (4, 42)]),
                               ("caption_buttons_flat.png", flat, [(3, 39), (15, 28)])):
        assert strip_width(1, pieces) == len(draw()[0])
        write_variants(os.path.join(out, name), draw,
                       (lambda scale, pieces=pieces: strip_width(scale, pieces), lambda scale: scaled(H, scale)))
