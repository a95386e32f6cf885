#!/usr/bin/python3
"""One contact sheet of the screenshots an input script takes, each with its caption.

Usage: contact-sheet.py SCRIPT OUT [--columns N] [--tile-width PX]
Every line "<seconds> screenshot <file> # <caption>" of SCRIPT is one tile, in time order; a line
without a caption is labelled with its file name. A missing screenshot is an error (exit 1),
so a sheet never passes over a stop that did not happen.
"""
import argparse
import pathlib
import re
import sys

from PIL import Image, ImageDraw, ImageFont

SHOT = re.compile(r"^\s*([0-9.]+)\s+screenshot\s+(\S+)\s*(?:#\s*(.*))?$")
FONT = pathlib.Path("/usr/share/fonts/truetype/nanum/NanumGothicBold.ttf")
BACKGROUND = (11, 16, 28)
CAPTION = (220, 230, 240)


def stops(script):
    found = []
    for line in script.read_text().splitlines():
        match = SHOT.match(line)
        if match:
            seconds, file, caption = match.groups()
            found.append((float(seconds), pathlib.Path(file), caption or pathlib.Path(file).stem))
    return sorted(found, key=lambda stop: stop[0])


def wrap(draw, text, font, width):
    lines, line = [], ""
    for word in text.split():
        candidate = f"{line} {word}".strip()
        if line and draw.textlength(candidate, font=font) > width:
            lines.append(line)
            line = word
        else:
            line = candidate
    return lines + ([line] if line else [])


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("script", type=pathlib.Path)
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--columns", type=int, default=4)
    parser.add_argument("--tile-width", type=int, default=270)
    args = parser.parse_args()

    shots = stops(args.script)
    missing = [str(file) for _, file, _ in shots if not file.is_file()]
    if not shots or missing:
        sys.exit(f"contact-sheet: missing screenshots: {', '.join(missing) or 'the script takes none'}")

    width = args.tile_width
    height = width * 1920 // 1080
    gap = 12
    font = ImageFont.truetype(str(FONT), 15) if FONT.exists() else ImageFont.load_default()
    caption_height = 4 * 19 + 8
    rows = (len(shots) + args.columns - 1) // args.columns
    sheet = Image.new("RGB", (gap + args.columns * (width + gap), gap + rows * (height + caption_height + gap)),
                      BACKGROUND)
    draw = ImageDraw.Draw(sheet)
    for index, (seconds, file, caption) in enumerate(shots):
        x = gap + (index % args.columns) * (width + gap)
        y = gap + (index // args.columns) * (height + caption_height + gap)
        with Image.open(file) as shot:
            sheet.paste(shot.convert("RGB").resize((width, height), Image.LANCZOS), (x, y))
        lines = wrap(draw, f"{index + 1}. {caption} ({seconds:g} s)", font, width)[:4]
        for number, line in enumerate(lines):
            draw.text((x, y + height + 6 + number * 19), line, font=font, fill=CAPTION)
    args.out.parent.mkdir(parents=True, exist_ok=True)
    # A palette keeps the sheet small enough for the repository; the tiles lose nothing visible.
    sheet.quantize(colors=256, method=Image.Quantize.MEDIANCUT).save(args.out, optimize=True)
    print(f"contact sheet of {len(shots)} stops: {args.out}")


if __name__ == "__main__":
    main()
