#!/usr/bin/env python3
"""Writes banner.bmp, the About-box banner: 64 x 207 pixels, bottom-up, 8 bits per pixel with a
256-colour palette, RLE8-compressed, 2834 pixels per metre. Run it again to remake the picture:
    python3 resources/make_banner.py resources/banner.bmp
"""
import struct
import sys

WIDTH, HEIGHT = 64, 207
PELS_PER_METRE = 2834

# Palette: 0-127 a vertical gradient from deep navy to teal, 128-191 the shield's steel blues,
# 192-254 gold for the emblem and the lettering, 255 white.
def palette():
    colours = []
    for i in range(128):
        t = i / 127
        colours.append((int(12 + 10 * t), int(24 + 90 * t), int(64 + 80 * t)))
    for i in range(64):
        t = i / 63
        colours.append((int(40 + 80 * t), int(70 + 100 * t), int(120 + 110 * t)))
    for i in range(63):
        t = i / 62
        colours.append((int(160 + 95 * t), int(120 + 95 * t), int(20 + 60 * t)))
    colours.append((255, 255, 255))
    return colours

GLYPHS = {  # 5 x 7 capitals, one string per row
    "K": ["X...X", "X..X.", "X.X..", "XX...", "X.X..", "X..X.", "X...X"],
    "E": ["XXXXX", "X....", "X....", "XXXX.", "X....", "X....", "XXXXX"],
    "L": ["X....", "X....", "X....", "X....", "X....", "X....", "XXXXX"],
    "D": ["XXXX.", "X...X", "X...X", "X...X", "X...X", "X...X", "XXXX."],
    "R": ["XXXX.", "X...X", "X...X", "XXXX.", "X.X..", "X..X.", "X...X"],
    "U": ["X...X", "X...X", "X...X", "X...X", "X...X", "X...X", ".XXX."],
    "N": ["X...X", "XX..X", "X.X.X", "X..XX", "X...X", "X...X", "X...X"],
}

def picture():
    """Rows top to bottom, each a list of palette indices."""
    rows = [[int(127 * y / (HEIGHT - 1)) for _ in range(WIDTH)] for y in range(HEIGHT)]
    # The shield: a rounded-bottom badge with a gold rim and a gold chevron.
    left, right, top, bottom = 12, 52, 10, 58
    centre = (left + right) / 2
    for y in range(top, bottom):
        depth = (y - top) / (bottom - top)
        half = (right - left) / 2 * (1 - max(0.0, depth - 0.55) ** 2 * 2.2)
        for x in range(WIDTH):
            d = abs(x + 0.5 - centre)
            if d > half:
                continue
            rim = half - d < 2.5 or y - top < 2
            if rim:
                rows[y][x] = 192 + int(40 * (1 - depth))
            else:
                rows[y][x] = 128 + int(63 * (1 - depth))
    for x in range(left + 6, right - 6):
        dy = int(abs(x + 0.5 - centre) * 0.8)
        for y in range(top + 30 - dy, top + 35 - dy):
            if 128 <= rows[y][x] < 192:
                rows[y][x] = 240
    # The product's name, one letter above the other, doubled in size.
    y = 70
    for letter in "KELDRUN":
        glyph = GLYPHS[letter]
        x0 = (WIDTH - 10) // 2
        for gy, line in enumerate(glyph):
            for gx, cell in enumerate(line):
                if cell == "X":
                    for sy in range(2):
                        for sx in range(2):
                            rows[y + gy * 2 + sy][x0 + gx * 2 + sx] = 255 if gy < 2 else 230
        y += 19
    return rows

def encode_row(row):
    """One row in RLE8: runs as (count, index); stretches of differing pixels in absolute mode."""
    out = bytearray()
    i, n = 0, len(row)
    while i < n:
        run = 1
        while i + run < n and run < 255 and row[i + run] == row[i]:
            run += 1
        if run >= 2:
            out += bytes((run, row[i]))
            i += run
            continue
        # Absolute mode: gather pixels until a run of two or more starts (at least 3 pixels).
        j = i
        while j < n and j - i < 255 and not (j + 1 < n and row[j + 1] == row[j]):
            j += 1
        if j - i >= 3:
            out += bytes((0, j - i)) + bytes(row[i:j])
            if (j - i) % 2:
                out.append(0)  # absolute runs end on a 16-bit boundary
            i = j
        else:
            out += bytes((1, row[i]))
            i += 1
    out += b"\x00\x00"  # end of line
    return out

def main(path):
    rows = picture()
    data = bytearray()
    for row in reversed(rows):  # bottom-up
        data += encode_row(row)
    data += b"\x00\x01"  # end of bitmap
    colours = palette()
    assert len(colours) == 256
    table = b"".join(bytes((b, g, r, 0)) for r, g, b in colours)
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 8, 1, len(data), PELS_PER_METRE, PELS_PER_METRE,
                       256, 0)
    offset = 14 + len(info) + len(table)
    header = struct.pack("<2sIHHI", b"BM", offset + len(data), 0, 0, offset)
    with open(path, "wb") as f:
        f.write(header + info + table + data)

if __name__ == "__main__":
    main(sys.argv[1] if len(sys.argv) > 1 else "banner.bmp")
