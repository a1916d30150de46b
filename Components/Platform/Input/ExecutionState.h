#pragma once

#include "Components/Platform/Base/Base.h"

/// Keeping the display awake while the user works with a pen, which the
/// screen saver does not see as activity.
/// Threads: any.

using EXECUTION_STATE = DWORD;
inline constexpr EXECUTION_STATE ES_SYSTEM_REQUIRED = 0x00000001;
inline constexpr EXECUTION_STATE ES_DISPLAY_REQUIRED = 0x00000002;
inline constexpr EXECUTION_STATE ES_CONTINUOUS = 0x80000000;

/// With ES_DISPLAY_REQUIRED the X screen saver's timer starts again
/// (headless: nothing). Answers the state set before with ES_CONTINUOUS
/// (ES_CONTINUOUS alone at first).
EXECUTION_STATE SetThreadExecutionState(EXECUTION_STATE state);
