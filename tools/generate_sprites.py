#!/usr/bin/env python3
"""Draws the game's own sprite sheets into data/graphics.

Standard library only: pixels are plain lists of (r, g, b, a) tuples and the
PNG files are written with zlib and struct.

Every sheet follows the sprite-sheet format the renderer reads:
  * frames of fw x fh pixels in C columns and R rows, separated and surrounded
    by one-pixel border lines (the sheet is C*(fw+1)+1 by R*(fh+1)+1 pixels);
  * row markers down column 0 from the top: one red pixel per frame row;
  * column markers along row 0 from the left: one red pixel per frame column,
    followed by one yellow pixel when the sprite is centred;
  * the base palette at the right end of row 0, read from the rightmost pixel
    leftwards: entry 0 is the rightmost pixel. A recoloured creature gets every
    pixel equal to palette entry i replaced by colour i of its list, which is
    (colour, shadow, colour, shadow, ...) in the order of its palette set's
    slots, so the palette strip here lists each slot's colour and then its
    shadow shade.

The world is drawn at 14 sheet pixels to one world unit: a tile's hexagon is
28 pixels wide and 24 high, one height level is 8 pixels. Creature sheets have
six columns (the facings: 0 towards the viewer, then counter-clockwise on the
screen: down-right, up-right, away, up-left, down-left) and five rows (0
standing, 1 to 4 the quarters of a step).

Run from anywhere: python3 tools/generate_sprites.py [output folder]
The window icons go to the folder "icons" beside the output folder.
"""

import argparse
import colorsys
import math
import os
import struct
import sys
import zlib

TRANSPARENT = (0, 0, 0, 0)
RED = (255, 0, 0, 255)
YELLOW = (255, 255, 0, 255)


def rgb(value, alpha=255):
    return ((value >> 16) & 255, (value >> 8) & 255, value & 255, alpha)


def shadow(color):
    """The shadow shade the game derives for a palette colour: the same hue
    and saturation with the value lowered by 0.2."""
    r, g, b, a = color
    h, s, v = colorsys.rgb_to_hsv(r / 255, g / 255, b / 255)
    v = max(0.0, v - 0.2)
    rr, gg, bb = colorsys.hsv_to_rgb(h, s, v)
    return (int(rr * 255), int(gg * 255), int(bb * 255), a)


def mix(c1, c2, t):
    return tuple(int(round(c1[i] + (c2[i] - c1[i]) * t)) for i in range(3)) + (255,)


def write_png(path, pixels):
    height = len(pixels)
    width = len(pixels[0])
    raw = bytearray()
    for row in pixels:
        assert len(row) == width
        raw.append(0)
        for p in row:
            raw.extend(p)

    def chunk(kind, data):
        body = kind + data
        return struct.pack(">I", len(data)) + body + struct.pack(">I", zlib.crc32(body) & 0xFFFFFFFF)

    png = b"\x89PNG\r\n\x1a\n"
    png += chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 8, 6, 0, 0, 0))
    png += chunk(b"IDAT", zlib.compress(bytes(raw), 9))
    png += chunk(b"IEND", b"")
    tmp = path + ".tmp"
    with open(tmp, "wb") as f:
        f.write(png)
    os.replace(tmp, path)


class Sheet:
    """One sprite sheet: a grid of frames plus the marker and palette pixels."""

    def __init__(self, columns, rows, fw, fh, centered=False, palette=()):
        self.columns, self.rows, self.fw, self.fh = columns, rows, fw, fh
        self.centered = centered
        self.palette = list(palette)
        self.width = columns * (fw + 1) + 1
        self.height = rows * (fh + 1) + 1
        assert self.width - len(self.palette) > columns + 2, "palette would run into the column markers"
        self.pixels = [[TRANSPARENT] * self.width for _ in range(self.height)]

    def put(self, column, row, x, y, color):
        """Sets pixel (x, y) of frame (column, row); pixels outside the frame are dropped."""
        if color is None or not (0 <= x < self.fw and 0 <= y < self.fh):
            return
        self.pixels[row * (self.fh + 1) + 1 + y][column * (self.fw + 1) + 1 + x] = color

    def get(self, column, row, x, y):
        if not (0 <= x < self.fw and 0 <= y < self.fh):
            return TRANSPARENT
        return self.pixels[row * (self.fh + 1) + 1 + y][column * (self.fw + 1) + 1 + x]

    def blit(self, column, row, image, dx=0, dy=0):
        for y, line in enumerate(image):
            for x, color in enumerate(line):
                if color is not None and color[3] != 0:
                    self.put(column, row, x + dx, y + dy, color)

    def finish(self):
        top = self.pixels[0]
        for y in range(self.rows):
            self.pixels[y][0] = RED
        for x in range(self.columns):
            top[x] = RED
        if self.centered:
            top[self.columns] = YELLOW
        for i, color in enumerate(self.palette):
            top[self.width - 1 - i] = color
        return self.pixels

    def save(self, folder, name):
        self.check()
        write_png(os.path.join(folder, name), self.finish())
        return name

    def check(self):
        """Palette colours must be distinct, opaque, and apart from the
        palette's own pixels, every other pixel of that colour must be meant
        to be recoloured; outline and fixed colours never equal one."""
        assert len(set(self.palette)) == len(self.palette), "palette colours repeat"
        for color in self.palette:
            assert color[3] != 0
            assert color not in (RED, YELLOW)


# --------------------------------------------------------------------------
# Hexagon geometry: a flat-top hexagon 28 wide and 24 high.

HEX_W, HEX_H = 28, 24


def hex_span(y):
    """Left and right x (inclusive) of the hexagon's row y, 0 <= y < 24."""
    # Top edge from x = 7 to 20; widest (0 to 27) at the middle rows 11 and 12.
    d = y if y < 12 else 23 - y
    inset = 7 - (d * 7 + 5) // 11
    return inset, HEX_W - 1 - inset


def in_hex(x, y):
    if not 0 <= y < HEX_H:
        return False
    left, right = hex_span(y)
    return left <= x <= right


def hex_edge(x, y):
    """True on the hexagon's outline pixels."""
    if not in_hex(x, y):
        return False
    return not (in_hex(x - 1, y) and in_hex(x + 1, y) and in_hex(x, y - 1) and in_hex(x, y + 1))


def lower_edge(x):
    """The lowest hexagon row at column x."""
    for y in range(HEX_H - 1, -1, -1):
        if in_hex(x, y):
            return y
    return 0


def noise(x, y, seed):
    """A small deterministic hash in 0..255, for texture speckles."""
    n = (x * 374761393 + y * 668265263 + seed * 1442695040888963407) & 0xFFFFFFFF
    n = ((n ^ (n >> 13)) * 1274126177) & 0xFFFFFFFF
    return (n ^ (n >> 16)) & 255


# --------------------------------------------------------------------------
# Full tiles: two columns (variants by column parity), two rows: row 0 the top
# face, row 1 the side face, which is drawn 12 pixels lower.

def full_tile(top_color, side_color, detail, seed, side_detail=None, lip=None):
    sheet = Sheet(2, 2, HEX_W, HEX_H)
    dark = mix(top_color, (0, 0, 0), 0.35)
    for variant in range(2):
        for y in range(HEX_H):
            for x in range(HEX_W):
                if not in_hex(x, y):
                    continue
                if hex_edge(x, y):
                    color = mix(top_color, (0, 0, 0), 0.18)
                else:
                    color = detail(x, y, variant) or top_color
                sheet.put(variant, 0, x, y, color)
        # The side face: the lower half of the hexagon pushed down one level.
        side_dark = mix(side_color, (0, 0, 0), 0.3)
        for x in range(HEX_W):
            bottom = lower_edge(x) - 12
            for y in range(max(0, bottom - 4), bottom + 9):
                if y < 0:
                    continue
                depth = y - bottom
                if y == bottom + 8:
                    color = side_dark
                elif lip is not None and depth <= 1:
                    color = lip
                else:
                    color = (side_detail(x, y, variant) if side_detail else None) or side_color
                    # darker towards the right-hand faces
                    if x >= HEX_W // 2 + 7:
                        color = mix(color, (0, 0, 0), 0.15)
                sheet.put(variant, 1, x, y, color)
    del dark
    return sheet


def grass_detail(x, y, variant):
    n = noise(x, y, 11 + variant)
    if n < 22:
        return rgb(0x7fb24a)  # light blade
    if n < 40:
        return rgb(0x4a7a2a)  # dark blade
    if n == 41 and variant == 1:
        return rgb(0xf2e25c)  # a flower
    return None


def dirt_detail(x, y, variant):
    n = noise(x, y, 23 + variant)
    if n < 18:
        return rgb(0x6e4b2e)
    if n < 28:
        return rgb(0x9c7450)
    if n < 31:
        return rgb(0x8a8580)  # pebble
    return None


def stone_detail(x, y, variant):
    # Cobbles: an offset brick pattern with mortar lines.
    row = (y + 1) // 5
    shift = 3 if (row + variant) % 2 else 0
    if (y + 1) % 5 == 0 or (x + shift) % 7 == 0:
        return rgb(0x5e5f63)
    n = noise(x, y, 31 + variant)
    if n < 30:
        return rgb(0x9a9ca3)
    if n < 45:
        return rgb(0x7c7e84)
    return None


def stone_side(x, y, variant):
    if y % 4 == 3 or (x + (3 if (y // 4) % 2 else 0)) % 7 == 0:
        return rgb(0x4f5054)
    return None


def water_detail(seed):
    def detail(x, y, variant):
        # Short wave crests on a diagonal pattern.
        if (x + 2 * y + variant * 5 + seed) % 13 in (0, 1) and y % 5 == 2:
            return rgb(0x9ed4f0)
        if noise(x, y, seed + variant) < 20:
            return rgb(0x2f6fb0)
        return None
    return detail


def earth_side(x, y, variant):
    n = noise(x, y, 71 + variant)
    if n < 25:
        return rgb(0x5a3c22)
    if n < 32:
        return rgb(0x8a8580)
    return None


# --------------------------------------------------------------------------
# Tile masks: a 28 x 56 frame stamped 8 pixels above the cell's top point.
# The cell's hexagon lies in rows 24 to 47; "tile_mask.png" covers the whole
# column above it up to three levels, "tile_top_mask.png" the top face alone.

def tile_mask(top_only):
    sheet = Sheet(1, 1, HEX_W, 56)
    white = (255, 255, 255, 255)
    for x in range(HEX_W):
        for y in range(56):
            in_top = in_hex(x, y - 24)
            in_column = any(in_hex(x, y - 24 + lift) for lift in range(0, 25))
            if in_top or (in_column and not top_only):
                sheet.put(0, 0, x, y, white)
    return sheet


# --------------------------------------------------------------------------
# Wall-like tiles: a hexagonal block one level (8 pixels) high, in 8 x 8 frames
# (the frame is chosen by which sides the wall meets), 28 x 32 pixels each,
# drawn with its bottom edge at the front edge of the floor hexagon.

WALL_FH = 32


def block_pixels(face, side, edge, texture=None):
    """A hexagonal block: top face in rows 0..23, sides down to row 31."""
    image = [[None] * HEX_W for _ in range(WALL_FH)]
    for x in range(HEX_W):
        bottom = lower_edge(x)
        for y in range(WALL_FH):
            if in_hex(x, y):
                color = face
                if texture:
                    color = texture(x, y, True) or face
                image[y][x] = color
            elif bottom < y <= bottom + 8:
                color = side if x < HEX_W // 2 + 7 else mix(side, (0, 0, 0), 0.18)
                if texture:
                    color = texture(x, y, False) or color
                image[y][x] = color
    # outline of the whole silhouette
    out = [row[:] for row in image]
    for y in range(WALL_FH):
        for x in range(HEX_W):
            if image[y][x] is None:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if not (0 <= nx < HEX_W and 0 <= ny < WALL_FH) or image[ny][nx] is None:
                    out[y][x] = edge
    # the top face's front rim
    for x in range(HEX_W):
        y = lower_edge(x)
        if out[y][x] is not None and out[y][x] != edge:
            out[y][x] = mix(face, (0, 0, 0), 0.25)
    return out


def outline_of(image, color):
    """Only the silhouette's edge pixels, the rest transparent."""
    h, w = len(image), len(image[0])
    out = [[None] * w for _ in range(h)]
    for y in range(h):
        for x in range(w):
            if image[y][x] is None:
                continue
            for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                nx, ny = x + dx, y + dy
                if not (0 <= nx < w and 0 <= ny < h) or image[ny][nx] is None:
                    out[y][x] = color
    return out


def wall_sheet(image):
    sheet = Sheet(8, 8, HEX_W, WALL_FH)
    for frame in range(64):
        sheet.blit(frame % 8, frame // 8, image)
    return sheet


def brick_texture(x, y, top):
    if top:
        if (y + 1) % 6 == 0 or (x + (4 if (y // 6) % 2 else 0)) % 8 == 0:
            return rgb(0x6b6158)
        return None
    if y % 4 == 0 or (x + (4 if (y // 4) % 2 else 0)) % 8 == 0:
        return rgb(0x4a423b)
    return None


def plank_texture(x, y, top):
    if top:
        if x % 5 == 0:
            return rgb(0x6e4a26)
        if noise(x, y, 5) < 25:
            return rgb(0xa87a44)
        return None
    if x % 5 == 0:
        return rgb(0x5a3c1e)
    return None


def door_closed_pixels():
    image = block_pixels(rgb(0x9a6a3a), rgb(0x7a5230), rgb(0x2e1d10), plank_texture)
    # iron bands and a ring handle on the front face
    for x in range(6, 22):
        bottom = lower_edge(x)
        if x in (6, 21):
            continue
        image[bottom + 3][x] = rgb(0x3c3c40)
        image[bottom + 6][x] = rgb(0x3c3c40)
    image[lower_edge(17) + 5][17] = rgb(0xd8b040)
    return image


def door_open_pixels():
    """An open door: the door frame's two posts and lintel, the leaf swung
    against the left post."""
    wood, dark, edge = rgb(0x8a5a30), rgb(0x5a3a1c), rgb(0x2e1d10)
    image = [[None] * HEX_W for _ in range(WALL_FH)]
    for x in list(range(0, 4)) + list(range(24, 28)):
        for y in range(8, 29):
            image[y][x] = wood if x not in (0, 27) else edge
    for x in range(0, 28):
        for y in range(8, 11):
            image[y][x] = wood if y != 8 else edge
    # the leaf, seen edge-on next to the left post
    for x in range(4, 8):
        for y in range(11, 29):
            image[y][x] = dark if x != 7 else edge
    return image


def scaffolding_pixels():
    """Poles at the corners of the hexagon, lashed with cross braces."""
    pole, rope, edge = rgb(0xb08850), rgb(0xd9c48a), rgb(0x4a3018)
    image = [[None] * HEX_W for _ in range(WALL_FH)]
    corners = (1, 7, 20, 26)
    for px in corners:
        top = 6 if px in (7, 20) else 10
        for y in range(top, 31):
            image[y][px] = pole
            image[y][px + 1] = edge
    # the platform rim on top
    for x in range(HEX_W):
        left, right = hex_span(11)
        if left <= x <= right:
            image[11][x] = pole
            image[12][x] = edge
    # diagonal braces between the front poles
    for i in range(13):
        x = 8 + i
        y = 14 + (i * 15) // 13
        if 0 <= y < WALL_FH:
            image[y][x] = rope
            image[30 - (y - 14)][x] = rope
    return image


# --------------------------------------------------------------------------
# Sprite tiles: ladder, six facing columns of 28 x 32.

def ladder_sheet():
    sheet = Sheet(6, 1, HEX_W, WALL_FH)
    rail, rung, edge = rgb(0xa8783c), rgb(0xc89858), rgb(0x4a3018)
    for column in range(6):
        # seen flat from the front and back, narrower from the sides
        half = 6 if column in (0, 3) else 4
        left, right = 14 - half, 13 + half
        for y in range(0, WALL_FH - 4):
            for x in (left, right):
                sheet.put(column, 0, x - 1, y, edge)
                sheet.put(column, 0, x, y, rail)
        for y in range(3, WALL_FH - 4, 5):
            for x in range(left + 1, right):
                sheet.put(column, 0, x, y, rung)
                sheet.put(column, 0, x, y + 1, edge)
    return sheet


# --------------------------------------------------------------------------
# Creatures, drawn from character templates. Each letter is one pixel:
#   '.' transparent, 'o' outline, other letters name a colour of the sprite's
#   palette roles or a fixed colour. An upper-case letter is the shadow shade
#   of its lower-case role. Templates are drawn facing the viewer ('front'),
#   to the right ('side') and away ('back'); left-facing frames are mirrored.

FACING_VIEWS = ["front", "side", "side_back", "back", "side_back_left", "side_left"]


def mirror(rows):
    return [row[::-1] for row in rows]


def shade_right_rims(image, roles):
    """Gives each coloured region a one-pixel shadow rim on its right side and
    bottom, where the light from the upper left does not reach.

    A pixel takes the shadow only when its region goes on past it on the lit
    side (to its left for the right rim, above it for the bottom rim), so a
    region one pixel wide or tall, such as a shoe tip, keeps its base colour,
    and the top-left pixel of every region is always lit. Recolouring swaps the
    base colour and the shadow separately, so both must show wherever a region
    is big enough to have a lit and a shaded side."""
    h, w = len(image), len(image[0])
    out = [row[:] for row in image]

    def at(x, y):
        return image[y][x] if 0 <= x < w and 0 <= y < h else "."

    for y in range(h):
        for x in range(w):
            ch = image[y][x]
            if ch not in roles or not ch.islower() or ch.upper() not in roles:
                continue
            # A one-pixel feature inside the region (an eye in a face) is no
            # rim: the region goes on right behind it.
            inner = at(x + 1, y) not in (".", "o", ch.upper()) and at(x + 2, y) == ch
            right_rim = at(x + 1, y) != ch and at(x - 1, y) == ch and not inner
            bottom_rim = at(x, y + 1) in ".o" and at(x, y - 1) == ch
            if right_rim or bottom_rim:
                out[y][x] = ch.upper()
    return out


def render(rows, colors):
    return [[colors.get(ch) for ch in row] for row in rows]


class Creature:
    """A creature sheet: templates for its views and a leg animation."""

    def __init__(self, name, fw, fh, slots, fixed, views, legs, feet_row):
        self.name, self.fw, self.fh = name, fw, fh
        self.slots = slots        # [(role letter, default colour)], palette slot order
        self.fixed = fixed        # letter -> fixed colour
        self.views = views        # view name -> list of strings (body without legs)
        self.legs = legs          # function(view, step) -> list of strings
        self.feet_row = feet_row  # frame row of the lowest foot pixel

    def palette(self):
        entries = []
        for _, color in self.slots:
            entries.append(rgb(color))
            entries.append(shadow(rgb(color)))
        return entries

    def colors(self):
        colors = {"o": rgb(0x1e1620)}
        colors.update({k: rgb(v) for k, v in self.fixed.items()})
        for letter, color in self.slots:
            colors[letter] = rgb(color)
            colors[letter.upper()] = shadow(rgb(color))
        return colors

    def frame(self, facing, step):
        view = FACING_VIEWS[facing]
        flip = view.endswith("_left")
        base = view.replace("_left", "")
        if base == "side_back":
            base = "side"  # the up-right facing shows the profile too
        body = [list(r) for r in self.views[base]]
        legs = [list(r) for r in self.legs(base, step)]
        bob = 1 if step in (2, 4) else 0
        rows = [["."] * self.fw for _ in range(self.fh)]
        top = self.feet_row + 1 - len(legs) - len(body) + bob
        for i, r in enumerate(body):
            for x, ch in enumerate(r):
                if ch != "." and 0 <= top + i < self.fh:
                    rows[top + i][x] = ch
        leg_top = self.feet_row + 1 - len(legs)
        for i, r in enumerate(legs):
            for x, ch in enumerate(r):
                if ch != "." and 0 <= leg_top + i < self.fh:
                    rows[leg_top + i][x] = ch
        roles = {l for l, _ in self.slots} | {l.upper() for l, _ in self.slots}
        rows = shade_right_rims(rows, roles)
        if flip:
            rows = mirror(rows)
        return rows

    def sheet(self):
        sheet = Sheet(6, 5, self.fw, self.fh, palette=self.palette())
        colors = self.colors()
        fixed = {colors[k] for k in colors if k not in {l for l, _ in self.slots} | {l.upper() for l, _ in self.slots}}
        assert not (fixed & set(sheet.palette)), self.name + ": a fixed colour equals a palette colour"
        for facing in range(6):
            for step in range(5):
                sheet.blit(facing, step, render(self.frame(facing, step), colors))
        # A recoloured creature shows a slot's chosen colour only on pixels of
        # the slot's base colour and its shade only on the shadow pixels, so
        # both have to be drawn somewhere.
        used = {color for row in sheet.pixels[1:] for color in row[1:]}
        unused = [color for color in sheet.palette if color not in used]
        assert not unused, self.name + ": palette colours without a pixel: " + repr(unused)
        return sheet


def human_hair_sheet(style):
    """A hair overlay for the human body: drawn over the body's frames and
    recoloured with the same player palette, so its hair pixels take the
    chosen hair colour. "long" lets the lowest hair fall three pixels further
    (at the sides seen from the front, over the back seen from behind);
    "crest" raises a two-pixel crest on top of the head."""
    sheet = Sheet(6, 5, HUMAN.fw, HUMAN.fh, palette=HUMAN.palette())
    colors = HUMAN.colors()
    hair = "hH"
    for facing in range(6):
        for step in range(5):
            rows = HUMAN.frame(facing, step)
            overlay = [["."] * HUMAN.fw for _ in range(HUMAN.fh)]
            bottoms = {}
            tops = {}
            for x in range(HUMAN.fw):
                ys = [y for y in range(HUMAN.fh) if rows[y][x] in hair]
                if ys:
                    bottoms[x] = max(ys)
                    tops[x] = min(ys)
            if not bottoms:
                continue
            if style == "long":
                lowest = max(bottoms.values())
                for x, bottom in bottoms.items():
                    if bottom != lowest:
                        continue
                    for y in range(bottom + 1, min(bottom + 4, HUMAN.fh)):
                        overlay[y][x] = "H" if x + 1 < HUMAN.fw and rows[y][x + 1] == "." else "h"
                    if bottom + 4 < HUMAN.fh:
                        overlay[bottom + 4][x] = "o"
                for x in list(bottoms):
                    for y in range(HUMAN.fh):
                        if overlay[y][x] in hair:
                            for side in (x - 1, x + 1):
                                if 0 <= side < HUMAN.fw and overlay[y][side] == "." and rows[y][side] == ".":
                                    overlay[y][side] = "o"
            else:
                highest = min(tops.values())
                crest = [x for x, top in tops.items() if top == highest]
                middle = crest[len(crest) // 2 - 1:len(crest) // 2 + 1]
                for x in middle:
                    for y in (highest - 2, highest - 1):
                        if y >= 0:
                            overlay[y][x] = "h"
                    if highest - 3 >= 0:
                        overlay[highest - 3][x] = "o"
                    for side in (min(middle) - 1, max(middle) + 1):
                        for y in (highest - 2, highest - 1):
                            if y >= 0 and 0 <= side < HUMAN.fw and overlay[y][side] == ".":
                                overlay[y][side] = "o"
            sheet.blit(facing, step, render(overlay, colors))
    return sheet


HUMAN_HAIR_STYLES = ["long", "crest"]


def pad(rows, width):
    """Centres a template, whose rows are written left-aligned on one canvas,
    in a frame of the given width; every row moves by the same amount."""
    widest = max(len(r) for r in rows)
    left = (width - widest) // 2
    return ["." * left + r + "." * (width - len(r) - left) for r in rows]


def centre_rows(rows):
    """Centres every row of a front or back view on the widest one, so a neck
    stands over the middle of the chest (odd leftovers go to the right)."""
    widest = max(len(r) for r in rows)
    return ["." * ((widest - len(r)) // 2) + r for r in rows]


def substitute(rows, mapping):
    return ["".join(mapping.get(ch, ch) for ch in r) for r in rows]


# Two-legged creatures share one canvas 14 pixels wide: front and back views
# have their hips at x 4 to 9, the profile (facing right) too. Legs come per
# view and step: 0, 2 and 4 standing, 1 and 3 the two strides.
LEG = "...oppooppo..."
SHOE = "...obboobbo..."
BIPED_LEGS = {
    "front": {
        "stand": [LEG, LEG, LEG, LEG, SHOE],
        1: [LEG, LEG, LEG, "...obbooppo...", ".......obbo..."],
        3: [LEG, LEG, LEG, "...oppoobbo...", "...obbo......."],
    },
    "side": {
        "stand": ["....oppppo....", "....oppppo....", "....oppppo....", "....oppppo....", "....obbbbbo..."],
        1: ["....oppppo....", "...oppooPPo...", "..oppo..oPPo..", ".oppo....oPPo.", ".obbo....obbbo"],
        3: ["....oppppo....", "...oPPooppo...", "..oPPo..oppo..", ".oPPo....oppo.", ".obbo....obbbo"],
    },
}
BIPED_LEGS["back"] = {
    "stand": BIPED_LEGS["front"]["stand"],
    # seen from behind, the lifted foot shows its sole
    1: BIPED_LEGS["front"][3],
    3: BIPED_LEGS["front"][1],
}


def biped_legs(mapping, rows=4):
    """Leg frames with the leg and shoe letters replaced, cut to rows leg rows."""
    def legs(view, step):
        table = BIPED_LEGS[view]
        frame = table.get(step, table["stand"])
        return substitute(frame[len(frame) - rows - 1:], mapping)
    return legs


# People: skin s, hair h, eyes e, shirt t, trousers p, shoes b (palette order).
# Eyes of the two-legged creatures are two pixels tall, the base colour
# over its shadow, so a recoloured eye shows both the chosen colour and its shade.
HUMAN_VIEWS = {
    "front": [
        "....oooooo....",
        "...ohhhhhho...",
        "..ohhhhhhhho..",
        "..ohhhhhhhho..",
        "..ohssssssho..",
        "..ohsessesho..",
        "..ossEssEsso..",
        "...osssssso...",
        ".....osso.....",
        "..oottttttoo..",
        "otttttttttttto",
        "ottottttttotto",
        "ottottttttotto",
        "ossottttttosso",
        ".oooppppppooo.",
    ],
    "side": [
        "....oooo......",
        "...ohhhhoo....",
        "..ohhhhhhho...",
        "..ohhhhhssso..",
        "..ohhhsssseo..",
        "..ohhssssEsso.",
        "...ohsssssso..",
        "....osssso....",
        ".....osso.....",
        "....otttto....",
        "...otttttto...",
        "...ottTttto...",
        "...ottTttto...",
        "...ottsttto...",
        "...oppppppo...",
    ],
    "back": [
        "....oooooo....",
        "...ohhhhhho...",
        "..ohhhhhhhho..",
        "..ohhhhhhhho..",
        "..ohhhhhhhho..",
        "..ohhhhhhhho..",
        "..ohhhhhhhho..",
        "...ohhhhhho...",
        ".....osso.....",
        "..oottttttoo..",
        "otttttttttttto",
        "ottottttttotto",
        "ottottttttotto",
        "ossottttttosso",
        ".oooppppppooo.",
    ],
}

HUMAN = Creature(
    "human", 16, 32,
    slots=[("s", 0xe0ac69), ("h", 0x592d00), ("e", 0x027cc2), ("t", 0x264905), ("p", 0x38221f), ("b", 0x33312b)],
    fixed={},
    views={k: pad(v, 16) for k, v in HUMAN_VIEWS.items()},
    legs=lambda view, step: pad(biped_legs({})(view, step), 16),
    feet_row=24,
)

# Goblins: skin g, eyes y, tunic u; big ears, bare arms, a short body.
GOBLIN_VIEWS = {
    "front": [
        "....oooooo....",
        "...oggggggo...",
        "oooggggggggooo",
        "oggggggggggggo",
        ".ooggyggyggoo.",
        "..oggYggYggo..",
        "..oggooooggo..",
        "...oggggggo...",
        ".....oggo.....",
        "..oouuuuuuoo..",
        "ouuuuuuuuuuuuo",
        "oggouuuuuuoggo",
        "oggouuuuuuoggo",
        ".ooouuuuuuooo.",
    ],
    "side": [
        "....oooo......",
        "...oggggoo....",
        "..ogggggggo...",
        ".oogggggggo...",
        "oggoggggyggo..",
        ".oooggggYggggo",
        "...oggooggo...",
        "....oggggo....",
        ".....oggo.....",
        "....ouuuuo....",
        "...ouuuuuuo...",
        "...ouuguuuo...",
        "...ouuguuuo...",
        "...ouuuuuuo...",
    ],
    "back": [
        "....oooooo....",
        "...oggggggo...",
        "oooggggggggooo",
        "oggggggggggggo",
        ".ooggggggggoo.",
        "..oggggggggo..",
        "..oggggggggo..",
        "...oggggggo...",
        ".....oggo.....",
        "..oouuuuuuoo..",
        "ouuuuuuuuuuuuo",
        "oggouuuuuuoggo",
        "oggouuuuuuoggo",
        ".ooouuuuuuooo.",
    ],
}

GOBLIN = Creature(
    "goblin", 16, 28,
    slots=[("g", 0x6b8e23), ("y", 0xf7c911), ("u", 0x6e4b2a)],
    fixed={"d": 0x3b2a1a},
    views={k: pad(v, 16) for k, v in GOBLIN_VIEWS.items()},
    legs=lambda view, step: pad(biped_legs({"p": "g", "P": "G", "b": "d"}, rows=3)(view, step), 16),
    feet_row=21,
)

# Skeletons: bone k, eye glow r; the gaps between the bones are a fixed dark.
SKELETON_VIEWS = {
    "front": [
        "....oooooo....",
        "...okkkkkko...",
        "..okkkkkkkko..",
        "..okkkkkkkko..",
        "..okdrkkrdko..",
        "..okdRkkRdko..",
        "..okkkddkkko..",
        "...okdkdkko...",
        ".....okko.....",
        "..ookkkkkkoo..",
        "okkokkkkkkokko",
        "odkoddkkddokdo",
        "odkokkkkkkokdo",
        "okkoddkkddokko",
        ".ooookkkkoooo.",
    ],
    "side": [
        "....oooo......",
        "...okkkkoo....",
        "..okkkkkkko...",
        "..okkkkkkkko..",
        "..okkkkkrdko..",
        "..okkkkkRdko..",
        "..okkkkkkkdo..",
        "...okkdkdko...",
        ".....okko.....",
        "....okkko.....",
        "...okkkkkko...",
        "...okdkkdko...",
        "...okkKkkko...",
        "...okdkkdko...",
        "...okkkkkko...",
    ],
    "back": [
        "....oooooo....",
        "...okkkkkko...",
        "..okkkkkkkko..",
        "..okkkkkkkko..",
        "..okkkkkkkko..",
        "..okkkkkkkko..",
        "..okkkkkkkko..",
        "...okkkkkko...",
        ".....okko.....",
        "..ookkkkkkoo..",
        "okkokkkkkkokko",
        "odkodkkkkdokdo",
        "odkokkkkkkokdo",
        "okkodkkkkdokko",
        ".ooookkkkoooo.",
    ],
}

SKELETON = Creature(
    "skeleton", 16, 32,
    slots=[("k", 0xe8e2cf), ("r", 0xd62225)],
    fixed={"d": 0x3a3530},
    views={k: pad(v, 16) for k, v in SKELETON_VIEWS.items()},
    legs=lambda view, step: pad(biped_legs({"p": "k", "P": "K", "b": "k"})(view, step), 16),
    feet_row=24,
)


for _views in (HUMAN_VIEWS, GOBLIN_VIEWS, SKELETON_VIEWS):
    for _name, _rows in _views.items():
        assert all(len(r) == 14 for r in _rows), (_name, [r for r in _rows if len(r) != 14])
for _view in BIPED_LEGS.values():
    for _rows in _view.values():
        assert all(len(r) == 14 for r in _rows), _rows


# Alpacas and llamas: fleece f, face and legs a, eyes e. Side views are drawn
# facing right; the front view shows the long neck over the chest.
def camelid(name, fw, fh, scale_neck, slots):
    body_len = 12 if scale_neck == 0 else 15
    neck = 6 + scale_neck * 2
    side = []
    # head and neck at the front (right), body behind
    head = [
        "oooo.",
        "offfo",
        "ofefao",
        "offaaao",
        ".offoo.",
    ]
    head_w = 7
    width = body_len + head_w
    rows = []
    for r in head:
        rows.append("." * (width - head_w - 1) + r)
    for i in range(neck):
        rows.append("." * (width - head_w - 1) + "offfo")
    body_rows = [
        "o" * (body_len + 1),
        "o" + "f" * (body_len - 1) + "ffo",
        "of" + "f" * (body_len - 2) + "ffo",
        "of" + "f" * (body_len - 2) + "ffo",
        "of" + "f" * (body_len - 2) + "ffo",
        ".o" + "f" * (body_len - 2) + "fo",
        "..o" + "o" * (body_len - 3) + "o",
    ]
    # tail tuft at the left end of the body
    body_rows[1] = "o" + body_rows[1][1:]
    start = width - head_w - 1 - body_len + 3
    for r in body_rows:
        rows.append("." * max(0, start) + r)
    side = pad(rows, fw)

    front = pad(centre_rows([
        ".oooo.",
        "ofoofo",   # ears
        "offffo",
        "ofeefo",
        "offffo",
        "oaaaao",
        ".oaao.",
    ] + [".offo."] * neck + [
        "ooffffoo",
        "offffffffo",
        "offffffffo",
        "offffffffo",
        ".offffffo.",
        "..oooooo..",
    ]), fw)
    back = pad(centre_rows([
        ".oooo.",
        "ofoofo",
        "offffo",
        "offffo",
        "offffo",
        "offffo",
        ".offo.",
    ] + [".offo."] * neck + [
        "ooffffoo",
        "offffffffo",
        "offffffffo",
        "offffffffo",
        ".offfffffo",
        ".oooffoooo",
    ]), fw)

    def legs(view, step):
        leg_rows = 4 if scale_neck == 0 else 5
        out = []
        if view in ("front", "back"):
            for i in range(leg_rows + 1):
                hoof = i == leg_rows
                l = "a" if not hoof else "o"
                lift_l = step == 1 and i == leg_rows
                lift_r = step == 3 and i == leg_rows
                out.append(("." if lift_l else "o") + ("." if lift_l else l) + "o" + "..." +
                           "o" + ("." if lift_r else l) + ("." if lift_r else "o"))
            return pad(out, fw)
        # side: front legs under the chest, hind legs under the rump
        stride = step in (1, 3)
        gap = body_len - 6
        for i in range(leg_rows + 1):
            hoof = i == leg_rows
            l = "oo" if hoof else "oa"
            shift = (i * 2) // (leg_rows + 1) if stride else 0
            hind = "." * (1 - shift if step == 1 else shift) + l + "o"
            front_l = l + "o"
            row = "." * 2 + hind + "." * max(1, gap + (shift if step == 1 else -shift)) + front_l
            out.append(row)
        start_x = max(0, (fw - width) // 2 + start)
        return ["." * start_x + r for r in out]

    return Creature(name, fw, fh, slots=slots, fixed={}, views={"front": front, "side": side, "back": back},
                    legs=legs, feet_row=fh - 8)


ALPACA = camelid("alpaca", 24, 32, 0, [("f", 0xe8d8b8), ("a", 0x5a4636), ("e", 0x1a1410)])
MAMA_LLAMA = camelid("mama_llama", 28, 40, 1, [("f", 0xdcc6a0), ("a", 0x4d3b2e), ("e", 0x2b1d12)])


# --------------------------------------------------------------------------
# Lair beasts: the snake, the giant spider and the dragon whelp of the cave
# lairs. One palette slot each (scales, body, hide); eyes and tongue keep
# fixed colours. The snake has no legs: its body bobs as it slithers.

def _lair_legs(frames, fw):
    """Leg frames by view and step (0 to 4; 1 and 3 the strides), centred."""
    def legs(view, step):
        table = frames.get(view, {})
        return pad(table.get(step, table.get("stand", [])), fw) if table else []
    return legs


SNAKE = Creature(
    "snake", 20, 24,
    slots=[("s", 0x6f7d2c)],
    fixed={"x": 0xf0d020, "r": 0xc02020},
    views={k: pad(v, 20) for k, v in {
        "front": [
            "....oooo....",
            "...osssso...",
            "...oxssxo...",
            "...osssso...",
            "....orro....",
            "....osso....",
            "..oossssoo..",
            ".osssssssso.",
            "ossssssssssso",
            ".ooooooooooo.",
        ],
        "side": [
            "...........oooo..",
            "..........ossxso.",
            "..........osssssr",
            "...........osso..",
            "...........osso..",
            "..ooooo...osso...",
            ".osssssooosssso..",
            "osssssssssssso...",
            "osssoooooooo.....",
            ".ooo.............",
        ],
        "back": [
            "....oooo....",
            "...osssso...",
            "...osssso...",
            "...osssso...",
            "....osso....",
            "....osso....",
            "..oossssoo..",
            ".osssssssso.",
            "ossssssssssso",
            ".ooooooooooo.",
        ],
    }.items()},
    legs=lambda view, step: [],
    feet_row=17,
)

_SPIDER_BODY_FRONT = [
    "....oooooo....",
    "...osssssso...",
    "..osssssssso..",
    "..osxssssxso..",
    "...osssssso...",
    "....oooooo....",
]
SPIDER = Creature(
    "spider", 24, 24,
    slots=[("s", 0x3a3030)],
    fixed={"x": 0xd62225},
    views={k: pad(v, 24) for k, v in {
        "front": _SPIDER_BODY_FRONT,
        "side": [
            "......oooo........",
            ".....osssso..ooo..",
            "....osssssso.osxo.",
            "....ossssssooosso.",
            ".....osssso..ooo..",
            "......oooo........",
        ],
        "back": [r.replace("x", "s") for r in _SPIDER_BODY_FRONT],
    }.items()},
    legs=_lair_legs({
        "front": {"stand": ["o.o.o....o.o.o", "o.o.o....o.o.o"],
                  1: [".o.o.o..o.o.o.", "o.o.o....o.o.o"],
                  3: ["o.o.o....o.o.o", ".o.o.o..o.o.o."]},
        "side": {"stand": ["o.o.o.o.o.o.o.", "o.o.o.o.o.o.o."],
                 1: [".o.o.o.o.o.o.o", "o.o.o.o.o.o.o."],
                 3: ["o.o.o.o.o.o.o.", ".o.o.o.o.o.o.o"]},
        "back": {"stand": ["o.o.o....o.o.o", "o.o.o....o.o.o"],
                 1: ["o.o.o....o.o.o", ".o.o.o..o.o.o."],
                 3: [".o.o.o..o.o.o.", "o.o.o....o.o.o"]},
    }, 24),
    feet_row=17,
)

WHELP = Creature(
    "whelp", 20, 28,
    slots=[("h", 0xa8322a)],
    fixed={"x": 0xf7c911},
    views={k: pad(v, 20) for k, v in {
        "front": [
            "...o......o...",
            "..oho.oo.oho..",
            "..ohhohhohho..",
            "...ohxhhxho...",
            "...ohhhhhho...",
            "..oohhhhhhoo..",
            ".ohhhhhhhhhho.",
            ".ohhohhhhohho.",
            "..oo.ohhho.oo.",
            ".....oooo.....",
        ],
        "side": [
            "..........ooo...",
            ".........ohhho..",
            "..oo....ohhxhho.",
            ".ohho...ohhhhhoo",
            ".ohhhoooohhooo..",
            "..ohhhhhhhho....",
            "oohhhhhhhhhho...",
            "ohhoohhhhhhho...",
            ".oo..ohhhhho....",
            "......ooooo.....",
        ],
        "back": [
            "...o......o...",
            "..oho.oo.oho..",
            "..ohhohhohho..",
            "...ohhhhhho...",
            "...ohhhhhho...",
            "..oohhhhhhoo..",
            ".ohhhhhhhhhho.",
            ".ohhohhhhohho.",
            "..oo.ohhho.oo.",
            ".....ohho.....",
        ],
    }.items()},
    legs=_lair_legs({
        "front": {"stand": ["ohho..ohho", "oooo..oooo"],
                  1: ["ohho..ohho", "......oooo"],
                  3: ["ohho..ohho", "oooo......"]},
        "side": {"stand": ["..ohho.ohho..", "..oooo.oooo.."],
                 1: [".ohho...ohho.", ".oooo...oooo."],
                 3: ["...ohhoohho..", "...oooooooo.."]},
        "back": {"stand": ["ohho..ohho", "oooo..oooo"],
                 1: ["ohho..ohho", "oooo......"],
                 3: ["ohho..ohho", "......oooo"]},
    }, 20),
    feet_row=23,
)


def lair_beast_sprites(folder, written):
    for creature in (SNAKE, SPIDER, WHELP):
        written.append(creature.sheet().save(folder, creature.name + ".png"))


# --------------------------------------------------------------------------
# The invalid sprite: drawn for any sprite id without a sheet, so it has frames
# for every column and row a tile, wall or creature may ask for.

def invalid_sheet():
    sheet = Sheet(8, 8, HEX_W, WALL_FH)
    magenta, black, white = rgb(0xff00ff), rgb(0x101010), rgb(0xffffff)
    question = [
        ".oooo.",
        "oo..oo",
        "....oo",
        "...oo.",
        "..oo..",
        "..oo..",
        "......",
        "..oo..",
    ]
    for c in range(8):
        for r in range(8):
            for y in range(WALL_FH):
                for x in range(HEX_W):
                    sheet.put(c, r, x, y, magenta if ((x // 4) + (y // 4)) % 2 == 0 else black)
            for y, line in enumerate(question):
                for x, ch in enumerate(line):
                    if ch == "o":
                        for sy in range(2):
                            for sx in range(2):
                                sheet.put(c, r, 8 + 2 * x + sx, 8 + 2 * y + sy, white)
    return sheet


# --------------------------------------------------------------------------
# Items: one centred frame of ITEM_W x ITEM_H pixels each, drawn from a few
# shapes and given a dark outline, as an item lies on a tile or sits in a slot.

ITEM_W, ITEM_H = 20, 20
ITEM_OUTLINE = rgb(0x1a1418)


class Canvas:
    """A small image for drawing one item with shapes."""

    def __init__(self):
        self.pixels = [[None] * ITEM_W for _ in range(ITEM_H)]

    def dot(self, x, y, color):
        if 0 <= x < ITEM_W and 0 <= y < ITEM_H:
            self.pixels[y][x] = color

    def rect(self, x0, y0, x1, y1, color):
        for y in range(y0, y1 + 1):
            for x in range(x0, x1 + 1):
                self.dot(x, y, color)

    def line(self, x0, y0, x1, y1, color, width=1):
        steps = max(abs(x1 - x0), abs(y1 - y0), 1)
        for i in range(steps + 1):
            x = round(x0 + (x1 - x0) * i / steps)
            y = round(y0 + (y1 - y0) * i / steps)
            self.rect(x - (width - 1) // 2, y - (width - 1) // 2, x + width // 2, y + width // 2, color)

    def disc(self, cx, cy, rx, ry, color):
        for y in range(ITEM_H):
            for x in range(ITEM_W):
                if ((x - cx) / max(rx, 0.5)) ** 2 + ((y - cy) / max(ry, 0.5)) ** 2 <= 1.0:
                    self.dot(x, y, color)

    def outlined(self):
        out = [row[:] for row in self.pixels]
        for y in range(ITEM_H):
            for x in range(ITEM_W):
                if self.pixels[y][x] is not None:
                    continue
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < ITEM_W and 0 <= ny < ITEM_H and self.pixels[ny][nx] not in (None, ITEM_OUTLINE):
                        out[y][x] = ITEM_OUTLINE
                        break
        return out


COPPER, WOOD, STONE_GREY, LEATHER = rgb(0xc8733a), rgb(0x8a5a2e), rgb(0x8e8e96), rgb(0x9a6236)
IRON, CLOTH, BONE = rgb(0xb8bcc4), rgb(0xd8c8a0), rgb(0xe6dcc4)


def blade(c, metal, hilt):
    c.line(4, 15, 14, 5, metal, 2)
    c.line(3, 12, 7, 16, hilt, 1)
    c.line(2, 17, 4, 15, hilt, 2)


def tool(c, head, handle, shape):
    c.line(5, 16, 13, 6, handle, 2)
    if shape == "axe":
        c.disc(13, 6, 3, 4, head)
    elif shape == "pick":
        c.line(8, 3, 17, 9, head, 2)
    elif shape == "hoe":
        c.rect(12, 4, 16, 6, head)
    elif shape == "cleaver":
        c.rect(10, 3, 16, 9, head)


def draw_item(kind):
    c = Canvas()
    k = kind
    if k == "copper_sword":
        blade(c, COPPER, WOOD)
    elif k == "iron_sword":
        blade(c, IRON, LEATHER)
    elif k == "wooden_bow":
        for i in range(13):
            c.dot(6 + round(3 * math.sin(math.pi * i / 12)), 4 + i, WOOD)
            c.dot(7 + round(3 * math.sin(math.pi * i / 12)), 4 + i, WOOD)
        c.line(6, 4, 6, 16, CLOTH)
    elif k == "arrow":
        c.line(4, 15, 15, 4, WOOD)
        c.rect(14, 3, 16, 5, IRON)
        c.line(3, 14, 5, 16, rgb(0xe0e0e0))
    elif k in ("copper_hatchet", "copper_pickaxe", "stone_hoe", "meat_cleaver"):
        head = {"copper_hatchet": COPPER, "copper_pickaxe": COPPER, "stone_hoe": STONE_GREY, "meat_cleaver": IRON}[k]
        shape = {"copper_hatchet": "axe", "copper_pickaxe": "pick", "stone_hoe": "hoe", "meat_cleaver": "cleaver"}[k]
        tool(c, head, WOOD, shape)
    elif k == "copper_scissors":
        c.line(5, 5, 14, 14, COPPER)
        c.line(5, 14, 14, 5, COPPER)
        c.disc(5, 15, 2, 2, WOOD)
        c.disc(14, 15, 2, 2, WOOD)
    elif k == "sharp_stone":
        c.disc(10, 12, 5, 3, STONE_GREY)
        c.line(6, 10, 14, 9, rgb(0xb0b0b8))
    elif k == "leather_helmet":
        c.disc(10, 11, 6, 5, LEATHER)
        c.rect(4, 12, 15, 14, rgb(0x6e4424))
    elif k == "leather_armor":
        c.rect(5, 5, 14, 16, LEATHER)
        c.rect(2, 5, 4, 10, LEATHER)
        c.rect(15, 5, 17, 10, LEATHER)
        c.rect(8, 4, 11, 6, None)
    elif k == "leather_pants":
        c.rect(5, 4, 14, 8, LEATHER)
        c.rect(5, 9, 8, 17, LEATHER)
        c.rect(11, 9, 14, 17, LEATHER)
    elif k == "leather_boots":
        c.rect(4, 6, 7, 15, LEATHER)
        c.rect(4, 14, 9, 16, LEATHER)
        c.rect(11, 6, 14, 15, LEATHER)
        c.rect(11, 14, 16, 16, LEATHER)
    elif k == "wooden_shield":
        c.disc(10, 10, 7, 7, WOOD)
        c.disc(10, 10, 2, 2, IRON)
    elif k == "bread":
        c.disc(10, 12, 7, 4, rgb(0xd09850))
        c.line(6, 11, 14, 11, rgb(0xa87030))
    elif k == "apple":
        c.disc(10, 12, 5, 5, rgb(0xc8302a))
        c.line(10, 5, 11, 7, WOOD)
        c.dot(12, 6, rgb(0x4a9a3a))
    elif k == "raw_meat":
        c.disc(10, 11, 6, 4, rgb(0xb83a3a))
        c.disc(12, 11, 2, 1, rgb(0xf0d0d0))
    elif k == "cooked_meat":
        c.disc(10, 11, 6, 4, rgb(0x7a4222))
        c.line(4, 13, 2, 16, BONE, 2)
    elif k == "wheat_seed":
        c.disc(10, 12, 5, 5, CLOTH)
        c.rect(8, 6, 12, 8, rgb(0xa89060))
        for x, y in ((8, 12), (11, 11), (10, 14)):
            c.dot(x, y, rgb(0xd8b040))
    elif k == "wheat":
        for x in (7, 10, 13):
            c.line(x, 17, x, 8, rgb(0xb89a40))
            c.disc(x, 6, 1, 2, rgb(0xe0c050))
    elif k == "leather_bag":
        c.disc(10, 12, 6, 5, LEATHER)
        c.rect(8, 5, 12, 8, LEATHER)
        c.line(7, 8, 13, 8, rgb(0x5a3a1a))
    elif k == "quiver":
        c.rect(7, 6, 12, 17, LEATHER)
        for x in (8, 10, 12):
            c.line(x, 6, x + 1, 2, WOOD)
    elif k == "wooden_chest":
        c.rect(3, 7, 16, 16, WOOD)
        c.rect(3, 6, 16, 8, rgb(0x6a421e))
        c.rect(9, 9, 10, 11, IRON)
    elif k.endswith("_corpse"):
        body = {"alpaca_corpse": rgb(0xe8d8b8), "mama_llama_corpse": rgb(0xdcc6a0), "human_corpse": rgb(0xd0a080),
                "goblin_corpse": rgb(0x6a9a40), "skeleton_corpse": BONE}[k]
        c.disc(10, 13, 8, 3, body)
        c.disc(16, 11, 2, 2, body)
        c.line(4, 16, 7, 16, rgb(0x6a5040))
    elif k == "blood":
        c.disc(10, 13, 6, 3, rgb(0x8a1010))
        c.disc(5, 12, 1, 1, rgb(0x8a1010))
        c.disc(15, 15, 1, 1, rgb(0x8a1010))
    elif k in ("stone_anvil", "copper_anvil", "tantalum_anvil"):
        metal = {"stone_anvil": STONE_GREY, "copper_anvil": COPPER, "tantalum_anvil": rgb(0x6a7a9a)}[k]
        c.rect(3, 6, 16, 9, metal)
        c.rect(8, 10, 11, 13, metal)
        c.rect(5, 14, 14, 16, metal)
    elif k == "workbench":
        c.rect(2, 7, 17, 9, WOOD)
        c.rect(3, 10, 4, 17, WOOD)
        c.rect(15, 10, 16, 17, WOOD)
        c.rect(11, 5, 14, 6, IRON)
    elif k == "furnace":
        c.rect(4, 4, 15, 17, STONE_GREY)
        c.rect(7, 11, 12, 15, rgb(0xe86020))
        c.rect(8, 13, 11, 15, rgb(0xf8c040))
    elif k == "leather":
        c.rect(4, 7, 15, 14, LEATHER)
        c.dot(4, 7, None)
        c.dot(15, 14, None)
    elif k == "wood_log":
        c.rect(3, 8, 15, 13, WOOD)
        c.disc(16, 10, 2, 3, rgb(0xc89a60))
    elif k in ("adventuring_manual", "the_atlas"):
        cover = {"adventuring_manual": rgb(0x3a5a9a), "the_atlas": rgb(0x2a7a4a)}[k]
        c.rect(5, 4, 14, 16, cover)
        c.rect(13, 5, 14, 15, CLOTH)
        c.line(7, 7, 11, 7, rgb(0xe0c050))
    elif k == "ruler":
        c.line(3, 15, 16, 4, rgb(0xd8b870), 3)
        for i in range(4, 16, 3):
            c.dot(i, 18 - i, rgb(0x2a2420))
    elif k == "teleport_base":
        c.disc(10, 14, 8, 4, rgb(0x4a3a6a))
        c.disc(10, 14, 5, 2, rgb(0x9a7ae8))
    elif k == "healing_draught":
        c.rect(9, 3, 10, 6, rgb(0x8a6a4a))
        c.disc(10, 12, 5, 5, rgb(0xc8e0f0))
        c.disc(10, 13, 4, 3, rgb(0xd83a4a))
    elif k == "minor_heal":
        c.rect(8, 4, 11, 15, rgb(0x50d070))
        c.rect(4, 8, 15, 11, rgb(0x50d070))
    elif k == "second_wind":
        for row, width in ((6, 10), (10, 13), (14, 8)):
            c.line(4, row, 4 + width, row, rgb(0xa0d8f0), 2)
    elif k == "burning_icon":
        c.disc(10, 12, 5, 6, rgb(0xe06018))
        c.disc(10, 13, 3, 3, rgb(0xfff0a0))
    elif k == "flame_wave":
        for i, colour in enumerate((rgb(0xf0a020), rgb(0xe06018), rgb(0xc03a10))):
            c.line(4 + 2 * i, 16 - 4 * i, 16 - i, 16 - 4 * i, colour, 2)
    elif k == "fire_bomb":
        c.disc(10, 12, 5, 5, rgb(0x3a302a))
        c.line(10, 7, 13, 3, rgb(0x8a6a4a))
        c.disc(14, 3, 1, 1, rgb(0xf0a020))
    elif k == "searing_ray":
        c.line(3, 16, 16, 3, rgb(0xf06018), 3)
        c.line(4, 15, 15, 4, rgb(0xfff0a0))
    elif k == "stone_spike_icon":
        for y in range(4, 17):
            half = (y - 4) * 5 // 13 + 1
            c.line(10 - half, y, 10 + half, y, rgb(0x8a8c92))
    elif k == "rock_wall":
        for x0 in (3, 9, 15):
            for y in range(7, 17):
                half = (y - 7) * 2 // 10 + 1
                c.line(x0 - half, y, x0 + half, y, rgb(0x8a8c92))
    elif k == "bramble_bloom":
        c.disc(10, 13, 7, 4, rgb(0x3e5a2a))
        c.disc(7, 9, 2, 2, rgb(0xe05a8a))
        c.disc(13, 8, 2, 2, rgb(0xf0d060))
    elif k == "smouldering_embers":
        c.disc(10, 14, 7, 3, rgb(0x3a2a24))
        for x, y in ((6, 13), (10, 12), (13, 14), (8, 15), (15, 13)):
            c.disc(x, y, 1, 1, rgb(0xe05a18))
    elif k == "jump":
        # An arc leaping up onto a ledge.
        for i in range(9):
            c.dot(3 + i, 15 - round(9 * math.sin(math.pi * i / 12)), rgb(0xf0d070))
        c.rect(12, 7, 17, 9, STONE_GREY)
        c.rect(2, 16, 9, 17, STONE_GREY)
    elif k == "phase_step":
        for x, shade in ((4, 0x40307a), (8, 0x6a50b0), (12, 0x9a7ae8)):
            c.disc(x + 2, 10, 2, 6, rgb(shade))
    elif k == "build_scaffolding":
        c.rect(4, 4, 5, 17, WOOD)
        c.rect(14, 4, 15, 17, WOOD)
        for row in (6, 11, 16):
            c.line(4, row, 15, row, rgb(0xc89a60))
    elif k in ("mana_shield", "mana_shield_status"):
        c.disc(10, 10, 7, 7, rgb(0x3a6ad8))
        c.disc(10, 10, 5, 5, rgb(0x8ab4f8))
        c.disc(10, 10, 2, 2, rgb(0xe8f0ff))
    elif k == "bone_guard":
        c.line(4, 15, 15, 4, BONE, 2)
        c.disc(4, 15, 2, 2, BONE)
        c.disc(15, 4, 2, 2, BONE)
    elif k == "dirty_fighting":
        c.line(5, 15, 14, 6, IRON, 2)
        c.disc(14, 14, 3, 2, rgb(0x6a5040))
    elif k == "bone_charm":
        c.line(10, 2, 10, 7, rgb(0x6a4a2a), 1)
        c.disc(10, 12, 5, 6, BONE)
        c.dot(8, 11, rgb(0x2a2420))
        c.dot(12, 11, rgb(0x2a2420))
        c.line(8, 15, 12, 15, rgb(0x2a2420), 1)
    elif k == "bone_wand":
        c.line(4, 16, 15, 4, BONE, 2)
        c.disc(15, 4, 2, 2, rgb(0xc8f0c0))
        for i in (7, 10, 13):
            c.dot(i, 20 - i, rgb(0x8a7a60))
    elif k == "dominate_mind":
        c.disc(10, 10, 7, 7, rgb(0x6a4ab8))
        c.disc(10, 10, 4, 4, rgb(0xb89af0))
        c.disc(10, 10, 1, 1, rgb(0x1a1030))
    elif k == "raise_skeleton":
        c.rect(4, 15, 16, 17, rgb(0x6a4a2a))
        c.line(10, 15, 10, 5, BONE, 2)
        c.line(6, 9, 14, 9, BONE, 1)
        c.disc(10, 4, 2, 2, BONE)
    elif k == "summon_minion":
        c.disc(10, 10, 7, 7, rgb(0x3a8ac8))
        c.disc(10, 10, 5, 5, rgb(0x1a2a40))
        c.line(10, 4, 10, 12, rgb(0xe0f0ff), 2)
        c.line(7, 10, 10, 13, rgb(0xe0f0ff), 1)
        c.line(13, 10, 10, 13, rgb(0xe0f0ff), 1)
    elif k == "necromancy":
        c.disc(10, 9, 6, 6, BONE)
        c.rect(7, 14, 13, 17, BONE)
        c.disc(8, 9, 1, 1, rgb(0x2a2420))
        c.disc(12, 9, 1, 1, rgb(0x2a2420))
    elif k == "hunger_icon":
        # An empty bowl: the status icon of a hungry creature.
        c.disc(10, 12, 7, 4, rgb(0x8a5a2a))
        c.disc(10, 11, 5, 2, rgb(0x3a2410))
    else:
        raise ValueError("no drawing for item " + kind)
    return c.outlined()


ITEM_SPRITES = [
    "copper_sword", "iron_sword", "wooden_bow", "arrow", "copper_hatchet", "copper_pickaxe", "stone_hoe",
    "meat_cleaver", "copper_scissors", "sharp_stone", "leather_helmet", "leather_armor", "leather_pants",
    "leather_boots", "wooden_shield", "bread", "apple", "raw_meat", "cooked_meat", "wheat_seed", "wheat",
    "leather_bag", "quiver", "wooden_chest", "alpaca_corpse", "mama_llama_corpse", "human_corpse",
    "goblin_corpse", "skeleton_corpse", "blood", "stone_anvil", "copper_anvil", "tantalum_anvil", "workbench",
    "furnace", "leather", "wood_log", "adventuring_manual", "the_atlas", "ruler", "teleport_base",
    "healing_draught", "minor_heal", "second_wind", "jump", "phase_step", "build_scaffolding", "mana_shield",
    # Beam and raise icons, and the item of a fire hazard.
    "flame_wave", "fire_bomb", "searing_ray", "stone_spike_icon", "rock_wall", "bramble_bloom",
    "smouldering_embers",
    # Creature-control icons and charms.
    "bone_charm", "bone_wand", "dominate_mind",
    "raise_skeleton", "summon_minion", "necromancy",
]

# Status icons, drawn like items: shown beside a creature's status effects.
STATUS_ICONS = ["hunger_icon", "burning_icon", "mana_shield_status", "bone_guard", "dirty_fighting"]


# --------------------------------------------------------------------------
# Plant stages: sprite tiles like the ladder, six facing columns of 28 x 32,
# the same plant in each (plants look alike from every side).

def plant_pixels(kind):
    image = [[None] * HEX_W for _ in range(WALL_FH)]

    def put(x, y, color):
        if 0 <= x < HEX_W and 0 <= y < WALL_FH:
            image[y][x] = color

    def blob(cx, cy, rx, ry, color):
        for y in range(WALL_FH):
            for x in range(HEX_W):
                if ((x - cx) / rx) ** 2 + ((y - cy) / ry) ** 2 <= 1.0:
                    put(x, y, color)

    ground = WALL_FH - 6
    if kind.startswith("wheat"):
        height = {"wheat_sprout": 5, "wheat_young": 13, "wheat_ripe": 18}[kind]
        stalk = rgb(0x5aa03a) if kind != "wheat_ripe" else rgb(0xc8a040)
        ear = rgb(0x7ac050) if kind != "wheat_ripe" else rgb(0xf0d060)
        for i, x in enumerate(range(6, HEX_W - 5, 3)):
            top = ground - height + (i % 2) * 2
            for y in range(top, ground + 1):
                put(x, y, stalk)
            if kind != "wheat_sprout":
                for y in range(top - 3, top + 1):
                    put(x, y, ear)
                    put(x + 1, y + 1, ear)
    elif kind == "apple_sapling":
        for y in range(ground - 10, ground + 1):
            put(13, y, rgb(0x7a5030))
        blob(13.5, ground - 12, 4, 3, rgb(0x4a9a3a))
    elif kind == "apple_tree":
        for y in range(ground - 12, ground + 1):
            put(13, y, rgb(0x6a4020))
            put(14, y, rgb(0x6a4020))
        blob(13.5, ground - 19, 10, 8, rgb(0x3a8a30))
        blob(11, ground - 22, 5, 4, rgb(0x4aa040))
        for x, y in ((8, ground - 18), (17, ground - 21), (12, ground - 15), (19, ground - 16), (14, ground - 24)):
            put(x, y, rgb(0xd8302a))
            put(x + 1, y, rgb(0xd8302a))
            put(x, y + 1, rgb(0xa82020))
    elif kind == "stone_spike":
        # A jagged cone of grey stone, lit from the left.
        for y in range(ground - 22, ground + 1):
            half = (y - (ground - 22)) * 6 // 22 + 1
            for x in range(13 - half, 14 + half):
                put(x, y, rgb(0x9a9ca2) if x < 13 else rgb(0x6c6e73))
        for x, y in ((11, ground - 8), (15, ground - 4), (12, ground - 15)):
            put(x, y, rgb(0x4e5054))
    elif kind == "thorn_briar":
        # Low tangled briars with pale thorns.
        for cx, cy in ((8, ground - 4), (14, ground - 6), (19, ground - 3)):
            blob(cx, cy, 5, 4, rgb(0x3e5a2a))
        for x, y in ((6, ground - 7), (12, ground - 10), (17, ground - 8), (21, ground - 5), (9, ground - 2)):
            put(x, y, rgb(0xe0d8b0))
    elif kind == "tree":
        for y in range(ground - 12, ground + 1):
            put(13, y, rgb(0x6a4020))
            put(14, y, rgb(0x5a3418))
        blob(13.5, ground - 19, 10, 8, rgb(0x2f7a2a))
        blob(11, ground - 22, 6, 4, rgb(0x449a3a))
        blob(17, ground - 16, 4, 3, rgb(0x28662a))
    elif kind == "pine_tree":
        for y in range(ground - 5, ground + 1):
            put(13, y, rgb(0x5a3418))
            put(14, y, rgb(0x5a3418))
        for tier, (top, width) in enumerate(((ground - 28, 4), (ground - 21, 7), (ground - 14, 10))):
            for y in range(top, top + 9):
                half = (y - top) * width // 9 + 1
                for x in range(14 - half, 14 + half):
                    put(x, y, rgb(0x1f5a34) if x < 14 else rgb(0x17462a))
    elif kind == "bush":
        blob(13.5, ground - 5, 9, 6, rgb(0x3a7a2e))
        blob(10, ground - 8, 5, 4, rgb(0x4c9440))
        blob(17, ground - 4, 4, 3, rgb(0x2e6626))
    elif kind == "flowers":
        for i, x in enumerate(range(5, HEX_W - 4, 4)):
            top = ground - 5 - (i % 3)
            for y in range(top, ground + 1):
                put(x, y, rgb(0x4a8a30))
            petal = [rgb(0xe8d040), rgb(0xe05a8a), rgb(0xf0f0f0), rgb(0x8a6ae0)][i % 4]
            for dx, dy in ((0, -1), (-1, 0), (1, 0), (0, 1)):
                put(x + dx, top - 1 + dy, petal)
    elif kind == "boulder":
        blob(13.5, ground - 7, 10, 8, rgb(0x7c7e84))
        blob(11, ground - 10, 5, 4, rgb(0x9a9ca2))
        blob(17, ground - 4, 5, 3, rgb(0x5e6066))
    elif kind == "mushrooms":
        for cx, height, cap in ((8, 5, rgb(0xe0d8c8)), (14, 8, rgb(0xc8b8a0)), (19, 4, rgb(0xe0d8c8))):
            for y in range(ground - height, ground + 1):
                put(cx, y, rgb(0xf0ece0))
            blob(cx, ground - height, 3, 2, cap)
    elif kind == "stalagmite":
        for y in range(ground - 26, ground + 1):
            half = (y - (ground - 26)) * 5 // 26 + 1
            for x in range(13 - half, 14 + half):
                put(x, y, rgb(0xa89a86) if x < 13 else rgb(0x82766a))
    elif kind == "rubble":
        for cx, cy, rx in ((7, ground - 2, 3), (13, ground - 3, 4), (20, ground - 2, 3), (16, ground - 5, 2)):
            blob(cx, cy, rx, rx * 0.7, rgb(0x85878c))
            put(cx - 1, cy - 1, rgb(0xa4a6ab))
    elif kind == "bone_pile":
        blob(13.5, ground - 3, 8, 3, rgb(0xd8d0b8))
        for x0, y0, x1 in ((6, ground - 6, 14), (12, ground - 8, 21), (8, ground - 10, 16)):
            for x in range(x0, x1):
                put(x, y0 + (x - x0) // 4, rgb(0xeae2cc))
        blob(18, ground - 7, 2.5, 2.5, rgb(0xeae2cc))
        put(17, ground - 7, rgb(0x3a3430))
        put(19, ground - 7, rgb(0x3a3430))
    elif kind == "cobweb":
        silk = rgb(0xd8dce0, 200)
        for k in range(0, 22):
            put(3 + k, 3 + k, silk)
            put(24 - k, 3 + k, silk)
            put(13, 3 + k, silk)
        for radius in (3, 6, 9):
            for x in range(13 - radius, 14 + radius):
                put(x, 14 - radius, silk)
                put(x, 14 + radius, silk)
    else:
        raise ValueError("no drawing for plant " + kind)
    for x in range(HEX_W):
        for y in range(WALL_FH):
            if image[y][x] is None:
                for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
                    nx, ny = x + dx, y + dy
                    if 0 <= nx < HEX_W and 0 <= ny < WALL_FH and image[ny][nx] not in (None, ITEM_OUTLINE):
                        image[y][x] = ITEM_OUTLINE
                        break
    return image


PLANT_SPRITES = ["wheat_sprout", "wheat_young", "wheat_ripe", "apple_sapling", "apple_tree"]
# Tiles that abilities raise for a while, drawn like plants.
RAISED_TILE_SPRITES = ["stone_spike", "thorn_briar"]
# Scenery that world generation places on the ground, drawn like plants.
SCENERY_SPRITES = ["tree", "pine_tree", "bush", "flowers", "boulder", "mushrooms", "stalagmite", "rubble",
                   "bone_pile", "cobweb"]


def plant_sheet(kind):
    sheet = Sheet(6, 1, HEX_W, WALL_FH)
    image = plant_pixels(kind)
    for column in range(6):
        for y in range(WALL_FH):
            for x in range(HEX_W):
                if image[y][x] is not None:
                    sheet.put(column, 0, x, y, image[y][x])
    return sheet


# --------------------------------------------------------------------------
# Effect animations: a row of frames of ITEM_W x ITEM_H, played in order.

EFFECT_FRAMES = 4


def effect_sheet(kind):
    sheet = Sheet(EFFECT_FRAMES, 1, ITEM_W, ITEM_H, centered=True)
    for frame in range(EFFECT_FRAMES):
        c = Canvas()
        if kind == "white_clink":
            reach = 2 + 2 * frame
            white = rgb(0xffffff) if frame < 2 else rgb(0xd8e0ff)
            c.line(10 - reach, 10, 10 + reach, 10, white)
            c.line(10, 10 - reach, 10, 10 + reach, white)
            if frame > 0:
                c.line(10 - reach // 2, 10 - reach // 2, 10 + reach // 2, 10 + reach // 2, white)
                c.line(10 - reach // 2, 10 + reach // 2, 10 + reach // 2, 10 - reach // 2, white)
        elif kind == "dust_puff":
            dust = [rgb(0xc8b89a), rgb(0xb0a080), rgb(0x98886a), rgb(0x807058)][frame]
            for cx, cy in ((7, 12), (13, 12), (10, 9)):
                c.disc(cx + (cx - 10) * frame // 2, cy - frame, 2 + frame, 2 + frame // 2, dust)
        elif kind == "fire_warning":
            glow = [rgb(0x8a2a10), rgb(0xb0401a), rgb(0xd05a20), rgb(0xb0401a)][frame]
            for cx, cy in ((6, 13), (10, 14), (14, 13), (8, 11), (12, 11)):
                c.disc(cx, cy, 1, 1, glow)
        elif kind == "fire_burst":
            outer = [rgb(0xf0a020), rgb(0xe07018), rgb(0xc04810), rgb(0x803010)][frame]
            inner = [rgb(0xfff0a0), rgb(0xffd050), rgb(0xf0a020), rgb(0xc06018)][frame]
            c.disc(10, 12 - frame, 4 + frame, 5 + frame, outer)
            c.disc(10, 13 - frame, 2 + frame // 2, 3 + frame // 2, inner)
        elif kind == "venom_bolt":
            venom = [rgb(0x9ae040), rgb(0x7ac030), rgb(0x9ae040), rgb(0xb8f060)][frame]
            c.disc(10, 10, 3, 2, venom)
            c.line(4 - frame % 2, 10, 7, 10, rgb(0x5a9a20))
            c.dot(11, 9, rgb(0xe8ffc0))
        elif kind == "venom_splash":
            venom = [rgb(0xa8e848), rgb(0x8ad038), rgb(0x6ab028), rgb(0x4a9020)][frame]
            for dx, dy in ((-1, -1), (1, -1), (-1, 1), (1, 1), (0, -1), (0, 1)):
                c.disc(10 + dx * (2 + 2 * frame), 10 + dy * (1 + frame), 2 - frame // 2, 1 + (frame < 2), venom)
        elif kind == "life_orb":
            glow = [rgb(0xe04050), rgb(0xf06070), rgb(0xe04050), rgb(0xc83040)][frame]
            c.disc(10, 10, 3 + frame % 2, 3 + frame % 2, glow)
            c.disc(10, 9, 1, 1, rgb(0xffd0d8))
        else:
            raise ValueError("no drawing for effect " + kind)
        sheet.blit(frame, 0, c.pixels)
    return sheet


EFFECT_SPRITES = ["white_clink", "dust_puff", "fire_warning", "fire_burst", "venom_bolt", "venom_splash", "life_orb"]


def item_sheet(kind):
    sheet = Sheet(1, 1, ITEM_W, ITEM_H, centered=True)
    sheet.blit(0, 0, draw_item(kind))
    return sheet


# --------------------------------------------------------------------------
# The status icon of the skill-level dice bonuses: a gold upward arrow on a
# dark round badge.

def level_icon():
    size = 16
    sheet = Sheet(1, 1, size, size)
    badge, rim, gold, light = rgb(0x2a2438), rgb(0x141014), rgb(0xd8a830), rgb(0xf4dc78)
    for y in range(size):
        for x in range(size):
            d = (x - 7.5) ** 2 + (y - 7.5) ** 2
            if d <= 7.5 ** 2:
                sheet.put(0, 0, x, y, rim if d > 6.5 ** 2 else badge)
    for y in range(3, 13):
        half = min(y - 3, 4) if y < 8 else 1
        for x in range(8 - half - 1, 8 + half + 1):
            sheet.put(0, 0, x, y, light if x < 8 else gold)
    return sheet


# --------------------------------------------------------------------------
# The cathedral's catacombs: the dark brick wall and the catacomb furniture.

def dark_brick_texture(x, y, top):
    if top:
        if (y + 1) % 6 == 0 or (x + (4 if (y // 6) % 2 else 0)) % 8 == 0:
            return rgb(0x262228)
        return None
    if y % 4 == 0 or (x + (4 if (y // 4) % 2 else 0)) % 8 == 0:
        return rgb(0x19161a)
    return None


def draw_catacomb_item(kind):
    c = Canvas()
    dark_stone, pale_stone, moss = rgb(0x4a4650), rgb(0xa8a4a0), rgb(0x5a6a3a)
    if kind == "cathedral_altar":
        c.rect(2, 9, 17, 17, rgb(0x2a2630))
        c.rect(1, 7, 18, 9, rgb(0x3c3844))
        c.rect(9, 2, 10, 7, rgb(0xd8b040))
        c.rect(7, 4, 12, 5, rgb(0xd8b040))
    elif kind == "summoning_altar":
        c.rect(4, 9, 15, 16, dark_stone)
        c.rect(3, 7, 16, 9, rgb(0x5e5866))
        for x, y in ((5, 12), (9, 11), (13, 12), (7, 14), (11, 14)):
            c.dot(x, y, rgb(0xc040e0))
        c.disc(9.5, 4, 2, 2, rgb(0xa030d0))
    elif kind in ("grave", "old_grave"):
        earth = rgb(0x6a4a2e) if kind == "grave" else rgb(0x5a5040)
        stone = pale_stone if kind == "grave" else rgb(0x7a7670)
        c.disc(10, 14, 8, 3, earth)
        c.rect(7, 3, 12, 12, stone)
        c.disc(9.5, 3, 2.5, 2, stone)
        if kind == "grave":
            c.line(9, 5, 9, 9, rgb(0x5a5650))
            c.line(8, 6, 11, 6, rgb(0x5a5650))
        else:
            c.dot(8, 8, moss)
            c.dot(11, 5, moss)
            c.line(7, 12, 12, 10, rgb(0x4a4640))
    elif kind == "stone_coffin":
        c.rect(2, 8, 17, 15, rgb(0x6e6a70))
        c.rect(2, 6, 17, 8, rgb(0x8a868c))
        c.line(9, 9, 9, 13, rgb(0x4a4650))
        c.line(7, 10, 11, 10, rgb(0x4a4650))
    elif kind == "table":
        c.rect(2, 7, 17, 9, WOOD)
        c.rect(3, 10, 4, 16, WOOD)
        c.rect(15, 10, 16, 16, WOOD)
    elif kind == "crate":
        c.rect(4, 6, 15, 16, rgb(0xa07a48))
        c.line(4, 6, 15, 16, rgb(0x7a5a30))
        c.line(4, 16, 15, 6, rgb(0x7a5a30))
        c.rect(4, 6, 15, 6, rgb(0x7a5a30))
    elif kind == "writting_desk":
        c.rect(2, 8, 17, 10, rgb(0x6a4424))
        c.rect(3, 11, 4, 16, rgb(0x6a4424))
        c.rect(15, 11, 16, 16, rgb(0x6a4424))
        c.rect(6, 6, 11, 7, rgb(0xf0e8d0))
        c.line(13, 3, 14, 7, rgb(0xe8e8f0))
    elif kind == "alpaca_rune":
        c.disc(10, 11, 7, 6, pale_stone)
        c.disc(9, 12, 3, 2, rgb(0xe8d8b8))
        c.line(12, 11, 13, 7, rgb(0xe8d8b8))
        c.dot(13, 6, rgb(0x3a3430))
    elif kind == "sporesorcery_tome":
        c.rect(5, 5, 14, 15, rgb(0x3a5a3a))
        c.rect(5, 5, 6, 15, rgb(0x2a402a))
        for x, y in ((9, 8), (12, 10), (10, 12)):
            c.dot(x, y, rgb(0xd8e0a0))
    elif kind == "white_mushroom":
        c.rect(9, 10, 10, 16, rgb(0xf0ece0))
        c.disc(9.5, 9, 5, 3, rgb(0xe8e4dc))
        c.dot(8, 8, rgb(0xffffff))
    else:
        raise ValueError("no drawing for catacomb item " + kind)
    return c.outlined()


CATACOMB_ITEM_SPRITES = ["cathedral_altar", "summoning_altar", "grave", "old_grave", "stone_coffin", "table",
                         "crate", "writting_desk", "alpaca_rune", "sporesorcery_tome", "white_mushroom"]


def catacomb_sprites(folder, outlines):
    """Writes the catacombs' sheets; adds the dark wall's outline to the wall outlines."""
    written = []
    dark_wall = block_pixels(rgb(0x48424c), rgb(0x36313a), rgb(0x0e0c10), dark_brick_texture)
    written.append(wall_sheet(dark_wall).save(folder, "dark_wall.png"))
    written.append(wall_sheet(outline_of(dark_wall, rgb(0x141014))).save(folder, "dark_wall_outline.png"))
    outlines.append(("dark_wall.png", "dark_wall_outline.png"))
    for kind in CATACOMB_ITEM_SPRITES:
        sheet = Sheet(1, 1, ITEM_W, ITEM_H, centered=True)
        sheet.blit(0, 0, draw_catacomb_item(kind))
        written.append(sheet.save(folder, kind + ".png"))
    return written
# The start village: gravel roads, red brick walls with glass windows, red
# roof tiles and the fountain in the middle of the village.

def gravel_detail(x, y, variant):
    n = noise(x + variant * 7, y, 21)
    if n < 18:
        return rgb(0x7c766c)
    if n > 82:
        return rgb(0xc2bcae)
    return None


def red_brick_texture(x, y, top):
    if top:
        if (y + 1) % 6 == 0 or (x + (4 if (y // 6) % 2 else 0)) % 8 == 0:
            return rgb(0x7a3024)
        return None
    if y % 4 == 0 or (x + (4 if (y // 4) % 2 else 0)) % 8 == 0:
        return rgb(0x5a2018)
    return None


def glass_window_pixels():
    """A red brick block whose front face holds a framed pane of glass."""
    image = block_pixels(rgb(0xa8483a), rgb(0x8c3a2e), rgb(0x2a1410), red_brick_texture)
    frame, glass, glint = rgb(0x5a3c1e), rgb(0x9cc8e0), rgb(0xe8f4fc)
    for x in range(7, 21):
        bottom = lower_edge(x)
        for y in range(bottom + 1, bottom + 8):
            edge = x in (7, 20) or y in (bottom + 1, bottom + 7) or x == 14
            image[y][x] = frame if edge else (glint if (x + y) % 7 == 0 else glass)
    return image


def roof_detail(x, y, variant):
    if (y + variant) % 4 == 0:
        return rgb(0x7e2a1c)
    if (x + (3 if (y // 4) % 2 else 0)) % 6 == 0:
        return rgb(0x8e3222)
    return None


def draw_water_fountain():
    c = Canvas()
    stone, dark, water, foam = rgb(0x9a9a9e), rgb(0x6e6e74), rgb(0x3f86c8), rgb(0xd4ecfa)
    c.disc(10, 14, 8, 4, dark)
    c.disc(10, 13, 8, 4, stone)
    c.disc(10, 13, 6, 3, water)
    c.rect(9, 5, 11, 12, stone)
    c.disc(10, 5, 3, 1, stone)
    c.dot(10, 3, foam)
    c.dot(8, 4, foam)
    c.dot(12, 4, foam)
    c.dot(7, 12, foam)
    c.dot(13, 13, foam)
    return c.outlined()


def village_sprites(folder, written, outlines):
    """Writes the village's sheets; the wall-like ones also get an outline,
    listed for walls.txt."""
    written.append(full_tile(rgb(0xa49e92), rgb(0x857f74), gravel_detail, 21).save(folder, "gravel.png"))
    written.append(full_tile(rgb(0xb03a28), rgb(0x8a2c1e), roof_detail, 22).save(folder, "roof_red_tile.png"))
    walls = [
        ("red_brick_wall.png", block_pixels(rgb(0xa8483a), rgb(0x8c3a2e), rgb(0x2a1410), red_brick_texture)),
        ("glass_window.png", glass_window_pixels()),
    ]
    for name, image in walls:
        written.append(wall_sheet(image).save(folder, name))
        outline_name = name.replace(".png", "_outline.png")
        written.append(wall_sheet(outline_of(image, rgb(0x141014))).save(folder, outline_name))
        outlines.append((name, outline_name))
    fountain = Sheet(1, 1, ITEM_W, ITEM_H, centered=True)
    fountain.blit(0, 0, draw_water_fountain())
    written.append(fountain.save(folder, "water_fountain.png"))


# --------------------------------------------------------------------------
# Window icons: plain RGBA images (no sheet markers) of one marsh column, a
# hexagonal tile of grass over earth with a pool and two bulrushes, drawn from
# its geometry at every size so that the small icons stay sharp.

ICON_SIZES = (16, 32, 48, 64, 128)


def icon_sample(x, y, rim):
    """The colour of the icon at (x, y), both 0..1 from the top left, or None
    outside the column; rim is the outline width in the same units."""
    cx, cy, a, squash, depth = 0.5, 0.40, 0.46, 0.55, 0.24

    def half_height(dx):
        if abs(dx) > a:
            return None
        return squash * min(math.sqrt(3) / 2 * a, math.sqrt(3) * (a - abs(dx)))

    def inside(px, py):
        h = half_height(px - cx)
        return h is not None and cy - h <= py <= cy + h + depth

    def stalk(px, py, x0, top, head):
        if abs(px - x0) > 0.022 or not (top <= py <= cy + 0.04):
            return None
        return rgb(0x6e4a26) if py <= top + head else rgb(0x4a7a2a)

    for x0, top in ((cx - 0.20, 0.06), (cx - 0.09, 0.14)):
        reed = stalk(x, y, x0, top, 0.13)
        if reed is not None:
            return reed
    if not inside(x, y):
        return None
    if not all(inside(x + ox, y + oy) for ox, oy in ((rim, 0), (-rim, 0), (0, rim), (0, -rim))):
        return rgb(0x1f1a14)
    h = half_height(x - cx)
    if y > cy + h:
        # The two visible sides, the left one in shadow.
        return rgb(0x6a482c) if x < cx else rgb(0x7a5434)
    if ((x - cx - 0.11) / 0.17) ** 2 + ((y - cy - 0.03) / 0.075) ** 2 <= 1:
        return rgb(0x3f86c8)
    return rgb(0x5e9c36)


def icon_pixels(size, samples=4):
    """The icon at one size, each pixel the average of samples x samples points."""
    rows = []
    for py in range(size):
        row = []
        for px in range(size):
            total = [0.0, 0.0, 0.0, 0.0]
            for sy in range(samples):
                for sx in range(samples):
                    color = icon_sample((px + (sx + 0.5) / samples) / size,
                                        (py + (sy + 0.5) / samples) / size, 1.2 / size)
                    if color is not None:
                        for i in range(3):
                            total[i] += color[i]
                        total[3] += 1
            if total[3] == 0:
                row.append(TRANSPARENT)
            else:
                coverage = total[3] / (samples * samples)
                row.append(tuple(int(round(total[i] / total[3])) for i in range(3)) +
                           (int(round(255 * coverage)),))
        rows.append(row)
    return rows


def window_icons(folder):
    os.makedirs(folder, exist_ok=True)
    written = []
    for size in ICON_SIZES:
        name = "icon_%d.png" % size
        write_png(os.path.join(folder, name), icon_pixels(size))
        written.append(name)
    return written


# --------------------------------------------------------------------------
# Interface and overlay sheets: the window skin and its buttons, the empty
# equipment slots, the overlays drawn on a tile's top face (shade, borders,
# highlights, selection marks) and the title screen's background.

SKIN_CORNER, SKIN_MIDDLE = 6, 8


def skin_pixel(x, y, size):
    """One pixel of a size x size window picture: a dark rim, a wooden frame,
    an inner line and a dark, faintly grained fill."""
    d = min(x, y, size - 1 - x, size - 1 - y)
    if d == 0:
        return rgb(0x1c1612)
    if d <= 2:
        return rgb(0xa88a5c) if d == 1 else rgb(0x7e6444)
    if d == 3:
        return rgb(0x2a211a)
    return rgb(0x3e342a) if (x + 2 * y) % 7 else rgb(0x453a2f)


def menu_skin_sheet():
    """Nine pieces cut from a window picture, each a solid rectangle set apart
    from the others and from the frame's edge by transparent pixels: the
    renderer finds them by flood fill from the middle pixel, then by walking
    down, right, up, up, left, left, down, down."""
    c, m = SKIN_CORNER, SKIN_MIDDLE
    size = 2 * c + m
    frame = 1 + c + 1 + m + 1 + c + 1
    sheet = Sheet(1, 1, frame, frame)
    # picture spans (start, length) and where each goes in the frame
    spans = [(0, c, 1), (c, m, 1 + c + 1), (c + m, c, 1 + c + 1 + m + 1)]
    for sx, w, fx in spans:
        for sy, h, fy in spans:
            for y in range(h):
                for x in range(w):
                    sheet.put(0, 0, fx + x, fy + y, skin_pixel(sx + x, sy + y, size))
    return sheet


BUTTON_W = 16


def button_sheet(symbol, frames=4):
    """A square button in its states, one frame column each: normal,
    focused, hovered, pressed (the arrow buttons have no focused state)."""
    states = ["normal", "focused", "hovered", "pressed"] if frames == 4 else ["normal", "hovered", "pressed"]
    sheet = Sheet(len(states), 1, BUTTON_W, BUTTON_W)
    faces = {"normal": rgb(0x6a5238), "focused": rgb(0x7e6444), "hovered": rgb(0x9a7a52), "pressed": rgb(0x4a3826)}
    for column, state in enumerate(states):
        face = faces[state]
        for y in range(BUTTON_W):
            for x in range(BUTTON_W):
                corner = (x in (0, BUTTON_W - 1)) and (y in (0, BUTTON_W - 1))
                if corner:
                    continue
                edge = x in (0, BUTTON_W - 1) or y in (0, BUTTON_W - 1)
                color = rgb(0x1c1612) if edge else face
                if not edge and (y == 1 or x == 1) and state != "pressed":
                    color = mix(face, (255, 255, 255), 0.25)
                sheet.put(column, 0, x, y, color)
        ink = rgb(0xf0e6d0)
        shift = 1 if state == "pressed" else 0
        for x, y in symbol:
            sheet.put(column, 0, x + shift, y + shift, ink)
    return sheet


def x_symbol():
    return [(4 + i, 4 + i) for i in range(8)] + [(4 + i, 11 - i) for i in range(8)] + \
           [(5 + i, 4 + i) for i in range(7)] + [(4 + i, 10 - i) for i in range(7)]


def triangle_symbol(pointing):
    """A filled triangle of height 5 pointing up, down, left or right."""
    points = []
    for i in range(5):
        for j in range(-i, i + 1):
            if pointing == "up":
                points.append((7 + j, 5 + i))
            elif pointing == "down":
                points.append((7 + j, 10 - i))
            elif pointing == "left":
                points.append((5 + i, 7 + j))
            else:
                points.append((10 - i, 7 + j))
    return points


def grip_symbol():
    return [(x, y) for y in (5, 7, 9) for x in range(4, 11)]


# Empty equipment slots: a faint silhouette of what the slot holds.
SLOT_SHAPES = {
    "feet": ["..........", "..........", "..oo......", "..oo......", "..oo......", "..ooo.....", "..ooooo...",
             "..oooooo..", ".........."],
    "legs": ["..oooooo..", "..oooooo..", "..ooo.oo..", "..oo..oo..", "..oo..oo..", "..oo..oo..", "..oo..oo..",
             "..oo..oo..", ".ooo..ooo."],
    "torso": ["..oo..oo..", ".oooooooo.", "oooooooooo", "oo.oooo.oo", "oo.oooo.oo", "...oooo...", "...oooo...",
              "...oooo...", "...oooo..."],
    "head": ["...oooo...", "..oooooo..", ".oooooooo.", ".oooooooo.", ".oo....oo.", ".oo....oo.", ".oo....oo.",
             "..........", ".........."],
    "hand": ["....o.....", "...ooo.o..", "...oooooo.", ".o.oooooo.", ".ooooooooo", "..oooooooo", "...ooooooo",
             "....ooooo.", "....ooooo."],
    "accessory": ["..........", "...oooo...", "..o....o..", ".o......o.", ".o......o.", ".o......o.", "..o....o..",
                  "...oooo...", ".........."],
    "generic": ["...oooo...", "....oo....", "..oooooo..", ".oooooooo.", ".oooooooo.", ".oooooooo.", ".oooooooo.",
                "..oooooo..", ".........."],
}


def slot_sheet(kind):
    sheet = Sheet(1, 1, ITEM_W, ITEM_H, centered=True)
    shade = rgb(0x8a7a62, 110)
    for y, line in enumerate(SLOT_SHAPES[kind]):
        for x, ch in enumerate(line):
            if ch == "o":
                for sy in range(2):
                    for sx in range(2):
                        sheet.put(0, 0, 0 + 2 * x + sx, 1 + 2 * y + sy, shade)
    return sheet


def hex_angle(x, y):
    """Angle in degrees (counter-clockwise, 0 to the right, y up on screen)
    of a top-face pixel seen from the hexagon's centre."""
    return math.degrees(math.atan2((HEX_H - 1) / 2 - y, x - (HEX_W - 1) / 2)) % 360


# The screen sides of a hexagon, in frame-column order: 0 towards the viewer
# (the bottom edge), then counter-clockwise: down-right, up-right, top,
# up-left, down-left. Each side spans 60 degrees around its middle.
SIDE_MIDDLE_ANGLES = [270, 330, 30, 90, 150, 210]


def screen_side(x, y):
    angle = hex_angle(x, y)
    return min(range(6), key=lambda s: min(abs(angle - SIDE_MIDDLE_ANGLES[s]), 360 - abs(angle - SIDE_MIDDLE_ANGLES[s])))


def top_face_sheet(columns, pixel):
    """A sheet of top-face overlays, 28 x 24 like a tile's top face; pixel(column, x, y)
    gives a colour or None."""
    sheet = Sheet(columns, 1, HEX_W, HEX_H)
    for column in range(columns):
        for y in range(HEX_H):
            for x in range(HEX_W):
                if in_hex(x, y):
                    sheet.put(column, 0, x, y, pixel(column, x, y))
    return sheet


def rim(x, y, width):
    """Within width pixels of the top face's outline."""
    return any(not in_hex(x + dx, y + dy) for dx in range(-width, width + 1) for dy in range(-width, width + 1)
               if abs(dx) + abs(dy) <= width)


def interface_sprites(folder, written):
    written.append(menu_skin_sheet().save(folder, "menu_skin.png"))
    written.append(button_sheet(x_symbol()).save(folder, "menu_x_button.png"))
    written.append(button_sheet(triangle_symbol("up")).save(folder, "menu_scroll_up_button.png"))
    written.append(button_sheet(triangle_symbol("down")).save(folder, "menu_scroll_down_button.png"))
    written.append(button_sheet(grip_symbol()).save(folder, "menu_scroll_drag_button.png"))
    written.append(button_sheet(triangle_symbol("left"), frames=3).save(folder, "menu_arrow_left.png"))
    written.append(button_sheet(triangle_symbol("right"), frames=3).save(folder, "menu_arrow_right.png"))
    for kind in SLOT_SHAPES:
        written.append(slot_sheet(kind).save(folder, "slot_" + kind + ".png"))

    # The shade over a top face that has a tile right above it.
    written.append(top_face_sheet(1, lambda c, x, y: (0, 0, 0, 96)).save(folder, "tile_shade.png"))
    # One edge line per screen side, drawn where the neighbour there is open.
    written.append(top_face_sheet(6, lambda c, x, y: rgb(0x141010, 150)
                                  if hex_edge(x, y) and screen_side(x, y) == c else None)
                   .save(folder, "tile_borders.png"))
    # The top face under the mouse: a bright rim and a light wash.
    written.append(top_face_sheet(1, lambda c, x, y: rgb(0xfff4c0, 230) if rim(x, y, 1) else rgb(0xfff4c0, 48))
                   .save(folder, "tile_highlight.png"))
    # A side face under the mouse: the band along that side of the face.
    written.append(top_face_sheet(6, lambda c, x, y: rgb(0xfff4c0, 140)
                                  if rim(x, y, 3) and screen_side(x, y) == c else None)
                   .save(folder, "face_selections.png"))
    # The selected creature's and the target's marks on their tile.
    written.append(top_face_sheet(1, lambda c, x, y: rgb(0x78e070, 220) if rim(x, y, 1) else None)
                   .save(folder, "select_highlight.png"))
    written.append(top_face_sheet(1, lambda c, x, y: rgb(0xe04030, 230) if rim(x, y, 1)
                                  else (rgb(0xe04030, 200) if rim(x, y, 3) and not rim(x, y, 2) and (x + y) % 4 < 2
                                        else None))
                   .save(folder, "target_highlight.png"))
    # The title screen tiles the window with these hexagons, by column parity.
    title = Sheet(2, 1, HEX_W, HEX_H)
    for variant in range(2):
        for y in range(HEX_H):
            for x in range(HEX_W):
                n = noise(x, y, 41 + variant)
                color = rgb(0x2c3a24) if n < 30 else (rgb(0x24301e) if n < 60 else rgb(0x34452a))
                if hex_edge(x, y):
                    color = rgb(0x1a2214)
                if in_hex(x, y):
                    title.put(variant, 0, x, y, color)
    written.append(title.save(folder, "title_background.png"))


# --------------------------------------------------------------------------
# Wall connection masks: laid over a wall outline sheet pixel for pixel, each
# removes the outline towards one connection when that neighbour is a piece
# of the same wall. Connection 0 is the tile above, 1 to 6 the screen sides 0
# to 5 (0 towards the viewer, then counter-clockwise), 7 the tile below. A
# corner between two sides is marked red in both masks: red pixels go only
# when two present connections mark them. The masks carry the sheet's
# markers, so they load as sheets of their own like every image here.

WALL_MASK_KEYS = ["MASK_TOP"] + ["MASK_DIR_%d" % (i + 1) for i in range(6)] + ["MASK_BOT"]
WALL_MASK_FILES = ["wall_mask_top.png"] + ["wall_mask_dir_%d.png" % (i + 1) for i in range(6)] + \
                  ["wall_mask_bottom.png"]
MASK_REMOVE = rgb(0x000000)


def wall_outline_part(x, y):
    """Which connection an outline pixel of a full block belongs to: the
    top rim (0), a side (1 to 6, or two sides at a corner) or the bottom (7)."""
    parts = set()
    if y <= 11:
        parts.add(0)
    if y >= lower_edge(x) + 8:
        parts.add(7)
    angle = hex_angle(x, min(y, max(11.5, y - 8)))
    for side, middle in enumerate(SIDE_MIDDLE_ANGLES):
        distance = min(abs(angle - middle), 360 - abs(angle - middle))
        if distance <= 38:  # 30 degrees and a little: the corners fall in both
            parts.add(side + 1)
    return parts


def wall_mask_sheet(connection):
    outline = outline_of(block_pixels(rgb(0x808080), rgb(0x808080), rgb(0x000000)), rgb(0x000000))
    frame = [[None] * HEX_W for _ in range(WALL_FH)]
    for y in range(WALL_FH):
        for x in range(HEX_W):
            if outline[y][x] is None:
                continue
            parts = wall_outline_part(x, y)
            if connection not in parts:
                continue
            sides = [p for p in parts if 1 <= p <= 6]
            frame[y][x] = RED if connection in sides and len(sides) > 1 else MASK_REMOVE
    return wall_sheet(frame)


def wall_mask_sprites(folder, written, outlines):
    """Writes the eight masks and wall_masks.txt, which gives them to every
    wall outline sheet."""
    for connection, name in enumerate(WALL_MASK_FILES):
        written.append(wall_mask_sheet(connection).save(folder, name))
    lines = ["# Connection masks of the wall outlines: each removes the outline towards a",
             "# neighbour that is a piece of the same wall.", ""]
    for _, outline in outlines:
        lines += [outline, "{"] + ["    %s: %s" % (key, name) for key, name in zip(WALL_MASK_KEYS, WALL_MASK_FILES)]
        lines += ["}", ""]
    with open(os.path.join(folder, "wall_masks.txt"), "w") as f:
        f.write("\n".join(lines))
    written.append("wall_masks.txt")


def config_text(entries):
    lines = ["# Outlines of the wall-like sheets: drawn over the wall, cut where it meets its own kind.", ""]
    for image, outline in entries:
        lines += [image, "{", "    OUTLINE: " + outline, "}", ""]
    return "\n".join(lines)


def main():
    root = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog="The window icons go to the folder \"icons\" beside the output folder.")
    parser.add_argument("folder", nargs="?", default=os.path.join(root, "data", "graphics"),
                        help="where the sheets go (default: data/graphics of this tree)")
    folder = parser.parse_args().folder
    os.makedirs(folder, exist_ok=True)
    written = []

    written.append(invalid_sheet().save(folder, "invalid.png"))
    # The image of attacks that show nothing in flight: one empty frame.
    written.append(Sheet(1, 1, ITEM_W, ITEM_H, centered=True).save(folder, "none.png"))
    written.append(tile_mask(False).save(folder, "tile_mask.png"))
    written.append(tile_mask(True).save(folder, "tile_top_mask.png"))

    earth = rgb(0x7a5434)
    written.append(full_tile(rgb(0x5e9c36), earth, grass_detail, 1, earth_side, lip=rgb(0x4a7a2a))
                   .save(folder, "grass.png"))
    written.append(full_tile(rgb(0x8b6240), earth, dirt_detail, 2, earth_side).save(folder, "dirt.png"))
    written.append(full_tile(rgb(0x8a8c92), rgb(0x6c6e73), stone_detail, 3, stone_side).save(folder, "stone.png"))
    written.append(full_tile(rgb(0x3f86c8), rgb(0x2d6496), water_detail(4), 4).save(folder, "water.png"))
    written.append(full_tile(rgb(0x1f5a9e), rgb(0x173f70), water_detail(9), 9).save(folder, "ocean.png"))
    written.append(full_tile(rgb(0xa8784a), rgb(0x7a5230),
                             lambda x, y, v: rgb(0x6e4a26) if (x + v * 2) % 6 == 0 else
                             (rgb(0xb88a58) if noise(x, y, 8) < 25 else None), 5).save(folder, "floor.png"))
    # Debug markers the waypoint generator can write into the terrain.
    written.append(full_tile(rgb(0x3a2614), earth,
                             lambda x, y, v: rgb(0x120a04) if in_hex(x * 2 - 20, y * 2 - 6) else None, 10)
                   .save(folder, "hole_dirt.png"))
    written.append(full_tile(rgb(0xf0d020), rgb(0xb09010), dirt_detail, 11).save(folder, "yellow_marker.png"))
    written.append(full_tile(rgb(0xb0402c), earth, dirt_detail, 12, earth_side).save(folder, "red_dirt.png"))

    walls = [
        ("wall.png", block_pixels(rgb(0x9c9186), rgb(0x7d7368), rgb(0x2a2420), brick_texture)),
        ("door_closed.png", door_closed_pixels()),
        ("door_open.png", door_open_pixels()),
        ("scaffolding.png", scaffolding_pixels()),
    ]
    outlines = []
    for name, image in walls:
        written.append(wall_sheet(image).save(folder, name))
        outline_name = name.replace(".png", "_outline.png")
        written.append(wall_sheet(outline_of(image, rgb(0x141014))).save(folder, outline_name))
        outlines.append((name, outline_name))
    written += catacomb_sprites(folder, outlines)
    village_sprites(folder, written, outlines)
    with open(os.path.join(folder, "walls.txt"), "w") as f:
        f.write(config_text(outlines))
    written.append("walls.txt")
    wall_mask_sprites(folder, written, outlines)

    written.append(ladder_sheet().save(folder, "ladder.png"))

    written.append(level_icon().save(folder, "level_icon.png"))
    interface_sprites(folder, written)

    for creature in (HUMAN, GOBLIN, SKELETON, ALPACA, MAMA_LLAMA):
        written.append(creature.sheet().save(folder, creature.name + ".png"))
    lair_beast_sprites(folder, written)
    # The player's body in character creation: the human's frames under a
    # name of its own, so that its list of hair styles is not taken for the
    # second layers of every human the world makes.
    written.append(HUMAN.sheet().save(folder, "player_human.png"))
    for style in HUMAN_HAIR_STYLES:
        written.append(human_hair_sheet(style).save(folder, "human_hair_" + style + ".png"))

    for kind in ITEM_SPRITES + STATUS_ICONS:
        written.append(item_sheet(kind).save(folder, kind + ".png"))

    for kind in PLANT_SPRITES + RAISED_TILE_SPRITES + SCENERY_SPRITES:
        written.append(plant_sheet(kind).save(folder, kind + ".png"))

    for kind in EFFECT_SPRITES:
        written.append(effect_sheet(kind).save(folder, kind + ".png"))

    for name in sorted(written):
        print(os.path.join(folder, name))

    # The window icons live beside the graphics folder.
    icons = os.path.join(os.path.dirname(os.path.abspath(folder)), "icons")
    for name in window_icons(icons):
        print(os.path.join(icons, name))


if __name__ == "__main__":
    main()
