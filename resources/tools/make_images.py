#!/usr/bin/python3
"""Generates every packaged picture of the launcher under resources/Image/.

Run with Debian's Python and python3-pil:  /usr/bin/python3 resources/tools/make_images.py
The output is committed, so building the launcher never needs PIL. Sizes are the sizes the scene
draws them at (resources/tools/make_scene.py), so nothing is stretched except the background.
"""

import math
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))

from artkit import (ACCENT, ACCENT_DEEP, ACCENT_DIM, AMBER, BG0, BG1, DIM, EDGE, EDGE_HI, MUTED, PANEL,  # noqa: E402
                    PANEL2, PANEL3, RED, SS, TEXT, Canvas, font, gear_points, rgba, star_points, text_width, wrap)
from PIL import Image, ImageDraw, ImageFilter  # noqa: E402

ROOT = os.path.join(os.path.dirname(os.path.dirname(os.path.abspath(__file__))), "Image")

SELECT_PAD = 16  # a select mark is its control plus this much on every side

written = []


def out(rel):
    path = os.path.join(ROOT, rel + ".png")
    written.append(path)
    return path


# --- building blocks ---------------------------------------------------------------------------

def plate(c, x0, y0, x1, y1, r, top=PANEL2, bottom=PANEL, edge=EDGE, edge_width=2):
    """A raised surface: a vertical gradient inside a thin border."""
    c.vertical_gradient(x0, y0, x1, y1, rgba(top), rgba(bottom), r)
    c.rounded(x0, y0, x1, y1, r, outline=rgba(edge), width=edge_width)


def button(rel, w, h, primary=False, glyph=None):
    c = Canvas(w, h)
    r = min(h * 0.24, 28)
    if primary:
        c.vertical_gradient(0, 0, w, h, rgba((214, 255, 132)), rgba((150, 214, 60)), r)
        c.rounded(0, 0, w, h, r, outline=rgba((232, 255, 180)), width=2)
    else:
        plate(c, 0, 0, w, h, r, top=PANEL3, bottom=PANEL2, edge=EDGE_HI)
    if glyph:
        glyph(c, w, h)
    c.save(out(rel))


def select_mark(rel, w, h, r=None, round_=False):
    """A lime focus ring that sits SELECT_PAD outside a control of size w x h."""
    p = SELECT_PAD
    cw, ch = w + 2 * p, h + 2 * p
    c = Canvas(cw, ch)
    inset = 6
    if r is None:
        r = min(h * 0.24, 28) + (p - inset)

    def ring(s):
        if round_:
            s.ellipse(inset, inset, cw - inset, ch - inset, outline=rgba(ACCENT), width=4)
        else:
            s.rounded(inset, inset, cw - inset, ch - inset, r, outline=rgba(ACCENT), width=4)

    c.glow(ring, 4, strength=1.4)
    c.save(out(rel))


def chevron(c, cx, cy, size, direction, color, width):
    """An open arrow head pointing 'left', 'right', 'up' or 'down'."""
    s = size / 2
    pts = {
        "left": [(cx + s * 0.5, cy - s), (cx - s * 0.5, cy), (cx + s * 0.5, cy + s)],
        "right": [(cx - s * 0.5, cy - s), (cx + s * 0.5, cy), (cx - s * 0.5, cy + s)],
        "up": [(cx - s, cy + s * 0.5), (cx, cy - s * 0.5), (cx + s, cy + s * 0.5)],
        "down": [(cx - s, cy - s * 0.5), (cx, cy + s * 0.5), (cx + s, cy - s * 0.5)],
    }[direction]
    c.line(pts, fill=color, width=width)


def spaced_text(c, cx, cy, text, fnt, fill, tracking):
    """Centred text with extra letter spacing (final pixels between characters)."""
    widths = [text_width(ch, fnt) for ch in text]
    total = sum(widths) + tracking * (len(text) - 1)
    x = cx - total / 2
    for ch, w in zip(text, widths):
        c.text(x, cy, ch, fnt, fill, anchor="lm")
        x += w + tracking


def crosshair(c, cx, cy, r, color, width, gap=0.35, dot=True):
    c.circle(cx, cy, r, outline=color, width=width)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        c.line([(cx + dx * r * gap, cy + dy * r * gap), (cx + dx * r * 1.25, cy + dy * r * 1.25)],
               fill=color, width=width)
    if dot:
        c.circle(cx, cy, width * 0.9, fill=color)


def spinner(c, cx, cy, r, width, color=ACCENT, sweep=280, steps=120):
    """An arc whose tail fades out, for the turning loading pictures."""
    for i in range(steps):
        a0 = -90 + sweep * i / steps
        a1 = -90 + sweep * (i + 1) / steps + 1.5
        alpha = int(255 * ((i + 1) / steps) ** 1.6)
        c.arc(cx, cy, r, a0, a1, rgba(color, alpha), width)
    head = math.radians(-90 + sweep)
    c.circle(cx + r * math.cos(head) - 0, cy + r * math.sin(head), width * 0.5, fill=rgba(color))


# --- common ------------------------------------------------------------------------------------

def common():
    # Screen background; drawn stretched over the whole canvas, so it is a smooth gradient only.
    w, h = 540, 960
    c = Canvas(w, h, rgba(BG0))
    c.vertical_gradient(0, 0, w, h, rgba(BG1), rgba(BG0), 0)
    glow = Canvas(w, h)
    glow.ellipse(-w * 0.4, -h * 0.28, w * 1.4, h * 0.42, fill=rgba((40, 64, 110), 70))
    c.paste(glow.img.filter(ImageFilter.GaussianBlur(glow.s(90))))
    c.save(out("Common/Background"))

    # Page header bar: a raised band with an accent hairline at its lower edge.
    w, h = 1080, 150
    c = Canvas(w, h)
    c.vertical_gradient(0, 0, w, h - 3, rgba(PANEL2), rgba(PANEL), 0)
    c.glow(lambda s: s.rounded(0, h - 4, w, h, 0, fill=rgba(ACCENT, 200)), 4, 0.8)
    c.save(out("Common/Header"))

    # Mouse cursor: a crosshair whose hotspot is the picture's centre.
    c = Canvas(64, 64)
    for color, width in ((rgba(BG0, 200), 6), (rgba(TEXT), 2.4)):
        for (x0, y0, x1, y1) in ((32, 4, 32, 24), (32, 40, 32, 60), (4, 32, 24, 32), (40, 32, 60, 32)):
            c.line([(x0, y0), (x1, y1)], fill=color, width=width)
    c.circle(32, 32, 4.2, fill=rgba(BG0, 220))
    c.circle(32, 32, 2.6, fill=rgba(ACCENT))
    c.save(out("Common/Cursor"))

    # Wordmark used in the page headers.
    c = Canvas(240, 96)
    f = font("head", 78)
    c.text(20, 50, "VL", f, rgba(TEXT), anchor="lm")
    x = 20 + text_width("VL", f) + 2
    c.text(x, 50, "X", f, rgba(ACCENT), anchor="lm")
    c.save(out("Common/Logo"))

    # Dialog surfaces of the notice popup and the network chooser.
    for rel, w, h, title_h in (("Common/Dialog_Short", 900, 820, 100), ("Common/Dialog_Long", 960, 1560, 110),
                               ("Common/Dialog_Network", 940, 1300, 110)):
        c = Canvas(w, h)
        shadow = Canvas(w, h)
        shadow.rounded(10, 16, w - 10, h - 4, 34, fill=rgba((0, 0, 0), 160))
        c.paste(shadow.img.filter(ImageFilter.GaussianBlur(shadow.s(8))))
        plate(c, 6, 6, w - 6, h - 6, 30, top=PANEL2, bottom=PANEL, edge=EDGE_HI)
        c.rounded(6, 6, w - 6, 6 + title_h, 30, fill=rgba(PANEL3, 150))
        c.rounded(6, title_h, w - 6, title_h + 2, 0, fill=rgba(ACCENT, 180))
        c.save(out(rel))

    # Temperature warning toast.
    w, h = 840, 240
    c = Canvas(w, h)
    plate(c, 4, 4, w - 4, h - 4, 28, top=(44, 22, 26), bottom=(26, 14, 18), edge=RED, edge_width=3)
    cx, cy = 110, h / 2
    c.rounded(cx - 14, cy - 70, cx + 14, cy + 34, 14, outline=rgba(TEXT), width=5)
    c.circle(cx, cy + 44, 26, fill=rgba(RED), outline=rgba(TEXT), width=5)
    c.rounded(cx - 5, cy - 30, cx + 5, cy + 40, 5, fill=rgba(RED))
    for i in range(3):
        c.line([(cx + 26, cy - 52 + i * 22), (cx + 42, cy - 52 + i * 22)], fill=rgba(TEXT), width=4)
    c.save(out("Common/Toast"))


# --- buttons and select marks -------------------------------------------------------------------

BUTTONS = {
    # name: (w, h)
    "L": (480, 120),
    "M": (320, 110),
    "S": (300, 92),
    "Size": (168, 100),
}


def buttons():
    for name, (w, h) in BUTTONS.items():
        button(f"Button/Button_{name}", w, h)
        if name != "Size":
            select_mark(f"Select/Select_{name}", w, h)
    button("Button/Button_L_Primary", *BUTTONS["L"], primary=True)
    button("Button/Button_M_Primary", *BUTTONS["M"], primary=True)

    def round_button(rel, direction):
        d = 140
        c = Canvas(d, d)
        c.vertical_gradient(4, 4, d - 4, d - 4, rgba(PANEL3), rgba(PANEL2), (d - 8) / 2)
        c.ellipse(4, 4, d - 4, d - 4, outline=rgba(EDGE_HI), width=2.5)
        off = {"left": (-6, 0), "right": (6, 0), "up": (0, -6), "down": (0, 6)}[direction]
        chevron(c, d / 2 + off[0] * -0.5, d / 2 + off[1] * -0.5, 46, direction, rgba(TEXT), 9)
        c.save(out(rel))

    round_button("Button/Round_Left", "left")
    round_button("Button/Round_Right", "right")
    select_mark("Select/Select_Round", 140, 140, round_=True)

    def plus_minus(c, w, h, plus):
        c.line([(w / 2 - 20, h / 2), (w / 2 + 20, h / 2)], fill=rgba(TEXT), width=7)
        if plus:
            c.line([(w / 2, h / 2 - 20), (w / 2, h / 2 + 20)], fill=rgba(TEXT), width=7)

    button("Button/Minus", 92, 92, glyph=lambda c, w, h: plus_minus(c, w, h, False))
    button("Button/Plus", 92, 92, glyph=lambda c, w, h: plus_minus(c, w, h, True))

    def drop_arrow(c, w, h):
        c.rounded(w - 86, 14, w - 84, h - 14, 0, fill=rgba(EDGE_HI))
        c.polygon([(w - 60, h / 2 - 9), (w - 28, h / 2 - 9), (w - 44, h / 2 + 11)], fill=rgba(ACCENT))

    button("Button/Dropdown", 420, 92, glyph=drop_arrow)

    # On/off switch: the off state is the control, the on state is its graphic drawn on top.
    for rel, on in (("Button/Switch_Off", False), ("Button/Switch_On", True)):
        w, h = 156, 76
        c = Canvas(w, h)
        if on:
            c.vertical_gradient(2, 2, w - 2, h - 2, rgba((200, 255, 110)), rgba((140, 205, 55)), (h - 4) / 2)
            c.text(44, h / 2 + 1, "ON", font("head", 26), rgba(ACCENT_DEEP))
            c.circle(w - h / 2, h / 2, h / 2 - 9, fill=rgba(TEXT), outline=rgba(ACCENT_DEEP, 90), width=2)
        else:
            c.vertical_gradient(2, 2, w - 2, h - 2, rgba(PANEL), rgba(PANEL3), (h - 4) / 2)
            c.rounded(2, 2, w - 2, h - 2, (h - 4) / 2, outline=rgba(EDGE_HI), width=2)
            c.text(w - 46, h / 2 + 1, "OFF", font("head", 24), rgba(MUTED))
            c.circle(h / 2, h / 2, h / 2 - 9, fill=rgba(MUTED))
        c.save(out(rel))


# --- opening -----------------------------------------------------------------------------------

def opening():
    for inch in (20, 24, 27, 32, 50):
        w, h = 900, 820
        c = Canvas(w, h)
        cx, cy = w / 2, 300
        # Reticle behind the wordmark.
        ring = 256
        c.circle(cx, cy, ring, outline=rgba(EDGE_HI, 170), width=2)
        c.circle(cx, cy, ring - 52, outline=rgba(EDGE, 140), width=1.5)
        for k in range(72):
            a = math.radians(k * 5)
            major = k % 6 == 0
            r0 = ring - (20 if major else 9)
            col = rgba(ACCENT, 230) if k % 18 == 0 else rgba(EDGE_HI, 170)
            c.line([(cx + r0 * math.cos(a), cy + r0 * math.sin(a)), (cx + ring * math.cos(a), cy + ring * math.sin(a))],
                   fill=col, width=3 if k % 18 == 0 else (2.2 if major else 1.4), rounded_ends=False)
        for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
            c.line([(cx + dx * (ring + 12), cy + dy * (ring + 12)), (cx + dx * (ring + 52), cy + dy * (ring + 52))],
                   fill=rgba(ACCENT, 230), width=4)
        f = font("head", 230)
        word_w = text_width("VLX", f)
        x0 = cx - word_w / 2
        c.glow(lambda s: s.text(x0 + text_width("VL", f), cy + 8, "X", f, rgba(ACCENT), anchor="lm"), 8, 0.45)
        c.text(x0, cy + 8, "VL", f, rgba(TEXT), anchor="lm")
        spaced_text(c, cx, 656, "SHOOTING TRAINING SYSTEM", font("head", 36), rgba(TEXT), 7)
        spaced_text(c, cx, 704, "사격 훈련 시스템", font("body", 30), rgba(MUTED), 6)
        # Screen size badge.
        bw, bh = 300, 70
        bx, by = cx - bw / 2, 740
        c.rounded(bx, by, bx + bw, by + bh, bh / 2, fill=rgba(ACCENT_DEEP, 220), outline=rgba(ACCENT), width=2.5)
        c.text(cx - 54, by + bh / 2, f'{inch}"', font("head", 40), rgba(ACCENT))
        c.text(cx + 52, by + bh / 2 + 1, "DISPLAY", font("head_light", 26), rgba(TEXT))
        c.save(out(f"Opening/Opening_Title_{inch}"))

    w, h = 820, 16
    c = Canvas(w, h)
    c.rounded(0, 0, w, h, h / 2, fill=rgba(PANEL3), outline=rgba(EDGE), width=1.5)
    c.save(out("Opening/Line_Track"))
    c = Canvas(w, h)
    c.vertical_gradient(0, 0, w, h, rgba((220, 255, 150)), rgba((150, 215, 60)), h / 2)
    c.save(out("Opening/Line_Fill"))


# --- warning pages -----------------------------------------------------------------------------

def icon_goggles_and_ear(c, cx, cy):
    # Safety glasses above hearing protection.
    gx, gy = cx, cy - 36
    for sx in (-1, 1):
        c.rounded(gx + sx * 29 - 24, gy - 19, gx + sx * 29 + 24, gy + 19, 15, fill=rgba(PANEL), outline=rgba(TEXT),
                  width=5)
    c.line([(gx - 5, gy - 4), (gx + 5, gy - 4)], fill=rgba(TEXT), width=5)
    c.line([(gx - 53, gy - 8), (gx - 64, gy - 14)], fill=rgba(TEXT), width=5)
    c.line([(gx + 53, gy - 8), (gx + 64, gy - 14)], fill=rgba(TEXT), width=5)
    ex, ey = cx, cy + 34
    c.arc(ex, ey, 32, 180, 360, rgba(TEXT), 6)
    for sx in (-1, 1):
        c.rounded(ex + sx * 32 - 12, ey - 6, ex + sx * 32 + 12, ey + 34, 9, fill=rgba(AMBER), outline=rgba(TEXT),
                  width=4)


def icon_keep_clear(c, cx, cy):
    # The screen at the left, a barred line, and a person standing back from it.
    c.rounded(cx - 108, cy - 74, cx - 76, cy + 74, 6, fill=rgba(PANEL3), outline=rgba(TEXT), width=5)
    for i in range(5):
        y = cy - 70 + i * 35
        c.line([(cx - 40, y), (cx - 40, y + 18)], fill=rgba(AMBER), width=6)
    px = cx + 62
    c.circle(px, cy - 52, 17, fill=rgba(TEXT))
    c.rounded(px - 20, cy - 28, px + 20, cy + 30, 12, fill=rgba(TEXT))
    c.line([(px - 10, cy + 28), (px - 14, cy + 72)], fill=rgba(TEXT), width=11)
    c.line([(px + 10, cy + 28), (px + 14, cy + 72)], fill=rgba(TEXT), width=11)
    c.line([(cx - 24, cy + 92), (px + 30, cy + 92)], fill=rgba(ACCENT), width=5)
    chevron(c, cx - 18, cy + 92, 22, "left", rgba(ACCENT), 5)
    chevron(c, px + 24, cy + 92, 22, "right", rgba(ACCENT), 5)


def icon_range_rules(c, cx, cy):
    for r, col in ((84, TEXT), (58, AMBER), (32, TEXT)):
        c.circle(cx, cy, r, outline=rgba(col), width=7)
    c.circle(cx, cy, 9, fill=rgba(AMBER))
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        c.line([(cx + dx * 96, cy + dy * 96), (cx + dx * 118, cy + dy * 118)], fill=rgba(TEXT), width=7)


def icon_power(c, cx, cy):
    c.arc(cx, cy, 70, -55, 235, rgba(TEXT), 12)
    c.line([(cx, cy - 92), (cx, cy - 18)], fill=rgba(AMBER), width=13)


def pictogram(c, draw_fn, cx, cy, scale, box=320):
    """Draws an icon about the centre of its own canvas and places it scaled on c."""
    icon = Canvas(box, box)
    draw_fn(icon, box / 2, box / 2)
    size = int(round(box * scale * SS))
    scaled = icon.img.resize((size, size), Image.LANCZOS)
    layer = c.layer()
    layer.alpha_composite(scaled, (c.s(cx) - size // 2, c.s(cy) - size // 2))
    c.paste(layer)


WARNINGS = [
    {
        "icon": icon_goggles_and_ear,
        "scale": 1.2,
        "title": ("WEAR EYE AND EAR PROTECTION", "보안경과 청력 보호구를 착용하십시오"),
        "items": [
            ("Everyone in the training area must wear safety glasses and hearing protection while the system is in use.",
             "시스템 사용 중에는 훈련 구역 안의 모든 사람이 보안경과 귀마개를 착용해야 합니다."),
            ("Projectiles and fragments can rebound from the screen and its frame.",
             "탄과 파편이 스크린과 프레임에 맞고 튀어나올 수 있습니다."),
            ("Shot and impact sounds can exceed safe hearing levels.",
             "격발음과 충격음은 안전한 청력 수준을 넘을 수 있습니다."),
        ],
    },
    {
        "icon": icon_keep_clear,
        "scale": 0.78,
        "title": ("KEEP CLEAR OF THE SCREEN", "스크린 앞으로 나가지 마십시오"),
        "items": [
            ("Stay behind the firing line. Never walk between a shooter and the screen.",
             "항상 사격선 뒤에 머무르십시오. 사수와 스크린 사이로 지나가지 마십시오."),
            ("Keep the minimum shooting distance marked for this device.",
             "이 장비에 표시된 최소 사격 거리를 지키십시오."),
            ("Do not touch the screen, the sensors or the frame during training.",
             "훈련 중에는 스크린, 센서, 프레임을 만지지 마십시오."),
        ],
    },
    {
        "icon": icon_range_rules,
        "scale": 0.74,
        "title": ("RANGE RULES", "사격장 안전 수칙"),
        "items": [
            ("Treat every training device as if it were loaded.",
             "모든 훈련 장비는 장전된 것으로 간주하십시오."),
            ("Point it only at the screen. Keep your finger off the trigger until you aim.",
             "장비는 스크린 방향으로만 향하게 하고, 조준 전에는 방아쇠에서 손가락을 떼십시오."),
            ("Follow the operator. Stop at once when CEASE FIRE is called.",
             "통제관의 지시에 따르고, '사격 중지' 구호가 나오면 즉시 멈추십시오."),
        ],
    },
    {
        "icon": icon_power,
        "scale": 0.9,
        "title": ("SUPERVISION AND EMERGENCIES", "감독 및 비상 시 조치"),
        "items": [
            ("Children and first-time users must be supervised by a trained operator.",
             "어린이와 처음 사용하는 사람은 교육받은 운영자의 감독을 받아야 합니다."),
            ("If the device behaves abnormally, stop shooting and switch it off.",
             "장비가 비정상적으로 작동하면 사격을 멈추고 전원을 끄십시오."),
            ("Report any damage to the screen or the sensors at once.",
             "스크린이나 센서가 손상되면 즉시 운영자에게 알리십시오."),
        ],
        "footer": ("Press AGREE to confirm that you have read and will follow these rules.",
                   "동의를 누르면 위 안전 수칙을 읽었으며 지킬 것에 동의하게 됩니다."),
    },
]


def warning_sign(c, cx, cy, size, fill, mark):
    h = size * 0.87
    pts = [(cx, cy - h / 2), (cx + size / 2, cy + h / 2), (cx - size / 2, cy + h / 2)]
    c.polygon(pts, fill=fill)
    c.rounded(cx - size * 0.05, cy - h * 0.18, cx + size * 0.05, cy + h * 0.2, size * 0.05, fill=mark)
    c.circle(cx, cy + h * 0.32, size * 0.055, fill=mark)


def warnings():
    w, h = 960, 1300
    margin = 70
    for index, page in enumerate(WARNINGS):
        c = Canvas(w, h)
        plate(c, 0, 0, w, h, 34, top=PANEL2, bottom=PANEL, edge=EDGE_HI)
        # Caution band.
        c.vertical_gradient(0, 0, w, 96, rgba((255, 204, 92)), rgba((238, 170, 50)), 34)
        c.rounded(0, 60, w, 96, 0, fill=rgba((238, 170, 50)))
        warning_sign(c, 62, 48, 50, rgba(BG0), rgba((246, 184, 62)))
        c.text(100, 49, "SAFETY WARNING", font("head", 34), rgba(BG0), anchor="lm")
        c.text(100 + text_width("SAFETY WARNING", font("head", 34)) + 22, 50, "안전 경고", font("body_bold", 30),
               rgba((60, 40, 8)), anchor="lm")
        c.text(w - 40, 50, f"{index + 1} / {len(WARNINGS)}", font("head", 34), rgba(BG0), anchor="rm")

        # Pictogram badge.
        bcx, bcy = w / 2, 96 + 44 + 118
        c.circle(bcx, bcy, 118, fill=rgba(PANEL), outline=rgba(AMBER), width=7)
        c.circle(bcx, bcy, 104, outline=rgba(EDGE, 200), width=2)
        pictogram(c, page["icon"], bcx, bcy, page["scale"])

        y = bcy + 118 + 58
        en, ko = page["title"]
        for line in wrap(en, font("head", 50), w - 2 * margin):
            c.text(w / 2, y, line, font("head", 50), rgba(TEXT))
            y += 60
        c.text(w / 2, y + 2, ko, font("body_bold", 38), rgba(AMBER))
        y += 54
        c.rounded(w / 2 - 60, y + 2, w / 2 + 60, y + 6, 2, fill=rgba(EDGE_HI))
        y += 44

        text_x = margin + 44
        text_w = w - margin - text_x
        for en, ko in page["items"]:
            c.rounded(margin + 6, y - 11, margin + 26, y + 9, 4, fill=rgba(ACCENT))
            for line in wrap(en, font("body", 34), text_w):
                c.text(text_x, y, line, font("body", 34), rgba(TEXT), anchor="lm")
                y += 44
            y += 4
            for line in wrap(ko, font("body", 30), text_w):
                c.text(text_x, y, line, font("body", 30), rgba(MUTED), anchor="lm")
                y += 40
            y += 28
        if "footer" in page:
            en, ko = page["footer"]
            y -= 6
            box_top = y - 34
            lines_en = wrap(en, font("body_bold", 32), w - 2 * margin - 60)
            lines_ko = wrap(ko, font("body", 29), w - 2 * margin - 60)
            box_bottom = box_top + 30 + 42 * len(lines_en) + 38 * len(lines_ko) + 12
            c.rounded(margin, box_top, w - margin, box_bottom, 20, fill=rgba(ACCENT_DEEP, 200), outline=rgba(ACCENT),
                      width=2.5)
            y = box_top + 42
            for line in lines_en:
                c.text(w / 2, y, line, font("body_bold", 32), rgba(ACCENT))
                y += 42
            for line in lines_ko:
                c.text(w / 2, y, line, font("body", 29), rgba(TEXT))
                y += 38
            y = box_bottom
        if y > h - 20:
            raise SystemExit(f"warning page {index} overflows: {y}")
        c.save(out(f"Warning/Warning_{index}"))


# --- loading pictures ----------------------------------------------------------------------------

def loading():
    for rel, d, width in (("Loading/Spinner", 150, 12), ("Loading/Spinner_Small", 56, 6)):
        c = Canvas(d, d)
        c.circle(d / 2, d / 2, d / 2 - width, outline=rgba(EDGE, 170), width=width * 0.5)
        spinner(c, d / 2, d / 2, d / 2 - width, width)
        c.save(out(rel))

    d = 460
    c = Canvas(d, d)

    def arcs(s):
        for k in range(3):
            s.arc(d / 2, d / 2, 200, k * 120, k * 120 + 78, rgba(ACCENT), 12)

    c.glow(arcs, 8, 1.2)
    c.save(out("Loading/Circle1"))

    d = 380
    c = Canvas(d, d)
    c.circle(d / 2, d / 2, 170, outline=rgba(EDGE_HI, 200), width=2.5)
    for k in range(60):
        a = math.radians(k * 6)
        r0 = 150 if k % 5 == 0 else 158
        c.line([(d / 2 + r0 * math.cos(a), d / 2 + r0 * math.sin(a)),
                (d / 2 + 164 * math.cos(a), d / 2 + 164 * math.sin(a))],
               fill=rgba(DIM if k % 5 else MUTED), width=2.5 if k % 5 == 0 else 1.6, rounded_ends=False)
    c.save(out("Loading/Circle2"))

    d = 300
    c = Canvas(d, d)
    for k in range(2):
        c.arc(d / 2, d / 2, 120, 30 + k * 180, 150 + k * 180, rgba(TEXT, 235), 9)
    c.circle(d / 2, d / 2, 16, fill=rgba(ACCENT))
    c.save(out("Loading/Circle3"))


# --- command post ------------------------------------------------------------------------------

TAB_W, TAB_H = 1000, 86
TAB_CENTRES = (-333, 0, 333)


def tab_strip(rel, active, count=3, labels_width=310):
    c = Canvas(TAB_W, TAB_H)
    centres = TAB_CENTRES if count == 3 else (0,)
    tw = labels_width if count == 3 else 980
    for k, x in enumerate(centres):
        x0 = TAB_W / 2 + x - tw / 2
        if k == active:
            c.vertical_gradient(x0, 0, x0 + tw, TAB_H + 30, rgba(PANEL3), rgba(PANEL2), 22)
            c.rounded(x0, 0, x0 + tw, TAB_H + 30, 22, outline=rgba(EDGE_HI), width=2)
            c.rounded(x0 + 22, 0, x0 + tw - 22, 3, 0, fill=rgba(ACCENT, 220))
        else:
            c.vertical_gradient(x0 + 6, 12, x0 + tw - 6, TAB_H + 30, rgba(PANEL), rgba(BG1), 20)
            c.rounded(x0 + 6, 12, x0 + tw - 6, TAB_H + 30, 20, outline=rgba(EDGE), width=1.5)
    # The strip ends flush with the list frame below it.
    c.img = c.img.crop((0, 0, c.s(TAB_W), c.s(TAB_H)))
    c.save(out(rel))


def command_post():
    tab_strip("CommandPost/Tab_Recent", 0)
    tab_strip("CommandPost/Tab_Favorites", 1)
    tab_strip("CommandPost/Tab_AZ", 2)
    tab_strip("PackageManager/Tab_Single", 0, count=1)

    for rel, color, alpha in (("CommandPost/Tab_On", ACCENT, 255), ("CommandPost/Tab_Off", DIM, 220)):
        c = Canvas(220, 14)
        if rel.endswith("On"):
            c.glow(lambda s: s.rounded(6, 4, 214, 10, 3, fill=rgba(color, alpha)), 3, 1.2)
        else:
            c.rounded(6, 5, 214, 9, 2, fill=rgba(color, alpha))
        c.save(out(rel))

    # List frame (the tab background); drawn below the tab strip.
    w, h = 1000, 1506
    c = Canvas(w, h)
    c.vertical_gradient(0, 0, w, h, rgba(PANEL2), rgba(BG1), 24)
    c.rounded(0, 0, w, h, 24, outline=rgba(EDGE_HI), width=2)
    c.save(out("CommandPost/List_Frame"))

    # Settings gear; white so that the page's select colour tints it exactly.
    d = 104
    c = Canvas(d, d)
    c.polygon(gear_points(d / 2, d / 2, 47, 36, teeth=8), fill=rgba((244, 247, 252)))
    c.circle(d / 2, d / 2, 17, fill=rgba((0, 0, 0), 0))
    hole = c.layer()
    ImageDraw.Draw(hole).ellipse(c.box(d / 2 - 16, d / 2 - 16, d / 2 + 16, d / 2 + 16), fill=(255, 255, 255, 255))
    alpha = c.img.getchannel("A")
    alpha.paste(0, mask=hole.getchannel("A"))
    c.img.putalpha(alpha)
    c.save(out("CommandPost/Setting_Gear"))

    # Notice banner with its label block at the left.
    w, h = 1000, 88
    c = Canvas(w, h)
    plate(c, 0, 0, w, h, 22, top=PANEL2, bottom=PANEL, edge=EDGE_HI)
    c.rounded(8, 8, 206, h - 8, 16, fill=rgba(ACCENT_DEEP), outline=rgba(ACCENT, 200), width=2)
    mx, my = 40, h / 2
    c.polygon([(mx - 14, my - 9), (mx - 2, my - 9), (mx + 16, my - 22), (mx + 16, my + 22), (mx - 2, my + 9),
               (mx - 14, my + 9)], fill=rgba(ACCENT))
    c.arc(mx + 16, my, 14, -50, 50, rgba(ACCENT), 3.5)
    c.text(138, my + 1, "NOTICE", font("head", 27), rgba(ACCENT))
    c.save(out("CommandPost/Notice_Banner"))
    select_mark("Select/Select_Banner", w, h)

    # List arrows: a pill with a chevron.
    for rel, direction in (("CommandPost/Arrow_Up", "up"), ("CommandPost/Arrow_Down", "down")):
        aw, ah = 150, 64
        c = Canvas(aw, ah)
        c.rounded(2, 2, aw - 2, ah - 2, ah / 2 - 2, fill=rgba(PANEL3, 235), outline=rgba(ACCENT, 220), width=2.5)
        chevron(c, aw / 2, ah / 2 + (3 if direction == "up" else -3), 34, direction, rgba(ACCENT), 6)
        c.save(out(rel))

    # List items, narrow enough that a focused item (10 % wider) stays inside the list.
    iw, ih = 890, 150
    for rel, top, bottom in (("ItemBackground/Gudie1", PANEL3, PANEL2), ("ItemBackground/Gudie2", (26, 38, 62),
                                                                          (19, 28, 47))):
        c = Canvas(iw, ih)
        plate(c, 0, 0, iw, ih, 20, top=top, bottom=bottom, edge=EDGE)
        c.rounded(0, 20, 6, ih - 20, 3, fill=rgba(EDGE_HI))
        c.save(out(rel))
    # The focus frame of an item (its "Action Image"), on the item's own edge.
    c = Canvas(iw, ih + 12)
    c.glow(lambda s: s.rounded(4, 4, iw - 4, ih + 8, 24, outline=rgba(ACCENT), width=5), 4, 1.4)
    c.rounded(4, 30, 10, ih - 18, 3, fill=rgba(ACCENT))
    c.save(out("ItemBackground/Item_Select"))

    # Small enough to sit inside the item's right end at the mark's place.
    c = Canvas(70, 40)
    c.rounded(2, 2, 68, 38, 18, fill=rgba(ACCENT), outline=rgba((236, 255, 196)), width=1.5)
    c.text(35, 21, "NEW", font("head", 22), rgba(ACCENT_DEEP))
    c.save(out("ItemBackground/New_Badge"))

    tw, th = 260, 146
    c = Canvas(tw, th)
    c.rounded(0, 0, tw, th, 14, fill=rgba(BG1), outline=rgba(EDGE), width=2)
    c.rounded(tw / 2 - 40, th / 2 - 28, tw / 2 + 40, th / 2 + 28, 8, outline=rgba(DIM), width=4)
    c.polygon([(tw / 2 - 30, th / 2 + 20), (tw / 2 - 8, th / 2 - 6), (tw / 2 + 8, th / 2 + 10),
               (tw / 2 + 18, th / 2), (tw / 2 + 32, th / 2 + 20)], fill=rgba(DIM))
    c.circle(tw / 2 + 18, th / 2 - 14, 6, fill=rgba(DIM))
    c.save(out("ItemBackground/Thumbnail_Empty"))

    # Bookmarks.
    d = 76
    c = Canvas(d, d)
    c.glow(lambda s: s.polygon(star_points(d / 2, d / 2 + 2, 33, 14), fill=rgba(ACCENT)), 3, 0.9)
    c.save(out("Bookmark/Bookmark_On_Icon"))
    c = Canvas(d, d)
    c.polygon(star_points(d / 2, d / 2 + 2, 31, 13.5), outline=rgba(MUTED), width=4.5)
    c.save(out("Bookmark/Bookmark_Off_Icon"))


# --- package manager -----------------------------------------------------------------------------

def install_icons():
    d = 88
    # White glyphs: the row tints them (beige to install, orange-red to remove).
    c = Canvas(d, d)
    c.circle(d / 2, d / 2, 40, outline=rgba(TEXT), width=5)
    c.line([(d / 2, 22), (d / 2, 56)], fill=rgba(TEXT), width=7)
    chevron(c, d / 2, 52, 30, "down", rgba(TEXT), 7)
    c.line([(28, 66), (60, 66)], fill=rgba(TEXT), width=6)
    c.save(out("Install/Install"))
    c = Canvas(d, d)
    c.circle(d / 2, d / 2, 40, outline=rgba(TEXT), width=5)
    c.rounded(30, 34, 58, 66, 5, outline=rgba(TEXT), width=5)
    c.line([(24, 28), (64, 28)], fill=rgba(TEXT), width=6)
    c.line([(38, 22), (50, 22)], fill=rgba(TEXT), width=5)
    c.line([(40, 40), (40, 60)], fill=rgba(TEXT), width=3.5)
    c.line([(48, 40), (48, 60)], fill=rgba(TEXT), width=3.5)
    c.save(out("Install/Uninstall"))


# --- master command ------------------------------------------------------------------------------

def monitor(c, cx, cy, w, h, lit):
    col = ACCENT if lit else MUTED
    c.rounded(cx - w / 2, cy - h / 2, cx + w / 2, cy + h / 2, 10, fill=rgba(ACCENT_DEEP if lit else PANEL),
              outline=rgba(col), width=6)
    c.line([(cx, cy + h / 2), (cx, cy + h / 2 + 18)], fill=rgba(col), width=7)
    c.line([(cx - 28, cy + h / 2 + 20), (cx + 28, cy + h / 2 + 20)], fill=rgba(col), width=7)


def network():
    for rel, master in (("Network/Master", True), ("Network/Slave", False)):
        d = 380
        c = Canvas(d, d)
        plate(c, 0, 0, d, d, 34, top=PANEL3, bottom=PANEL2, edge=EDGE_HI)
        monitor(c, 124, 150, 120, 96, master)
        monitor(c, 256, 150, 120, 96, not master)
        for k in range(3):
            a0 = -40
            c.arc(190, 150, 18 + k * 14, a0 + (0 if master else 180), a0 + 80 + (0 if master else 180),
                  rgba(ACCENT, 230 - k * 50), 4)
        c.save(out(rel))
    select_mark("Select/Select_Network", 380, 380, r=50)

    w, h = 800, 300
    c = Canvas(w, h)
    c.rounded(0, 0, w, h, 24, fill=rgba(BG1), outline=rgba(EDGE), width=2)
    spaced_text(c, w / 2, h / 2, "NETWORK GAME", font("head", 44), rgba(DIM), 8)
    c.save(out("Network/Title_Empty"))


# --- settings -----------------------------------------------------------------------------------

def settings():
    for rel, w, h in (("Setting/Row", 1000, 112), ("Setting/Row_Tall", 1000, 196)):
        c = Canvas(w, h)
        c.vertical_gradient(0, 0, w, h, rgba(PANEL2, 235), rgba(PANEL, 235), 18)
        c.rounded(0, 0, w, h, 18, outline=rgba(EDGE), width=1.5)
        c.save(out(rel))
    select_mark("Select/Select_Row", 1000, 112, r=30)

    tw, th = 260, 24
    c = Canvas(tw, th)
    c.rounded(0, 0, tw, th, th / 2, fill=rgba(BG0), outline=rgba(EDGE_HI), width=2)
    c.save(out("Setting/Slider_Track"))
    c = Canvas(tw, th)
    c.vertical_gradient(0, 0, tw, th, rgba((214, 255, 140)), rgba((146, 210, 58)), th / 2)
    c.save(out("Setting/Slider_Fill"))
    c = Canvas(48, 48)
    c.circle(24, 24, 21, fill=rgba(TEXT), outline=rgba(ACCENT_DIM), width=3)
    c.circle(24, 24, 7, fill=rgba(ACCENT_DIM))
    c.save(out("Setting/Slider_Handle"))
    # The select mark of a slider row ("Handle Slide Area"): a ring round the track and handle.
    sw, sh = 300, 76
    c = Canvas(sw, sh)
    c.glow(lambda s: s.rounded(4, 4, sw - 4, sh - 4, 30, outline=rgba(ACCENT), width=4), 4, 1.4)
    c.save(out("Setting/Slider_Select"))

    vw, vh = 110, 76
    c = Canvas(vw, vh)
    c.rounded(0, 0, vw, vh, 16, fill=rgba(BG0), outline=rgba(EDGE_HI), width=2)
    c.save(out("Setting/Value_Box"))

    # Shot-mark preview window: a patch of screen with faint grid lines.
    pw = 260
    c = Canvas(pw, pw)
    c.rounded(0, 0, pw, pw, 22, fill=rgba(BG0), outline=rgba(EDGE_HI), width=2)
    for k in range(1, 6):
        c.line([(k * pw / 6, 12), (k * pw / 6, pw - 12)], fill=rgba(EDGE, 120), width=1.2, rounded_ends=False)
        c.line([(12, k * pw / 6), (pw - 12, k * pw / 6)], fill=rgba(EDGE, 120), width=1.2, rounded_ends=False)
    c.save(out("Setting/Preview_Box"))

    iw, ih = 440, 260
    c = Canvas(iw, ih)
    plate(c, 0, 0, iw, ih, 22, top=PANEL2, bottom=PANEL, edge=EDGE_HI)
    c.save(out("Setting/Info_Box"))

    bw, bh = BUTTONS["L"]
    c = Canvas(bw, bh)
    c.vertical_gradient(0, 0, bw, bh, rgba((38, 70, 26)), rgba((24, 46, 16)), 28)
    c.rounded(0, 0, bw, bh, 28, outline=rgba(ACCENT), width=2.5)
    c.line([(54, 60), (70, 76), (100, 44)], fill=rgba(ACCENT), width=8)
    c.save(out("Setting/Saved"))
    c = Canvas(bw, bh)
    c.rounded(0, 0, bw, bh, 28, fill=rgba(ACCENT, 96))
    c.save(out("Setting/Save_Progress"))

    # Screen size toggle graphic: an accent bar and a tick, over the size button.
    sw, sh = BUTTONS["Size"]
    c = Canvas(sw, sh)
    c.rounded(0, 0, sw, sh, 24, outline=rgba(ACCENT), width=3)
    c.glow(lambda s: s.rounded(24, sh - 14, sw - 24, sh - 8, 3, fill=rgba(ACCENT)), 3, 1.2)
    c.circle(sw - 20, 20, 10, fill=rgba(ACCENT))
    c.line([(sw - 25, 20), (sw - 21, 24), (sw - 15, 16)], fill=rgba(ACCENT_DEEP), width=2.5)
    c.save(out("Setting/Size_On"))


# --- sensor check --------------------------------------------------------------------------------

def sensor():
    # White shapes: the page tints them (white idle, green working or pressed, red faulty).
    d = 150
    c = Canvas(d, d)
    c.circle(d / 2, d / 2, 68, outline=rgba(TEXT), width=7)
    c.circle(d / 2, d / 2, 50, fill=rgba(TEXT))
    for k in range(4):
        a = math.radians(45 + k * 90)
        c.line([(d / 2 + 58 * math.cos(a), d / 2 + 58 * math.sin(a)), (d / 2 + 74 * math.cos(a), d / 2 + 74 * math.sin(a))],
               fill=rgba(TEXT), width=6)
    c.save(out("Sensor/Sensor"))

    d = 150
    c = Canvas(d, d)
    c.polygon([(d / 2, 14), (d - 10, d - 22), (10, d - 22)], fill=rgba(TEXT), outline=rgba(TEXT), width=10)
    c.save(out("Sensor/Arcade_Triangle"))
    c = Canvas(d, d)
    c.rounded(16, 16, d - 16, d - 16, 18, fill=rgba(TEXT))
    c.save(out("Sensor/Arcade_Square"))
    c = Canvas(d, d)
    c.circle(d / 2, d / 2, 62, fill=rgba(TEXT))
    c.save(out("Sensor/Arcade_Circle"))

    c = Canvas(200, 200)
    crosshair(c, 100, 100, 64, rgba(ACCENT), 5)
    c.circle(100, 100, 30, outline=rgba(ACCENT, 150), width=3)
    c.save(out("Sensor/Target"))

    # The on-screen outline of the sensor frame, with the corner sensors' places marked.
    w, h = 1000, 900
    c = Canvas(w, h)
    c.rounded(0, 0, w, h, 30, fill=rgba(BG1, 200), outline=rgba(EDGE), width=2)
    for x, y in ((0, 0), (w, 0), (0, h), (w, h)):
        sx = 1 if x == 0 else -1
        sy = 1 if y == 0 else -1
        c.line([(x + sx * 8, y + sy * 80), (x + sx * 8, y + sy * 8), (x + sx * 80, y + sy * 8)], fill=rgba(ACCENT, 200),
               width=5)
    c.save(out("Sensor/Frame"))

    w, h = 1000, 500
    c = Canvas(w, h)
    c.rounded(0, 0, w, h, 30, fill=rgba(BG1, 200), outline=rgba(EDGE), width=2)
    c.save(out("Sensor/Arcade_Frame"))

    w, h = 640, 480
    c = Canvas(w, h)
    plate(c, 0, 0, w, h, 26, top=PANEL2, bottom=PANEL, edge=EDGE_HI)
    c.save(out("Sensor/Result_Panel"))

    w, h = 620, 92
    c = Canvas(w, h)
    c.rounded(2, 2, w - 2, h - 2, h / 2 - 2, fill=rgba(ACCENT_DEEP, 220), outline=rgba(ACCENT), width=2.5)
    c.save(out("Sensor/Arcade_Box"))


# --- announcements -------------------------------------------------------------------------------

def announcement():
    w, h = 980, 1380
    c = Canvas(w, h)
    c.rounded(0, 0, w, h, 26, fill=rgba(BG1), outline=rgba(EDGE_HI), width=2)
    c.save(out("Announcement/Frame"))

    w, h = 240, 84
    c = Canvas(w, h)
    c.rounded(0, 0, w, h, h / 2, fill=rgba(PANEL2), outline=rgba(EDGE_HI), width=2)
    c.save(out("Announcement/Counter"))

    # The packaged page shown when the command post found no connection.
    w, h = 960, 1360
    c = Canvas(w, h)
    c.vertical_gradient(0, 0, w, h, rgba(PANEL2), rgba(PANEL), 22)
    cx, cy = w / 2, 400
    for k, r in enumerate((170, 118, 66)):
        c.arc(cx, cy + 70, r, 225, 315, rgba(MUTED if k else DIM), 18)
    c.circle(cx, cy + 70, 20, fill=rgba(MUTED))
    c.line([(cx - 150, cy - 130), (cx + 150, cy + 150)], fill=rgba(PANEL2), width=30)
    c.line([(cx - 150, cy - 130), (cx + 150, cy + 150)], fill=rgba(AMBER), width=14)
    y = 690
    c.text(cx, y, "ANNOUNCEMENTS", font("head", 58), rgba(TEXT))
    c.text(cx, y + 70, "공지사항", font("body_bold", 42), rgba(ACCENT))
    y += 170
    for line in ("The announcements are loaded from the", "content server. This device is not",
                 "connected to the internet at the moment."):
        c.text(cx, y, line, font("body", 36), rgba(TEXT))
        y += 50
    y += 20
    for line in ("공지사항은 콘텐츠 서버에서 불러옵니다.", "현재 이 장비는 인터넷에 연결되어 있지 않습니다."):
        c.text(cx, y, line, font("body", 32), rgba(MUTED))
        y += 46
    y += 40
    c.rounded(90, y, w - 90, y + 210, 22, fill=rgba(BG1), outline=rgba(EDGE), width=2)
    c.text(cx, y + 50, "Check the network cable or the Wi-Fi,", font("body", 31), rgba(TEXT))
    c.text(cx, y + 94, "then open this page again.", font("body", 31), rgba(TEXT))
    c.text(cx, y + 152, "네트워크 케이블 또는 Wi-Fi를 확인한 후 다시 열어 주십시오.", font("body", 28), rgba(MUTED))
    c.save(out("Notice/Notice0"))


# --- hit marks ------------------------------------------------------------------------------------

def bullet():
    d = 128
    c = Canvas(d, d)
    c.circle(d / 2, d / 2, 40, outline=rgba(BG0, 200), width=12)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        c.line([(d / 2 + dx * 46, d / 2 + dy * 46), (d / 2 + dx * 60, d / 2 + dy * 60)], fill=rgba(BG0, 200), width=9)
    c.circle(d / 2, d / 2, 40, outline=rgba(ACCENT), width=6)
    for dx, dy in ((1, 0), (-1, 0), (0, 1), (0, -1)):
        c.line([(d / 2 + dx * 47, d / 2 + dy * 47), (d / 2 + dx * 59, d / 2 + dy * 59)], fill=rgba(ACCENT), width=4.5)
    c.save(out("Bullet/Bullet_Outer"))

    d = 40
    c = Canvas(d, d)
    c.circle(d / 2, d / 2, 15, fill=rgba(BG0, 220))
    c.circle(d / 2, d / 2, 11, fill=rgba(RED))
    c.circle(d / 2 - 3, d / 2 - 3, 3.5, fill=rgba((255, 200, 200)))
    c.save(out("Bullet/Bullet_Inner"))

    # The settings page's preview shows both parts together.
    outer = Image.open(out("Bullet/Bullet_Outer")).convert("RGBA")
    inner = Image.open(out("Bullet/Bullet_Inner")).convert("RGBA")
    written.pop()
    written.pop()
    preview = outer.copy()
    preview.alpha_composite(inner, ((128 - 40) // 2, (128 - 40) // 2))
    path = out("Bullet/Bullet_Preview")
    preview.save(path, optimize=True)


def status_marks():
    # White, so the command post tints each mark: accent when connected, red when missing.
    d = 20
    c = Canvas(d, d)
    c.circle(d / 2, d / 2, 8.5, fill=rgba(TEXT))
    c.save(out("CommandPost/Status_Dot"))


GROUPS = {
    "common": common, "buttons": buttons, "opening": opening, "warnings": warnings, "loading": loading,
    "command_post": command_post, "install": install_icons, "network": network, "settings": settings,
    "sensor": sensor, "announcement": announcement, "bullet": bullet, "status": status_marks,
}


def main(names):
    for name in names or GROUPS:
        GROUPS[name]()
    total = sum(os.path.getsize(p) for p in set(written))
    print(f"{len(set(written))} pictures, {total / 1024:.0f} KiB")


if __name__ == "__main__":
    main(sys.argv[1:])
