#pragma once

#include "Application/Panes/TpPaneGenericItemRep.h"

/// The look of one brush icon: four state pictures named like pane
/// pictures, but read through the brush preset icon manager (the user's
/// icons, texture icons and the installed icon folder) instead of the
/// program's pack. A state's picture is read the first time the icon is
/// drawn in that state and kept until the look is reset.
/// Threads: UI thread only.
class TpBrushItemImageRep : public TpPaneGenericItemRep {
public:
    explicit TpBrushItemImageRep(const ktString::CString& name);
    ~TpBrushItemImageRep() override;

    /// Reads the state's icon when it has a name and none is held; then the
    /// current state's picture, or the normal one when that state has none.
    ktUI::Image* imageForState(int state) override;
};
