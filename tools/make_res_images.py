#!/usr/bin/env python3
# SPDX-License-Identifier: GPL-3.0-or-later
"""Draws the program's icon and toolbar strip and writes them into res/.

  res/icon128.png     32 x 32 true colour (RGBA): a sine trace on a scope screen
  res/toolbar129.bmp  240 x 16, 16 colours (4 bits a pixel), fifteen images
                      16 px wide: play, stop, pause, rewind, forward, record,
                      eight empty ones and headphones

Standard library only; the files it writes are committed, the build embeds
them. Run it again after changing a picture:  python3 tools/make_res_images.py
"""
import math
import os
import struct
import sys
import zlib

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# The 16 colours of the classic palette; toolbars show colour 7 (light grey)
# as the button face.
PALETTE = [
    (0, 0, 0), (128, 0, 0), (0, 128, 0), (128, 128, 0),
    (0, 0, 128), (128, 0, 128), (0, 128, 128), (192, 192, 192),
    (128, 128, 128), (255, 0, 0), (0, 255, 0), (255, 255, 0),
    (0, 0, 255), (255, 0, 255), (0, 255, 255), (255, 255, 255),
]
BLACK, DARK_RED, GREY, LIGHT_GREY, RED, WHITE = 0, 1, 8, 7, 9, 15


def png_bytes(width, height, rgba_rows):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    raw = b"".join(b"\x00" + bytes(v for px in row for v in px) for row in rgba_rows)
    header = struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0)  # 8 bits, RGBA
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(raw, 9)) +
            chunk(b"IEND", b""))


def bmp4_bytes(width, height, index_rows):
    row_bytes = ((width * 4 + 31) // 32) * 4
    pixels = bytearray()
    for row in reversed(index_rows):  # bottom-up
        packed = bytearray()
        for x in range(0, width, 2):
            hi = row[x]
            lo = row[x + 1] if x + 1 < width else 0
            packed.append((hi << 4) | lo)
        packed.extend(b"\x00" * (row_bytes - len(packed)))
        pixels.extend(packed)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (r, g, b) in PALETTE)
    offset = 14 + 40 + len(palette)
    info = struct.pack("<IiiHHIIiiII", 40, width, height, 1, 4, 0, len(pixels), 2835, 2835, 16, 0)
    head = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return head + info + palette + bytes(pixels)


def draw_icon():
    size = 32
    transparent = (0, 0, 0, 0)
    bezel = (96, 102, 110, 255)
    bezel_light = (150, 156, 164, 255)
    screen = (8, 24, 12, 255)
    grid = (40, 72, 48, 255)
    trace = (75, 230, 20, 255)
    glow = (40, 120, 20, 255)
    img = [[transparent] * size for _ in range(size)]

    def inside_rounded(x, y, x0, y0, x1, y1, r):
        cx = min(max(x, x0 + r), x1 - r)
        cy = min(max(y, y0 + r), y1 - r)
        return (x - cx) ** 2 + (y - cy) ** 2 <= r * r

    for y in range(size):
        for x in range(size):
            if inside_rounded(x + 0.5, y + 0.5, 0, 0, 32, 32, 5):
                img[y][x] = bezel_light if (x + y) < 20 and (x < 2 or y < 2) else bezel
    for y in range(3, 29):
        for x in range(3, 29):
            img[y][x] = screen
    for y in range(3, 29):
        for x in range(3, 29):
            if (x - 3) % 6 == 0 or (y - 3) % 6 == 0:
                if (x + y) % 2 == 0:
                    img[y][x] = grid
    # One and a half periods of a sine across the screen.
    prev = None
    for x in range(3, 29):
        t = (x - 3) / 25.0
        y = 16 - 9.5 * math.sin(2 * math.pi * 1.5 * t)
        yi = int(round(y))
        lo, hi = (yi, yi) if prev is None else (min(prev, yi), max(prev, yi))
        for yy in range(lo, hi + 1):
            img[yy][x] = trace
            for dy in (-1, 1):
                if 3 <= yy + dy < 29 and img[yy + dy][x] != trace:
                    img[yy + dy][x] = glow
        prev = yi
    # A red input socket in the bezel's corner.
    for (x, y) in ((27, 30), (28, 30), (27, 29), (28, 29)):
        img[y][x] = (220, 40, 30, 255)
    return img


def draw_toolbar():
    width, height, cell = 240, 16, 16
    img = [[LIGHT_GREY] * width for _ in range(height)]

    def put(i, x, y, c):
        if 0 <= x < cell and 0 <= y < height:
            img[y][i * cell + x] = c

    def triangle_right(i, x0, w):
        for dx in range(w):
            half = w - 1 - dx
            for y in range(7 - half, 8 + half + 1):
                put(i, x0 + dx, y, BLACK)

    def triangle_left(i, x0, w):
        for dx in range(w):
            half = dx
            for y in range(7 - half, 8 + half + 1):
                put(i, x0 + dx, y, BLACK)

    # 0 play: one wider triangle pointing right.
    for dx in range(8):
        half = (7 - dx) * 5 // 7
        for y in range(7 - half, 8 + half + 1):
            put(0, 4 + dx, y, BLACK)
    # 1 stop: a square.
    for y in range(4, 12):
        for x in range(4, 12):
            put(1, x, y, BLACK)
    # 2 pause: two bars.
    for y in range(4, 12):
        for x in (4, 5, 6, 9, 10, 11):
            put(2, x, y, BLACK)
    # 3 rewind, 4 forward: two triangles each.
    triangle_left(3, 2, 6)
    triangle_left(3, 8, 6)
    triangle_right(4, 2, 6)
    triangle_right(4, 8, 6)
    # 5 record: a red disc with a dark rim.
    for y in range(16):
        for x in range(16):
            d = math.hypot(x - 7.5, y - 7.5)
            if d <= 5.0:
                put(5, x, y, RED)
            elif d <= 5.8:
                put(5, x, y, DARK_RED)
    # 6 to 13 stay empty. 14 headphones: a band over two ear cups.
    i = 14
    for x in range(16):
        for y in range(16):
            d = math.hypot(x - 7.5, y - 8.0)
            if 5.5 <= d <= 6.6 and y <= 8:
                put(i, x, y, BLACK)
    for y in range(8, 14):
        for x in (1, 2, 3):
            put(i, x, y, GREY if x == 1 else BLACK)
        for x in (12, 13, 14):
            put(i, x, y, GREY if x == 14 else BLACK)
    return img


def main():
    out = os.path.join(ROOT, "res")
    if len(sys.argv) > 1:
        out = sys.argv[1]
    with open(os.path.join(out, "icon128.png"), "wb") as f:
        f.write(png_bytes(32, 32, draw_icon()))
    with open(os.path.join(out, "toolbar129.bmp"), "wb") as f:
        f.write(bmp4_bytes(240, 16, draw_toolbar()))


if __name__ == "__main__":
    main()
