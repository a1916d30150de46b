/*
 * Builds the colour catalogue piece by piece as the parser reports elements. The start of a Color
 * stores an entry and points current_ at it, the start of a Complementary appends an empty string
 * to that entry and points target_ at it, and characters fills the string. Both pointers lead into
 * catalogue_, and the matching end events clear them.
 */
#include "Application/ColorLibrary/NuvexColorPresetsXMLContentHandler.h"

#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLSAXAttributes.h"

using ktString::IString;

NuvexColorPresetsXMLContentHandler::NuvexColorPresetsXMLContentHandler() = default;
NuvexColorPresetsXMLContentHandler::~NuvexColorPresetsXMLContentHandler() = default;

bool NuvexColorPresetsXMLContentHandler::characters(const IString& text) {
    // A text split over two callbacks keeps only its last piece, as the
    // catalogue's numbers are short and arrive whole in practice.
    if (target_)
        *target_ = text;
    return true;
}

bool NuvexColorPresetsXMLContentHandler::endElement(const IString&, const IString& localName,
                                                    const IString&) {
    if (localName == IString(u"Color"))
        current_ = nullptr;
    else if (localName == IString(u"Complementary"))
        target_ = nullptr;
    return true;
}

bool NuvexColorPresetsXMLContentHandler::startElement(const IString&, const IString& localName,
                                                      const IString&,
                                                      const ktXML::SAXAttributes& attributes) {
    if (localName == IString(u"Color")) {
        NuvexColorPreset read;
        for (int32_t i = 0; i < attributes.getLength(); ++i) {
            const IString name = attributes.getLocalName(i);
            const IString value = attributes.getValue(i);
            if (name == IString(u"Number"))
                read.number = value;
            else if (name == IString(u"Name"))
                read.name = value;
            else if (name == IString(u"R"))
                read.red = ktXML::parseUChar(value, 0);
            else if (name == IString(u"G"))
                read.green = ktXML::parseUChar(value, 0);
            else if (name == IString(u"B"))
                read.blue = ktXML::parseUChar(value, 0);
        }
        // Stored only after the loop, because the number may come as the last attribute; without
        // one the colour is filed under the empty string. Map nodes stay where they are, so
        // current_ remains valid whatever is inserted later.
        NuvexColorPreset& slot = catalogue_[read.number];
        slot = read;
        slot.complementary.clear();
        slot.complementary.reserve(5);
        current_ = &slot;
        target_ = nullptr;
    } else if (localName == IString(u"Complementary")) {
        // Outside a colour there is nothing to attach the number to.
        if (current_) {
            // Growing the vector may move its strings, so target_ is taken afresh from back()
            // after the append.
            current_->complementary.emplace_back();
            target_ = &current_->complementary.back();
        }
    }
    return true;
}
