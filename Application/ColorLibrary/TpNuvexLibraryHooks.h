#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class ktColor;

/// The calls of the marker-colour library into subsystems built above it or
/// beside it: the tool manager, the brush presets and the resource texts.
/// The program fills the entries at start-up; an empty entry takes the case
/// of an absent subsystem (no tool switch, no flood-fill brush, the resource
/// manager's texts).
/// Threads: filled and read on the UI thread.
struct TpNuvexLibraryHooks {
    /// Makes the tool of that id current (0 brush, 6 flood fill, 7 fill all).
    void (*setCurrentTool)(int32_t toolId) = nullptr;
    /// Whether the current brush preset is the flood-fill pseudo-brush.
    bool (*isFloodFillBrush)() = nullptr;
    /// Whether the current brush preset is the fill-all pseudo-brush.
    bool (*isFloodFillAllBrush)() = nullptr;
    /// The brush's colour now; false when there is no brush to ask.
    bool (*brushColor)(ktColor& color) = nullptr;
    /// The text of a DATA resource of the program; empty when missing.
    ktString::IString (*loadResourceText)(const ktString::IString& name) = nullptr;
};

TpNuvexLibraryHooks& nuvexLibraryHooks();
