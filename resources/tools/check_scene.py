#!/usr/bin/python3
"""Checks the packaged scene, templates, pictures and sounds against what the launcher looks up.

    /usr/bin/python3 resources/tools/check_scene.py        (exit status 1 and a list on failure)

Plain Python (json, wave), no PIL. It catches what would otherwise only show at run time: a
renamed object or a broken child path, a missing picture, a stray collider that a page's name
matching would take for a control, a select picture that is not its button's first child, a
name that must be unique but is not, and sound clips in the wrong format.
"""

import json
import os
import struct
import sys
import wave

RES = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

# Objects each page looks up, relative to its panel (the panel itself is found by name).
PAGES = {
    "BootPanel": ["Inch Image", "Line Image"],
    "WarningPanel": ["WarningPages/Warning_0", "WarningPages/Warning_1", "WarningPages/Warning_2",
                     "WarningPages/Warning_3", "Warning_BTN/Agree/Agree Select Image", "Warning_BTN/Left_Btn",
                     "Warning_BTN/Right_Btn", "Boot Check Image/Loading Image"],
    "NoticeUIPanel": ["Short Notice/Background Image Mask/Button GameObjects",
                      "Short Notice/Background Image Mask/Short InfoText",
                      "Long Notice/Button GameObjects", "Long Notice/Scroll View/Viewport/Content/Long Info Text"],
    "CommandPostUIPanel": [
        "Tab Background Image/Item View/Viewport/Thumbnail Root", "Tab Background Image/Recent Tab Image/On",
        "Tab Background Image/Recent Tab Image/Off", "Tab Background Image/Favorites Tab Image/On",
        "Tab Background Image/Favorites Tab Image/Off", "Tab Background Image/A-Z Tab Image/On",
        "Tab Background Image/A-Z Tab Image/Off", "Setting Image", "Up Arrow Background", "Down Arrow Background",
        "NOTICE_Banner/MASK_Content/TXT_Content", "NOTICE_Banner/Notice_SelectImg",
        "NOTICE_Banner/MASK_Content/Loading_BackIMG/Loading Image"],
    "Network Packages": ["Title GameObject/Title Image", "NetGame Object/Mater Image/Mater Select Image",
                         "NetGame Object/Slave Image/Slave Select Image",
                         "Network Back Btn Image/Network Back Select Image"],
    "Setting Panel": ["GameSettingPanel", "Frame Select Images/Select 0", "Frame Select Images/Select 1",
                      "Frame Select Images/Select 2"],
    "GameSettingPanel": ["Hit Error Count Text", "Shot Image", "Package Check Image/Loding Image"],
    "SensorCheck Panel": ["Sensor/sensor 1", "Sensor/sensor 2", "Sensor/sensor 3", "Sensor/sensor 4",
                          "Arcade/arcade 1", "Arcade/arcade 2", "Arcade/arcade 3", "Arcade/arcade 4",
                          "Arcade/arcade 5", "Arcade/arcade 6", "Sensor/Disconnect Text", "Arcade/Disconnect Text",
                          "Sensor Overlay Image/Sensor Result Text", "Shoot Point Text", "Arcade Box Image"],
    "AccuracyCheck Panel": ["Target Image", "Summary", "Again Image", "Prompt Text", "Hint Text",
                            "Summary/Verdict Text", "Summary/Figures Text"] +
                           [f"Results/Row {i}/{part}" for i in range(1, 6) for part in ("Name", "Value")],
    "PackageManagerUIPanel": [
        "Tab Background Image/Item View/Viewport/Thumbnail Root", "Tab Background Image/Recent Tab Image/On",
        "Tab Background Image/Recent Tab Image/Off", "Tab Background Image/Favorites Tab Image/On",
        "Tab Background Image/Favorites Tab Image/Off", "Back Image/Select Image", "Up Arrow Background",
        "Down Arrow Background", "Package Check Image/Loding Image"],
    "UpdateUIPanel": ["Info Text", "Circle1 Image", "Circle2 Image", "Circle3 Image"],
    "AnnouncementUIPanel": ["Prev_Img/Select Image", "Next_Img/Select Image", "Back Image/Select Image",
                            "Content_RAWIMG", "Announcement_Num_TXT/Left_TXT", "Announcement_Num_TXT/Right_TXT",
                            "Try_Again_Notice_TXT", "Loading_BackIMG/Loading Image"],
    "Package Run Check Image": ["Loding Image", "Run Text"],
    "Popup Message Panel": ["Message Text"],
    "OperatorLockUIPanel": ["Message Text", "Pin Pad/Pin Key Ok", "Pin Back Button", "Lock Out Plate/Lock Out Text"] +
                           [f"Digits/Digit {i}/Select Image" for i in range(8)] +
                           [f"Digits/Digit {i}/Text" for i in range(8)],
    "Usage Panel": ["Tabs/Today Tab/Select Image", "Tabs/Today Tab/Label", "Tabs/Week Tab/Select Image",
                    "Tabs/Week Tab/Label", "Tabs/Month Tab/Select Image", "Tabs/Month Tab/Label",
                    "Table/Scroll Text", "Table/Scroll Up", "Table/Scroll Down", "Table/Empty Text",
                    "Chart/Chart Title", "Chart/Plot/Top Text", "Chart/Plot/Middle Text", "Chart/Plot/First Day Text",
                    "Chart/Plot/Middle Day Text", "Chart/Plot/Last Day Text"] +
                   [f"Table/{row}/{cell}" for row in ["Total Row"] + [f"Row {i}" for i in range(7)]
                    for cell in ("Name", "Runs", "Total", "Median", "Select Image")] +
                   [f"Chart/Plot/Bars/Bar {i}" for i in range(30)],
}

# Found anywhere by name, so each must occur exactly once.
UNIQUE = ["Main Camera", "Canvas", "AudioPlayer", "InputDisplay", "Cursor", "Ver Text", "Launcher",
          "Network Packages", "Package Run Check Image", "Popup Message Panel", "GameSettingPanel"] + \
    [p for p in PAGES if p not in ("GameSettingPanel",)]

# Every collider of the scene, by path. Pages compare the names of hit objects with fixed
# parts ("Back", "Tab", "Close", "Arrow", ...), so a collider that is not a control would be
# taken for one.
SETTING_TARGETS = ["Language/Dropdown", "Sensor Swap/Toggle", "Launcher Update/AutoUpdate", "Package Manager/Package",
                   "Screen Size/20", "Screen Size/24", "Screen Size/27", "Screen Size/32", "Screen Size/50",
                   "Shot Size/Shot Slider Down", "Shot Size/Shot Slider Up", "Effect Volume/Vol Slider Down",
                   "Effect Volume/Vol Slider Up", "Bgm Volume/Bgm Slider Down", "Bgm Volume/Bgm Slider Up",
                   "Factory Reset/Factory Btn", "Setting Reset/Setting Btn", "Sensor Check/Sensor Btn",
                   "Save/Save Btn", "Command Post/CP Btn", "Usage/Usage Btn"]
LIST_CHROME = ["Up Arrow Background/Up Arrow", "Down Arrow Background/Down Arrow", "Dummy Image Top",
               "Dummy Image Bottom"]
COLLIDERS = (
    ["Canvas/WarningPanel/Warning_BTN/" + n for n in ("Left_Btn", "Right_Btn", "Agree")] +
    ["Canvas/NoticeUIPanel/Short Notice/Background Image Mask/Button GameObjects/" + n
     for n in ("Close Button", "Back Button", "Ok Button")] +
    ["Canvas/NoticeUIPanel/Long Notice/Button GameObjects/" + n for n in ("Close Button", "Back Button",
                                                                          "Update Button")] +
    ["Canvas/CommandPostUIPanel/" + n for n in ["Setting Image", "NOTICE_Banner"] + LIST_CHROME] +
    ["Canvas/CommandPostUIPanel/Tab Background Image/" + n for n in ("Tab 0 Recent", "Tab 1 Favorites", "Tab 2 A-Z")] +
    ["Canvas/Network Packages/NetGame Object/Mater Image", "Canvas/Network Packages/NetGame Object/Slave Image",
     "Canvas/Network Packages/Network Back Btn Image", "Canvas/Network Packages/Title GameObject/Title Image"] +
    ["Canvas/AnnouncementUIPanel/" + n for n in ("Prev_Img", "Next_Img", "Back Image")] +
    ["Canvas/Setting Panel/GameSettingPanel/" + n for n in SETTING_TARGETS] +
    ["Canvas/SensorCheck Panel/" + n for n in ("Back Image", "Accuracy Image", "Health Image", "Health View",
                                              "Health View/Health Back Image")] +
    ["Canvas/AccuracyCheck Panel/" + n for n in ("Back Image", "Again Image")] +
    ["Canvas/PackageManagerUIPanel/" + n for n in ["Back Image"] + LIST_CHROME] +
    ["Canvas/PackageManagerUIPanel/Tab Background Image/Tab 0 Contents"] +
    ["Canvas/OperatorLockUIPanel/Pin Pad/Pin Key " + n for n in list("0123456789") + ["Del", "Ok"]] +
    ["Canvas/OperatorLockUIPanel/Pin Back Button"] +
    ["Canvas/Usage Panel/" + n for n in ["Back Btn", "Tabs/Today Tab", "Tabs/Week Tab", "Tabs/Month Tab",
                                         "Table/Total Row", "Table/Scroll Up", "Table/Scroll Down"] +
     [f"Table/Row {i}" for i in range(7)]]
)

# Buttons whose child 0 must be their select picture (the pages take it by index).
FIRST_CHILD_SELECT = (
    ["Canvas/WarningPanel/Warning_BTN/Left_Btn", "Canvas/WarningPanel/Warning_BTN/Right_Btn"] +
    [f"Canvas/NoticeUIPanel/Short Notice/Background Image Mask/Button GameObjects/{n}"
     for n in ("Close Button", "Back Button", "Ok Button")] +
    [f"Canvas/NoticeUIPanel/Long Notice/Button GameObjects/{n}" for n in ("Close Button", "Back Button",
                                                                           "Update Button")]
)

SETTING_ROWS = ["Language", "Sensor Swap", "Launcher Update", "Package Manager", "Screen Size", "Shot Size",
                "Effect Volume", "Bgm Volume", "Factory Reset", "Setting Reset", "Sensor Check", "Save",
                "Command Post", "Usage"]

# Pictures the code loads by path (the scene names the others).
CODE_PICTURES = ["Opening/Opening_Title_32", "Opening/Opening_Title_50", "Opening/Opening_Title_20",
                 "Opening/Opening_Title_24", "Opening/Opening_Title_27", "Bookmark/Bookmark_On_Icon",
                 "Bookmark/Bookmark_Off_Icon", "ItemBackground/Gudie1", "ItemBackground/Gudie2", "Install/Install",
                 "Install/Uninstall", "Notice/Notice0"]

SOUNDS = {"Etc": ["Button", "Move", "Next"], "MissA": ["MissA1"], "BGM": ["Opening_BGM", "CommandPost_BGM"]}

problems = []


def problem(text):
    problems.append(text)


def load(rel):
    with open(os.path.join(RES, rel), encoding="utf-8") as f:
        return json.load(f)


def expand(node, depth=0):
    if "prefab" in node:
        base = expand(load(node["prefab"] + ".json"), depth + 1)
        base = dict(base, **{k: node[k] for k in ("name", "active", "position", "rotation", "scale", "size")
                             if k in node})
        return base
    return dict(node, children=[expand(c, depth) for c in node.get("children", [])])


def walk(node, path=""):
    here = f"{path}/{node['name']}" if path else node["name"]
    yield here, node
    for child in node.get("children", []):
        yield from walk(child, here)


def child(node, rel):
    for part in rel.split("/"):
        node = next((c for c in node.get("children", []) if c["name"] == part), None)
        if node is None:
            return None
    return node


def has(node, kind):
    return any(c.get("type") == kind for c in node.get("components", []))


def check_scene():
    roots = [expand(o) for o in load("Scene/Main.json")["objects"]]
    everything = [(p, n) for r in roots for p, n in walk(r)]
    by_path = dict(everything)
    by_name = {}
    for path, node in everything:
        by_name.setdefault(node["name"], []).append(path)

    for name in UNIQUE:
        found = by_name.get(name, [])
        if len(found) != 1:
            problem(f"{name!r} must occur once, found {len(found)}: {found}")
    for panel, paths in PAGES.items():
        where = by_name.get(panel)
        if not where:
            problem(f"no panel {panel!r}")
            continue
        node = by_path[where[0]]
        for rel in paths:
            if child(node, rel) is None:
                problem(f"{panel}: no {rel!r}")

    canvas = next(r for r in roots if r["name"] == "Canvas")
    if canvas.get("size") != [1080, 1920] or canvas.get("position") != [0, 0]:
        problem("Canvas must be 1080 x 1920 at (0, 0)")
    names = [c["name"] for c in canvas["children"]]
    if names[-1] != "Cursor" or names[-2] != "InputDisplay":
        problem("InputDisplay and then Cursor must be the last children of Canvas (drawn on top)")
    camera = next(r for r in roots if r["name"] == "Main Camera")
    if not any(c.get("type") == "Camera" and c.get("orthographicSize") == 960 for c in camera["components"]):
        problem("Main Camera needs a Camera with orthographicSize 960")

    colliders = sorted(p for p, n in everything if has(n, "BoxCollider2D"))
    for path in sorted(set(colliders) - set(COLLIDERS)):
        problem(f"unexpected collider on {path}")
    for path in sorted(set(COLLIDERS) - set(colliders)):
        problem(f"no collider on {path}")

    for path in FIRST_CHILD_SELECT:
        node = by_path.get(path)
        kids = node.get("children", []) if node else []
        if not kids or "Select" not in kids[0]["name"]:
            problem(f"{path}: child 0 must be its select picture")

    settings = by_path["Canvas/Setting Panel/GameSettingPanel"]
    rows = [c["name"] for c in settings["children"][:len(SETTING_ROWS)]]
    if rows != SETTING_ROWS:
        problem(f"GameSettingPanel rows out of order: {rows}")
    size_row = child(settings, "Screen Size")
    entries = size_row["children"][:5]
    if [e["name"] for e in entries] != ["20", "24", "27", "32", "50"] or \
            any(child(e, "Toggle") is None or child(e, "Text") is None for e in entries):
        problem("Screen Size: five entries with Text and Toggle come first")
    for row in ("Shot Size", "Effect Volume", "Bgm Volume"):
        node = child(settings, row)
        info = "Size Info/Text" if row == "Shot Size" else "Vol Info/Text"
        for rel in ("Text", "Slider", "Slider/Handle Slide Area", "Slider/Fill Area/Fill", info):
            if child(node, rel) is None:
                problem(f"{row}: no {rel}")
    for row in ("Language", "Sensor Swap", "Launcher Update", "Package Manager", "Factory Reset", "Setting Reset",
                "Sensor Check", "Save", "Command Post"):
        for rel in ("Text", "Select Image"):
            if child(child(settings, row), rel) is None:
                problem(f"{row}: no {rel}")
    for rel in ("Package Manager/Package Btn", "Save/Save Progress Image/Save Text", "Save/Save Background",
                "Save/Saved Background"):
        if child(settings, rel) is None:
            problem(f"GameSettingPanel: no {rel}")

    # Select pictures and the buttons the pages show themselves start hidden.
    for path, node in everything:
        if ("Select" in node["name"] and node["name"] != "Frame Select Images") and node.get("active", True):
            problem(f"{path} should start hidden")
    for rel in ("Left_Btn", "Right_Btn", "Agree"):
        if by_path[f"Canvas/WarningPanel/Warning_BTN/{rel}"].get("active", True):
            problem(f"Warning_BTN/{rel} should start hidden")

    for path, node in everything:
        for comp in node.get("components", []):
            for key in ("sprite", "texture"):
                if key in comp:
                    check_picture(comp[key], path)
    return everything


def check_picture(ref, where):
    if not ref.startswith("Image/") or not os.path.exists(os.path.join(RES, ref + ".png")):
        problem(f"{where}: no picture {ref}")


def check_templates():
    bullet = expand(load("Prefab/Bullet.json"))
    if not bullet.get("children") or not has(bullet["children"][0], "Image"):
        problem("Prefab/Bullet: its first child must be the inner mark")
    for path, node in walk(bullet):
        if has(node, "BoxCollider2D"):
            problem(f"Prefab/Bullet: a hit mark must not be hit itself ({path})")
    for name, parts in (("UserPackageGame", ["Thumbnail Image", "Bookmark Image", "New Game Image", "Thumbnail Text",
                                             "Action Image"]),
                        ("UserInstallPackageGame", ["Thumbnail Image", "Install Image", "Thumbnail Text",
                                                    "Action Image"])):
        item = expand(load(f"Prefab/{name}.json"))
        if not has(item, "Image") or not has(item, "BoxCollider2D"):
            problem(f"Prefab/{name}: the row needs its background image and a collider")
        for part in parts:
            if child(item, part) is None:
                problem(f"Prefab/{name}: no {part}")
        # Besides the row, only the command post row's star is hit (a tap there toggles the bookmark).
        hit_parts = {"Bookmark Image"} if name == "UserPackageGame" else set()
        for path, node in walk(item):
            if node is not item and has(node, "BoxCollider2D") and node.get("name") not in hit_parts:
                problem(f"Prefab/{name}: only the row itself may be hit ({path})")
        for path, node in walk(item):
            for comp in node.get("components", []):
                if "sprite" in comp:
                    check_picture(comp["sprite"], f"Prefab/{name}:{path}")


def check_files():
    for rel in CODE_PICTURES:
        check_picture("Image/" + rel, "code")
    for group, names in SOUNDS.items():
        for name in names:
            path = os.path.join(RES, "Audio", group, name + ".wav")
            if not os.path.exists(path):
                problem(f"no sound Audio/{group}/{name}")
                continue
            with wave.open(path) as w:
                if w.getsampwidth() != 2 or w.getframerate() not in (22050, 44100) or w.getcomptype() != "NONE":
                    problem(f"{path}: not 16-bit PCM at 22050 or 44100 Hz")
                seconds = w.getnframes() / w.getframerate()
            if name == "Opening_BGM" and seconds < 15:
                problem(f"Opening_BGM lasts {seconds:.1f} s, less than 15")
            if name == "CommandPost_BGM" and not 20 <= seconds <= 40:
                problem(f"CommandPost_BGM lasts {seconds:.1f} s, outside 20 to 40")
            if group != "BGM" and seconds > 1.0:
                problem(f"{group}/{name} lasts {seconds:.1f} s; interface sounds stay short")
    with open(os.path.join(RES, "Image/Common/Cursor.png"), "rb") as f:
        head = f.read(24)
    if head[:8] != b"\x89PNG\r\n\x1a\n" or struct.unpack(">II", head[16:24]) != (64, 64):
        problem("Image/Common/Cursor: expected a 64 x 64 PNG")
    total = 0
    for folder in ("Image", "Audio", "Scene", "Prefab"):
        for base, _dirs, files in os.walk(os.path.join(RES, folder)):
            total += sum(os.path.getsize(os.path.join(base, f)) for f in files)
    if total > 30 * 1024 * 1024:
        problem(f"resources take {total / 1048576:.1f} MiB")
    return total


def main():
    everything = check_scene()
    check_templates()
    total = check_files()
    if problems:
        print("\n".join(problems))
        print(f"{len(problems)} problem(s)")
        return 1
    print(f"scene: {len(everything)} objects, resources {total / 1048576:.1f} MiB: ok")
    return 0


if __name__ == "__main__":
    sys.exit(main())
