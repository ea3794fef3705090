#!/usr/bin/python3
"""Builds fonts/7segment.ttf, the readout's condensed seven-segment face.

The face is derived from DSEG7 Classic Bold (Debian package fonts-dseg, SIL Open Font
License 1.1, Reserved Font Name "DSEG") and therefore carries a family name of its own,
"TQR Seven Segment Condensed", and stays under the same licence.

What changes against the original:
  * every glyph is narrowed to NARROW of its width and lowered to SHORTEN of its height,
    its advance narrowed a little less (SPACING) so that the digits keep clear gaps, and
    a channel line such as "C2 -12.340" at 70 px ends left of the unit column;
  * vertical segments and the decimal point are widened back around their own centre,
    so vertical and horizontal strokes keep about the same thickness after narrowing;
  * "C" is rebuilt as a capital (top, both left and bottom segments) from the segments of
    "8" (DSEG's "C" is the small three-segment c);
  * the space is as wide as a digit, so the digits of right-aligned values line up
    from line to line; the decimal point keeps DSEG's zero advance and sits in the gap
    after the preceding digit;
  * ascent, descent and line gap are set so that four lines at 70 px are as far apart as
    DejaVu Sans Mono's lines at 63 px, the size of the unit column beside the readout.

Usage: make_7segment_font.py SOURCE.ttf OUTPUT.ttf
Needs: fontforge, python3-fontforge, fonts-dseg (Debian packages).
"""

import sys

import fontforge
import psMat

FAMILY = "TQR Seven Segment Condensed"
POSTSCRIPT_NAME = "TQRSevenSegmentCondensed-Regular"
VERSION = "1.0"

NARROW = 0.50       # horizontal scale of every glyph's outline
SPACING = 0.55      # horizontal scale of every advance: wider than NARROW for clear gaps
SHORTEN = 0.78      # vertical scale of every glyph
STROKE_KEEP = 1.40  # widening of vertical segments and the point after narrowing

# At 70 px this gives a line height of 73 px, the line height of DejaVu Sans Mono at 63 px.
ASCENT = 900
DESCENT = 143


def is_vertical_segment(contour):
    x_min, y_min, x_max, y_max = contour.boundingBox()
    return (y_max - y_min) > 2 * (x_max - x_min)


def is_decimal_point(glyph):
    return glyph.glyphname == "period"


def widen_around_centre(contour, factor):
    x_min, _, x_max, _ = contour.boundingBox()
    centre = (x_min + x_max) / 2
    contour.transform(psMat.compose(psMat.translate(-centre, 0),
                                    psMat.compose(psMat.scale(factor, 1),
                                                  psMat.translate(centre, 0))))


def condense(glyph):
    advance = glyph.width
    layer = glyph.foreground
    centring = advance * (SPACING - NARROW) / 2 if advance else 0
    layer.transform(psMat.compose(psMat.scale(NARROW, SHORTEN), psMat.translate(centring, 0)))
    for index in range(len(layer)):
        contour = layer[index]
        if is_vertical_segment(contour) or is_decimal_point(glyph):
            widen_around_centre(contour, STROKE_KEEP)
            layer[index] = contour
    glyph.foreground = layer
    glyph.width = round(advance * SPACING)


def capital_c_from_eight(font):
    """Top, upper-left, lower-left and bottom segments of the already condensed "8"."""
    eight = font["eight"].foreground
    top = max(c.boundingBox()[3] for c in eight)
    middle_x = (min(c.boundingBox()[0] for c in eight) + max(c.boundingBox()[2] for c in eight)) / 2
    capital = fontforge.layer()
    capital.is_quadratic = eight.is_quadratic
    for contour in eight:
        x_min, y_min, x_max, y_max = contour.boundingBox()
        is_left = x_max < middle_x
        is_top = y_max == top and not is_vertical_segment(contour)
        is_bottom = y_min == 0 and not is_vertical_segment(contour)
        if is_left or is_top or is_bottom:
            capital += contour
    glyph = font["C"]
    glyph.foreground = capital
    glyph.width = font["eight"].width


def set_names(font):
    font.familyname = FAMILY
    font.fullname = FAMILY
    font.fontname = POSTSCRIPT_NAME
    font.version = VERSION
    font.copyright = ("Copyright 2017-2020 keshikan (http://www.keshikan.net), "
                      "with Reserved Font Name \"DSEG\". "
                      "Condensed derivative \"" + FAMILY + "\" for the TQR350 front panel. "
                      "Licensed under the SIL Open Font License, Version 1.1.")
    font.sfnt_names = ()
    for key, value in (("Family", FAMILY), ("SubFamily", "Regular"), ("Fullname", FAMILY),
                       ("PostScriptName", POSTSCRIPT_NAME), ("UniqueID", POSTSCRIPT_NAME + ";" + VERSION),
                       ("Version", "Version " + VERSION), ("Copyright", font.copyright),
                       ("License", "This Font Software is licensed under the SIL Open Font License, "
                                   "Version 1.1. This license is available with a FAQ at: "
                                   "https://openfontlicense.org"),
                       ("License URL", "https://openfontlicense.org")):
        font.appendSFNTName("English (US)", key, value)
    # The OFL restricts no embedding; DSEG's own "editable embedding" flag would make font
    # checkers treat the installed copy as restricted.
    font.os2_fstype = 0


def set_vertical_metrics(font):
    font.hhea_ascent, font.hhea_ascent_add = ASCENT, False
    font.hhea_descent, font.hhea_descent_add = -DESCENT, False
    font.hhea_linegap = 0
    font.os2_typoascent, font.os2_typoascent_add = ASCENT, False
    font.os2_typodescent, font.os2_typodescent_add = -DESCENT, False
    font.os2_typolinegap = 0
    font.os2_winascent, font.os2_winascent_add = ASCENT, False
    font.os2_windescent, font.os2_windescent_add = DESCENT, False


def main(source, output):
    font = fontforge.open(source)
    for glyph in font.glyphs():
        condense(glyph)
    capital_c_from_eight(font)
    font["space"].width = font["zero"].width
    set_names(font)
    set_vertical_metrics(font)
    font.generate(output)


if __name__ == "__main__":
    if len(sys.argv) != 3:
        sys.exit("usage: make_7segment_font.py SOURCE.ttf OUTPUT.ttf")
    main(sys.argv[1], sys.argv[2])
