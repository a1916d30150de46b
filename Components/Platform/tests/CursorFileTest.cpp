/*
 * Tests cursor files at two levels. The first two tests hand bytes straight to platReadCursorFile
 * and check either the decoded picture with its hot spot or the reason for refusal. The other two
 * go through cursor handles, made from a file on disk or from a pair of bitmaps, and check what
 * the handle shows, what becomes current once it is destroyed and which errors a failed load
 * leaves. Files come from the shared builders, with PNG pictures made by the imaging encoder.
 */
#include "Components/Platform/Window/CursorFile.h"

#include "Components/Platform/Base/ErrorCodes.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Imaging/ImagingPrivate.h"
#include "Components/Platform/Window/Cursors.h"
#include "Components/Platform/tests/CursorFileTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <fstream>

using namespace CursorFileTestSupport;
namespace fs = std::filesystem;

namespace {

// Fills a PNG with one colour. The bytes go in as blue, green, red, alpha, lowest first, so
// 0xFF00FF00 becomes 00 FF 00 FF. A failed encode marks the test as failed but still returns
// whatever was written.
std::vector<uint8_t> pngPicture(int width, int height, uint32_t argb) {
    std::vector<uint8_t> bgra(size_t(width) * size_t(height) * 4);
    for (size_t i = 0; i < bgra.size(); i += 4) {
        bgra[i] = uint8_t(argb);
        bgra[i + 1] = uint8_t(argb >> 8);
        bgra[i + 2] = uint8_t(argb >> 16);
        bgra[i + 3] = uint8_t(argb >> 24);
    }
    PlatImaging::EncodeInput in;
    in.width = width;
    in.height = height;
    in.bgra = bgra.data();
    in.hasAlpha = true;
    std::vector<uint8_t> out;
    EXPECT_EQ(PlatImaging::encodePng(in, out), Gdiplus::Ok);
    return out;
}

std::string writeTemp(const std::string& name, const std::vector<uint8_t>& bytes) {
    const fs::path path = fs::path(testing::TempDir()) / name;
    // The unnamed stream closes at the end of this statement, so the file is complete before its
    // path is returned.
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    return path.string();
}

// Widens byte by byte without decoding, so the path must be plain ASCII.
std::u16string cursorPathWide(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

} // namespace

TEST(CursorFile, ReadsDibAndPngPicturesWithTheirHotSpots) {
    // 2 x 2, top row: opaque red, half-transparent white; bottom row: two
    // pixels that the mask or alpha makes transparent or not.
    const std::vector<uint32_t> pixels{0xFFFF0000, 0x80FFFFFF, 0xFF0000FF, 0x00000000};
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        // The hot spot is held to the picture's real size: an 8 x 8 entry with (5, 6) over a 4 x 6
        // picture gives (3, 5), the last column and row.
        int width, height, hotX, hotY;
        // Expected colours are premultiplied by alpha: half-transparent white 0x80FFFFFF becomes
        // 0x80808080. At 24 bits there is no alpha, so the mask alone decides and 0x00000000 comes
        // out as opaque black, 0xFF000000.
        std::vector<uint32_t> argb;
    } cases[] = {
        {"32-bit cursor with alpha",
         cursorFile(2, {{2, 2, 1, 0, dibPicture(2, 2, 32, pixels)}}),
         2,
         2,
         1,
         0,
         {0xFFFF0000, 0x80808080, 0xFF0000FF, 0x00000000}},
        {"24-bit cursor with a mask",
         cursorFile(2, {{2, 2, 0, 1, dibPicture(2, 2, 24, pixels, {false, true, false, false})}}),
         2,
         2,
         0,
         1,
         {0xFFFF0000, 0x00000000, 0xFF0000FF, 0xFF000000}},
        {"hot spot at the last pixel",
         cursorFile(2, {{2, 2, 1, 1, dibPicture(2, 2, 32, pixels)}}),
         2,
         2,
         1,
         1,
         {0xFFFF0000, 0x80808080, 0xFF0000FF, 0x00000000}},
        {"PNG cursor", cursorFile(2, {{4, 6, 1, 5, pngPicture(4, 6, 0xFF00FF00)}}), 4, 6, 1, 5,
         std::vector<uint32_t>(24, 0xFF00FF00)},
        {"a picture smaller than its entry keeps the hot spot on it",
         cursorFile(2, {{8, 8, 5, 6, pngPicture(4, 6, 0xFF0000FF)}}), 4, 6, 3, 5,
         std::vector<uint32_t>(24, 0xFF0000FF)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatCursorImage image;
        ASSERT_EQ(platReadCursorFile(c.file.data(), c.file.size(), &image), CursorFileCheck::Ok);
        EXPECT_EQ(image.width, c.width);
        EXPECT_EQ(image.height, c.height);
        EXPECT_EQ(image.hotX, c.hotX);
        EXPECT_EQ(image.hotY, c.hotY);
        EXPECT_EQ(image.argb, c.argb);
    }
}

TEST(CursorFile, RefusesBrokenFilesWithAReason) {
    // The file is a 6-byte header, a 16-byte entry and a picture that starts at 22, which is how
    // the patches below find their bytes. Within the entry the hot spot is at 4 and 6, the length
    // at 8 and the offset at 12, so 6 + 15 is the offset's top byte.
    const std::vector<uint8_t> good = cursorFile(2, {{1, 1, 0, 0, dibPicture(1, 1, 32, {~0u})}});
    auto patched = [&](size_t at, uint8_t value) {
        std::vector<uint8_t> f = good;
        f[at] = value;
        return f;
    };
    std::vector<uint8_t> huge = pngPicture(4, 4, ~0u);
    // A PNG stores its width high byte first at 16 to 19, so 0x10 at 18 adds 0x1000 to the 4. The
    // chunk's checksum no longer matches, yet TooLarge is expected, so size is judged before
    // damage.
    huge[18] = 0x10; // width 0x1004 in the PNG header
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        CursorFileCheck check;
    } cases[] = {
        {"empty", {}, CursorFileCheck::TooSmall},
        {"five bytes", {0, 0, 2, 0, 1}, CursorFileCheck::TooSmall},
        {"bitmap file", {'B', 'M', 0, 0, 0, 0, 0, 0}, CursorFileCheck::NotACursorFile},
        {"type 3", patched(2, 3), CursorFileCheck::NotACursorFile},
        {"no entries", patched(4, 0), CursorFileCheck::NoPictures},
        {"the entry cut short", std::vector<uint8_t>(good.begin(), good.begin() + 6 + 10),
         CursorFileCheck::EntriesPastEnd},
        {"an icon", patched(2, 1), CursorFileCheck::NotACursorFile},
        {"two pictures",
         cursorFile(2, {{1, 1, 0, 0, dibPicture(1, 1, 32, {0xFFFFFFFF})},
                        {4, 6, 3, 5, pngPicture(4, 6, 0xFF0000FF)}}),
         CursorFileCheck::SeveralPictures},
        {"hot spot at the width", patched(6 + 4, 1), CursorFileCheck::HotSpotOutside},
        {"hot spot at the height", patched(6 + 6, 1), CursorFileCheck::HotSpotOutside},
        {"no width", patched(6, 0), CursorFileCheck::HotSpotOutside},
        {"offset past the end", patched(6 + 15, 0x40), CursorFileCheck::PicturePastEnd},
        {"length past the end", patched(6 + 10, 0x40), CursorFileCheck::PicturePastEnd},
        {"odd doubled height", patched(6 + 16 + 8, 3), CursorFileCheck::BadPicture},
        {"bit count 7", patched(6 + 16 + 14, 7), CursorFileCheck::BadPicture},
        {"truncated picture", std::vector<uint8_t>(good.begin(), good.begin() + 6 + 16 + 30),
         CursorFileCheck::PicturePastEnd},
        {"PNG too large", cursorFile(2, {{255, 255, 0, 0, huge}}), CursorFileCheck::TooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        PlatCursorImage image;
        image.width = -7;
        EXPECT_EQ(platReadCursorFile(c.file.data(), c.file.size(), &image), c.check);
        EXPECT_EQ(image.width, -7); // untouched on failure
        EXPECT_STRNE(platCursorFileCheckText(c.check), "unknown fault");
    }
}

TEST(Cursors, FileCursorsShowTheirPixelsAndAreFreed) {
    const std::string path = writeTemp(
        "arrow.cur",
        cursorFile(2,
                   {{2, 2, 1, 1, dibPicture(2, 2, 32, {0xFF000000, 0xFFFFFFFF, 0xFF000000, 0})}}));
    HCURSOR cursor = LoadCursorFromFileW(cursorPathWide(path).c_str());
    ASSERT_NE(cursor, nullptr);
    PlatCursorInfo info;
    ASSERT_TRUE(platCursorInfo(cursor, &info));
    EXPECT_EQ(info.systemId, 0);
    EXPECT_EQ(info.width, 2);
    EXPECT_EQ(info.hotX, 1);
    EXPECT_EQ(info.argb, (std::vector<uint32_t>{0xFF000000, 0xFFFFFFFF, 0xFF000000, 0}));
    // The cursor is destroyed while it is current, so the test covers a stale current handle. The
    // earlier cursor is kept to be put back at the end.
    HCURSOR before = SetCursor(cursor);
    EXPECT_EQ(GetCursor(), cursor);
    EXPECT_TRUE(DestroyCursor(cursor));
    // The freed cursor no longer shows: the arrow stands in.
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    // Passes if the lookup fails or answers with some other picture; only the 2-pixel cursor must
    // be gone.
    EXPECT_FALSE(platCursorInfo(cursor, &info) && info.width == 2);
    SetCursor(before);

    // Cleared so that the code read below can only come from this load.
    SetLastError(0);
    EXPECT_EQ(LoadCursorFromFileW(u"/no/such/file.cur"), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_FILE_NOT_FOUND));
    const std::string bad = writeTemp("bad.cur", {0, 0, 2, 0, 0, 0});
    EXPECT_EQ(LoadCursorFromFileW(cursorPathWide(bad).c_str()), nullptr);
    EXPECT_EQ(GetLastError(), DWORD(ERROR_INVALID_DATA));
    // Shared cursors stay whatever their holders do.
    EXPECT_TRUE(DestroyCursor(LoadCursorW(nullptr, IDC_CROSS)));
    EXPECT_TRUE(platCursorInfo(LoadCursorW(nullptr, IDC_CROSS), &info));
}

TEST(Cursors, IconsMadeFromBitmapsShowAsCursors) {
    // A 3 x 2 colour bitmap, top-down, without alpha: the mask decides.
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = 3;
    // Negative height means the first row in memory is the top one, matching the order of the
    // expected pixels.
    bi.bmiHeader.biHeight = -2;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP color = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(color, nullptr);
    const uint32_t pixels[6] = {0x00FF0000, 0x0000FF00, 0x000000FF,
                                0x00101010, 0x00202020, 0x00303030};
    std::memcpy(bits, pixels, sizeof pixels);
    void* maskBits = nullptr;
    HBITMAP mask = CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &maskBits, nullptr, 0);
    // White mask pixels are transparent: entries 1 and 5 come out as 0, and the others get full
    // alpha, 0x00FF0000 becoming 0xFFFF0000.
    const uint32_t maskPixels[6] = {0, 0xFFFFFF, 0, 0, 0, 0xFFFFFF};
    std::memcpy(maskBits, maskPixels, sizeof maskPixels);

    ICONINFO ii;
    // FALSE asks for a cursor, so the hot spot given here is used; (2, 1) is the last pixel of the
    // 3 x 2 picture.
    ii.fIcon = FALSE;
    ii.xHotspot = 2;
    ii.yHotspot = 1;
    ii.hbmColor = color;
    ii.hbmMask = mask;
    HICON icon = CreateIconIndirect(&ii);
    ASSERT_NE(icon, nullptr);
    PlatCursorInfo info;
    ASSERT_TRUE(platCursorInfo(reinterpret_cast<HCURSOR>(icon), &info));
    EXPECT_EQ(info.width, 3);
    EXPECT_EQ(info.height, 2);
    EXPECT_EQ(info.hotX, 2);
    EXPECT_EQ(info.hotY, 1);
    EXPECT_EQ(info.argb,
              (std::vector<uint32_t>{0xFFFF0000, 0, 0xFF0000FF, 0xFF101010, 0xFF202020, 0}));
    HCURSOR before = SetCursor(reinterpret_cast<HCURSOR>(icon));
    EXPECT_TRUE(DestroyIcon(icon));
    EXPECT_EQ(GetCursor(), LoadCursorW(nullptr, IDC_ARROW));
    EXPECT_FALSE(platCursorInfo(reinterpret_cast<HCURSOR>(icon), &info));
    SetCursor(before);
    DeleteObject(color);
    DeleteObject(mask);
}
