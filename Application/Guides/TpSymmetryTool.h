#pragma once

#include "Application/Guides/GuideFrame.h"
#include "Application/Guides/IGuideHandleHost.h"
#include "Application/Guides/TpGuidePainter.h"

#include "Application/Tools/TpTool.h"

#include "Components/PaintCore/Memory/ilImageRef.h"

#include <memory>

class TpSketchToolManager;
class TpSymmetryCloseManipulator;
struct TpPenEvent;
namespace ktRTB {
class Connection;
}

/// The symmetry guide, tool 15 ("SymmetryTool"): while symmetric drawing
/// is on it shows, over the canvas, the centre line each symmetry flag
/// mirrors strokes across (symmetry X the vertical one, symmetry Y the
/// horizontal one) as white lines with black dots, and a close handle in
/// the lower right corner of the canvas window that switches symmetric
/// drawing off. It does not bend strokes and is never the shown snap
/// guide; it is shown by activating it beside the drawing tool. The axes
/// dim while the pen draws and hide while the view is panned, zoomed or
/// turned.
///
/// The axes are painted by the paint core (with the symmetry flags off, so
/// the axes themselves are never mirrored) into one image of the window's
/// size, kept with its stack between showings.
/// Ownership: the tool manager. Threads: UI thread.
class TpSymmetryTool : public TpTool, public IGuideHandleHost {
public:
    static constexpr int kId = 15;

    explicit TpSymmetryTool(TpSketchToolManager* manager);
    ~TpSymmetryTool() override;

    bool activate() override;
    bool deactivate() override;
    int id() const override { return kId; }
    const char* name() const override { return "SymmetryTool"; }

    using TpTool::refresh;
    /// Shows or hides the axes (the close handle stays).
    void setAxesVisible(bool visible);
    /// Paints the axes of the flags as they are now, or hides the guide
    /// when both are off; `redraw` refreshes the view after.
    void refresh(bool redraw);
    /// A press not kept by a snap guide: true when it closed symmetric
    /// drawing on the handle; otherwise the axes dim and the press goes on.
    bool penDown(const TpPenEvent& event);
    bool penDrag(const TpPenEvent& event);

    const GuideFrame& frame() const override { return frame_; }
    void viewSize(int& width, int& height) const override;

    ilImage* axesImage() const { return axes_.get(); }
    TpSymmetryCloseManipulator* closeHandle() const { return close_.get(); }

private:
    /// Takes the axes and handle away; `tellPanes` redraws the view and
    /// shows the tool off in the tool panes.
    void hide(bool tellPanes);
    void paintAxes();
    void placeCloseHandle();
    void setAxesOpacity(float opacity);
    void onPenUp(const TpPenEvent& event);
    void onHover(const TpPenEvent& event);
    void onViewResized();
    void onViewChanged();

    GuideFrame frame_;
    TpGuidePainter painter_;
    ilImageRef axes_;
    std::unique_ptr<TpSymmetryCloseManipulator> close_;
    ktRTB::Connection* penUpConnection_ = nullptr;
    ktRTB::Connection* hoverConnection_ = nullptr;
    ktRTB::Connection* resizedConnection_ = nullptr;
    ktRTB::Connection* viewChangedConnection_ = nullptr;
    /// Set while a pan or zoom of the view hides the axes; they are drawn
    /// again when it ends.
    bool hiddenForNavigation_ = false;
};
