#pragma once

#include "Application/Guides/GuideFrame.h"
#include "Application/Guides/TpSnapTool.h"

#include "Application/Tools/TpTool.h"

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <memory>

class EventCompressHelper;
class TpDrawImage;
class IRulerManipulator;
class TpSketchToolManager;
namespace ktRTB {
class Connection;
}

/// What every snap guide shares: it is a tool of the manager that is shown
/// by activating it while the drawing tool stays current; it sees pen
/// presses and drags before the drawing tool (through an event compressor
/// of 0.01 s that hands a handle at most the newest drag per tick), hears
/// the manager's pen-up, hover and view-resized signals while shown, and
/// routes them to its handles: a press on a handle grabs it (a second grab
/// within 0.4 s is a double tap), a press elsewhere dims the guide and
/// hides its handles and read-out until the pen comes up, and goes on to
/// the drawing tool.
///
/// Handles are counted in y-down view pixels of the guide's frame; the
/// frame's height is the canvas window's.
///
/// Ownership: the tool manager owns the guide; the guide owns its handles
/// while shown. Threads: UI thread.
class TpGuideTool : public TpTool, public TpSnapTool {
public:
    explicit TpGuideTool(TpSketchToolManager* manager);
    ~TpGuideTool() override;

    bool penDown(const TpPenEvent& event) override;
    bool penDrag(const TpPenEvent& event) override;

    /// The handle index grabbed now, `handleCount()` for none.
    int activeHandle() const { return active_; }
    bool isDrawing() const { return drawing_; }
    bool isManipulating() const { return manipulating_; }
    const GuideFrame& guideFrame() const { return frame_; }

    virtual int handleCount() const = 0;
    virtual IRulerManipulator* handleAt(int index) const = 0;

    /// The read-out's label (null before the first show).
    ilImage* labelImage() const { return label_.get(); }
    /// The read-out's overlay corner (y up).
    void labelPosition(int& x, int& y) const;
    /// Shows or hides the read-out (view navigation, drawing).
    virtual void setReadoutVisible(bool visible);
    /// Writes the read-out again (after the view moved) while shown.
    virtual void updateReadout() = 0;

protected:
    // The guide's own drawing: the dimmed form while the user draws, the
    // read-out, the guide picture's opacity, a full redraw after a size
    // change.
    virtual void enterDrawingMode() = 0;
    virtual void leaveDrawingMode() = 0;
    virtual void setGuideOpacity(float opacity) = 0;
    virtual void onViewResized() = 0;
    /// A handle began or ended a drag: the guide draws its cheaper form
    /// while manipulating and redraws fully at the end.
    virtual void redrawAfterManipulation() = 0;

    /// Records the start of a drag (paint pending flushed, the paint
    /// manager told the view is navigating) and its end.
    void beginManipulationCommon();
    void endManipulationCommon();
    /// Ends a running proxy and redraws the canvas view.
    static void refreshView();
    /// The canvas window's size (0 x 0 without a view); renews the frame.
    void readViewSize(int& width, int& height);

    /// Renders the read-out's text into the label, which is made once wide
    /// enough for `sizing`, and places it centred 20 pixels above the
    /// window's bottom edge; a label already shown moves there.
    void drawLabel(const ktString::IString& text, const ktString::IString& sizing);
    /// Adds the label's overlay at its place; removes it.
    void addLabelOverlay(bool immediate);
    void removeLabelOverlay();

    /// Connects the pen-up, hover and view-resized signals unless connected.
    void connectShownSignals();
    /// Leaves a drag or drawing in progress, drops a pending coalesced drag
    /// and disconnects the shown-time signals.
    void leaveShownState();

    GuideFrame frame_;
    /// The rounded pen pixel of the last grab (guide frame).
    int grabX_ = 0, grabY_ = 0;
    int active_ = 0;
    bool consumed_ = false;
    bool drawing_ = false;
    bool manipulating_ = false;

private:
    ilImageRef label_;
    TpDrawImage* labelDraw_ = nullptr;
    int labelX_ = 0, labelY_ = 0;

    void onCompressedDown(const TpPenEvent& event);
    void onCompressedDrag(const TpPenEvent& event);
    void onCompressedUp(const TpPenEvent& event);
    void onPenUp(const TpPenEvent& event);
    void onHover(const TpPenEvent& event);
    void onViewResizedSignal();
    void makeCompressor();
    bool isPanZoomCurrent() const;

    std::unique_ptr<EventCompressHelper> compressor_;
    ktRTB::Connection* penUpConnection_ = nullptr;
    ktRTB::Connection* hoverConnection_ = nullptr;
    ktRTB::Connection* resizedConnection_ = nullptr;
};
