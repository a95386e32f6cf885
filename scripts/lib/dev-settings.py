#!/usr/bin/env python3
"""Writes a launcher settings file: config/development.toml with some values replaced.

Usage: dev-settings.py OUT [--set SECTION KEY VALUE]...
VALUE is TOML as it would stand after "KEY = " (a quoted text, a number, an array). A key the
file does not have is added to its section, a section it does not have is added at the end.
Comments and the order of everything else stay as they are, so the result reads like the file
it came from. The result is parsed once before it is written, so a bad VALUE fails here.
"""
import argparse
import pathlib
import re
import sys
import tomllib

SOURCE = pathlib.Path(__file__).resolve().parents[2] / "config" / "development.toml"
SECTION = re.compile(r"^\s*\[([^\]]+)\]\s*(#.*)?$")
KEY = re.compile(r'^\s*("[^"]*"|[A-Za-z0-9_-]+)\s*=')


def bare(key):
    return key[1:-1] if key.startswith('"') else key


def toml_key(key):
    return key if re.fullmatch(r"[A-Za-z0-9_-]+", key) else '"' + key + '"'


def rewrite(lines, overrides):
    """overrides: {section: {key: value}}; both in the order given."""
    pending = {section: dict(keys) for section, keys in overrides.items()}
    out = []
    section = None

    def flush(name):
        for key, value in pending.pop(name, {}).items():
            out.append(f"{toml_key(key)} = {value}")

    for line in lines:
        header = SECTION.match(line)
        if header:
            # A section's missing keys go before the blank lines that end it.
            tail = []
            while out and not out[-1].strip():
                tail.append(out.pop())
            flush(section)
            out.extend(tail)
            section = header.group(1).strip()
            out.append(line)
            continue
        key = KEY.match(line)
        if key and section in pending and bare(key.group(1)) in pending[section]:
            out.append(f"{toml_key(bare(key.group(1)))} = {pending[section].pop(bare(key.group(1)))}")
            continue
        out.append(line)
    flush(section)
    for name in list(pending):
        out.extend(["", f"[{name}]"])
        flush(name)
    return out


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("out", type=pathlib.Path)
    parser.add_argument("--set", nargs=3, action="append", default=[], metavar=("SECTION", "KEY", "VALUE"))
    args = parser.parse_args()
    overrides = {}
    for section, key, value in args.set:
        overrides.setdefault(section, {})[key] = value
    lines = SOURCE.read_text().splitlines()
    # The source's opening comment speaks of the embedded default; this file is not that.
    while lines and lines[0].startswith("#"):
        lines.pop(0)
    header = [f"# {SOURCE.name} with values replaced by {pathlib.Path(__file__).name}; written anew at every run."]
    text = "\n".join(header + rewrite(lines, overrides)) + "\n"
    try:
        tomllib.loads(text)
    except tomllib.TOMLDecodeError as error:
        sys.exit(f"dev-settings: the settings would not be TOML: {error}")
    args.out.parent.mkdir(parents=True, exist_ok=True)
    args.out.write_text(text)


if __name__ == "__main__":
    main()
