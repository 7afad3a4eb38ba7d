#!/usr/bin/env python3
"""Writes the screen tests' media fixtures next to this script. Run by hand; the files are
committed. Only the standard library: the picture is drawn here and written as PNG with zlib."""
import os
import struct
import zlib

HERE = os.path.dirname(os.path.abspath(__file__))


def png(path, width, height, pixel):
    rows = b"".join(b"\x00" + b"".join(bytes(pixel(x, y)) for x in range(width)) for y in range(height))

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    header = struct.pack(">IIBBBBB", width, height, 8, 2, 0, 0, 0)
    with open(path, "wb") as f:
        f.write(b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header) + chunk(b"IDAT", zlib.compress(rows, 9)) + chunk(b"IEND", b""))


def photo(x, y):
    # A landscape: sky, a sun, green hills.
    if (x - 120) ** 2 + (y - 30) ** 2 < 14 ** 2:
        return (250, 204, 21)
    hill = 70 + 12 * ((x / 40.0) % 2 - 1) ** 2 * 4
    if y > hill:
        return (22, 163, 74) if (x // 20 + y // 20) % 2 else (21, 128, 61)
    return (125 + y, 180 + y // 2, 250)


if __name__ == "__main__":
    png(os.path.join(HERE, "picture.png"), 160, 100, photo)
