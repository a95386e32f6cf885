"""Shared drawing helpers of the launcher's picture generator: palette, fonts, anti-aliased shapes,
glows and wrapped bilingual text. Everything is drawn at SS times the final size and scaled down,
which gives clean edges without a vector renderer."""

import math
import os

from PIL import Image, ImageDraw, ImageFilter, ImageFont

SS = 4  # supersampling factor

# Dark operator palette: near-black blue surfaces, one accent (the launcher's select colour
# BFFF55), and two signal colours used only where they carry meaning (caution and fault).
BG0 = (7, 11, 20)
BG1 = (12, 19, 34)
PANEL = (16, 24, 41)
PANEL2 = (22, 33, 55)
PANEL3 = (30, 44, 72)
EDGE = (46, 63, 94)
EDGE_HI = (78, 100, 140)
TEXT = (236, 241, 250)
MUTED = (140, 156, 184)
DIM = (84, 98, 124)
ACCENT = (191, 255, 85)
ACCENT_DIM = (122, 168, 52)
ACCENT_DEEP = (36, 52, 18)
AMBER = (255, 192, 72)
RED = (255, 84, 84)

FONT_DIR = "/usr/share/fonts/truetype/nanum"
FONTS = {
    "head": "NanumSquareB.ttf",
    "head_light": "NanumSquareR.ttf",
    "body": "NanumBarunGothic.ttf",
    "body_bold": "NanumBarunGothicBold.ttf",
}

_font_cache = {}


def font(kind, size):
    """A Nanum font (Hangul-capable) at a final-pixel size; drawn at the supersampled scale."""
    key = (kind, size)
    if key not in _font_cache:
        _font_cache[key] = ImageFont.truetype(os.path.join(FONT_DIR, FONTS[kind]), size * SS)
    return _font_cache[key]


def rgba(color, alpha=255):
    return (color[0], color[1], color[2], alpha)


class Canvas:
    """A supersampled RGBA drawing surface; coordinates are given in final pixels."""

    def __init__(self, w, h, fill=(0, 0, 0, 0)):
        self.w, self.h = w, h
        self.img = Image.new("RGBA", (w * SS, h * SS), fill)

    def s(self, v):
        return int(round(v * SS))

    def box(self, x0, y0, x1, y1):
        return [self.s(x0), self.s(y0), self.s(x1) - 1, self.s(y1) - 1]

    def draw(self):
        return ImageDraw.Draw(self.img)

    def layer(self):
        return Image.new("RGBA", self.img.size, (0, 0, 0, 0))

    def paste(self, layer):
        self.img = Image.alpha_composite(self.img, layer)

    def rounded(self, x0, y0, x1, y1, r, fill=None, outline=None, width=0):
        layer = self.layer()
        ImageDraw.Draw(layer).rounded_rectangle(self.box(x0, y0, x1, y1), radius=self.s(r), fill=fill,
                                                outline=outline, width=self.s(width) if width else 0)
        self.paste(layer)

    def ellipse(self, x0, y0, x1, y1, fill=None, outline=None, width=0):
        layer = self.layer()
        ImageDraw.Draw(layer).ellipse(self.box(x0, y0, x1, y1), fill=fill, outline=outline,
                                      width=self.s(width) if width else 0)
        self.paste(layer)

    def circle(self, cx, cy, r, fill=None, outline=None, width=0):
        self.ellipse(cx - r, cy - r, cx + r, cy + r, fill=fill, outline=outline, width=width)

    def polygon(self, points, fill=None, outline=None, width=0):
        layer = self.layer()
        pts = [(self.s(x), self.s(y)) for x, y in points]
        d = ImageDraw.Draw(layer)
        if fill is not None:
            d.polygon(pts, fill=fill)
        if outline is not None and width:
            # Going round past the start gives the first corner a join as well.
            d.line(pts + pts[:2], fill=outline, width=self.s(width), joint="curve")
        self.paste(layer)

    def line(self, points, fill, width, rounded_ends=True):
        layer = self.layer()
        pts = [(self.s(x), self.s(y)) for x, y in points]
        d = ImageDraw.Draw(layer)
        d.line(pts, fill=fill, width=self.s(width), joint="curve")
        if rounded_ends:
            r = self.s(width) / 2
            for x, y in (pts[0], pts[-1]):
                d.ellipse([x - r, y - r, x + r, y + r], fill=fill)
        self.paste(layer)

    def arc(self, cx, cy, r, start, end, fill, width):
        """An arc of the circle (degrees clockwise from 3 o'clock, as PIL counts them)."""
        layer = self.layer()
        ImageDraw.Draw(layer).arc(self.box(cx - r, cy - r, cx + r, cy + r), start, end, fill=fill,
                                  width=self.s(width))
        self.paste(layer)

    def text(self, x, y, text, fnt, fill, anchor="mm", spacing=0):
        layer = self.layer()
        ImageDraw.Draw(layer).text((self.s(x), self.s(y)), text, font=fnt, fill=fill, anchor=anchor,
                                   spacing=self.s(spacing))
        self.paste(layer)

    def glow(self, draw_fn, radius, strength=1.0):
        """Draws a shape through draw_fn(layer_canvas) and adds a blurred copy under it."""
        shape = Canvas(self.w, self.h)
        draw_fn(shape)
        blurred = shape.img.filter(ImageFilter.GaussianBlur(self.s(radius)))
        if strength != 1.0:
            alpha = blurred.getchannel("A").point(lambda a: min(255, int(a * strength)))
            blurred.putalpha(alpha)
        self.paste(blurred)
        self.paste(shape.img)

    def vertical_gradient(self, x0, y0, x1, y1, top, bottom, r=0):
        """A rounded box filled with a vertical gradient between two RGBA colours."""
        grad = Image.new("RGBA", (1, 256))
        for i in range(256):
            t = i / 255
            grad.putpixel((0, i), tuple(int(round(top[k] + (bottom[k] - top[k]) * t)) for k in range(4)))
        bw, bh = self.s(x1) - self.s(x0), self.s(y1) - self.s(y0)
        grad = grad.resize((bw, bh), Image.BILINEAR)
        mask = Image.new("L", (bw, bh), 0)
        ImageDraw.Draw(mask).rounded_rectangle([0, 0, bw - 1, bh - 1], radius=self.s(r), fill=255)
        layer = self.layer()
        layer.paste(grad, (self.s(x0), self.s(y0)), mask)
        self.paste(layer)

    def save(self, path):
        out = self.img.resize((self.w, self.h), Image.LANCZOS)
        os.makedirs(os.path.dirname(path), exist_ok=True)
        out.save(path, optimize=True)
        return out


def text_width(text, fnt):
    return fnt.getlength(text) / SS


def wrap(text, fnt, max_width):
    """Word-wraps a line (Latin or Hangul, both break at blanks) to a width in final pixels."""
    words = text.split(" ")
    lines, current = [], ""
    for word in words:
        trial = word if not current else current + " " + word
        if text_width(trial, fnt) <= max_width or not current:
            current = trial
        else:
            lines.append(current)
            current = word
    if current:
        lines.append(current)
    return lines


def star_points(cx, cy, r_outer, r_inner, n=5, rotation=-90):
    pts = []
    for i in range(n * 2):
        r = r_outer if i % 2 == 0 else r_inner
        a = math.radians(rotation + i * 180 / n)
        pts.append((cx + r * math.cos(a), cy + r * math.sin(a)))
    return pts


def gear_points(cx, cy, r_outer, r_inner, teeth=8, tooth_frac=0.42):
    """Outline of a gear with flat-topped teeth."""
    pts = []
    step = 2 * math.pi / teeth
    half_tooth = step * tooth_frac / 2
    for i in range(teeth):
        a = i * step
        for ang, r in ((a - step / 2 + half_tooth * 0.4, r_inner), (a - half_tooth * 1.25, r_inner),
                       (a - half_tooth, r_outer), (a + half_tooth, r_outer),
                       (a + half_tooth * 1.25, r_inner), (a + step / 2 - half_tooth * 0.4, r_inner)):
            pts.append((cx + r * math.cos(ang), cy + r * math.sin(ang)))
    return pts
