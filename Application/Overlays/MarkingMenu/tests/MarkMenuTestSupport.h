// What the marking-menu tests share: solid-colour item images made from
// their names, so that no art is needed to tell items apart by pixels.
#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <string>

namespace Gdiplus {
class Bitmap;
}

namespace markMenuTest {

/// "RRGGBB/W" is a W x W opaque square of that colour; any other name
/// gives no image.
Gdiplus::Bitmap* solidImageLoader(const ktString::IString& name);

/// Makes the layer headless, starts GDI+ and installs the loader.
void prepareHeadless();

/// The 0xRRGGBB of a BGRA snapshot pixel.
inline uint32_t rgbOf(uint32_t bgra) {
    return bgra & 0xFFFFFFu;
}

/// The text, for comparisons with literals.
inline std::u16string text(const ktString::IString& s) {
    return s.asWChar();
}

} // namespace markMenuTest
