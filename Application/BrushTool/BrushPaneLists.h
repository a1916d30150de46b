#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <vector>

/// One brush button of the brush pane: the preset's id, display name and
/// icon file names. The fourth icon name is always empty.
struct BrushPaneEntry {
    int32_t id = 0;
    ktString::IString name;
    ktString::IString normalIcon;
    ktString::IString hoverIcon;
    ktString::IString pressedIcon;
    ktString::IString fourthIcon;
};

/// One brush set of the pane: its position in the library, its display
/// name and its brushes in order.
struct BrushPaneGroup {
    int32_t index = 0;
    ktString::IString name;
    std::vector<BrushPaneEntry> entries;
};

/// The plain records the brush pane shows, read from the installed preset
/// source: one entry per brush, one record per set, and the quick group's
/// ids as last read (so the pane's row does not move until it asks again).
/// Without a preset source there are no sets and no quick ids.
///
/// The one instance is made on first use and lives until exit.
/// Threads: UI thread.
class BrushPaneLists {
public:
    static BrushPaneLists& instance();

    /// The entry of the id (an unknown id gets the source's answers for
    /// unknown ids); true.
    bool fillEntry(int32_t id, BrushPaneEntry& entry) const;
    /// Appends one record per set, in library order, to `groups` (which is
    /// not cleared); true.
    bool fillGroups(std::vector<BrushPaneGroup>& groups) const;
    /// Reads the quick group's ids again.
    void refreshQuickIds();
    /// With `refresh`, `refreshQuickIds` first; read the ids afterwards.
    BrushPaneLists& quickIds(bool refresh);
    const std::vector<int32_t>& quickIdList() const { return quickIds_; }

private:
    BrushPaneLists();
    std::vector<int32_t> quickIds_;
};
