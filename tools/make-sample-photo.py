#!/usr/bin/env python3
"""Writes a small photo for the sample host's upload: a 32 x 24 PNG with a colour gradient."""
import struct
import sys
import zlib

WIDTH, HEIGHT = 32, 24


def chunk(kind, data):
    return struct.pack(">I", len(data)) + kind + data + struct.pack(">I", zlib.crc32(kind + data))


def main():
    rows = b"".join(b"\0" + bytes(value for x in range(WIDTH)
                                  for value in (x * 8, y * 10, 128))
                    for y in range(HEIGHT))
    png = (b"\x89PNG\r\n\x1a\n"
           + chunk(b"IHDR", struct.pack(">IIBBBBB", WIDTH, HEIGHT, 8, 2, 0, 0, 0))
           + chunk(b"IDAT", zlib.compress(rows))
           + chunk(b"IEND", b""))
    with open(sys.argv[1], "wb") as f:
        f.write(png)


if __name__ == "__main__":
    main()
