#!/usr/bin/env python3
"""Writes the marking-menu pictures' manifest, 50-marking-menu-icons.art.

Every item picture is a round face with a small drawing of what the command
does (a layer with a plus for a new layer, an eye for show, a padlock for
lock, a bucket for fill...), in three looks: normal, rolled over (a white
face in a blue ring) and, where the catalogue asks for one, disabled (grey
face, grey drawing). Colour commands show their colour; brush presets a mark
of their kind of brush. The marking menus load the pictures from the
program's resource pack by these names.

Usage: res/art/marking_menu_pictures.py [output file]
"""

import sys

INK = "#262626"
GREEN = "#2e9e3e"
RED = "#d0342c"
BLUE = "#2f6fc0"
GREY = "#9a9a9a"

# --- small drawings, fractions of the 32 x 32 picture, y down ---------------


def layer(cy, c=INK):
    return f"poly {c} 0.22 {cy:.2f} 0.5 {cy - 0.1:.2f} 0.78 {cy:.2f} 0.5 {cy + 0.1:.2f}"


def plus(cx=0.66, cy=0.34, c=GREEN):
    return (f"rect {cx - 0.11:.2f} {cy - 0.035:.3f} 0.22 0.07 {c} ; "
            f"rect {cx - 0.035:.3f} {cy - 0.11:.2f} 0.07 0.22 {c}")


def cross(cx=0.66, cy=0.34, c=RED, s=0.1):
    return (f"line {cx - s:.2f} {cy - s:.2f} {cx + s:.2f} {cy + s:.2f} 0.07 {c} ; "
            f"line {cx - s:.2f} {cy + s:.2f} {cx + s:.2f} {cy - s:.2f} 0.07 {c}")


def box(x, y, w, h, c=INK, t=0.05):
    return (f"rect {x} {y} {w} {t} {c} ; rect {x} {y + h - t:.3f} {w} {t} {c} ; "
            f"rect {x} {y} {t} {h} {c} ; rect {x + w - t:.3f} {y} {t} {h} {c}")


def arrow(x0, y0, x1, y1, c=INK):
    # A shaft and a head at (x1, y1).
    dx, dy = x1 - x0, y1 - y0
    n = (dx * dx + dy * dy) ** 0.5
    ux, uy = dx / n, dy / n
    px, py = -uy, ux
    bx, by = x1 - ux * 0.13, y1 - uy * 0.13
    return (f"line {x0:.2f} {y0:.2f} {bx:.2f} {by:.2f} 0.06 {c} ; "
            f"poly {c} {x1:.2f} {y1:.2f} {bx + px * 0.09:.2f} {by + py * 0.09:.2f} "
            f"{bx - px * 0.09:.2f} {by - py * 0.09:.2f}")


def eye(c=INK):
    return (f"poly {c} 0.2 0.5 0.35 0.38 0.5 0.35 0.65 0.38 0.8 0.5 0.65 0.62 0.5 0.65 "
            f"0.35 0.62 ; disc 0.5 0.5 0.1 #f4f4f4 ; disc 0.5 0.5 0.06 {c}")


def padlock(open_=False, c=INK):
    shackle = "ring 0.6 0.36 0.1 0.05" if open_ else "ring 0.5 0.4 0.12 0.05"
    return f"{shackle} {c} ; rect 0.32 0.45 0.36 0.27 {c} ; disc 0.5 0.56 0.04 #f4f4f4"


def letter_t(x=0.5, c=INK):
    return f"rect {x - 0.16:.2f} 0.27 0.32 0.08 {c} ; rect {x - 0.04:.2f} 0.27 0.08 0.44 {c}"


def ibeam(c=INK):
    return (f"rect 0.47 0.26 0.06 0.4 {c} ; rect 0.4 0.26 0.2 0.05 {c} ; "
            f"rect 0.4 0.61 0.2 0.05 {c} ; rect 0.24 0.72 0.52 0.04 {c}")


def grid(c=INK):
    return " ; ".join(f"rect {x} {y} 0.11 0.11 {c}" for x in (0.27, 0.44, 0.61)
                      for y in (0.4, 0.57))


def brush(c=INK):
    return (f"line 0.3 0.72 0.6 0.34 0.07 {c} ; poly {c} 0.6 0.34 0.72 0.24 0.76 0.28 0.66 0.4")


def bucket(c=INK):
    return (f"poly {c} 0.3 0.38 0.62 0.38 0.58 0.72 0.34 0.72 ; ring 0.46 0.36 0.12 0.04 {c} ; "
            f"disc 0.72 0.62 0.06 {BLUE}")


def eraser(c=INK):
    return f"poly {c} 0.28 0.56 0.52 0.32 0.72 0.5 0.48 0.74 ; line 0.3 0.76 0.74 0.76 0.04 {c}"


def page(c=INK):
    return f"poly {c} 0.3 0.24 0.56 0.24 0.7 0.38 0.7 0.76 0.3 0.76 ; poly #f4f4f4 0.56 0.26 0.56 0.38 0.68 0.38"


def picture_frame(c=INK):
    return (box(0.24, 0.3, 0.52, 0.4, c) + f" ; poly {c} 0.28 0.66 0.42 0.46 0.52 0.58 0.6 0.5 0.72 0.66"
            f" ; disc 0.62 0.4 0.05 {c}")


def magnifier(c=INK):
    return f"ring 0.44 0.44 0.15 0.06 {c} ; line 0.55 0.55 0.74 0.74 0.09 {c}"


def dashed_box(c=INK):
    return " ; ".join([f"rect {x:.2f} 0.28 0.08 0.05 {c}" for x in (0.26, 0.4, 0.54, 0.66)] +
                      [f"rect {x:.2f} 0.67 0.08 0.05 {c}" for x in (0.26, 0.4, 0.54, 0.66)] +
                      [f"rect 0.26 {y:.2f} 0.05 0.08 {c}" for y in (0.4, 0.54)] +
                      [f"rect 0.69 {y:.2f} 0.05 0.08 {c}" for y in (0.4, 0.54)])


def turn(clockwise, c=INK):
    if clockwise:
        return f"ring 0.5 0.52 0.2 0.06 {c} ; rect 0.5 0.24 0.3 0.3 #f4f4f400 ; poly {c} 0.62 0.22 0.78 0.34 0.58 0.4"
    return f"ring 0.5 0.52 0.2 0.06 {c} ; poly {c} 0.38 0.22 0.22 0.34 0.42 0.4"


def mirror(vertical, canvas, c=INK):
    parts = []
    if canvas:
        parts.append(box(0.2, 0.2, 0.6, 0.6, c, 0.035))
    if vertical:
        parts += [f"line 0.5 0.22 0.5 0.78 0.03 {BLUE}", f"poly {c} 0.28 0.5 0.44 0.34 0.44 0.66",
                  f"poly {c} 0.72 0.5 0.56 0.34 0.56 0.66"]
    else:
        parts += [f"line 0.22 0.5 0.78 0.5 0.03 {BLUE}", f"poly {c} 0.5 0.28 0.34 0.44 0.66 0.44",
                  f"poly {c} 0.5 0.72 0.34 0.56 0.66 0.56"]
    if not canvas:
        parts.append(layer(0.74, BLUE))
    return " ; ".join(parts)


def lagoon(left, full, nub, titles):
    cx = 0.74 if left else 0.26
    r = 0.18 if nub else (0.4 if full else 0.3)
    parts = [f"disc {cx} 0.74 {r} {BLUE}"]
    if titles:
        x = 0.26 if left else 0.44
        parts += [f"rect {x} 0.28 0.3 0.05 {INK}", f"rect {x} 0.38 0.22 0.05 {INK}"]
    return " ; ".join(parts)


BRUSH_KINDS = [
    ("Web", "web 6 3 0.03 {c}"),
    ("Fan", "line 0.5 0.74 0.26 0.3 0.04 {c} ; line 0.5 0.74 0.5 0.24 0.04 {c} ; line 0.5 0.74 0.74 0.3 0.04 {c} ; line 0.5 0.74 0.38 0.26 0.04 {c} ; line 0.5 0.74 0.62 0.26 0.04 {c}"),
    ("bristle", "bristles 7 14 0.16 0.035 20 {c}"),
    ("angular", "poly {c} 0.26 0.66 0.5 0.3 0.74 0.4 0.5 0.72"),
    ("Heavy", "rect 0.24 0.38 0.52 0.24 {c}"),
    ("flat", "rect 0.24 0.43 0.52 0.14 {c}"),
    ("Coarse", "spray 11 40 0.05 {c}"),
    ("Soft", "disc 0.5 0.5 0.24 {c} 0.8"),
    ("round", "disc 0.5 0.5 0.18 {c}"),
]


def preset(name, c=INK):
    lower = name.lower()
    for key, recipe in BRUSH_KINDS:
        if key.lower() in lower:
            mark = recipe.format(c=c)
            break
    else:
        mark = "disc 0.5 0.5 0.18 {c}".format(c=c)
    if name.startswith("Smudge_"):
        mark = f"wave 0.7 0.06 0.05 {BLUE} ; " + mark
    # A digit's worth of difference between twins ("2", "3") in a corner.
    tail = name.rstrip("_MM").rstrip("_")
    if tail[-1:].isdigit():
        n = int(tail[-1])
        mark += " ; " + " ; ".join(f"disc {0.3 + 0.1 * i:.2f} 0.8 0.03 {BLUE}" for i in range(n))
    return mark


GLYPHS = {
    "actualSize": magnifier() + f" ; rect 0.42 0.36 0.04 0.16 {INK}",
    "fitToView": " ; ".join([arrow(0.44, 0.44, 0.26, 0.26), arrow(0.56, 0.44, 0.74, 0.26),
                             arrow(0.44, 0.56, 0.26, 0.74), arrow(0.56, 0.56, 0.74, 0.74)]),
    "panZoom": magnifier() + " ; " + plus(0.44, 0.44, INK).replace("0.22", "0.14"),
    "lasso_select": f"ring 0.5 0.42 0.2 0.05 {INK} ; curve 4 0.04 {INK}",
    "layer_editor": " ; ".join([layer(0.66), layer(0.5, BLUE), layer(0.34)]),
    "last_tool": arrow(0.72, 0.6, 0.28, 0.6) + " ; " + brush().replace("0.72 0.6", "0.7 0.5"),
    "select": dashed_box(),
    "select_all": f"rect 0.3 0.33 0.4 0.34 {BLUE} ; " + dashed_box(),
    "deselect_all": dashed_box() + " ; " + cross(0.5, 0.5),
    "brush_selector_MM": "bristles 5 16 0.2 0.04 0 " + INK,
    "MM_brush_new": brush() + " ; " + plus(0.34, 0.34),
    "MM_brush_delete": brush() + " ; " + cross(0.34, 0.34),
    "MM_brush_copy": brush(GREY) .replace("0.3 0.72", "0.22 0.66") + " ; " + brush(),
    "MM_brush_set_new": grid() + " ; " + plus(0.5, 0.28),
    "MM_brush_set_delete": grid() + " ; " + cross(0.5, 0.28),
    "MM_brush_set_rename": grid() + f" ; rect 0.3 0.26 0.4 0.05 {BLUE}",
    "MM_brush_set_load": grid() + " ; " + arrow(0.5, 0.18, 0.5, 0.38, GREEN),
    "MM_brush_set_save": grid() + " ; " + arrow(0.5, 0.38, 0.5, 0.18, BLUE),
    "undo": f"ring 0.52 0.54 0.18 0.06 {INK} ; poly {INK} 0.22 0.46 0.36 0.3 0.42 0.5",
    "redo": f"ring 0.48 0.54 0.18 0.06 {INK} ; poly {INK} 0.78 0.46 0.64 0.3 0.58 0.5",
    "clear": box(0.26, 0.26, 0.48, 0.48) + f" ; line 0.3 0.7 0.7 0.3 0.05 {RED}",
    "copy": box(0.22, 0.22, 0.36, 0.4) + " ; " + box(0.42, 0.38, 0.36, 0.4),
    "copy_merged": f"rect 0.22 0.22 0.36 0.4 {GREY} ; " + box(0.42, 0.38, 0.36, 0.4) + " ; " + layer(0.6, BLUE),
    "paste": f"rect 0.28 0.28 0.44 0.48 {INK} ; rect 0.4 0.22 0.2 0.1 {BLUE} ; rect 0.34 0.4 0.32 0.3 #f4f4f4",
    "cut": f"ring 0.36 0.66 0.08 0.04 {INK} ; ring 0.64 0.66 0.08 0.04 {INK} ; line 0.4 0.6 0.64 0.24 0.05 {INK} ; line 0.6 0.6 0.36 0.24 0.05 {INK}",
    "crop": f"rect 0.3 0.2 0.06 0.46 {INK} ; rect 0.3 0.6 0.5 0.06 {INK} ; rect 0.2 0.32 0.5 0.06 {INK} ; rect 0.64 0.32 0.06 0.48 {INK}",
    "transform_crop": f"rect 0.3 0.2 0.06 0.46 {INK} ; rect 0.3 0.6 0.5 0.06 {INK} ; " + arrow(0.5, 0.5, 0.74, 0.26, BLUE),
    "new": page() + " ; " + plus(0.5, 0.58, GREEN).replace("0.22", "0.18"),
    "open": f"poly {INK} 0.22 0.3 0.4 0.3 0.44 0.36 0.74 0.36 0.74 0.72 0.22 0.72 ; poly {BLUE} 0.3 0.46 0.82 0.46 0.74 0.72 0.22 0.72",
    "save": f"rect 0.24 0.24 0.52 0.52 {INK} ; rect 0.34 0.24 0.3 0.16 #f4f4f4 ; rect 0.32 0.52 0.36 0.2 {BLUE}",
    "addImage": picture_frame() + " ; " + plus(0.7, 0.3),
    "Image_adjust_brightness_contrast": f"disc 0.5 0.5 0.22 {INK} ; poly #f4f4f4 0.5 0.3 0.5 0.7 0.7 0.5 ; ring 0.5 0.5 0.22 0.04 {INK}",
    "Image_adjust_saturation": f"poly #e04060 0.5 0.24 0.68 0.52 0.5 0.76 0.32 0.52 ; disc 0.5 0.58 0.15 #e04060",
    "Image_adjust_color_balance": "disc 0.42 0.42 0.14 #e04040c0 ; disc 0.58 0.42 0.14 #40b040c0 ; disc 0.5 0.58 0.14 #4060e0c0",
    "Image_adjust_grayscale": " ; ".join(f"rect {0.24 + i * 0.1:.2f} 0.3 0.1 0.4 #{g}" for i, g in enumerate(["222222", "555555", "888888", "bbbbbb", "e6e6e6"])),
    "Image_adjust_invert": f"rect 0.26 0.26 0.24 0.48 {INK} ; " + box(0.26, 0.26, 0.48, 0.48) + " ; disc 0.5 0.5 0.12 #808080",
    "rotateImageCCW": turn(False) + f" ; rect 0.42 0.44 0.16 0.16 {INK}",
    "rotateImageCW": turn(True) + f" ; rect 0.42 0.44 0.16 0.16 {INK}",
    "mirror_canvas": mirror(True, True),
    "flip_canvas_vert": mirror(False, True),
    "mirror_layer": mirror(True, False),
    "flip_layer_vert": mirror(False, False),
    "palette": f"disc 0.5 0.5 0.26 #e8d8b0 ; disc 0.38 0.42 0.06 {RED} ; disc 0.52 0.34 0.06 {GREEN} ; disc 0.64 0.44 0.06 {BLUE} ; disc 0.6 0.6 0.06 #f0c020 ; disc 0.42 0.6 0.06 #ffffff",
    "lagoonTitles": lagoon(False, False, False, True),
    "lagoonLeftTitles": lagoon(True, False, False, True),
    "nubTitles": lagoon(False, False, True, True),
    "nubLeftTitles": lagoon(True, False, True, True),
    "lagoonFull": lagoon(False, True, False, False),
    "lagoonLeftFull": lagoon(True, True, False, False),
    "nubFull": lagoon(False, False, True, False) + f" ; ring 0.26 0.74 0.3 0.03 {INK}",
    "nubLeftFull": lagoon(True, False, True, False) + f" ; ring 0.74 0.74 0.3 0.03 {INK}",
    "leftHanded": f"rect 0.3 0.42 0.3 0.3 {INK} ; " + arrow(0.6, 0.3, 0.22, 0.3, BLUE),
    "rightHanded": f"rect 0.4 0.42 0.3 0.3 {INK} ; " + arrow(0.4, 0.3, 0.78, 0.3, BLUE),
    "erase": eraser(),
    "next": f"poly {INK} 0.36 0.28 0.7 0.5 0.36 0.72",
    "prev": f"poly {INK} 0.64 0.28 0.3 0.5 0.64 0.72",
    "layer_transform": " ; ".join([arrow(0.5, 0.5, 0.5, 0.2), arrow(0.5, 0.5, 0.5, 0.8),
                                   arrow(0.5, 0.5, 0.2, 0.5), arrow(0.5, 0.5, 0.8, 0.5)]),
    "layer_new": layer(0.6) + " ; " + plus(),
    "layer_rename": layer(0.66) + f" ; rect 0.3 0.3 0.34 0.07 {INK} ; rect 0.66 0.24 0.04 0.2 {BLUE}",
    "layer_delete": layer(0.6) + " ; " + cross(),
    "layer_merge": layer(0.7) + " ; " + arrow(0.5, 0.22, 0.5, 0.56, BLUE),
    "layer_merge_all": " ; ".join([layer(0.72), layer(0.28, GREY), arrow(0.34, 0.36, 0.44, 0.58, BLUE),
                                   arrow(0.66, 0.36, 0.56, 0.58, BLUE)]),
    "layer_lock": padlock(),
    "layer_unlock": padlock(True),
    "layer_hide": eye() + f" ; line 0.26 0.74 0.74 0.26 0.06 {RED}",
    "layer_show": eye(),
    "layer_duplicate": layer(0.64, GREY) + " ; " + layer(0.48) + " ; " + plus(0.7, 0.26),
    "layer_transparency_lock": "rect 0.22 0.22 0.18 0.18 #bbbbbb ; rect 0.4 0.4 0.18 0.18 #bbbbbb ; " + padlock().replace("0.36", "0.46").replace("0.5 0.4 ", "0.56 0.46 ").replace("0.32 0.45", "0.4 0.52").replace("0.5 0.56", "0.58 0.63"),
    "layer_transparency_unlock": "rect 0.22 0.22 0.18 0.18 #bbbbbb ; rect 0.4 0.4 0.18 0.18 #bbbbbb ; " + padlock(True).replace("0.6 0.36", "0.66 0.44").replace("0.32 0.45", "0.4 0.52").replace("0.5 0.56", "0.58 0.63"),
    "layer_text_new": letter_t(0.44) + " ; " + plus(0.7, 0.62),
    "layer_text_edit": letter_t(0.42) + f" ; line 0.56 0.74 0.76 0.46 0.06 {BLUE}",
    "ruler_toggle": f"poly {INK} 0.2 0.62 0.62 0.2 0.8 0.38 0.38 0.8 ; " + " ; ".join(
        f"line {0.3 + i * 0.1:.2f} {0.56 - i * 0.1:.2f} {0.36 + i * 0.1:.2f} {0.62 - i * 0.1:.2f} 0.03 #f4f4f4" for i in range(4)),
    "ellipse_toggle": f"ring 0.5 0.5 0.24 0.05 {INK} ; disc 0.5 0.5 0.04 {BLUE}",
    "xsymmetry_toggle": f"line 0.5 0.22 0.5 0.78 0.04 {BLUE} ; disc 0.32 0.5 0.09 {INK} ; disc 0.68 0.5 0.09 {INK}",
    "ysymmetry_toggle": f"line 0.22 0.5 0.78 0.5 0.04 {BLUE} ; disc 0.5 0.32 0.09 {INK} ; disc 0.5 0.68 0.09 {INK}",
    "tool_line": f"line 0.26 0.74 0.74 0.26 0.06 {INK}",
    "tool_rectangle": box(0.26, 0.3, 0.48, 0.4),
    "tool_oval": f"ring 0.5 0.5 0.22 0.05 {INK}",
    "tool_polyline": f"line 0.22 0.7 0.4 0.3 0.05 {INK} ; line 0.4 0.3 0.6 0.66 0.05 {INK} ; line 0.6 0.66 0.78 0.3 0.05 {INK}",
    "tool_no_shapes": f"wave 0.5 0.12 0.05 {INK}",
    "blend_normal": f"rect 0.24 0.24 0.32 0.32 {GREY} ; rect 0.44 0.44 0.32 0.32 {INK}",
    "blend_add": f"rect 0.24 0.24 0.32 0.32 {GREY} ; rect 0.44 0.44 0.32 0.32 {GREY} ; " + plus(0.5, 0.5, INK),
    "blend_multiply": f"disc 0.4 0.42 0.17 {GREY} ; disc 0.6 0.58 0.17 {GREY} ; " + cross(0.5, 0.5, INK, 0.14),
    "blend_screen": f"disc 0.4 0.4 0.16 {GREY} ; disc 0.6 0.6 0.16 {GREY} ; disc 0.5 0.5 0.07 #ffffff",
    "layer_text_rasterize": letter_t(0.4) + " ; " + " ; ".join(
        f"rect {x} {y} 0.08 0.08 {BLUE}" for x in (0.58, 0.7) for y in (0.56, 0.68)),
    "nuvex_mm": f"line 0.3 0.7 0.6 0.4 0.14 {INK} ; poly {INK} 0.62 0.3 0.72 0.4 0.76 0.26",
    "french_curve_toggle": f"curve 9 0.05 {INK}",
    "tool_smooth": f"wave 0.5 0.06 0.08 {INK}",
    "brush_MM": brush(),
    "pen_MM": f"poly {INK} 0.5 0.22 0.64 0.5 0.5 0.78 0.36 0.5 ; line 0.5 0.5 0.5 0.78 0.03 #f4f4f4",
    "eraser_MM": eraser(),
    "Soft_Eraser_MM": eraser() + f" ; disc 0.7 0.3 0.12 {BLUE} 0.8",
    "pencil_MM": f"poly {INK} 0.24 0.76 0.3 0.62 0.66 0.26 0.74 0.34 0.38 0.7 ; poly #e0b060 0.24 0.76 0.3 0.62 0.38 0.7",
    "chiselPen_MM": f"poly {INK} 0.3 0.7 0.56 0.24 0.7 0.3 0.44 0.76",
    "airbrush_MM": f"spray 3 40 0.04 {INK} ; rect 0.24 0.62 0.18 0.1 {BLUE}",
    "marker_MM": f"rect 0.38 0.3 0.24 0.34 {INK} ; rect 0.42 0.22 0.16 0.1 {BLUE} ; rect 0.44 0.64 0.12 0.12 {INK}",
    "feltTip_MM": f"rect 0.42 0.22 0.16 0.38 {INK} ; disc 0.5 0.68 0.08 {BLUE}",
    "smear_MM": f"wave 0.6 0.08 0.1 {GREY} ; disc 0.62 0.38 0.1 {INK}",
    "blur_MM": f"disc 0.5 0.5 0.26 {INK} 0.9",
    "sharpen_MM": f"poly {INK} 0.5 0.22 0.7 0.76 0.3 0.76",
    "floodFill_MM": bucket(),
    "floodFillAllLayers_MM": bucket() + " ; " + layer(0.82, BLUE).replace("0.22", "0.3").replace("0.78", "0.7"),
    "nuvex_oval_MM": f"disc 0.5 0.5 0.16 {INK}",
    "nuvex_square_fine_MM": f"rect 0.44 0.44 0.12 0.12 {INK}",
    "nuvex_square_medium_MM": f"rect 0.38 0.38 0.24 0.24 {INK}",
    "nuvex_wide_MM": f"rect 0.24 0.44 0.52 0.12 {INK}",
    "nuvex_threadpoint_MM": f"line 0.5 0.24 0.5 0.76 0.03 {INK}",
    "nuvex_threadpointSP_MM": f"line 0.5 0.24 0.5 0.76 0.03 {INK} ; disc 0.5 0.76 0.05 {INK}",
}

COLOURS = {
    "black": "#1a1a1a", "green": "#2ea043", "red": "#d0342c", "blue": "#2f6fc0",
    "purple": "#7a3fb0", "white": "#ffffff", "yellow": "#f2d21b", "orange": "#f08020",
    "orchardGreen": "#4f8a3c", "harbourBlue": "#2f5f8f", "coolGrey": "#8c9399",
    "coolWhite": "#f4f7fa", "lightYellow": "#fff3a0", "emberRed": "#c8321e",
    "quarryBlack": "#222222", "darkGrey": "#555555",
}
for k in range(1, 10):
    v = round(255 * (1 - k / 10))
    COLOURS[f"gray{k}0"] = f"#{v:02x}{v:02x}{v:02x}"

# Every picture the marking menus load, in the manifest's order.
FILES = [
    "actualSize", "actualSize_over", "fitToView", "fitToView_over", "panZoom", "panZoom_over",
    "lasso_select", "lasso_select_over", "layer_editor", "layer_editor_over", "last_tool",
    "last_tool_over", "select", "select_over", "select_all", "select_all_over", "deselect_all",
    "deselect_all_over", "brush_selector_MM", "brush_selector_MM_over", "MM_brush_new",
    "MM_brush_new_over", "MM_brush_new_disabled", "MM_brush_delete", "MM_brush_delete_over",
    "MM_brush_delete_disabled", "MM_brush_copy", "MM_brush_copy_over", "MM_brush_copy_disabled",
    "MM_brush_set_new", "MM_brush_set_new_over", "MM_brush_set_new_disabled",
    "MM_brush_set_delete", "MM_brush_set_delete_over", "MM_brush_set_delete_disabled",
    "MM_brush_set_rename", "MM_brush_set_rename_over", "MM_brush_set_rename_disabled",
    "MM_brush_set_load", "MM_brush_set_load_over", "MM_brush_set_load_disabled",
    "MM_brush_set_save", "MM_brush_set_save_over", "MM_brush_set_save_disabled", "undo",
    "undo_over", "undo_disabled", "redo", "redo_over", "redo_disabled", "clear", "clear_over",
    "clear_disabled", "copy", "copy_over", "copy_disabled", "copy_merged", "copy_merged_over",
    "paste", "paste_over", "paste_disabled", "cut", "cut_over", "cut_disabled", "crop",
    "crop_over", "crop_disabled", "transform_crop", "transform_crop_over", "new", "new_over",
    "open", "open_over", "save", "save_over", "addImage", "addImage_over", "addImage_disabled",
    "Image_adjust_brightness_contrast", "Image_adjust_brightness_contrast_over",
    "Image_adjust_saturation", "Image_adjust_saturation_over", "Image_adjust_color_balance",
    "Image_adjust_color_balance_over", "Image_adjust_grayscale", "Image_adjust_grayscale_over",
    "Image_adjust_invert", "Image_adjust_invert_over", "rotateImageCCW", "rotateImageCCW_over",
    "rotateImageCW", "rotateImageCW_over", "mirror_canvas", "mirror_canvas_over",
    "flip_canvas_vert", "flip_canvas_vert_over", "mirror_layer", "mirror_layer_over",
    "flip_layer_vert", "flip_layer_vert_over", "black", "black_over", "green", "green_over", "red",
    "red_over", "palette", "palette_over", "blue", "blue_over", "purple", "purple_over", "white",
    "white_over", "yellow", "yellow_over", "orange", "orange_over", "gray10", "gray10_over",
    "gray20", "gray20_over", "gray30", "gray30_over", "gray40", "gray40_over", "gray50",
    "gray50_over", "gray60", "gray60_over", "gray70", "gray70_over", "gray80", "gray80_over",
    "gray90", "gray90_over", "lagoonTitles", "lagoonTitles_over", "lagoonLeftTitles",
    "lagoonLeftTitles_over", "nubTitles", "nubTitles_over", "nubLeftTitles", "nubLeftTitles_over",
    "lagoonFull", "lagoonFull_over", "lagoonLeftFull", "lagoonLeftFull_over", "nubFull",
    "nubFull_over", "nubLeftFull", "nubLeftFull_over", "leftHanded", "leftHanded_over",
    "rightHanded", "rightHanded_over", "erase", "erase_over", "next", "next_over", "prev",
    "prev_over", "layer_transform", "layer_transform_over", "layer_new", "layer_new_over",
    "layer_rename", "layer_rename_over", "layer_delete", "layer_delete_over",
    "layer_delete_disabled", "layer_merge", "layer_merge_over", "layer_merge_disabled",
    "layer_merge_all", "layer_merge_all_over", "layer_merge_all_disabled", "layer_lock",
    "layer_lock_over", "layer_unlock", "layer_unlock_over", "layer_hide", "layer_hide_over",
    "layer_hide_disabled", "layer_show", "layer_show_over", "layer_show_disabled",
    "layer_duplicate", "layer_duplicate_over", "layer_transparency_lock",
    "layer_transparency_lock_over", "layer_transparency_update_disabled",
    "layer_transparency_unlock", "layer_transparency_unlock_over", "layer_text_new",
    "layer_text_new_over", "layer_text_edit", "layer_text_edit_over", "layer_text_edit_disabled",
    "ruler_toggle", "ruler_toggle_over", "ellipse_toggle", "ellipse_toggle_over",
    "xsymmetry_toggle", "xsymmetry_toggle_over", "ysymmetry_toggle", "ysymmetry_toggle_over",
    "tool_line", "tool_line_over", "tool_rectangle", "tool_rectangle_over", "tool_oval",
    "tool_oval_over", "tool_polyline", "tool_polyline_over", "tool_no_shapes",
    "tool_no_shapes_over", "blend_normal", "blend_normal_over", "blend_add", "blend_add_over",
    "blend_multiply", "blend_multiply_over", "blend_screen", "blend_screen_over",
    "layer_text_rasterize", "layer_text_rasterize_over", "layer_text_rasterize_disabled",
    "nuvex_mm", "nuvex_mm_over", "orchardGreen", "orchardGreen_over", "harbourBlue",
    "harbourBlue_over", "coolGrey", "coolGrey_over", "coolWhite", "coolWhite_over", "lightYellow",
    "lightYellow_over", "emberRed", "emberRed_over", "quarryBlack", "quarryBlack_over", "darkGrey",
    "darkGrey_over", "french_curve_toggle", "french_curve_toggle_over", "tool_smooth",
    "tool_smooth_over", "layer_label_nocolor_over", "layer_label_red_over",
    "layer_label_orange_over", "layer_label_yellow_over", "layer_label_green_over",
    "layer_label_blue_over", "layer_label_violet_over", "layer_label_gray_over", "brush_MM",
    "brush_MM_over", "pen_MM", "pen_MM_over", "eraser_MM", "eraser_MM_over", "Soft_Eraser_MM",
    "Soft_Eraser_MM_over", "pencil_MM", "pencil_MM_over", "chiselPen_MM", "chiselPen_MM_over",
    "airbrush_MM", "airbrush_MM_over", "marker_MM", "marker_MM_over", "feltTip_MM",
    "feltTip_MM_over", "smear_MM", "smear_MM_over", "blur_MM", "blur_MM_over", "sharpen_MM",
    "sharpen_MM_over", "floodFill_MM", "floodFill_MM_over", "floodFillAllLayers_MM",
    "floodFillAllLayers_MM_over", "nuvex_oval_MM", "nuvex_oval_MM_over", "nuvex_square_fine_MM",
    "nuvex_square_fine_MM_over", "nuvex_square_medium_MM", "nuvex_square_medium_MM_over",
    "nuvex_wide_MM", "nuvex_wide_MM_over", "nuvex_threadpoint_MM", "nuvex_threadpoint_MM_over",
    "nuvex_threadpointSP_MM", "nuvex_threadpointSP_MM_over", "Smudge_Web_Brush_MM",
    "Smudge_Web_Brush_MM_over", "Smudge_Flat_brush3_MM", "Smudge_Flat_brush3_MM_over",
    "Smudge_Coarse_angular_brush_MM", "Smudge_Coarse_angular_brush_MM_over",
    "Smudge_Flat_bristle_brush3_MM", "Smudge_Flat_bristle_brush3_MM_over",
    "Smudge_Soft_round_brush_MM", "Smudge_Soft_round_brush_MM_over", "Smudge_Soft_round_brush2_MM",
    "Smudge_Soft_round_brush2_MM_over", "Smudge_Round_bristle_brush_MM",
    "Smudge_Round_bristle_brush_MM_over", "Smudge_Coarse_round_brush_MM",
    "Smudge_Coarse_round_brush_MM_over", "Smudge_Soft_flat_brush_MM",
    "Smudge_Soft_flat_brush_MM_over", "Soft_round_brush_MM", "Soft_round_brush_MM_over",
    "Soft_round_brush2_MM", "Soft_round_brush2_MM_over", "Round_bristle_brush_MM",
    "Round_bristle_brush_MM_over", "Coarse_round_brush_MM", "Coarse_round_brush_MM_over",
    "Web_Brush_MM", "Web_Brush_MM_over", "Bristle_round_brush_MM", "Bristle_round_brush_MM_over",
    "Flat_brush3_MM", "Flat_brush3_MM_over", "Fan_brush_MM", "Fan_brush_MM_over",
    "Soft_flat_brush_MM", "Soft_flat_brush_MM_over", "Soft_flat_brush2_MM",
    "Soft_flat_brush2_MM_over", "Coarse_angular_brush_MM", "Coarse_angular_brush_MM_over",
    "Heavy_flat_brush2_MM", "Heavy_flat_brush2_MM_over", "Coarse_angular_brush2_MM",
    "Coarse_angular_brush2_MM_over", "Heavy_flat_brush_MM", "Heavy_flat_brush_MM_over",
    "Flat_bristle_brush_MM", "Flat_bristle_brush_MM_over", "Flat_bristle_brush2_MM",
    "Flat_bristle_brush2_MM_over", "Flat_bristle_brush3_MM", "Flat_bristle_brush3_MM_over",
    "Angular_flat_brush_MM", "Angular_flat_brush_MM_over",
]

# Label colours of the layer rows' colour-label menu; "nocolor" is the
# plain face with a red stroke through it.
LABELS = {"red": "#d0342c", "orange": "#f08020", "yellow": "#f2d21b", "green": "#2ea043",
          "blue": "#2f6fc0", "violet": "#7a3fb0", "gray": "#8c8c8c"}
for label, value in LABELS.items():
    COLOURS[f"layer_label_{label}"] = value
GLYPHS["layer_label_nocolor"] = f"line 0.3 0.7 0.7 0.3 0.06 {RED}"
GLYPHS["layer_transparency_update"] = ("rect 0.26 0.26 0.24 0.24 #bbbbbb ; "
                                       "rect 0.5 0.5 0.24 0.24 #bbbbbb ; "
                                       + arrow(0.3, 0.7, 0.7, 0.3, BLUE))
FACE = "disc 0.5 0.5 0.44 #f4f4f4 ; ring 0.5 0.5 0.42 0.06 #3c3c3c"
FACE_OVER = "disc 0.5 0.5 0.46 #ffffff ; ring 0.5 0.5 0.43 0.08 #2f7fd0"
FACE_DISABLED = "disc 0.5 0.5 0.44 #d8d8d8 ; ring 0.5 0.5 0.42 0.06 #a8a8a8"


def greyed(recipe):
    out = recipe
    for c in (INK, GREEN, RED, BLUE, GREY, "#e04060", "#e0b060", "#bbbbbb"):
        out = out.replace(c, "#a0a0a0")
    return out


def looks(name):
    """The normal, rolled-over and disabled recipes of the picture name."""
    if name in COLOURS:
        c = COLOURS[name]
        return (f"disc 0.5 0.5 0.44 {c} ; ring 0.5 0.5 0.42 0.06 #3c3c3c",
                f"disc 0.5 0.5 0.46 {c} ; ring 0.5 0.5 0.43 0.08 #2f7fd0", FACE_DISABLED)
    glyph = GLYPHS.get(name) or preset(name)
    return (f"{FACE} ; {glyph}", f"{FACE_OVER} ; {glyph}",
            f"{FACE_DISABLED} ; {greyed(glyph)}")


def main():
    here = sys.argv[0].replace("marking_menu_pictures.py", "")
    out = [
        "# The marking-menu item pictures, written by marking_menu_pictures.py: one",
        "# per image name of the command catalogue (normal, rolled over and, where",
        "# a command has one, disabled), the default brushes' pictures and the",
        "# shadow drawn under every item. Each shows what its command does on a",
        "# round face; colour commands show their colour. The marking menus load",
        "# them from the program's resource pack by these names.",
        "into pack",
        "picture mmItemShadow.png 32 32 : disc 0.5 0.5 0.46 #00000060 0.5",
    ]
    for file in FILES:
        name, look = file, 0
        if file.endswith("_over"):
            name, look = file[:-5], 1
        elif file.endswith("_disabled"):
            name, look = file[:-9], 2
        out.append(f"picture {file}.png 32 32 : {looks(name)[look]}")
    path = sys.argv[1] if len(sys.argv) > 1 else here + "50-marking-menu-icons.art"
    with open(path, "w") as f:
        f.write("\n".join(out) + "\n")


if __name__ == "__main__":
    main()
