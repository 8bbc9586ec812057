#!/usr/bin/env python3
"""Draws the scroll bar's two arrow glyphs, both pointing down, on transparency:

scroll_arrow_round.png (7 x 5), the rounded look: a solid dark grey triangle, row 0 seven
pixels wide, row 3 one pixel, row 4 empty.
scroll_arrow_chevron.png (14 x 14), the rectangular look: a light blue chevron over rows 5-9.
The bar turns them by 180 degrees for its up arrow. Run:  make_scroll_arrows.py OUTPUT_FOLDER
"""
import os
import sys

from make_check_marks import png  # the same RGBA PNG writer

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


if __name__ == "__main__":
    for name, rows in {"scroll_arrow_round.png": triangle(), "scroll_arrow_chevron.png": chevron()}.items():
        with open(os.path.join(sys.argv[1], name), "wb") as out:
            out.write(png(rows))
