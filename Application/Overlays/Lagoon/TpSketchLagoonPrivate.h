#pragma once

#include "Application/Overlays/MarkingMenu/TpMMDefinition.h"

#include <cstdint>

/// The marking menu a lagoon hot spot (0-6) stands for: the saved
/// definition, or the factory menu of that index when the saved definitions
/// lack it or it names no picture, as the menus themselves fall back.
TpMMDefinition lagoonMenuDefinition(int32_t index);
