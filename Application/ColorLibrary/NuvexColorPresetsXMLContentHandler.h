#pragma once

#include "Application/ColorLibrary/NuvexColorPreset.h"

#include "Components/Base/Values/ktXMLSAXContentHandler.h"

/// Reads the catalogue text: `Colors` holding `Color` elements (attributes
/// `Number`, `Name`, `R`, `G`, `B` in any order) with `Complementary`
/// children whose text is one catalogue number. A repeated number replaces
/// the earlier colour whole. Every event goes on, so a broken document keeps
/// the colours completed before the break.
/// Threads: the thread of its parse.
class NuvexColorPresetsXMLContentHandler : public ktXML::SAXContentHandler {
public:
    NuvexColorPresetsXMLContentHandler();
    ~NuvexColorPresetsXMLContentHandler() override;

    bool characters(const ktString::IString& text) override;
    bool endElement(const ktString::IString& uri, const ktString::IString& localName,
                    const ktString::IString& qName) override;
    bool startElement(const ktString::IString& uri, const ktString::IString& localName,
                      const ktString::IString& qName,
                      const ktXML::SAXAttributes& attributes) override;

    const NuvexCatalogue& catalogue() const { return catalogue_; }

private:
    NuvexCatalogue catalogue_;
    NuvexColorPreset* current_ = nullptr;
    ktString::IString* target_ = nullptr;
};
