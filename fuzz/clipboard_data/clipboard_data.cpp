// Clipboard data from another program on the display, over any bytes. The
// first byte chooses what the rest is: 0 a picture offered as "image/bmp" or
// "image/png" (taken as CF_DIB), 1 a packed DIB to offer as "image/bmp", 2 a
// picture to offer as "image/png", 3 a list of target names (lines).
//
// Properties: a picture taken as CF_DIB is a 40-byte-header, 32-bit,
// bottom-up DIB of exactly its rows, every pixel opaque; an offered BMP file
// comes back as a DIB of the same size; a PNG made from a picture decodes to
// its size; targets give at most CF_TIFF then CF_DIB.
#include "Components/Platform/Clipboard/Clipboard.h"
#include "Components/Platform/Clipboard/ClipboardFormats.h"
#include "Components/Platform/GDI/PackedDib.h"
#include "Components/Platform/Imaging/ImagingTestHooks.h"
#include "fuzz/support/FuzzSupport.h"

#include <cstring>
#include <sstream>

namespace {

bool dibSize(const std::vector<uint8_t>& dib, int32_t* width, int32_t* height) {
    PackedDibLayout layout;
    if (platCheckPackedDib(dib.data(), dib.size(), &layout) != DibCheck::Ok)
        return false;
    *width = layout.width;
    *height = layout.height;
    return true;
}

void checkTaken(const std::vector<uint8_t>& dib) {
    int32_t w = 0, h = 0;
    KT_FUZZ_CHECK(dibSize(dib, &w, &h));
    KT_FUZZ_CHECK(dib.size() == 40 + size_t(w) * size_t(h) * 4);
    int32_t rawHeight;
    std::memcpy(&rawHeight, dib.data() + 8, 4);
    KT_FUZZ_CHECK(rawHeight == h);
    for (size_t i = 40 + 3; i < dib.size(); i += 4)
        KT_FUZZ_CHECK(dib[i] == 255);
}

} // namespace

// Small enough that no declared picture size makes a decoder fill more
// than a few megabytes: a GIF's logical screen of 9,581 x 12,133 pixels
// around a one-pixel image took over 10 s to clear under the sanitizers.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    platImagingSetPixelByteLimit(uint64_t(16) << 20);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0)
        return 0;
    const uint8_t* bytes = data + 1;
    const size_t n = size - 1;
    std::vector<uint8_t> out;
    switch (data[0] % 4) {
    case 0:
        if (platPackedDibFromPicture(bytes, n, &out))
            checkTaken(out);
        break;
    case 1: {
        int32_t w = 0, h = 0;
        if (platBmpFileFromPackedDib(bytes, n, &out)) {
            KT_FUZZ_CHECK(out.size() >= 14 && out[0] == 'B' && out[1] == 'M');
            const std::vector<uint8_t> dib(bytes, bytes + n);
            KT_FUZZ_CHECK(dibSize(dib, &w, &h));
            std::vector<uint8_t> back;
            if (platPackedDibFromPicture(out.data(), out.size(), &back)) {
                int32_t bw = 0, bh = 0;
                KT_FUZZ_CHECK(dibSize(back, &bw, &bh) && bw == w && bh == h);
            }
        }
        break;
    }
    case 2:
        if (platPngFromPicture(bytes, n, &out)) {
            std::vector<uint8_t> dib;
            KT_FUZZ_CHECK(platPackedDibFromPicture(out.data(), out.size(), &dib));
            checkTaken(dib);
        }
        break;
    default: {
        std::vector<std::string> targets;
        std::istringstream lines(std::string(reinterpret_cast<const char*>(bytes), n));
        std::string line;
        while (std::getline(lines, line))
            targets.push_back(line);
        const std::vector<unsigned> formats = platClipboardFormatsOfTargets(targets);
        KT_FUZZ_CHECK(formats.size() <= 2);
        if (formats.size() == 2)
            KT_FUZZ_CHECK(formats[0] == CF_TIFF && formats[1] == CF_DIB);
        break;
    }
    }
    return 0;
}
