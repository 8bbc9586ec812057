#!/usr/bin/env python3
"""Draws the check-box strip check_marks.png: six 21x16 cells separated by magenta columns.

Cells, left to right: 1 large mark, 2 hot box, 3 mark, 4 small mark, 5 normal box,
6 disabled box. Marks and boxes share one layout, so a mark cell drawn over a box cell at
the same place puts the tick inside the box.

The strip is also drawn for displays at 1.5 and 2 times 96 DPI (check_marks@150.png,
check_marks@200.png): every length is multiplied by the scale and rounded, so each cell keeps
its place and a single separator column still parts the cells. The helpers for those
variants (scaled sizes, file names, a small PNG writer) live here for every generator.
Run:  make_check_marks.py OUTPUT.png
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


def scaled(length, scale):
    """A length of `length` 96-DPI pixels on a display of `scale`, rounded half up."""
    return int(length * scale + 0.5)


SCALES = {150: 1.5, 200: 2.0}  # file-name suffix (per cent) and scale of the extra variants


def variant_name(name, percent):
    """check_marks.png at 150 per cent is check_marks@150.png."""
    stem, dot, extension = name.rpartition(".")
    return f"{stem}@{percent}.{extension}"


def box_cell(look, scale=1):
    if scale != 1:
        return scaled_box_cell(look, scale)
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


def scaled_box_cell(look, scale):
    """The box of box_cell on a finer grid: every 96-DPI pixel of it covers scale x scale
    pixels, edges shared between two of them blended by their share."""
    small = box_cell(look)
    width, height = scaled(CELL_W, scale), scaled(CELL_H, scale)
    cell = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            sums, count = [0.0] * 4, SAMPLES * SAMPLES
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    u = min(CELL_W - 1, int((x + (sx + 0.5) / SAMPLES) / scale))
                    v = min(CELL_H - 1, int((y + (sy + 0.5) / SAMPLES) / scale))
                    r, g, b, a = small[v][u]
                    for i, c in enumerate((r * a, g * a, b * a, a)):
                        sums[i] += c
            alpha = sums[3] / count
            cell[y][x] = (0, 0, 0, 0) if alpha == 0 else tuple(
                round(sums[i] / sums[3]) for i in range(3)) + (round(alpha),)
    return cell


def tick_cell(kind, scale=1):
    size, stroke = TICK_SCALES[kind]
    cx, cy = (BOX[0] + BOX[2] / 2) * scale, (BOX[1] + BOX[3] / 2) * scale
    points = [(cx + x * size * scale, cy + y * size * scale) for x, y in TICK]
    stroke *= scale

    def inside(px, py):
        return any(segment_distance(px, py, *points[i], *points[i + 1]) <= stroke / 2 for i in range(len(points) - 1))

    width, height = scaled(CELL_W, scale), scaled(CELL_H, scale)
    cell = [[(0, 0, 0, 0)] * width for _ in range(height)]
    for y in range(height):
        for x in range(width):
            cell[y][x] = over((0, 0, 0, 0), TICK_COLOUR, coverage(inside, x, y))
    return cell


def strip(scale=1):
    cells = [tick_cell("large", scale), box_cell("hot", scale), tick_cell("mark", scale),
             tick_cell("small", scale), box_cell("normal", scale), box_cell("disabled", scale)]
    rows = []
    for y in range(len(cells[0])):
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


def filtered(lines, bpp, kind):
    """PNG scanlines (bytes each) with filter `kind` (0 to 4) before every line."""
    out, previous = [], bytes(len(lines[0]))
    for line in lines:
        row = bytearray([kind])
        for i, value in enumerate(line):
            left = line[i - bpp] if i >= bpp else 0
            up = previous[i]
            corner = previous[i - bpp] if i >= bpp else 0
            if kind == 0:
                guess = 0
            elif kind == 1:
                guess = left
            elif kind == 2:
                guess = up
            elif kind == 3:
                guess = (left + up) // 2
            else:
                p = left + up - corner
                pa, pb, pc = abs(p - left), abs(p - up), abs(p - corner)
                guess = left if pa <= pb and pa <= pc else up if pb <= pc else corner
            row.append((value - guess) & 0xFF)
        out.append(bytes(row))
        previous = line
    return b"".join(out)


def png_small(rows):
    """The smallest PNG of the picture among RGBA and, when it has at most 256 colours,
    palette ones (transparency in a tRNS chunk), each with every line filter; all decode
    to the same pixels."""
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    def encode(colour_type, extra, lines, bpp):
        header = struct.pack(">IIBBBBB", len(rows[0]), len(rows), 8, colour_type, 0, 0, 0)
        data = min((zlib.compress(filtered(lines, bpp, kind), 9) for kind in range(5)), key=len)
        return b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + extra + chunk(b"IDAT", data) + chunk(b"IEND", b"")

    candidates = [encode(6, b"", [bytes(c for pixel in row for c in pixel) for row in rows], 4)]
    colours = sorted({pixel for row in rows for pixel in row}, key=lambda p: p[3] == 255)
    if len(colours) <= 256:
        index = {colour: n for n, colour in enumerate(colours)}
        alphas = bytes(colour[3] for colour in colours if colour[3] != 255)
        extra = chunk(b"PLTE", b"".join(bytes(colour[:3]) for colour in colours)) + (
            chunk(b"tRNS", alphas) if alphas else b"")
        candidates.append(encode(3, extra, [bytes(index[pixel] for pixel in row) for row in rows], 1))
    return min(candidates, key=len)


def write_variants(path, draw, size=None):
    """Writes draw(1) to `path` as it always was, and draw(scale) beside it for every extra
    scale, each checked against the 96-DPI size times the scale when `size` is given."""
    with open(path, "wb") as out:
        out.write(png(draw(1)))
    for percent, scale in SCALES.items():
        rows = draw(scale)
        if size:
            expected = (size[0](scale), size[1](scale)) if callable(size[0]) else (
                scaled(size[0], scale), scaled(size[1], scale))
            assert (len(rows[0]), len(rows)) == expected, (path, percent, len(rows[0]), len(rows))
        with open(variant_name(path, percent), "wb") as out:
            out.write(png_small(rows))


if __name__ == "__main__":
    rows = strip()
    assert len(rows[0]) == WIDTH and len(rows) == CELL_H
    write_variants(sys.argv[1], strip,
                   (lambda scale: CELLS * scaled(CELL_W, scale) + CELLS - 1, lambda scale: scaled(CELL_H, scale)))
