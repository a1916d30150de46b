#pragma once

#include "Components/Platform/Base/Base.h"

/// Wires the floating brush palette into the program when the palette
/// interface is on: "DisplayEditors" for the brushes shows and hides it,
/// start-up shows it again when "Brush Palette Visible" is set, a brush
/// change marks the new brush in it, and `getBrushPaletteController`
/// answers its controller once it is made. Called once at start-up, after
/// the brush pane. Without the palette interface nothing changes and the
/// palette controller stays null.
void installBrushPalette();
/// Closes the palette window before the main window goes.
void closeBrushPalette();
/// The brush palette's window while it shows, else null.
HWND brushPaletteWindow();
