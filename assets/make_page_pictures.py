#!/usr/bin/env python3
"""Draws the installer's own pictures: the product logo and the message box's four pictures.

  logo.png          68 x 78  the product logo: a white badge with a blue quill over a soft shadow
  msgbox_skin.png   295 x 130 the box's background: a pale caption band over a white body, a
                    nine-slice picture (magenta guides in row 1 and column 1)
  msgbox_button.png 41 x 24  three 13 x 24 button cells (normal, hot, pressed), each a nine-slice
                    picture, separated by 0x7F007F columns
  msgbox_close.png  146 x 22 three 48 x 22 close-button cells (normal, hot, pressed), separated
                    by 0x7F007F columns
  msgbox_icons.png  191 x 57 four 47 x 57 icon cells (question, information, exclamation, clock),
                    separated by magenta columns

Every picture is also drawn at 1.5 and 2 times the size (NAME@150.png, NAME@200.png): shapes
are given in 96-DPI pixels and sampled on the finer grid. A nine-slice picture keeps one-pixel
guides, placed so that its corners are the 96-DPI corners times the scale (rounded).

Run:  make_page_pictures.py OUTPUT_FOLDER
"""
import math
import os
import sys

from make_check_marks import SAMPLES, over, scaled, write_variants

MAGENTA = (255, 0, 255, 255)
DARK_KEY = (127, 0, 127, 255)
CLEAR = (0, 0, 0, 0)


class Canvas:
    """Pixels for a display of `scale` times 96 DPI; shapes are given in 96-DPI pixels."""

    def __init__(self, width, height, fill=CLEAR, scale=1):
        self.scale = scale
        self.width, self.height = scaled(width, scale), scaled(height, scale)
        self.rows = [[fill] * self.width for _ in range(self.height)]

    def paint(self, inside, colour, alpha=1.0, area=None):
        """Blends `colour` over every pixel by the share of its samples for which inside(x, y).
        `area` limits the pixels touched, in the canvas's own pixels."""
        x0, y0, x1, y1 = area or (0, 0, self.width, self.height)
        s = self.scale
        for y in range(max(0, y0), min(self.height, y1)):
            for x in range(max(0, x0), min(self.width, x1)):
                hits = sum(inside((x + (sx + 0.5) / SAMPLES) / s, (y + (sy + 0.5) / SAMPLES) / s)
                           for sy in range(SAMPLES) for sx in range(SAMPLES))
                if hits:
                    self.rows[y][x] = over(self.rows[y][x], colour, alpha * hits / SAMPLES ** 2)

    def set(self, x, y, pixel):
        self.rows[y][x] = pixel


def circle(cx, cy, r):
    return lambda x, y: (x - cx) ** 2 + (y - cy) ** 2 <= r * r


def ring(cx, cy, r_out, r_in):
    return lambda x, y: r_in * r_in <= (x - cx) ** 2 + (y - cy) ** 2 <= r_out * r_out


def rounded_rect(x0, y0, x1, y1, r):
    def inside(x, y):
        if not (x0 <= x <= x1 and y0 <= y <= y1):
            return False
        dx = max(x0 + r - x, 0, x - (x1 - r))
        dy = max(y0 + r - y, 0, y - (y1 - r))
        return dx * dx + dy * dy <= r * r
    return inside


def segment(ax, ay, bx, by, width):
    def inside(x, y):
        dx, dy = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
        return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= width / 2
    return inside


def polygon(points):
    def inside(x, y):
        result = False
        j = len(points) - 1
        for i, (xi, yi) in enumerate(points):
            xj, yj = points[j]
            if (yi > y) != (yj > y) and x < (xj - xi) * (y - yi) / (yj - yi) + xi:
                result = not result
            j = i
        return result
    return inside


def mix(a, b, t):
    return tuple(round(p + (q - p) * t) for p, q in zip(a, b))


def guides(length, first, second, scale):
    """Guide positions on a picture of `length` 96-DPI pixels scaled by `scale`: the pieces
    before `first` and after `second` grow by the scale, the guides stay single pixels."""
    if scale == 1:
        return first, second
    total = scaled(length, scale)
    return scaled(first - 1, scale) + 1, total - 1 - scaled(length - second - 1, scale)


def unit_row(y, scale):
    """The 96-DPI row a pixel row of a scaled picture falls in."""
    return int(y / scale) if scale != 1 else y


def logo(scale=1):
    c = Canvas(68, 78, scale=scale)
    c.paint(lambda x, y: ((x - 34) / 26) ** 2 + ((y - 72) / 4.5) ** 2 <= 1, (0, 40, 90), 0.35)
    c.paint(rounded_rect(4, 2, 64, 66, 16), (255, 255, 255))
    c.paint(ring(34, 34, 25, 22), (30, 136, 229))
    # The quill: a slanted vane with a darker shaft, its nib at the lower left.
    c.paint(polygon([(20, 50), (44, 14), (52, 12), (50, 21), (26, 52)]), (21, 101, 192))
    c.paint(polygon([(28, 45), (44, 20), (48, 18), (30, 46)]), (144, 202, 249))
    c.paint(segment(17, 55, 50, 15, 1.6), (13, 71, 161))
    return c


def box_skin(scale=1):
    width, height, band = 295, 130, 25
    c = Canvas(width, height, scale=scale)
    top, bottom = (214, 233, 252), (240, 247, 255)
    for y in range(c.height):
        row = unit_row(y, scale)
        shade = y / (band - 1) if scale == 1 else min(1.0, ((y + 0.5) / scale - 0.5) / (band - 1))
        colour = mix(top, bottom, shade) if row < band else (255, 255, 255)
        if row == band:
            colour = (196, 218, 240)  # a hairline under the caption band
        for x in range(c.width):
            c.set(x, y, colour + (255,))
    # Guides: the middle columns and the body rows stretch; the caption band stays whole.
    for x in guides(width, 40, 254, scale):
        c.set(x, 1, MAGENTA)
    for y in guides(height, 40, 95, scale):
        c.set(1, y, MAGENTA)
    return c


def button_cell(face_top, face_bottom, border, scale=1):
    c = Canvas(13, 24, scale=scale)
    for y in range(c.height):
        row = y if scale == 1 else (y + 0.5) / scale - 0.5
        t = 0 if row <= 10 else 1 if row >= 13 else (row - 10) / 3
        colour = mix(face_top, face_bottom, t)
        c.paint(rounded_rect(0.5, 0.5, 12.5, 23.5, 3), colour, area=(0, y, c.width, y + 1))
    edge = rounded_rect(0, 0, 13, 24, 3.5)
    inner = rounded_rect(1, 1, 12, 23, 2.5)
    c.paint(lambda x, y: edge(x, y) and not inner(x, y), border)
    for x in guides(13, 5, 7, scale):
        c.set(x, 1, MAGENTA)
    for y in guides(24, 10, 13, scale):
        c.set(1, y, MAGENTA)
    return c


def close_cell(back, cross, back_alpha, scale=1):
    c = Canvas(48, 22, scale=scale)
    if back_alpha:
        c.paint(rounded_rect(1, 1, 47, 21, 4), back, back_alpha)
    c.paint(segment(19, 6, 29, 16, 1.8), cross)
    c.paint(segment(29, 6, 19, 16, 1.8), cross)
    return c


def icon_cell(kind, scale=1):
    c = Canvas(47, 57, scale=scale)
    cx, cy, r = 23.5, 28.5, 19
    if kind == "exclamation":
        c.paint(polygon([(cx, 9), (cx + 21, 46), (cx - 21, 46)]), (245, 180, 0))
        c.paint(segment(cx, 21, cx, 34, 4.2), (255, 255, 255))
        c.paint(circle(cx, 40, 2.4), (255, 255, 255))
        return c
    face = {"question": (33, 150, 243), "information": (25, 118, 210), "clock": (96, 125, 139)}[kind]
    c.paint(circle(cx + 1, cy + 1.5, r), (0, 0, 0), 0.18)
    c.paint(circle(cx, cy, r), face)
    white = (255, 255, 255)
    if kind == "information":
        c.paint(circle(cx, 19, 2.6), white)
        c.paint(segment(cx, 25, cx, 38, 4.4), white)
    elif kind == "question":
        c.paint(lambda x, y: ring(cx, 23, 7.5, 3.5)(x, y) and not (y > 23 and x < cx + 1), white)
        c.paint(segment(cx + 4, 27, cx, 31, 4), white)
        c.paint(segment(cx, 31, cx, 33, 4), white)
        c.paint(circle(cx, 38.5, 2.4), white)
    else:
        c.paint(circle(cx, cy, r - 3), white)
        c.paint(segment(cx, cy, cx, cy - 11, 2.4), face)
        c.paint(segment(cx, cy, cx + 8, cy + 3, 2.4), face)
    return c


def strip(cells, key):
    height = cells[0].height
    rows = []
    for y in range(height):
        row = []
        for index, cell in enumerate(cells):
            if index:
                row.append(key)
            row.extend(cell.rows[y])
        rows.append(row)
    return rows


def pictures():
    """Each picture as a function of the scale, with its 96-DPI cell size and cell count."""
    return {
        "logo.png": (lambda s: logo(s).rows, (68, 78), 1),
        "msgbox_skin.png": (lambda s: box_skin(s).rows, (295, 130), 1),
        "msgbox_button.png": (lambda s: strip([
            button_cell((252, 252, 252), (232, 236, 240), (160, 166, 174), s),
            button_cell((240, 248, 255), (214, 234, 252), (30, 136, 229), s),
            button_cell((205, 226, 247), (186, 212, 240), (21, 101, 192), s)], DARK_KEY), (13, 24), 3),
        "msgbox_close.png": (lambda s: strip([
            close_cell((0, 0, 0), (90, 90, 90), 0, s),
            close_cell((232, 17, 35), (255, 255, 255), 1.0, s),
            close_cell((160, 10, 20), (255, 255, 255), 1.0, s)], DARK_KEY), (48, 22), 3),
        "msgbox_icons.png": (lambda s: strip([icon_cell(kind, s) for kind in (
            "question", "information", "exclamation", "clock")], MAGENTA), (47, 57), 4),
    }


SIZES = {"logo.png": (68, 78), "msgbox_skin.png": (295, 130), "msgbox_button.png": (41, 24),
         "msgbox_close.png": (146, 22), "msgbox_icons.png": (191, 57)}

if __name__ == "__main__":
    for name, (draw, (width, height), cells) in pictures().items():
        assert cells * width + cells - 1 == SIZES[name][0], name
        write_variants(os.path.join(sys.argv[1], name), draw,
                       (lambda s, width=width, cells=cells: cells * scaled(width, s) + cells - 1,
                        lambda s, height=height: scaled(height, s)))
