/*
 * Sets up a horizontal layout and adds no further behaviour.
 */
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryLayout.h"

TpBrushLibraryLayout::TpBrushLibraryLayout() : ktUI::WindowLayout("", Horizontal) {}

TpBrushLibraryLayout::~TpBrushLibraryLayout() = default;
