/*
 * Checks how the clipboard files global memory blocks by format, when it frees them and which
 * thread may use it. The first test stores, lists, reads, replaces and empties in order, comparing
 * the count of live blocks with one taken at the start. The second holds the clipboard open while
 * another thread tries to get in. Both begin with a reset, since the clipboard's state outlasts a
 * single test.
 */
#include "Components/Platform/Clipboard/Clipboard.h"

#include <cstring>
#include <thread>

#include <gtest/gtest.h>

#include "Components/Platform/GlobalMemory/GlobalMemory.h"

namespace {

// The extra byte keeps the terminating zero, so the block can be read back as a C string.
HGLOBAL block(const char* text) {
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, std::strlen(text) + 1);
    std::memcpy(GlobalLock(h), text, std::strlen(text) + 1);
    GlobalUnlock(h);
    return h;
}

} // namespace

TEST(Clipboard, StoresBlocksByFormatAndOwnsThem) {
    platClipboardReset();
    const size_t live = platGlobalLiveBlocks();
    ASSERT_TRUE(OpenClipboard(nullptr));
    ASSERT_TRUE(EmptyClipboard());
    HGLOBAL tiff = block("tiff");
    HGLOBAL dib = block("dib");
    EXPECT_EQ(SetClipboardData(CF_TIFF, tiff), tiff);
    EXPECT_EQ(SetClipboardData(CF_DIB, dib), dib);
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_TIFF));
    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TEXT));
    EXPECT_EQ(CountClipboardFormats(), 2);
    EXPECT_EQ(EnumClipboardFormats(0), CF_TIFF);
    // Passing 0 starts the listing, each answer leads to the next format, and 0 ends it.
    EXPECT_EQ(EnumClipboardFormats(CF_TIFF), CF_DIB);
    EXPECT_EQ(EnumClipboardFormats(CF_DIB), 0u);
    ASSERT_TRUE(CloseClipboard());

    EXPECT_TRUE(IsClipboardFormatAvailable(CF_DIB)) << "asking needs no opening";
    EXPECT_EQ(GetClipboardData(CF_DIB), nullptr) << "reading does";
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);

    ASSERT_TRUE(OpenClipboard(nullptr));
    HGLOBAL got = GetClipboardData(CF_DIB);
    ASSERT_EQ(got, dib);
    EXPECT_STREQ(static_cast<const char*>(GlobalLock(got)), "dib");
    GlobalUnlock(got);
    // Replacing a format frees the block it held.
    HGLOBAL dib2 = block("dib2");
    SetClipboardData(CF_DIB, dib2);
    EXPECT_EQ(GlobalSize(dib), 0u) << "the replaced block is gone";
    // Three blocks were made; the first DIB is freed, which leaves the TIFF and dib2.
    EXPECT_EQ(platGlobalLiveBlocks(), live + 2);
    ASSERT_TRUE(EmptyClipboard());
    EXPECT_EQ(platGlobalLiveBlocks(), live) << "emptying frees every block";
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_TIFF));
    EXPECT_EQ(SetClipboardData(CF_DIB, nullptr), nullptr) << "no delayed rendering";
    CloseClipboard();
}

TEST(Clipboard, OneThreadAtATime) {
    platClipboardReset();
    ASSERT_TRUE(OpenClipboard(nullptr));
    // Both start as true, so the test fails unless the thread really records a refusal.
    bool otherOpened = true, otherSet = true;
    std::thread other([&] {
        otherOpened = OpenClipboard(nullptr);
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1);
        otherSet = SetClipboardData(CF_TEXT, h) != nullptr;
        // A refused block still belongs to the caller.
        GlobalFree(h);
    });
    other.join();
    EXPECT_FALSE(otherOpened);
    EXPECT_FALSE(otherSet);
    EXPECT_TRUE(CloseClipboard());
    EXPECT_FALSE(CloseClipboard());
    EXPECT_EQ(GetLastError(), ERROR_CLIPBOARD_NOT_OPEN);
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, 1);
    EXPECT_EQ(SetClipboardData(CF_TEXT, h), nullptr) << "closed: nothing is taken";
    GlobalFree(h);
}
