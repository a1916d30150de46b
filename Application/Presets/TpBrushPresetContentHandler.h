#pragma once

#include "Application/Presets/TpBrushPreset.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Values/ktPersistentDataContentHandler.h"

#include <cstdint>

class TpBrushPresetLibrary;

/// Turns the events of a brush preset file into groups, presets and quick
/// group entries of a library (element names compared without regard to
/// case, unknown elements ignored). A `brush` becomes a pending preset that
/// its parameter elements fill (those inside `default` fill its default
/// set) and that joins the current group when the `brush` ends; a `brush`
/// outside any group makes a new "Set %02d" group. A `brushPresets` of a
/// version other than "1.2" or "1.3" stops the parse.
///
/// Lives for one parse. Threads: the parsing thread (the UI thread).
class TpBrushPresetContentHandler : public ktPersistentDataContentHandler {
public:
    TpBrushPresetContentHandler(TpBrushPresetLibrary& library, bool importing);
    ~TpBrushPresetContentHandler() override;

    bool characters(const ktString::IString& text) override;
    bool endDocument() override;
    bool endElement(const ktString::IString& uri, const ktString::IString& localName,
                    const ktString::IString& qName) override;
    bool startDocument() override;
    bool startElement(const ktString::IString& uri, const ktString::IString& localName,
                      const ktString::IString& qName,
                      const ktXML::SAXAttributes& attributes) override;

private:
    void reset();

    TpBrushPresetLibrary& library_;
    bool importing_;
    int32_t currentGroup_ = -1;
    kt::RefPtr<TpBrushPreset> pending_;
    TpBrushParameters* currentTarget_ = nullptr;
    TpBrushParameters* defaultTarget_ = nullptr;
    bool inDefault_ = false;
    bool inQuickGroup_ = false;
};
