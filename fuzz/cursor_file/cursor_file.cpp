// The platform's cursor file reader over any bytes. Properties: a
// read picture is 1 to kCursorMaxSide pixels a side with one pixel value
// per pixel, its hot spot lies inside it, and its colours never exceed
// their alpha (multiplied by alpha); a refused file leaves the output alone.
#include "Components/Platform/Window/CursorFile.h"
#include "fuzz/support/FuzzSupport.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    PlatCursorImage image;
    image.width = -1;
    const CursorFileCheck check = platReadCursorFile(data, size, &image);
    if (check != CursorFileCheck::Ok) {
        KT_FUZZ_CHECK(image.width == -1 && image.argb.empty());
        return 0;
    }
    KT_FUZZ_CHECK(image.width >= 1 && image.width <= kCursorMaxSide);
    KT_FUZZ_CHECK(image.height >= 1 && image.height <= kCursorMaxSide);
    KT_FUZZ_CHECK(image.argb.size() == size_t(image.width) * size_t(image.height));
    KT_FUZZ_CHECK(image.hotX >= 0 && image.hotX < image.width);
    KT_FUZZ_CHECK(image.hotY >= 0 && image.hotY < image.height);
    for (uint32_t p : image.argb) {
        const uint32_t a = p >> 24;
        KT_FUZZ_CHECK(((p >> 16) & 0xFF) <= a && ((p >> 8) & 0xFF) <= a && (p & 0xFF) <= a);
    }
    return 0;
}
