#pragma once

#include "Application/Panes/TpPane.h"
#include "Components/Base/Utility/ktString.h"

class TpToolPaneController;

/// The floating strip of tool buttons: a grip at each end, then one 40 x 44
/// button per entry of the tool button table with thin separators between
/// the groups. Docks to the top or bottom edge of the main window, where
/// its grips and background take the edge's look and its close button
/// hides. Button looks carry the button state: 0 normal, 1 under the
/// pointer, 2 selected, 3 disabled.
/// Threads: UI thread only.
class TpToolPane : public TpPane {
public:
    TpToolPane();
    ~TpToolPane() override;

    void initialize() override;
    void didRealize(ktUI::Window* window) override;
    bool onGeometryChanged(ktUI::Window* window) override;
    bool trackItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) override;
    bool leaveItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) override;
    bool isDragHandle(ktUI::WindowLayoutItem* item) override;
    bool drawLayout(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout) override;
    /// The background picture of the dock state tiled between the grips.
    void drawLayoutBackground(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout,
                              TpPaneImage* image) override;
    bool handleDockChange(ktUI::DockAttribute* attribute, bool docked) override;
    bool onPress(ktUI::MouseEvent& event) override;
    bool onDoublePress(ktUI::MouseEvent& event) override;
    bool defaultPosition(ktLinear::Point2d& position) override;
    int dockSide() override;

    /// Nothing for a momentary button; else selected (state 2) or not.
    void setToolSelected(int buttonId, bool selected);
    /// Only for a disableable button.
    void setToolEnabled(int buttonId, bool enabled);
    /// The button item of the id; null when none.
    ktUI::WindowLayoutItem* findButton(int buttonId);
    TpToolPaneController* controller();

    enum DockState { Floating, DockedTop, DockedBottom };
    DockState dockState() const { return dockState_; }
    const ktString::IString& backgroundImage() const { return backgroundImage_; }
    ktUI::WindowLayoutItem* leftGrip() const { return leftGrip_; }
    ktUI::WindowLayout* rightGrip() const { return rightGrip_; }

private:
    bool pressTool(ktUI::WindowLayoutItem* item);
    bool hoverTool(ktUI::WindowLayoutItem* item);
    void applyDockLook(DockState state);

    ktUI::WindowLayoutItem* pressedTool_ = nullptr;
    ktUI::WindowLayoutItem* hoveredTool_ = nullptr;
    ktUI::WindowLayout* rightGrip_ = nullptr;
    ktUI::WindowLayoutItem* leftGrip_ = nullptr;
    ktString::IString backgroundImage_;
    DockState dockState_ = Floating;
};

/// The button id of an item of the tool pane (its look's id); -1 for none.
int toolButtonIdOf(ktUI::WindowLayoutItem* item);
