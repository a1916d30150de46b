#!/usr/bin/env python3
"""Writes the marker-colour catalogue and its colour-group set.

The two texts are DATA resources of the program, packed from res/data:
  NuvexColors.xml             the catalogue: 357 colours in 13 families, each
                              with a number, a name, its RGB value and up to
                              five complementary colours;
  NuvexColorGroups_Atlas.xml  26 colour groups, 13 "Illustration" groups
                              that hold every colour, then 13 "Design" twins
                              that hold a choice of them.
Every name, number and value is made here from a fixed seed, so running the
script again writes the same bytes.

Usage: res/art/nuvex_catalogue.py [output folder, default res/data]
"""

import colorsys
import os
import random
import sys

SEED = 20261215

# Families: number prefix, family word, hue (degrees), and how many colours.
# Thirteen families of 25 to 34 colours, 355 in all; the two bare numbers
# (a white and a black) make 357.
FAMILIES = [
    ("AZ", "Azure", 212, 30),
    ("TL", "Teal", 178, 27),
    ("FN", "Fern", 128, 29),
    ("LM", "Lime", 84, 26),
    ("SN", "Sun", 52, 27),
    ("AM", "Amber", 34, 28),
    ("CR", "Crimson", 2, 30),
    ("MG", "Magenta", 322, 27),
    ("VI", "Violet", 276, 28),
    ("UM", "Umber", 24, 25),
    ("SLT", "Slate", 216, 26),
    ("STN", "Stone", 40, 25),
    ("QG", "Quiet Grey", 0, 27),
]

ADJECTIVES = [
    "Pale", "Soft", "Misty", "Dusky", "Deep", "Bright", "Hazy", "Calm", "Warm", "Cool",
    "Faded", "Rich", "Light", "Dark", "Smoky", "Clear", "Frosted", "Velvet", "Silken",
    "Quiet", "Bold", "Tender", "Gentle", "Wild", "Early", "Late", "Still", "Lucid",
]
NOUNS = [
    "Morning", "Harbor", "Meadow", "Lantern", "Pebble", "Orchard", "Feather", "Canyon",
    "Glacier", "Ember", "Ribbon", "Thistle", "Willow", "Dune", "Lagoon", "Cinder",
    "Petal", "Marsh", "Summit", "Breeze", "Hollow", "Quarry", "Beacon", "Grove",
]


def hex_rgb(h, s, v):
    r, g, b = colorsys.hsv_to_rgb((h % 360) / 360.0, s, v)
    return round(r * 255), round(g * 255), round(b * 255)


def make_colours(rng):
    colours = []  # dicts: number, name, rgb, family
    used_names = set()
    for prefix, word, hue, count in FAMILIES:
        digits = rng.sample(range(0, 10000), count)
        # One to four digits: short numbers for the light tints, long ones
        # for the deep shades, as a family runs from light to dark.
        digits.sort()
        for i, d in enumerate(digits):
            width = 1 + (i * 4) // count
            number = prefix + str(d % (10 ** width))
            while any(c["number"] == number for c in colours):
                d += 1
                number = prefix + str(d % (10 ** width))
            t = i / max(1, count - 1)
            if word == "Quiet Grey":
                rgb = hex_rgb(0, 0.0, 0.96 - 0.8 * t)
            elif word in ("Umber", "Stone", "Slate"):
                rgb = hex_rgb(hue + rng.uniform(-6, 6), 0.15 + 0.35 * t, 0.92 - 0.6 * t)
            else:
                rgb = hex_rgb(hue + rng.uniform(-14, 14), 0.12 + 0.8 * t, 0.98 - 0.5 * t)
            while True:
                name = "%s %s %s" % (rng.choice(ADJECTIVES), word, rng.choice(NOUNS))
                if len(name) <= 29 and name not in used_names:
                    break
            used_names.add(name)
            colours.append({"number": number, "name": name, "rgb": rgb, "family": prefix})
    colours.append({"number": "100", "name": "Paper White", "rgb": (255, 255, 255),
                    "family": "QG"})
    colours.append({"number": "110", "name": "Night Black", "rgb": (8, 8, 10),
                    "family": "QG"})
    # Eight names end in an ideographic space, which belongs to the name.
    for c in rng.sample(colours, 8):
        c["name"] = c["name"][:28] + "\u3000"
    return colours


def add_complementaries(rng, colours):
    counts = [0] * 27 + [1] * 166 + [2] * 68 + [3] * 34 + [4] * 20 + [5] * 42
    rng.shuffle(counts)
    numbers = [c["number"] for c in colours]
    for c, n in zip(colours, counts):
        others = [x for x in numbers if x != c["number"]]
        c["complementary"] = rng.sample(others, n)
    # One complementary number names no colour of the catalogue.
    for c in colours:
        if c["complementary"]:
            c["complementary"][-1] = "QX7"
            break


def make_groups(rng, colours):
    by_family = {}
    for c in colours:
        by_family.setdefault(c["family"], []).append(c)
    # Illustration: one group per family, 21 to 36 colours, every colour in
    # one group; two colours are also shown in a neighbouring group.
    illustration = [list(by_family[prefix]) for prefix, _, _, _ in FAMILIES]
    illustration[0].append(illustration[1][0])
    illustration[4].append(illustration[5][0])
    # Design: 11 to 24 colours of each family (215 in all); two colours
    # appear in two groups, so 213 distinct.
    sizes = [18, 16, 17, 15, 16, 17, 19, 16, 17, 14, 16, 15, 17]
    assert sum(sizes) == 213
    design = []
    for members, size in zip(illustration, sizes):
        own = [c for c in members if c["family"] == members[0]["family"]]
        design.append(rng.sample(own, size))
    design[2].append(design[3][-1])
    design[7].append(design[8][-1])
    groups = []
    # A twin pair shares its swatch: a colour that both groups hold.
    swatches = [chosen[0] for chosen in design]
    for members, swatch in zip(illustration, swatches):
        groups.append(("ILLUSTRATION_" + swatch["number"], "Illustration", swatch, members))
    for chosen, swatch in zip(design, swatches):
        groups.append(("DESIGN_" + swatch["number"], "Design", swatch, chosen))
    return groups


def xml_text(s):
    return s.replace("&", "&amp;").replace("<", "&lt;").replace(">", "&gt;").replace('"', "&quot;")


def write(path, lines):
    with open(path, "wb") as f:
        f.write(("\r\n".join(lines) + "\r\n").encode("utf-8"))


def main():
    out = sys.argv[1] if len(sys.argv) > 1 else os.path.join(
        os.path.dirname(os.path.abspath(__file__)), "..", "data")
    rng = random.Random(SEED)
    colours = make_colours(rng)
    add_complementaries(rng, colours)
    groups = make_groups(rng, colours)

    lines = ["<Colors>"]
    for i, c in enumerate(colours):
        r, g, b = c["rgb"]
        head = '  <Color Number="%s" Name="%s" R="%d" G="%d" B="%d"' % (
            c["number"], xml_text(c["name"]), r, g, b)
        if c["complementary"]:
            lines.append(head + ">")
            for n in c["complementary"]:
                lines.append("    <Complementary>%s</Complementary>" % n)
            lines.append("  </Color>")
        elif i % 2:
            lines.append(head + "/>")
        else:
            lines.append(head + "></Color>")
    lines.append("</Colors>")
    write(os.path.join(out, "NuvexColors.xml"), lines)

    lines = ["<ColorGroups>"]
    for name, category, swatch, members in groups:
        r, g, b = swatch["rgb"]
        lines.append('  <ColorGroup Name="%s" R="%d" G="%d" B="%d" Category="%s">' % (
            name, r, g, b, category))
        for c in members:
            lines.append("    <Color>%s</Color>" % c["number"])
        lines.append("  </ColorGroup>")
    lines.append("</ColorGroups>")
    write(os.path.join(out, "NuvexColorGroups_Atlas.xml"), lines)


if __name__ == "__main__":
    main()
