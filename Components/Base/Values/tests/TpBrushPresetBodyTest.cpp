/*
 * Checks how a brush record is written to XML and read back. writeBrushFile puts the body into a
 * brush element, with an optional default set nested at its end, and BrushHandler mirrors that
 * layout by switching its target record at each of the two tags. The tests compare the exact bytes
 * of a default body, the presence and order of the optional elements, and a full round trip
 * through a file. The reading rules for missing, odd or unknown attributes are tested without a
 * file, by calling the element readers directly on attribute lists built in memory.
 */
#include "Components/Base/Values/TpBrushPresetBody.h"

#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLSAXAttributes.h"
#include "Components/Base/Values/ktXMLSAXContentHandler.h"
#include "Components/Base/Values/ktXMLSAXXMLReader.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"
#include "Components/Base/Values/tests/ValuesTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

namespace fs = std::filesystem;
using ktString::IString;
using valuestest::path16;

// Builds the attribute list a parser would deliver, in the order given, so that a reader can be
// called without any XML.
ktXML::SAXAttributesImpl
attributes(std::initializer_list<std::pair<const char16_t*, const char16_t*>> pairs) {
    ktXML::SAXAttributesImpl a;
    for (const auto& [name, value] : pairs)
        a.add(name, value);
    return a;
}

// Writes a body inside <brush> (and its default set inside <default>) the
// way the preset store's envelope does.
bool writeBrushFile(const fs::path& file, const TpBrushParameters& current,
                    const TpBrushParameters* defaults = nullptr) {
    // The steps are chained with &&, so the first failure skips the rest and the function answers
    // false. The writer's destructor then finishes the file.
    ktXML::XMLWriter w;
    bool ok = w.open(path16(file)) && w.writeDeclaration() && w.startElement(u"brush") &&
              writeBrushParameters(w, current);
    // The default set goes in while the brush element is still open and after the current body.
    // BrushHandler depends on this order, because it does not switch back when the default element
    // ends.
    if (defaults)
        ok = ok && w.startElement(u"default") && writeBrushParameters(w, *defaults) &&
             w.endElement();
    // Only close tells whether all writes and the replacement of the target file succeeded, so its
    // answer has to be part of the result.
    return ok && w.endElement() && w.close();
}

/// The envelope's reading side: the target is the current set after
/// <brush>, the default set after <default>.
class BrushHandler : public ktXML::SAXContentHandler {
public:
    // Only the second of the three names is used. The two envelope tags choose the target; any
    // other element goes to the body reader with the target of the moment. That reader's answer is
    // dropped, so an element it does not recognise is not reported as an error here.
    bool startElement(const IString&, const IString& name, const IString&,
                      const ktXML::SAXAttributes& a) override {
        if (ktXML::equalsIgnoreCase(name, u"brush"))
            target_ = &current;
        else if (ktXML::equalsIgnoreCase(name, u"default"))
            target_ = &defaults;
        else
            (void)readBrushBodyElement(name, a, target_);
        return true;
    }
    // Public so that a test can preset fields before the parse and see which of them reading
    // leaves alone.
    TpBrushParameters current;
    TpBrushParameters defaults;

private:
    // Null until a brush tag arrives, then the address of one of the two records above. It owns
    // nothing.
    TpBrushParameters* target_ = nullptr;
};

// The caller owns the handler and finds the results in it after the call; the parser gets a plain
// pointer, which must be set before parse.
bool readBrushFile(const fs::path& file, BrushHandler& handler) {
    std::unique_ptr<ktXML::SAXXMLReader> reader(ktXML::createSAXXMLReader());
    reader->contentHandler = &handler;
    return reader->parse(path16(file));
}

// Compares the whole file, so a change in attribute order, number format, indentation or line ends
// fails here. Numbers carry six decimals, the zero codes appear as airbrush, normal and pencil,
// and a default record writes no metaParameter, personalized or customBrush element.
TEST(TpBrushPresetBody, ExactBytesOfADefaultBody) {
    fs::path dir = valuestest::freshFolder("brush_");
    ASSERT_TRUE(writeBrushFile(dir / "brush.xml", TpBrushParameters()));
    EXPECT_EQ(valuestest::readFile(dir / "brush.xml"),
              "<?xml version=\"1.0\" encoding=\"UTF-8\" standalone=\"yes\"?>\r\n"
              "<brush>\r\n"
              "  <strokeParameters spacingBias=\"0.000000\" spacingNoise=\"0.000000\" "
              "colorJitterH=\"0.000000\" colorJitterS=\"0.000000\" colorJitterL=\"0.000000\" "
              "opacityJitter=\"0.000000\" radiusJitter=\"0.000000\" rotationJitter=\"0.000000\" "
              "useMarkerBlend=\"false\" useStrokeTimer=\"false\" rotateToStroke=\"false\" "
              "scaleSaturation=\"false\" profile=\"airbrush\" stampBlendStyle=\"normal\"/>\r\n"
              "  <brushParameters minRadius=\"0.000000\" maxRadius=\"1.000000\" "
              "minOpacity=\"1.000000\" maxOpacity=\"1.000000\" squish=\"0.000000\" "
              "angle=\"0.000000\" paintOpacity=\"1.000000\" smear=\"false\" "
              "wetness=\"1.000000\" strength=\"1.000000\" blending=\"1.000000\"/>\r\n"
              "  <mediaType value=\"pencil\" cmdId=\"0\"/>\r\n"
              "</brush>\r\n");
}

TEST(TpBrushPresetBody, OptionalElementsAndTheirOrder) {
    fs::path dir = valuestest::freshFolder("brush_");
    TpBrushParameters p;
    // Added before alpha on purpose of the check below: the file must list the extra parameters by
    // name, not in the order they were added.
    p.metaParameters[u"zeta"] = {1, 0, 2, 0.5f};
    p.metaParameters[u"alpha"] = {0.25f, 0, 1, 0.125f};
    // The icon alone is enough to bring out the personalized element, which then carries an empty
    // name as well.
    p.personalizedIcon = u"icon.png";
    p.customBrushType = u"texture";
    p.customBrushName = u"Grain & <Paper>";
    // No profile has code 42, so the fallback text is written in place of a key. The media type -1
    // below does have a key, "disabled".
    p.profile = 42;
    p.mediaType = -1;
    ASSERT_TRUE(writeBrushFile(dir / "brush.xml", p));
    std::string bytes = valuestest::readFile(dir / "brush.xml");
    // Gives the offset of the first match, so comparing two offsets compares the order of the
    // elements in the file.
    auto at = [&bytes](const char* s) { return bytes.find(s); };
    EXPECT_NE(at("profile=\"Unrecognized Profile\""), std::string::npos);
    EXPECT_NE(at("<mediaType value=\"disabled\" cmdId=\"0\"/>"), std::string::npos);
    EXPECT_LT(at("<mediaType"), at("name=\"alpha\""));
    EXPECT_LT(at("name=\"alpha\""), at("name=\"zeta\""));
    EXPECT_NE(at("<metaParameter name=\"alpha\" value=\"0.250000\" minValue=\"0.000000\" "
                 "maxValue=\"1.000000\" stepValue=\"0.125000\"/>"),
              std::string::npos);
    EXPECT_LT(at("name=\"zeta\""), at("<personalized name=\"\" icon=\"icon.png\" "
                                      "useTextureIcon=\"true\"/>"));
    EXPECT_NE(at("<customBrush type=\"texture\" name=\"Grain &#38; &#60;Paper&#62;\"/>"),
              std::string::npos);
    // The eraser flag is not written. The check searches for the bare word, so it depends on the
    // media type chosen above: code 6 would write the key "eraser" and fail it.
    EXPECT_EQ(at("eraser"), std::string::npos);
}

TEST(TpBrushPresetBody, ReaderRules) {
    struct Case {
        const char* what;
        // Only a view of the pairs, which live as long as the cases array below. A copy of a Case
        // kept beyond that would point at nothing.
        std::initializer_list<std::pair<const char16_t*, const char16_t*>> attrs;
        void (*check)(const TpBrushParameters&);
    };
    // The starting record differs from the defaults where it matters, so a kept value can be told
    // from a reset one. For example, a wetness of 0.5 that comes back as 1 was set by the reader,
    // not left over.
    TpBrushParameters before;
    before.profile = 6;
    before.stampBlendStyle = 3;
    before.mediaType = 14;
    before.wetness = 0.5f;
    before.useTextureIcon = true;
    const Case cases[] = {
        {"radii swapped",
         {{u"minRadius", u"30"},
          {u"maxRadius", u"10"},
          {u"minOpacity", u"0.9"},
          {u"maxOpacity", u"0.1"}},
         [](const TpBrushParameters& p) {
             // The file says 30 and 10; the reader stores the smaller as the minimum, giving 10
             // and 30.
             EXPECT_EQ(p.minRadius, 10.0f);
             EXPECT_EQ(p.maxRadius, 30.0f);
             EXPECT_EQ(p.minOpacity, 0.9f); // opacities are not reordered
             EXPECT_EQ(p.wetness, 1.0f);    // absent: 1
             EXPECT_EQ(p.strength, 1.0f);
             EXPECT_EQ(p.blending, 1.0f);
         }},
        {"brush parameters missing and unreadable",
         {{u"maxRadius", u"big"}, {u"smear", u"YES"}, {u"wetness", u"0,25"}},
         [](const TpBrushParameters& p) {
             // Missing opacities become 0, not the record's default of 1. Only wetness, strength
             // and blending fall back to 1 when absent.
             EXPECT_EQ(p.minOpacity, 0.0f);
             EXPECT_EQ(p.maxOpacity, 0.0f);
             // Text that is not a number reads as 0.
             EXPECT_EQ(p.maxRadius, 0.0f);
             EXPECT_EQ(p.paintOpacity, 0.0f);
             EXPECT_TRUE(p.smear);
             // A comma is accepted as the decimal separator, so "0,25" gives 0.25.
             EXPECT_EQ(p.wetness, 0.25f);
         }},
        {"profile key in another case",
         {{u"profile", u"HardSolid"},
          {u"stampBlendStyle", u"OILPAINTING"},
          {u"useMarkerBlend", u"1"},
          {u"spacingBias", u"1.5"}},
         [](const TpBrushParameters& p) {
             EXPECT_EQ(p.profile, 4);
             EXPECT_EQ(p.stampBlendStyle, 5);
             EXPECT_FALSE(p.useMarkerBlend); // only true or yes
             EXPECT_EQ(p.spacingBias, 1.5f);
         }},
        {"unknown profile and blend style",
         {{u"profile", u"Unrecognized Profile"}, {u"stampBlendStyle", u"glitter"}},
         [](const TpBrushParameters& p) {
             // The fallback text the writer uses for an unknown code is no key either, so the
             // earlier profile 6 survives. An unknown blend style behaves differently and drops
             // from 3 to 0.
             EXPECT_EQ(p.profile, 6);         // kept
             EXPECT_EQ(p.stampBlendStyle, 0); // normal
         }},
        {"media type",
         {{u"value", u"Synthetic paint"}, {u"cmdId", u"33005"}},
         [](const TpBrushParameters& p) {
             // Matches the key "Synthetic Paint" although the case of one letter differs.
             EXPECT_EQ(p.mediaType, 21);
             EXPECT_EQ(p.cmdId, 33005);
         }},
        {"unknown media type",
         {{u"value", u"Unrecognized media type"}, {u"cmdId", u"x"}},
         [](const TpBrushParameters& p) {
             // An unknown media type keeps the earlier 14, as an unknown profile does.
             EXPECT_EQ(p.mediaType, 14);
             EXPECT_EQ(p.cmdId, 0);
         }},
        {"personalized without useTextureIcon",
         {{u"name", u"Mine"}},
         [](const TpBrushParameters& p) {
             EXPECT_EQ(p.personalizedName, IString(u"Mine"));
             EXPECT_TRUE(p.personalizedIcon.isEmpty());
             // Was true before the call: a missing attribute turns the flag off, although a new
             // record starts with it on.
             EXPECT_FALSE(p.useTextureIcon);
         }},
        {"custom brush from texturePath",
         {{u"type", u"t"}, {u"texturePath", u"paper.png"}},
         [](const TpBrushParameters& p) {
             EXPECT_EQ(p.customBrushType, IString(u"t"));
             // Without a name attribute, texturePath supplies the name.
             EXPECT_EQ(p.customBrushName, IString(u"paper.png"));
         }},
    };
    using Reader = void (*)(const ktXML::SAXAttributes&, TpBrushParameters*);
    // Runs parallel to the cases by index, so a new case needs its reader at the same position.
    // Mind the names: readBrushStrokeParameters takes the attributes of the brushParameters
    // element (radii, opacities, wetness), while readBrushStampParameters takes those of
    // strokeParameters (profile, blend style, spacing).
    const Reader readers[] = {readBrushStrokeParameters,
                              readBrushStrokeParameters,
                              readBrushStampParameters,
                              readBrushStampParameters,
                              readBrushMediaType,
                              readBrushMediaType,
                              readBrushName,
                              readBrushType};
    for (size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].what);
        // Each case works on a fresh copy, so nothing carries over from the one before.
        TpBrushParameters p(before);
        readers[i](attributes(cases[i].attrs), &p);
        cases[i].check(p);
        readers[i](attributes(cases[i].attrs), nullptr); // a null target does nothing
    }

    // Extra parameters are keyed by their lower-cased names.
    TpBrushParameters p;
    readMetaParameter(attributes({{u"name", u"Grain"}, {u"value", u"1"}, {u"maxValue", u"2"}}), &p);
    readMetaParameter(attributes({{u"name", u"GRAIN"}, {u"value", u"3"}, {u"stepValue", u"x"}}),
                      &p);
    ASSERT_EQ(p.metaParameters.size(), 1);
    EXPECT_EQ(p.metaParameters[u"grain"].value, 3.0f);
    // The second element replaces the first entry whole. Its missing maxValue gives 0 rather than
    // keeping the earlier 2, and the unreadable stepValue gives 0 too.
    EXPECT_EQ(p.metaParameters[u"grain"].maxValue, 0.0f);
    EXPECT_EQ(p.metaParameters[u"grain"].stepValue, 0.0f);
}

TEST(TpBrushPresetBody, WriteThenReadRoundTrips) {
    fs::path dir = valuestest::freshFolder("brush_");
    // Values such as 0.125, 2.5 and 40 are exact both in binary and in six decimals, so they are
    // compared for equality below. Values such as 0.05, 0.1 and 0.3 are not exact in binary and
    // get a tolerance of 1e-6.
    TpBrushParameters p(0.125f, 0.25f, 3.0f, true, false, true, 7, 2.5f, 40.0f, 0.05f, 0.4f, 1.0f,
                        -45.0f, 0.75f, true, true, 16, 2);
    p.opacityJitter = 0.5f;
    p.radiusJitter = 0.125f;
    p.colorJitterH = 0.1f;
    p.scaleSaturation = true;
    p.wetness = 0.3f;
    p.cmdId = 33050;
    p.metaParameters[u"grain"] = {0.5f, 0, 1, 0.1f};
    // The letter outside ASCII has to survive the way through UTF-8 and back.
    p.personalizedName = u"M\u00fcnster";
    p.useTextureIcon = false;
    p.customBrushType = u"tex";
    p.customBrushName = u"Canvas";
    TpBrushParameters defaults;
    // Differs from both the usual 1 and the current set's 40, so finding 9 later proves that the
    // nested body reached the second record.
    defaults.maxRadius = 9;
    ASSERT_TRUE(writeBrushFile(dir / "brush.xml", p, &defaults));

    BrushHandler handler;
    // The record written has eraser set to true. Presetting false here means that a stored flag
    // would show up as a change.
    handler.current.eraser = false;
    ASSERT_TRUE(readBrushFile(dir / "brush.xml", handler));
    const TpBrushParameters& q = handler.current;
    EXPECT_EQ(q.spacingBias, p.spacingBias);
    EXPECT_EQ(q.spacingNoise, p.spacingNoise);
    EXPECT_EQ(q.rotationJitter, p.rotationJitter);
    EXPECT_EQ(q.opacityJitter, p.opacityJitter);
    EXPECT_EQ(q.radiusJitter, p.radiusJitter);
    EXPECT_NEAR(q.colorJitterH, p.colorJitterH, 1e-6);
    EXPECT_EQ(q.useMarkerBlend, p.useMarkerBlend);
    EXPECT_EQ(q.useStrokeTimer, p.useStrokeTimer);
    EXPECT_EQ(q.rotateToStroke, p.rotateToStroke);
    EXPECT_EQ(q.scaleSaturation, p.scaleSaturation);
    EXPECT_EQ(q.profile, p.profile);
    EXPECT_EQ(q.stampBlendStyle, p.stampBlendStyle);
    EXPECT_EQ(q.minRadius, p.minRadius);
    EXPECT_EQ(q.maxRadius, p.maxRadius);
    EXPECT_NEAR(q.minOpacity, p.minOpacity, 1e-6);
    EXPECT_NEAR(q.maxOpacity, p.maxOpacity, 1e-6);
    EXPECT_EQ(q.squish, p.squish);
    EXPECT_EQ(q.angle, p.angle);
    EXPECT_EQ(q.paintOpacity, p.paintOpacity);
    EXPECT_EQ(q.smear, p.smear);
    EXPECT_FALSE(q.eraser); // not stored: the target's value stays
    EXPECT_NEAR(q.wetness, p.wetness, 1e-6);
    EXPECT_EQ(q.mediaType, p.mediaType);
    EXPECT_EQ(q.cmdId, p.cmdId);
    EXPECT_EQ(q.metaParameters.size(), 1);
    EXPECT_NEAR(q.metaParameters.find(u"grain").value().stepValue, 0.1f, 1e-6);
    EXPECT_EQ(q.personalizedName, p.personalizedName);
    EXPECT_FALSE(q.useTextureIcon);
    EXPECT_EQ(q.customBrushType, p.customBrushType);
    EXPECT_EQ(q.customBrushName, p.customBrushName);
    EXPECT_EQ(handler.defaults.maxRadius, 9.0f);
    // The current set's custom brush was read earlier in the same parse; its name must not turn up
    // in the default set.
    EXPECT_TRUE(handler.defaults.customBrushName.isEmpty());
}

} // namespace
