#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktPersistentData.h"

#include <cstdint>

/// A named colour of the marker-colour library, tied to a colour group, to
/// the catalogue colour it was made from, to a command id and to an enabled
/// flag. The presets live in `nuvexPresetRegistry`, known by their registry
/// key; the application reads them from "nuvexPresets.xml" at start-up and
/// writes them back at shutdown.
/// Threads: the UI thread.
class ktNuvexPreset : public ktPersistentData {
public:
    /// Colour (0, 0, 0, 0), empty texts, command id 0, enabled.
    explicit ktNuvexPreset(const ktString::IString& name);
    ktNuvexPreset(const ktString::IString& name, const ktString::IString& group);
    ~ktNuvexPreset() override;

    /// Does nothing.
    void resetToDefault() override;

    const ktColor& color() const { return color_; }
    void setColor(const ktColor& color) { color_ = color; }
    /// Each component times 255 plus 0.5, truncated.
    void colorBytes(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) const;
    /// Each byte divided by 255, snapped as a colour.
    void setColorBytes(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);
    void setColorFloats(float red, float green, float blue, float alpha);

    const ktString::IString& group() const { return group_; }
    void setGroup(const ktString::IString& group) { group_ = group; }
    const ktString::IString& baseColorName() const { return baseColorName_; }
    void setBaseColorName(const ktString::IString& name) { baseColorName_ = name; }
    int32_t cmdId() const { return cmdId_; }
    void setCmdId(int32_t id) { cmdId_ = id; }
    bool enabled() const { return enabled_; }
    void setEnabled(bool enabled) { enabled_ = enabled; }

    /// Copies the colour, the group and the enabled flag.
    void assignColor(const ktNuvexPreset& other);
    /// `assignColor`, then the command id, the name and the base colour name.
    void assign(const ktNuvexPreset& other);

private:
    ktColor color_;
    ktString::IString group_;
    ktString::IString baseColorName_;
    int32_t cmdId_ = 0;
    bool enabled_ = true;
};

/// The process-wide presets by name (case-sensitive); made on first use,
/// destroyed at exit.
ktPersistentDataMap& nuvexPresetRegistry();

bool nuvexPresetExists(const ktString::IString& name);
ktNuvexPreset* findNuvexPreset(const ktString::IString& name);
/// The preset of that name, made (with the name and group) when the registry
/// has none; in every case its group, name and base colour name are then set
/// to the given texts.
ktNuvexPreset* findOrCreateNuvexPreset(const ktString::IString& name,
                                       const ktString::IString& group,
                                       const ktString::IString& baseColorName);
/// The same in a registry of the caller's.
ktNuvexPreset* findOrCreateNuvexPresetIn(ktPersistentDataMap& registry,
                                         const ktString::IString& name,
                                         const ktString::IString& group,
                                         const ktString::IString& baseColorName);
