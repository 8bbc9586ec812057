#!/usr/bin/env python3
"""Draws the scroll bar's two arrow glyphs, both pointing down, on transparency:

scroll_arrow_round.png (7 x 5), the rounded look: a solid dark grey triangle, row 0 seven
pixels wide, row 3 one pixel, row 4 empty.
scroll_arrow_chevron.png (14 x 14), the rectangular look: a light blue chevron over rows 5-9.
The bar turns them by 180 degrees for its up arrow. Both are also drawn at 1.5 and 2 times
the size (NAME@150.png, NAME@200.png) as the same shapes sampled on the finer grid.
Run:  make_scroll_arrows.py OUTPUT_FOLDER
"""
import os
import sys

from make_check_marks import SAMPLES, over, scaled, segment_distance, write_variants

CLEAR = (0, 0, 0, 0)


def grey(level):
    return (level, level, level, 255)


def triangle():
    rows = [[CLEAR] * 7 for _ in range(5)]
    rows[0] = [grey(102)] + [grey(51)] * 5 + [grey(87)]
    for y, (first, last) in enumerate([(1, 5), (2, 4), (3, 3)], start=1):
        for x in range(first, last + 1):
            edge = x in (first, last) and first != last
            rows[y][x] = grey(66 if edge else 51)
    return rows


def chevron():
    blue = (152, 193, 214, 255)
    rows = [[CLEAR] * 14 for _ in range(14)]
    spans = {5: [(2, 4), (9, 11)], 6: [(3, 5), (8, 10)], 7: [(4, 9)], 8: [(5, 8)], 9: [(6, 7)]}
    for y, runs in spans.items():
        for first, last in runs:
            for x in range(first, last + 1):
                rows[y][x] = blue
    return rows


def sampled(width, height, scale, colour, inside):
    """`colour` over transparency by coverage of `inside`, a shape in 96-DPI pixels."""
    rows = []
    for y in range(scaled(height, scale)):
        row = []
        for x in range(scaled(width, scale)):
            hits = sum(inside((x + (sx + 0.5) / SAMPLES) / scale, (y + (sy + 0.5) / SAMPLES) / scale)
                       for sy in range(SAMPLES) for sx in range(SAMPLES))
            row.append(over(CLEAR, colour, hits / SAMPLES ** 2))
        rows.append(row)
    return rows


def round_arrow(scale=1):
    """The triangle: 7 wide along its top edge, its tip at the middle of row 3."""
    if scale == 1:
        return triangle()
    return sampled(7, 5, scale, (51, 51, 51), lambda x, y: 0 <= y <= 4 and abs(x - 3.5) <= 3.5 - y * 0.875)


def chevron_arrow(scale=1):
    """The chevron: two strokes meeting at the bottom, over rows 5 to 9."""
    if scale == 1:
        return chevron()
    return sampled(14, 14, scale, (152, 193, 214), lambda x, y: min(
        segment_distance(x, y, 3.0, 6.0, 7.0, 9.2), segment_distance(x, y, 7.0, 9.2, 11.0, 6.0)) <= 1.15)


if __name__ == "__main__":
    for name, draw, size in (("scroll_arrow_round.png", round_arrow, (7, 5)),
                             ("scroll_arrow_chevron.png", chevron_arrow, (14, 14))):
        write_variants(os.path.join(sys.argv[1], name), draw, size)
