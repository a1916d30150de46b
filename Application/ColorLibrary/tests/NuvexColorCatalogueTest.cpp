/*
 * Checks how the two SAX handlers turn XML text into colours and groups. Most tests send a text
 * through NuvexColorLibrary::parseText and look at what the handler collected; one calls the
 * handler's events directly, because it needs control over where a text is cut. The cases pin down
 * number parsing, repeated entries, ordering and what remains after a parse error.
 */
#include "Application/ColorLibrary/NuvexColorGroupPresetsXMLContentHandler.h"
#include "Application/ColorLibrary/NuvexColorPresetsXMLContentHandler.h"
#include "Application/ColorLibrary/tests/ColorLibraryTestSupport.h"

#include "Components/Base/Values/ktXMLSAXAttributes.h"

#include <gtest/gtest.h>

using ktString::IString;
using namespace colorlibtest;

namespace {

// Drops the parse result, so a broken text would show only as missing colours. The catalogue is
// returned by value and outlives the local handler.
NuvexCatalogue parseCatalogue(const IString& text) {
    NuvexColorPresetsXMLContentHandler handler;
    (void)NuvexColorLibrary::parseText(u"test.xml", text, handler);
    return handler.catalogue();
}

} // namespace

TEST(NuvexColorPresetsXMLContentHandler, ReadsAttributesInAnyOrderAndBytesAsTheConverterDoes) {
    struct Case {
        const char* what;
        const char16_t* color;
        // Expected bytes: "0x1F" is 1 * 16 + 15 = 31, and the prefix and digits may be in either
        // case. A value of 256, a word and an empty string each give 0.
        uint8_t r, g, b;
        const char* name;
    } cases[] = {
        {"decimal", u"<Color Number=\"A1\" Name=\"Ash\" R=\"12\" G=\"34\" B=\"255\"/>", 12, 34, 255,
         "Ash"},
        {"other order", u"<Color B=\"3\" R=\"1\" Name=\"Ash\" G=\"2\" Number=\"A1\"/>", 1, 2, 3,
         "Ash"},
        {"hexadecimal", u"<Color Number=\"A1\" Name=\"Ash\" R=\"0x1F\" G=\"0XfF\" B=\"10\"/>", 31,
         255, 10, "Ash"},
        {"out of range and not numbers",
         u"<Color Number=\"A1\" Name=\"Ash\" R=\"256\" G=\"blue\" B=\"\"/>", 0, 0, 0, "Ash"},
        {"unknown attribute",
         u"<Color Number=\"A1\" Shade=\"9\" Name=\"Ash\" R=\"5\" G=\"6\" B=\"7\"/>", 5, 6, 7,
         "Ash"},
        {"ideographic space kept",
         u"<Color Number=\"A1\" Name=\"Ash\u3000\" R=\"1\" G=\"1\" B=\"1\"/>", 1, 1, 1,
         "Ash\u3000"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        NuvexCatalogue catalogue =
            parseCatalogue(IString(u"<Colors>") + IString(c.color) + IString(u"</Colors>"));
        // An assertion rather than an expectation, because at() below would throw if the colour
        // were missing.
        ASSERT_EQ(catalogue.size(), 1u);
        const NuvexColorPreset& p = catalogue.at(u"A1");
        EXPECT_EQ(p.number, IString(u"A1"));
        // Compared as UTF-8 bytes, so the ideographic space at the end of a name must come through
        // untrimmed.
        EXPECT_STREQ(p.name.asUTF8(), c.name);
        EXPECT_EQ(p.red, c.r);
        EXPECT_EQ(p.green, c.g);
        EXPECT_EQ(p.blue, c.b);
        EXPECT_TRUE(p.complementary.empty());
    }
}

TEST(NuvexColorPresetsXMLContentHandler, KeepsTheLastTextPieceAndTheLastRepeatedNumber) {
    // Driven event by event: the reader may cut a text anywhere, and the
    // handler keeps only the piece it got last.
    NuvexColorPresetsXMLContentHandler handler;
    ktXML::SAXAttributesImpl colour;
    colour.add(u"Number", u"K7");
    colour.add(u"Name", u"Kiln");
    ktXML::SAXAttributesImpl none;
    handler.startElement(IString(), u"Colors", IString(), none);
    handler.startElement(IString(), u"Color", IString(), colour);
    handler.startElement(IString(), u"Complementary", IString(), none);
    // Two pieces for one element: the result is "B2", neither "A1" nor the joined "A1B2".
    handler.characters(u"A1");
    handler.characters(u"B2");
    handler.endElement(IString(), u"Complementary", IString());
    // Arrives after the end tag, so it must neither replace the stored number nor add a second
    // one.
    handler.characters(u"stray text between elements");
    handler.endElement(IString(), u"Color", IString());
    ASSERT_EQ(handler.catalogue().at(u"K7").complementary.size(), 1u);
    EXPECT_EQ(handler.catalogue().at(u"K7").complementary[0], IString(u"B2"));

    // The same number again replaces the colour and starts its list anew.
    NuvexCatalogue twice =
        parseCatalogue(u"<Colors><Color Number=\"K7\" Name=\"First\" R=\"1\" G=\"1\" B=\"1\">"
                       u"<Complementary>X</Complementary></Color>"
                       u"<Color Number=\"K7\" Name=\"Second\" R=\"2\" G=\"2\" B=\"2\"/></Colors>");
    // One entry is left, with the second name and red value, and the X listed under the first is
    // gone.
    ASSERT_EQ(twice.size(), 1u);
    EXPECT_EQ(twice.at(u"K7").name, IString(u"Second"));
    EXPECT_EQ(twice.at(u"K7").red, 2);
    EXPECT_TRUE(twice.at(u"K7").complementary.empty());
}

TEST(NuvexColorPresetsXMLContentHandler, IteratesInCodeUnitOrderOfTheNumbers) {
    NuvexCatalogue catalogue = parseCatalogue(kCatalogue);
    std::vector<std::string> order;
    for (const auto& [number, preset] : catalogue)
        order.push_back(number.asUTF8());
    // The order is textual, not numeric: "B10" precedes "B2" because the two differ at the second
    // character, where '1' sorts before '2'.
    EXPECT_EQ(order, (std::vector<std::string>{"B10", "B2", "G5", "R1", "Y9"}));
    // All six are kept as written, including the repeated B2 and NOPE, which the catalogue does
    // not define. The handler neither removes duplicates nor checks references.
    ASSERT_EQ(catalogue.at(u"R1").complementary.size(), 6u);
    EXPECT_EQ(catalogue.at(u"R1").complementary[3], IString(u"NOPE"));
    EXPECT_TRUE(catalogue.at(u"G5").complementary.empty()); // explicit end tag
}

TEST(NuvexColorPresetsXMLContentHandler, BrokenTextsKeepWhatCameBeforeTheBreak) {
    struct Case {
        const char* what;
        const char16_t* text;
        // Colours expected to survive. In the truncated text A1 was closed before the cut, so it
        // counts, while the half-written second element does not. The undeclared entity stops the
        // parser inside the start tag, so that colour is never delivered.
        size_t colours;
    } cases[] = {
        {"empty", u"", 0},
        {"not XML", u"Number=B2 R=1", 0},
        {"truncated after one colour",
         u"<Colors><Color Number=\"A1\" Name=\"a\" R=\"1\" G=\"1\" B=\"1\"/><Color Numb", 1},
        {"undeclared entity", u"<Colors><Color Number=\"&bogus;\"/></Colors>", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The capture covers only the parse and ends with GetCapturedStderr, before the checks, so
        // that their own output is not swallowed.
        testing::internal::CaptureStderr();
        NuvexColorPresetsXMLContentHandler handler;
        const bool ok = NuvexColorLibrary::parseText(u"NuvexColors.xml", c.text, handler);
        const std::string log = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(ok);
        // The document name given to parseText must turn up in the error output, so that a user
        // can tell which file is broken.
        EXPECT_NE(log.find("NuvexColors.xml"), std::string::npos) << log;
        EXPECT_EQ(handler.catalogue().size(), c.colours);
    }
}

TEST(NuvexColorGroupPresetsXMLContentHandler, KeepsGroupsInDocumentOrderWithTheirNumbers) {
    NuvexColorGroupPresetsXMLContentHandler handler;
    ASSERT_TRUE(NuvexColorLibrary::parseText(
        u"groups",
        u"<ColorGroups>\n"
        u"  <ColorGroup Category=\"Design\" Name=\"Z\" R=\"0x10\" G=\"2\" B=\"300\">\n"
        u"    <Color>B2</Color>\n    <Color>A1</Color>\n  </ColorGroup>\n"
        u"  <ColorGroup Name=\"Z\" Category=\"Illustration\" R=\"1\" G=\"1\" B=\"1\"/>\n"
        u"</ColorGroups>",
        handler));
    const auto& groups = handler.groups();
    ASSERT_EQ(groups.size(), 2u); // a repeated name is a group of its own
    EXPECT_EQ(groups[0].name, IString(u"Z"));
    EXPECT_EQ(groups[0].category, IString(u"Design"));
    EXPECT_EQ(groups[0].red, 16);
    EXPECT_EQ(groups[0].green, 2);
    // The text says 300, which does not fit a byte. It gives 0, where wrapping would give 44 and
    // clamping 255.
    EXPECT_EQ(groups[0].blue, 0);
    // Exactly two numbers, although line breaks and spaces surround the elements, and in document
    // order: B2 stays before A1.
    ASSERT_EQ(groups[0].colors.size(), 2u);
    EXPECT_EQ(groups[0].colors[0], IString(u"B2"));
    EXPECT_EQ(groups[0].colors[1], IString(u"A1"));
    EXPECT_EQ(groups[1].category, IString(u"Illustration"));
    EXPECT_TRUE(groups[1].colors.empty());
}
