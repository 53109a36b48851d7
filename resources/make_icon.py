#!/usr/bin/env python3
"""Writes product.ico: the product's shield in two 16-colour images, 16 x 16 and 32 x 32.

Run from this directory after changing the drawing: python3 make_icon.py
"""
import struct

# The standard 16-colour palette, as (blue, green, red, 0) quads in palette order.
PALETTE = [
    (0x00, 0x00, 0x00), (0x00, 0x00, 0x80), (0x00, 0x80, 0x00), (0x00, 0x80, 0x80),
    (0x80, 0x00, 0x00), (0x80, 0x00, 0x80), (0x80, 0x80, 0x00), (0xC0, 0xC0, 0xC0),
    (0x80, 0x80, 0x80), (0x00, 0x00, 0xFF), (0x00, 0xFF, 0x00), (0x00, 0xFF, 0xFF),
    (0xFF, 0x00, 0x00), (0xFF, 0x00, 0xFF), (0xFF, 0xFF, 0x00), (0xFF, 0xFF, 0xFF),
]
DARK_BLUE, BLUE, WHITE, BLACK = 4, 12, 15, 0  # indices of (blue, green, red) entries above


def shield(size):
    """Pixel rows, top first: None is transparent, else a palette index."""
    rows = []
    half = size / 2.0
    for y in range(size):
        row = []
        # Straight sides down to two thirds of the height, then a point at the bottom.
        t = (y + 0.5) / size
        width = half * 0.85 if t < 0.62 else half * 0.85 * max(0.0, (1.0 - t) / 0.38)
        for x in range(size):
            dx = abs(x + 0.5 - half)
            if t < 0.06 or dx > width:
                row.append(None)
            elif dx > width - max(1.0, size / 16.0) or t < 0.06 + 1.0 / size:
                row.append(DARK_BLUE)
            elif dx < size / 12.0 or abs(t - 0.40) < 0.5 / size * 2:
                row.append(WHITE)  # the cross on the shield
            else:
                row.append(BLUE)
        rows.append(row)
    return rows


def image(size):
    rows = shield(size)
    xor = bytearray()
    mask = bytearray()
    for row in reversed(rows):  # bitmaps are stored bottom row first
        line = bytearray()
        for x in range(0, size, 2):
            hi = row[x] if row[x] is not None else BLACK
            lo = row[x + 1] if row[x + 1] is not None else BLACK
            line.append((hi << 4) | lo)
        while len(line) % 4:
            line.append(0)
        xor += line
        bits = bytearray()
        for x in range(0, size, 8):
            byte = 0
            for bit in range(8):
                if row[x + bit] is None:
                    byte |= 0x80 >> bit
            bits.append(byte)
        while len(bits) % 4:
            bits.append(0)
        mask += bits
    header = struct.pack("<IiiHHIIiiII", 40, size, size * 2, 1, 4, 0, len(xor) + len(mask), 0, 0, 16, 0)
    palette = b"".join(struct.pack("<BBBB", b, g, r, 0) for (b, g, r) in PALETTE)
    return header + palette + bytes(xor) + bytes(mask)


def main():
    images = [image(16), image(32)]
    out = bytearray(struct.pack("<HHH", 0, 1, len(images)))
    offset = 6 + 16 * len(images)
    for size, data in zip((16, 32), images):
        out += struct.pack("<BBBBHHII", size, size, 16, 0, 1, 4, len(data), offset)
        offset += len(data)
    for data in images:
        out += data
    with open("product.ico", "wb") as f:
        f.write(out)


if __name__ == "__main__":
    main()
