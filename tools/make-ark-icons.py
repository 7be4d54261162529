#!/usr/bin/env python3
"""Writes the design system's icons into src/views/ark/icons: 24 x 24 SVG documents drawn in
black strokes and fills, so that the icon provider can recolour them. Shapes are picked by
the words of an icon's name; names with no drawing of their own get the neutral frame."""
import math
import os
import sys

NAMES = """a accessibility airplane airplane_fill angle_down angle_left angle_right angle_up archive
arrow_bend_up_left arrow_bend_up_left_thin arrow_bend_up_right arrow_bend_up_right_thin
arrow_counter_clockwise arrow_down arrow_left arrow_line_right arrow_right arrow_square_out arrow_up
arrows_counter_clockwise ascend ascending ballpoint ballpoint_tip battery_full bold burger calendar
calligraphy_pen calligraphy_pen_tip cards_three_image carousel checkbox_checked checkbox_indeterminate
checkbox_unchecked checkmark checkmark_circle chevron_down chevron_left chevron_right chevron_small_down
chevron_small_left chevron_small_right chevron_small_up chevron_up clock clock_arrow_up cloud
cloud_download cloud_not_synced cloud_remove cloud_save cloud_synced cloud_upload cloud_x code
code_block cog column_medium column_narrow column_wide compass contrast_auto contrast_off contrast_on
copy crop cut descend descending devmode display document document_creative document_grids
document_lines document_planner dots_three dots_three_plus dots_three_plus_fill dots_three_vertical
dropbox dropbox_logo duplicate duplicate_edits duplicate_original ebook erase_all erase_selection
eraser export eye eye_closed file_pdf filter fineliner fineliner_tip fit_custom fit_to_height
fit_to_width folder folder_add folder_fill folder_inverted formatting_bulletlist formatting_checkbox
formatting_checkmark formatting_menu formatting_number formatting_paragraph formatting_subtitle
formatting_title funnel glasses globe go_to_page google_chrome_logo google_drive google_drive_logo
grid grid_large grid_medium grid_small highlighter highlighter_tip hwc import information_circle
italic keyboard keyboard_hide keyboard_light_full keyboard_light_off keyboard_light_on language layers
layers_merge layout_laying legibility lens lightning lightning_fill link list marker marker_line
marker_tip mechanical_pencil mechanical_pencil_tip megaphone merge move move_here my_files narrow
not_compatible note notebook notebook_add notebook_move notebook_sparkles onedrive onedrive_logo
open_book orientation_lock_locked orientation_lock_unlocked padlock padlock_unlocked page page_add
page_eye page_funnel page_hashtag page_overview page_weight paintbrush paintbrush_tip paste pencil
pencil_tip place_after place_before placeholder plus plus_circle plus_small power presentation puzzle
puzzle_fill puzzle_inverted question_circle jotleaf jotleaf_add radio_off radio_on reading_light_full
reading_light_off reading_light_on redo refine restore retrieve rotate scan_document screen_share
screenshot selection_tool send set_landscape_view set_portrait_view shader shader_tip share slack_logo
sliders_horizontal software_version sorting_alphabetical star star_fill star_inverted storage
storage_archive storage_full storage_retrieve strategy stroke_medium stroke_thick stroke_thin
system_clock tab tag tag_fill tag_inverted template text_bold text_edit text_italic text_t
text_t_cursor text_t_heading text_t_paragraph text_t_subtitle thermometer_hot three_dots_horisontal
three_dots_vertical toggles_two tool_size toolbar_hide toolbar_position_landscape_bottom
toolbar_position_landscape_left toolbar_position_landscape_right toolbar_position_landscape_top
toolbar_position_portrait_bottom toolbar_position_portrait_left toolbar_position_portrait_right
toolbar_position_portrait_top trashcan trashcan_delete typing undo user warning_circle wide wifi_0
wifi_1 wifi_2 wifi_3 wifi_off wifi_x x x_large x_medium x_small""".split()

S = 'stroke="black" stroke-width="1.5" stroke-linecap="round" stroke-linejoin="round"'


def p(d, fill=False):
    return f'<path d="{d}" {S} fill="{"black" if fill else "none"}"/>'


def circle(cx, cy, r, fill=False):
    return f'<circle cx="{cx}" cy="{cy}" r="{r}" {S} fill="{"black" if fill else "none"}"/>'


def rect(x, y, w, h, rx=1.5, fill=False):
    return (f'<rect x="{x}" y="{y}" width="{w}" height="{h}" rx="{rx}" {S} '
            f'fill="{"black" if fill else "none"}"/>')


def rotated(shape, degrees):
    return f'<g transform="rotate({degrees} 12 12)">{shape}</g>'


DIRECTION = {"right": 0, "down": 90, "left": 180, "up": 270}


def direction_of(name):
    for word, angle in DIRECTION.items():
        if word in name.split("_"):
            return angle
    return 0


def star(fill):
    points = []
    for i in range(10):
        r = 9 if i % 2 == 0 else 4
        a = math.radians(-90 + i * 36)
        points.append(f"{12 + r * math.cos(a):.2f} {12.5 + r * math.sin(a):.2f}")
    return p("M" + " L".join(points) + " Z", fill)


CLOUD = "M7 18 H17 A4 4 0 0 0 17 10 A5.5 5.5 0 0 0 6.5 11 A3.5 3.5 0 0 0 7 18 Z"
FOLDER = "M3 7 V18 A1 1 0 0 0 4 19 H20 A1 1 0 0 0 21 18 V9 A1 1 0 0 0 20 8 H12 L10 5 H4 A1 1 0 0 0 3 6 Z"
PAGE = "M6 3 H14 L19 8 V20 A1 1 0 0 1 18 21 H6 A1 1 0 0 1 5 20 V4 A1 1 0 0 1 6 3 Z M14 3 V8 H19"
BOOK = "M6 3 H17 A2 2 0 0 1 19 5 V19 A2 2 0 0 1 17 21 H6 Z M9 3 V21"
PEN = "M5 19 L6 15 L16 5 L19 8 L9 18 Z M14 7 L17 10"
TAG = "M4 4 H12 L20 12 L12 20 L4 12 Z"


def extra(name):
    """A small mark for the modifier words of a name."""
    words = name.split("_")
    if "add" in words or "plus" in words:
        return p("M17 14 V20 M14 17 H20")
    if "x" in words or "remove" in words or "delete" in words or "off" in words:
        return p("M15 15 L20 20 M20 15 L15 20")
    if "synced" in words or "save" in words:
        return p("M9 14 L11 16 L15 12")
    if "upload" in words:
        return p("M12 16 V11 M10 13 L12 11 L14 13")
    if "download" in words:
        return p("M12 11 V16 M10 14 L12 16 L14 14")
    if "fill" in words or "inverted" in words or "full" in words:
        return circle(12, 12, 2, True)
    return ""


def drawing(name):
    words = name.split("_")
    first = words[0]
    if name in ("x", "x_large", "x_medium", "x_small"):
        size = {"x": 6, "x_large": 7, "x_medium": 5, "x_small": 4}[name]
        return p(f"M{12 - size} {12 - size} L{12 + size} {12 + size} M{12 + size} {12 - size} L{12 - size} {12 + size}")
    if name in ("plus", "plus_small"):
        size = 7 if name == "plus" else 4
        return p(f"M12 {12 - size} V{12 + size} M{12 - size} 12 H{12 + size}")
    if name == "plus_circle":
        return circle(12, 12, 9) + p("M12 8 V16 M8 12 H16")
    if name == "checkmark":
        return p("M5 12.5 L10 17 L19 7")
    if name == "checkmark_circle":
        return circle(12, 12, 9) + p("M8 12 L11 15 L16 9")
    if first in ("chevron", "angle"):
        small = "small" in words
        shape = p("M10 8 L14 12 L10 16") if small else p("M9 5 L16 12 L9 19")
        return rotated(shape, direction_of(name))
    if first == "arrow" and len(words) == 2:
        return rotated(p("M5 12 H19 M13 6 L19 12 L13 18"), direction_of(name))
    if name == "arrow_line_right":
        return p("M4 12 H16 M11 7 L16 12 L11 17 M20 5 V19")
    if name in ("undo", "redo") or "bend" in words or "counter" in words or name == "rotate":
        shape = p("M9 14 L4 9 L9 4 M4 9 H14 A6 6 0 0 1 14 21 H10")
        return f'<g transform="translate(24 0) scale(-1 1)">{shape}</g>' if (
            "right" in words or name == "redo") else shape
    if name in ("checkbox_unchecked", "checkbox_checked", "checkbox_indeterminate"):
        inner = {"checkbox_checked": p("M8 12 L11 15 L16 9"),
                 "checkbox_indeterminate": p("M8 12 H16")}.get(name, "")
        return rect(4, 4, 16, 16, 2) + inner
    if first == "radio":
        return circle(12, 12, 8) + (circle(12, 12, 4, True) if name == "radio_on" else "")
    if first == "cloud":
        return p(CLOUD) + extra(name)
    if first in ("folder", "my", "archive", "storage"):
        return p(FOLDER, "fill" in words) + extra(name)
    if first in ("page", "document", "file", "template", "note", "scan", "go", "import", "export"):
        return p(PAGE) + extra(name)
    if first in ("notebook", "ebook", "open", "jotleaf"):
        return p(BOOK) + extra(name)
    if first in ("star",):
        return star("fill" in words or "inverted" in words)
    if first == "tag":
        return p(TAG, "fill" in words or "inverted" in words) + circle(9, 9, 1.5)
    if first == "eye":
        shape = p("M2 12 C5 6 19 6 22 12 C19 18 5 18 2 12 Z") + circle(12, 12, 3)
        return shape + (p("M4 4 L20 20") if "closed" in words else "")
    if first == "wifi":
        bars = {"0": 0, "1": 1, "2": 2, "3": 3}.get(words[-1], 3)
        arcs = [p("M3 9 A13 13 0 0 1 21 9"), p("M6 12.5 A9 9 0 0 1 18 12.5"),
                p("M9 16 A4.5 4.5 0 0 1 15 16")]
        return circle(12, 19, 1, True) + "".join(arcs[3 - bars:]) + extra(name)
    if first in ("cog", "devmode", "sliders", "toggles"):
        return circle(12, 12, 3) + circle(12, 12, 8)
    if first == "trashcan":
        return p("M4 6 H20 M9 6 V4 H15 V6 M6 6 L7 20 H17 L18 6") + extra(name)
    if first in ("grid", "cards", "carousel", "page", "presentation"):
        return rect(4, 4, 7, 7) + rect(13, 4, 7, 7) + rect(4, 13, 7, 7) + rect(13, 13, 7, 7)
    if first in ("list", "burger", "formatting", "tab", "column", "narrow", "wide"):
        return p("M5 7 H19 M5 12 H19 M5 17 H19")
    if first in ("dots", "three"):
        dots = "".join(circle(6 + 6 * i, 12, 1.2, True) for i in range(3))
        return rotated(dots, 90) if "vertical" in words else dots
    if first in ("pencil", "ballpoint", "fineliner", "marker", "highlighter", "paintbrush",
                 "calligraphy", "mechanical", "shader", "text", "hwc", "typing"):
        return p(PEN) + ("" if "tip" not in words else circle(5.5, 18.5, 1, True))
    if first in ("eraser", "erase"):
        return p("M4 15 L13 6 L19 12 L12 19 H7 Z M9 10 L15 16")
    if first in ("clock", "system", "calendar"):
        return circle(12, 12, 9) + p("M12 7 V12 L15 14")
    if first in ("information", "question", "warning"):
        return circle(12, 12, 9) + p("M12 11 V17") + circle(12, 8, 0.8, True)
    if first in ("padlock", "orientation"):
        return rect(6, 11, 12, 9) + p("M9 11 V8 A3 3 0 0 1 15 8" + (" V11" if "unlocked" not in words else ""))
    if first in ("lightning",):
        return p("M13 3 L5 14 H12 L11 21 L19 10 H12 Z", "fill" in words)
    if first in ("user",):
        return circle(12, 8, 4) + p("M4 21 A8 8 0 0 1 20 21")
    if first in ("link",):
        return p("M10 14 L14 10 M8 12 L6 14 A3 3 0 0 0 10 18 L12 16 M12 8 L14 6 A3 3 0 0 1 18 10 L16 12")
    if first in ("copy", "duplicate", "paste"):
        return rect(8, 8, 12, 12) + p("M16 8 V5 A1 1 0 0 0 15 4 H5 A1 1 0 0 0 4 5 V15 A1 1 0 0 0 5 16 H8")
    if first in ("layers",):
        return p("M12 4 L21 9 L12 14 L3 9 Z M3 14 L12 19 L21 14")
    if first in ("power",):
        return p("M12 3 V11 M7 6 A8 8 0 1 0 17 6")
    if first in ("globe", "language", "compass"):
        return circle(12, 12, 9) + p("M3 12 H21 M12 3 C7 8 7 16 12 21 C17 16 17 8 12 3")
    if first in ("battery",):
        return rect(3, 8, 16, 8) + p("M21 11 V13") + rect(5, 10, 12, 4, 0.5, True)
    if first in ("filter", "funnel"):
        return p("M4 5 H20 L14 12 V19 L10 17 V12 Z")
    if first in ("share", "send", "screen"):
        return p("M12 15 V3 M8 7 L12 3 L16 7 M5 12 V20 H19 V12")
    if first in ("crop", "cut", "fit", "selection"):
        return p("M7 3 V17 H21 M3 7 H17 V21")
    if first in ("keyboard",):
        return rect(3, 6, 18, 12) + p("M7 10 H7.01 M11 10 H11.01 M15 10 H15.01 M8 14 H16")
    if first in ("toolbar",):
        return rect(4, 4, 16, 16) + p("M4 8 H20")
    if first in ("stroke", "tool"):
        widths = {"thin": 1, "medium": 2, "thick": 3.5}
        return f'<path d="M4 12 H20" stroke="black" stroke-width="{widths.get(words[-1], 2)}" stroke-linecap="round" fill="none"/>'
    if first in ("bold", "italic", "a"):
        return p("M7 20 L12 4 L17 20 M9 14 H15")
    own = OWN_DRAWINGS.get(name)
    if own is not None:
        return own()
    # The neutral frame: a rounded square with a centred dot.
    return rect(4, 4, 16, 16, 3) + circle(12, 12, 2, True)


def sort_lines(descending):
    lines = ["M4 7 H9", "M4 12 H12", "M4 17 H15"]
    if descending:
        lines = ["M4 7 H15", "M4 12 H12", "M4 17 H9"]
    arrow = "M19 20 V4 M16 7 L19 4 L22 7" if not descending else "M19 4 V20 M16 17 L19 20 L22 17"
    return p(" ".join(lines)) + p(arrow)


def reading_light(state):
    lamp = p("M8 4 H16 L18 10 H6 Z", state == "full") + p("M12 10 V19 M8 20 H16")
    if state == "off":
        return lamp + p("M4 4 L20 20")
    rays = p("M4 14 L6.5 12.5 M20 14 L17.5 12.5 M12 15 V13")
    return lamp + rays


def puzzle(fill):
    return p("M5 8 H9 A2 2 0 1 1 13 8 H17 V12 A2 2 0 1 1 17 16 V20 H5 Z", fill)


def airplane(fill):
    return p("M12 3 C13 3 13.5 4 13.5 5 V9.5 L21 14 V16 L13.5 13.5 V18 L16 20 V21 L12 20 L8 21 "
             "V20 L10.5 18 V13.5 L3 16 V14 L10.5 9.5 V5 C10.5 4 11 3 12 3 Z", fill)


def contrast(mode):
    ring = circle(12, 12, 9)
    if mode == "off":
        return ring + p("M5.6 5.6 L18.4 18.4")
    half = p("M12 3 A9 9 0 0 1 12 21 Z", True)
    if mode == "auto":
        return ring + half + p("M5.5 15 L7.5 9 L9.5 15 M6.2 13 H8.8")
    return ring + half


BOX = "M4 9 L12 5 L20 9 L12 13 Z M4 9 V16 L12 20 L20 16 V9 M12 13 V20"
DRIVE = rect(3, 13, 18, 7) + p("M3 13 L6 5 H18 L21 13") + circle(17, 16.5, 1, True)
TWO_CLOUDS = p(CLOUD) + p("M4.5 13 A3 3 0 0 1 5 8 A4.5 4.5 0 0 1 13 6.5")
BROWSER = rect(3, 4, 18, 16) + p("M3 9 H21") + circle(6, 6.5, 0.6, True) + circle(8.5, 6.5, 0.6, True)
CHANNELS = p("M10 4 L8 20 M16 4 L14 20 M4 9 H20 M4 15 H20")

# Icons whose names the word rules above do not cover.
OWN_DRAWINGS = {
    "accessibility": lambda: circle(12, 12, 9) + circle(12, 7.5, 1.3, True)
    + p("M7.5 10 H16.5 M12 10 V14 L9.5 18 M12 14 L14.5 18"),
    "airplane": lambda: airplane(False),
    "airplane_fill": lambda: airplane(True),
    "arrow_square_out": lambda: p("M11 5 H6 A1 1 0 0 0 5 6 V18 A1 1 0 0 0 6 19 H18 A1 1 0 0 0 19 18 V13")
    + p("M14 4 H20 V10 M20 4 L11 13"),
    "ascend": lambda: p("M12 20 V7 M7 12 L12 7 L17 12 M6 4 H18"),
    "descend": lambda: p("M12 4 V17 M7 12 L12 17 L17 12 M6 20 H18"),
    "ascending": lambda: sort_lines(False),
    "descending": lambda: sort_lines(True),
    "code": lambda: p("M8 7 L3 12 L8 17 M16 7 L21 12 L16 17 M14 5 L10 19"),
    "code_block": lambda: rect(3, 4, 18, 16) + p("M9 9 L6 12 L9 15 M15 9 L18 12 L15 15"),
    "contrast_auto": lambda: contrast("auto"),
    "contrast_off": lambda: contrast("off"),
    "contrast_on": lambda: contrast("on"),
    "display": lambda: rect(3, 4, 18, 12) + p("M9 20 H15 M12 16 V20"),
    "dropbox": lambda: p(BOX),
    "dropbox_logo": lambda: p(BOX),
    "glasses": lambda: circle(7, 14, 3.5) + circle(17, 14, 3.5)
    + p("M10.5 14 C11.5 13 12.5 13 13.5 14 M3.5 14 L5 7 M20.5 14 L19 7"),
    "google_chrome_logo": lambda: BROWSER,
    "google_drive": lambda: DRIVE,
    "google_drive_logo": lambda: DRIVE,
    "layout_laying": lambda: rect(3, 6, 18, 12) + p("M6 10 H18 M6 14 H14"),
    "legibility": lambda: p("M3 18 L7 6 L11 18 M4.5 14 H9.5") + circle(16.5, 15, 3) + p("M19.5 12 V18"),
    "lens": lambda: circle(10.5, 10.5, 6.5) + p("M15.5 15.5 L20 20"),
    "megaphone": lambda: p("M4 10 V14 H7 L16 19 V5 L7 10 Z M19 9 A4 4 0 0 1 19 15 M8 14 L9 20"),
    "merge": lambda: p("M6 4 V9 L12 15 V20 M18 4 V9 L12 15"),
    "move": lambda: p("M12 3 V21 M3 12 H21 M9 6 L12 3 L15 6 M9 18 L12 21 L15 18 M6 9 L3 12 L6 15 "
                      "M18 9 L21 12 L18 15"),
    "move_here": lambda: p(FOLDER) + p("M12 10 V16 M9.5 13.5 L12 16 L14.5 13.5"),
    "not_compatible": lambda: circle(12, 12, 9) + p("M5.6 5.6 L18.4 18.4"),
    "onedrive": lambda: TWO_CLOUDS,
    "onedrive_logo": lambda: TWO_CLOUDS,
    "place_before": lambda: rect(11, 5, 9, 14) + p("M3 12 H8 M5.5 9.5 L8 12 L5.5 14.5"),
    "place_after": lambda: rect(4, 5, 9, 14) + p("M16 12 H21 M18.5 9.5 L21 12 L18.5 14.5"),
    "puzzle": lambda: puzzle(False),
    "puzzle_fill": lambda: puzzle(True),
    "puzzle_inverted": lambda: puzzle(True),
    "reading_light_full": lambda: reading_light("full"),
    "reading_light_off": lambda: reading_light("off"),
    "reading_light_on": lambda: reading_light("on"),
    "refine": lambda: p("M12 3 L13.5 10.5 L21 12 L13.5 13.5 L12 21 L10.5 13.5 L3 12 L10.5 10.5 Z"),
    "restore": lambda: p("M4 12 A8 8 0 1 0 6.3 6.3 M4 4 V8 H8 M12 8 V12 L15 14"),
    "retrieve": lambda: p("M3 13 H8 L9.5 15 H14.5 L16 13 H21 V20 H3 Z M12 11 V3 M9 6 L12 3 L15 6"),
    "screenshot": lambda: p("M4 8 V4 H8 M16 4 H20 V8 M20 16 V20 H16 M8 20 H4 V16") + circle(12, 12, 3),
    "set_landscape_view": lambda: rect(3, 6, 18, 12) + p("M10 15 H14"),
    "set_portrait_view": lambda: rect(6, 3, 12, 18) + p("M10 18 H14"),
    "slack_logo": lambda: CHANNELS,
    "software_version": lambda: rect(6, 6, 12, 12) + p("M9 3 V6 M15 3 V6 M9 18 V21 M15 18 V21 M3 9 H6 "
                                                      "M3 15 H6 M18 9 H21 M18 15 H21"),
    "sorting_alphabetical": lambda: p("M4 11 L6.5 4 L9 11 M5 8.5 H8 M4 14 H9 L4 20 H9 M16 4 V20 "
                                      "M13 17 L16 20 L19 17"),
    "strategy": lambda: p("M5 19 C5 12 19 12 19 5 M16 5 H19 V8 M4 4 L8 8 M8 4 L4 8") + circle(5, 19, 1.5),
    "thermometer_hot": lambda: p("M10 14 V5 A2 2 0 0 1 14 5 V14 A4 4 0 1 1 10 14 Z M17 6 H19 M17 9 H19")
    + circle(12, 17, 1.5, True),
}


def svg(body):
    # The document starts with "<svg": the icon provider tells SVG from raster by it.
    return ('<svg xmlns="http://www.w3.org/2000/svg" width="24" height="24" viewBox="0 0 24 24" '
            f'fill="none">{body}</svg>\n')


def main():
    root = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "src", "views", "ark")
    os.makedirs(os.path.join(root, "icons"), exist_ok=True)
    os.makedirs(os.path.join(root, "toggle"), exist_ok=True)
    for name in NAMES:
        with open(os.path.join(root, "icons", name), "w") as out:
            out.write(svg(drawing(name)))
    with open(os.path.join(root, "toggle", "handle"), "w") as out:
        out.write(svg('<circle cx="12" cy="12" r="10" fill="#f9f6f1" stroke="#2c2826" stroke-width="1"/>'))
    with open(os.path.join(root, "toggle", "handle_checkmark"), "w") as out:
        out.write(svg('<circle cx="12" cy="12" r="10" fill="#f9f6f1" stroke="#2c2826" stroke-width="1"/>'
                      '<path d="M7 12.5 L10.5 16 L17 9" stroke="#2c2826" stroke-width="2" fill="none"/>'))
    with open(os.path.join(root, "icons.txt"), "w") as out:
        out.write("\n".join(NAMES) + "\n")
    print(len(NAMES), "icons", file=sys.stderr)


main()
