#pragma once

#include "Components/Base/Values/ktPersistentDataContentHandler.h"

#include <cstdint>
#include <vector>

class TpMMDefinition;

/// Reads the marking-menu file: each `MM` element becomes a saved menu
/// under its name (the first one of a name wins), with its tooltip, overlay
/// images and exactly eight command ids (missing ones are the "no command"
/// 9999, extra ones dropped). Element names are compared ignoring case; a
/// file of version "1.0" is refused as a whole. Lives for one load.
class TpLagoonMMContentHandler : public ktPersistentDataContentHandler {
public:
    TpLagoonMMContentHandler() = default;
    ~TpLagoonMMContentHandler() override;

    bool startDocument() override;
    bool startElement(const ktString::IString& uri, const ktString::IString& localName,
                      const ktString::IString& qName,
                      const ktXML::SAXAttributes& attributes) override;
    bool endElement(const ktString::IString& uri, const ktString::IString& localName,
                    const ktString::IString& qName) override;
    /// Forgets the menu being read.
    void reset();

private:
    TpMMDefinition* current_ = nullptr;
    std::vector<int32_t> commandList_;
    ktString::IString menuName_;
};
