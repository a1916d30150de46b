#include "Components/Base/Utility/ktString.h"

#include "Components/Base/Utility/ktHash.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

using ktString::CString;
using ktString::IString;
using ktString::String;

namespace {

std::u16string text(const IString& s) {
    return {s.asWChar(), s.length()};
}

} // namespace

TEST(IString, ConstructionForms) {
    EXPECT_EQ(text(IString()), u"");
    EXPECT_EQ(text(IString(static_cast<const char16_t*>(nullptr))), u"");
    EXPECT_EQ(text(IString(u"hello")), u"hello");
    EXPECT_EQ(text(IString(u"hello", 3)), u"hel");
    EXPECT_EQ(text(IString(u'x')), u"x");
    EXPECT_EQ(text(IString(3u, u'z')), u"zzz");
    EXPECT_EQ(text(IString(0u, u'z')), u"");
    bool ok = false;
    EXPECT_EQ(text(IString("abc", ktString::Locale, &ok)), u"abc");
    EXPECT_TRUE(ok);
    EXPECT_EQ(text(IString(CString("d\xe9"), ktString::Locale, &ok)), u"d\u00e9");
    EXPECT_TRUE(ok);
    EXPECT_EQ(text(IString('q', ktString::Locale, &ok)), u"q");
    EXPECT_EQ(text(IString(4u, 'r', ktString::UTF8, &ok)), u"rrrr");
    EXPECT_TRUE(ok);
}

TEST(IString, NullAndEmptyAreOneState) {
    bool ok = false;
    IString fromNullChar(static_cast<const char*>(nullptr), ktString::UTF8, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(fromNullChar.isEmpty());
    ok = false;
    IString fromEmpty("", ktString::Locale, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(fromEmpty.isNull(), fromEmpty.isEmpty());
    EXPECT_TRUE(fromEmpty.isNull());
    EXPECT_STREQ(reinterpret_cast<const char*>(fromEmpty.asWChar()), "");
    EXPECT_EQ(fromEmpty.lastIndex(), 0u);
    EXPECT_EQ(IString(u"a").lastIndex(), 0u);
    EXPECT_EQ(IString(u"abc").lastIndex(), 2u);
    EXPECT_EQ(IString(u"abc").byteSize(), 8u);
    EXPECT_TRUE(IString(u"ab").isValidIndex(1));
    EXPECT_FALSE(IString(u"ab").isValidIndex(2));
    EXPECT_EQ(IString::npos, 4294967295u);
    EXPECT_EQ(static_cast<int>(IString::npos), -1);
    EXPECT_EQ(IString().maxLength(), 2147483646u);
}

TEST(IString, CopyEndsAtEmbeddedNulButMoveKeepsIt) {
    const char16_t raw[] = {u'a', u'b', 0, u'c'};
    IString s(raw, 4);
    EXPECT_EQ(s.length(), 4u);
    IString copy(s);
    EXPECT_EQ(text(copy), u"ab");
    IString assigned;
    assigned = s;
    EXPECT_EQ(text(assigned), u"ab");
    IString moved(std::move(s));
    EXPECT_EQ(moved.length(), 4u);
    EXPECT_TRUE(s.isEmpty()); // NOLINT(bugprone-use-after-move)
}

TEST(IString, SelfAssignmentKeepsText) {
    IString s(u"keep");
    const IString& alias = s;
    s = alias;
    EXPECT_EQ(text(s), u"keep");
    s.assign(s.asWChar() + 1); // a source inside the string itself
    EXPECT_EQ(text(s), u"eep");
}

TEST(IString, AccessCopiesOutOfTheString) {
    IString s(u"w\u00e9");
    char16_t* m = s.copyToMalloc();
    EXPECT_EQ(std::u16string(m), u"w\u00e9");
    std::free(m);
    char16_t* d = s.dupWide();
    EXPECT_EQ(std::u16string(d), u"w\u00e9");
    delete[] d;
    EXPECT_EQ(s.charAt(1), u'\u00e9');
    s.at(0) = u'v';
    EXPECT_EQ(text(s), u"v\u00e9");
    EXPECT_EQ(s.hash(), hashWide(u"v\u00e9", 2));
}

TEST(CString, KeepsEmbeddedNuls) {
    CString s("ab\0cd", 5);
    EXPECT_EQ(s.length(), 5u);
    CString copy(s);
    EXPECT_EQ(copy.length(), 5u);
    EXPECT_EQ(std::memcmp(copy.asChar(), "ab\0cd", 6), 0);
    CString sub = s.substr(1, 3);
    EXPECT_EQ(sub.length(), 3u);
    EXPECT_EQ(std::memcmp(sub.asChar(), "b\0c", 4), 0);
    EXPECT_NE(s, CString("ab"));
    EXPECT_EQ(CString().maxLength(), 4294967294u);
    EXPECT_EQ(CString(3u, 'x'), "xxx");
    EXPECT_EQ(CString('y'), "y");
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)).length(), 0u);
}
