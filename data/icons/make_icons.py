#!/usr/bin/python3
"""Draws the icon resources of both deliverables into data/icons/*.ico.

Letters are drawn as polygons snapped to the pixel grid of each size (no font), at
8x and box-filtered down, so every size is drawn for itself and stays sharp at 16 px.
Run with Debian's python3-pil: /usr/bin/python3 data/icons/make_icons.py
"""
import io
import math
import os
import struct

from PIL import Image, ImageDraw

HERE = os.path.dirname(os.path.abspath(__file__))
SCALE = 8
SIZES = [16, 20, 24, 32, 40, 48]
LOGO_SIZES = SIZES + [64, 256]

WHITE = (255, 255, 255, 255)
DARK = (27, 27, 27, 255)
RED = (198, 40, 40, 255)
BLUE = (21, 101, 192, 255)
FLAG_RED = (218, 37, 29, 255)
GOLD = (255, 193, 7, 255)
YELLOW = (255, 221, 0, 255)
GREY = (128, 128, 128, 255)


class Canvas:
    """A size x size icon drawn at SCALE; coordinates are in target pixels."""

    def __init__(self, size):
        self.size = size
        self.image = Image.new("RGBA", (size * SCALE, size * SCALE), (0, 0, 0, 0))
        self.draw = ImageDraw.Draw(self.image)

    def px(self, value):
        return value * SCALE

    def polygon(self, points, colour):
        self.draw.polygon([(self.px(x), self.px(y)) for x, y in points], fill=colour)

    def rect(self, l, t, r, b, colour):
        self.draw.rectangle([self.px(l), self.px(t), self.px(r) - 1, self.px(b) - 1], fill=colour)

    def rounded(self, l, t, r, b, radius, colour, outline=None, width=0):
        self.draw.rounded_rectangle([self.px(l), self.px(t), self.px(r) - 1, self.px(b) - 1],
                                    radius=self.px(radius), fill=colour,
                                    outline=outline, width=self.px(width))

    def result(self):
        return self.image.reduce(SCALE)


def stroke(size):
    """Stroke width in whole pixels: 2 at 16 px, growing with the size."""
    return max(2, round(size * 0.14))


def letter_box(size, margin):
    m = max(1, round(size * margin))
    return m, m, size - m, size - m


def draw_v(c, box, colour):
    l, t, r, b = box
    w = stroke(c.size) * 1.15
    cx = (l + r) / 2
    # Inner notch height keeps the two strokes the same width along the diagonal.
    slope = (b - t) / ((r - l) / 2)
    inner = w * math.sqrt(1 + slope * slope) / 2
    c.polygon([(l, t), (l + w, t), (cx, b - inner), (r - w, t), (r, t), (cx + w / 2, b), (cx - w / 2, b)], colour)


def draw_e(c, box, colour):
    l, t, r, b = box
    w = stroke(c.size)
    l += round((r - l) * 0.12)
    r -= round((r - l) * 0.06)
    mid = round((t + b - w) / 2)
    c.rect(l, t, l + w, b, colour)
    c.rect(l, t, r, t + w, colour)
    c.rect(l, mid, r - round((r - l) * 0.12), mid + w, colour)
    c.rect(l, b - w, r, b, colour)


def draw_i(c, box, colour):
    l, t, r, b = box
    w = stroke(c.size)
    cx = round((l + r - w) / 2)
    c.rect(cx, t, cx + w, b, colour)


def draw_letter(c, v, box, colour):
    (draw_v if v else draw_e)(c, box, colour)


def star_points(cx, cy, outer, inner_ratio=0.45, points=5):
    result = []
    for i in range(points * 2):
        radius = outer if i % 2 == 0 else outer * inner_ratio
        angle = -math.pi / 2 + i * math.pi / points
        result.append((cx + radius * math.cos(angle), cy + radius * math.sin(angle)))
    return result


def corner_radius(size):
    return size * 0.22


# --- the icon styles ---------------------------------------------------------------

def plain_letter(size, v, light):
    """Keyboard style "sl": the letter alone, in the taskbar's contrast colour."""
    c = Canvas(size)
    draw_letter(c, v, letter_box(size, 0.1), DARK if light else WHITE)
    return c.result()


def star_letter(size, v, light):
    """Keyboard style "star": the letter with a small star at the top right."""
    c = Canvas(size)
    l, t, r, b = letter_box(size, 0.08)
    cut = round(size * 0.25)
    draw_letter(c, v, (l, t + cut, r - cut, b), DARK if light else WHITE)
    star = size * 0.22
    c.polygon(star_points(size - star - 0.5, star + 0.5, star), GOLD if v else GREY)
    return c.result()


def flag_letter(size, v, light):
    """Keyboard style "flag": the letter on a coloured plate with a theme outline."""
    c = Canvas(size)
    edge = max(1, round(size / 16))
    c.rounded(0, 0, size, size, corner_radius(size), FLAG_RED if v else BLUE,
              outline=DARK if light else WHITE, width=edge)
    draw_letter(c, v, letter_box(size, 0.2), YELLOW if v else WHITE)
    return c.result()


def letter_plate(size, v=True):
    """The text service's default keyboard-list icon: a white letter on a red square."""
    c = Canvas(size)
    c.rounded(0, 0, size, size, corner_radius(size), RED if v else BLUE)
    draw_letter(c, v, letter_box(size, 0.2), WHITE)
    return c.result()


def logo(size):
    """The program icon: a white V under an acute tone mark, on a red square."""
    c = Canvas(size)
    c.rounded(0, 0, size, size, corner_radius(size), RED)
    l, _, r, _ = letter_box(size, 0.16)
    _, t, _, b = letter_box(size, 0.1)
    accent_top = t
    accent_bottom = t + size * 0.16
    draw_v(c, (l, round(accent_bottom + size * 0.05), r, b), WHITE)
    w = max(1.6, size * 0.11)
    cx = (l + r) / 2 + size * 0.06
    c.polygon([(cx - w * 0.9, accent_bottom), (cx + w * 0.3, accent_top),
               (cx + w * 1.5, accent_top), (cx + w * 0.1, accent_bottom)], WHITE)
    return c.result()


def star_plate(size):
    c = Canvas(size)
    c.rounded(0, 0, size, size, corner_radius(size), RED)
    l, t, r, b = letter_box(size, 0.18)
    cut = round(size * 0.18)
    draw_v(c, (l, t + cut, r - cut, b), WHITE)
    star = size * 0.24
    c.polygon(star_points(size - star - 0.3, star + 0.3, star), GOLD)
    return c.result()


def national_flag(size):
    c = Canvas(size)
    top = round(size * 0.16)
    c.rounded(0, top, size, size - top, size * 0.12, FLAG_RED)
    c.polygon(star_points(size / 2, size / 2 + size * 0.03, size * 0.3, 0.4), YELLOW)
    return c.result()


def vi_text(size):
    c = Canvas(size)
    edge = max(1, round(size / 16))
    c.rounded(0, 0, size, size, corner_radius(size), WHITE, outline=GREY, width=edge)
    l, t, r, b = letter_box(size, 0.22)
    w = stroke(size)
    gap = max(1, round(size * 0.06))
    split = r - w - gap
    draw_v(c, (l - round(size * 0.04), t, split, b), DARK)
    draw_i(c, (r - w, t, r, b), DARK)
    return c.result()


# --- the .ico writer -----------------------------------------------------------------

def dib(image):
    """32-bit BGRA DIB with an all-zero AND mask, as icon resources hold it."""
    w, h = image.size
    header = struct.pack("<IiiHHIIiiII", 40, w, h * 2, 1, 32, 0, 0, 0, 0, 0, 0)
    pixels = image.load()
    rows = []
    for y in range(h - 1, -1, -1):
        row = bytearray()
        for x in range(w):
            r, g, b, a = pixels[x, y]
            row += bytes((b, g, r, a))
        rows.append(bytes(row))
    mask_row = ((w + 31) // 32) * 4
    return header + b"".join(rows) + bytes(mask_row * h)


def png(image):
    out = io.BytesIO()
    image.save(out, format="PNG", optimize=True)
    return out.getvalue()


def write_ico(name, images):
    blobs = [png(i) if i.size[0] >= 256 else dib(i) for i in images]
    offset = 6 + 16 * len(images)
    data = struct.pack("<HHH", 0, 1, len(images))
    for image, blob in zip(images, blobs):
        w = image.size[0]
        data += struct.pack("<BBBBHHII", w % 256, w % 256, 0, 0, 1, 32, len(blob), offset)
        offset += len(blob)
    data += b"".join(blobs)
    with open(os.path.join(HERE, name), "wb") as f:
        f.write(data)


# Ids, file names and drawings; icons.rc lists the same files under the same ids.
ICONS = [
    (1, "logo.ico", logo, LOGO_SIZES),
    (100, "sl_v_dark.ico", lambda s: plain_letter(s, True, False), SIZES),
    (101, "sl_v_light.ico", lambda s: plain_letter(s, True, True), SIZES),
    (102, "sl_e_dark.ico", lambda s: plain_letter(s, False, False), SIZES),
    (103, "sl_e_light.ico", lambda s: plain_letter(s, False, True), SIZES),
    (104, "star_v_dark.ico", lambda s: star_letter(s, True, False), SIZES),
    (105, "star_v_light.ico", lambda s: star_letter(s, True, True), SIZES),
    (106, "star_e_dark.ico", lambda s: star_letter(s, False, False), SIZES),
    (107, "star_e_light.ico", lambda s: star_letter(s, False, True), SIZES),
    (108, "flag_v_dark.ico", lambda s: flag_letter(s, True, False), SIZES),
    (109, "flag_v_light.ico", lambda s: flag_letter(s, True, True), SIZES),
    (110, "flag_e_dark.ico", lambda s: flag_letter(s, False, False), SIZES),
    (111, "flag_e_light.ico", lambda s: flag_letter(s, False, True), SIZES),
    (200, "tip_default.ico", letter_plate, SIZES),
    (201, "tip_star.ico", star_plate, SIZES),
    (202, "tip_flag.ico", national_flag, SIZES),
    (203, "tip_logo.ico", logo, SIZES),
    (204, "tip_vi.ico", vi_text, SIZES),
]


def main():
    for _, name, draw, sizes in ICONS:
        write_ico(name, [draw(s) for s in sizes])
    # A contact sheet of every icon at every size, to look at (not committed).
    sheet_sizes = [16, 20, 24, 32, 48]
    sheet = Image.new("RGBA", (sum(sheet_sizes) + 8 * len(sheet_sizes) + 8, len(ICONS) * 56 + 8), (128, 128, 128, 255))
    for row, (_, _, draw, _) in enumerate(ICONS):
        x = 8
        for s in sheet_sizes:
            for band, bg in enumerate([(32, 32, 32, 255), (243, 243, 243, 255)]):
                tile = Image.new("RGBA", (s, s), bg)
                tile.alpha_composite(draw(s))
                sheet.paste(tile, (x, 8 + row * 56 + band * 26 if s <= 24 else 8 + row * 56))
                if s > 24:
                    break
            x += s + 8
    sheet.save(os.environ.get("SLN_ICON_SHEET", "/tmp/selvarine-icons.png"))


if __name__ == "__main__":
    main()
