/*
 * Names the layout and makes it vertical, adding no other behaviour.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushPaletteLayout.h"

TpBrushPaletteLayout::TpBrushPaletteLayout() : ktUI::WindowLayout("BrushPane.Pallatte", Vertical) {}

TpBrushPaletteLayout::~TpBrushPaletteLayout() = default;
