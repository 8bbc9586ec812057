#!/usr/bin/env python3
"""Draws the three progress-bar highlight pictures glint1.png, glint2.png and glint3.png.

Each is semi-transparent white on transparency, swept across the filled part of a bar:
1 (90 x 24) a soft vertical band, 2 (161 x 28) a slanted band with a bright core,
3 (126 x 23) two thin slanted streaks. Each is also drawn at 1.5 and 2 times the size
(glintN@150.png, glintN@200.png), sampled from the same bands on the finer grid.
Run:  make_glints.py OUTPUT_FOLDER
"""
import math
import os
import sys

from make_check_marks import scaled, write_variants  # the same sizes and PNG writers

WHITE = (255, 255, 255)


def bell(distance, half_width):
    """1 at the centre, falling smoothly to 0 at half_width."""
    if abs(distance) >= half_width:
        return 0.0
    return 0.5 + 0.5 * math.cos(math.pi * distance / half_width)


def picture(width, height, alpha_at, scale=1):
    """The picture on a grid of `scale` pixels per 96-DPI pixel, each sampled at its centre."""
    return [[WHITE + (max(0, min(255, round(alpha_at((x + 0.5) / scale, (y + 0.5) / scale)))),)
             for x in range(scaled(width, scale))] for y in range(scaled(height, scale))]


def soft_band(x, y, width=90, height=24):
    vertical = 0.75 + 0.25 * math.cos(math.pi * (y / height - 0.5))
    return 150 * bell(x - width / 2, width / 2) * vertical


def slanted_band(x, y, width=161, height=28):
    centre = width / 2 + (height / 2 - y) * 0.6  # leaning right towards the top
    return 90 * bell(x - centre, 60) + 110 * bell(x - centre, 14)


def streaks(x, y, width=126, height=23):
    centre = width / 2 + (height / 2 - y) * 0.8
    return 170 * bell(x - (centre - 18), 10) + 120 * bell(x - (centre + 14), 6)


GLINTS = {"glint1.png": (90, 24, soft_band), "glint2.png": (161, 28, slanted_band),
          "glint3.png": (126, 23, streaks)}

if __name__ == "__main__":
    for name, (width, height, alpha_at) in GLINTS.items():
        write_variants(os.path.join(sys.argv[1], name),
                       lambda scale, width=width, height=height, alpha_at=alpha_at:
                       picture(width, height, alpha_at, scale), (width, height))
