#!/usr/bin/python3
"""Writes the launcher's scene (resources/Scene/Main.json) and its templates (resources/Prefab/).

    /usr/bin/python3 resources/tools/make_scene.py

The layout is computed here rather than typed into the JSON: every page is a full-screen panel
under "Canvas" (1080 x 1920 canvas units, y up, an object's position is its rectangle's centre
relative to its parent's centre). The object names and child paths are the ones the pages look
up; docs/art.md lists them per page. Picture sizes match resources/tools/make_images.py.
"""

import json
import os

ROOT = os.path.dirname(os.path.dirname(os.path.abspath(__file__)))

W, H = 1080, 1920
TOP = H / 2

# Colours (the select colour BFFF55 is also the page code's highlight colour).
TEXT = "#ECF1FA"
MUTED = "#8C9CB8"
ACCENT = "#BFFF55"
ACCENT_DEEP = "#24340F"
AMBER = "#FFC048"
DIM_BG = "#070B14D8"

SELECT_PAD = 16

# List geometry shared by the command post and the package manager: 9 rows of 165 units. A
# focused command post row is 10 % wider and must still fit the view.
ROW_STEP = 165
ROW_SIZE = (890, 150)
VIEW_W, VIEW_H = 980, 9 * ROW_STEP
FRAME_H = 1506
TAB_STRIP_H = 86
TAB_X = (-333, 0, 333)


# --- description helpers ----------------------------------------------------------------------

def obj(name, pos=(0, 0), size=None, components=(), children=(), active=True, rotation=None, scale=None):
    o = {"name": name}
    if not active:
        o["active"] = False
    o["position"] = [round(pos[0], 2), round(pos[1], 2)]
    if size is not None:
        o["size"] = [round(size[0], 2), round(size[1], 2)]
    if rotation is not None:
        o["rotation"] = rotation
    if scale is not None:
        o["scale"] = scale
    if components:
        o["components"] = list(components)
    if children:
        o["children"] = [c for c in children if c is not None]
    return o


def image(sprite=None, color=None, **extra):
    c = {"type": "Image"}
    if sprite:
        c["sprite"] = "Image/" + sprite
    if color:
        c["color"] = color
    c.update(extra)
    return c


def raw_image(texture, color=None):
    c = {"type": "RawImage", "texture": "Image/" + texture}
    if color:
        c["color"] = color
    return c


def text(value, size=40, color=TEXT, align="MiddleCenter", bold=False, wrap=True, spacing=None, rich=True):
    c = {"type": "Text", "text": value, "fontSize": size, "color": color, "alignment": align}
    if bold:
        c["bold"] = True
    if not wrap:
        c["wrap"] = False
    if spacing is not None:
        c["lineSpacing"] = spacing
    if not rich:
        c["richText"] = False
    return c


def collider(size=None, offset=None):
    c = {"type": "BoxCollider2D"}
    if size is not None:
        c["size"] = list(size)
    if offset is not None:
        c["offset"] = list(offset)
    return c


def mask(show=False):
    return {"type": "Mask", "showMaskGraphic": show}


def label(value, size=36, color=TEXT, pos=(0, 0), box=None, bold=True, name="Label", align="MiddleCenter"):
    return obj(name, pos, box or (600, size * 1.6), [text(value, size, color, align, bold)])


def select_image(name, sprite, control_size, pos=(0, 0), round_=False):
    w, h = control_size
    return obj(name, pos, (w + 2 * SELECT_PAD, h + 2 * SELECT_PAD), [image(sprite)], active=False)


def background():
    return image("Common/Background")


# The page frame: every page has the header (logo, a left-aligned title and its Korean line), its
# back control at the foot's centre with one label, and the key hints in one line below it.
BACK_SIZE = (320, 96)
BACK_Y = -TOP + 102
BACK_CAPTION = "BACK   뒤로"
HINT_Y = -TOP + 20
TITLE_X = 10  # the title's box starts right of the logo


def back_button(name, pos=(0, BACK_Y), select=None):
    return button(name, "Button/Button_M", BACK_SIZE, pos, caption=BACK_CAPTION, caption_size=34, select=select)


def hint_bar(value, name="Hint Text", size=26):
    return label(value, size, MUTED, (0, HINT_Y), (1040, 36), bold=False, name=name)


def header(title, subtitle=None, extra=()):
    kids = [obj("Logo", (-410, 0), (240, 96), [image("Common/Logo")]),
            label(title, 46, TEXT, (TITLE_X, 0), (560, 70), name="Title", align="MiddleLeft")]
    if subtitle:
        kids[1]["position"] = [TITLE_X, 14]
        kids.append(label(subtitle, 26, MUTED, (TITLE_X, -30), (560, 40), bold=False, name="Subtitle",
                          align="MiddleLeft"))
    kids.extend(extra)
    return obj("Header", (0, TOP - 75), (W, 150), [image("Common/Header")], kids)


def button(name, sprite, size, pos, caption=None, caption_color=TEXT, caption_size=36, select=None, active=True,
           extra=()):
    """A control with its collider; its select image (when any) is its first child, as the pages
    that take 'child 0' of a button expect."""
    kids = []
    if select:
        kids.append(select_image(select[0], select[1], size))
    if caption is not None:
        kids.append(label(caption, caption_size, caption_color, box=(size[0] - 24, size[1] - 10)))
    kids.extend(extra)
    return obj(name, pos, size, [image(sprite), collider()], kids, active=active)


def spinner(name, size=150, pos=(0, 0)):
    sprite = "Loading/Spinner" if size > 80 else "Loading/Spinner_Small"
    return obj(name, pos, (size, size), [image(sprite)])


def dim_overlay(name, children, color=DIM_BG, active=False, size=(W, H), pos=(0, 0)):
    return obj(name, pos, size, [image(color=color)], children, active=active)


# --- pages ------------------------------------------------------------------------------------

def boot_panel():
    return obj("BootPanel", size=(W, H), components=[background()], children=[
        obj("Inch Image", (0, 190), (900, 820), [image("Opening/Opening_Title_32")]),
        obj("Line Track", (0, -500), (820, 16), [image("Opening/Line_Track")]),
        obj("Line Image", (0, -500), (820, 16), [image("Opening/Line_Fill", fill="horizontal", fillAmount=0)]),
        label("SYSTEM START-UP    시스템 시작 중", 30, MUTED, (0, -556), (900, 48), bold=False, name="Status Text"),
    ])


def warning_panel():
    pages = [obj(f"Warning_{i}", (0, 0), (960, 1300), [image(f"Warning/Warning_{i}")], active=(i == 0))
             for i in range(4)]
    return obj("WarningPanel", size=(W, H), components=[background()], active=False, children=[
        header("SAFETY BRIEFING", "안전 수칙을 읽고 동의해 주십시오"),
        obj("WarningPages", (0, 150), (960, 1300), children=pages),
        obj("Warning_BTN", (0, -630), (1000, 170), children=[
            button("Left_Btn", "Button/Round_Left", (140, 140), (-380, 0), select=("Left Select Image",
                                                                                   "Select/Select_Round"),
                   active=False),
            button("Right_Btn", "Button/Round_Right", (140, 140), (380, 0), select=("Right Select Image",
                                                                                    "Select/Select_Round"),
                   active=False),
            button("Agree", "Button/Button_L_Primary", (480, 120), (0, 0), caption="AGREE   동의",
                   caption_color=ACCENT_DEEP, caption_size=44, select=("Agree Select Image", "Select/Select_L"),
                   active=False),
        ]),
        hint_bar("◀ ▶  MOVE        ●  SELECT"),
        dim_overlay("Boot Check Image", [
            spinner("Loading Image", 150, (0, 70)),
            label("CHECKING THE INSTALLED CONTENTS", 38, TEXT, (0, -70), (900, 60), name="Checking Text"),
            label("설치된 콘텐츠를 확인하는 중입니다", 30, MUTED, (0, -122), (900, 50), bold=False, name="Checking Text Ko"),
        ]),
    ])


def tab_strip_children(x, tab_image):
    return [obj("On", (x, -TAB_STRIP_H / 2 + 12), (220, 14), [image("CommandPost/Tab_On")], active=False),
            obj("Off", (x, -TAB_STRIP_H / 2 + 12), (220, 14), [image("CommandPost/Tab_Off")])]


def list_area(frame_top, tabs):
    """The tab frame with its tab strip(s), headers and the masked list; returns (object, view
    centre y in panel units). tabs: [(tab image name, sprite, header name, header caption, x)]."""
    frame_cy = frame_top - FRAME_H / 2
    strip_y = FRAME_H / 2 + TAB_STRIP_H / 2
    kids = []
    for k, (image_name, sprite, _header, _caption, x) in enumerate(tabs):
        kids.append(obj(image_name, (0, strip_y), (1000, TAB_STRIP_H), [image(sprite)],
                        tab_strip_children(x, image_name), active=(k == 0)))
    for _image_name, _sprite, header_name, caption, x in tabs:
        width = 310 if len(tabs) > 1 else 980
        kids.append(obj(header_name, (x, strip_y + 4), (width, TAB_STRIP_H - 8),
                        [text(caption, 34, TEXT, bold=True), collider()]))
    kids.append(obj("Item View", (0, 0), (VIEW_W, VIEW_H), children=[
        obj("Viewport", (0, 0), (VIEW_W, VIEW_H), [mask(False)], [
            label("NO CONTENTS TO SHOW    표시할 콘텐츠가 없습니다", 34, MUTED, (0, VIEW_H / 2 - 7.5 - ROW_SIZE[1] / 2),
                  (900, 60), bold=False, name="Empty List Text"),
            obj("Thumbnail Root", (0, 0), (VIEW_W, VIEW_H)),
        ]),
    ]))
    return obj("Tab Background Image", (0, frame_cy), (1000, FRAME_H), [image("CommandPost/List_Frame")], kids), \
        frame_cy


def list_chrome(view_cy, arrows_y, arrows_x):
    """The list's arrows, below the list so that they never cover a row, and the blockers above
    and below it (a tap there must never reach a row that scrolled out of sight under the mask)."""
    view_top, view_bottom = view_cy + VIEW_H / 2, view_cy - VIEW_H / 2
    return [
        obj("Up Arrow Background", (-arrows_x, arrows_y), (150, 64), children=[
            obj("Up Arrow", (0, 0), (150, 64), [image("CommandPost/Arrow_Up"), collider((190, 90))]),
        ], active=False),
        obj("Down Arrow Background", (arrows_x, arrows_y), (150, 64), children=[
            obj("Down Arrow", (0, 0), (150, 64), [image("CommandPost/Arrow_Down"), collider((190, 90))]),
        ], active=False),
        obj("Dummy Image Top", (0, (TOP + view_top) / 2), (W, TOP - view_top), [collider()]),
        obj("Dummy Image Bottom", (0, (-TOP + view_bottom) / 2), (W, view_bottom + TOP), [collider()]),
    ]


def status_marks():
    """The command post's connection marks at the right of its header: sensor board, keypad and
    content server, one row each (CommandPostMarks sets their colours and texts)."""
    def row(name, caption, y):
        return obj(name, (0, y), (180, 38), children=[
            obj("Dot", (-78, 0), (20, 20), [image("CommandPost/Status_Dot", color=MUTED)]),
            obj("Label", (14, 0), (150, 38), [text(caption, 22, MUTED, "MiddleLeft", bold=True, wrap=False)]),
        ])
    return obj("Status Marks", (300, 0), (180, 130), [{"type": "CommandPostMarks"}], [
        row("Sensor Mark", "SENSOR", 40),
        row("Keypad Mark", "KEYPAD", 0),
        row("Server Mark", "SERVER", -40),
        # Left of the last row, clear of the title, only while a sensor is DEGRADING or FAULTY.
        obj("Health Mark", (-195, -40), (184, 38), active=False, children=[
            obj("Dot", (-70, 0), (20, 20), [image("CommandPost/Status_Dot", color=AMBER)]),
            obj("Label", (24, 0), (130, 38), [text("DEGRADING", 22, AMBER, "MiddleLeft", bold=True, wrap=False)]),
        ]),
    ])


def command_post_panel():
    banner_y = TOP - 150 - 14 - 44
    frame_top = banner_y - 44 - 14 - TAB_STRIP_H
    tabs = [("Recent Tab Image", "CommandPost/Tab_Recent", "Tab 0 Recent", "RECENT", TAB_X[0]),
            ("Favorites Tab Image", "CommandPost/Tab_Favorites", "Tab 1 Favorites", "FAVORITES", TAB_X[1]),
            ("A-Z Tab Image", "CommandPost/Tab_AZ", "Tab 2 A-Z", "A - Z", TAB_X[2])]
    area, view_cy = list_area(frame_top, tabs)
    return obj("CommandPostUIPanel", size=(W, H), components=[background()], active=False, children=[
        header("COMMAND POST", "콘텐츠를 선택하십시오", [status_marks()]),
        # Focused, the gear turns at 1.5 times its size, still inside the header.
        obj("Setting Image", (462, TOP - 75), (88, 88), [image("CommandPost/Setting_Gear"), collider((140, 140))]),
        obj("NOTICE_Banner", (0, banner_y), (1000, 88), [image("CommandPost/Notice_Banner"), collider()], [
            select_image("Notice_SelectImg", "Select/Select_Banner", (1000, 88)),
            obj("MASK_Content", (110, 0), (760, 64), [mask(False)], [
                obj("TXT_Content", (0, 0), (760, 64), [text("", 34, TEXT, "MiddleLeft", wrap=False)]),
                obj("Loading_BackIMG", (0, 0), (760, 64), [image(color="#162137")], [
                    spinner("Loading Image", 52, (0, 0)),
                ]),
            ]),
        ]),
        area,
        # The list reaches down to the foot: the arrows sit in the hint line, between its halves.
        *list_chrome(view_cy, -TOP + 32, 85),
        label("▲ ▼  MOVE      ◀ ▶  TAB", 26, MUTED, (-345, -TOP + 32), (340, 40), bold=False, name="Footer Text"),
        label("●  RUN      ■  BOOKMARK", 26, MUTED, (345, -TOP + 32), (340, 40), bold=False,
              name="Footer Text Right"),
        # A board missing after the start, said once over the tab strip for a few seconds.
        obj("Board Notice", (0, banner_y - 44 - 14 - TAB_STRIP_H / 2), (1000, 112), [image(color="#3A1119F5")], [
            obj("Notice Bar", (-497, 0), (6, 112), [image(color="#FF5A5A")]),
            obj("Notice Text", (0, 0), (940, 104), [text("", 28, TEXT, bold=True, spacing=1.1)]),
        ], active=False),
    ])


def package_manager_panel():
    frame_top = TOP - 150 - 14 - TAB_STRIP_H
    tabs = [("Recent Tab Image", "PackageManager/Tab_Single", "Tab 0 Contents", "ALL CONTENTS   전체 콘텐츠", 0),
            ("Favorites Tab Image", "PackageManager/Tab_Single", "Tab 1 Contents", "ALL CONTENTS   전체 콘텐츠", 0)]
    area, view_cy = list_area(frame_top, tabs[:1])
    # The second tab exists for the page's two-tab arrays and stays hidden.
    area["children"].insert(1, obj(tabs[1][0], (0, FRAME_H / 2 + TAB_STRIP_H / 2), (1000, TAB_STRIP_H),
                                   [image(tabs[1][1])], tab_strip_children(0, tabs[1][0]), active=False))
    dim_top, dim_bottom = TOP - 150, BACK_Y + BACK_SIZE[1] / 2 + SELECT_PAD
    return obj("PackageManagerUIPanel", size=(W, H), components=[background()], active=False, children=[
        header("PACKAGE MANAGER", "콘텐츠 설치 및 삭제"),
        back_button("Back Image", select=("Select Image", "Select/Select_M")),
        area,
        # Either side of the back control, below the list.
        *list_chrome(view_cy, BACK_Y, 300),
        hint_bar("▲ ▼  MOVE      ●  INSTALL / UNINSTALL", name="Footer Text"),
        # The server check before an install question, over the list; it leaves the header and
        # the back control at the foot bright, since Back still leaves the page while the check runs.
        dim_overlay("Package Check Image", [
            spinner("Loding Image", 150, (0, 145)),
            label("CONNECTING TO THE SERVER", 38, TEXT, (0, 5), (900, 60), name="Checking Text"),
            label("서버에 연결하는 중입니다", 30, MUTED, (0, -47), (900, 50), bold=False, name="Checking Text Ko"),
        ], size=(W, dim_top - dim_bottom), pos=(0, (dim_top + dim_bottom) / 2)),
    ])


def master_command_panel():
    def variant(name, sprite, x, select_name, caption, caption_ko):
        return obj(name, (x, 0), (380, 380), [image(sprite), collider()], [
            select_image(select_name, "Select/Select_Network", (380, 380)),
            label(caption, 40, TEXT, (0, -92), (340, 60)),
            label(caption_ko, 28, MUTED, (0, -140), (340, 44), bold=False, name="Label Ko"),
        ], active=False)

    return obj("Network Packages", size=(W, H), components=[image(color="#03060CE6")], active=False, children=[
        obj("Dialog", (0, 40), (940, 1300), [image("Common/Dialog_Network")]),
        label("NETWORK GAME   네트워크 게임", 38, ACCENT, (0, 40 + 650 - 58), (880, 60), name="Title Text"),
        obj("Title GameObject", (0, 330), (800, 300), children=[
            obj("Title Image", (0, 0), (800, 300), [image("Network/Title_Empty", preserveAspect=True), collider()]),
        ]),
        obj("NetGame Object", (0, -120), (900, 420), children=[
            variant("Mater Image", "Network/Master", -210, "Mater Select Image", "MASTER", "마스터"),
            variant("Slave Image", "Network/Slave", 210, "Slave Select Image", "SLAVE", "슬레이브"),
        ]),
        button("Network Back Btn Image", "Button/Button_M", (320, 110), (0, -440), caption=BACK_CAPTION,
               caption_size=34, select=("Network Back Select Image", "Select/Select_M")),
        label("▲ ▼  MOVE      ●  SELECT", 26, MUTED, (0, -560), (800, 44), bold=False, name="Hint Text"),
    ])


def announcement_panel():
    frame_y = 50
    return obj("AnnouncementUIPanel", size=(W, H), components=[background()], active=False, children=[
        header("ANNOUNCEMENTS", "공지사항"),
        obj("Content Frame", (0, frame_y), (980, 1380), [image("Announcement/Frame")]),
        obj("Content_RAWIMG", (0, frame_y), (960, 1360), [raw_image("Notice/Notice0")], active=False),
        obj("Try_Again_Notice_TXT", (0, frame_y), (900, 420), [text(
            "COULD NOT LOAD THE ANNOUNCEMENTS.\nPLEASE TRY AGAIN LATER.\n\n"
            "공지사항을 불러오지 못했습니다.\n잠시 후 다시 시도해 주십시오.", 40, TEXT, bold=True, spacing=1.15)],
            active=False),
        obj("Loading_BackIMG", (0, frame_y), (960, 1360), [image(color="#0C1322")], [
            spinner("Loading Image", 150, (0, 50)),
            label("LOADING ANNOUNCEMENTS", 36, TEXT, (0, -90), (900, 56), name="Loading Text"),
            label("공지사항을 불러오는 중입니다", 28, MUTED, (0, -138), (900, 44), bold=False, name="Loading Text Ko"),
        ], active=False),
        button("Prev_Img", "Button/Round_Left", (140, 140), (-380, -735), select=("Select Image",
                                                                                   "Select/Select_Round")),
        button("Next_Img", "Button/Round_Right", (140, 140), (380, -735), select=("Select Image",
                                                                                   "Select/Select_Round")),
        obj("Announcement_Num_TXT", (0, -735), (240, 84), [image("Announcement/Counter")], [
            obj("Slash", (0, 0), (40, 60), [text("/", 38, MUTED, bold=True)]),
            obj("Left_TXT", (-58, 0), (80, 60), [text("00", 38, ACCENT, bold=True)]),
            obj("Right_TXT", (58, 0), (80, 60), [text("00", 38, TEXT, bold=True)]),
        ]),
        back_button("Back Image", select=("Select Image", "Select/Select_M")),
        hint_bar("◀ ▶  MOVE      ●  SELECT"),
    ])


def slider_row(name, caption, y, minus, plus, info_name, value, minimum=0):
    return obj(name, (0, y), (1000, 112), [image("Setting/Row")], [
        label(caption, 36, TEXT, (-300, 0), (360, 80), bold=False, name="Text", align="MiddleLeft"),
        obj(minus, (-70, 0), (92, 92), [image("Button/Minus"), collider()]),
        obj("Slider", (126, 0), (260, 24), [{"type": "Slider", "min": minimum, "max": 100, "value": value,
                                              "wholeNumbers": True, "fill": "Fill Area/Fill", "handle": "Handle"}], [
            obj("Background", (0, 0), (260, 24), [image("Setting/Slider_Track")]),
            obj("Fill Area", (0, 0), (260, 24), children=[
                obj("Fill", (0, 0), (260, 24), [image("Setting/Slider_Fill", fill="horizontal",
                                                      fillAmount=value / 100)]),
            ]),
            obj("Handle Slide Area", (0, 0), (300, 76), [image("Setting/Slider_Select")], active=False),
            obj("Handle", (-130 + 2.6 * value, 0), (48, 48), [image("Setting/Slider_Handle")]),
        ]),
        obj(plus, (322, 0), (92, 92), [image("Button/Plus"), collider()]),
        obj(info_name, (436, 0), (110, 76), [image("Setting/Value_Box")], [
            obj("Text", (0, 0), (100, 70), [text(str(value), 36, ACCENT, bold=True)]),
        ]),
    ])


def line_button(name, target, caption, pos, size, sprite, select_sprite):
    """A row of the button lines: the row object holds the button, its label and its select image."""
    return obj(name, pos, size, children=[
        obj(target, (0, 0), size, [image(sprite), collider()]),
        label(caption, 32, TEXT, (0, 0), (size[0] - 20, size[1] - 10), bold=False, name="Text"),
        select_image("Select Image", select_sprite, size),
    ])


# Positions of the screen size toggles hold the sizes 20, 24, 32, 50 and 27 inch (type 2, 3, 0, 1,
# 4). A touch selects the toggle at the touched name's place in the list 20, 24, 27, 32, 50, so
# the target over position p carries the p-th name of that list: "27" sits on the 32-inch toggle,
# "32" on the 50-inch one and "50" on the 27-inch one. The captions show the real sizes.
SIZE_POSITIONS = [20, 24, 32, 50, 27]
SIZE_TARGET_NAMES = ["20", "24", "27", "32", "50"]


def setting_panel():
    rows = []
    y = TOP - 150 - 14 - 56

    def simple_row(name, caption, control):
        return obj(name, (0, y), (1000, 112), [image("Setting/Row")], [
            label(caption, 36, TEXT, (-250, 0), (460, 80), bold=False, name="Text", align="MiddleLeft"),
            *control,
            select_image("Select Image", "Select/Select_Row", (1000, 112)),
        ])

    rows.append(simple_row("Language", "LANGUAGE", [
        obj("Dropdown", (265, 0), (420, 92), [image("Button/Dropdown"),
                                              {"type": "Dropdown", "options": ["ENGLISH", "한국어"], "value": 0,
                                               "caption": "Label"}, collider()], [
            obj("Label", (-40, 0), (300, 70), [text("ENGLISH", 34, TEXT, "MiddleLeft", bold=True)]),
        ]),
    ]))
    y -= 124
    rows.append(simple_row("Sensor Swap", "SENSOR PAIR SWAP", [
        obj("Toggle", (397, 0), (156, 76), [image("Button/Switch_Off"), {"type": "Toggle", "isOn": False,
                                                                         "graphic": "On"}, collider()], [
            obj("On", (0, 0), (156, 76), [image("Button/Switch_On")], active=False),
        ]),
    ]))
    y -= 124
    rows.append(simple_row("Launcher Update", "LAUNCHER UPDATE", [
        button("AutoUpdate", "Button/Button_S", (300, 92), (325, 0), caption="CHECK", caption_size=32),
    ]))
    y -= 124
    package_button = button("Package Btn", "Button/Button_S", (300, 92), (325, 0), caption="OPEN", caption_size=32)
    package_button["components"] = [image("Button/Button_S")]
    rows.append(simple_row("Package Manager", "PACKAGE MANAGER", [
        package_button,
        # The touch target: the page matches the name "Package"; the picture is "Package Btn".
        obj("Package", (325, 0), (300, 92), [collider()]),
    ]))
    y -= 124 / 2 + 196 / 2 + 4
    entries = []
    for position, inch in enumerate(SIZE_POSITIONS):
        x = -376 + position * 188
        entries.append(obj(SIZE_TARGET_NAMES[position], (x, -34), (168, 100), [image("Button/Button_Size"),
                                                                              collider()], [
            obj("Toggle", (0, 0), (168, 100), [{"type": "Toggle", "isOn": inch == 32, "graphic": "On"}], [
                obj("On", (0, 0), (168, 100), [image("Setting/Size_On")], active=(inch == 32)),
            ]),
            obj("Text", (0, 0), (150, 80), [text(f'{inch}"', 40, TEXT, bold=True)]),
        ]))
    rows.append(obj("Screen Size", (0, y), (1000, 196), [image("Setting/Row_Tall")], entries + [
        label("SCREEN SIZE", 36, TEXT, (-250, 60), (460, 60), bold=False, name="Text", align="MiddleLeft"),
    ]))
    y -= 196 / 2 + 124 - 112 / 2 + 4
    # A shot mark of size 0 could not be seen, so the shot size starts at 1.
    rows.append(slider_row("Shot Size", "SHOT MARK SIZE", y, "Shot Slider Down", "Shot Slider Up", "Size Info", 50,
                           minimum=1))
    y -= 124
    rows.append(slider_row("Effect Volume", "EFFECT VOLUME", y, "Vol Slider Down", "Vol Slider Up", "Vol Info", 100))
    y -= 124
    rows.append(slider_row("Bgm Volume", "MUSIC VOLUME", y, "Bgm Slider Down", "Bgm Slider Up", "Vol Info", 100))
    y -= 112 / 2 + 26 + 110 / 2
    line1 = y
    rows.append(line_button("Factory Reset", "Factory Btn", "FACTORY RESET", (-340, line1), (320, 110),
                            "Button/Button_M", "Select/Select_M"))
    rows.append(line_button("Setting Reset", "Setting Btn", "SETTING RESET", (0, line1), (320, 110),
                            "Button/Button_M", "Select/Select_M"))
    rows.append(line_button("Sensor Check", "Sensor Btn", "SENSOR CHECK", (340, line1), (320, 110),
                            "Button/Button_M", "Select/Select_M"))
    y -= 110 / 2 + 30 + 120 / 2
    line2 = y
    rows.append(obj("Save", (-255, line2), (480, 120), children=[
        obj("Save Background", (0, 0), (480, 120), [image("Button/Button_L")]),
        obj("Saved Background", (0, 0), (480, 120), [image("Setting/Saved")], active=False),
        obj("Save Progress Image", (0, 0), (480, 120), [image("Setting/Save_Progress", fill="horizontal",
                                                              fillAmount=0)], [
            # Below the save button's select mark, above the preview's label.
            obj("Save Text", (0, -94), (480, 34), [text("SAVING THE SETTINGS   설정 저장 중", 24, ACCENT, bold=True)],
                active=False),
        ]),
        label("SAVE", 38, TEXT, (0, 0), (440, 100), bold=False, name="Text"),
        select_image("Select Image", "Select/Select_L", (480, 120)),
        obj("Save Btn", (0, 0), (480, 120), [collider()]),
    ]))
    rows.append(obj("Command Post", (255, line2), (480, 120), children=[
        obj("CP Btn", (0, 0), (480, 120), [image("Button/Button_L"), collider()]),
        label(BACK_CAPTION, 38, TEXT, (0, 0), (440, 100), bold=False, name="Text"),
        select_image("Select Image", "Select/Select_L", (480, 120)),
    ]))
    # Low enough that the preview's label keeps clear of the saving text under the save button.
    info_y = line2 - 244
    rows.append(settings_usage_row(info_y - 126))
    extras = [
        label("SHOT MARK PREVIEW", 26, MUTED, (-290, info_y + 97), (400, 40), bold=False, name="Preview Label"),
        obj("Preview Box", (-290, info_y), (150, 150), [image("Setting/Preview_Box")]),
        obj("Shot Image", (-290, info_y), (64, 64), [image("Bullet/Bullet_Preview")]),
        obj("Detection Panel", (230, info_y), (440, 150), [image("Setting/Info_Box")]),
        obj("Hit Error Count Text", (230, info_y), (400, 140), [text("DETECTION COUNT\n0", 40, TEXT, bold=True,
                                                                     spacing=1.2)]),
        dim_overlay("Package Check Image", [
            spinner("Loding Image", 150, (0, 70)),
            label("CHECKING FOR A LAUNCHER UPDATE", 38, TEXT, (0, -70), (900, 60), name="Checking Text"),
            label("런처 업데이트를 확인하는 중입니다", 30, MUTED, (0, -122), (900, 50), bold=False, name="Checking Text Ko"),
        ]),
    ]
    frame_selects = obj("Frame Select Images", children=[
        select_image("Select 0", "Select/Select_L", (480, 120), (255, line2)),
        select_image("Select 1", "Select/Select_M", (320, 110), (340, line1)),
        select_image("Select 2", "Select/Select_L", (480, 120), (-255, line2)),
    ])
    return obj("Setting Panel", size=(W, H), components=[background()], active=False, children=[
        header("SETTINGS", "설정"),
        obj("GameSettingPanel", (0, 0), (W, H), children=rows + extras),
        frame_selects,
        # Left of the version text, which the settings show at the bottom right.
        label("▲ ▼  ROW     ◀ ▶  CHANGE / MOVE     ●  SELECT", 24, MUTED, (-215, HINT_Y), (580, 36),
              bold=False, name="Hint Text", align="MiddleLeft"),
    ])


def sensor_panel():
    frame_y = 330
    # Display slot i (object "sensor i+1") shows SENSOR 4-i; the sensors sit at the frame's
    # corners: SENSOR 1 top left, 2 bottom left, 3 bottom right, 4 top right.
    corners = {1: (-410, 360), 2: (-410, -360), 3: (410, -360), 4: (410, 360)}
    sensors = []
    for slot in range(4):
        number = 4 - slot
        x, y = corners[number]
        sensors.append(obj(f"sensor {slot + 1}", (x, y), (150, 150), [image("Sensor/Sensor")], [
            obj("Number", (0, 0), (100, 90), [text(str(number), 56, "#0C1220", bold=True)]),
            obj("Caption", (0, -100 if y > 0 else 100), (180, 40), [text(f"SENSOR {number}", 26, MUTED, bold=True)]),
        ]))
    arcade_y = -445
    cross = (-250, -20)
    arcade = [
        ("arcade 1", "Sensor/Arcade_Triangle", (cross[0], cross[1] + 110), 0),
        ("arcade 2", "Sensor/Arcade_Triangle", (cross[0], cross[1] - 110), 180),
        ("arcade 3", "Sensor/Arcade_Triangle", (cross[0] - 110, cross[1]), 90),
        ("arcade 4", "Sensor/Arcade_Triangle", (cross[0] + 110, cross[1]), -90),
        ("arcade 5", "Sensor/Arcade_Square", (150, cross[1]), None),
        ("arcade 6", "Sensor/Arcade_Circle", (330, cross[1]), None),
    ]
    buttons_ = [obj(name, pos, (110, 110) if "Triangle" in sprite else (130, 130), [image(sprite)], rotation=rot)
                for name, sprite, pos, rot in arcade]
    return obj("SensorCheck Panel", size=(W, H), components=[background()], active=False, children=[
        header("SENSOR CHECK", "센서 및 버튼 점검"),
        obj("Sensor", (0, frame_y), (1000, 900), [image("Sensor/Frame")], [
            obj("Disconnect Text", (0, 405), (600, 50), [text("Sensor : Disconnect", 32, TEXT, bold=True)]),
            *sensors,
        ]),
        # Tall enough for a heading and three two-line button results.
        obj("Sensor Overlay Image", (0, frame_y + 30), (640, 480), [image("Sensor/Result_Panel")], [
            obj("Sensor Result Text", (0, 0), (600, 460), [text(
                "SHOOT TOWARDS\nTHE SCREEN\n\nOR\n\nPRESS THE\nARCADE BUTTON.", 34, TEXT, bold=True)]),
        ]),
        obj("Shoot Point Text", (0, frame_y - 340), (600, 50), [text("SHOOT ANYWHERE ON THE SCREEN", 32, ACCENT,
                                                                     bold=True)], [
            obj("Target Image", (0, 80), (100, 100), [image("Sensor/Target"),
                                                      {"type": "FadeController", "fadeInTime": 1, "fadeOutTime": 1}]),
        ]),
        obj("Arcade", (0, arcade_y), (1000, 500), [image("Sensor/Arcade_Frame")], [
            obj("Disconnect Text", (0, 205), (600, 50), [text("Arcade : Disconnect", 32, TEXT, bold=True)]),
            *buttons_,
            label("TRIANGLES", 24, MUTED, (cross[0], cross[1] - 200), (300, 36), bold=False, name="Triangle Caption"),
            label("QUADRANGLE", 24, MUTED, (150, cross[1] - 100), (220, 36), bold=False, name="Square Caption"),
            label("CIRCLE", 24, MUTED, (330, cross[1] - 100), (220, 36), bold=False, name="Circle Caption"),
        ]),
        obj("Arcade Box Image", (0, arcade_y - 300), (620, 92), [image("Sensor/Arcade_Box")], [
            label("PRESS ANY ARCADE BUTTON", 30, ACCENT, box=(600, 60)),
        ]),
        hint_bar("ANY BUTTON  CHECK   ● + ■  BACK   ● + ▲  HEALTH   ● + ◀ + ▶  ACCURACY CHECK", size=24),
        button("Health Image", "Button/Button_M", (320, 96), (-345, BACK_Y), caption="HEALTH", caption_size=34),
        back_button("Back Image"),
        button("Accuracy Image", "Button/Button_M", (320, 96), (345, BACK_Y), caption="ACCURACY CHECK",
               caption_size=28),
        health_view(),
    ])


HEALTH_PLOT_W = 800
RED = "#FF5A5A"


def health_plot(name, y, height, color):
    """30 bars of one figure, oldest first, today last (SensorHealthView sets their heights)."""
    slot = HEALTH_PLOT_W / CHART_DAYS
    bars = [obj(f"Bar {i}", (-HEALTH_PLOT_W / 2 + slot * (i + 0.5), -height / 2), (slot - 6, 0),
                [image(color=ACCENT if i == CHART_DAYS - 1 else color)], active=False)
            for i in range(CHART_DAYS)]
    return obj(name, (70, y), (HEALTH_PLOT_W, height), children=[
        obj("Top Line", (0, height / 2), (HEALTH_PLOT_W, 2), [image(color="#33415C")]),
        obj("Bars", (0, 0), (HEALTH_PLOT_W, height), children=bars),
        obj("Base Line", (0, -height / 2), (HEALTH_PLOT_W, 3), [image(color=MUTED)]),
        obj("Top Text", (-HEALTH_PLOT_W / 2 - 60, height / 2 - 14), (110, 32), [text("", 22, MUTED, "MiddleRight")]),
        # Clear of the top figure on a low plot.
        obj("Caption", (-HEALTH_PLOT_W / 2 - 60, min(-8, height / 2 - 44)), (110, 32),
            [text("", 22, MUTED, "MiddleRight", bold=True)]),
    ])


def health_sensor(number, y):
    """One sensor's block: its state and the day it changed, today's figures, and 30 days of the
    95th percentile of its residual and of its missing rate."""
    return obj(f"Sensor {number}", (0, y), (1000, 330), [image("Setting/Info_Box")], [
        obj("State Text", (0, 128), (940, 44), [text("", 32, TEXT, "MiddleLeft", bold=True, wrap=False)]),
        obj("Figures Text", (0, 84), (940, 40), [text("", 26, TEXT, "MiddleLeft", wrap=False)]),
        health_plot("Residual Plot", -10, 110, "#7FB83A"),
        health_plot("Missing Plot", -118, 60, RED),
    ])


def health_view():
    """The sensor check's HEALTH view over the check itself: per sensor its state and figures."""
    blocks = [health_sensor(n, 500 - 345 * (n - 1)) for n in range(1, 5)]
    return obj("Health View", size=(W, H), components=[background(), collider()], active=False, children=[
        header("SENSOR HEALTH", "센서 상태 기록"),
        obj("Summary Text", (0, 720), (1000, 80), [text("", 26, MUTED, bold=True, spacing=1.1)]),
        *blocks,
        hint_bar("●  BACK     RESIDUALS IN BOARD COUNTS (MICROSECONDS)"),
        back_button("Health Back Image"),
    ])


# The five targets of the accuracy check, in screen pixels from the bottom left, as the page
# places them (LauncherUIAccuracyPage::kTargetPoints); the layout keeps clear of them.
ACCURACY_TARGETS = [(540, 960), (150, 1620), (930, 1620), (930, 300), (150, 300)]


def accuracy_panel():
    row_step = 64
    rows = []
    for i in range(5):
        y = 2 * row_step - i * row_step
        rows.append(obj(f"Row {i + 1}", (0, y), (600, 60), children=[
            obj("Name", (-120, 0), (340, 56), [text("", 34, TEXT, "MiddleLeft", bold=True)]),
            obj("Value", (170, 0), (240, 56), [text("-", 34, MUTED, "MiddleRight", bold=True)]),
        ]))
    return obj("AccuracyCheck Panel", size=(W, H), components=[background()], active=False, children=[
        header("ACCURACY CHECK", "5점 정확도 점검"),
        obj("Prompt Text", (0, 660), (600, 110), [text("", 38, ACCENT, bold=True, spacing=1.1)]),
        obj("Results", (0, 330), (640, 400), [image("Sensor/Result_Panel")], [
            obj("Results Title", (0, 2 * row_step + 104), (600, 44), [text("DISTANCE FROM THE AIMED POINT", 26,
                                                                           MUTED, bold=True)]),
            *rows,
        ]),
        # Larger than the shot marks, which look alike and stay where the shots landed.
        obj("Target Image", (0, 0), (200, 200), [image("Sensor/Target")]),
        obj("Summary", (0, -300), (900, 420), active=False, children=[
            obj("Verdict Text", (0, 90), (600, 170), [text("", 130, TEXT, bold=True)]),
            obj("Figures Text", (0, -110), (880, 220), [text("", 40, TEXT, bold=True, spacing=1.15)]),
        ]),
        obj("Hint Text", (0, HINT_Y), (1040, 36), [text("", 26, MUTED, bold=False)]),
        back_button("Back Image"),
        button("Again Image", "Button/Button_M_Primary", BACK_SIZE, (345, BACK_Y), caption="AGAIN",
               caption_color=ACCENT_DEEP, caption_size=34, active=False),
    ])


def settings_usage_row(y):
    """The settings' way to the usage page: the panel's last row child, at the bottom below the
    detection count, so that every other row and control keeps its place."""
    return obj("Usage", (0, y), (1000, 84), [image("Setting/Row")], [
        label("USAGE", 34, TEXT, (-250, 0), (460, 70), bold=False, name="Text", align="MiddleLeft"),
        button("Usage Btn", "Button/Button_S", (300, 72), (325, 0), caption="OPEN", caption_size=30),
        select_image("Select Image", "Select/Select_Row", (1000, 84)),
    ])


# The usage page: window tabs, the table (an all-contents row and 7 content rows), and the chart
# of runs per day, drawn as flat rectangles: 30 bars on a plot with its base line and two marks.
USAGE_COLUMNS = {"Name": (-250, 440, "MiddleLeft"), "Runs": (85, 110, "MiddleRight"),
                 "Total": (240, 170, "MiddleRight"), "Median": (410, 150, "MiddleRight")}
CHART_DAYS = 30
PLOT_W, PLOT_H = 870, 300


def usage_row(name, y, caption="", bold=False):
    cells = [obj(column, (x, 0), (w, 70), [dict(text(caption if column == "Name" else "", 32, TEXT, align, bold=bold,
                                                          wrap=False), minFontSize=24, ellipsis=True)])
             for column, (x, w, align) in USAGE_COLUMNS.items()]
    return obj(name, (0, y), (1000, 88), [image("Setting/Row"), collider()], [
        *cells,
        select_image("Select Image", "Select/Select_Row", (1000, 88)),
    ])


def usage_chart(y):
    slot = PLOT_W / CHART_DAYS
    bars = [obj(f"Bar {i}", (-PLOT_W / 2 + slot * (i + 0.5), -PLOT_H / 2), (slot - 8, 0),
                [image(color=ACCENT if i == CHART_DAYS - 1 else "#7FB83A")], active=False)
            for i in range(CHART_DAYS)]
    day_y = -PLOT_H / 2 - 30
    plot = obj("Plot", (30, -20), (PLOT_W, PLOT_H), children=[
        obj("Top Line", (0, PLOT_H / 2), (PLOT_W, 2), [image(color="#33415C")]),
        obj("Middle Line", (0, 0), (PLOT_W, 2), [image(color="#33415C")]),
        obj("Bars", (0, 0), (PLOT_W, PLOT_H), children=bars),
        obj("Base Line", (0, -PLOT_H / 2), (PLOT_W, 4), [image(color=MUTED)]),
        obj("Top Text", (-PLOT_W / 2 - 40, PLOT_H / 2), (70, 40), [text("", 26, MUTED, "MiddleRight")]),
        obj("Middle Text", (-PLOT_W / 2 - 40, 0), (70, 40), [text("", 26, MUTED, "MiddleRight")]),
        obj("First Day Text", (-PLOT_W / 2 + slot / 2, day_y), (120, 40), [text("", 26, MUTED)]),
        obj("Middle Day Text", (-PLOT_W / 2 + slot * (CHART_DAYS // 2 + 0.5), day_y), (120, 40),
            [text("", 26, MUTED)]),
        obj("Last Day Text", (PLOT_W / 2 - slot / 2 - 20, day_y), (120, 40), [text("", 26, ACCENT, bold=True)]),
    ])
    return obj("Chart", (0, y), (1000, 480), [image("Setting/Info_Box")], [
        obj("Chart Title", (0, 200), (940, 50), [text("", 30, TEXT, bold=True, wrap=False)]),
        plot,
    ])


def usage_panel():
    tabs = [button(name, "Button/Button_M", (320, 100), (x, 0), caption=caption, caption_size=34,
                   select=("Select Image", "Select/Select_M"))
            for name, caption, x in (("Today Tab", "TODAY", -340), ("Week Tab", "7 DAYS", 0),
                                     ("Month Tab", "30 DAYS", 340))]
    head = obj("Table Head", (0, 652), (1000, 50), children=[
        obj(column, (x, 0), (w, 50), [text(column.upper() if column != "Name" else "CONTENT", 24, MUTED, align,
                                           bold=True)])
        for column, (x, w, align) in USAGE_COLUMNS.items()])
    rows = [usage_row(f"Row {i}", 474 - 96 * i) for i in range(7)]
    table = obj("Table", (0, 0), (W, H), children=[
        head,
        usage_row("Total Row", 570, "ALL CONTENTS", bold=True),
        *rows,
        obj("Empty Text", (0, 280), (900, 140), [text("NO CONTENT WAS PLAYED\nIN THE LAST 30 DAYS.", 36, MUTED,
                                                      bold=True)], active=False),
        obj("Scroll Text", (0, -188), (400, 44), [text("", 26, MUTED)]),
        obj("Scroll Up", (-300, -188), (90, 60), [image("CommandPost/Arrow_Up"), collider()], active=False),
        obj("Scroll Down", (300, -188), (90, 60), [image("CommandPost/Arrow_Down"), collider()], active=False),
    ])
    return obj("Usage Panel", size=(W, H), components=[background()], active=False, children=[
        header("USAGE", "콘텐츠 이용 현황"),
        obj("Tabs", (0, 740), (1000, 100), children=tabs),
        table,
        usage_chart(-480),
        hint_bar("◀ ▶  PERIOD        ▲ ▼  CONTENT        ●  BACK"),
        back_button("Back Btn"),
    ])


def attract_panel():
    """The attract loop over an idle command post: one content at a time, large, and the line that
    invites a player; the cover fades to black between two contents."""
    return obj("AttractUIPanel", size=(W, H), components=[background()], active=False, children=[
        obj("Logo", (0, TOP - 150), (360, 144), [image("Common/Logo")]),
        obj("Icon Frame", (0, 260), (940, 546), [image("Announcement/Frame")]),
        obj("Icon Image", (0, 260), (900, 506), [image("ItemBackground/Thumbnail_Empty")]),
        obj("Name Text", (0, -110), (1000, 110), [text("", 72, TEXT, bold=True, wrap=False)]),
        obj("Version Text", (0, -200), (600, 56), [text("", 36, MUTED, bold=False)]),
        obj("Press Text", (0, -560), (900, 90), [text("PRESS ANY BUTTON", 56, ACCENT, bold=True)]),
        label("아무 버튼이나 누르십시오", 30, MUTED, (0, -640), (900, 50), bold=False, name="Press Text Ko"),
        obj("Fade Cover", (0, 0), (W, H), [image(color="#000000")], active=False),
    ])


def closed_panel():
    """Outside the venue's opening hours: its own text and, dimmed, when it opens again."""
    return obj("ClosedUIPanel", size=(W, H), components=[background()], active=False, children=[
        obj("Dim", (0, 0), (W, H), [image(color="#03060CB0")]),
        obj("Logo", (0, 420), (360, 144), [image("Common/Logo", color="#FFFFFF80")]),
        obj("Closed Text", (0, 80), (960, 360), [text("CLOSED", 96, MUTED, bold=True, spacing=1.1)]),
        obj("Opens Text", (0, -200), (900, 70), [text("", 44, "#5C6A84", bold=True)]),
        label("●  OPERATOR", 24, "#46536B", (0, -TOP + 40), (600, 40), bold=False, name="Hint Text"),
    ])


def update_panel():
    return obj("UpdateUIPanel", size=(W, H), components=[background()], active=False, children=[
        obj("Circle1 Image", (0, 250), (460, 460), [image("Loading/Circle1")]),
        obj("Circle2 Image", (0, 250), (380, 380), [image("Loading/Circle2")]),
        obj("Circle3 Image", (0, 250), (300, 300), [image("Loading/Circle3")]),
        obj("Info Text", (0, -280), (980, 460), [text("", 44, TEXT, "UpperCenter", bold=True, spacing=1.15)]),
        obj("Download Bar", (0, -640), (820, 16), [image("Opening/Line_Track")], active=False, children=[
            obj("Fill", (0, 0), (820, 16), [image("Opening/Line_Fill", fill="horizontal", fillAmount=0)]),
            obj("Download Text", (0, -56), (980, 50), [text("", 36, TEXT)]),
        ]),
        label("DO NOT TURN OFF THE POWER    전원을 끄지 마십시오", 28, AMBER, (0, -TOP + 80), (1000, 46), bold=False,
              name="Power Text"),
    ])


def notice_panel():
    def buttons(positive_name, positive_caption, negative_caption):
        return [
            button("Close Button", "Button/Button_M", (320, 110), (0, 0), caption="CLOSE",
                   select=("Select Image", "Select/Select_M"), active=False),
            button("Back Button", "Button/Button_M", (320, 110), (190, 0), caption=negative_caption,
                   select=("Select Image", "Select/Select_M"), active=False),
            button(positive_name, "Button/Button_M_Primary", (320, 110), (-190, 0), caption=positive_caption,
                   caption_color=ACCENT_DEEP, select=("Select Image", "Select/Select_M"), active=False),
        ]

    short = obj("Short Notice", (0, 0), (900, 820), children=[
        obj("Background Image Mask", (0, 0), (900, 820), [image("Common/Dialog_Short"), mask(True)], [
            label("NOTICE   알림", 36, ACCENT, (0, 354), (820, 60), name="Title Text"),
            obj("Short InfoText", (0, 40), (800, 480), [text("", 40, TEXT, bold=True, spacing=1.1)]),
            # The Korean line under the English, smaller and muted as the page headers' lines; the
            # page sets both texts' boxes to what they hold and centres the pair in this area.
            obj("Short Korean Text", (0, -170), (800, 80), [text("", 30, MUTED, spacing=1.1)], active=False),
            obj("Button GameObjects", (0, -300), (860, 140), children=buttons("Ok Button", "YES", "NO")),
        ]),
    ], active=False)
    viewport_h = 1040
    text_h = 3000
    long_ = obj("Long Notice", (0, 0), (960, 1560), children=[
        obj("Background Image", (0, 0), (960, 1560), [image("Common/Dialog_Long")]),
        label("NOTICE   알림", 36, ACCENT, (0, 722), (880, 60), name="Title Text"),
        obj("Scroll View", (0, 120), (880, 1060), [image(color="#0A101C")], [
            obj("Viewport", (0, 0), (860, viewport_h), [mask(False)], [
                obj("Content", (0, 0), (860, viewport_h), children=[
                    # Taller than the viewport and top-aligned, so long texts run on below it
                    # and scroll into view as the content moves up.
                    obj("Long Info Text", (0, viewport_h / 2 - 12 - text_h / 2), (830, text_h),
                        [text("", 38, TEXT, "UpperLeft", spacing=1.15)]),
                ]),
            ]),
        ]),
        # The Korean line stays in view under the scrolled English.
        obj("Long Korean Text", (0, -476), (860, 112), [text("", 28, MUTED, spacing=1.1)], active=False),
        label("▲ ▼  SCROLL", 26, MUTED, (0, -565), (600, 40), bold=False, name="Scroll Hint"),
        obj("Button GameObjects", (0, -680), (900, 140), children=buttons("Update Button", "UPDATE", "CLOSE")),
    ], active=False)
    return obj("NoticeUIPanel", size=(W, H), components=[image(color="#03060CB8")], active=False,
               children=[short, long_])


def operator_lock_panel():
    """The PIN page: digit slots (the keypad's cursor is a slot's select image), the message line,
    a number pad big enough for shots (a plate with the count-down takes its place during a
    lock-out), and back."""
    slots = [obj(f"Digit {i}", ((i - 3.5) * 124, 0), (110, 140), [image("Setting/Value_Box")], [
        obj("Text", (0, 0), (100, 120), [text("", 64, TEXT, bold=True, wrap=False)]),
        select_image("Select Image", "Select/Select_S", (110, 140)),
    ], active=(i == 0)) for i in range(8)]
    keys = [("1", "1"), ("2", "2"), ("3", "3"), ("4", "4"), ("5", "5"), ("6", "6"), ("7", "7"), ("8", "8"),
            ("9", "9"), ("Del", "DEL   지움"), ("0", "0"), ("Ok", "OK   확인")]
    pad = []
    for k, (name, caption) in enumerate(keys):
        col, row = k % 3, k // 3
        sprite = "Button/Button_M_Primary" if name == "Ok" else "Button/Button_M"
        pad.append(button(f"Pin Key {name}", sprite, (300, 150), ((col - 1) * 330, 270 - row * 180),
                          caption=caption, caption_color=ACCENT_DEEP if name == "Ok" else TEXT,
                          caption_size=56 if name.isdigit() else 38))
    return obj("OperatorLockUIPanel", size=(W, H), components=[background()], active=False, children=[
        header("OPERATOR LOCK", "운영자 확인이 필요합니다"),
        label("FOR STAFF ONLY    직원 전용", 30, MUTED, (0, 700), (1000, 50),
              bold=False, name="Prompt Text"),
        obj("Digits", (0, 540), (1000, 160), children=slots),
        obj("Message Text", (0, 350), (980, 180), [text("", 40, TEXT, bold=True, spacing=1.1)]),
        obj("Pin Pad", (0, -250), (1000, 720), children=pad),
        obj("Lock Out Plate", (0, -200), (900, 820), [image("Common/Dialog_Short")], active=False, children=[
            label("LOCKED   잠김", 36, AMBER, (0, 354), (820, 60), name="Title Text"),
            obj("Lock Out Text", (0, 0), (800, 480), [text("", 44, TEXT, bold=True, spacing=1.15)]),
        ]),
        back_button("Pin Back Button"),
        hint_bar("▲ ▼  DIGIT     ◀ ▶  MOVE     ■  DELETE     ●  CONFIRM     ● + ■  BACK"),
    ])


def busy_overlay():
    return dim_overlay("Package Run Check Image", [
        spinner("Loding Image", 150, (0, 80)),
        obj("Run Text", (0, -80), (900, 160), [text("", 40, TEXT, bold=True)]),
        label("PLEASE WAIT    잠시 기다려 주십시오", 30, MUTED, (0, -190), (900, 50), bold=False, name="Wait Text"),
    ])


def temperature_popup():
    return obj("Popup Message Panel", (0, 428), (840, 240), [image("Common/Toast")], [
        obj("Message Text", (70, 0), (640, 200), [text(
            "TEMPERATURE READING ERROR.\nCHECK THE SENSOR BOARD.\n온도 측정 오류 · 센서 보드를 확인하십시오.", 32, TEXT,
            "MiddleLeft", bold=True, spacing=1.15)]),
    ], active=False)


def scene():
    canvas = obj("Canvas", (0, 0), (W, H), [image(color="#070B14")], [
        boot_panel(),
        warning_panel(),
        command_post_panel(),
        master_command_panel(),
        announcement_panel(),
        setting_panel(),
        sensor_panel(),
        accuracy_panel(),
        usage_panel(),
        package_manager_panel(),
        busy_overlay(),
        attract_panel(),
        closed_panel(),
        notice_panel(),
        operator_lock_panel(),
        update_panel(),
        temperature_popup(),
        obj("Ver Text", (306, HINT_Y), (400, 36), [text("", 26, MUTED, "MiddleRight")]),
        obj("InputDisplay", (0, 0), (W, H)),
        obj("Cursor", (0, 0), (64, 64), [image("Common/Cursor")], active=False),
    ])
    pages = ["LauncherUIBootPage", "LauncherUIWarningPage", "LauncherUIMasterCommand", "LauncherUICommandPost",
             "LauncherUIAnnouncementPage", "LauncherUISettingPage", "GameSettingPage", "LauncherUISensorPage",
             "LauncherUIAccuracyPage", "LauncherUIUpdatePage", "LauncherUINoticePage", "LauncherUIPackageManagerPage",
             "LauncherUIOperatorLockPage", "LauncherUIUsagePage", "LauncherUIAttractPage",
             "LauncherUIClosedPage"]
    scripts = [obj("LauncherMainScript", components=[{"type": "LauncherMainScript", "cursorObj": "Canvas/Cursor"}])]
    for page in pages:
        component = {"type": page}
        if page == "LauncherUISettingPage":
            component["_objSelects"] = [f"Canvas/Setting Panel/Frame Select Images/Select {i}" for i in range(3)]
        scripts.append(obj(page, components=[component]))
    return {"objects": [
        obj("Main Camera", components=[{"type": "Camera", "orthographicSize": H / 2}]),
        canvas,
        obj("AudioPlayer"),
        obj("Launcher", children=scripts),
    ]}


# --- templates ----------------------------------------------------------------------------------

def bullet_prefab():
    # The mark stays until its page clears it; the first child is the inner mark, which the
    # launcher shrinks on small screens so the centre stays precise.
    return obj("Bullet", (0, 0), (110, 110), [image("Bullet/Bullet_Outer")], [
        obj("Inner", (0, 0), (32, 32), [image("Bullet/Bullet_Inner")]),
    ])


def package_item_prefab():
    # Names and versions shrink, then end in an ellipsis, left of the star; the NEW mark sits in
    # the row's right end, where the page puts it.
    return obj("UserPackageGame", (0, 0), ROW_SIZE, [image("ItemBackground/Gudie1"), collider()], [
        obj("Thumbnail Image", (-257, 0), (360, 140), [image("ItemBackground/Thumbnail_Empty")]),
        obj("Thumbnail Text", (103, 14), (304, 56), [dict(text("", 36, TEXT, "MiddleLeft", bold=True, wrap=False),
                                                          minFontSize=28, ellipsis=True)]),
        obj("Version Text", (103, -32), (304, 40), [dict(text("", 26, MUTED, "MiddleLeft", wrap=False),
                                                         minFontSize=22, ellipsis=True)]),
        # Its own collider, larger than the star so that a shot near it still counts: a tap or a
        # shot there toggles the bookmark instead of running the content.
        obj("Bookmark Image", (306, 0), (76, 76), [image("Bookmark/Bookmark_Off_Icon"), collider((140, 140))]),
        obj("New Game Image", (409, 19.25), (70, 40), [image("ItemBackground/New_Badge")], active=False),
        obj("Action Image", (0, 0), (ROW_SIZE[0], ROW_SIZE[1] + 12), [image("ItemBackground/Item_Select")],
            active=False),
    ])


def install_item_prefab():
    return obj("UserInstallPackageGame", (0, 0), ROW_SIZE, [image("ItemBackground/Gudie1"), collider()], [
        obj("Thumbnail Image", (-305, 0), (260, 146), [image("ItemBackground/Thumbnail_Empty")]),
        obj("Thumbnail Text", (47, 0), (404, 100), [dict(text("", 40, TEXT, "MiddleLeft", bold=True, wrap=False),
                                                         minFontSize=30, ellipsis=True)]),
        obj("Install Image", (382, 0), (88, 88), [image("Install/Install", color="#E3DDB7")]),
        obj("Action Image", (0, 0), (ROW_SIZE[0], ROW_SIZE[1] + 12), [image("ItemBackground/Item_Select")],
            active=False),
    ])


def write(rel, data):
    path = os.path.join(ROOT, rel)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "w", encoding="utf-8") as f:
        json.dump(data, f, ensure_ascii=False, indent=1)
        f.write("\n")
    print(rel)


def main():
    write("Scene/Main.json", scene())
    write("Prefab/Bullet.json", bullet_prefab())
    write("Prefab/UserPackageGame.json", package_item_prefab())
    write("Prefab/UserInstallPackageGame.json", install_item_prefab())


if __name__ == "__main__":
    main()
