#!/usr/bin/python3
"""Draws the TQR350 front panel pictures.

    medias/base_white.png      829 x 603, the whole panel with the LINK and DISPLAY buttons lit
    medias/butt_green_off.png  the LINK button switched off, drawn by the program at (593, 30)
    medias/butt_blue_off.png   the DISPLAY button switched off, drawn by the program at (641, 30)

The panel is drawn twice from the same description, once with both buttons lit and once with
both off; each off picture is cut from the second drawing at the place where the program puts
it, so it covers its lit button (glow included) exactly and nothing else changes.

Everything is drawn SUPERSAMPLE times larger and reduced at the end, which smooths the edges.
The brushed-metal grain comes from a seeded generator, so every run gives the same pictures.

Usage: draw_panel.py OUTPUT_DIRECTORY
Needs: python3, python3-pil, fonts-dejavu-core (Debian packages).
"""

import random
import sys
from pathlib import Path

from PIL import Image, ImageChops, ImageDraw, ImageFilter, ImageFont

WIDTH, HEIGHT = 829, 603
SUPERSAMPLE = 4
FONT_DIR = "/usr/share/fonts/truetype/dejavu/"

# Where the program draws the off pictures, and their size: each lies inside its key's hit region
# (link 591..631 x 26..46, display 641..681 x 26..46).
GREEN_OFF_BOX = (593, 30, 631, 46)
BLUE_OFF_BOX = (641, 30, 681, 46)
# The SETUP key (src/panel/views/setup_view.cpp presses it there).
SETUP_KEY = (196, 476, 252, 500)

# The display window: the status lines, the readout and the unit column are drawn inside it.
DISPLAY_GLASS = (174, 78, 690, 396)
DISPLAY_BEZEL = (162, 66, 702, 408)

INK = (38, 42, 50)           # printed lettering
INK_SOFT = (88, 92, 100)     # secondary lettering
BRAND_BLUE = (28, 52, 96)


def px(value):
    return int(round(value * SUPERSAMPLE))


def area(x0, y0, x1, y1):
    """A box given by its left/top edge and its right/bottom edge (exclusive), in panel pixels."""
    return [px(x0), px(y0), px(x1) - 1, px(y1) - 1]


def font(name, size):
    return ImageFont.truetype(FONT_DIR + name, px(size))


def sans(size):
    return font("DejaVuSans.ttf", size)


def sans_bold(size):
    return font("DejaVuSans-Bold.ttf", size)


def mono(size):
    return font("DejaVuSansMono.ttf", size)


def blank():
    return Image.new("RGBA", (px(WIDTH), px(HEIGHT)), (0, 0, 0, 0))


def mix(a, b, t):
    return tuple(int(round(a[i] + (b[i] - a[i]) * t)) for i in range(len(a)))


def vertical_gradient(size, top, bottom):
    ramp = Image.linear_gradient("L").resize(size, Image.BILINEAR)
    return Image.composite(Image.new("RGBA", size, bottom), Image.new("RGBA", size, top), ramp)


def radial_gradient(size, centre, edge):
    ramp = Image.radial_gradient("L").resize(size, Image.BILINEAR)
    return Image.composite(Image.new("RGBA", size, edge), Image.new("RGBA", size, centre), ramp)


def rounded_mask(size, radius):
    mask = Image.new("L", size, 0)
    ImageDraw.Draw(mask).rounded_rectangle([0, 0, size[0] - 1, size[1] - 1], px(radius), fill=255)
    return mask


def ellipse_mask(size):
    mask = Image.new("L", size, 0)
    ImageDraw.Draw(mask).ellipse([0, 0, size[0] - 1, size[1] - 1], fill=255)
    return mask


class Panel:
    """The picture being drawn, at SUPERSAMPLE scale. It is kept as RGB so that drawing with a
    translucent colour blends into what is already there."""

    def __init__(self):
        self.image = Image.new("RGB", (px(WIDTH), px(HEIGHT)), (0, 0, 0))
        self.draw = ImageDraw.Draw(self.image, "RGBA")

    def paste(self, fill, box, mask):
        x0, y0 = px(box[0]), px(box[1])
        self.image.paste(fill, (x0, y0), mask)
        self.draw = ImageDraw.Draw(self.image, "RGBA")

    def overlay(self, layer):
        self.image = Image.alpha_composite(self.image.convert("RGBA"), layer).convert("RGB")
        self.draw = ImageDraw.Draw(self.image, "RGBA")

    def size_of(self, box):
        return (px(box[2]) - px(box[0]), px(box[3]) - px(box[1]))

    def gradient_rect(self, box, top, bottom, radius):
        size = self.size_of(box)
        self.paste(vertical_gradient(size, top, bottom), box, rounded_mask(size, radius))

    def gradient_disc(self, box, top, bottom):
        size = self.size_of(box)
        self.paste(vertical_gradient(size, top, bottom), box, ellipse_mask(size))

    def shadow(self, shapes, offset=(0, 2), blur=3.0, opacity=110):
        """Soft drop shadow under the given rounded boxes or discs: (kind, box, radius)."""
        layer = blank()
        draw = ImageDraw.Draw(layer)
        for kind, box, radius in shapes:
            moved = (box[0] + offset[0], box[1] + offset[1], box[2] + offset[0], box[3] + offset[1])
            if kind == "disc":
                draw.ellipse(area(*moved), fill=(0, 0, 0, opacity))
            else:
                draw.rounded_rectangle(area(*moved), px(radius), fill=(0, 0, 0, opacity))
        self.overlay(layer.filter(ImageFilter.GaussianBlur(px(blur))))

    def text(self, xy, string, face, fill, anchor="la", tracking=0.0):
        """Text at panel pixel xy; tracking adds that many pixels between letters."""
        if not tracking:
            self.draw.text((px(xy[0]), px(xy[1])), string, font=face, fill=fill, anchor=anchor)
            return
        widths = [face.getlength(ch) for ch in string]
        total = sum(widths) + px(tracking) * (len(string) - 1)
        x = px(xy[0])
        if anchor[0] == "m":
            x -= total / 2
        elif anchor[0] == "r":
            x -= total
        for ch, width in zip(string, widths):
            self.draw.text((x, px(xy[1])), ch, font=face, fill=fill, anchor="l" + anchor[1])
            x += width + px(tracking)

    def engraved(self, xy, string, face, fill=INK, anchor="la", tracking=0.0):
        """Lettering with a faint light edge below it, as if printed on brushed metal."""
        self.text((xy[0], xy[1] + 0.6), string, face, (255, 255, 255, 150), anchor, tracking)
        self.text(xy, string, face, fill, anchor, tracking)


# ---------------------------------------------------------------------------------------------
# Case and panel face

def brushed_grain(size, seed):
    rng = random.Random(seed)
    columns = max(8, size[0] // px(60))
    noise = Image.frombytes("L", (columns, size[1]), rng.randbytes(columns * size[1]))
    noise = noise.resize(size, Image.BICUBIC).filter(ImageFilter.GaussianBlur(px(0.3)))
    return noise


def draw_face(panel):
    panel.gradient_rect((0, 0, WIDTH, HEIGHT), (58, 60, 65), (30, 31, 34), 0)
    face = (7, 7, WIDTH - 7, HEIGHT - 7)
    size = panel.size_of(face)
    metal = vertical_gradient(size, (236, 236, 232), (208, 209, 205))
    grain = brushed_grain(size, seed=350)
    light = Image.merge("RGBA", (grain, grain, grain, grain.point(lambda v: int(abs(v - 128) * 0.22))))
    metal.alpha_composite(light)
    panel.paste(metal, face, rounded_mask(size, 14))
    # Bevel: a light top-left edge and a darker bottom-right edge.
    panel.draw.rounded_rectangle(area(*face), px(14), outline=(252, 252, 250), width=px(1.2))
    panel.draw.rounded_rectangle(area(face[0] + 1, face[1] + 1, face[2], face[3]), px(14),
                                 outline=(150, 151, 150), width=px(0.8))
    panel.draw.rounded_rectangle(area(face[0] + 1.2, face[1] + 1.2, face[2] - 1.2, face[3] - 1.2), px(13),
                                 outline=(246, 246, 243), width=px(0.8))


def draw_screw(panel, centre):
    cx, cy = centre
    panel.shadow([("disc", (cx - 7, cy - 7, cx + 7, cy + 7), 0)], offset=(0.5, 1), blur=1.2, opacity=120)
    panel.gradient_disc((cx - 7, cy - 7, cx + 7, cy + 7), (246, 246, 244), (150, 152, 156))
    panel.gradient_disc((cx - 5.6, cy - 5.6, cx + 5.6, cy + 5.6), (176, 178, 182), (226, 227, 228))
    slot = (70, 72, 78)
    panel.draw.line([px(cx - 4), px(cy - 1.5), px(cx + 4), px(cy + 1.5)], fill=slot, width=px(1.6))
    panel.draw.line([px(cx - 1.5), px(cy + 4), px(cx + 1.5), px(cy - 4)], fill=slot, width=px(1.6))


def draw_header(panel):
    # Maker's mark: a dark roundel with a rising trace, then the name.
    panel.shadow([("disc", (40, 20, 72, 52), 0)], offset=(0, 1), blur=1.5, opacity=90)
    panel.gradient_disc((40, 20, 72, 52), (52, 84, 140), (20, 38, 74))
    trace = [(46, 40), (51, 40), (54, 30), (58, 45), (62, 27), (65, 36), (67, 36)]
    panel.draw.line([(px(x), px(y)) for x, y in trace], fill=(240, 244, 250), width=px(2.2), joint="curve")
    panel.engraved((81, 44), "Veltrane Labs", sans_bold(23), BRAND_BLUE, anchor="ls")
    panel.engraved((82, 58), "PRECISION MEASUREMENT", sans(7.5), INK_SOFT, anchor="ls", tracking=1.6)

    panel.engraved((432, 46), "TQR350", sans_bold(28), INK, anchor="ms", tracking=1.0)
    panel.engraved((432, 60), "4-CHANNEL VOLTMETER", sans(8), INK_SOFT, anchor="ms", tracking=2.2)

    panel.engraved((612, 58), "LINK", sans_bold(7.5), INK, anchor="ms", tracking=0.8)
    panel.engraved((661, 58), "DISPLAY", sans_bold(7.5), INK, anchor="ms", tracking=0.8)
    panel.engraved((760, 40), "SERIAL", sans_bold(7.5), INK_SOFT, anchor="ms", tracking=1.2)
    panel.engraved((760, 51), "115200 8N1", sans(7.5), INK_SOFT, anchor="ms", tracking=0.6)


# ---------------------------------------------------------------------------------------------
# Display window

def draw_display(panel):
    bezel = DISPLAY_BEZEL
    panel.shadow([("rect", bezel, 10)], offset=(0, 2), blur=3, opacity=120)
    panel.gradient_rect(bezel, (74, 77, 84), (34, 36, 40), 10)
    inner = (bezel[0] + 4, bezel[1] + 4, bezel[2] - 4, bezel[3] - 4)
    panel.gradient_rect(inner, (22, 23, 26), (52, 55, 60), 7)

    glass = DISPLAY_GLASS
    size = panel.size_of(glass)
    face = radial_gradient(size, (14, 34, 24), (4, 12, 8))
    # A faint sheen across the upper part of the glass.
    sheen = Image.new("L", size, 0)
    ImageDraw.Draw(sheen).polygon([(0, 0), (int(size[0] * 0.62), 0), (int(size[0] * 0.38), size[1]),
                                   (0, size[1])], fill=9)
    sheen = sheen.filter(ImageFilter.GaussianBlur(px(12)))
    face.alpha_composite(Image.merge("RGBA", (sheen.point(lambda v: 255),) * 3 + (sheen,)))
    panel.paste(face, glass, rounded_mask(size, 4))
    # Inner shadow along the top and left edges of the glass.
    edge = blank()
    ImageDraw.Draw(edge).rounded_rectangle(area(*glass), px(4), outline=(0, 0, 0, 200), width=px(3))
    edge = edge.filter(ImageFilter.GaussianBlur(px(2)))
    mask = Image.new("L", edge.size, 0)
    ImageDraw.Draw(mask).rounded_rectangle(area(*glass), px(4), fill=255)
    clipped = blank()
    clipped.paste(edge, (0, 0), ImageChops.multiply(edge.getchannel("A"), mask))
    panel.overlay(clipped)

    # Legend printed on the lower edge of the bezel.
    panel.text((glass[0] + 2, bezel[3] - 3.5), "CH1 \u2013 CH4", sans_bold(6.5), (178, 182, 190), anchor="ls",
               tracking=1.2)
    panel.text((glass[2] - 2, bezel[3] - 3.5), "DC VOLTS", sans_bold(6.5), (178, 182, 190), anchor="rs",
               tracking=1.2)


# ---------------------------------------------------------------------------------------------
# Keys

KEY_TOP, KEY_BOTTOM = (244, 244, 242), (190, 192, 196)


def key_cap(panel, box, radius, top=KEY_TOP, bottom=KEY_BOTTOM):
    panel.shadow([("rect", box, radius)], offset=(0, 1.5), blur=1.8, opacity=130)
    panel.gradient_rect(box, mix(top, bottom, 0.55), mix(bottom, (60, 62, 68), 0.45), radius)
    cap = (box[0] + 1.2, box[1] + 1, box[2] - 1.2, box[3] - 2)
    panel.gradient_rect(cap, top, bottom, max(1, radius - 1))


def round_key(panel, centre, radius):
    cx, cy = centre
    outer = (cx - radius, cy - radius, cx + radius, cy + radius)
    panel.shadow([("disc", outer, 0)], offset=(0, 1.5), blur=2, opacity=130)
    panel.gradient_disc(outer, (206, 208, 212), (120, 122, 128))
    inner = (cx - radius + 2, cy - radius + 1.5, cx + radius - 2, cy + radius - 2.5)
    panel.gradient_disc(inner, KEY_TOP, KEY_BOTTOM)


def triangle(panel, centre, direction, size, fill=INK):
    cx, cy = centre
    half = size / 2
    points = {
        "up": [(cx, cy - half), (cx + half, cy + half * 0.7), (cx - half, cy + half * 0.7)],
        "down": [(cx, cy + half), (cx + half, cy - half * 0.7), (cx - half, cy - half * 0.7)],
        "left": [(cx - half, cy), (cx + half * 0.7, cy - half), (cx + half * 0.7, cy + half)],
        "right": [(cx + half, cy), (cx - half * 0.7, cy - half), (cx - half * 0.7, cy + half)],
    }[direction]
    panel.draw.polygon([(px(x), px(y)) for x, y in points], fill=fill)


def group_frame(panel, frame):
    """The engraved outline of a group of controls: a dark line with a highlight below it."""
    panel.draw.rounded_rectangle(area(*frame), px(8), outline=(170, 172, 176), width=px(1))
    panel.draw.rounded_rectangle(area(frame[0] + 1, frame[1] + 1, frame[2] + 1, frame[3] + 1), px(8),
                                 outline=(250, 250, 248), width=px(0.6))


def draw_keypad(panel):
    # Group outline with its title.
    frame = (300, 416, 520, 574)
    group_frame(panel, frame)
    panel.engraved((410, 569), "PORT SELECT", sans_bold(7), INK_SOFT, anchor="ms", tracking=1.6)

    # The cross: a dark dished ring with four keys on it.
    panel.shadow([("disc", (362, 422, 458, 518), 0)], offset=(0, 1), blur=2, opacity=90)
    panel.gradient_disc((362, 422, 458, 518), (150, 152, 158), (236, 236, 234))
    panel.gradient_disc((365, 425, 455, 515), (52, 55, 62), (86, 90, 98))
    pad_keys = {
        "up": (395, 430, 425, 455),
        "down": (395, 485, 425, 510),
        "left": (370, 457, 400, 482),
        "right": (420, 457, 450, 482),
    }
    for direction, (x0, y0, x1, y1) in pad_keys.items():
        key_cap(panel, (x0 + 1, y0 + 1, x1 - 1, y1 - 1), 4)
        triangle(panel, ((x0 + x1) / 2, (y0 + y1) / 2 - 0.5), direction, 9)
    panel.gradient_disc((403, 462, 417, 478), (40, 42, 48), (96, 100, 108))

    # Step keys either side of the cross.
    for centre, direction, label in (((337.5, 467.5), "left", "PREV"), ((477.5, 467.5), "right", "NEXT")):
        round_key(panel, centre, 16.5)
        offset = 3 if direction == "left" else -3
        triangle(panel, (centre[0] - offset, centre[1] - 0.5), direction, 8)
        triangle(panel, (centre[0] + offset, centre[1] - 0.5), direction, 8)
        panel.engraved((centre[0], 497), label, sans_bold(7), INK, anchor="ms", tracking=1.0)

    # Disconnect and connect keys under the cross, each with a coloured mark.
    for box, label, mark in (((355, 515, 385, 540), "DISCONNECT", (196, 48, 40)),
                             ((435, 515, 465, 540), "CONNECT", (34, 150, 60))):
        x0, y0, x1, y1 = box
        key_cap(panel, (x0 + 1, y0 + 1, x1 - 1, y1 - 1), 4)
        panel.draw.rounded_rectangle(area(x0 + 8, y0 + 10, x1 - 8, y0 + 14), px(1.5), fill=mark)
        panel.engraved(((x0 + x1) / 2, 553), label, sans_bold(7), INK, anchor="ms", tracking=0.8)


def draw_setup_key(panel):
    """The SETUP key between POWER and PORT SELECT, with a blue mark: it opens the setup view."""
    x0, y0, x1, y1 = SETUP_KEY
    key_cap(panel, (x0 + 1, y0 + 1, x1 - 1, y1 - 1), 4)
    panel.draw.rounded_rectangle(area(x0 + 18, y0 + 10, x1 - 18, y0 + 14), px(1.5), fill=(44, 92, 178))
    panel.engraved(((x0 + x1) / 2, y1 + 13), "SETUP", sans_bold(7), INK, anchor="ms", tracking=0.8)


# ---------------------------------------------------------------------------------------------
# Power switch, inputs and the legend

def draw_power(panel):
    frame = (34, 416, 150, 574)
    group_frame(panel, frame)
    panel.engraved((92, 441), "POWER", sans_bold(8), INK, anchor="ms", tracking=1.6)
    # Rocker switch, pressed on the "I" side.
    well = (72, 452, 112, 540)
    panel.gradient_rect(well, (30, 31, 34), (70, 72, 78), 5)
    panel.gradient_rect((75, 455, 109, 496), (88, 90, 96), (44, 46, 50), 3)
    panel.gradient_rect((75, 496, 109, 537), (36, 37, 40), (20, 21, 24), 3)
    panel.draw.line([px(92), px(464), px(92), px(480)], fill=(230, 230, 230), width=px(2))
    panel.draw.ellipse(area(86, 512, 98, 524), outline=(150, 150, 150), width=px(1.6))
    # Power lamp.
    glow = blank()
    ImageDraw.Draw(glow).ellipse(area(85, 548, 99, 562), fill=(255, 170, 40, 160))
    panel.overlay(glow.filter(ImageFilter.GaussianBlur(px(3))))
    panel.gradient_disc((88, 551, 96, 559), (255, 226, 150), (240, 140, 20))
    panel.engraved((56, 559), "ON", sans_bold(6.5), INK_SOFT, anchor="ms", tracking=0.8)


def jack(panel, centre, ring_top, ring_bottom):
    cx, cy = centre
    panel.shadow([("disc", (cx - 15, cy - 15, cx + 15, cy + 15), 0)], offset=(0, 2), blur=2.2, opacity=140)
    panel.gradient_disc((cx - 15, cy - 15, cx + 15, cy + 15), ring_top, ring_bottom)
    panel.gradient_disc((cx - 11, cy - 11, cx + 11, cy + 11), mix(ring_bottom, (0, 0, 0), 0.3), ring_top)
    panel.gradient_disc((cx - 7.5, cy - 7.5, cx + 7.5, cy + 7.5), (236, 222, 170), (150, 126, 70))
    panel.gradient_disc((cx - 4.5, cy - 4.5, cx + 4.5, cy + 4.5), (10, 10, 12), (52, 50, 46))


def draw_inputs(panel):
    frame = (534, 416, 796, 574)
    group_frame(panel, frame)
    panel.engraved((665, 441), "INPUTS", sans_bold(8), INK, anchor="ms", tracking=1.6)
    red = ((226, 70, 60), (140, 24, 20))
    black = ((90, 92, 98), (20, 21, 24))
    for index, x in enumerate((565, 615, 665, 715)):
        panel.engraved((x, 465), f"CH{index + 1}", sans_bold(8), INK, anchor="ms", tracking=0.6)
        jack(panel, (x, 492), *red)
    panel.engraved((765, 465), "COM", sans_bold(8), INK, anchor="ms", tracking=0.6)
    jack(panel, (765, 492), *black)
    panel.draw.line([px(552), px(522), px(728), px(522)], fill=(150, 40, 36), width=px(1))
    panel.engraved((640, 537), "200 V DC MAX", sans_bold(7.5), (150, 40, 36), anchor="ms", tracking=1.2)
    # Caution triangle.
    cx, cy = 765, 538
    panel.draw.polygon([(px(cx), px(cy - 9)), (px(cx + 10), px(cy + 8)), (px(cx - 10), px(cy + 8))],
                       fill=(238, 190, 40), outline=INK, width=px(1.2))
    panel.text((cx, cy + 6), "!", sans_bold(10), INK, anchor="ms")
    panel.engraved((665, 562), "CAT II 300 V", sans(7), INK_SOFT, anchor="ms", tracking=1.4)


def draw_side_columns(panel):
    # Left: loudspeaker grille.
    grille = (40, 96, 136, 384)
    panel.draw.rounded_rectangle(area(*grille), px(8), outline=(176, 178, 182), width=px(1))
    for row in range(17):
        for column in range(5):
            cx = 56 + column * 16 + (8 if row % 2 else 0)
            if cx > 124:
                continue
            cy = 108 + row * 16.5
            panel.draw.ellipse(area(cx - 3.2, cy - 3.2, cx + 3.2, cy + 3.2), fill=(64, 66, 72))
            panel.draw.arc(area(cx - 3.2, cy - 3.2, cx + 3.2, cy + 3.6), 20, 160, fill=(250, 250, 248),
                           width=px(0.6))
    panel.engraved((88, 398), "ALARM", sans_bold(7), INK_SOFT, anchor="ms", tracking=1.6)

    # Right: printed data plate.
    plate = (716, 96, 804, 384)
    panel.draw.rounded_rectangle(area(*plate), px(6), fill=(226, 227, 224), outline=(176, 178, 182),
                                 width=px(1))
    rows = (("INPUTS", "4 \u00d7 DC"), ("RANGE", "\u00b1199.99 V"), ("RESOLUTION", "10 mV"),
            ("READOUT", "4 \u00d7 7-SEG"), ("LINK", "SERIAL"), ("BAUD", "115200"), ("FORMAT", "8N1"),
            ("SUPPLY", "100-240 V~"))
    y = 118
    for name, value in rows:
        panel.text((724, y), name, sans_bold(6.5), INK_SOFT, anchor="ls")
        panel.text((724, y + 13), value, mono(9), INK, anchor="ls")
        y += 33
    panel.engraved((760, 398), "SPECIFICATIONS", sans_bold(6.5), INK_SOFT, anchor="ms", tracking=1.0)


# ---------------------------------------------------------------------------------------------
# The two lamp buttons

LINK_COLOURS = {"lit": ((200, 255, 190), (40, 220, 70), (0, 120, 30)), "off": ((70, 96, 74), (24, 52, 30))}
DISPLAY_COLOURS = {"lit": ((205, 235, 255), (40, 150, 255), (0, 60, 170)), "off": ((66, 80, 104), (20, 30, 52))}


def lamp_button(panel, off_box, colours, lit):
    x0, y0, x1, y1 = off_box
    bezel = (x0 + 2, y0 + 1, x1 - 2, y1 - 1)
    lens = (bezel[0] + 2, bezel[1] + 2, bezel[2] - 2, bezel[3] - 2)
    panel.gradient_rect(bezel, (34, 35, 38), (96, 98, 104), 3)
    if lit:
        centre, middle, edge = colours["lit"]
        glow = blank()
        ImageDraw.Draw(glow).rounded_rectangle(area(*lens), px(2), fill=middle + (210,))
        glow = glow.filter(ImageFilter.GaussianBlur(px(1.6)))
        clip = Image.new("L", glow.size, 0)
        ImageDraw.Draw(clip).rectangle(area(*off_box), fill=255)
        clipped = blank()
        clipped.paste(glow, (0, 0), ImageChops.multiply(glow.getchannel("A"), clip))
        panel.overlay(clipped)
        size = panel.size_of(lens)
        lamp = radial_gradient(size, centre, edge)
        lamp = Image.blend(lamp, vertical_gradient(size, middle, edge), 0.35)
        panel.paste(lamp, lens, rounded_mask(size, 2))
    else:
        top, bottom = colours["off"]
        panel.gradient_rect(lens, top, bottom, 2)
    # Specular highlight across the top of the lens.
    highlight = (lens[0] + 2, lens[1] + 0.8, lens[2] - 2, lens[1] + 3)
    panel.draw.rounded_rectangle(area(*highlight), px(1), fill=(255, 255, 255, 110 if lit else 40))


def draw_buttons(panel, lit):
    lamp_button(panel, GREEN_OFF_BOX, LINK_COLOURS, lit)
    lamp_button(panel, BLUE_OFF_BOX, DISPLAY_COLOURS, lit)


# ---------------------------------------------------------------------------------------------

def draw_common(panel):
    draw_face(panel)
    for centre in ((22, 22), (WIDTH - 22, 22), (22, HEIGHT - 22), (WIDTH - 22, HEIGHT - 22)):
        draw_screw(panel, centre)
    draw_header(panel)
    draw_display(panel)
    draw_side_columns(panel)
    draw_keypad(panel)
    draw_setup_key(panel)
    draw_power(panel)
    draw_inputs(panel)


def finished(panel):
    return panel.image.reduce(SUPERSAMPLE).convert("RGB")


def changed_box(a, b):
    return ImageChops.difference(a, b).getbbox()


def within(inner, outer):
    return outer[0] <= inner[0] and outer[1] <= inner[1] and inner[2] <= outer[2] and inner[3] <= outer[3]


def main(output_directory):
    out = Path(output_directory)
    out.mkdir(parents=True, exist_ok=True)

    common = Panel()
    draw_common(common)
    lit, off = Panel(), Panel()
    lit.image, off.image = common.image.copy(), common.image.copy()
    lit.draw, off.draw = ImageDraw.Draw(lit.image, "RGBA"), ImageDraw.Draw(off.image, "RGBA")
    draw_buttons(lit, lit=True)
    draw_buttons(off, lit=False)
    base, dark = finished(lit), finished(off)

    green_off, blue_off = dark.crop(GREEN_OFF_BOX), dark.crop(BLUE_OFF_BOX)
    # The off pictures must hide everything that lighting the buttons changes.
    covered = base.copy()
    covered.paste(green_off, GREEN_OFF_BOX[:2])
    covered.paste(blue_off, BLUE_OFF_BOX[:2])
    leftover = changed_box(covered, dark)
    if leftover is not None:
        sys.exit(f"lit buttons reach outside the off pictures: {leftover}")

    base.save(out / "base_white.png", optimize=True)
    green_off.save(out / "butt_green_off.png", optimize=True)
    blue_off.save(out / "butt_blue_off.png", optimize=True)


if __name__ == "__main__":
    if len(sys.argv) != 2:
        sys.exit("usage: draw_panel.py OUTPUT_DIRECTORY")
    main(sys.argv[1])
