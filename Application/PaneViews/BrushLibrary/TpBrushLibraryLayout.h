#pragma once

#include "Components/UI/ktUIWindowLayout.h"

/// A plain layout: the library side of the brush pane: the preview and the list of groups.
/// Threads: UI thread only.
class TpBrushLibraryLayout : public ktUI::WindowLayout {
public:
    TpBrushLibraryLayout();
    ~TpBrushLibraryLayout() override;
};
