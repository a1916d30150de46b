#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/UI/ktUIWindowLayout.h"

namespace ktUI {

class Color;
class Image;
class MouseEvent;
class WheelEvent;
class Window;

/// A scroll bar drawn by the toolkit: two optional arrow boxes, a track
/// holding the page regions before and after the thumb, and a thumb made of
/// a begin cap, a tiled middle and an end cap. The parts are built on the
/// first refresh (every update walk refreshes first); `applyLook` is where
/// a subclass gives them their images.
///
/// The position is a fraction (`value`, 0..1) and, equivalently, the
/// thumb's offset from the track's start (its left end, or its top end in
/// a vertical bar). Pointer gestures move the thumb and emit the signal of
/// the part used, with the new fraction; setValue and setThumbPosition
/// emit nothing. A bar whose content is not longer than itself is
/// disabled: its thumb is hidden, its arrows and track show the disabled
/// state, and presses do nothing. An empty content length gives a
/// track-long thumb that does not move.
/// Threads: UI thread only.
class ScrollBar : public WindowLayout {
public:
    ScrollBar(Window* host, const ktString::CString& name, int orientation);
    ~ScrollBar() override;

    ktRTB::SignalOf<ScrollBar*, double> endPressed;
    ktRTB::SignalOf<ScrollBar*, double> homePressed;
    ktRTB::SignalOf<ScrollBar*, double> nextPagePressed;
    ktRTB::SignalOf<ScrollBar*, double> prevPagePressed;
    ktRTB::SignalOf<ScrollBar*, double> wheelScrolled;
    ktRTB::SignalOf<ScrollBar*> thumbPressed;
    ktRTB::SignalOf<ScrollBar*, double> thumbDragged;
    ktRTB::SignalOf<ScrollBar*> thumbReleased;

    /// These take effect when the parts are built, so they are set before
    /// the first refresh.
    void setArrowsShown(bool shown) { arrowsShown_ = shown; }
    void setThickness(int thickness) { thickness_ = thickness; }
    void setInnerThickness(int thickness) { innerThickness_ = thickness; }
    void setCapLength(int length) { capLength_ = length; }

    /// Also sizes the bar: (thickness, n) vertical, (n, thickness)
    /// horizontal.
    void setLength(int length);
    void setContentLength(int length);
    void setLineStep(int step) { lineStep_ = step; }
    /// Fixes the content pixels a page press moves.
    void setVisibleLength(int length);
    void setValue(double fraction);
    void setThumbPosition(int position);

    double value() const { return value_; }
    int thumbPosition() const { return thumbPosition_; }
    void thumbRange(int& minimum, int& maximum) const {
        minimum = thumbMin_;
        maximum = thumbMax_;
    }
    int length() const { return length_; }
    int contentLength() const { return contentLength_; }
    int lineStep() const { return lineStep_; }
    int visibleLength() const { return visibleLength_; }
    bool isDraggingThumb() const { return draggingThumb_; }
    bool isEnabled() const { return enabled_; }
    bool areArrowsShown() const { return arrowsShown_; }

    /// Arrows and track to the normal or disabled state; the thumb shown or
    /// hidden.
    void setEnabled(bool enabled);

    /// Builds the parts on first use and recomputes what changed.
    virtual void refresh();

    /// The parts, built by the first refresh (null before).
    WindowLayoutItem* homeArrow() const { return home_; }
    WindowLayoutItem* endArrow() const { return end_; }
    WindowLayout* track() const { return track_; }
    WindowLayoutItem* pageBefore() const { return prePage_; }
    WindowLayout* thumb() const { return thumb_; }
    WindowLayoutItem* pageAfter() const { return nextPage_; }
    WindowLayoutItem* thumbBegin() const { return thumbBegin_; }
    WindowLayoutItem* thumbMiddle() const { return thumbMiddle_; }
    WindowLayoutItem* thumbEnd() const { return thumbEnd_; }

    /// Give an item a generic representation named after it with "Rep"
    /// appended when it has none, then its state colours or images (tiled
    /// when asked: only a representation made here takes the tiling).
    static void setItemColors(WindowLayoutItem* item, Color* normal, Color* over, Color* pressed,
                              Color* disabled);
    static void setItemImages(WindowLayoutItem* item, Image* normal, Image* over, Image* pressed,
                              Image* disabled, bool tiled);
    void setHomeImages(Image* normal, Image* over, Image* pressed, Image* disabled);
    void setEndImages(Image* normal, Image* over, Image* pressed, Image* disabled);
    void setThumbBeginImages(Image* normal, Image* over, Image* pressed, Image* disabled);
    void setThumbEndImages(Image* normal, Image* over, Image* pressed, Image* disabled);
    void setTrackImages(Image* normal, Image* over, Image* pressed, Image* disabled);
    void setThumbMiddleImages(Image* normal, Image* over, Image* pressed, Image* disabled);
    void setTrackColors(Color* normal, Color* over, Color* pressed, Color* disabled);

    bool visitUpdate(WindowUpdateContext& context) override;
    bool onMouse(MouseEvent& event) override;
    bool onWheel(WheelEvent& event) override;
    bool onLeave() override;

protected:
    virtual void build();
    /// Nothing here: subclasses install their looks.
    virtual void applyLook();

private:
    void ensureBuilt();
    void computeGeometry(bool sizes);
    int trackLength() const;
    WindowLayoutItem* partAt(MouseEvent& event);
    bool isActive(WindowLayoutItem* part) const;
    void setPartState(WindowLayoutItem* part, int state);
    void press(WindowLayoutItem* part, const MouseEvent& event);
    void paintOne(WindowUpdateContext& context, WindowLayoutItem* part);

    Window* host_;
    bool arrowsShown_ = false;
    int thickness_ = 16;
    int innerThickness_ = 14;
    int capLength_ = 5;
    double value_ = 0.0;
    int thumbPosition_ = 0;
    int thumbMin_ = 0;
    int thumbMax_ = 0;
    int length_ = 0;
    int contentLength_ = 0;
    int lineStep_ = 1;
    int visibleLength_ = 0;
    bool visibleLengthFixed_ = false;
    bool draggingThumb_ = false;
    bool enabled_ = true;
    WindowLayoutItem* tracked_ = nullptr;
    WindowLayoutItem* home_ = nullptr;
    WindowLayoutItem* end_ = nullptr;
    WindowLayout* track_ = nullptr;
    WindowLayoutItem* prePage_ = nullptr;
    WindowLayout* thumb_ = nullptr;
    WindowLayoutItem* nextPage_ = nullptr;
    WindowLayoutItem* thumbBegin_ = nullptr;
    WindowLayoutItem* thumbEnd_ = nullptr;
    WindowLayoutItem* thumbMiddle_ = nullptr;
    bool built_ = false;
    bool sizesDirty_ = false;
    bool geometryDirty_ = false;
    int dragStartPointer_ = 0;
    int dragStartPosition_ = 0;
};

} // namespace ktUI
