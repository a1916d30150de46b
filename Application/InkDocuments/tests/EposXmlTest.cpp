// The pen-ink XML helpers and text converter: the child-text search, the
// string utilities, and UTF-8 / UTF-16 conversion of invalid and 4-byte
// sequences.

#include "Application/InkDocuments/EposDualString.h"
#include "Application/InkDocuments/EposXml.h"

#include <tinyxml.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

/// Parses the text and finds the element whose "id" attribute is `id`.
TiXmlElement* findById(TiXmlNode* node, const std::string& id) {
    // The walk is depth first in document order: an element is tested before its children, and its
    // whole subtree before its next sibling, so the first match in the text wins.
    for (TiXmlElement* e = node->FirstChildElement(); e; e = e->NextSiblingElement()) {
        // Attribute() gives null for an element without an id, and comparing a std::string with a
        // null pointer is undefined, so the pointer is tested first.
        if (const char* a = e->Attribute("id"); a && id == a)
            return e;
        if (TiXmlElement* below = findById(e, id))
            return below;
    }
    return nullptr;
}

} // namespace

TEST(EposXml, ChildTextSearchesTheParentsChildrenAndBelowTheBase) {
    struct Case {
        const char* name;
        const char* xml;
        const char* text;
    };
    // In the fifth case x holds an empty c and then one with text. Just the first c under x is a
    // candidate, so the search moves on to "ok" and does not return "second".
    const Case cases[] = {
        {"a child of the base", "<r><b id='base'><c>one</c></b></r>", "one"},
        {"deeper below the base", "<r><b id='base'><x><c>deep</c></x></b></r>", "deep"},
        {"a sibling of the base comes first in document order",
         "<r><c>sibling</c><b id='base'><c>child</c></b></r>", "sibling"},
        {"a later sibling comes after the base's own",
         "<r><b id='base'><c>child</c></b><c>later</c></r>", "child"},
        {"only the first of the name under its parent counts",
         "<r><b id='base'><x><c/><c>second</c></x><c>ok</c></b></r>", "ok"},
        {"below a sibling is not searched", "<r><s><c>no</c></s><b id='base'/></r>", ""},
        {"the first candidate without text passes to the next",
         "<r><b id='base'><c><e/></c><x><c>next</c></x></b></r>", "next"},
        {"nothing of the name", "<r><b id='base'><d>d</d></b></r>", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TiXmlDocument doc;
        doc.Parse(c.xml);
        ASSERT_FALSE(doc.Error());
        TiXmlElement* base = findById(&doc, "base");
        ASSERT_NE(base, nullptr);
        EXPECT_EQ(Epos::childText(base, "c"), c.text);
    }
}

TEST(EposXml, ElementsAndTheirText) {
    TiXmlDocument doc;
    TiXmlElement* root = Epos::addChildElement(&doc, std::string("ink"));
    // U+1F58C takes two UTF-16 units, so the brush character checks that a surrogate pair arrives
    // in the tree as one four-byte sequence, F0 9F 96 8C.
    Epos::addTextElement(root, u"annotation", u"caf\u00e9 \U0001F58C");
    Epos::addChildElement(root, u"tracegroup");
    Epos::addTextElement(root, std::string("annotation"), std::string("two\nlines"));
    EXPECT_EQ(Epos::childElements(root, "annotation").size(), 2u);
    EXPECT_EQ(Epos::childElements(root, "tracegroup").size(), 1u);
    // "trace" is a prefix of "tracegroup", so an empty result shows that whole names are compared.
    EXPECT_TRUE(Epos::childElements(root, "trace").empty());
    std::string text;
    EXPECT_TRUE(Epos::nodeToString(&doc, text));
    // The printer indents by four spaces and keeps an element that holds just text on one line.
    // The line break inside "two\nlines" is written raw, without indentation, or it would not
    // survive a read-back.
    EXPECT_EQ(text, "<ink>\n    <annotation>caf\xC3\xA9 \xF0\x9F\x96\x8C</annotation>\n"
                    "    <tracegroup />\n    <annotation>two\nlines</annotation>\n</ink>\n");
}

TEST(EposXml, StringUtilities) {
    std::vector<std::string> pieces;
    Epos::splitString(",,a,bc,,d,", pieces, ",");
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "bc", "d"}));
    // Cleared so that a piece left from the first split cannot be taken for a result of this one.
    pieces.clear();
    Epos::splitString(" \t", pieces, " \t");
    EXPECT_TRUE(pieces.empty());

    struct IntCase {
        const char* text;
        int value;
    };
    // Reading stops at the first character that cannot continue an integer, so "1.5e+006" is 1 and
    // not 1500000. Values out of range are clamped: 99999999999 becomes 2147483647. The lowest int
    // is written as a subtraction because 2147483648 does not fit an int literal.
    const IntCase ints[] = {{"12", 12},
                            {"  -7x", -7},
                            {"12.7", 12},
                            {"1.5e+006", 1},
                            {"abc", 0},
                            {"+3", 3},
                            {"", 0},
                            {"99999999999", 2147483647},
                            {"-99999999999", -2147483647 - 1}};
    for (const IntCase& c : ints) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(Epos::toInt(c.text), c.value);
    }
    EXPECT_EQ(Epos::toInt(nullptr), 0);
    EXPECT_EQ(Epos::intToString(-42), "-42");

    // The declaration holds three '>' characters before its own end, one of them inside quotes, so
    // cutting at the first '>' would leave part of the subset in front of the ink element.
    EXPECT_EQ(
        Epos::stripDoctype("<?xml?><!DOCTYPE ink [<!ELEMENT ink (a)><!ENTITY x \"<y>\">]><ink/>"),
        "<?xml?><ink/>");
    EXPECT_EQ(Epos::stripDoctype("<ink/>"), "<ink/>");
    // A declaration that never closes is removed up to the end of the text.
    EXPECT_EQ(Epos::stripDoctype("a<!DOCTYPE x <"), "a");
}

TEST(EposDualString, ConvertsFourByteAndInvalidSequences) {
    struct Case {
        const char* name;
        std::string utf8;
        std::u16string utf16;
    };
    // A malformed sequence gives one U+FFFD as a whole, not one per byte: F4 90 80 80 is a single
    // replacement. The literal for the stray byte is split because a hex escape takes all hex
    // digits that follow, and 'b' is one.
    const Case toWide[] = {
        {"ASCII", "ink", u"ink"},
        {"two and three bytes", "\xC3\xA9\xE2\x82\xAC", u"\u00e9\u20ac"},
        {"four bytes become a surrogate pair", "\xF0\x9F\x96\x8C", u"\U0001F58C"},
        {"a lead cut short is replaced, the next byte read again", "\xC3\x28", u"\uFFFD("},
        {"a stray continuation byte",
         "a\x80"
         "b",
         u"a\uFFFDb"},
        {"an overlong form", "\xC0\xAF", u"\uFFFD"},
        {"an encoded surrogate", "\xED\xA0\x80", u"\uFFFD"},
        {"past U+10FFFF", "\xF4\x90\x80\x80", u"\uFFFD"},
        {"cut at the end", "x\xF0\x9F", u"x\uFFFD"},
    };
    for (const Case& c : toWide) {
        SCOPED_TRACE(c.name);
        Epos::DualString s(c.utf8.c_str());
        EXPECT_EQ(std::u16string(s.asWide()), c.utf16);
    }
    // Half a surrogate pair becomes EF BF BD, the UTF-8 form of U+FFFD. The last input is built
    // with an explicit length of 5, since a plain literal would already end at the NUL and the
    // converter would never meet it.
    const Case toNarrow[] = {
        {"a surrogate pair becomes four bytes", "\xF0\x9F\x96\x8C", u"\U0001F58C"},
        {"a lone high half",
         "\xEF\xBF\xBD"
         "a",
         u"\xD83D"
         u"a"},
        {"a lone low half", "\xEF\xBF\xBD", u"\xDC00"},
        {"a NUL ends the text", "ab", std::u16string(u"ab\0cd", 5)},
    };
    for (const Case& c : toNarrow) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(Epos::DualString::toUtf8(c.utf16), c.utf8);
    }
    // The cast picks the narrow constructor, as a bare nullptr would fit the wide one too. A null
    // source stays null in both forms, unlike the empty text below, which yields a real pointer.
    Epos::DualString none(static_cast<const char*>(nullptr));
    EXPECT_FALSE(none.isValid());
    EXPECT_EQ(none.asUtf8(), nullptr);
    EXPECT_EQ(none.asWide(), nullptr);
    Epos::DualString empty(u"");
    EXPECT_STREQ(empty.asUtf8(), "");
    // The two bytes of U+0102 differ, so a swap shows: 01 02 becomes 02 01.
    Epos::DualString swapped(u"\u0102");
    EXPECT_EQ(swapped.wideCopy(true), u"\u0201");
    EXPECT_EQ(swapped.wideCopy(false), u"\u0102");
}
