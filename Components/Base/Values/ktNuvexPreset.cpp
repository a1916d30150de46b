/*
 * Holds the marker-colour presets and the process-wide map that owns them. The find functions only
 * look a name up, while the find-or-create functions fill a missing or foreign entry and then
 * overwrite its texts, so callers get a preset either way. The map stores bare pointers: records
 * stay valid until the registry is torn down at exit, and displaced ones are parked in a second
 * list.
 */
#include "Components/Base/Values/ktNuvexPreset.h"

#include <memory>
#include <vector>

using ktString::IString;

ktNuvexPreset::ktNuvexPreset(const IString& name) : ktPersistentData(name) {}

ktNuvexPreset::ktNuvexPreset(const IString& name, const IString& group)
    : ktPersistentData(name), group_(group) {}

ktNuvexPreset::~ktNuvexPreset() = default;

void ktNuvexPreset::resetToDefault() {}

void ktNuvexPreset::colorBytes(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) const {
    // Adding 0.5 before the cut rounds to the nearest byte: 0.5 gives 127.5 + 0.5 = 128, and 1.0
    // gives 255.5, cut to 255.
    auto byte = [](float c) { return static_cast<uint8_t>(static_cast<int>(c * 255.0f + 0.5f)); };
    red = byte(color_.red);
    green = byte(color_.green);
    blue = byte(color_.blue);
    alpha = byte(color_.alpha);
}

void ktNuvexPreset::setColorBytes(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha) {
    color_.setBytes(red, green, blue, alpha);
}

void ktNuvexPreset::setColorFloats(float red, float green, float blue, float alpha) {
    color_.set(red, green, blue, alpha);
}

void ktNuvexPreset::assignColor(const ktNuvexPreset& other) {
    color_ = other.color_;
    group_ = other.group_;
    enabled_ = other.enabled_;
}

// Changes the record only. The key under which a registry holds this preset stays the same, even
// when the name copied here differs from it.
void ktNuvexPreset::assign(const ktNuvexPreset& other) {
    assignColor(other);
    cmdId_ = other.cmdId_;
    setName(other.name());
    baseColorName_ = other.baseColorName_;
}

namespace {

struct PresetRegistry {
    ktPersistentDataMap map;
    ~PresetRegistry() { persistentDataMapDestroy(map); }
};

// Records of another kind replaced by a preset are kept until exit, as the
// preference registry does.
std::vector<std::unique_ptr<ktPersistentData>>& replaced() {
    static std::vector<std::unique_ptr<ktPersistentData>> list;
    return list;
}

} // namespace

ktPersistentDataMap& nuvexPresetRegistry() {
    static PresetRegistry registry;
    return registry.map;
}

ktNuvexPreset* findNuvexPreset(const IString& name) {
    ktPersistentDataMap& registry = nuvexPresetRegistry();
    auto it = registry.find(name);
    // The cast gives null for a null entry and for a record of another kind, so both count as not
    // found.
    return it == registry.end() ? nullptr : dynamic_cast<ktNuvexPreset*>(it.value());
}

bool nuvexPresetExists(const IString& name) {
    return findNuvexPreset(name) != nullptr;
}

ktNuvexPreset* findOrCreateNuvexPresetIn(ktPersistentDataMap& registry, const IString& name,
                                         const IString& group, const IString& baseColorName) {
    // A reference to the map's slot, so the assignment further down stores the new preset without
    // a second lookup. A name not yet present must come back as a null slot for the test below to
    // work.
    ktPersistentData*& entry = registry[name];
    auto* preset = dynamic_cast<ktNuvexPreset*>(entry);
    if (!preset) {
        preset = new ktNuvexPreset(name, group);
        if (entry)
            replaced().emplace_back(entry);
        entry = preset;
    }
    // Runs for a preset that was already there too; its colour, command id and enabled flag are
    // left alone.
    preset->setGroup(group);
    preset->setName(name);
    preset->setBaseColorName(baseColorName);
    return preset;
}

ktNuvexPreset* findOrCreateNuvexPreset(const IString& name, const IString& group,
                                       const IString& baseColorName) {
    return findOrCreateNuvexPresetIn(nuvexPresetRegistry(), name, group, baseColorName);
}
