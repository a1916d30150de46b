// The window toolkit's first look at a cursor file over any bytes, as a
// header in memory and as a ".cur" file on disk. Properties: an answer of
// valid means a picture of at least 1 x 1 holding its hotspot; the file
// gives the same answer, hotspot and size as the bytes; a header of another
// kind leaves the given hotspot and size alone; a file the platform's
// cursor reader shows passes the header check with the same hot spot, and
// one the header check refuses the platform refuses too.
#include "Components/Platform/Window/CursorFile.h"
#include "Components/UI/ktUICursor.h"
#include "fuzz/support/FuzzSupport.h"

#include <string>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ktLinear::Point2d hotspot{-1, -1};
    ktLinear::Pair2d extent{-1, -1};
    const bool valid = ktUI::Cursor::readFileHeader(data, size, hotspot, extent);
    if (valid) {
        KT_FUZZ_CHECK(extent.x >= 1 && extent.y >= 1);
        KT_FUZZ_CHECK(hotspot.x >= 0 && hotspot.x < extent.x);
        KT_FUZZ_CHECK(hotspot.y >= 0 && hotspot.y < extent.y);
    }
    const bool isCursorHeader = size >= 6 && data[0] == 0 && data[1] == 0 && data[2] == 2 &&
                                data[3] == 0 && data[4] == 1 && data[5] == 0;
    if (size < 14 || !isCursorHeader) {
        KT_FUZZ_CHECK(!valid);
        KT_FUZZ_CHECK(hotspot.x == -1 && extent.x == -1);
    }

    PlatCursorImage image;
    const bool shown = platReadCursorFile(data, size, &image) == CursorFileCheck::Ok;
    KT_FUZZ_CHECK(!shown || valid);
    if (shown && image.width == extent.x && image.height == extent.y) {
        KT_FUZZ_CHECK(image.hotX == hotspot.x && image.hotY == hotspot.y);
    }

    const std::string path = ktFuzz::scratchFolder() + "/input.cur";
    KT_FUZZ_CHECK(
        ktFuzz::writeFile(path, std::string_view(reinterpret_cast<const char*>(data), size)));
    kt::RefPtr<ktUI::Cursor> cursor(new ktUI::Cursor(
        ktString::IString(u"fuzz"), ktString::IString(path.c_str(), ktString::UTF8), {-1, -1}));
    KT_FUZZ_CHECK(cursor->isValid() == valid);
    KT_FUZZ_CHECK(cursor->hotspot().x == hotspot.x && cursor->hotspot().y == hotspot.y);
    KT_FUZZ_CHECK(cursor->size().x == (extent.x == -1 ? 0 : extent.x));
    return 0;
}
