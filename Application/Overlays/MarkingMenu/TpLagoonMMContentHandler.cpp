/*
 * Turns the parse events of the marking-menu file into saved menus. An `MM` start opens a fresh
 * definition, the elements inside it fill that definition and the command list, and the `MM` end
 * pads the list, stores a copy and clears the state. Between those two events the handler owns the
 * definition, so an unfinished menu is dropped and not saved.
 */
#include "Application/Overlays/MarkingMenu/TpLagoonMMContentHandler.h"

#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"
#include "Application/Overlays/MarkingMenu/TpMMCommand.h"
#include "Application/Overlays/MarkingMenu/TpMMDefinition.h"

#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLSAXAttributes.h"

namespace {

ktString::IString attributeOrEmpty(const ktXML::SAXAttributes& attributes, const char16_t* name) {
    return attributes.getValue(ktString::IString(), ktString::IString(name));
}

} // namespace

TpLagoonMMContentHandler::~TpLagoonMMContentHandler() {
    // Frees the definition left over when parsing stops inside an `MM` element.
    reset();
}

void TpLagoonMMContentHandler::reset() {
    delete current_;
    // Nulling the pointer marks "outside a menu" for the other callbacks and keeps a second reset
    // from deleting twice.
    current_ = nullptr;
    menuName_ = ktString::IString();
    commandList_.clear();
}

bool TpLagoonMMContentHandler::startDocument() {
    reset();
    return true;
}

bool TpLagoonMMContentHandler::startElement(const ktString::IString&,
                                            const ktString::IString& localName,
                                            const ktString::IString&,
                                            const ktXML::SAXAttributes& attributes) {
    using ktXML::equalsIgnoreCase;
    if (equalsIgnoreCase(localName, u"LagoonMMDefinition")) {
        const ktString::IString version = attributeOrEmpty(attributes, u"version");
        reset();
        // The first layout of the file is not read at all.
        return !equalsIgnoreCase(version, u"1.0");
    }
    if (equalsIgnoreCase(localName, u"MM")) {
        // A menu still open here is discarded, so its commands cannot run into the new one.
        reset();
        current_ = new TpMMDefinition;
        menuName_ = attributeOrEmpty(attributes, u"name");
        current_->setName(menuName_);
        return true;
    }
    // Elements outside a menu are skipped, and parsing goes on.
    if (!current_)
        return true;
    if (equalsIgnoreCase(localName, u"MMTooltip")) {
        current_->setTooltip(attributes.getLength() > 0 ? attributes.getValue(0)
                                                        : ktString::IString());
    } else if (equalsIgnoreCase(localName, u"MMLagoonOverlay")) {
        current_->setOverlayImages(
            attributeOrEmpty(attributes, u"normal"), attributeOrEmpty(attributes, u"disabled"),
            attributeOrEmpty(attributes, u"rolledOver"), attributeOrEmpty(attributes, u"pressed"));
    } else if (equalsIgnoreCase(localName, u"MMCmd")) {
        // Commands are taken in document order from the second attribute
        // (the id), whatever it is called; the index beside it is not used.
        const ktString::IString value =
            attributes.getLength() > 1 ? attributes.getValue(1) : ktString::IString();
        // An element with too few attributes still takes a place, so later commands keep their
        // positions.
        commandList_.push_back(ktXML::parseInt(value, 0));
    }
    return true;
}

bool TpLagoonMMContentHandler::endElement(const ktString::IString&,
                                          const ktString::IString& localName,
                                          const ktString::IString&) {
    if (!ktXML::equalsIgnoreCase(localName, u"MM") || !current_)
        return true;
    // Three commands read give those three and five times 9999; of ten, the last two are ignored
    // below.
    while (commandList_.size() < 8)
        commandList_.push_back(kMMNoCommand);
    current_->setCommands(commandList_[0], commandList_[1], commandList_[2], commandList_[3],
                          commandList_[4], commandList_[5], commandList_[6], commandList_[7]);
    // Must precede the reset, which clears the name and deletes the definition.
    storeMarkingMenu(menuName_, *current_);
    reset();
    return true;
}
