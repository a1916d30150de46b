#pragma once

#include "Application/Overlays/MarkingMenu/TpLagoonMarkingMenuMgr.h"

/// The program's factory menus (tools and views, brushes, colours, edit,
/// files and two of interface controls), with the user's own menus kept in
/// the marking-menu file.
class TpLagoonMarkingMenuMgrAtlas : public TpLagoonMarkingMenuMgr {
public:
    void defaultCommands(int32_t index, int32_t ids[8]) const override;
    bool keepsUserMenus() const override { return true; }
};
