/*
 * Sets up a named horizontal layout and adds nothing else.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushMainLayout.h"

TpBrushMainLayout::TpBrushMainLayout() : ktUI::WindowLayout("BrushPane.Main", Horizontal) {}

TpBrushMainLayout::~TpBrushMainLayout() = default;
