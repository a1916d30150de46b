#!/usr/bin/env python3
"""Writes the Canvas Size anchor arrows' manifest, 58-canvas-size-arrows.art.

The anchor grid of the Canvas Size dialog shows, around the chosen anchor,
an arrow in every neighbouring cell pointing away from it: the sides where
canvas is added. Each arrow is a dark shaft with a triangular head, drawn in
one of the eight directions; the dialog loads them from the program's
resource pack by these names.

Usage: res/art/canvas_size_arrows.py [output file]
"""

import sys

INK = "#303030"
SIZE = 12

# Name and direction (x right, y down) of each arrow.
ARROWS = [
    ("arrow_left_up", -1, -1),
    ("arrow_up", 0, -1),
    ("arrow_right_up", 1, -1),
    ("arrow_left", -1, 0),
    ("arrow_right", 1, 0),
    ("arrow_left_down", -1, 1),
    ("arrow_down", 0, 1),
    ("arrow_right_down", 1, 1),
]


def arrow(dx, dy):
    # A shaft through the middle and a head at the far end, in fractions of
    # the picture, so that the arrow reads the same in every direction.
    n = (dx * dx + dy * dy) ** 0.5
    ux, uy = dx / n, dy / n
    px, py = -uy, ux
    reach = 0.4
    x0, y0 = 0.5 - ux * reach, 0.5 - uy * reach
    x1, y1 = 0.5 + ux * reach, 0.5 + uy * reach
    bx, by = x1 - ux * 0.36, y1 - uy * 0.36
    return (f"line {x0:.3f} {y0:.3f} {bx:.3f} {by:.3f} 0.16 {INK} ; "
            f"poly {INK} {x1:.3f} {y1:.3f} {bx + px * 0.28:.3f} {by + py * 0.28:.3f} "
            f"{bx - px * 0.28:.3f} {by - py * 0.28:.3f}")


def manifest():
    lines = [
        "# The Canvas Size dialog's anchor arrows, written by canvas_size_arrows.py:",
        "# one per direction, pointing from the anchor towards the sides where",
        "# canvas is added.",
        "into pack",
    ]
    for name, dx, dy in ARROWS:
        lines.append(f"picture {name}.png {SIZE} {SIZE} @2x : {arrow(dx, dy)}")
    return "\n".join(lines) + "\n"


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else __file__.replace(
        "canvas_size_arrows.py", "58-canvas-size-arrows.art")
    with open(out, "w") as f:
        f.write(manifest())


if __name__ == "__main__":
    main()
