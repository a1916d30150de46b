#pragma once

#include "Components/Base/Values/ktXMLSAXContentHandler.h"

/// Common base of the content handlers of the settings files (user
/// preferences, marker-colour presets, the brush-preset and marking-menu
/// stores). It adds nothing to the SAX handler.
class ktPersistentDataContentHandler : public ktXML::SAXContentHandler {
public:
    ktPersistentDataContentHandler() = default;
    ~ktPersistentDataContentHandler() override = default;
};
