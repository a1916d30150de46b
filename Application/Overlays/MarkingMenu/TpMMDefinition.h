#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <vector>

/// What one lagoon marking menu holds: its name ("MM0" ... "MM6"), its
/// title, the four overlay images of its lagoon hot spot (normal, disabled,
/// rolled over, pressed) and its eight command ids in the reading order
/// north-west, north, north-east, west, east, south-west, south,
/// south-east. A definition still named "MM: no name" counts as undefined.
/// A plain value; UI thread only.
class TpMMDefinition {
public:
    TpMMDefinition();
    virtual ~TpMMDefinition() = default;
    TpMMDefinition(const TpMMDefinition&) = default;
    TpMMDefinition& operator=(const TpMMDefinition&) = default;

    void setName(const ktString::IString& value) { name = value; }
    void setTooltip(const ktString::IString& value) { tooltip = value; }
    void setOverlayImages(const ktString::IString& normal, const ktString::IString& disabled,
                          const ktString::IString& rolledOver, const ktString::IString& pressed);
    void setCommands(int32_t id1, int32_t id2, int32_t id3, int32_t id4, int32_t id5, int32_t id6,
                     int32_t id7, int32_t id8);
    bool isDefined() const;

    ktString::IString name;
    ktString::IString tooltip;
    std::vector<ktString::IString> overlayImages;
    std::vector<int32_t> commands;
};
