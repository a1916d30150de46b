#pragma once

#include "Components/UI/ktUIWindowLayout.h"

/// A plain layout: the column of the brush pane's quick-access side: title, palette and resize bar.
/// Threads: UI thread only.
class TpBrushPaletteLayout : public ktUI::WindowLayout {
public:
    TpBrushPaletteLayout();
    ~TpBrushPaletteLayout() override;
};
