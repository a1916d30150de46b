#pragma once

#include "Components/UI/ktUIWindowLayout.h"

/// The layer pane's title bar, by which the pane is dragged: its picture
/// is made of a left cap, a tiled middle and a right cap, normal and
/// highlighted.
/// Threads: UI thread only.
class TpLayerPaneTitleLayout : public ktUI::WindowLayout {
public:
    TpLayerPaneTitleLayout(const ktString::CString& name, int width, int height);
    ~TpLayerPaneTitleLayout() override;

    /// Gives the title, once, the look that builds its pictures.
    void installRep();
    bool isRepInstalled() const { return repInstalled_; }

private:
    bool repInstalled_ = false;
};
