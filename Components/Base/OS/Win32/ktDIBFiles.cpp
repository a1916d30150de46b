/*
 * Moves device-independent bitmaps between .bmp files, global memory blocks and DIB sections.
 * Reading goes through `readWhole` into a byte vector, then `packedFromFile` checks the bytes and
 * closes any gap before the rows, and the result is copied into a moveable block or a section.
 * Writing runs the other way: the block is checked, a 14-byte file header is built, and
 * `writeParts` puts both out. Blocks and sections that are returned belong to the caller.
 */
#include "Components/Base/OS/Win32/ktDIBFiles.h"

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "Components/Platform/GDI/DibSection.h"
#include "Components/Platform/Imaging/ImagingTestHooks.h"

using ktString::IString;

namespace {

// Stores the low byte first, as .bmp fields require on any host: 0x1234 becomes 34 12.
void put16(unsigned char* p, uint32_t v) {
    p[0] = static_cast<unsigned char>(v);
    p[1] = static_cast<unsigned char>(v >> 8);
}
void put32(unsigned char* p, uint32_t v) {
    for (int i = 0; i < 4; ++i)
        p[i] = static_cast<unsigned char>(v >> (8 * i));
}
uint32_t le32(const unsigned char* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}

// Writes the parts into a new file; on any failure the file is removed.
bool writeParts(const IString& path, const std::vector<std::pair<const void*, size_t>>& parts) {
    const char* name = path.asUTF8();
    FILE* f = std::fopen(name, "wb");
    if (!f)
        return false;
    bool ok = true;
    // After the first short write `ok` stays false and the remaining parts are skipped.
    for (const auto& [data, size] : parts)
        ok = ok && std::fwrite(data, 1, size, f) == size;
    // `fclose` stands first so that the file is closed even after a failed write. Its result
    // counts too, because buffered bytes may reach the disk only here.
    ok = (std::fclose(f) == 0) && ok;
    if (!ok)
        std::remove(name);
    return ok;
}

// Appends the file to `out` in chunks of up to 64 KB, so the size need not be known beforehand. On
// failure `out` may hold part of the file, so callers must look at the result first.
bool readWhole(const IString& path, std::vector<unsigned char>& out) {
    FILE* f = std::fopen(path.asUTF8(), "rb");
    if (!f)
        return false;
    bool ok = true;
    try {
        unsigned char chunk[65536];
        size_t n;
        while ((n = std::fread(chunk, 1, sizeof chunk, f)) > 0)
            out.insert(out.end(), chunk, chunk + n);
        // `fread` returns 0 both at the end of the file and on an error; `ferror` tells them
        // apart.
        ok = !std::ferror(f);
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    std::fclose(f);
    return ok;
}

// The packed form of a .bmp file's DIB: header, masks or colour table,
// rows. Larger headers with bit fields carry their masks inside; the
// packed form sets 12 bytes aside after them too.
std::vector<unsigned char> packedFromFile(const std::vector<unsigned char>& file,
                                          PackedDibLayout* layout, DibCheck* check) {
    *check = DibCheck::TooSmallForHeader;
    // The smallest file worth parsing has the 14-byte file header and the 12-byte form of the DIB
    // header.
    if (file.size() < 14 + 12 || file[0] != 'B' || file[1] != 'M')
        return {};
    const uint32_t offBits = le32(file.data() + 10);
    // This check also keeps `offBits - 14` below from wrapping around. The offset counts from the
    // start of the file, while the layout counts from the DIB header: 54 in the file is 40 in the
    // DIB.
    if (offBits < 14 + 12) {
        *check = DibCheck::BadBitsOffset;
        return {};
    }
    const unsigned char* dib = file.data() + 14;
    const size_t dibSize = file.size() - 14;
    *check = platCheckPackedDib(dib, dibSize, layout, offBits - 14);
    if (*check != DibCheck::Ok)
        return {};
    std::vector<unsigned char> packed;
    const bool fields = layout->compression == BI_BITFIELDS;
    const size_t table = fields ? 12 : size_t(layout->colorCount) * layout->colorEntrySize;
    packed.reserve(layout->headerSize + table + layout->pixelBytes);
    packed.insert(packed.end(), dib, dib + layout->headerSize);
    // The masks are written from the checked layout, so they come out the same whether the file
    // kept them inside the header or after it.
    if (fields) {
        unsigned char masks[12];
        put32(masks, layout->redMask);
        put32(masks + 4, layout->greenMask);
        put32(masks + 8, layout->blueMask);
        packed.insert(packed.end(), masks, masks + 12);
    } else {
        const unsigned char* t = dib + layout->colorTableOffset;
        packed.insert(packed.end(), t, t + table);
    }
    // The rows are taken from where the file says they start, which drops any gap between the
    // table and the rows.
    const unsigned char* bits = dib + layout->bitsOffset;
    packed.insert(packed.end(), bits, bits + layout->pixelBytes);
    // The compressed size must describe the rows that were kept.
    if ((layout->compression == BI_RLE8 || layout->compression == BI_RLE4) &&
        layout->headerSize >= 40)
        put32(packed.data() + 20, uint32_t(layout->pixelBytes));
    *check = platCheckPackedDib(packed.data(), packed.size(), layout);
    // The second check has refilled `layout`, so its offsets now refer to the packed bytes and no
    // longer to the file. Callers index the returned vector with them, and an empty vector means
    // refusal, with the reason in `check`.
    if (*check != DibCheck::Ok)
        packed.clear();
    return packed;
}

} // namespace

bool ktDIBWriteBMPFile(HGLOBAL dib, const IString& path) {
    const SIZE_T size = GlobalSize(dib);
    const auto* p = static_cast<const unsigned char*>(GlobalLock(dib));
    if (!p)
        return false;
    PackedDibLayout layout;
    // The file size field has 32 bits, so a block that would pass that limit with its 14 extra
    // bytes is refused.
    bool ok = platCheckPackedDib(p, size, &layout) == DibCheck::Ok && size + 14 <= UINT32_MAX;
    if (ok) {
        unsigned char header[14] = {'B', 'M'};
        // For a 56-byte block with a 40-byte header, no colour table and 16 bytes of rows, the
        // file size is 70 and the bits offset 54.
        put32(header + 2, uint32_t(size + 14));
        put16(header + 6, 0);
        put16(header + 8, 0);
        put32(header + 10, uint32_t(14 + layout.bitsOffset));
        ok = writeParts(path, {{header, sizeof header}, {p, size}});
    }
    GlobalUnlock(dib);
    return ok;
}

bool ktDIBWriteRawFile(HGLOBAL block, const IString& path) {
    const SIZE_T size = GlobalSize(block);
    const void* p = GlobalLock(block);
    if (!p)
        return false;
    bool ok = writeParts(path, {{p, size}});
    GlobalUnlock(block);
    return ok;
}

HGLOBAL ktDIBReadFileToGlobal(const IString& path) {
    std::vector<unsigned char> bytes;
    if (!readWhole(path, bytes) || bytes.empty())
        return nullptr;
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, bytes.size());
    void* p = block ? GlobalLock(block) : nullptr;
    // Covers a failed allocation as well as a failed lock, so `block` may be null here.
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, bytes.data(), bytes.size());
    GlobalUnlock(block);
    return block;
}

HGLOBAL ktDIBReadBMPFile(const IString& path, DibCheck* refusal) {
    std::vector<unsigned char> file;
    // Set before reading, so a file that cannot be read reports `NoBlock`; once it is read, the
    // result of the check replaces this.
    if (refusal)
        *refusal = DibCheck::NoBlock;
    if (!readWhole(path, file))
        return nullptr;
    PackedDibLayout layout;
    DibCheck check;
    std::vector<unsigned char> packed = packedFromFile(file, &layout, &check);
    if (refusal)
        *refusal = check;
    if (packed.empty())
        return nullptr;
    // From here on a null result means that global memory ran out or could not be locked, and
    // `refusal` already says `Ok`.
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, packed.size());
    void* p = block ? GlobalLock(block) : nullptr;
    if (!p) {
        GlobalFree(block);
        return nullptr;
    }
    std::memcpy(p, packed.data(), packed.size());
    GlobalUnlock(block);
    return block;
}

HBITMAP ktDIBLoadBMPFileAsSection(const IString& path) {
    std::vector<unsigned char> file;
    if (!readWhole(path, file))
        return nullptr;
    PackedDibLayout layout;
    DibCheck check;
    std::vector<unsigned char> packed = packedFromFile(file, &layout, &check);
    if (packed.empty())
        return nullptr;
    const bool compressed = layout.compression == BI_RLE8 || layout.compression == BI_RLE4;
    if (!compressed && layout.headerSize >= 40) {
        // The file's own form: a 40-byte header with its table or masks.
        std::vector<unsigned char> info(
            40 + (layout.compression == BI_BITFIELDS ? 12 : size_t(layout.colorCount) * 4));
        std::memcpy(info.data(), packed.data(), 40);
        // A longer header is cut to its first 40 bytes, so its size field must say 40 for the
        // table or masks to be found right behind it.
        put32(info.data(), 40);
        std::memcpy(info.data() + 40, packed.data() + layout.colorTableOffset, info.size() - 40);
        void* bits = nullptr;
        HBITMAP section = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(info.data()),
                                           DIB_RGB_COLORS, &bits, nullptr, 0);
        // The header was copied with its height and depth, so the rows already have the order and
        // padding that the section expects.
        if (section)
            std::memcpy(bits, packed.data() + layout.bitsOffset, layout.pixelBytes);
        return section;
    }
    // Compressed rows and the 12-byte header: decoded into 32 bits, held to
    // the decode limit of the codec service before anything is allocated.
    const uint64_t bytes = uint64_t(layout.width) * uint64_t(layout.height) * 4;
    // The product is formed in 64 bits before the comparison: 100 by 50 pixels need 20000 bytes.
    if (bytes > platImagingPixelByteLimit())
        return nullptr;
    std::unique_ptr<uint8_t[]> pixels(new (std::nothrow) uint8_t[bytes]);
    if (!pixels || !platReadDibPixels(packed.data(), packed.size(), layout, pixels.get(), nullptr))
        return nullptr;
    BITMAPINFO info;
    info.bmiHeader.biSize = 40;
    info.bmiHeader.biWidth = layout.width;
    info.bmiHeader.biHeight = -layout.height; // the decoded rows run top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP section = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    // Rows of 32-bit pixels have no padding, so one copy fills the section.
    if (section)
        std::memcpy(bits, pixels.get(), bytes);
    return section;
}
