/*
 * Gives one library colour its values by passing reads and writes on to a preset, which may be
 * missing, shared with the registry or owned by the entry. Only the display name is kept in the
 * entry itself. When that name is empty, it is looked up through the base colour names in the
 * active library.
 */
#include "Application/ColorLibrary/NuvexColorEntry.h"

#include "Application/ColorLibrary/NuvexColorLibrary.h"

#include "Components/Base/Values/ktNuvexPreset.h"

#include <vector>

using ktString::IString;

NuvexColorEntry::NuvexColorEntry(const IString& presetName, const IString& group,
                                 const IString& baseColorName, bool create, bool registerPreset) {
    if (create && registerPreset) {
        preset_ = findOrCreateNuvexPreset(presetName, group, baseColorName);
    } else if (create) {
        // One of two places that make a private preset, the other being copyFrom(); both set the
        // flag that lets the destructor delete it.
        preset_ = new ktNuvexPreset(presetName, group);
        ownsPreset_ = true;
    } else {
        preset_ = findNuvexPreset(presetName);
    }
}

NuvexColorEntry::~NuvexColorEntry() {
    // A registry preset is left alone, since it outlives the entry.
    if (ownsPreset_)
        delete preset_;
}

IString NuvexColorEntry::presetName() const {
    return preset_ ? preset_->name() : IString();
}
void NuvexColorEntry::setPresetName(const IString& name) {
    if (preset_)
        preset_->setName(name);
}
IString NuvexColorEntry::group() const {
    return preset_ ? preset_->group() : IString();
}
void NuvexColorEntry::setGroup(const IString& group) {
    if (preset_)
        preset_->setGroup(group);
}
IString NuvexColorEntry::baseColorName() const {
    return preset_ ? preset_->baseColorName() : IString();
}
void NuvexColorEntry::setBaseColorName(const IString& name) {
    if (preset_)
        preset_->setBaseColorName(name);
}
int32_t NuvexColorEntry::index() const {
    // The index is kept as the preset's command id, so it travels with the preset's values.
    return preset_ ? preset_->cmdId() : 0;
}
void NuvexColorEntry::setIndex(int32_t index) {
    if (preset_)
        preset_->setCmdId(index);
}
bool NuvexColorEntry::isEnabled() const {
    return preset_ && preset_->enabled();
}
void NuvexColorEntry::setEnabled(bool enabled) {
    if (preset_)
        preset_->setEnabled(enabled);
}
ktColor NuvexColorEntry::color() const {
    return preset_ ? preset_->color() : ktColor();
}
void NuvexColorEntry::setColor(const ktColor& color) {
    if (preset_)
        preset_->setColor(color);
}
void NuvexColorEntry::colorBytes(uint8_t& red, uint8_t& green, uint8_t& blue,
                                 uint8_t& alpha) const {
    // Cleared first so that the caller gets defined bytes even without a preset.
    red = green = blue = alpha = 0;
    if (preset_)
        preset_->colorBytes(red, green, blue, alpha);
}
void NuvexColorEntry::setColorBytes(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    if (preset_)
        preset_->setColorBytes(red, green, blue, alpha);
}

void NuvexColorEntry::setColorName(const IString& name) {
    colorName_ = name;
}

IString NuvexColorEntry::colorName() const {
    // Custom colours copied from custom colours name their base colour, and a
    // hand-edited preset file can make two name each other: the walk keeps
    // the entries it passed and stops at the first one it meets again.
    const NuvexColorLibrary* library = NuvexColorLibrary::active();
    std::vector<const NuvexColorEntry*> seen;
    const NuvexColorEntry* entry = this;
    while (true) {
        if (!entry->colorName_.isEmpty())
            return entry->colorName_;
        const IString base = entry->baseColorName();
        if (base.isEmpty() || !library)
            return entry->colorName_;
        // Recorded before the look-up, so an entry that names itself as its base is caught at
        // once. With A based on B and B on A, the walk passes A and B, meets A again and returns
        // A's empty name.
        seen.push_back(entry);
        const NuvexColorEntry* next = library->findEntryByName(base);
        if (!next)
            return entry->colorName_;
        for (const NuvexColorEntry* s : seen)
            if (s == next)
                return next->colorName_;
        entry = next;
    }
}

void NuvexColorEntry::copyFrom(const NuvexColorEntry& other) {
    if (!preset_) {
        preset_ = new ktNuvexPreset(IString());
        ownsPreset_ = true;
    }
    // Copies values into the existing preset and does not share the pointer, so a registry preset
    // changes for everyone who uses it. If the other entry has no preset, only the display name is
    // taken.
    if (other.preset_)
        preset_->assign(*other.preset_);
    colorName_ = other.colorName_;
}
