/*
 * Checks the string class through its public calls: editing, searching, comparing, trimming and
 * formatting. Edits run from a table in which a small function changes a fresh "abc", and the
 * result is compared by length, not up to the first NUL. The remaining tests pin down edge cases:
 * empty needles, positions past the end, null arguments, embedded NULs and self-assignment.
 */
#include "Components/Base/Utility/ktString.h"

#include "Components/Base/Utility/ktHash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using ktString::CString;

namespace {
// Builds the copy from the length, so an embedded or appended NUL takes part in the comparison.
std::string bytes(const CString& s) {
    return {s.asChar(), s.length()};
}
} // namespace

TEST(CString, EditingOperations) {
    struct Case {
        const char* name;
        std::string expected;
        void (*apply)(CString&);
    };
    const Case cases[] = {
        {"append", "abcXY", [](CString& s) { s.append("XY"); }},
        {"append string", "abcXY", [](CString& s) { s.append(CString("XY")); }},
        {"append char", "abcX", [](CString& s) { s.append('X'); }},
        {"append self", "abcabc", [](CString& s) { s.append(s); }},
        {"append NUL", std::string("abc\0", 4), [](CString& s) { s.append('\0'); }},
        {"insert", "aXbc", [](CString& s) { s.insert(1, "X"); }},
        {"insert self", "aabcbc", [](CString& s) { s.insert(1, s); }},
        {"prepend", "Xabc", [](CString& s) { s.prepend('X'); }},
        {"erase", "ac", [](CString& s) { s.erase(1, 1); }},
        {"erase to end", "a", [](CString& s) { s.erase(1); }},
        {"remove", "bc", [](CString& s) { s.remove(0, 1); }},
        {"replace", "aXYZc", [](CString& s) { s.replace(1, 1, "XYZ"); }},
        {"replace char", "abX", [](CString& s) { s.replace(2, 1, 'X'); }},
        {"replaceAll", "a--c", [](CString& s) { s.replaceAll("b", "--"); }},
        {"assign", "new", [](CString& s) { s.assign("new"); }},
        {"assign null", "", [](CString& s) { s.assign(nullptr); }},
        {"toUpper", "ABC", [](CString& s) { s.toUpper(); }},
        {"operator+", "abcd", [](CString& s) { s = s + CString("d"); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new string for each case keeps one edit from influencing the next.
        CString s("abc");
        c.apply(s);
        EXPECT_EQ(bytes(s), c.expected);
        // The terminator must follow the counted bytes after an edit, since asChar is also read as
        // a C string.
        EXPECT_EQ(s.asChar()[s.length()], '\0');
    }
    CString empty;
    empty.erase(0);
    EXPECT_TRUE(empty.isEmpty());
    // Inserted text is not searched again: three matches of one byte become six bytes, where a
    // rescan would find new matches without end.
    EXPECT_EQ(bytes(CString("aaa").replaceAll("a", "aa")), "aaaaaa");
}

TEST(CString, Searches) {
    const uint32_t npos = CString::npos;
    // Positions: the first "o" is at 4, the space at 5, "w" at 6, the second "o" at 7, the last
    // "l" at 9; the length is 11.
    CString s("hello world");
    EXPECT_EQ(s.find("o"), 4u);
    EXPECT_EQ(s.find(CString("o"), 5), 7u);
    EXPECT_EQ(s.find('w'), 6u);
    // An empty needle is not found, unlike std::string::find, which answers the start position.
    EXPECT_EQ(s.find(""), npos);
    EXPECT_EQ(s.find("o", 11), npos);
    EXPECT_EQ(s.rfind("o"), 7u);
    EXPECT_EQ(s.rfind('o', 6), 4u);
    // A start beyond the end finds nothing; it is not pulled back to the last character.
    EXPECT_EQ(s.rfind("o", 20), npos);
    EXPECT_EQ(CString().find("a"), npos);
    EXPECT_EQ(s.findFirstOf("wr"), 6u);
    EXPECT_EQ(s.findLastOf("lo"), 9u);
    EXPECT_EQ(s.findIf(ktString::isSpace), 5u);
    EXPECT_EQ(s.rfindIf(ktString::isSpace), 5u);
    EXPECT_EQ(s.rfindIf(ktString::isSpace, 4), npos);
    // Searches see past an embedded NUL.
    CString withNul("a\0b", 3);
    EXPECT_EQ(withNul.find('b'), 2u);
}

TEST(CString, CompareTrimCaseAndAccess) {
    EXPECT_LT(CString("B").compare(CString("a")), 0);
    EXPECT_LT(CString("a").compareNoCase(CString("B")), 0);
    EXPECT_EQ(CString("ABC").compareNoCase(CString("abc")), 0);
    EXPECT_GT(CString("\xff").compare(CString("a")), 0); // unsigned bytes
    EXPECT_LT(CString("ab").compare("abc"), 0);
    // Null is accepted and sorts before the text.
    EXPECT_EQ(CString("x").compare(nullptr), 1);
    EXPECT_EQ(CString("abc").collate(CString("abc")), 0);
    EXPECT_EQ(CString("ABC").collateNoCase(CString("abc")), 0);
    EXPECT_TRUE(CString("a") == "a");
    EXPECT_TRUE(CString("a") < CString("b"));
    EXPECT_TRUE(CString("b") >= CString("b"));
    // Equality includes the length: two bytes against one, though both read as "a" up to the first
    // NUL.
    EXPECT_FALSE(CString("a\0", 2) == CString("a"));

    EXPECT_EQ(bytes(CString(" \t x y \r\n").trimLeft()), "x y \r\n");
    EXPECT_EQ(bytes(CString(" \t x y \r\n").trimRight()), " \t x y");
    EXPECT_EQ(bytes(CString("--x--").trimLeft('-').trimRight('-')), "x");
    // Case mapping of the "C" locale touches ASCII letters only.
    EXPECT_EQ(bytes(CString("Caf\xc9").toLower()), "caf\xc9");

    EXPECT_TRUE(CString("plain").isAscii());
    EXPECT_FALSE(CString("caf\xe9").isAscii());
    CString s("xyz");
    // Three characters and the terminator.
    EXPECT_EQ(s.byteSize(), 4u);
    *s.at(1) = 'Y';
    EXPECT_EQ(s.charAt(1), 'Y');
    char* m = s.copyToMalloc();
    EXPECT_STREQ(m, "xYz");
    std::free(m);
    // The hash covers the three characters without the terminator.
    EXPECT_EQ(s.hash(), hashBytes("xYz", 3));
    CString a("1"), b("2");
    swap(a, b);
    EXPECT_EQ(a, "2");
    CString self("keep");
    const CString& alias = self;
    self = alias;
    EXPECT_EQ(self, "keep");
}

TEST(CString, Format) {
    CString s("old");
    // %S takes UTF-16 text and narrows it to one byte per character: the accented letter becomes
    // 0xe9, and the euro sign, which has no such byte, becomes a question mark. The answer is the
    // length without the terminator: 17 for the text up to the last blank, plus 5.
    EXPECT_EQ(s.format("%S(%d): error: %S", u"file", 12, u"caf\u00e9\u20ac"), 22u);
    EXPECT_EQ(bytes(s), "file(12): error: caf\xe9?");
    EXPECT_EQ(s.format(CString("%s=%c"), "k", 'v'), 3u);
    EXPECT_EQ(bytes(s), "k=v");
    EXPECT_EQ(s.format(16u, "%p", nullptr), 16u);
    EXPECT_EQ(s.format(""), 0u);
    EXPECT_TRUE(s.isEmpty());
    s.assign("kept");
    // A refused format answers npos and leaves the old text in place.
    EXPECT_EQ(s.format("%n"), CString::npos);
    EXPECT_EQ(bytes(s), "kept");
    std::string big(3000, 'q');
    EXPECT_EQ(s.format("%s!", big.c_str()), 3001u);
    EXPECT_EQ(bytes(s), big + "!");
}
