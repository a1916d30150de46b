#pragma once

#include "Application/ColorLibrary/NuvexColorGroupPreset.h"

#include "Components/Base/Values/ktXMLSAXContentHandler.h"

#include <vector>

/// Reads a colour-group text: `ColorGroups` holding `ColorGroup` elements
/// (attributes `Name`, `Category`, `R`, `G`, `B`) whose `Color` children
/// each hold one catalogue number. Groups are kept in document order;
/// repeated names give separate groups. Every event goes on.
/// Threads: the thread of its parse.
class NuvexColorGroupPresetsXMLContentHandler : public ktXML::SAXContentHandler {
public:
    NuvexColorGroupPresetsXMLContentHandler();
    ~NuvexColorGroupPresetsXMLContentHandler() override;

    bool characters(const ktString::IString& text) override;
    bool endElement(const ktString::IString& uri, const ktString::IString& localName,
                    const ktString::IString& qName) override;
    bool startElement(const ktString::IString& uri, const ktString::IString& localName,
                      const ktString::IString& qName,
                      const ktXML::SAXAttributes& attributes) override;

    const std::vector<NuvexColorGroupPreset>& groups() const { return groups_; }

private:
    std::vector<NuvexColorGroupPreset> groups_;
    bool inGroup_ = false;
    bool inColor_ = false;
};
