#pragma once

#include "Components/UI/ktUIWindowLayout.h"

/// A plain layout: the row that holds the quick-access side and the library side of the brush pane.
/// Threads: UI thread only.
class TpBrushMainLayout : public ktUI::WindowLayout {
public:
    TpBrushMainLayout();
    ~TpBrushMainLayout() override;
};
