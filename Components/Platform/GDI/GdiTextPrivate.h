#pragma once

#include "Components/Platform/GDI/Gdi.h"

#include <mutex>
#include <string>
#include <vector>

#include <pango/pango.h>

/// The fonts of the GDI module as the image codec service's text drawing
/// shares them: one fontconfig configuration, one pango font map and the
/// design metrics read from the font files. Every call here, and every use
/// of the font map, happens while fontMutex() is held.
namespace PlatGdi {

/// Design metrics of one face in font units.
struct FontDesign {
    int upem = 2048;
    int winAscent = 1854; ///< OS/2 Windows ascent
    int winDescent = 434; ///< OS/2 Windows descent
    int lineGap = 67;     ///< horizontal header's line gap
    int avgWidth = 904;
    int maxWidth = 4096;
};

/// A face of a family: whether it is bold (weight 700 and up) and italic.
struct FontFace {
    bool bold = false;
    bool italic = false;
};

/// What a LOGFONTW stands for: the family as fontconfig spells it, the
/// style, and the em height in pixels.
struct RealizedFont {
    std::string family;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool strikeOut = false;
    double emPixels = 11;
};

std::recursive_mutex& fontMutex();
/// The font map of the fonts in use; replaced by platUseFontConfigFile.
PangoFontMap* fontMap();
/// fontconfig's spelling of the family of that name ("Arial" stands for
/// Liberation Sans), when scalable faces exist under exactly that name
/// (ASCII case ignored); empty otherwise. No nearest substitute is taken.
std::string exactFontFamily(const std::u16string& name);
/// The design metrics of the family's face nearest to the style.
FontDesign fontDesign(const std::string& family, bool bold, bool italic);
/// The scalable faces of a family.
std::vector<FontFace> fontFaces(const std::string& family);
/// Every family with scalable faces, each once, sorted (ASCII case ignored).
std::vector<std::string> fontFamilies();
/// The font a LOGFONTW selects, as the GDI text calls use it.
void realizeLogFont(const LOGFONTW& font, RealizedFont* out);

} // namespace PlatGdi
