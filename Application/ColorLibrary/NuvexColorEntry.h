#pragma once

#include "Components/Base/Utility/ktColor.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class ktNuvexPreset;

/// One colour of the marker-colour library. The colour data (colour,
/// catalogue or custom name, group, base colour, library-wide index, enabled
/// flag) lives in a marker-colour preset; the entry adds the display name.
/// Catalogue colours own a private preset; custom colours share a preset of
/// the process-wide registry, which outlives them and is saved at exit.
/// Threads: the UI thread.
class NuvexColorEntry {
public:
    /// With create and registerPreset: the registry's preset of that name,
    /// made when missing, its group, name and base colour name set. With
    /// create only: a new private preset (name, group). Without create: the
    /// registry's preset of that name when there is one, else none.
    NuvexColorEntry(const ktString::IString& presetName, const ktString::IString& group,
                    const ktString::IString& baseColorName, bool create, bool registerPreset);
    /// Deletes the preset when the entry owns it.
    ~NuvexColorEntry();
    NuvexColorEntry(const NuvexColorEntry&) = delete;
    NuvexColorEntry& operator=(const NuvexColorEntry&) = delete;

    ktNuvexPreset* preset() const { return preset_; }
    bool ownsPreset() const { return ownsPreset_; }

    // The preset's values; without a preset the getters answer empty texts,
    // index 0, disabled and a zero colour, and the setters do nothing.
    ktString::IString presetName() const;
    void setPresetName(const ktString::IString& name);
    ktString::IString group() const;
    void setGroup(const ktString::IString& group);
    ktString::IString baseColorName() const;
    void setBaseColorName(const ktString::IString& name);
    int32_t index() const;
    void setIndex(int32_t index);
    bool isEnabled() const;
    void setEnabled(bool enabled);
    ktColor color() const;
    void setColor(const ktColor& color);
    void colorBytes(uint8_t& red, uint8_t& green, uint8_t& blue, uint8_t& alpha) const;
    void setColorBytes(uint8_t red, uint8_t green, uint8_t blue, uint8_t alpha);

    void setColorName(const ktString::IString& name);
    /// The display name: the own one when set; else, for a colour taken from
    /// another, the name of the active library's entry of the base colour
    /// (followed further as long as those have no own name either); a chain
    /// that comes back to an entry already seen ends with that entry's own
    /// (empty) text.
    ktString::IString colorName() const;

    /// Takes every value of the other entry's preset (colour, group, enabled
    /// flag, index, name, base colour name) and its display name; an entry
    /// without a preset first makes a private one.
    void copyFrom(const NuvexColorEntry& other);

private:
    ktNuvexPreset* preset_ = nullptr;
    ktString::IString colorName_;
    bool ownsPreset_ = false;
};
