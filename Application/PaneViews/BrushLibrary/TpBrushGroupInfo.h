#pragma once

#include "Application/PaneViews/BrushLibrary/TpBrushItemInfo.h"

/// One group of the brush library as the brush pane hands it to the
/// library list: the group's index in the library, its name and its brushes
/// in library order.
struct TpBrushGroupInfo {
    int32_t groupIndex = -1;
    ktString::IString name;
    TpBrushItemInfoList brushes;
};

template <> struct ktIsBitwiseRelocatable<TpBrushGroupInfo> : std::true_type {};

using TpBrushGroupInfoList = ktDynArrayOf<TpBrushGroupInfo>;
