#!/usr/bin/python3
"""Draws a part of the scene with PIL, for checking layouts without the launcher.

    /usr/bin/python3 resources/tools/preview_scene.py OUT.png --root "Canvas/BootPanel"
        [--show PATH]... [--hide PATH]... [--text PATH=TEXT]... [--items N] [--scale 0.5]

Paths are from a root object ("Canvas/Setting Panel/GameSettingPanel/Language/Select Image").
--show and --hide set an object's own active flag (the root's ancestors are always drawn as
active); --text replaces the text of a Text element; --items N fills the list roots of the
command post and the package manager with N rows of their templates, laid out as the pages do
(row i at y = 660 - 165 i under "Thumbnail Root"). It follows the engine's rules: an object's
position is its rectangle's centre relative to its parent's centre, y up, children drawn after
their parent in order, masks clip their children to their rectangle. Rotated masks are not
supported, and text uses the same Nanum fonts the launcher uses.
"""

import argparse
import copy
import json
import math
import os
import re

from PIL import Image, ImageDraw, ImageFont

RES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))
W, H = 1080, 1920
FONT_REGULAR = "/usr/share/fonts/truetype/nanum/NanumGothic.ttf"
FONT_BOLD = "/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf"
NAMED = {"white": "#FFFFFF", "black": "#000000", "red": "#FF0000", "green": "#008000", "lime": "#00FF00",
         "blue": "#0000FF", "yellow": "#FFEB04", "cyan": "#00FFFF", "grey": "#808080", "gray": "#808080",
         "orange": "#FFA500"}

_images, _fonts = {}, {}


def color(value, default=(255, 255, 255, 255)):
    if not value:
        return default
    value = NAMED.get(value, value).lstrip("#")
    channels = [int(value[i:i + 2], 16) for i in range(0, len(value), 2)]
    return tuple(channels + [255] * (4 - len(channels)))


def picture(path):
    if path not in _images:
        file = os.path.join(RES, path + ".png")
        _images[path] = Image.open(file).convert("RGBA") if os.path.exists(file) else None
    return _images[path]


def font(size, bold):
    key = (size, bold)
    if key not in _fonts:
        _fonts[key] = ImageFont.truetype(FONT_BOLD if bold else FONT_REGULAR, max(1, int(size)))
    return _fonts[key]


def load_prefab(path):
    with open(os.path.join(RES, path + ".json"), encoding="utf-8") as f:
        return json.load(f)


def expand(node):
    """Replaces template references by their contents, with the overrides applied."""
    if "prefab" in node:
        base = expand(load_prefab(node["prefab"]))
        for key in ("name", "active", "position", "rotation", "scale", "size"):
            if key in node:
                base[key] = node[key]
        return base
    node = dict(node)
    node["children"] = [expand(c) for c in node.get("children", [])]
    return node


def find(roots, path):
    parts = path.split("/")
    nodes = roots
    found = None
    for part in parts:
        found = next((n for n in nodes if n["name"] == part), None)
        if found is None:
            raise SystemExit(f"no object {path} (stopped at {part})")
        nodes = found.get("children", [])
    return found


class Transform:
    """Affine map from an object's local units to world units (y up)."""

    def __init__(self, a=1.0, b=0.0, c=0.0, d=1.0, tx=0.0, ty=0.0):
        self.a, self.b, self.c, self.d, self.tx, self.ty = a, b, c, d, tx, ty

    def then_local(self, node):
        pos = node.get("position", [0, 0])
        rot = math.radians(node.get("rotation", 0))
        sc = node.get("scale", [1, 1])
        if isinstance(sc, (int, float)):
            sc = [sc, sc]
        cs, sn = math.cos(rot), math.sin(rot)
        la, lb, lc, ld = cs * sc[0], -sn * sc[1], sn * sc[0], cs * sc[1]
        return Transform(self.a * la + self.b * lc, self.a * lb + self.b * ld, self.c * la + self.d * lc,
                         self.c * lb + self.d * ld, self.a * pos[0] + self.b * pos[1] + self.tx,
                         self.c * pos[0] + self.d * pos[1] + self.ty)

    def apply(self, x, y):
        return self.a * x + self.b * y + self.tx, self.c * x + self.d * y + self.ty


def to_pixels(x, y):
    return W / 2 + x, H / 2 - y


def parse_rich(value, base, bold):
    runs, colors, bolds = [], [base], [bold]
    for token in re.split(r"(<[^>]+>)", value):
        m = re.fullmatch(r"<color=\"?([^\">]+)\"?>", token)
        if m:
            colors.append(color(m.group(1)))
        elif token == "</color>" and len(colors) > 1:
            colors.pop()
        elif token == "<b>":
            bolds.append(True)
        elif token == "</b>" and len(bolds) > 1:
            bolds.pop()
        elif token:
            runs.append((token, colors[-1], bolds[-1]))
    return runs


class Renderer:
    def __init__(self, scale):
        self.scale = scale
        self.canvas = Image.new("RGBA", (W, H), (0, 0, 0, 255))

    def draw_box_picture(self, tf, size, pic, tint, fill_amount=1.0, fill_method=None, from_end=False, clip=None):
        w, h = size
        if w <= 0 or h <= 0:
            return
        if pic is None:
            pic = Image.new("RGBA", (8, 8), (255, 255, 255, 255))
        # Local corners; the picture covers the whole rectangle (cropped by a fill).
        x0, x1, y0, y1 = -w / 2, w / 2, -h / 2, h / 2
        src = pic
        if fill_method == "horizontal" and fill_amount < 1:
            cut = max(0, int(round(pic.width * fill_amount)))
            if cut == 0:
                return
            src = pic.crop((pic.width - cut, 0, pic.width, pic.height) if from_end else (0, 0, cut, pic.height))
            if from_end:
                x0 = x1 - w * fill_amount
            else:
                x1 = x0 + w * fill_amount
        elif fill_method == "vertical" and fill_amount < 1:
            cut = max(0, int(round(pic.height * fill_amount)))
            if cut == 0:
                return
            src = pic.crop((0, 0, pic.width, cut) if from_end else (0, pic.height - cut, pic.width, pic.height))
            if from_end:
                y0 = y1 - h * fill_amount
            else:
                y1 = y0 + h * fill_amount
        corners = [to_pixels(*tf.apply(x, y)) for x, y in ((x0, y1), (x1, y1), (x1, y0), (x0, y0))]
        xs, ys = [p[0] for p in corners], [p[1] for p in corners]
        bw, bh = max(1, int(math.ceil(max(xs) - min(xs)))), max(1, int(math.ceil(max(ys) - min(ys))))
        if tint != (255, 255, 255, 255):
            r, g, b, a = src.split()
            r = r.point(lambda v: v * tint[0] // 255)
            g = g.point(lambda v: v * tint[1] // 255)
            b = b.point(lambda v: v * tint[2] // 255)
            a = a.point(lambda v: v * tint[3] // 255)
            src = Image.merge("RGBA", (r, g, b, a))
        # Map the picture onto the (possibly rotated) box with an affine transform.
        ox, oy = min(xs), min(ys)
        (p0x, p0y), (p1x, p1y), _, (p3x, p3y) = corners
        ux, uy = (p1x - p0x) / src.width, (p1y - p0y) / src.width
        vx, vy = (p3x - p0x) / src.height, (p3y - p0y) / src.height
        det = ux * vy - uy * vx
        if abs(det) < 1e-9:
            return
        ia, ib, ic, id_ = vy / det, -vx / det, -uy / det, ux / det
        layer = src.transform((bw, bh), Image.AFFINE,
                              (ia, ib, ia * (ox - p0x) + ib * (oy - p0y), ic, id_, ic * (ox - p0x) + id_ * (oy - p0y)),
                              resample=Image.BICUBIC)
        self.composite(layer, int(round(ox)), int(round(oy)), clip)

    def composite(self, layer, x, y, clip):
        full = Image.new("RGBA", self.canvas.size, (0, 0, 0, 0))
        full.paste(layer, (x, y))
        if clip is not None:
            m = Image.new("L", self.canvas.size, 0)
            ImageDraw.Draw(m).rectangle(clip, fill=255)
            alpha = full.getchannel("A")
            alpha = Image.composite(alpha, Image.new("L", self.canvas.size, 0), m)
            full.putalpha(alpha)
        self.canvas = Image.alpha_composite(self.canvas, full)

    def draw_text(self, tf, size, comp, clip):
        value = comp.get("text", "")
        if not value:
            return
        fs = comp.get("fontSize", 40)
        base = color(comp.get("color"))
        bold = comp.get("bold", False)
        runs = parse_rich(value, base, bold) if comp.get("richText", True) else [(value, base, bold)]
        w, h = size
        wrap = comp.get("wrap", True)
        line_h = fs * 1.2 * comp.get("lineSpacing", 1.0)
        # Lay out words into lines of coloured runs.
        lines, current, width = [], [], 0.0
        for run_text, col, b in runs:
            for li, part in enumerate(run_text.split("\n")):
                if li > 0:
                    lines.append((current, width))
                    current, width = [], 0.0
                for wi, word in enumerate(re.split(r"( )", part)):
                    if not word:
                        continue
                    ww = font(fs, b).getlength(word)
                    if wrap and word != " " and width + ww > w and current:
                        lines.append((current, width))
                        current, width = [], 0.0
                    if word == " " and not current:
                        continue
                    current.append((word, col, b, ww))
                    width += ww
        lines.append((current, width))
        align = comp.get("alignment", "UpperLeft")
        total_h = line_h * len(lines)
        if align.startswith("Upper"):
            top = h / 2
        elif align.startswith("Lower"):
            top = -h / 2 + total_h
        else:
            top = total_h / 2
        layer = Image.new("RGBA", self.canvas.size, (0, 0, 0, 0))
        d = ImageDraw.Draw(layer)
        for i, (items, lw) in enumerate(lines):
            if align.endswith("Left"):
                x = -w / 2
            elif align.endswith("Right"):
                x = w / 2 - lw
            else:
                x = -lw / 2
            y = top - i * line_h - line_h / 2
            for word, col, b, ww in items:
                px, py = to_pixels(*tf.apply(x, y))
                d.text((px, py), word, font=font(fs * abs(tf.d), b), fill=col, anchor="lm")
                x += ww
        self.composite(layer, 0, 0, clip)

    def draw(self, node, tf, clip, forced):
        if not node.get("active", True) and not forced:
            return
        tf = tf.then_local(node)
        size = node.get("size", [100, 100])
        child_clip = clip
        for comp in node.get("components", []):
            kind = comp.get("type")
            if kind == "Image":
                sprite = comp.get("sprite")
                pic = picture(sprite) if sprite else None
                if sprite and pic is None:
                    print(f"missing picture {sprite}")
                self.draw_box_picture(tf, size, pic, color(comp.get("color")), comp.get("fillAmount", 1.0),
                                      comp.get("fill"), comp.get("fillFromEnd", False), clip)
            elif kind == "RawImage":
                self.draw_box_picture(tf, size, picture(comp.get("texture")), color(comp.get("color")), clip=clip)
            elif kind == "Text":
                self.draw_text(tf, size, comp, clip)
            elif kind == "Mask":
                pts = [to_pixels(*tf.apply(x, y)) for x, y in ((-size[0] / 2, size[1] / 2), (size[0] / 2, -size[1] / 2))]
                box = (pts[0][0], pts[0][1], pts[1][0], pts[1][1])
                if clip is not None:
                    box = (max(box[0], clip[0]), max(box[1], clip[1]), min(box[2], clip[2]), min(box[3], clip[3]))
                child_clip = box
        for child in node.get("children", []):
            self.draw(child, tf, child_clip, False)


def main():
    ap = argparse.ArgumentParser()
    ap.add_argument("out")
    ap.add_argument("--root", default="Canvas")
    ap.add_argument("--show", action="append", default=[])
    ap.add_argument("--hide", action="append", default=[])
    ap.add_argument("--text", action="append", default=[])
    ap.add_argument("--set", action="append", default=[], help="PATH|Type|field=JSON value")
    ap.add_argument("--also", action="append", default=[], help="another object drawn on top")
    ap.add_argument("--items", type=int, default=0)
    ap.add_argument("--scale", type=float, default=0.5)
    args = ap.parse_args()

    with open(os.path.join(RES, "Scene/Main.json"), encoding="utf-8") as f:
        roots = [expand(o) for o in json.load(f)["objects"]]
    if args.items:
        for panel, template, prefix, backgrounds in (
                ("CommandPostUIPanel", "Prefab/UserPackageGame", "UserPackageGame", True),
                ("PackageManagerUIPanel", "Prefab/UserInstallPackageGame", "UserInstallPackageGame", True)):
            root = find(roots, f"Canvas/{panel}/Tab Background Image/Item View/Viewport/Thumbnail Root")
            for i in range(args.items):
                row = copy.deepcopy(expand(load_prefab(template)))
                row["name"] = f"{prefix} {i:03d}"
                row["position"] = [0, 660 - 165 * i]
                if i % 2:
                    row["components"][0]["sprite"] = "Image/ItemBackground/Gudie2"
                root.setdefault("children", []).append(row)

    for path in args.show:
        find(roots, path)["active"] = True
    for path in args.hide:
        find(roots, path)["active"] = False
    for item in args.text:
        path, value = item.split("=", 1)
        for comp in find(roots, path).get("components", []):
            if comp.get("type") == "Text":
                comp["text"] = value.replace("\\n", "\n")
    for item in args.set:
        path, kind, assignment = item.split("|", 2)
        field, value = assignment.split("=", 1)
        for comp in find(roots, path).get("components", []):
            if comp.get("type") == kind:
                comp[field] = json.loads(value)
    # Draw the chosen objects with their ancestors' transforms, on the canvas background.
    r = Renderer(args.scale)
    for index, path in enumerate([args.root] + args.also):
        tf = Transform()
        nodes, chain = roots, []
        for part in path.split("/"):
            node = next(n for n in nodes if n["name"] == part)
            chain.append(node)
            nodes = node.get("children", [])
        if index == 0:
            r.draw(dict(chain[0], children=[]), Transform(), None, True)
        for node in chain[:-1]:
            tf = tf.then_local(node)
        if len(chain) > 1:
            r.draw(chain[-1], tf, None, True)
    out = r.canvas.convert("RGB")
    if args.scale != 1:
        out = out.resize((int(W * args.scale), int(H * args.scale)), Image.LANCZOS)
    out.save(args.out)


if __name__ == "__main__":
    main()
