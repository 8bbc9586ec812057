#!/usr/bin/env python3
"""Draws glow_line.png, the picture close effect 11 folds the window into: 481 x 7.

Rows, top to bottom: a faint white halo, the white line two pixels strong, a grey lower
edge, a faint dark shadow row, and a last faint halo. Every row fades out towards both
ends. Run:  make_glow_line.py OUTPUT.png
"""
import math
import sys

from make_check_marks import png  # the same RGBA PNG writer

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


def fade(x):
    """1 at the centre, easing to 0 at both ends."""
    distance = abs(x - (WIDTH - 1) / 2) / ((WIDTH - 1) / 2)
    return max(0.0, math.cos(distance * math.pi / 2)) ** 1.5


if __name__ == "__main__":
    rows = [[colour + (round(alpha * fade(x)),) for x in range(WIDTH)] for colour, alpha in ROWS]
    assert len(rows) == HEIGHT
    with open(sys.argv[1], "wb") as out:
        out.write(png(rows))
