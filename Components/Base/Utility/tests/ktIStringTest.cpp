/*
 * Covers the 16-bit IString and, in smaller part, the 8-bit CString. An IString keeps its text in
 * 16-bit units and hands out an 8-bit copy that it builds on request and caches. Changing the text
 * or asking for another encoding makes that copy outdated, and a status records whether the last
 * conversion was exact. Many tests run a table of cases through the same calls, including sources
 * that lie inside the string being changed. Searches, editing, comparison and formatting follow
 * the conversions.
 */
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

// Takes the length from the string instead of searching for a NUL, so embedded NULs show up in a
// comparison.
std::u16string text(const IString& s) {
    return {s.asWChar(), s.length()};
}

} // namespace

TEST(IString, ConstructionForms) {
    EXPECT_EQ(text(IString()), u"");
    EXPECT_EQ(text(IString(static_cast<const char16_t*>(nullptr))), u"");
    EXPECT_EQ(text(IString(u"hello")), u"hello");
    // The second argument limits the units taken from the text.
    EXPECT_EQ(text(IString(u"hello", 3)), u"hel");
    EXPECT_EQ(text(IString(u'x')), u"x");
    EXPECT_EQ(text(IString(3u, u'z')), u"zzz");
    EXPECT_EQ(text(IString(0u, u'z')), u"");
    bool ok = false;
    EXPECT_EQ(text(IString("abc", ktString::Locale, &ok)), u"abc");
    EXPECT_TRUE(ok);
    // The locale encoding maps byte E9 straight to the unit U+00E9.
    EXPECT_EQ(text(IString(CString("d\xe9"), ktString::Locale, &ok)), u"d\u00e9");
    EXPECT_TRUE(ok);
    EXPECT_EQ(text(IString('q', ktString::Locale, &ok)), u"q");
    EXPECT_EQ(text(IString(4u, 'r', ktString::UTF8, &ok)), u"rrrr");
    EXPECT_TRUE(ok);
}

TEST(IString, NullAndEmptyAreOneState) {
    bool ok = false;
    // A null source counts as an exact conversion of empty text and not as an error.
    IString fromNullChar(static_cast<const char*>(nullptr), ktString::UTF8, &ok);
    EXPECT_TRUE(ok);
    EXPECT_TRUE(fromNullChar.isEmpty());
    ok = false;
    IString fromEmpty("", ktString::Locale, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(fromEmpty.isNull(), fromEmpty.isEmpty());
    EXPECT_TRUE(fromEmpty.isNull());
    // asWChar never gives null here: even the empty string yields a pointer to a terminator, whose
    // first byte reads as an empty char string.
    EXPECT_STREQ(reinterpret_cast<const char*>(fromEmpty.asWChar()), "");
    // An empty string and a string of one unit both answer 0, so the result is a usable index only
    // once the string is known not to be empty.
    EXPECT_EQ(fromEmpty.lastIndex(), 0u);
    EXPECT_EQ(IString(u"a").lastIndex(), 0u);
    EXPECT_EQ(IString(u"abc").lastIndex(), 2u);
    // Three units and the terminator, two bytes each: 4 * 2 = 8.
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
    // Copying reads up to the first NUL, so "ab", NUL, "c" arrives as "ab". Copy assignment below
    // does the same.
    IString copy(s);
    EXPECT_EQ(text(copy), u"ab");
    IString assigned;
    assigned = s;
    EXPECT_EQ(text(assigned), u"ab");
    // The move takes over the text with its stored length, so all four units survive and the
    // source is left empty.
    IString moved(std::move(s));
    EXPECT_EQ(moved.length(), 4u);
    EXPECT_TRUE(s.isEmpty()); // NOLINT(bugprone-use-after-move)
}

TEST(IString, SelfAssignmentKeepsText) {
    IString s(u"keep");
    const IString& alias = s;
    s = alias;
    EXPECT_EQ(text(s), u"keep");
    // The source points into the buffer being overwritten, so the text must not be released or
    // clobbered before it has been read.
    s.assign(s.asWChar() + 1); // a source inside the string itself
    EXPECT_EQ(text(s), u"eep");
}

TEST(IString, AccessCopiesOutOfTheString) {
    IString s(u"w\u00e9");
    // The caller owns the result and releases it with free. The copy from dupWide below needs
    // delete[] instead, and the two must not be mixed up.
    char16_t* m = s.copyToMalloc();
    EXPECT_EQ(std::u16string(m), u"w\u00e9");
    std::free(m);
    char16_t* d = s.dupWide();
    EXPECT_EQ(std::u16string(d), u"w\u00e9");
    delete[] d;
    EXPECT_EQ(s.charAt(1), u'\u00e9');
    // at returns a writable reference into the text, unlike charAt, which is only read from here.
    s.at(0) = u'v';
    EXPECT_EQ(text(s), u"v\u00e9");
    EXPECT_EQ(s.hash(), hashWide(u"v\u00e9", 2));
}

TEST(CString, KeepsEmbeddedNuls) {
    // The explicit length of 5 carries the text past the NUL; a plain char pointer would end at
    // "ab".
    CString s("ab\0cd", 5);
    EXPECT_EQ(s.length(), 5u);
    CString copy(s);
    EXPECT_EQ(copy.length(), 5u);
    // Compares six bytes, so the terminator after the text is checked too.
    EXPECT_EQ(std::memcmp(copy.asChar(), "ab\0cd", 6), 0);
    // Unlike the 16-bit string, a CString keeps a NUL that falls inside a substring.
    CString sub = s.substr(1, 3);
    EXPECT_EQ(sub.length(), 3u);
    EXPECT_EQ(std::memcmp(sub.asChar(), "b\0c", 4), 0);
    EXPECT_NE(s, CString("ab"));
    EXPECT_EQ(CString().maxLength(), 4294967294u);
    EXPECT_EQ(CString(3u, 'x'), "xxx");
    EXPECT_EQ(CString('y'), "y");
    EXPECT_EQ(CString(static_cast<const char*>(nullptr)).length(), 0u);
}

// ------------------------------------------------------------ conversions

TEST(IString, LocaleEncodingRoundTripsEveryByte) {
    std::string bytes;
    // Starts at 1 because the text is handed over as a C string, where a zero byte would end it.
    for (int b = 1; b < 256; ++b)
        bytes.push_back(static_cast<char>(b));
    bool ok = false;
    IString s(bytes.c_str(), ktString::Locale, &ok);
    EXPECT_TRUE(ok);
    ASSERT_EQ(s.length(), 255u);
    for (uint32_t i = 0; i < 255; ++i)
        ASSERT_EQ(s.charAt(i), static_cast<char16_t>(i + 1));
    ok = false;
    EXPECT_EQ(std::string(s.asChar(ktString::Locale, &ok)), bytes);
    EXPECT_TRUE(ok);
    // Status 1 means that the copy is known to be exact.
    EXPECT_EQ(s.narrowStatus(), 1);
    EXPECT_EQ(text(IString("\xe9", ktString::Locale, &ok)), u"\u00e9");
    EXPECT_TRUE(ok);
}

TEST(IString, LocaleEncodingReplacesUnitsAboveFF) {
    IString s(u"a\u20acb\u00ff");
    bool ok = true;
    // U+20AC does not fit in one byte and becomes a question mark, while U+00FF is the largest
    // unit that still fits. The loss clears ok and sets the status to 2.
    EXPECT_STREQ(s.asChar(ktString::Locale, &ok), "a?b\xff");
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.narrowStatus(), 2);
    // The second call answers from the cache: same buffer, same verdict.
    const char* first = s.asChar(ktString::Locale);
    ok = true;
    EXPECT_EQ(s.asChar(ktString::Locale, &ok), first);
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.narrowStatus(), 2);
    // Four characters and the terminator.
    EXPECT_EQ(s.charByteSize(ktString::Locale), 5u);
    EXPECT_EQ(s.toCString(), "a?b\xff");
}

TEST(IString, UTF8RoundTrip) {
    // Mixes sequences of two, three and four bytes. The U+FFFD at the end is a real character of
    // the text, so it must not be taken for a sign of loss.
    const std::u16string original = u"h\u00e9llo \u20ac \U0001F600 \uFFFD";
    const char* utf8 = "h\xc3\xa9llo \xe2\x82\xac \xf0\x9f\x98\x80 \xef\xbf\xbd";
    IString s(original.c_str());
    bool ok = false;
    EXPECT_STREQ(s.asUTF8(&ok), utf8);
    EXPECT_TRUE(ok);
    // The size includes the terminator, which strlen leaves out.
    EXPECT_EQ(s.utf8ByteSize(), std::strlen(utf8) + 1);
    ok = false;
    IString back(utf8, ktString::UTF8, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text(back), original);
    char* copy = s.copyToMallocChar(ktString::UTF8, &ok);
    EXPECT_STREQ(copy, utf8);
    EXPECT_TRUE(ok);
    std::free(copy);
}

TEST(IString, UTF8DecodingSkipsByteOrderMark) {
    bool ok = false;
    // The mark is dropped from the text and does not count as a loss.
    EXPECT_EQ(text(IString("\xef\xbb\xbfok", ktString::UTF8, &ok)), u"ok");
    EXPECT_TRUE(ok);
    // A lone mark is an empty document, decoded exactly.
    ok = false;
    EXPECT_EQ(text(IString("\xef\xbb\xbf", ktString::UTF8, &ok)), u"");
    EXPECT_TRUE(ok);
    // In the locale encoding the same bytes are three characters.
    EXPECT_EQ(IString("\xef\xbb\xbf", ktString::Locale).length(), 3u);
}

TEST(IString, InvalidUTF8DecodesWithReplacementCharacters) {
    struct Case {
        const char* bytes;
        std::u16string expected;
    };
    // A sequence that is cut short gives one replacement for the bytes read so far, and the next
    // byte is decoded normally: E2 82 'z' gives U+FFFD and 'z'. Sequences that are overlong,
    // encode a surrogate or lie above U+10FFFF give one replacement per byte, so F4 90 80 80
    // yields four.
    const Case cases[] = {
        {"\xff", u"\uFFFD"},
        {"a\xc3", u"a\uFFFD"},                             // truncated
        {"\xe2\x82z", u"\uFFFDz"},                         // truncated in the middle
        {"\xc0\xaf", u"\uFFFD\uFFFD"},                     // overlong
        {"\xe0\x80\x80", u"\uFFFD\uFFFD\uFFFD"},           // overlong
        {"\xed\xa0\x80", u"\uFFFD\uFFFD\uFFFD"},           // encoded surrogate
        {"\xf4\x90\x80\x80", u"\uFFFD\uFFFD\uFFFD\uFFFD"}, // above U+10FFFF
        {"\x80x", u"\uFFFDx"},                             // stray continuation
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        // Starts as true so that the check below proves the call cleared it.
        bool ok = true;
        IString s(c.bytes, ktString::UTF8, &ok);
        EXPECT_FALSE(ok);
        EXPECT_EQ(text(s), c.expected);
    }
}

TEST(IString, LoneSurrogateEncodesAsReplacementAndReportsLoss) {
    // D800 is the first half of a surrogate pair, but 'b' follows instead of the second half.
    const char16_t raw[] = {u'a', 0xD800, u'b', 0};
    IString s(raw);
    bool ok = true;
    // The literal is split because a hex escape takes in as many hex digits as follow, and the 'b'
    // would become part of \xbd.
    EXPECT_STREQ(s.asUTF8(&ok), "a\xef\xbf\xbd"
                                "b");
    EXPECT_FALSE(ok);
    EXPECT_EQ(s.narrowStatus(), 2);
}

TEST(IString, AssignDecodes) {
    IString s(u"old");
    bool ok = false;
    s.assign("n\xc3\xa9w", ktString::UTF8, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text(s), u"n\u00e9w");
    s.assign(CString("x\xe9"), ktString::Locale, &ok);
    EXPECT_EQ(text(s), u"x\u00e9");
    // Decoding the string's own cached copy.
    s.assign(s.asUTF8(), ktString::UTF8, &ok);
    EXPECT_TRUE(ok);
    EXPECT_EQ(text(s), u"x\u00e9");
    // Assigning null empties the string.
    s.assign(static_cast<const char16_t*>(nullptr));
    EXPECT_TRUE(s.isEmpty());
}

// ------------------------------------------------------ cached 8-bit copy

TEST(IString, CachedCopyFollowsTheText) {
    IString s(u"abc");
    // A new string has no 8-bit copy yet, which counts as stale with the status unknown, 0.
    EXPECT_TRUE(s.isNarrowStale());
    EXPECT_EQ(s.narrowStatus(), 0);

    s.asChar(); // built without asking for exactness
    EXPECT_FALSE(s.isNarrowStale());
    // Without an ok pointer the exactness is not recorded, so the status stays 0 although the copy
    // is current.
    EXPECT_EQ(s.narrowStatus(), 0);
    bool ok = false;
    s.asChar(ktString::Locale, &ok); // so asking with ok rebuilds it
    EXPECT_TRUE(ok);
    EXPECT_EQ(s.narrowStatus(), 1);

    struct Change {
        const char* name;
        // Lambdas without captures convert to this plain function pointer, which keeps the table
        // simple.
        void (*apply)(IString&);
    };
    const Change changes[] = {
        {"append", [](IString& x) { x.append(u'd'); }},
        {"insert", [](IString& x) { x.insert(0, u"z"); }},
        {"erase", [](IString& x) { x.erase(0, 1); }},
        {"replace", [](IString& x) { x.replace(0, 1, u"q"); }},
        {"toUpper", [](IString& x) { x.toUpper(); }},
        {"trimRight", [](IString& x) { x.trimRight(u'c'); }},
        {"assign", [](IString& x) { x.assign(u"new"); }},
        {"format", [](IString& x) { (void)x.format(u"%d", 5); }},
        {"at", [](IString& x) { x.at(0) = u'A'; }},
    };
    for (const Change& c : changes) {
        SCOPED_TRACE(c.name);
        IString t(u"abc");
        // Asking with ok gives the copy a known status first, so the drop to 0 below must come
        // from the change.
        t.asChar(ktString::Locale, &ok);
        ASSERT_FALSE(t.isNarrowStale());
        c.apply(t);
        // For the case named at, the string cannot see the write through the reference, so the
        // copy has to be stale as soon as the reference is handed out.
        EXPECT_TRUE(t.isNarrowStale());
        EXPECT_EQ(t.narrowStatus(), 0);
        // Asking again must build a copy from the new text and not return the old bytes.
        EXPECT_EQ(std::string(t.asChar()), std::string(t.toCString().asChar()));
    }
}

TEST(IString, FormatAfterAsCharGivesTheNewText) {
    IString s(u"before");
    // Fills the cache before the text changes; without this call the last check could not notice
    // an outdated copy.
    EXPECT_STREQ(s.asChar(), "before");
    EXPECT_EQ(s.format(u"%d", 5), 1u);
    EXPECT_STREQ(s.asChar(), "5");
}

TEST(IString, AnotherEncodingRebuildsTheCopy) {
    IString s(u"\u00e9");
    EXPECT_STREQ(s.asChar(ktString::Locale), "\xe9");
    // One character, two encodings: E9 as a single byte, C3 A9 as two. The cached copy holds one
    // encoding, so each switch converts again.
    EXPECT_STREQ(s.asUTF8(), "\xc3\xa9");
    EXPECT_STREQ(s.asChar(7), "\xe9"); // any other value is the locale encoding
    // Two bytes for the character and one for the terminator.
    EXPECT_EQ(s.charByteSize(ktString::UTF8), 3u);
}

TEST(IString, SwapMakesBothCopiesStale) {
    IString a(u"one"), b(u"two");
    a.asChar();
    b.asChar();
    // Called without a namespace so that the overload beside IString is found through its argument
    // types.
    swap(a, b);
    EXPECT_EQ(text(a), u"two");
    EXPECT_EQ(text(b), u"one");
    // Both copies were current before the swap. Treating them as stale afterwards keeps either
    // string from showing the text of the other.
    EXPECT_TRUE(a.isNarrowStale());
    EXPECT_TRUE(b.isNarrowStale());
    EXPECT_STREQ(a.asChar(), "two");
}

TEST(IString, EmptyAndNulLedTextsConvert) {
    IString empty;
    bool ok = false;
    EXPECT_STREQ(empty.asChar(ktString::UTF8, &ok), "");
    EXPECT_TRUE(ok);
    // Converting empty text loses nothing, so it counts as exact.
    EXPECT_EQ(empty.narrowStatus(), 1);
    const char16_t raw[] = {0, u'x'};
    IString nulLed(raw, 2);
    ok = true;
    // The conversion stops at the leading NUL and the 'x' after it is lost, so the result is empty
    // and reported as inexact.
    EXPECT_STREQ(nulLed.asChar(ktString::Locale, &ok), "");
    EXPECT_FALSE(ok);
    EXPECT_EQ(nulLed.narrowStatus(), 2);
}

// ------------------------------------------------------------- searching

TEST(IString, Find) {
    struct Case {
        const char16_t* hay;
        const char16_t* needle;
        uint32_t pos;
        uint32_t expected;
    };
    const uint32_t npos = IString::npos;
    // The position is the first index where a match may start, so "o" from 4 still finds index 4.
    // An empty needle is never found, which differs from std::string.
    const Case cases[] = {
        {u"hello world", u"o", 0, 4}, {u"hello world", u"o", 5, 7},
        {u"hello world", u"o", 4, 4}, {u"hello world", u"world", 0, 6},
        {u"aaa", u"aa", 1, 1},        {u"hello", u"", 0, npos},
        {u"", u"a", 0, npos},         {u"abc", u"c", 3, npos},
        {u"abc", u"abcd", 0, npos},   {u"abc", u"x", 0, npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::u16string(c.hay).size());
        // Each case runs through both overloads, the string needle and the plain pointer, which
        // must agree.
        EXPECT_EQ(IString(c.hay).find(IString(c.needle), c.pos), c.expected);
        EXPECT_EQ(IString(c.hay).find(c.needle, c.pos), c.expected);
    }
    EXPECT_EQ(IString(u"abcb").find(u'b'), 1u);
    EXPECT_EQ(IString(u"abcb").find(u'b', 2), 3u);
    EXPECT_EQ(IString().find(u'b'), npos);
}

TEST(IString, ReverseFind) {
    struct Case {
        const char16_t* hay;
        const char16_t* needle;
        uint32_t pos;
        uint32_t expected;
    };
    const uint32_t npos = IString::npos;
    // The position is the last index where a match may start: "ab" in "abab" from 1 gives 0,
    // although another match starts at 2. npos stands for the end of the text, but any other
    // position past the end, such as 5 in "abc", finds nothing instead of being clamped.
    const Case cases[] = {
        {u"hello world", u"o", npos, 7}, {u"hello world", u"o", 6, 4},
        {u"hello world", u"o", 4, 4},    {u"abab", u"ab", npos, 2},
        {u"abab", u"ab", 1, 0},          {u"abc", u"", npos, npos},
        {u"", u"a", npos, npos},         {u"abc", u"a", 5, npos},
        {u"abc", u"abcd", npos, npos},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pos);
        EXPECT_EQ(IString(c.hay).rfind(IString(c.needle), c.pos), c.expected);
        EXPECT_EQ(IString(c.hay).rfind(c.needle, c.pos), c.expected);
    }
    EXPECT_EQ(IString(u"abcb").rfind(u'b'), 3u);
    // From index 2 backwards, the 'b' at 3 is out of reach and the one at 1 is found.
    EXPECT_EQ(IString(u"abcb").rfind(u'b', 2), 1u);
}

TEST(IString, FindOfSetsAndPredicates) {
    const uint32_t npos = IString::npos;
    // The separators sit at index 3 and index 7; the doubled backslash is a single unit.
    IString path(u"dir/sub\\file");
    IString seps(u"/\\");
    EXPECT_EQ(path.findFirstOf(seps), 3u);
    EXPECT_EQ(path.findFirstOf(seps, 4), 7u);
    EXPECT_EQ(path.findFirstOf(seps, 8), npos);
    EXPECT_EQ(path.findLastOf(seps), 7u);
    // Starting at 6 leaves out the backslash at 7, so the slash at 3 is the last match.
    EXPECT_EQ(path.findLastOf(seps, 6), 3u);
    EXPECT_EQ(path.findLastOf(seps, 2), npos);
    // An empty set contains no unit that could match.
    EXPECT_EQ(path.findFirstOf(IString()), npos);
    EXPECT_EQ(IString().findLastOf(seps), npos);

    IString s(u"ab12c");
    EXPECT_EQ(s.findIf(ktString::isDigitW), 2u);
    EXPECT_EQ(s.findIf(ktString::isDigitW, 3), 3u);
    EXPECT_EQ(s.findIf(ktString::isDigitW, 4), npos);
    EXPECT_EQ(s.rfindIf(ktString::isDigitW), 3u);
    // The start position itself is tested first, so a digit at index 2 is found from 2, while
    // starting at 1 finds none.
    EXPECT_EQ(s.rfindIf(ktString::isDigitW, 2), 2u);
    EXPECT_EQ(s.rfindIf(ktString::isDigitW, 1), npos);
    EXPECT_EQ(s.rfindIf([](char16_t c) { return c == u'a'; }), 0u);
    EXPECT_EQ(IString().findIf(ktString::isDigitW), npos);
    EXPECT_EQ(IString().rfindIf(ktString::isDigitW), npos);
}

TEST(IString, Substr) {
    IString s(u"hello");
    EXPECT_EQ(text(s.substr(1, 3)), u"ell");
    EXPECT_EQ(text(s.substr(1)), u"ello");
    // A count that runs past the end is cut to the units that are left.
    EXPECT_EQ(text(s.substr(3, 100)), u"lo");
    // A start equal to the length is allowed and gives an empty string.
    EXPECT_EQ(text(s.substr(5, 2)), u"");
    EXPECT_EQ(text(s.substr(0, 0)), u"");
    const char16_t raw[] = {u'a', u'b', 0, u'c', u'd'};
    // The substring ends at the embedded NUL even though five units were asked for, just as
    // copying does.
    EXPECT_EQ(text(IString(raw, 5).substr(0, 5)), u"ab");
    IString target(u"old");
    s.substr(target, 2, 2);
    EXPECT_EQ(text(target), u"ll");
    // Source and target are the same object, so the units must be taken out before the text is
    // replaced: "hello" from 1 for 2 leaves "el".
    s.substr(s, 1, 2); // into itself
    EXPECT_EQ(text(s), u"el");
}

// ---------------------------------------------------------------- editing

TEST(IString, InsertEraseReplace) {
    struct Case {
        const char* name;
        std::u16string expected;
        void (*apply)(IString&);
    };
    // The two self cases pass the string as its own argument. Inserting "abc" into itself at 1
    // must give "a", "abc", "bc", although the tail moves while the source is being read.
    const Case cases[] = {
        {"append string", u"abcXY", [](IString& s) { s.append(IString(u"XY")); }},
        {"append text", u"abcXY", [](IString& s) { s.append(u"XY"); }},
        {"append unit", u"abcX", [](IString& s) { s.append(u'X'); }},
        {"append self", u"abcabc", [](IString& s) { s.append(s); }},
        {"operator+=", u"abcd", [](IString& s) { s += IString(u"d"); }},
        {"insert middle", u"aXYbc", [](IString& s) { s.insert(1, u"XY"); }},
        {"insert end", u"abcX", [](IString& s) { s.insert(3, IString(u"X")); }},
        {"insert unit", u"Xabc", [](IString& s) { s.insert(0, u'X'); }},
        {"insert self", u"aabcbc", [](IString& s) { s.insert(1, s); }},
        {"prepend", u"XYabc", [](IString& s) { s.prepend(u"XY"); }},
        {"prepend unit", u"Xabc", [](IString& s) { s.prepend(u'X'); }},
        {"erase middle", u"ac", [](IString& s) { s.erase(1, 1); }},
        {"erase to end", u"a", [](IString& s) { s.erase(1); }},
        {"erase past end", u"ab", [](IString& s) { s.erase(2, 100); }},
        {"erase all", u"", [](IString& s) { s.erase(0); }},
        {"remove", u"bc", [](IString& s) { s.remove(0, 1); }},
        {"replace grow", u"aXYZc", [](IString& s) { s.replace(1, 1, u"XYZ"); }},
        {"replace shrink", u"aX", [](IString& s) { s.replace(1, 2, IString(u"X")); }},
        {"replace unit", u"Xbc", [](IString& s) { s.replace(0, 1, u'X'); }},
        {"replace to end", u"aQ", [](IString& s) { s.replace(1, IString::npos, u"Q"); }},
        {"replace by empty", u"c", [](IString& s) { s.replace(0, 2, u""); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh "abc", so one edit cannot influence the next.
        IString s(u"abc");
        c.apply(s);
        EXPECT_EQ(text(s), c.expected);
        EXPECT_EQ(s.asWChar()[s.length()], 0); // always terminated
    }
    IString empty;
    // Erasing from an empty string does nothing, even with a count above zero.
    empty.erase(0, 5);
    EXPECT_TRUE(empty.isEmpty());
}

TEST(IString, GrowsAcrossManyAppends) {
    IString s;
    std::u16string expected;
    for (int i = 0; i < 3000; ++i) {
        // Cycles through the alphabet, so a unit lost or misplaced while the buffer grows shows up
        // in the comparison.
        char16_t u = static_cast<char16_t>(u'a' + i % 26);
        s.append(u);
        expected.push_back(u);
    }
    EXPECT_EQ(text(s), expected);
    EXPECT_GE(s.capacity(), s.length());
    // Returns the capacity reached, which may be more than was asked for, and leaves the text
    // alone.
    EXPECT_GE(s.reserve(10000), 10000u);
    EXPECT_EQ(text(s), expected);
}

TEST(IString, ReplaceAll) {
    struct Case {
        const char16_t* start;
        const char16_t* from;
        const char16_t* to;
        const char16_t* expected;
    };
    const Case cases[] = {
        {u"aaa", u"a", u"aa", u"aaaaaa"}, // inserted text is never searched again
        {u"a.b.c", u".", u"::", u"a::b::c"}, {u"xyzy", u"y", u"", u"xz"},
        {u"abc", u"", u"X", u"abc"},         {u"abab", u"ab", u"ba", u"baba"},
        {u"abc", u"c", u"cc", u"abcc"},      {u"", u"a", u"b", u""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::u16string(c.start).size());
        IString s(c.start);
        // The search goes on behind the inserted text: in "abab" each "ab" turns into "ba", and
        // the new "ab" in the middle of "baba" is left as it is. An empty search text changes
        // nothing.
        s.replaceAll(IString(c.from), IString(c.to));
        EXPECT_EQ(text(s), c.expected);
    }
    IString self(u"abc");
    // The search text is the string being rewritten, so its content has to outlast the change.
    self.replaceAll(self, IString(u"x"));
    EXPECT_EQ(text(self), u"x");
}

TEST(IString, Trim) {
    // The ideographic space U+3000 is trimmed like a blank or a tab.
    IString s(u"  \t\u3000hi there \r\n ");
    IString left(s);
    left.trimLeft();
    EXPECT_EQ(text(left), u"hi there \r\n ");
    IString right(s);
    right.trimRight();
    EXPECT_EQ(text(right), u"  \t\u3000hi there");
    // With a unit given, only that unit is removed and only from the named side.
    EXPECT_EQ(text(IString(u"xxhixx").trimLeft(u'x')), u"hixx");
    EXPECT_EQ(text(IString(u"xxhixx").trimRight(u'x')), u"xxhi");
    EXPECT_EQ(text(IString(u"   ").trimLeft()), u"");
    EXPECT_EQ(text(IString(u"   ").trimRight()), u"");
    EXPECT_EQ(text(IString().trimRight()), u"");
}

TEST(IString, CaseMapping) {
    EXPECT_EQ(text(IString(u"Hello \u00c0\u00e9\u03a3").toLower()), u"hello \u00e0\u00e9\u03c3");
    EXPECT_EQ(text(IString(u"Hello \u00e0\u00e9\u03c3").toUpper()), u"HELLO \u00c0\u00c9\u03a3");
    // Units without a single-unit mapping stay as they are.
    EXPECT_EQ(text(IString(u"\u00df1\U0001F600").toUpper()), u"\u00df1\U0001F600");
}

TEST(IString, CompareByUnitValues) {
    // 'B' is 0x42 and 'a' is 0x61, so the capital sorts first. Without case the order turns round,
    // since b comes after a.
    EXPECT_LT(IString(u"B").compare(IString(u"a")), 0);
    EXPECT_GT(IString(u"B").compareNoCase(IString(u"a")), 0);
    EXPECT_LT(IString(u"a").compareNoCase(IString(u"B")), 0);
    EXPECT_EQ(IString(u"ABC").compareNoCase(IString(u"abc")), 0);
    EXPECT_LT(IString(u"ab").compare(IString(u"abc")), 0);
    // Read as a signed 16-bit number, FFFF would be -1 and sort before 'a'.
    EXPECT_GT(IString(u"\uFFFF").compare(IString(u"a")), 0); // unsigned units
    EXPECT_EQ(IString().compare(IString(u"")), 0);
    EXPECT_LT(IString().compare(IString(u"a")), 0);
    EXPECT_EQ(IString(u"abc").collate(IString(u"abc")), 0);
    EXPECT_LT(IString(u"abc").collate(IString(u"abd")), 0);
    EXPECT_EQ(IString(u"ABC").collateNoCase(IString(u"abc")), 0);

    const IString a(u"a"), b(u"b");
    EXPECT_TRUE(a == IString(u"a"));
    EXPECT_TRUE(a != b);
    EXPECT_TRUE(a < b);
    EXPECT_TRUE(b > a);
    EXPECT_TRUE(a <= a);
    EXPECT_TRUE(b >= a);
    EXPECT_FALSE(b < a);
    EXPECT_EQ(text(a + b + IString(u"c")), u"abc");
}

TEST(IString, IsAscii) {
    EXPECT_TRUE(IString().isAscii());
    // 7F is the highest value that still counts as ASCII.
    EXPECT_TRUE(IString(u"plain \x7f").isAscii());
    EXPECT_FALSE(IString(u"caf\u00e9").isAscii());
}

// ------------------------------------------------------------- formatting

TEST(IString, FormatMixedTexts) {
    IString s;
    // In a 16-bit format %S takes 16-bit text. The return value is the length in units without a
    // terminator, 22 here.
    EXPECT_EQ(s.format(u"%S(%d): error: %S", u"file", 12, u"bad \u20ac"), 22u);
    EXPECT_EQ(text(s), u"file(12): error: bad \u20ac");
    // An 8-bit format is decoded with encoding 0 first; the letters keep
    // their meaning.
    EXPECT_NE(s.format("%S|%s|%c|%C|caf\xe9", u"w\u20ac", "n\xe9", 'c', u'\u00fc'), IString::npos);
    EXPECT_EQ(text(s), u"w\u20ac|n\u00e9|c|\u00fc|caf\u00e9");
    EXPECT_EQ(s.format(IString(u"%d-%d"), 1, 2), 3u);
    EXPECT_EQ(text(s), u"1-2");
    // The leading number does not limit the result: 8 is given and all 25 units are written.
    EXPECT_EQ(s.format(8u, u"%S", u"first size is only a hint"), 25u);
    EXPECT_EQ(s.format(8u, "%s", "eight bit"), 9u);
    EXPECT_EQ(text(s), u"eight bit");
}

TEST(IString, FormatLongTextsComplete) {
    // The lengths lie around 256 and well beyond it, so a first buffer of modest size has to be
    // enlarged without cutting the text.
    for (uint32_t n : {255u, 256u, 257u, 1300u, 5000u}) {
        SCOPED_TRACE(n);
        std::u16string arg(n, u'x');
        IString s;
        // The two angle brackets add 2 to the length of the argument.
        EXPECT_EQ(s.format(u"<%S>", arg.c_str()), n + 2);
        EXPECT_EQ(text(s), u"<" + arg + u">");
    }
}

TEST(IString, FormatEmptyResultClearsAndFailureKeepsText) {
    IString s(u"old");
    // An empty result is a success: it returns 0 and replaces the old text, whereas a failure
    // returns npos and keeps it.
    EXPECT_EQ(s.format(u""), 0u);
    EXPECT_TRUE(s.isEmpty());
    s.assign(u"old");
    EXPECT_EQ(s.format(u"%s", ""), 0u);
    EXPECT_TRUE(s.isEmpty());
    s.assign(u"old");
    // %k is not a known conversion, so formatting fails before the string is touched.
    EXPECT_EQ(s.format(u"%k"), IString::npos);
    EXPECT_EQ(text(s), u"old");
    EXPECT_EQ(s.format(static_cast<const char16_t*>(nullptr)), IString::npos);
    EXPECT_EQ(text(s), u"old");
    // A NUL unit written by %C ends the text.
    EXPECT_EQ(s.format(u"ab%Ccd", 0), 2u);
    EXPECT_EQ(text(s), u"ab");
}

namespace {
// Turns variable arguments into the va_list that vformat expects. The result is kept in n because
// va_end has to run before the function returns.
uint32_t viaArgumentList(IString& s, const char16_t* format, ...) {
    va_list args;
    va_start(args, format);
    uint32_t n = s.vformat(format, args);
    va_end(args);
    return n;
}
} // namespace

TEST(IString, VFormat) {
    IString s;
    // Goes through the helper, since a va_list can be made only inside a function with variable
    // arguments.
    EXPECT_EQ(viaArgumentList(s, u"%d/%S", 7, u"x"), 3u);
    EXPECT_EQ(text(s), u"7/x");
}
