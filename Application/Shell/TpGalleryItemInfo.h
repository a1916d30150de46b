#pragma once

#include "Components/Base/OS/ktDateTime.h"
#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// What the gallery knows of one stored work without opening it: the name
/// shown, the two values its service keeps for it, its dates and the size
/// and layer count read from the file.
/// Threads: a value.
struct TpGalleryItemInfo {
    ktString::IString name;
    /// Kept for the service and carried along unchanged.
    int32_t serviceValue1 = 0;
    int32_t serviceValue2 = 0;
    ktDateTime created;
    ktDateTime modified;
    int32_t layers = 0;
    /// Pixels.
    int32_t width = 0;
    int32_t height = 0;
};
