#!/usr/bin/python3
"""Builds the development content server's sample catalogue: catalogue.json, the icons and
thumbnails of every content, the network title pictures, the notice pictures and text, and the
signed installer bundles (made with vlx-bundle and the development key in keys/).

    tools/content-server/make_catalogue.py --bundle-tool build/debug/tools/content-server/vlx-bundle

Needs python3-pil and the Nanum fonts. The outputs are committed; run it again after changing
the table below. The key pair is made once and kept (the development settings point at it)."""

import argparse
import json
import math
import os
import shutil
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(HERE, "..", "..", "resources", "tools"))
import artkit as ak  # noqa: E402  (the launcher's own drawing helpers and palette)

OUT = os.path.join(HERE, "catalogue")

# name, fullname, version, glyph, accent colour, short tag line, wanted by default
CONTENTS = [
    ("game001", "SNIPER RANGE", "1.0.2", "crosshair", ak.ACCENT, "LONG RANGE PRECISION", True),
    ("game002", "CLAY SHOOTING", "1.1.0", "clay", (255, 150, 80), "TRAP AND SKEET", True),
    ("game003", "QUICK DRAW", "1.0.5", "clock", ak.AMBER, "REACTION TRAINING", True),
    ("game004", "ZOMBIE NIGHT", "2.0.1", "skull", (140, 230, 120), "SURVIVAL ARCADE", True),
    ("game005", "TARGET PRACTICE", "1.2.10", "target", ak.RED, "BASIC MARKSMANSHIP", True),
    ("game006", "WILD DUCKS", "1.0.0", "bird", (120, 200, 255), "MOVING TARGETS", True),
    ("game007", "TACTICAL DRILL", "1.3.0", "shield", (110, 170, 255), "DECISION TRAINING", True),
    ("game008", "BALLOON POP", "1.0.1", "balloon", (255, 110, 190), "FOR YOUNG SHOOTERS", False),
    ("game009", "SPACE DEFENDER", "1.0.0", "star", (180, 140, 255), "ARCADE SHOOTER", False),
    ("game010", "SKEET DUEL(MASTER)", "1.0.0", "network", ak.ACCENT, "MASTER  ·  TWO-DEVICE MATCH", True),
    ("game011", "SKEET DUEL(SLAVE)", "1.0.0", "network", ak.ACCENT, "SLAVE  ·  TWO-DEVICE MATCH", True),
    ("game012", "JOYSTICK PACKAGE", "1.0.0", "joystick", ak.MUTED, "JOYSTICK INPUT", False),
]
NETWORK_TITLES = [("SKEET DUEL", "TWO DEVICES, ONE MATCH", "clay")]
LAUNCHER_VERSION = "1.0.0"

# Which device gets which contents; "default" is every device not named.
DEVICES = {
    "default": [c[0] for c in CONTENTS if c[6]] + [{"name": c[0], "install": False} for c in CONTENTS if not c[6]],
    "DEV-0002": ["game001", "game005", {"name": "game012", "install": True}],
}

NOTICE_TEXT = ("WELCOME TO THE VLX DEVELOPMENT SERVER. NEW CONTENT: SKEET DUEL FOR TWO DEVICES.\n"
               "개발 서버에 오신 것을 환영합니다. 새 콘텐츠: 스키트 듀얼.\n")


def draw_glyph(c, kind, cx, cy, r, color):
    """One content's emblem, drawn in its accent colour on a dark tile."""
    col = ak.rgba(color)
    soft = ak.rgba(color, 90)
    w = max(2.0, r * 0.09)
    if kind == "crosshair":
        c.circle(cx, cy, r * 0.78, outline=col, width=w)
        c.circle(cx, cy, r * 0.36, outline=soft, width=w * 0.8)
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            c.line([(cx + dx * r * 0.18, cy + dy * r * 0.18), (cx + dx * r, cy + dy * r)], col, w)
        c.circle(cx, cy, w * 0.9, fill=col)
    elif kind == "clay":
        c.ellipse(cx - r * 0.85, cy - r * 0.32, cx + r * 0.85, cy + r * 0.32, fill=col)
        c.ellipse(cx - r * 0.55, cy - r * 0.42, cx + r * 0.55, cy + r * 0.05, fill=ak.rgba(ak.BG0, 110))
        for i in range(3):
            a = math.radians(200 + i * 22)
            c.line([(cx + math.cos(a) * r * 1.0, cy + math.sin(a) * r * 0.9),
                    (cx + math.cos(a) * r * 1.35, cy + math.sin(a) * r * 1.2)], soft, w * 0.7)
    elif kind == "clock":
        c.circle(cx, cy, r * 0.8, outline=col, width=w)
        c.line([(cx, cy), (cx, cy - r * 0.55)], col, w)
        c.line([(cx, cy), (cx + r * 0.38, cy + r * 0.12)], col, w)
        c.rounded(cx - r * 0.16, cy - r * 1.05, cx + r * 0.16, cy - r * 0.86, r * 0.05, fill=col)
    elif kind == "skull":
        c.ellipse(cx - r * 0.7, cy - r * 0.8, cx + r * 0.7, cy + r * 0.45, fill=col)
        c.rounded(cx - r * 0.42, cy + r * 0.2, cx + r * 0.42, cy + r * 0.75, r * 0.12, fill=col)
        for ex in (-0.3, 0.3):
            c.circle(cx + ex * r, cy - r * 0.18, r * 0.2, fill=ak.rgba(ak.BG0))
        for tx in (-0.2, 0, 0.2):
            c.line([(cx + tx * r, cy + r * 0.45), (cx + tx * r, cy + r * 0.72)], ak.rgba(ak.BG0), w * 0.6)
    elif kind == "target":
        for i, rr in enumerate((0.9, 0.66, 0.42, 0.18)):
            c.circle(cx, cy, r * rr, fill=col if i % 2 == 0 else ak.rgba(ak.PANEL2))
    elif kind == "bird":
        c.polygon([(cx - r, cy - r * 0.1), (cx - r * 0.2, cy + r * 0.1), (cx + r * 0.5, cy - r * 0.75),
                   (cx + r * 0.25, cy + r * 0.2), (cx + r, cy + r * 0.05), (cx + r * 0.1, cy + r * 0.5),
                   (cx - r * 0.35, cy + r * 0.35)], fill=col)
    elif kind == "shield":
        c.polygon([(cx, cy - r * 0.95), (cx + r * 0.78, cy - r * 0.6), (cx + r * 0.62, cy + r * 0.4),
                   (cx, cy + r * 0.95), (cx - r * 0.62, cy + r * 0.4), (cx - r * 0.78, cy - r * 0.6)],
                  outline=col, width=w)
        c.line([(cx - r * 0.32, cy), (cx - r * 0.05, cy + r * 0.28), (cx + r * 0.38, cy - r * 0.3)], col, w)
    elif kind == "balloon":
        c.ellipse(cx - r * 0.58, cy - r * 0.95, cx + r * 0.58, cy + r * 0.45, fill=col)
        c.circle(cx - r * 0.2, cy - r * 0.55, r * 0.12, fill=ak.rgba(ak.TEXT, 120))
        c.line([(cx, cy + r * 0.45), (cx - r * 0.12, cy + r * 0.7), (cx + r * 0.1, cy + r * 0.95)], soft, w * 0.6)
    elif kind == "star":
        c.polygon(ak.star_points(cx, cy, r * 0.95, r * 0.42), fill=col)
    elif kind == "network":
        left, right = (cx - r * 0.62, cy + r * 0.2), (cx + r * 0.62, cy + r * 0.2)
        c.line([left, (cx, cy - r * 0.55), right], soft, w)
        c.line([left, right], col, w)
        for x, y in (left, right, (cx, cy - r * 0.55)):
            c.circle(x, y, r * 0.24, fill=ak.rgba(ak.BG0), outline=col, width=w)
    elif kind == "joystick":
        c.rounded(cx - r * 0.8, cy + r * 0.35, cx + r * 0.8, cy + r * 0.85, r * 0.2, fill=col)
        c.line([(cx, cy + r * 0.4), (cx, cy - r * 0.4)], col, w * 1.6)
        c.circle(cx, cy - r * 0.55, r * 0.3, fill=col)
        c.circle(cx + r * 0.5, cy + r * 0.6, r * 0.1, fill=ak.rgba(ak.BG0))


def tile(c, x0, y0, x1, y1, color, radius):
    """The dark card every picture sits on: gradient, hairline edge and an accent rule."""
    c.vertical_gradient(x0, y0, x1, y1, ak.rgba(ak.PANEL2), ak.rgba(ak.BG0), r=radius)
    c.rounded(x0, y0, x1, y1, radius, outline=ak.rgba(ak.EDGE), width=2)
    c.rounded(x0 + radius, y1 - 6, x1 - radius, y1 - 3, 1.5, fill=ak.rgba(color, 200))


def fit_font(kind, text, size, max_width):
    while size > 10 and ak.text_width(text, ak.font(kind, size)) > max_width:
        size -= 1
    return ak.font(kind, size)


def card(path, w, h, title, tag, glyph, color):
    """A landscape card: emblem on the left, name and tag line on the right."""
    c = ak.Canvas(w, h)
    tile(c, 0, 0, w, h, color, 16)
    r = h * 0.3
    c.glow(lambda g: draw_glyph(g, glyph, h * 0.52, h * 0.5, r, color), radius=6, strength=0.6)
    text_x = h * 1.02
    c.text(text_x, h * 0.42, title, fit_font("head", title, int(h * 0.2), w - text_x - 16), ak.rgba(ak.TEXT),
           anchor="lm")
    c.text(text_x, h * 0.66, tag, fit_font("body", tag, int(h * 0.11), w - text_x - 16), ak.rgba(ak.MUTED),
           anchor="lm")
    c.save(path)


def square(path, size, title, glyph, color):
    """A square thumbnail: emblem above, name below."""
    c = ak.Canvas(size, size)
    tile(c, 0, 0, size, size, color, 18)
    c.glow(lambda g: draw_glyph(g, glyph, size * 0.5, size * 0.4, size * 0.24, color), radius=5, strength=0.6)
    lines = ak.wrap(title, ak.font("head", int(size * 0.1)), size - 24)[:2]
    for i, line in enumerate(lines):
        c.text(size / 2, size * (0.78 + 0.11 * i - 0.055 * (len(lines) - 1)), line,
               fit_font("head", line, int(size * 0.1), size - 24), ak.rgba(ak.TEXT))
    c.save(path)


def banner(path, title, tag, glyph):
    """A network title's banner for the master/slave chooser."""
    w, h = 900, 320
    c = ak.Canvas(w, h)
    tile(c, 0, 0, w, h, ak.ACCENT, 22)
    c.glow(lambda g: draw_glyph(g, glyph, 170, 160, 92, ak.ACCENT), radius=10, strength=0.7)
    c.text(320, 130, title, fit_font("head", title, 64, w - 350), ak.rgba(ak.TEXT), anchor="lm")
    c.text(320, 200, tag, ak.font("body", 28), ak.rgba(ak.ACCENT), anchor="lm")
    c.text(320, 246, "MASTER  |  SLAVE", ak.font("head_light", 24), ak.rgba(ak.MUTED), anchor="lm")
    c.save(path)


def notice(path, index, heading, lines):
    w, h = 960, 1400
    c = ak.Canvas(w, h, fill=ak.rgba(ak.BG0))
    c.vertical_gradient(0, 0, w, h, ak.rgba(ak.BG1), ak.rgba(ak.BG0))
    c.rounded(48, 48, w - 48, h - 48, 28, outline=ak.rgba(ak.EDGE), width=2)
    c.text(96, 150, f"NOTICE {index + 1:02d}", ak.font("head_light", 30), ak.rgba(ak.ACCENT), anchor="lm")
    c.rounded(96, 190, 260, 196, 3, fill=ak.rgba(ak.ACCENT))
    y = 290
    for line in ak.wrap(heading, ak.font("head", 62), w - 192):
        c.text(96, y, line, ak.font("head", 62), ak.rgba(ak.TEXT), anchor="lm")
        y += 84
    y += 40
    for paragraph in lines:
        for line in ak.wrap(paragraph, ak.font("body", 34), w - 192):
            c.text(96, y, line, ak.font("body", 34), ak.rgba(ak.MUTED), anchor="lm")
            y += 52
        y += 30
    c.glow(lambda g: draw_glyph(g, "crosshair", w / 2, h - 380, 150, ak.ACCENT_DIM), radius=12, strength=0.5)
    c.text(w / 2, h - 110, "VLX DEVELOPMENT CONTENT SERVER", ak.font("head_light", 24), ak.rgba(ak.DIM))
    c.save(path)


def icon_name(name):
    """The server's file name of an icon: blanks become underscores."""
    return name.replace(" ", "_")


def sample_program(fullname, version):
    return f"""#!/bin/sh
# Sample content of the development catalogue: reports that it ran and ends by itself, so the
# launcher sees it lose and regain focus. VLX_SAMPLE_SECONDS sets how long it stays.
echo "{fullname} {version} running in $(pwd)"
sleep "${{VLX_SAMPLE_SECONDS:-3}}"
echo "{fullname} ended"
"""


def make_bundle(tool, key, name, fullname, version, glyph, color, tag, out):
    with tempfile.TemporaryDirectory() as folder:
        os.makedirs(os.path.join(folder, "bin"))
        program = os.path.join(folder, "bin", "start.sh")
        with open(program, "w") as f:
            f.write(sample_program(fullname, version))
        os.chmod(program, 0o755)
        os.makedirs(os.path.join(folder, "data"))
        with open(os.path.join(folder, "data", "levels.json"), "w") as f:
            json.dump({"title": fullname, "levels": [{"stage": i + 1, "targets": 5 + 3 * i} for i in range(12)]}, f,
                      indent=2)
        card(os.path.join(folder, "data", "title.png"), 360, 140, fullname, tag, glyph, color)
        subprocess.run([tool, "make", "--folder", folder, "--name", fullname, "--package", f"com.kestrion.{name}",
                        "--ver", version, "--program", "bin/start.sh", "--key", key, "--output", out], check=True)


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--bundle-tool", required=True, help="path of the built vlx-bundle")
    args = parser.parse_args()
    tool = os.path.abspath(args.bundle_tool)

    keys = os.path.join(OUT, "keys")
    private_key = os.path.join(keys, "development-private.pem")
    if not os.path.exists(private_key):
        os.makedirs(keys, exist_ok=True)
        subprocess.run([tool, "keygen", "--private", private_key, "--public",
                        os.path.join(keys, "development-public.pem")], check=True)

    for folder in ("apk", "img", "vlx"):
        shutil.rmtree(os.path.join(OUT, folder), ignore_errors=True)
    os.makedirs(os.path.join(OUT, "apk"))
    icons = os.path.join(OUT, "img", "apkicons")
    entries = []
    for name, fullname, version, glyph, color, tag, install in CONTENTS:
        # The command post asks for "{name} NET" for either variant of a network title.
        cp_name = fullname + " NET" if "(MASTER)" in fullname or "(SLAVE)" in fullname else fullname
        card(os.path.join(icons, icon_name(cp_name) + ".png"), 360, 140, fullname.split("(")[0], tag, glyph, color)
        square(os.path.join(icons, "thumbnail", icon_name(fullname) + ".png"), 200, fullname, glyph, color)
        installer = f"apk/{name}_{version}.apk"
        make_bundle(tool, private_key, name, fullname, version, glyph, color, tag, os.path.join(OUT, installer))
        entries.append({"name": name, "fullname": fullname, "ver": version, "install": install, "file": installer})
    for title, tag, glyph in NETWORK_TITLES:
        banner(os.path.join(icons, icon_name(title + " Title") + ".png"), title, tag, glyph)
        card(os.path.join(icons, icon_name(title + " Network") + ".png"), 360, 140, title, tag, "network", ak.ACCENT)

    launcher = f"apk/launcher_{LAUNCHER_VERSION}.apk"
    make_bundle(tool, private_key, "vlx", "VLX LAUNCHER", LAUNCHER_VERSION, "crosshair", ak.ACCENT, "LAUNCHER",
                os.path.join(OUT, launcher))

    notices = os.path.join(OUT, "vlx", "notice")
    os.makedirs(notices, exist_ok=True)
    with open(os.path.join(notices, "Notice.txt"), "w", encoding="utf-8") as f:
        f.write(NOTICE_TEXT)
    notice(os.path.join(notices, "Notice0.png"), 0, "SKEET DUEL IS HERE",
           ["Two devices, one match. Install SKEET DUEL on both devices, choose MASTER on one and SLAVE on the "
            "other.", "두 대의 장치로 함께 즐기는 새로운 대전 콘텐츠입니다."])
    notice(os.path.join(notices, "Notice1.png"), 1, "SENSOR CHECK AFTER MOVING",
           ["After moving the device, open SETTING and run the sensor check before the first session.",
            "장치를 옮긴 후에는 센서 점검을 먼저 진행해 주십시오."])
    notice(os.path.join(notices, "Notice2.png"), 2, "SERVICE HOURS",
           ["Content updates are published on weekdays. Keep the device online after closing time to receive "
            "them.", "콘텐츠 업데이트는 평일에 배포됩니다."])

    catalogue = {"launcher": {"ver": LAUNCHER_VERSION, "file": launcher}, "contents": entries, "devices": DEVICES}
    with open(os.path.join(OUT, "catalogue.json"), "w", encoding="utf-8") as f:
        json.dump(catalogue, f, indent=2, ensure_ascii=False)
        f.write("\n")


if __name__ == "__main__":
    main()
