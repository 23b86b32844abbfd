#!/usr/bin/env python3
"""Writes res/secure.bmp, the small padlock that the login dialog shows on https pages.

24-bit bottom-up BMP, 15 x 20 pixels. Run it again only to change the picture.
"""
import os
import struct

WIDTH, HEIGHT = 15, 20

# Top row first; '#' body, 'o' shackle, '.' keyhole, ' ' background.
ROWS = [
    "               ",
    "               ",
    "     ooooo     ",
    "    oo   oo    ",
    "   oo     oo   ",
    "   o       o   ",
    "   o       o   ",
    "   o       o   ",
    "  ###########  ",
    "  ###########  ",
    "  #####.#####  ",
    "  ####...####  ",
    "  ####...####  ",
    "  #####.#####  ",
    "  #####.#####  ",
    "  ###########  ",
    "  ###########  ",
    "  ###########  ",
    "               ",
    "               ",
]

COLOURS = {  # (R, G, B)
    " ": (0xC0, 0xC0, 0xC0),   # LR_LOADMAP3DCOLORS maps this grey to the dialog's face colour
    "o": (0x60, 0x60, 0x60),
    "#": (0xD4, 0xA0, 0x17),
    ".": (0x30, 0x20, 0x00),
}


def build() -> bytes:
    assert len(ROWS) == HEIGHT and all(len(r) == WIDTH for r in ROWS)
    stride = (WIDTH * 3 + 3) & ~3
    pixels = bytearray()
    for row in reversed(ROWS):
        line = bytearray()
        for ch in row:
            r, g, b = COLOURS[ch]
            line += bytes((b, g, r))
        line += b"\0" * (stride - len(line))
        pixels += line
    info = struct.pack("<IiiHHIIiiII", 40, WIDTH, HEIGHT, 1, 24, 0, len(pixels), 2835, 2835, 0, 0)
    offset = 14 + len(info)
    header = struct.pack("<2sIHHI", b"BM", offset + len(pixels), 0, 0, offset)
    return header + info + bytes(pixels)


def main() -> None:
    here = os.path.dirname(os.path.abspath(__file__))
    target = os.path.join(here, "..", "res", "secure.bmp")
    with open(target, "wb") as f:
        f.write(build())


if __name__ == "__main__":
    main()
