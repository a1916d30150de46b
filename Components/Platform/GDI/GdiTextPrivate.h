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

/// Held around the pango and fontconfig calls that may load a font or the
/// configuration: laying text out, drawing it, reading the configuration.
/// What they load stays cached for the life of the process, and
/// fontconfig's patterns reach their parts through offsets, which the leak
/// checker of the sanitized build cannot follow: each pattern still cached
/// at exit would be reported. Suppressed by library name, such reports
/// still started the symbolizer at the end of every process that drew
/// text, to match each stack's allocator frame by name. The leak checker
/// leaves out what this thread allocates while one is held; in other
/// builds it does nothing. Nests. Not for code of ours that allocates,
/// whose leaks would go unseen.
class FontCacheFill {
public:
    FontCacheFill();
    ~FontCacheFill();
    FontCacheFill(const FontCacheFill&) = delete;
    FontCacheFill& operator=(const FontCacheFill&) = delete;

    /// In the sanitized build, `release` runs at exit before the leak check
    /// (once per call): for caches filled where no FontCacheFill can be
    /// held, on the font libraries' own threads.
    static void releaseBeforeLeakCheck(void (*release)());
};

/// The call's result, made while a FontCacheFill is held.
template <class Call> decltype(auto) fillingFontCaches(Call&& call) {
    const FontCacheFill filling;
    return call();
}

/// Taken after the window lock and before the object lock (see
/// objectsMutex()); a context's target is looked up before it is taken.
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
