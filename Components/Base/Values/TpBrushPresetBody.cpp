/*
 * Writes a brush description as a run of sibling XML elements and reads it back one element at a
 * time. Writing goes through a small helper that chains calls and remembers whether any failed.
 * Reading starts at readBrushBodyElement, which picks a reader by element name; that reader fills
 * its own group of fields in the target from the attributes. The groups do not overlap, so element
 * order does not matter, but fields whose element is absent keep what the target held before.
 */
#include "Components/Base/Values/TpBrushPresetBody.h"

#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLSAXAttributes.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"

#include <utility>

using ktString::IString;

namespace {

IString attr(const ktXML::SAXAttributes& attributes, const char16_t* name) {
    return attributes.getValue(IString(), name);
}

float readFloat(const ktXML::SAXAttributes& attributes, const char16_t* name, float def) {
    return ktXML::parseFloat(attr(attributes, name), def);
}

bool readBool(const ktXML::SAXAttributes& attributes, const char16_t* name) {
    return ktXML::parseBool(attr(attributes, name), false);
}

// Collects the results of a run of writes: every write is made, and the
// run fails when any did.
struct Writes {
    ktXML::XMLWriter& w;
    bool ok = true;

    Writes& start(const char16_t* name) {
        // The call stands to the left of && so that it is made even after an earlier failure; the
        // other way round, the first failure would suppress all later writes and leave elements
        // unbalanced.
        ok = w.startElement(name) && ok;
        return *this;
    }
    Writes& text(const char16_t* name, const IString& value) {
        ok = w.attribute(name, value) && ok;
        return *this;
    }
    Writes& real(const char16_t* name, float value) {
        return text(name, ktXML::formatFloat(value, 6));
    }
    Writes& flag(const char16_t* name, bool value) { return text(name, ktXML::formatBool(value)); }
    Writes& end() {
        ok = w.endElement() && ok;
        return *this;
    }
};

} // namespace

// Opens no parent element; the caller provides it. A false result can leave partial output behind,
// since writing carries on after a failure.
bool writeBrushParameters(ktXML::XMLWriter& writer, const TpBrushParameters& p) {
    Writes out{writer};
    out.start(u"strokeParameters")
        .real(u"spacingBias", p.spacingBias)
        .real(u"spacingNoise", p.spacingNoise)
        .real(u"colorJitterH", p.colorJitterH)
        .real(u"colorJitterS", p.colorJitterS)
        .real(u"colorJitterL", p.colorJitterL)
        .real(u"opacityJitter", p.opacityJitter)
        .real(u"radiusJitter", p.radiusJitter)
        .real(u"rotationJitter", p.rotationJitter)
        .flag(u"useMarkerBlend", p.useMarkerBlend)
        .flag(u"useStrokeTimer", p.useStrokeTimer)
        .flag(u"rotateToStroke", p.rotateToStroke)
        .flag(u"scaleSaturation", p.scaleSaturation)
        .text(u"profile", p.profileKey())
        .text(u"stampBlendStyle", p.stampBlendStyleKey())
        .end();
    out.start(u"brushParameters")
        .real(u"minRadius", p.minRadius)
        .real(u"maxRadius", p.maxRadius)
        .real(u"minOpacity", p.minOpacity)
        .real(u"maxOpacity", p.maxOpacity)
        .real(u"squish", p.squish)
        .real(u"angle", p.angle)
        .real(u"paintOpacity", p.paintOpacity)
        .flag(u"smear", p.smear)
        .real(u"wetness", p.wetness)
        .real(u"strength", p.strength)
        .real(u"blending", p.blending)
        .end();
    // A code outside the known range is written as its fallback text, which the reader does not
    // recognise as a key, so such a code does not survive a round trip.
    out.start(u"mediaType")
        .text(u"value", p.mediaTypeKey())
        .text(u"cmdId", ktXML::formatInt(p.cmdId))
        .end();
    // One element per entry, with the key written as it stands. readMetaParameter lowers the case,
    // so an entry "Size" comes back as "size".
    for (auto it = p.metaParameters.begin(); it != p.metaParameters.end(); ++it) {
        const TpBrushMetaParameter& m = it.value();
        out.start(u"metaParameter")
            .text(u"name", it.key())
            .real(u"value", m.value)
            .real(u"minValue", m.minValue)
            .real(u"maxValue", m.maxValue)
            .real(u"stepValue", m.stepValue)
            .end();
    }
    // useTextureIcon travels only inside this element. With name and icon both empty it is not
    // stored, and a reader's target keeps its own value.
    if (!p.personalizedName.isEmpty() || !p.personalizedIcon.isEmpty()) {
        out.start(u"personalized")
            .text(u"name", p.personalizedName)
            .text(u"icon", p.personalizedIcon)
            .flag(u"useTextureIcon", p.useTextureIcon)
            .end();
    }
    // The name alone decides; a type without a name is not written.
    if (!p.customBrushName.isEmpty())
        out.start(u"customBrush")
            .text(u"type", p.customBrushType)
            .text(u"name", p.customBrushName)
            .end();
    return out.ok;
}

// Reads the element strokeParameters, despite the method's name; readBrushStrokeParameters handles
// brushParameters. The numbers and flags are all overwritten, not merged with what the target
// held.
void readBrushStampParameters(const ktXML::SAXAttributes& a, TpBrushParameters* p) {
    if (!p)
        return;
    p->spacingBias = readFloat(a, u"spacingBias", 0.0f);
    p->spacingNoise = readFloat(a, u"spacingNoise", 0.0f);
    p->colorJitterH = readFloat(a, u"colorJitterH", 0.0f);
    p->colorJitterS = readFloat(a, u"colorJitterS", 0.0f);
    p->colorJitterL = readFloat(a, u"colorJitterL", 0.0f);
    p->opacityJitter = readFloat(a, u"opacityJitter", 0.0f);
    p->radiusJitter = readFloat(a, u"radiusJitter", 0.0f);
    p->rotationJitter = readFloat(a, u"rotationJitter", 0.0f);
    p->useMarkerBlend = readBool(a, u"useMarkerBlend");
    p->useStrokeTimer = readBool(a, u"useStrokeTimer");
    p->rotateToStroke = readBool(a, u"rotateToStroke");
    p->scaleSaturation = readBool(a, u"scaleSaturation");
    // An unknown profile key leaves the target's profile alone, whereas an unknown blend style
    // resets to 0 through the local below. A target with profile 8 and style 5 that meets two
    // unknown keys ends with 8 and 0.
    TpBrushParameters::profileFromKey(attr(a, u"profile"), &p->profile);
    int32_t style = 0;
    TpBrushParameters::stampBlendStyleFromKey(attr(a, u"stampBlendStyle"), &style);
    p->stampBlendStyle = style;
}

void readBrushStrokeParameters(const ktXML::SAXAttributes& a, TpBrushParameters* p) {
    if (!p)
        return;
    // The fallbacks here are 0 even where a fresh record starts at 1, as for maxRadius and the
    // opacities. Only wetness, strength and blending fall back to their usual 1.
    p->minRadius = readFloat(a, u"minRadius", 0.0f);
    p->maxRadius = readFloat(a, u"maxRadius", 0.0f);
    p->minOpacity = readFloat(a, u"minOpacity", 0.0f);
    p->maxOpacity = readFloat(a, u"maxOpacity", 0.0f);
    p->squish = readFloat(a, u"squish", 0.0f);
    p->angle = readFloat(a, u"angle", 0.0f);
    p->paintOpacity = readFloat(a, u"paintOpacity", 0.0f);
    p->smear = readBool(a, u"smear");
    p->wetness = readFloat(a, u"wetness", 1.0f);
    p->strength = readFloat(a, u"strength", 1.0f);
    p->blending = readFloat(a, u"blending", 1.0f);
    // Keeps the radii in order for later users: 5 and 2 become 2 and 5. The opacities are kept as
    // read.
    if (p->minRadius > p->maxRadius)
        std::swap(p->minRadius, p->maxRadius);
}

void readBrushMediaType(const ktXML::SAXAttributes& a, TpBrushParameters* p) {
    if (!p)
        return;
    // An unknown key keeps the target's media type, while the command id is replaced in either
    // case.
    TpBrushParameters::mediaTypeFromKey(attr(a, u"value"), &p->mediaType);
    p->cmdId = ktXML::parseInt(attr(a, u"cmdId"), 0);
}

void readMetaParameter(const ktXML::SAXAttributes& a, TpBrushParameters* p) {
    if (!p)
        return;
    IString name = attr(a, u"name");
    // Lowered before the lookup, so that names differing only in case reach the same entry.
    for (uint32_t i = 0; i < name.length(); ++i)
        name[i] = ktString::toLowerW(name.charAt(i));
    // The entry is created on first use. A repeated name overwrites the earlier values, and
    // entries already in the target stay, because the map is not cleared.
    TpBrushMetaParameter& m = p->metaParameters[name];
    m.value = readFloat(a, u"value", 0.0f);
    m.minValue = readFloat(a, u"minValue", 0.0f);
    m.maxValue = readFloat(a, u"maxValue", 0.0f);
    m.stepValue = readFloat(a, u"stepValue", 0.0f);
}

void readBrushName(const ktXML::SAXAttributes& a, TpBrushParameters* p) {
    if (!p)
        return;
    p->personalizedName = attr(a, u"name");
    p->personalizedIcon = attr(a, u"icon");
    // The fallback is false, although a fresh record starts with true.
    p->useTextureIcon = readBool(a, u"useTextureIcon");
}

void readBrushType(const ktXML::SAXAttributes& a, TpBrushParameters* p) {
    if (!p)
        return;
    p->customBrushType = attr(a, u"type");
    IString name = attr(a, u"name");
    // texturePath is consulted only when name is empty. The writer knows only name, so a brush
    // read through texturePath is saved under name.
    p->customBrushName = name.isEmpty() ? attr(a, u"texturePath") : name;
}

// Returns true for a known element even when target is null: the reader then does nothing, but the
// caller still learns that the name belongs to a brush body. A new element needs a row here as
// well as its part in writeBrushParameters.
bool readBrushBodyElement(const IString& name, const ktXML::SAXAttributes& a,
                          TpBrushParameters* target) {
    static const struct {
        const char16_t* name;
        void (*read)(const ktXML::SAXAttributes&, TpBrushParameters*);
    } readers[] = {
        {u"strokeParameters", readBrushStampParameters},
        {u"brushParameters", readBrushStrokeParameters},
        {u"mediaType", readBrushMediaType},
        {u"metaParameter", readMetaParameter},
        {u"personalized", readBrushName},
        {u"customBrush", readBrushType},
    };
    for (const auto& r : readers) {
        if (ktXML::equalsIgnoreCase(name, r.name)) {
            r.read(a, target);
            return true;
        }
    }
    return false;
}
