/*
 * Checks the base layer against literal values: packing and splitting of message words, the last
 * error kept per thread, and conversion between UTF-8 and UTF-16, broken input included.
 */
#include "Components/Platform/Base/Base.h"

#include <gtest/gtest.h>

#include <thread>

TEST(PlatformBase, WordMacrosSplitSignedParameters) {
    // A point (-2, 5) packed as the original platform packs mouse positions.
    LPARAM packed = MAKELPARAM(static_cast<WORD>(-2), 5);
    // -2 as a 16-bit word is 0xFFFE. LOWORD returns it unsigned, while GET_X_LPARAM extends the
    // sign and gives -2 back.
    EXPECT_EQ(LOWORD(packed), 0xFFFE);
    EXPECT_EQ(HIWORD(packed), 5);
    EXPECT_EQ(GET_X_LPARAM(packed), -2);
    EXPECT_EQ(GET_Y_LPARAM(packed), 5);
    // A negative high word makes a negative LPARAM, sign-extended to 64 bits.
    LPARAM negative = MAKELPARAM(1, static_cast<WORD>(-3));
    EXPECT_LT(negative, 0);
    EXPECT_EQ(GET_Y_LPARAM(negative), -3);
    EXPECT_EQ(HIWORD(negative), 0xFFFD);
    EXPECT_EQ(LOBYTE(0x1234), 0x34);
    EXPECT_EQ(HIBYTE(0x1234), 0x12);
    EXPECT_EQ(MAKEWORD(0x34, 0x12), 0x1234);
    EXPECT_EQ(MAKEWPARAM(0x8001, 0x7FFF), WPARAM{0x7FFF8001});
    static_assert(sizeof(WPARAM) == sizeof(void*) && sizeof(LPARAM) == sizeof(void*));
    // `long` has 8 bytes on 64-bit Linux, so LONG and DWORD must not simply be `long` there.
    static_assert(sizeof(LONG) == 4 && sizeof(DWORD) == 4);
}

TEST(PlatformBase, LastErrorIsKeptPerThread) {
    SetLastError(42);
    DWORD other = 0;
    std::thread t([&other] {
        // Read before set: 0 shows that the 42 did not reach the new thread, and the 42 found
        // after the join shows that its 7 did not come back.
        other = GetLastError();
        SetLastError(7);
    });
    t.join();
    EXPECT_EQ(other, 0u);
    EXPECT_EQ(GetLastError(), 42u);
    EXPECT_NE(GetCurrentThreadId(), 0u);
}

TEST(PlatformBase, Utf8AndUtf16RoundTrip) {
    // The text holds characters of one, two, three and four UTF-8 bytes; the last is a surrogate
    // pair in UTF-16.
    const std::u16string text = u"Gr\u00FC\u00DFe \u65E5\u672C \U0001F58C";
    EXPECT_EQ(platToUtf16(platToUtf8(text)), text);
    // The literal is split because `f` is a hex digit: joined, the escape would run on into "ff".
    EXPECT_EQ(platToUtf8(u"\u00D6ffnen"), "\xC3\x96"
                                          "ffnen");
    EXPECT_EQ(platToUtf8(static_cast<const char16_t*>(nullptr)), "");
    EXPECT_EQ(platStrLen16(u"abc"), 3u);
    EXPECT_EQ(platStrLen16(nullptr), 0u);
}

TEST(PlatformBase, BrokenTextBecomesReplacementCharacters) {
    struct Case {
        const char* utf8;
        std::u16string expected;
    } cases[] = {
        {"a\xFF"
         "b",
         u"a\uFFFDb"},
        {"\xC3", u"\uFFFD"},             // cut sequence
        {"\xC0\xAF", u"\uFFFD"},         // overlong
        {"\xED\xA0\x80", u"\uFFFD"},     // encoded surrogate
        {"\xF4\x90\x80\x80", u"\uFFFD"}, // beyond U+10FFFF
    };
    // Each broken sequence becomes a single U+FFFD, not one per byte: the four bytes of the last
    // case give one character.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.utf8);
        EXPECT_EQ(platToUtf16(c.utf8), c.expected);
    }
    EXPECT_EQ(platToUtf8(std::u16string(1, char16_t(0xD800))), "\xEF\xBF\xBD");
    // Only A to Z are lowered; the Ä at the end stays a capital.
    EXPECT_EQ(platAsciiLower(u"Palette_CustomTexture\u00C4"), u"palette_customtexture\u00C4");
}
