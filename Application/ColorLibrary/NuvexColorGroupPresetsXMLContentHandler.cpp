/*
 * Collects colour groups into a list while the parser reports the elements of a document.
 * startElement appends a group filled from its attributes, and for a Color inside it an empty
 * number; characters fills that last number, and endElement closes what was opened. The flags
 * inGroup_ and inColor_ carry the position between events and decide whether text is kept.
 */
#include "Application/ColorLibrary/NuvexColorGroupPresetsXMLContentHandler.h"

#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLSAXAttributes.h"

using ktString::IString;

NuvexColorGroupPresetsXMLContentHandler::NuvexColorGroupPresetsXMLContentHandler() = default;
NuvexColorGroupPresetsXMLContentHandler::~NuvexColorGroupPresetsXMLContentHandler() = default;

bool NuvexColorGroupPresetsXMLContentHandler::characters(const IString& text) {
    // The current group is always the last one and its target the last
    // number, so positions are kept rather than pointers into the lists.
    if (inGroup_ && inColor_)
        groups_.back().colors.back() = text;
    return true;
}

bool NuvexColorGroupPresetsXMLContentHandler::endElement(const IString&, const IString& localName,
                                                         const IString&) {
    if (localName == IString(u"ColorGroup")) {
        inGroup_ = false;
        inColor_ = false;
    } else if (localName == IString(u"Color")) {
        inColor_ = false;
    }
    return true;
}

bool NuvexColorGroupPresetsXMLContentHandler::startElement(const IString&, const IString& localName,
                                                           const IString&,
                                                           const ktXML::SAXAttributes& attributes) {
    if (localName == IString(u"ColorGroup")) {
        NuvexColorGroupPreset read;
        // Attributes may come in any order and unknown names are skipped. An absent one keeps the
        // default, so a group without R has red 0.
        for (int32_t i = 0; i < attributes.getLength(); ++i) {
            const IString name = attributes.getLocalName(i);
            const IString value = attributes.getValue(i);
            if (name == IString(u"Name"))
                read.name = value;
            else if (name == IString(u"Category"))
                read.category = value;
            else if (name == IString(u"R"))
                read.red = ktXML::parseUChar(value, 0);
            else if (name == IString(u"G"))
                read.green = ktXML::parseUChar(value, 0);
            else if (name == IString(u"B"))
                read.blue = ktXML::parseUChar(value, 0);
        }
        groups_.push_back(read);
        inGroup_ = true;
        inColor_ = false;
    } else if (localName == IString(u"Color")) {
        // A Color outside a group is ignored, since groups_ may be empty and back() needs an
        // element. Inside one, the number is added before its text arrives, so characters has a
        // slot to fill.
        if (inGroup_) {
            groups_.back().colors.emplace_back();
            inColor_ = true;
        }
    }
    return true;
}
