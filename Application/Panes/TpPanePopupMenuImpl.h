#pragma once

#include "Application/Panes/TpPane.h"

class TpPanePopupMenu;

namespace ktUI {
class Timer;
}

/// The window of a pane popup menu: a square-cornered pane of the menu's
/// rows inside a border, built when it first opens. Rows follow the pointer
/// while a button is held; losing activation hides the window on the next
/// turn of the loop.
class TpPanePopupMenuImpl : public TpPane {
public:
    TpPanePopupMenuImpl(TpPanePopupMenu* menu, ktUI::Window* owner);
    ~TpPanePopupMenuImpl() override;

    void showAt(int x, int y);

    void activated(bool active) override;
    void initialize() override;
    bool enterItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) override;
    bool leaveItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) override;
    bool drawLayout(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout) override;
    bool onPress(ktUI::MouseEvent& event) override;
    bool onRelease(ktUI::MouseEvent& event) override;
    bool onMove(ktUI::MouseEvent& event, bool dragging) override;
    bool defaultPosition(ktLinear::Point2d& position) override;
    bool onLeave() override;

    void onRowHighlighted(int id);
    void onRowLeft(int id);
    void onRowChosen(int id);
    void hideNow(ktUI::Timer* timer);

    ktUI::WindowLayout* list() const { return list_; }

private:
    void buildList();
    void setRowState(ktUI::WindowLayoutItem* row, int state, bool& changed);

    TpPanePopupMenu* menu_;
    ktUI::WindowLayout* container_ = nullptr;
    ktUI::WindowLayout* list_ = nullptr;
    ktUI::Window* menuOwner_;
    int x_ = 0;
    int y_ = 0;
    kt::RefPtr<ktUI::Timer> hideTimer_;
};
