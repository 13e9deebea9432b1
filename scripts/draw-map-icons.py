#!/usr/bin/env python3
"""Draws the report map's profile icons (resources/images/*.png): a round
marker per category with a dark rim and a small highlight, 32 x 32 pixels."""
import math
import struct
import zlib
from pathlib import Path

SIZE = 32
SAMPLES = 4  # per pixel and axis, for smooth edges
ICONS = {
    "Full": ((135, 206, 235), (30, 80, 120)),
    "Refill": ((255, 48, 32), (128, 16, 16)),
    "Correct": ((124, 252, 0), (46, 110, 16)),
}


def colour_at(x, y, fill, rim):
    d = math.hypot(x - 16, y - 16)
    if d > 14.5:
        return None
    if d > 12:
        return rim
    if math.hypot(x - 12, y - 12) < 3.2:
        return (255, 255, 255)
    return fill


def draw(fill, rim):
    rows = []
    for py in range(SIZE):
        row = bytearray([0])
        for px in range(SIZE):
            acc = [0, 0, 0, 0]
            for sy in range(SAMPLES):
                for sx in range(SAMPLES):
                    c = colour_at(px + (sx + 0.5) / SAMPLES, py + (sy + 0.5) / SAMPLES, fill, rim)
                    if c:
                        acc[0] += c[0]
                        acc[1] += c[1]
                        acc[2] += c[2]
                        acc[3] += 1
            n = acc[3]
            if n:
                row += bytes([acc[0] // n, acc[1] // n, acc[2] // n, 255 * n // SAMPLES**2])
            else:
                row += bytes(4)
        rows.append(bytes(row))
    return b"".join(rows)


def png(pixels):
    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body))

    header = struct.pack(">IIBBBBB", SIZE, SIZE, 8, 6, 0, 0, 0)
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", header)
            + chunk(b"IDAT", zlib.compress(pixels, 9)) + chunk(b"IEND", b""))


def main():
    out = Path(__file__).resolve().parent.parent / "resources" / "images"
    out.mkdir(parents=True, exist_ok=True)
    for name, (fill, rim) in ICONS.items():
        (out / f"{name}.png").write_bytes(png(draw(fill, rim)))


if __name__ == "__main__":
    main()
