#pragma once

#include <map>
#include <string>
#include <vector>

/// The art manifests from which artgen draws the program's pictures. Every
/// picture the program ships is described here by a recipe, so that art
/// can be changed by editing text and drawn again by the build; a later
/// hand-made picture replaces an entry under the same file name.
///
/// A manifest is read line by line; a line whose first character is "#" is
/// a comment, and texts with spaces are written in double quotes:
///
///   into folder <name>    the pictures below go into that folder beside
///                         the program
///   into pack             the pictures below become DATA resources of the
///                         program's resource pack, named after their files
///
///   state <set> <suffix> : <recipe>
///       one state of a set of picture states: a picture drawn with the set
///       gives one file per state, named with the state's suffix ("" for
///       the plain state) before the extension, with the state's recipe
///       drawn under the picture's own.
///
///   picture <file> <width> <height> [@2x] [states=<set>] [cursor=<x>,<y>]
///           : <recipe>
///       one picture (one per state with a set). A ".png" file is drawn in
///       colour; a ".jpg" file in colour flattened on white (a photograph-
///       like picture, no alpha); a ".tif" file is a brush texture: one grey
///       channel holding how much of the drawing covers each pixel (0
///       nothing, 255 all).
///       "@2x" adds the same picture drawn at twice the size, its file
///       named <name><suffix>@2x.<ext>.
///       "cursor=<x>,<y>" (a ".png" into the pack) also makes the picture a
///       cursor resource "<name>.cur" whose hot spot is that pixel.
///
/// A recipe is a list of drawing steps separated by ";" (see ArtRecipes.h),
/// drawn in order on a transparent canvas whose coordinates run from 0 to 1
/// across (left to right) and down (top to bottom).
///
/// Manifests are read in file-name order and pictures drawn in line order,
/// so a picture may show one drawn before it (the `thumb` step). The same
/// file name twice is an error.
namespace Art {

struct Picture {
    std::string file; ///< the file name with its extension
    int width = 0;
    int height = 0;
    bool doubled = false;
    std::string states; ///< the state set's name, or empty
    std::string recipe;
    bool cursor = false;
    int hotX = 0; ///< the cursor's hot spot (pixels), with `cursor`
    int hotY = 0;
    std::string where; ///< "<manifest>:<line>" for messages
};

struct Destination {
    bool pack = false;
    std::string folder; ///< for pictures beside the program
    std::vector<Picture> pictures;
};

struct State {
    std::string suffix;
    std::string recipe;
};

struct Manifest {
    std::vector<Destination> destinations;
    std::map<std::string, std::vector<State>> stateSets;
};

/// Adds the manifest file's lines to `manifest`; false with a message
/// naming the file and line.
bool readManifest(const std::string& path, Manifest& manifest, std::string& error);

/// Splits a line into words, keeping quoted texts whole (without their
/// quotes); false for an unclosed quote.
bool splitWords(const std::string& line, std::vector<std::string>& words);

} // namespace Art
