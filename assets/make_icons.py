#!/usr/bin/env python3
"""Draws the eleven meter icons into icons-default/ as 128x128 RGBA PNGs.

One family: a shield for the criminal profile (claw marks for its level, exclamation marks
for warnings), a heart for the relationship (filled like a gauge). Every shape has a dark
halo so that it reads over the bar and over any game scene, down to 27 pixels.

Run from anywhere: python3 assets/make_icons.py  (plain Python 3, no packages needed)
"""

import math
import os
import struct
import zlib

SIZE = 128
SAMPLES = 4  # per axis, for anti-aliasing
HALO = 6.0   # width of the dark edge around every shape, in icon pixels

DARK = (0x14, 0x10, 0x1E)
WHITE = (0xFF, 0xFF, 0xFF)

# Level colours of the two scales, lowest level first.
PROFILE = [0x8E8FBC, 0xAA5DD4, 0xFFC289, 0xFFDE98]
RELATIONSHIP = [0x7FA3D9, 0xB58CF0, 0xFF7FB8, 0xFF3C96]
WARNING = [0xFFC289, 0xFF8A3D, 0xF0202E]


def rgb(value):
    return ((value >> 16) & 0xFF, (value >> 8) & 0xFF, value & 0xFF)


# Signed distances: negative inside.

def polygon(points):
    def sdf(x, y):
        inside = False
        best = 1e9
        n = len(points)
        for i in range(n):
            ax, ay = points[i]
            bx, by = points[(i + 1) % n]
            ex, ey = bx - ax, by - ay
            t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
            dx, dy = x - (ax + ex * t), y - (ay + ey * t)
            best = min(best, dx * dx + dy * dy)
            if (ay > y) != (by > y) and x < ax + (y - ay) * ex / ey:
                inside = not inside
        d = math.sqrt(best)
        return -d if inside else d
    return sdf


def circle(cx, cy, r):
    return lambda x, y: math.hypot(x - cx, y - cy) - r


def capsule(ax, ay, bx, by, r):
    def sdf(x, y):
        ex, ey = bx - ax, by - ay
        t = max(0.0, min(1.0, ((x - ax) * ex + (y - ay) * ey) / (ex * ex + ey * ey)))
        return math.hypot(x - (ax + ex * t), y - (ay + ey * t)) - r
    return sdf


def union(*shapes):
    return lambda x, y: min(s(x, y) for s in shapes)


SHIELD = polygon([(64, 10), (110, 24), (106, 70), (64, 118), (22, 70), (18, 24)])
# Two lobes on a kite; the kite reaches up between the lobes so that the heart's inside
# stays one piece when its edge is drawn as a ring.
HEART = union(circle(43, 47, 27), circle(85, 47, 27),
              polygon([(17, 53), (64, 34), (111, 53), (64, 117)]))


def claws(count):
    # Parallel diagonal slashes, centred on the shield.
    marks = []
    spacing = 17
    first = -(count - 1) * spacing / 2
    for i in range(count):
        dx = first + i * spacing
        marks.append(capsule(52 + dx, 38, 76 + dx, 90, 6.5))
    return union(*marks)


def exclamations(count):
    marks = []
    spacing = 24
    first = -(count - 1) * spacing / 2
    for i in range(count):
        x = 64 + first + i * spacing
        marks.append(capsule(x, 34, x, 70, 7.5))
        marks.append(circle(x, 90, 8))
    return union(*marks)


def cross():
    return union(capsule(46, 40, 82, 88, 7.5), capsule(82, 40, 46, 88, 7.5))


def diamond():
    return polygon([(64, 36), (84, 62), (64, 88), (44, 62)])


def sparkle(cx, cy, r):
    w = r * 0.28
    return polygon([(cx, cy - r), (cx + w, cy - w), (cx + r, cy), (cx + w, cy + w),
                    (cx, cy + r), (cx - w, cy + w), (cx - r, cy), (cx - w, cy - w)])


def shield_icon(colour, glyph):
    def shade(x, y):
        d = SHIELD(x, y)
        if d >= HALO:
            return None
        if d >= 0:
            return DARK + (255,)
        if glyph(x, y) < 0:
            return WHITE + (255,)
        if glyph(x, y) < 3.5:  # a thin dark line keeps the glyph crisp on light colours
            return DARK + (255,)
        return colour + (255,)
    return shade


def heart_icon(colour, fill_below, glow):
    star = sparkle(88, 38, 15)

    def shade(x, y):
        d = HEART(x, y)
        if glow and star(x, y) < 0:
            return WHITE + (255,)
        if glow and star(x, y) < 3.5:
            return DARK + (255,)
        if d >= HALO:
            return None
        if d >= 0:
            return DARK + (255,)
        if d > -8 or y >= fill_below:
            return colour + (255,)
        return DARK + (150,)  # the empty part of the gauge
    return shade


def render(shade):
    rows = []
    step = 1.0 / SAMPLES
    for py in range(SIZE):
        row = bytearray([0])  # PNG filter: none
        for px in range(SIZE):
            r = g = b = a = 0.0
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = shade(px + (sx + 0.5) * step, py + (sy + 0.5) * step)
                    if c:
                        alpha = c[3] / 255.0
                        r += c[0] * alpha
                        g += c[1] * alpha
                        b += c[2] * alpha
                        a += alpha
            n = SAMPLES * SAMPLES
            if a > 0:
                row += bytes([round(r / a), round(g / a), round(b / a), round(255 * a / n)])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return rows


def write_png(path, rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))
    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n")
        f.write(chunk(b"IHDR", header))
        f.write(chunk(b"IDAT", zlib.compress(b"".join(rows), 9)))
        f.write(chunk(b"IEND", b""))


ICONS = {
    "profile-0": shield_icon(rgb(PROFILE[0]), claws(3)),
    "profile-1": shield_icon(rgb(PROFILE[1]), claws(2)),
    "profile-2": shield_icon(rgb(PROFILE[2]), claws(1)),
    "profile-3": shield_icon(rgb(PROFILE[3]), diamond()),
    "profile-warning-1": shield_icon(rgb(WARNING[0]), exclamations(1)),
    "profile-warning-2": shield_icon(rgb(WARNING[1]), exclamations(2)),
    "profile-warning-3": shield_icon(rgb(WARNING[2]), cross()),
    "relationship-0": heart_icon(rgb(RELATIONSHIP[0]), 999, False),
    "relationship-1": heart_icon(rgb(RELATIONSHIP[1]), 84, False),
    "relationship-2": heart_icon(rgb(RELATIONSHIP[2]), 58, False),
    "relationship-3": heart_icon(rgb(RELATIONSHIP[3]), 0, True),
}

if __name__ == "__main__":
    out = os.path.join(os.path.dirname(os.path.abspath(__file__)), "icons-default")
    os.makedirs(out, exist_ok=True)
    for name, shade in ICONS.items():
        write_png(os.path.join(out, name + ".png"), render(shade))
        print(name)
