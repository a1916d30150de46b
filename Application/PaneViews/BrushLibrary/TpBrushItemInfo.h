#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktStringContainers.h"

#include <cstdint>

/// One brush icon as the brush pane hands it to its layouts: the preset's
/// command id, its display name and the icon names of the four looks
/// (normal, rolled over, pressed, disabled); an empty name is no picture.
struct TpBrushItemInfo {
    int32_t presetId = -1;
    ktString::IString label;
    ktString::IString imageNames[4];
};

template <> struct ktIsBitwiseRelocatable<TpBrushItemInfo> : std::true_type {};

using TpBrushItemInfoList = ktDynArrayOf<TpBrushItemInfo>;
