#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/UI/ktUIPanelWindow.h"
#include "Components/UI/ktUIRectangle.h"

class TpPaneController;
class TpPaneImage;

namespace ktUI {
class Color;
class Cursor;
class DockAttribute;
class Image;
class MouseEvent;
class WheelEvent;
class WindowLayout;
class WindowLayoutItem;
class WindowUpdateContext;
} // namespace ktUI

/// A floating pane beside the canvas: a panel with rounded corners, a close
/// button, grips by which it is dragged (and docked to the main window's
/// edges), pointer tracking over its items and the drawing of its items
/// into its image. Docked, a pane turns grey with its docked corners square
/// and hides its close button until the pointer rests on a grip; floating,
/// it shows its own colour, four rounded corners and its close button.
///
/// Subclasses build their layouts in their initialization (setting their
/// colour before the base's) and answer the hooks: which items are grips,
/// where the pane goes by default, its saved place and its dock side.
/// A pane belongs to one controller, which alone moves it, and is made and
/// destroyed by the pane manager. Coordinates are the toolkit's (y up).
/// Threads: UI thread only.
class TpPane : public ktUI::PanelWindow {
public:
    TpPane();
    ~TpPane() override;

    /// The docked grey.
    static constexpr int kDockedGrey = 198;
    /// The radius of a floating pane's corners.
    static constexpr int kCornerRadius = 8;

    // The window's hooks.
    void visitUpdate(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item) override;
    void didRealize(ktUI::Window* window) override;
    void initialize() override;
    bool onMouse(ktUI::MouseEvent& event) override;
    bool onWheel(ktUI::WheelEvent& event) override;
    bool onEnter() override;
    bool onLeave() override;
    bool updateCursor() override;

    // The pane's own hooks, refined by subclasses.
    /// Invalidates the item's rectangle (the whole pane when wholePane or
    /// when the item is not found), updating at once when asked.
    virtual void invalidateItem(ktUI::WindowLayoutItem* item, bool updateNow, bool wholePane);
    virtual void invalidateRect(const ktUI::Rectangle& rectangle, bool updateNow);
    /// Puts the pane at its saved place (or its default position) and docks
    /// it to the main window on its dock side (1..255); false, changing
    /// nothing, while the pane's window is not created.
    virtual bool placePane();
    /// Nothing here: a subclass paints behind the root's items.
    virtual void drawLayoutBackground(ktUI::WindowUpdateContext& context,
                                      ktUI::WindowLayout* layout, TpPaneImage* image);
    /// Makes the pane image on first use, binds it to the walk's target, then
    /// drawLayoutBackground.
    virtual void prepareLayoutImage(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout);
    /// The item's origin in pane coordinates from the walk's path; false at
    /// the root.
    virtual bool itemOrigin(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item,
                            ktLinear::Point2d& origin);
    /// The parts of the item (item coordinates) the walk repaints; false
    /// when none.
    virtual bool itemDirtyRects(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item,
                                ktDynArrayOf<ktUI::Rectangle>& rects);
    virtual bool trackItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item);
    virtual void updateHoverItem(ktUI::MouseEvent& event);
    virtual bool dragPane(ktUI::MouseEvent& event);
    virtual bool pressCloseButton(ktUI::MouseEvent& event);
    virtual bool enterItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item);
    virtual bool leaveItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item);
    virtual bool updateItemRepState(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item,
                                    bool entering);
    virtual bool updateCloseButton(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item,
                                   bool entering);
    virtual bool highlightDragHandle(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item,
                                     bool entering);
    /// False: the base pane has no grips.
    virtual bool isDragHandle(ktUI::WindowLayoutItem* item);
    /// False: a subclass that paints a layout itself answers true.
    virtual bool drawLayout(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout);
    /// False: a subclass that handled the dock change itself answers true.
    virtual bool handleDockChange(ktUI::DockAttribute* attribute, bool docked);
    /// Resets every look of the tree so the next update reads its pictures
    /// at the new resolution.
    virtual bool onScaleChanged(ktUI::Window* window, float scale);
    virtual bool interceptMouse(ktUI::MouseEvent& event);
    /// pressCloseButton: the close button acts on the press.
    virtual bool onPress(ktUI::MouseEvent& event);
    virtual bool onDoublePress(ktUI::MouseEvent& event);
    virtual bool onRelease(ktUI::MouseEvent& event);
    virtual bool onMove(ktUI::MouseEvent& event, bool dragging);
    virtual bool onPaneWheel(ktUI::WheelEvent& event);
    /// (0, 0), true.
    virtual bool defaultPosition(ktLinear::Point2d& position);
    /// False: no saved place.
    virtual bool savedGeometry(ktUI::Rectangle& geometry);
    /// 0: not docked.
    virtual int dockSide();

    /// Paints the item's dirty parts at its place; false when none.
    bool drawItemDirtyParts(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item);
    /// The reaction to the pane's docking to (or undocking from) a window.
    void onDockChanged(ktUI::DockAttribute* attribute, bool docked);
    void scaleDidChange(ktUI::Window* window, float scale);

    void setController(TpPaneController* controller) { controller_ = controller; }
    TpPaneController* controller() const { return controller_; }
    /// Replaces the background colour (null allowed); set it before the
    /// pane opens.
    void setColor(ktUI::Color* color);
    ktUI::Color* color() const { return color_.get(); }
    void setCursor(ktUI::Cursor* cursor) { cursor_ = cursor; }
    ktUI::Cursor* cursor() const { return cursor_; }
    void setHoverWhileDragging(bool on) { hoverWhileDragging_ = on; }
    void beginRepositioning() { repositioning_ = true; }
    void endRepositioning() { repositioning_ = false; }
    bool isRepositioning() const { return repositioning_; }
    /// The side bits by which the pane is docked to the window; 0 when not.
    int dockSideTo(ktUI::Window* window) const;
    /// The scale factor is 2 (within 0.001).
    bool isDoubleResolution() const;

    ktUI::WindowLayoutItem* closeButton() const { return closeButton_.get(); }
    ktUI::WindowLayoutItem* hoverItem() const { return hoverItem_; }
    TpPaneImage* paneImage() const { return paneImage_.get(); }
    const ktLinear::Point2d& pressScreen() const { return pressScreen_; }
    const ktLinear::Point2d& dragAnchor() const { return dragAnchor_; }

private:
    bool isDocked() const;
    void setCloseButtonVisible(bool visible, bool& changed);

    kt::RefPtr<TpPaneImage> paneImage_;
    TpPaneController* controller_ = nullptr;
    ktUI::WindowLayoutItem* hoverItem_ = nullptr;
    kt::RefPtr<ktUI::WindowLayoutItem> closeButton_;
    ktLinear::Point2d dragAnchor_{0.0, 0.0};
    ktLinear::Point2d pressLocal_{0.0, 0.0};
    ktLinear::Point2d pressScreen_{0.0, 0.0};
    kt::RefPtr<ktUI::Color> color_;
    ktUI::Cursor* cursor_ = nullptr;
    bool hoverWhileDragging_ = false;
    bool repositioning_ = false;
    bool savedDeferredDispatch_ = true;
};

/// The item's rectangle in the window's coordinates; false (rectangle
/// untouched) when the item is not in the window's tree.
bool findItemRect(ktUI::Window* window, ktUI::WindowLayoutItem* item, ktUI::Rectangle& rect);
/// rectB receives b's rectangle; overlap the intersection of a's and b's
/// rectangles in b's coordinates. False when either is missing or they do
/// not meet.
bool findItemOverlap(ktUI::Window* window, ktUI::WindowLayoutItem* a, ktUI::WindowLayoutItem* b,
                     ktUI::Rectangle& rectB, ktUI::Rectangle& overlap);
/// The first item of the name in the pane, with its rectangle; null when
/// there is none.
ktUI::WindowLayoutItem* findNamedItemRect(TpPane* pane, const ktString::CString& name,
                                          ktUI::Rectangle& rect);
/// Resets every look of the tree (hidden items included), so each reads its
/// pictures and colours again at the next update.
void resetItemReps(ktUI::WindowLayoutItem* item);
/// Forgets the places (and, for layouts, the sizes) of the tree so the next
/// layout update measures and places it afresh. A kept item forgets only
/// its place; items inside a kept item are left alone.
void uninitPosAndSize(ktUI::WindowLayoutItem* item,
                      const ktDynArrayOf<ktUI::WindowLayoutItem*>& keep);
/// Reads the four named pictures into the holders, as images of scale 1.
void loadImageSet(const ktString::IString names[4], kt::RefPtr<ktUI::Image> images[4]);
