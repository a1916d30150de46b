#pragma once

#include "Application/Presets/TpBrushPreset.h"
#include "Components/Base/Utility/ktRefPtr.h"

#include <cstdint>
#include <vector>

/// A named, ordered group of presets, shown to the user as a brush set. A
/// group holds one reference to each member; a preset may be a member of
/// several groups. Groups are found by `name` without regard to case;
/// `displayName` is what the user sees (the name when empty).
///
/// Owned by the library. Threads: UI thread.
class TpBrushPresetGroup {
public:
    TpBrushPresetGroup();
    ~TpBrushPresetGroup();
    TpBrushPresetGroup(const TpBrushPresetGroup&) = delete;
    TpBrushPresetGroup& operator=(const TpBrushPresetGroup&) = delete;

    int32_t count() const { return static_cast<int32_t>(presets_.size()); }
    /// The member at pos (0 <= pos < count), held for the caller.
    kt::RefPtr<TpBrushPreset> presetAt(int32_t pos) const { return presets_[pos]; }
    /// The member at pos without a reference; valid while the group holds
    /// it.
    TpBrushPreset* memberAt(int32_t pos) const { return presets_[pos].get(); }

    /// Appends the preset; its default set takes the current set's
    /// `cmdId`, so both sets name the same preset. Nothing for null.
    void append(TpBrushPreset* preset);
    /// Inserts before pos (0 <= pos <= count); the sets are not touched.
    void insertAt(int32_t pos, TpBrushPreset* preset);
    /// Removes the first member whose id is `id`; false when none is.
    bool removeById(int32_t id);
    /// False when pos is outside 0 .. count-1.
    bool removeAt(int32_t pos);
    /// The position of the first member with the id, or -1.
    int32_t indexOfId(int32_t id) const;
    /// Moves the member at `from` to `to`, the members between shifting one
    /// place towards `from`. Nothing when the two are equal or either is
    /// outside 0 .. count-1.
    void moveWithin(int32_t from, int32_t to);
    /// Holding exactly `maxCount` presets; a group holding more (as a file
    /// can give) is not full.
    bool isFull() const { return count() == maxCount; }

    /// `displayName` when set; else, for a name "Preset <n>...", the
    /// localised "Preset %d" with n; else the localised name.
    ktString::IString displayName() const;
    void setDisplayName(const ktString::IString& text) { displayNameText = text; }

    /// The `group` element with its members.
    bool writeXml(ktXML::XMLWriter& writer) const;

    ktString::IString name;
    ktString::IString displayNameText;
    int32_t maxCount = 36;
    bool collapsed = false;
    bool acceptsDrop = true;
    bool allowsDragOut = true;

private:
    std::vector<kt::RefPtr<TpBrushPreset>> presets_;
};
