#!/usr/bin/python3
"""Packs the application icons (packaging/icons/tqr350_<N>.png) into one Windows icon file.

Each picture goes in as it is, PNG-compressed, which Windows reads from Vista on; the icon
directory names each one's size. The pictures must be square 8-bit RGBA PNGs of at most
256 px, as tools/assets/draw_icon.py draws them.

Usage: make_ico.py OUTPUT.ico PNG...
Needs: python3 alone.
"""

import struct
import sys

PNG_SIGNATURE = b"\x89PNG\r\n\x1a\n"
RGBA = 6


def png_side(data, name):
    """The side of a square 8-bit RGBA PNG, from its header chunk."""
    if data[:8] != PNG_SIGNATURE or data[12:16] != b"IHDR":
        sys.exit("make_ico.py: %s is not a PNG picture" % name)
    width, height, depth, colour = struct.unpack(">IIBB", data[16:26])
    if width != height or not 1 <= width <= 256 or depth != 8 or colour != RGBA:
        sys.exit("make_ico.py: %s is not a square 8-bit RGBA picture of at most 256 px" % name)
    return width


def icon_file(pictures):
    """The ICO bytes: the directory, one 16-byte entry a picture, then the pictures."""
    header = struct.pack("<HHH", 0, 1, len(pictures))
    offset = len(header) + 16 * len(pictures)
    entries, images = b"", b""
    for side, data in sorted(pictures):
        stored_side = 0 if side == 256 else side  # 0 stands for 256
        entries += struct.pack("<BBBBHHII", stored_side, stored_side, 0, 0, 1, 32, len(data), offset)
        images += data
        offset += len(data)
    return header + entries + images


def main(arguments):
    if len(arguments) < 2:
        sys.exit(__doc__.strip())
    output, names = arguments[0], arguments[1:]
    pictures = []
    for name in names:
        with open(name, "rb") as picture:
            data = picture.read()
        pictures.append((png_side(data, name), data))
    sides = [side for side, _ in pictures]
    if len(set(sides)) != len(sides):
        sys.exit("make_ico.py: two pictures of one size")
    with open(output, "wb") as ico:
        ico.write(icon_file(pictures))


if __name__ == "__main__":
    main(sys.argv[1:])
