#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

/// The drawing steps of an art recipe. Positions and lengths are fractions
/// of the canvas (x across, y down); widths and radii are fractions of its
/// smaller side; colours are "#rrggbb" or "#rrggbbaa". Steps that scatter
/// marks take a seed and draw the same marks on every run and machine.
///
///   fill <colour>                         the whole canvas
///   plate <colour> [<edge colour>]        a rounded square behind an icon
///   rect <x> <y> <w> <h> <colour>
///   disc <cx> <cy> <r> <colour> [<soft>]  a round dot; soft (0..1) is the
///                                         share of the radius that fades out
///   ring <cx> <cy> <r> <width> <colour>
///   line <x0> <y0> <x1> <y1> <width> <colour>
///   poly <colour> <x0> <y0> <x1> <y1> ... a filled polygon
///   wave <y> <amplitude> <width> <colour> a brush stroke across the canvas
///   bristles <seed> <count> <length> <width> <angle> <colour>
///                                         short strokes in a round tuft,
///                                         leaning by the angle (degrees)
///   spray <seed> <count> <size> <colour>  dots of up to size in a disc
///   scatter <seed> <count> <size> <colour> blobs over the whole canvas
///   hatch <angle> <spacing> <width> <colour> parallel lines in a disc
///   web <spokes> <rings> <width> <colour> a spider's web
///   blob <seed> <cx> <cy> <r> <colour>    an irregular splash
///   curve <seed> <width> <colour>         a looping line
///   thumb <file> <colour>                 a texture drawn earlier, in the
///                                         colour, inside the icon's margin
namespace Art {

/// Coverage pictures drawn so far, by file name, for `thumb`.
struct Coverage {
    int width = 0;
    int height = 0;
    std::vector<uint8_t> alpha;
};
using CoverageMap = std::map<std::string, Coverage>;

/// Draws the recipe's steps on the canvas of width x height pixels; false
/// with a message for a step that cannot be read.
bool drawRecipe(cairo_t* cr, int width, int height, const std::string& recipe,
                const CoverageMap& drawn, std::string& error);

} // namespace Art
