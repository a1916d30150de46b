/*
 * Creates a small 24-bit DIB section, checks its memory and the descriptions it gives of itself,
 * deletes it, and then has a malformed request refused.
 */
#include "Components/Platform/GDI/DibSection.h"

#include <vector>

#include <gtest/gtest.h>

#include "Components/Platform/Base/ErrorCodes.h"

TEST(DibSection, SectionsDescribeThemselves) {
    const size_t live = platGdiLiveObjects();
    std::vector<uint8_t> mem(sizeof(BITMAPINFOHEADER) + 3 * sizeof(DWORD));
    auto* info = reinterpret_cast<BITMAPINFO*>(mem.data());
    info->bmiHeader.biSize = 40;
    info->bmiHeader.biWidth = 3;
    info->bmiHeader.biHeight = -2;
    info->bmiHeader.biPlanes = 1;
    info->bmiHeader.biBitCount = 24;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0);
    ASSERT_NE(bmp, nullptr);
    ASSERT_NE(bits, nullptr);
    // Three 3-byte pixels fill 9 bytes, padded to a multiple of four: 12. Two rows make 24 bytes,
    // so index 23 is the last one.
    EXPECT_EQ(static_cast<uint8_t*>(bits)[23], 0) << "zeroed, rows of 12 bytes";
    DIBSECTION ds;
    ASSERT_EQ(GetObjectW(bmp, sizeof ds, &ds), int(sizeof ds));
    EXPECT_EQ(ds.dsBm.bmWidthBytes, 12);
    EXPECT_EQ(ds.dsBm.bmHeight, 2);
    EXPECT_EQ(ds.dsBmih.biHeight, -2);
    EXPECT_EQ(ds.dsBm.bmBits, bits);
    BITMAP bm;
    EXPECT_EQ(GetObjectW(bmp, sizeof bm, &bm), int(sizeof bm));
    EXPECT_EQ(bm.bmBitsPixel, 24);
    EXPECT_EQ(platGdiLiveObjects(), live + 1);
    EXPECT_TRUE(DeleteObject(bmp));
    EXPECT_FALSE(DeleteObject(bmp));
    EXPECT_EQ(GetObjectW(bmp, sizeof bm, &bm), 0);
    EXPECT_EQ(platGdiLiveObjects(), live);

    // bits still holds the deleted section's address here, so the null check below shows that a
    // refused call clears it.
    info->bmiHeader.biPlanes = 2;
    EXPECT_EQ(CreateDIBSection(nullptr, info, DIB_RGB_COLORS, &bits, nullptr, 0), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_INVALID_PARAMETER);
    EXPECT_EQ(bits, nullptr);
}
