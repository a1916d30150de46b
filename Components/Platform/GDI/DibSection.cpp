/*
 * Creates bitmaps whose pixels the caller can address directly. The header is checked first, then
 * its masks and colour table are copied into a new object, zeroed pixel memory is allocated, and
 * the object is registered before its handle is returned.
 */
#include "Components/Platform/GDI/DibSection.h"

#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>
#include <vector>

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/GDI/GdiPrivate.h"

using PlatGdi::Bitmap;

namespace {

HBITMAP fail(DWORD code) {
    SetLastError(code);
    return nullptr;
}

} // namespace

HBITMAP CreateDIBSection(HDC, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
    // Cleared first, so each failing path leaves the caller with null.
    if (bits)
        *bits = nullptr;
    if (!info || usage != DIB_RGB_COLORS || section || offset)
        return fail(ERROR_INVALID_PARAMETER);
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize != 40 && h.biSize != 108 && h.biSize != 124)
        return fail(ERROR_INVALID_PARAMETER);
    const WORD bc = h.biBitCount;
    bool bitsOk = bc == 1 || bc == 4 || bc == 8 || bc == 16 || bc == 24 || bc == 32;
    bool compressionOk =
        h.biCompression == BI_RGB || (h.biCompression == BI_BITFIELDS && (bc == 16 || bc == 32));
    if (h.biWidth <= 0 || h.biHeight == 0 || h.biHeight == INT32_MIN || h.biPlanes != 1 ||
        !bitsOk || !compressionOk)
        return fail(ERROR_INVALID_PARAMETER);
    uint64_t rows = static_cast<uint64_t>(h.biHeight < 0 ? -int64_t(h.biHeight) : h.biHeight);
    // Rows are padded to whole 32-bit units: 5 pixels of 24 bits are 120 bits, giving a stride of
    // 16 bytes.
    uint64_t stride = ((uint64_t(h.biWidth) * bc + 31) / 32) * 4;
    // Dividing avoids overflowing the product; `rows` is not zero, as a zero height was refused
    // above.
    if (stride > SIZE_MAX / rows)
        return fail(ERROR_NOT_ENOUGH_MEMORY);

    auto* obj = new (std::nothrow) Bitmap;
    if (!obj)
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    obj->header = h;
    // The stored header is cut to the 40-byte form; masks and colours live in their own fields.
    obj->header.biSize = 40;
    obj->header.biSizeImage = static_cast<DWORD>(stride * rows);
    obj->stride = static_cast<size_t>(stride);
    const auto* after = reinterpret_cast<const unsigned char*>(info) + h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        // Either way the masks begin at byte 40: inside a larger header, or right after a short
        // one.
        const unsigned char* m =
            h.biSize >= 52 ? reinterpret_cast<const unsigned char*>(info) + 40 : after;
        std::memcpy(obj->masks, m, sizeof obj->masks);
    } else if (bc == 16) {
        obj->masks[0] = 0x7C00;
        obj->masks[1] = 0x03E0;
        obj->masks[2] = 0x001F;
    } else if (bc == 24 || bc == 32) {
        obj->masks[0] = 0xFF0000;
        obj->masks[1] = 0x00FF00;
        obj->masks[2] = 0x0000FF;
    }
    uint32_t entries = h.biClrUsed;
    // At 4 bits, a count of 0 or 300 becomes 16, while 10 stays 10 and only ten entries are read.
    if (bc <= 8 && (entries == 0 || entries > (1u << bc)))
        entries = 1u << bc;
    if (bc > 8)
        entries = 0; // no indices to look up: the table is not kept
    try {
        obj->colors.resize(entries);
    } catch (const std::bad_alloc&) {
        delete obj;
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (entries)
        std::memcpy(obj->colors.data(), after, entries * sizeof(RGBQUAD));
    obj->bits = static_cast<unsigned char*>(std::calloc(size_t(stride * rows), 1));
    if (!obj->bits) {
        delete obj;
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    try {
        PlatGdi::add(obj);
    } catch (const std::bad_alloc&) {
        delete obj;
        return fail(ERROR_NOT_ENOUGH_MEMORY);
    }
    if (bits)
        *bits = obj->bits;
    return reinterpret_cast<HBITMAP>(obj);
}
