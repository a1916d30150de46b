#pragma once

#include "Application/Panes/TpPane.h"

#include <memory>

class TpLayerNameEdit;
class TpLayerPaneController;
class TpLayerPaneFooterLayout;
class TpLayerPaneTitleLayout;
class TpLayersLayout;
class TpPaneScrollBar;

namespace ktUI {
class Cursor;
class ResizeBar;
class ScrollBar;
class Timer;
} // namespace ktUI

/// The floating pane that lists the layers of the open document: from the
/// top a title bar, the footer with the layer buttons and the blend-mode
/// selector, the rows with a scroll bar at their right, and a resize bar
/// along the bottom. 169 wide; as high as its rows (at most six at first)
/// plus 99 of chrome. It grows and shrinks at its bottom edge, its top
/// staying where it is. Made by the pane manager, driven by the layer pane
/// controller. Coordinates are the toolkit's (y up).
/// Threads: UI thread only.
class TpLayerPane : public TpPane {
public:
    TpLayerPane();
    ~TpLayerPane() override;

    void visitUpdate(ktUI::WindowUpdateContext& context, ktUI::WindowLayoutItem* item) override;
    bool onGeometryChanged(ktUI::Window* window) override;
    void initialize() override;
    bool enterItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) override;
    bool leaveItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) override;
    bool isDragHandle(ktUI::WindowLayoutItem* item) override;
    bool onPress(ktUI::MouseEvent& event) override;
    bool onRelease(ktUI::MouseEvent& event) override;
    /// During a row drag with the program's drag cursor, that cursor again.
    bool updateCursor() override;
    bool onMove(ktUI::MouseEvent& event, bool dragging) override;
    bool onPaneWheel(ktUI::WheelEvent& event) override;
    bool defaultPosition(ktLinear::Point2d& position) override;
    /// Layouts draw their own look too (the title, the rows' pictures, the
    /// slider's track): through the pane's item drawing.
    bool drawLayout(ktUI::WindowUpdateContext& context, ktUI::WindowLayout* layout) override;
    void invalidateItem(ktUI::WindowLayoutItem* item, bool updateNow, bool wholePane) override;

    TpLayerPaneController* controller();
    /// Brings the rows in line with the stack and the pane's size and
    /// place in line with the rows.
    void rebuild(bool force, bool resetToTop);
    static int rowWidth();
    static int rowHeight();
    int chromeHeight() const;
    int listHeightFor(int paneHeight) const { return paneHeight - chromeHeight(); }
    void scrollToFraction(double fraction);
    void syncScrollBar();
    void relayout();
    bool rowScreenPosition(int32_t position, int& x, int& y);
    bool isClippedInList(ktUI::WindowLayoutItem* item);
    /// The pointer's height on the hovered slider, 0 at its bottom to 1 at
    /// its top, shown on the current row at once; -1 without a slider under
    /// the pointer or without a current row.
    float sliderFraction(const ktLinear::Point2d& pointer);
    int rowCentreY(ktUI::WindowLayoutItem* row);
    /// The pointer's offset from the row's upper-left corner, measured
    /// downward as images are.
    ktLinear::Point2d dragHotSpot(const ktLinear::Point2d& pointer, ktUI::WindowLayoutItem* row);
    void onAutoScrollTimer(ktUI::Timer* timer);
    void onReorderTimer(ktUI::Timer* timer);

    bool isOpacityDragging() const { return opacityDragging_; }
    bool isRowDragging() const { return rowDragging_; }
    /// The position a dragged row would move to; -1 when none.
    static int32_t dropTarget();
    /// A dragged row scrolls the list toward its top or its bottom.
    static bool isAutoScrolling();
    ktUI::Timer* autoScrollTimer() const { return autoScrollTimer_.get(); }
    ktUI::Timer* reorderTimer() const { return reorderTimer_.get(); }

    TpLayersLayout* layerList() const { return layerList_; }
    /// The in-place rename of a row's layer.
    TpLayerNameEdit* nameEdit() const { return nameEdit_.get(); }
    TpLayerPaneFooterLayout* footer() const { return footer_; }
    TpLayerPaneTitleLayout* title() const { return title_; }
    TpPaneScrollBar* scrollBar() const { return scrollBar_; }
    ktUI::ResizeBar* resizeBar() const { return resizeBar_; }
    bool isInitialized() const { return initialized_; }

private:
    void onResized(int newHeight);
    void onResizeStarted() {}
    void onResizeEnded();
    void onScrollHome(ktUI::ScrollBar*, double);
    void onScrollEnd(ktUI::ScrollBar*, double);
    void onScrollValue(ktUI::ScrollBar*, double value);

    bool initialized_ = false;
    bool firstUpdateDone_ = false;
    bool rowsRefreshed_ = false;
    TpLayerPaneTitleLayout* title_ = nullptr;
    TpLayerPaneFooterLayout* footer_ = nullptr;
    ktUI::WindowLayout* listContainer_ = nullptr;
    TpLayersLayout* layerList_ = nullptr;
    TpPaneScrollBar* scrollBar_ = nullptr;
    ktUI::ResizeBar* resizeBar_ = nullptr;
    ktUI::WindowLayoutItem* pressed_ = nullptr;
    kt::RefPtr<ktUI::Timer> autoScrollTimer_;
    kt::RefPtr<ktUI::Timer> reorderTimer_;
    kt::RefPtr<ktUI::Cursor> previewCursor_;
    bool opacityDragging_ = false;
    bool rowDragging_ = false;
    /// The program's drag cursor shows for the row drag under way.
    bool dragCursorShown_ = false;
    std::unique_ptr<TpLayerNameEdit> nameEdit_;
};
