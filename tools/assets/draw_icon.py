#!/usr/bin/python3
"""Draws the TQR350 application icons from the panel picture.

The icon is the panel as the running program shows it with a port open: the four channels on
the display glass beside their unit column. From 48 px up it shows the display and the port
keys below it; the smaller sizes show the display alone, so that the glass and its lines of
digits still read.

Usage: draw_icon.py PANEL_PNG SEGMENT_FONT MONO_FONT OUTPUT_DIRECTORY
Writes OUTPUT_DIRECTORY/tqr350_<N>.png for each size N below (RGBA, transparent corners).
Needs: python3, python3-pil (Debian packages).
"""

import sys
from pathlib import Path

from PIL import Image, ImageDraw, ImageFont

SIZES = (16, 22, 24, 32, 48, 64, 128, 256)
SMALLEST_WIDE = 48

# What the readout shows, where and how large, as the program draws it on the panel.
READOUT = ("C1  1.500", "C2  2.250", "C3  -.500", "C4 10.000")
READOUT_AT, READOUT_SIZE = (190, 90), 70
UNITS_AT, UNITS_SIZE = (480, 95), 63

WIDE_BOX = (160, 60, 703, 603)     # square: the display and the port keys below it
DISPLAY_BOX = (162, 66, 702, 408)  # the display's bezel
CORNER = 0.14                      # corner radius, as a share of the icon's side
DETAIL = 4                         # masks are drawn this much larger, then reduced


def draw_lines(draw, at, lines, face):
    """Lines of text from the top-left corner of their first line, one font line apart."""
    ascent, descent = face.getmetrics()
    for index, line in enumerate(lines):
        draw.text((at[0], at[1] + index * (ascent + descent)), line, font=face, fill=(255, 255, 255), anchor="la")


def panel_with_readout(panel_png, segment_font, mono_font):
    panel = Image.open(panel_png).convert("RGBA")
    draw = ImageDraw.Draw(panel)
    draw_lines(draw, READOUT_AT, READOUT, ImageFont.truetype(segment_font, READOUT_SIZE))
    draw_lines(draw, UNITS_AT, ("V",) * 4, ImageFont.truetype(mono_font, UNITS_SIZE))
    return panel


def rounded(picture, radius):
    """The picture with transparent rounded corners, smoothed."""
    width, height = picture.size
    mask = Image.new("L", (width * DETAIL, height * DETAIL), 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, width * DETAIL - 1, height * DETAIL - 1],
                                           radius * DETAIL, fill=255)
    shaped = picture.copy()
    shaped.putalpha(mask.resize(picture.size, Image.LANCZOS))
    return shaped


def icon(panel, size):
    if size >= SMALLEST_WIDE:
        return rounded(panel.crop(WIDE_BOX).resize((size, size), Image.LANCZOS), size * CORNER)
    display = panel.crop(DISPLAY_BOX)
    height = max(1, round(size * display.height / display.width))
    face = rounded(display.resize((size, height), Image.LANCZOS), max(1.0, size * CORNER / 2))
    canvas = Image.new("RGBA", (size, size), (0, 0, 0, 0))
    canvas.paste(face, (0, (size - height) // 2))
    return canvas


def main(panel_png, segment_font, mono_font, output_directory):
    out = Path(output_directory)
    out.mkdir(parents=True, exist_ok=True)
    panel = panel_with_readout(panel_png, segment_font, mono_font)
    for size in SIZES:
        icon(panel, size).save(out / f"tqr350_{size}.png", optimize=True)


if __name__ == "__main__":
    if len(sys.argv) != 5:
        sys.exit("usage: draw_icon.py PANEL_PNG SEGMENT_FONT MONO_FONT OUTPUT_DIRECTORY")
    main(*sys.argv[1:])
