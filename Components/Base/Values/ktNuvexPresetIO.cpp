/*
 * Translates between the preset registry and its XML file. Loading feeds parser events to a
 * handler that gathers the colour, flags and texts of one entry in a scratch preset and copies
 * them into the registry at the closing tag, so a half-read entry never reaches it. Saving walks
 * the registry and writes the entries that qualify, stopping at the first failed write. File
 * placement, the root element and the replacement of the old file are left to the base class.
 */
#include "Components/Base/Values/ktNuvexPresetIO.h"

#include "Components/Base/Values/ktNuvexPreset.h"
#include "Components/Base/Values/ktPersistentDataContentHandler.h"
#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLSAXAttributes.h"
#include "Components/Base/Values/ktXMLXMLWriter.h"

#include <memory>

using ktString::IString;

namespace {

/// Collects one `nuvex` element at a time in a pending preset and stores it
/// at the element's end tag.
class ktNuvexPresetContentHandler : public ktPersistentDataContentHandler {
public:
    explicit ktNuvexPresetContentHandler(ktPersistentDataMap& registry) : registry_(registry) {
        // Makes sure the scratch preset exists before the first event, since the element branches
        // use it without a null test.
        resetPending();
    }

    bool startDocument() override {
        resetPending();
        return true;
    }

    bool startElement(const IString&, const IString& localName, const IString&,
                      const ktXML::SAXAttributes& a) override {
        if (ktXML::equalsIgnoreCase(localName, u"nuvexPresets")) {
            resetPending();
        } else if (ktXML::equalsIgnoreCase(localName, u"nuvex")) {
            // The three texts are also kept beside the scratch preset because the end tag needs
            // them to find or create the registry entry.
            name_ = a.getValue(IString(), u"name");
            baseColorName_ = a.getValue(IString(), u"baseColorName");
            group_ = a.getValue(IString(), u"group");
            pending_->setGroup(group_);
            pending_->setBaseColorName(baseColorName_);
        } else if (ktXML::equalsIgnoreCase(localName, u"color")) {
            auto byte = [&a](const char16_t* attr) {
                // Only the low eight bits are kept, so a value of 300 becomes 44 rather than 255.
                return static_cast<uint8_t>(ktXML::parseUInt(a.getValue(IString(), attr), 0) &
                                            0xFF);
            };
            pending_->setColorBytes(byte(u"r"), byte(u"g"), byte(u"b"), byte(u"a"));
        } else if (ktXML::equalsIgnoreCase(localName, u"object")) {
            // An entry without this element keeps the scratch preset's starting state: enabled,
            // with command id 0.
            pending_->setEnabled(ktXML::parseBool(a.getValue(IString(), u"enable"), false));
            pending_->setCmdId(
                static_cast<int32_t>(ktXML::parseUInt(a.getValue(IString(), u"cmdId"), 0)));
        }
        return true;
    }

    bool endElement(const IString&, const IString& localName, const IString&) override {
        if (ktXML::equalsIgnoreCase(localName, u"nuvex")) {
            // A preset already registered under this name is updated in place, so pointers to it
            // stay valid. When a file holds the same name twice, the later entry wins.
            findOrCreateNuvexPresetIn(registry_, name_, group_, baseColorName_)->assign(*pending_);
            resetPending();
        }
        return true;
    }

private:
    void resetPending() {
        // A fresh preset clears everything at once, so no colour or flag leaks from one entry into
        // the next.
        pending_ = std::make_unique<ktNuvexPreset>(IString(u"Unnamed"));
        name_ = IString();
        baseColorName_ = IString();
        group_ = IString();
    }

    ktPersistentDataMap& registry_;
    std::unique_ptr<ktNuvexPreset> pending_;
    IString name_;
    IString baseColorName_;
    IString group_;
};

} // namespace

ktNuvexPresetIO::ktNuvexPresetIO() {
    // Replaces the default name set by the base constructor. The path is relative until a folder
    // is set.
    file_ = ktOS::Filename(IString(u"nuvexPresets.xml"));
}

ktNuvexPresetIO::~ktNuvexPresetIO() = default;

bool ktNuvexPresetIO::save(ktPersistentDataMap& registry) {
    return writeDocument(u"nuvexPresets", u"1.2", [&registry](ktXML::XMLWriter& w) {
        bool ok = true;
        for (auto it = registry.begin(); it != registry.end() && ok; ++it) {
            auto* preset = dynamic_cast<ktNuvexPreset*>(it.value());
            // Skipped entries leave the result true. The cast also yields null for null entries
            // and other record kinds, which are passed over in the same way.
            if (!preset || !preset->enabled() || preset->baseColorName().isEmpty())
                continue;
            uint8_t r, g, b, a;
            preset->colorBytes(r, g, b, a);
            // The chain stops at the first failure, and its order matters: attributes come before
            // child elements, and the three end calls close the colour, the object and then the
            // entry itself. The command id is written as unsigned, so -1 is stored as 4294967295
            // and the cast in the handler turns that back into -1.
            ok = w.startElement(u"nuvex") && w.attribute(u"name", it.key()) &&
                 w.attribute(u"baseColorName", preset->baseColorName()) &&
                 w.attribute(u"group", preset->group()) && w.startElement(u"color") &&
                 w.attribute(u"r", ktXML::formatUInt(r)) &&
                 w.attribute(u"g", ktXML::formatUInt(g)) &&
                 w.attribute(u"b", ktXML::formatUInt(b)) &&
                 w.attribute(u"a", ktXML::formatUInt(a)) && w.endElement() &&
                 w.startElement(u"object") &&
                 w.attribute(u"cmdId", ktXML::formatUInt(static_cast<uint32_t>(preset->cmdId()))) &&
                 w.attribute(u"enable", ktXML::formatBool(preset->enabled())) && w.endElement() &&
                 w.endElement();
        }
        return ok;
    });
}

bool ktNuvexPresetIO::load(ktPersistentDataMap& registry) {
    // The handler holds a reference to the registry and is needed only while the parse runs;
    // presets it has stored stay there whatever the result.
    ktNuvexPresetContentHandler handler(registry);
    return readDocument(handler);
}
