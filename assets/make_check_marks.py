#!/usr/bin/env python3
"""Draws the check-box strip check_marks.png: six 21x16 cells separated by magenta columns.

Cells, left to right: 1 large mark, 2 hot box, 3 mark, 4 small mark, 5 normal box,
6 disabled box. Marks and boxes share one layout, so a mark cell drawn over a box cell at
the same place puts the tick inside the box. Run:  make_check_marks.py OUTPUT.png
"""
import math
import struct
import sys
import zlib

CELL_W, CELL_H, CELLS = 21, 16, 6
WIDTH = CELLS * CELL_W + (CELLS - 1)  # 131: one separator column between cells
MAGENTA = (255, 0, 255, 255)
SAMPLES = 4  # supersampling per axis for smooth edges

BOX = (4, 1, 13, 13)  # x, y, width, height of the box inside a cell
BOX_LOOKS = {  # border, fill
    "hot": ((30, 136, 229), (234, 244, 255)),
    "normal": ((138, 138, 138), (255, 255, 255)),
    "disabled": ((200, 200, 200), (240, 240, 240)),
}
TICK = [(-4.0, 0.0), (-1.3, 2.8), (4.2, -3.4)]  # around the box centre, in pixels
TICK_COLOUR = (21, 101, 192)
TICK_SCALES = {"large": (1.3, 2.6), "mark": (1.0, 2.0), "small": (0.7, 1.5)}  # scale, stroke


def segment_distance(px, py, ax, ay, bx, by):
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((px - ax) * dx + (py - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(px - (ax + t * dx), py - (ay + t * dy))


def coverage(inside, x, y):
    hits = 0
    for sy in range(SAMPLES):
        for sx in range(SAMPLES):
            if inside(x + (sx + 0.5) / SAMPLES, y + (sy + 0.5) / SAMPLES):
                hits += 1
    return hits / (SAMPLES * SAMPLES)


def over(bottom, colour, alpha):
    """Source-over of a straight-alpha colour onto a straight-alpha pixel."""
    if alpha <= 0:
        return bottom
    br, bg, bb, ba = bottom
    a = alpha + ba / 255 * (1 - alpha)
    mix = [(c * alpha + b * ba / 255 * (1 - alpha)) / a for c, b in zip(colour, (br, bg, bb))]
    return tuple(round(v) for v in mix) + (round(a * 255),)


def box_cell(look):
    border, fill = BOX_LOOKS[look]
    bx, by, bw, bh = BOX
    cell = [[(0, 0, 0, 0)] * CELL_W for _ in range(CELL_H)]
    for y in range(by, by + bh):
        for x in range(bx, bx + bw):
            edge = x in (bx, bx + bw - 1) or y in (by, by + bh - 1)
            corner = x in (bx, bx + bw - 1) and y in (by, by + bh - 1)
            colour = border if edge else fill
            cell[y][x] = colour + ((110,) if corner else (255,))
    return cell


def tick_cell(kind):
    scale, stroke = TICK_SCALES[kind]
    cx, cy = BOX[0] + BOX[2] / 2, BOX[1] + BOX[3] / 2
    points = [(cx + x * scale, cy + y * scale) for x, y in TICK]

    def inside(px, py):
        return any(segment_distance(px, py, *points[i], *points[i + 1]) <= stroke / 2 for i in range(len(points) - 1))

    cell = [[(0, 0, 0, 0)] * CELL_W for _ in range(CELL_H)]
    for y in range(CELL_H):
        for x in range(CELL_W):
            cell[y][x] = over((0, 0, 0, 0), TICK_COLOUR, coverage(inside, x, y))
    return cell


def strip():
    cells = [tick_cell("large"), box_cell("hot"), tick_cell("mark"), tick_cell("small"),
             box_cell("normal"), box_cell("disabled")]
    rows = []
    for y in range(CELL_H):
        row = []
        for index, cell in enumerate(cells):
            if index:
                row.append(MAGENTA)
            row.extend(cell[y])
        rows.append(row)
    return rows


def png(rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\0" + bytes(channel for pixel in row for channel in pixel) for row in rows)
    header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9))
            + chunk(b"IEND", b""))


if __name__ == "__main__":
    rows = strip()
    assert len(rows[0]) == WIDTH and len(rows) == CELL_H
    with open(sys.argv[1], "wb") as out:
        out.write(png(rows))
