/*
 * Writes the saved menus as XML and reads them back through `TpLagoonMMContentHandler`. The two
 * sides must agree on attribute order, because the handler takes the tooltip and the command ids
 * by attribute position.
 */
#include "Application/Overlays/MarkingMenu/TpLagoonMMIO.h"

#include "Application/Overlays/MarkingMenu/TpLagoonMMContentHandler.h"
#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"

#include "Components/Base/Values/ktXMLXMLWriter.h"

#include <string>

TpLagoonMMIO::TpLagoonMMIO() {
    file_ = ktOS::Filename(ktString::IString(u"LagoonMMDefinition.xml"));
}

bool TpLagoonMMIO::save(ktPersistentDataMap& menus) {
    // The version must differ from "1.0", which the handler refuses.
    return writeDocument(u"LagoonMMDefinition", u"1.1", [&menus](ktXML::XMLWriter& w) {
        for (auto it = menus.begin(); it != menus.end(); ++it) {
            const auto* data = dynamic_cast<const TpLagoonMMData*>(it.value());
            if (!data || !data->definition.isDefined())
                continue;
            const TpMMDefinition& d = data->definition;
            // Missing overlay images are written as empty strings, so all four attributes are
            // present.
            const auto overlay = [&d](size_t i) {
                return i < d.overlayImages.size() ? d.overlayImages[i] : ktString::IString();
            };
            // The chain stops at the first failed write; `MM` stays open for the commands that
            // follow.
            bool ok = w.startElement(u"MM") && w.attribute(u"name", it.key()) &&
                      w.startElement(u"MMTooltip") && w.attribute(u"value", d.tooltip) &&
                      w.endElement() && w.startElement(u"MMLagoonOverlay") &&
                      w.attribute(u"normal", overlay(0)) && w.attribute(u"disabled", overlay(1)) &&
                      w.attribute(u"rolledOver", overlay(2)) &&
                      w.attribute(u"pressed", overlay(3)) && w.endElement();
            for (size_t i = 0; ok && i < d.commands.size(); ++i) {
                const ktString::IString index(std::to_string(i).c_str(), ktString::UTF8);
                const ktString::IString id(std::to_string(d.commands[i]).c_str(), ktString::UTF8);
                // The index has to come first, as the handler reads the second attribute: id 557
                // at index 3 becomes name "3", value "557".
                ok = w.startElement(u"MMCmd") && w.attribute(u"name", index) &&
                     w.attribute(u"value", id) && w.endElement();
            }
            // Closes `MM`; a failure here or above abandons the whole document.
            if (!ok || !w.endElement())
                return false;
        }
        return true;
    });
}

bool TpLagoonMMIO::load(ktPersistentDataMap&) {
    // The handler stores into the process-wide saved menus, the map every
    // caller passes.
    TpLagoonMMContentHandler handler;
    return readDocument(handler);
}
