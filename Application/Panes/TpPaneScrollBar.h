#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/UI/ktUIScrollBar.h"

/// The toolkit's scroll bar with the panes' pictures: every part gets a
/// pane look with four named state pictures, and the bar updates with the
/// pack's picture scale set for the resolution of the window showing it.
/// Threads: UI thread only.
class TpPaneScrollBar : public ktUI::ScrollBar {
public:
    /// Orientation 0 horizontal, 1 vertical.
    TpPaneScrollBar(ktUI::Window* host, const ktString::CString& name, int orientation);
    ~TpPaneScrollBar() override;

    bool visitUpdate(ktUI::WindowUpdateContext& context) override;

    void setBackgroundImageNames(const ktString::IString names[4]);
    void setHomeImageNames(const ktString::IString names[4]);
    void setEndImageNames(const ktString::IString names[4]);
    void setTrackImageNames(const ktString::IString names[4]);
    void setThumbBeginImageNames(const ktString::IString names[4]);
    void setThumbMiddleImageNames(const ktString::IString names[4]);
    void setThumbEndImageNames(const ktString::IString names[4]);

protected:
    void applyLook() override;

private:
    ktUI::Window* host_;
    int orientation_;
};

/// Gives the item a pane look named after it with "Rep" appended when its
/// look is not one (tiled when asked), then the four names (normal, over,
/// pressed, disabled). A pane look already there keeps its tiling.
void setItemImageNames(ktUI::WindowLayoutItem* item, const ktString::IString names[4], bool tiled);
