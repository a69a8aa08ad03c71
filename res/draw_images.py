#!/usr/bin/env python3
"""Draws the program's pictures and writes them as resource files.

    querka.ico  icon group: 16 x 16 with a 256-colour palette, 32 x 32 and
                48 x 48 in 24-bit colour, each with its transparency mask
    cat.bmp     the featured cat of the About window: a black-and-white cat,
                85 x 84 pixels, 24-bit, uncompressed

Everything is drawn here from simple shapes; the output is the same on every
run. Usage: draw_images.py [output folder] (default: this script's folder).
"""

import math
import os
import struct
import sys

SUPERSAMPLE = 4


def render(width, height, paint, background):
    """Returns rows (top first) of (r, g, b, coverage) with supersampling.

    `paint(x, y)` gives the colour at a point (in pixel units) or None where
    the picture is transparent; `background` fills transparent samples when a
    solid picture is wanted (None keeps them transparent)."""
    rows = []
    n = SUPERSAMPLE
    for py in range(height):
        row = []
        for px in range(width):
            r = g = b = 0.0
            hits = 0
            for sy in range(n):
                for sx in range(n):
                    c = paint(px + (sx + 0.5) / n, py + (sy + 0.5) / n)
                    if c is None:
                        c = background
                    if c is None:
                        continue
                    r += c[0]
                    g += c[1]
                    b += c[2]
                    hits += 1
            if hits:
                row.append((round(r / hits), round(g / hits), round(b / hits), hits / (n * n)))
            else:
                row.append((0, 0, 0, 0.0))
        rows.append(row)
    return rows


def in_ellipse(x, y, cx, cy, rx, ry):
    return ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0


def in_triangle(x, y, a, b, c):
    def side(p, q):
        return (x - q[0]) * (p[1] - q[1]) - (p[0] - q[0]) * (y - q[1])

    d1, d2, d3 = side(a, b), side(b, c), side(c, a)
    negative = d1 < 0 or d2 < 0 or d3 < 0
    positive = d1 > 0 or d2 > 0 or d3 > 0
    return not (negative and positive)


def near_segment(x, y, a, b, width):
    ax, ay = a
    bx, by = b
    dx, dy = bx - ax, by - ay
    t = max(0.0, min(1.0, ((x - ax) * dx + (y - ay) * dy) / (dx * dx + dy * dy)))
    return math.hypot(x - (ax + t * dx), y - (ay + t * dy)) <= width / 2


# ---------------------------------------------------------------- the cat

BLACK = (24, 22, 26)
WHITE = (246, 244, 238)
PINK = (232, 150, 160)
EYE = (170, 200, 60)
WHISKER = (200, 200, 200)


def cat(x, y):
    """A black-and-white cat sitting face on, 85 x 84."""
    # eyes, nose, mouth and whiskers lie on top of the head
    for ex in (31.5, 53.5):
        if in_ellipse(x, y, ex, 34, 5.2, 4.4):
            if in_ellipse(x, y, ex + 1.3, 32.6, 1.1, 1.1):
                return WHITE
            if in_ellipse(x, y, ex, 34, 1.6, 3.8):
                return BLACK
            return EYE
    if in_triangle(x, y, (38.5, 44), (46.5, 44), (42.5, 48.5)):
        return PINK
    if near_segment(x, y, (42.5, 48.5), (42.5, 51), 0.9):
        return BLACK
    if near_segment(x, y, (42.5, 51), (38.5, 53), 0.9) or near_segment(x, y, (42.5, 51), (46.5, 53), 0.9):
        return BLACK
    for side in (-1, 1):
        for end_y in (43, 48, 53):
            start = (42.5 + side * 8, 48)
            end = (42.5 + side * 30, end_y)
            if near_segment(x, y, start, end, 0.7) and abs(x - 42.5) > 10:
                return WHISKER
    # head: black with a white blaze running up from the muzzle
    ears = (
        in_triangle(x, y, (19, 31), (22, 5), (38, 19)),
        in_triangle(x, y, (66, 31), (63, 5), (47, 19)),
    )
    inner_ears = (
        in_triangle(x, y, (23, 25), (24.5, 11), (33, 19)),
        in_triangle(x, y, (62, 25), (60.5, 11), (52, 19)),
    )
    head = in_ellipse(x, y, 42.5, 38, 24, 20)
    if head or any(ears):
        if in_ellipse(x, y, 42.5, 49, 12, 8.5) or in_triangle(x, y, (37.5, 46), (47.5, 46), (42.5, 22)):
            return WHITE
        if any(inner_ears) and not head:
            return PINK
        return BLACK
    # body with a white chest and two white front paws
    if in_ellipse(x, y, 28, 81.5, 6.5, 4) or in_ellipse(x, y, 57, 81.5, 6.5, 4):
        return WHITE
    if in_ellipse(x, y, 42.5, 84, 31, 28):
        if in_ellipse(x, y, 42.5, 70, 11, 14):
            return WHITE
        return BLACK
    # tail curling round to the right
    if near_segment(x, y, (70, 80), (80, 66), 5) or near_segment(x, y, (80, 66), (78, 56), 4.5):
        return BLACK
    return None


def cat_background(x, y):
    # soft warm wall above a darker floor
    if y > 74:
        return (150, 120, 96)
    shade = y / 74.0
    return (round(214 - 20 * shade), round(226 - 18 * shade), round(236 - 10 * shade))


def write_cat(path):
    width, height = 85, 84
    rows = render(width, height, lambda x, y: cat(x, y) or cat_background(x, y), None)
    stride = (width * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(rows):  # bottom-up
        line = bytearray()
        for r, g, b, _ in row:
            line += bytes((b, g, r))
        line += bytes(stride - len(line))
        pixels += line
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    header = struct.pack("<2sIHHI", b"BM", 14 + len(info) + len(pixels), 0, 0, 14 + len(info))
    with open(path, "wb") as f:
        f.write(header + info + pixels)


# ---------------------------------------------------------------- the icon

GLOBE = (40, 110, 200)
GLOBE_LIGHT = (120, 180, 240)
GRID = (230, 240, 255)
RIM = (40, 40, 48)
HANDLE = (120, 70, 30)
LENS = (250, 250, 250)


def icon(x, y, size):
    """A globe with a magnifying glass over it, drawn on a size x size grid."""
    s = size / 48.0
    u, v = x / s, y / s  # 48-unit design space
    # magnifying glass: handle, rim, lens
    if near_segment(u, v, (33, 33), (45, 45), 7):
        return HANDLE
    d = math.hypot(u - 27, v - 27)
    if d <= 12.5:
        if d >= 10:
            return RIM
        return LENS if (u - 24) ** 2 + (v - 23) ** 2 > 9 else GRID
    # globe with meridians and parallels
    d = math.hypot(u - 19, v - 19)
    if d <= 17:
        line = 1.3 / max(s, 0.5) * 0.5 + 0.7
        if abs(v - 19) < line or abs(u - 19) < line:
            return GRID
        if size > 16 and abs(math.hypot((u - 19) * 2.2, v - 19) - 17) < line * 1.6:
            return GRID
        if size > 16 and abs(abs(v - 19) - 9) < line:
            return GRID
        return GLOBE_LIGHT if (u - 13) ** 2 + (v - 12) ** 2 < 30 else GLOBE
    return None


def palette_256():
    """A fixed palette: the 6 x 6 x 6 colour cube and 40 greys."""
    colours = [(r * 51, g * 51, b * 51) for r in range(6) for g in range(6) for b in range(6)]
    colours += [(round(i * 255 / 41),) * 3 for i in range(1, 41)]
    return colours


def nearest(colour, palette):
    return min(range(len(palette)), key=lambda i: sum((a - b) ** 2 for a, b in zip(colour, palette[i])))


def mask_bytes(rows, size):
    stride = ((size + 31) // 32) * 4
    out = bytearray()
    for row in reversed(rows):
        bits = bytearray(stride)
        for i, (_, _, _, cover) in enumerate(row):
            if cover < 0.5:
                bits[i // 8] |= 0x80 >> (i % 8)
        out += bits
    return out


def icon_image(size, bits):
    rows = render(size, size, lambda x, y: icon(x, y, size), None)
    data = bytearray()
    if bits == 8:
        palette = palette_256()
        stride = (size + 3) & ~3
        for row in reversed(rows):
            line = bytearray()
            for r, g, b, cover in row:
                line.append(nearest((r, g, b), palette) if cover >= 0.5 else 0)
            line += bytes(stride - len(line))
            data += line
        colours = b"".join(bytes((b, g, r, 0)) for r, g, b in palette)
    else:
        stride = (size * 3 + 3) & ~3
        for row in reversed(rows):
            line = bytearray()
            for r, g, b, cover in row:
                line += bytes((b, g, r)) if cover >= 0.5 else bytes(3)
            line += bytes(stride - len(line))
            data += line
        colours = b""
    mask = mask_bytes(rows, size)
    info = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, bits, 0, len(data) + len(mask), 0, 0,
                       256 if bits == 8 else 0, 0)
    return info + colours + data + mask


def write_icon(path):
    images = [(16, 8), (32, 24), (48, 24)]
    blobs = [icon_image(size, bits) for size, bits in images]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for (size, bits), blob in zip(images, blobs):
        out += struct.pack("<BBBBHHII", size, size, 0 if bits == 8 else 0, 0, 1, bits, len(blob), offset)
        offset += len(blob)
    for blob in blobs:
        out += blob
    with open(path, "wb") as f:
        f.write(out)


def main():
    folder = sys.argv[1] if len(sys.argv) > 1 else os.path.dirname(os.path.abspath(__file__))
    write_icon(os.path.join(folder, "querka.ico"))
    write_cat(os.path.join(folder, "cat.bmp"))


if __name__ == "__main__":
    main()
