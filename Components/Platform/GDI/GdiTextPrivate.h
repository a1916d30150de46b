#pragma once

#include <mutex>
#include <string>

/// The fonts of the GDI module for the other drawing code of the layer
/// (the image codec service's text): family names as the module resolves
/// them, design metrics from the font files, and the pango context. Hold
/// `fontMutex` while using the context. Only files of the platform layer
/// include this header.
typedef struct _PangoContext PangoContext;

namespace PlatGdi {

/// Design metrics of a face in font units.
struct FontDesign {
    int upem = 2048;
    int winAscent = 1854;
    int winDescent = 434;
    int lineGap = 67;
    int avgWidth = 904;
    int maxWidth = 4096;
};

std::recursive_mutex& fontMutex();
PangoContext* pangoContext();
/// The fontconfig family a face name stands for ("Arial" and "MS Shell
/// Dlg" are Liberation Sans; other names must exist as they are, ASCII
/// case ignored); empty when there is none.
std::string familyOf(const std::u16string& face);
FontDesign fontDesign(const std::string& family, bool bold, bool italic);
/// Whether the family has a scalable face of exactly that weight (bold or
/// not) and slant.
bool familyHasFace(const std::string& family, bool bold, bool italic);

} // namespace PlatGdi
