/*
 * Builds groups, presets and quick group entries in a library from the SAX events of one parse.
 * Start events open a group or a pending preset and route parameter elements into its current or
 * default set; the end of a `brush` hands the finished preset to the library. The two target
 * pointers point into the pending preset, so they must be cleared whenever it is let go. Quick
 * group entries are bare ids that the library must already know, so the groups have to come before
 * them in the file.
 */
#include "Application/Presets/TpBrushPresetContentHandler.h"

#include "Application/BrushTool/Model/BrushDefinitions.h"
#include "Application/Presets/TpBrushPresetLibrary.h"
#include "Components/Base/Values/TpBrushPresetBody.h"
#include "Components/Base/Values/ktXMLConversions.h"
#include "Components/Base/Values/ktXMLSAXAttributes.h"

using ktString::IString;

namespace {

bool isElement(const IString& name, const char16_t* wanted) {
    return ktXML::equalsIgnoreCase(name, wanted);
}

IString attributeOf(const ktXML::SAXAttributes& a, const char16_t* name) {
    return a.getValue(IString(), IString(name));
}

} // namespace

TpBrushPresetContentHandler::TpBrushPresetContentHandler(TpBrushPresetLibrary& library,
                                                         bool importing)
    : library_(library), importing_(importing) {}

TpBrushPresetContentHandler::~TpBrushPresetContentHandler() = default;

void TpBrushPresetContentHandler::reset() {
    currentGroup_ = -1;
    pending_.reset();
    currentTarget_ = defaultTarget_ = nullptr;
    inDefault_ = inQuickGroup_ = false;
}

bool TpBrushPresetContentHandler::characters(const IString&) {
    return true;
}

bool TpBrushPresetContentHandler::endDocument() {
    return true;
}

bool TpBrushPresetContentHandler::startDocument() {
    reset();
    return true;
}

bool TpBrushPresetContentHandler::startElement(const IString&, const IString& name, const IString&,
                                               const ktXML::SAXAttributes& a) {
    if (isElement(name, u"brushPresets")) {
        // The version is tested before anything inside the element is read, so a refused file adds
        // none of its content to the library.
        reset();
        const IString version = attributeOf(a, u"version");
        if (version != IString(u"1.2") && version != IString(u"1.3")) {
            setMessage(IString(u"unknown brush preset file version"));
            return false;
        }
        return true;
    }
    // Outside a `brush` both targets are null. Once a `default` has ended, its target is null as
    // well, so a second `default` in the same brush changes nothing.
    TpBrushParameters* target = inDefault_ ? defaultTarget_ : currentTarget_;
    if (isElement(name, u"groups")) {
        currentGroup_ = 0;
    } else if (isElement(name, u"group")) {
        int32_t index = -1;
        // An import never reuses a group. If "Basic" exists already, an imported "Basic" gets a
        // numbered set name instead, while its displayName attribute is still applied below.
        library_.addGroup(attributeOf(a, u"name"), index, !importing_);
        currentGroup_ = index;
        library_.setCollapsed(index, ktXML::parseBool(attributeOf(a, u"collapsed"), true));
        library_.renameGroup(index, attributeOf(a, u"displayName"));
        // An imported group keeps the limit that a new group starts with, 36, whatever its file
        // says.
        if (!importing_)
            library_.setMaxCount(index, ktXML::parseInt(attributeOf(a, u"maxCount"), 18));
    } else if (isElement(name, u"brush")) {
        // The RefPtr takes the first reference, raising the count from 0 to 1, so the preset lives
        // until the handler lets go of it.
        pending_ = kt::RefPtr<TpBrushPreset>(new TpBrushPreset);
        pending_->setName(attributeOf(a, u"name"));
        const IString displayName = attributeOf(a, u"displayName");
        if (!displayName.isEmpty())
            pending_->setPersonalName(displayName);
        currentTarget_ = &pending_->parameters;
        defaultTarget_ = &pending_->defaultParameters;
    } else if (isElement(name, u"default")) {
        inDefault_ = true;
    } else if (isElement(name, u"quickGroup")) {
        inQuickGroup_ = true;
    } else if (isElement(name, u"cmdId")) {
        // The ids are read as unsigned because writeGroups writes them that way; the cast restores
        // a negative one. An id the library does not know is skipped and the parse goes on.
        if (inQuickGroup_)
            (void)library_.addToQuickGroup(
                static_cast<int32_t>(ktXML::parseUInt(attributeOf(a, u"value"), 0)));
    } else {
        // The parameter elements of a body; outside a `brush` they have no
        // target and are ignored.
        (void)readBrushBodyElement(name, a, target);
    }
    return true;
}

bool TpBrushPresetContentHandler::endElement(const IString&, const IString& name, const IString&) {
    if (isElement(name, u"group")) {
        currentGroup_ = -1;
    } else if (isElement(name, u"brush")) {
        if (pending_) {
            // The new group stays current, so further loose brushes join it rather than each
            // making a group, until a `group` element starts or ends.
            if (currentGroup_ == -1) {
                int32_t index = -1;
                library_.addGroup(IString(), index, false);
                currentGroup_ = index;
            }
            (void)library_.addLoadedPreset(currentGroup_, pending_.get(), importing_);
        }
        // Drops only the handler's own reference. The targets pointed into this preset and must
        // not outlive it.
        pending_.reset();
        currentTarget_ = defaultTarget_ = nullptr;
    } else if (isElement(name, u"default")) {
        inDefault_ = false;
        defaultTarget_ = nullptr;
    } else if (isElement(name, u"quickGroup")) {
        inQuickGroup_ = false;
    }
    return true;
}
