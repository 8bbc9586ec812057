#!/usr/bin/env python3
"""Draws glow_line.png, the picture close effect 11 folds the window into: 481 x 7.

Rows, top to bottom: a faint white halo, the white line two pixels strong, a grey lower
edge, a faint dark shadow row, and a last faint halo. Every row fades out towards both
ends. Also drawn at 1.5 and 2 times the size (glow_line@150.png, glow_line@200.png): each
row as many pixels high as the scale makes it, the fade sampled on the finer grid.
Run:  make_glow_line.py OUTPUT.png
"""
import math
import sys

from make_check_marks import scaled, write_variants  # the same sizes and PNG writers

WIDTH, HEIGHT = 481, 7
ROWS = [  # colour, alpha at the centre
    ((255, 255, 255), 60),
    ((255, 255, 255), 255),
    ((255, 255, 255), 255),
    ((176, 176, 176), 200),
    ((40, 40, 40), 70),
    ((0, 0, 0), 25),
    ((0, 0, 0), 8),
]


def line(scale=1):
    if scale == 1:
        return [[colour + (round(alpha * fade(x)),) for x in range(WIDTH)] for colour, alpha in ROWS]
    rows = []
    for y in range(scaled(HEIGHT, scale)):
        colour, alpha = ROWS[min(HEIGHT - 1, int((y + 0.5) / scale))]
        rows.append([colour + (round(alpha * fade((x + 0.5) / scale - 0.5)),) for x in range(scaled(WIDTH, scale))])
    return rows


def fade(x):
    """1 at the centre, easing to 0 at both ends."""
    distance = abs(x - (WIDTH - 1) / 2) / ((WIDTH - 1) / 2)
    return max(0.0, math.cos(distance * math.pi / 2)) ** 1.5


if __name__ == "__main__":
    assert len(line()) == HEIGHT
    write_variants(sys.argv[1], line, (WIDTH, HEIGHT))
