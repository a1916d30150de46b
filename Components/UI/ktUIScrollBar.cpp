/*
 * Drives a scroll bar built from child items: two arrows and a track that holds a thumb between
 * two page areas. Changes of bar length, content length or value mark the layout dirty;
 * visitUpdate then calls refresh, which builds and lays out the parts before they are painted. The
 * thumb position in pixels and the value as a fraction describe the same state, so setValue and
 * setThumbPosition each update both. For mouse events partAt finds the part, and press or the drag
 * branch moves the thumb and emits a signal.
 */
#include "Components/UI/ktUIScrollBar.h"

#include "Components/UI/ktUIGenericLayoutItemRep.h"
#include "Components/UI/ktUIItemFindContext.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIPartPainting.h"
#include "Components/UI/ktUIWheelEvent.h"
#include "Components/UI/ktUIWindow.h"
#include "Components/UI/ktUIWindowHitContext.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

#include <algorithm>

namespace ktUI {

namespace {

bool scrollBarIsDrag(const MouseEvent& event) {
    return event.isDown() && !event.isInitialPress() && !event.isFinalRelease();
}

} // namespace

ScrollBar::ScrollBar(Window* host, const ktString::CString& name, int orientation)
    : WindowLayout(name, orientation), host_(host) {
    setInteractive(true);
}

ScrollBar::~ScrollBar() = default;

void ScrollBar::setLength(int length) {
    length_ = length;
    sizesDirty_ = geometryDirty_ = true;
    if (isHorizontal())
        setSize(length, thickness_);
    else
        setSize(thickness_, length);
}

void ScrollBar::setContentLength(int length) {
    contentLength_ = length;
    sizesDirty_ = geometryDirty_ = true;
}

// From here on computeGeometry keeps this length instead of deriving one from the thumb; it
// decides how far a press on a page area scrolls.
void ScrollBar::setVisibleLength(int length) {
    visibleLength_ = length;
    visibleLengthFixed_ = true;
}

void ScrollBar::setValue(double fraction) {
    geometryDirty_ = true;
    value_ = std::clamp(fraction, 0.0, 1.0);
    // Truncates: 0.5 over a thumb range of 83 gives 41. The range is that of the last layout, so
    // computeGeometry calls setValue again once it has a new one.
    thumbPosition_ = int(value_ * double(thumbMax_ - thumbMin_));
}

void ScrollBar::setThumbPosition(int position) {
    geometryDirty_ = true;
    thumbPosition_ = std::clamp(position, thumbMin_, thumbMax_);
    const int span = thumbMax_ - thumbMin_;
    // The inverse of setValue: 20 in a range of 83 gives about 0.24. The span test keeps a thumb
    // without room from dividing by zero.
    value_ = thumbPosition_ == 0 || span <= 0 ? 0.0 : double(thumbPosition_) / double(span);
}

// Arrows and track change state, while the thumb and its pieces are hidden when disabled.
// computeGeometry calls this on each size pass, so the lengths then replace a state set by the
// caller.
void ScrollBar::setEnabled(bool enabled) {
    enabled_ = enabled;
    auto apply = [enabled](WindowLayoutItem* item) {
        if (!item || !item->rep())
            return;
        if (enabled) {
            if (item->rep()->isDisabled())
                item->rep()->setState(WindowLayoutItemRep::Normal);
        } else {
            item->rep()->setState(WindowLayoutItemRep::Disabled);
        }
    };
    if (arrowsShown_) {
        apply(home_);
        apply(end_);
    }
    apply(track_);
    for (WindowLayoutItem* piece :
         {static_cast<WindowLayoutItem*>(thumb_), thumbBegin_, thumbMiddle_, thumbEnd_})
        if (piece)
            piece->setVisible(enabled);
}

void ScrollBar::ensureBuilt() {
    if (built_)
        return;
    // Marked first: applyLook may reach the part helpers, which build on
    // demand.
    built_ = true;
    build();
    sizesDirty_ = geometryDirty_ = true;
}

void ScrollBar::refresh() {
    ensureBuilt();
    if (geometryDirty_ && isSizeSet()) {
        computeGeometry(sizesDirty_);
        // Cleared after the call because computeGeometry goes through setValue, which marks the
        // geometry dirty again. Until the bar has a size the flags stay set.
        sizesDirty_ = geometryDirty_ = false;
    }
}

void ScrollBar::build() {
    const int o = orientation();
    auto add = [this](WindowLayoutItem* item) {
        if (isHorizontal())
            append(item);
        else
            prepend(item);
        return item;
    };
    home_ = add(new WindowLayoutItem("ScrollBar.home"));
    track_ = static_cast<WindowLayout*>(add(new WindowLayout("ScrollBar.SliderContainer", o)));
    track_->setInteractive(true);
    prePage_ = track_->append(new WindowLayoutItem("ScrollBar.PrePage"));
    thumb_ = static_cast<WindowLayout*>(track_->append(new WindowLayout("ScrollBar.Slider", o)));
    thumb_->setInteractive(true);
    thumbBegin_ = thumb_->append(new WindowLayoutItem("ScrollBar.SliderBegin"));
    thumbMiddle_ = thumb_->append(new WindowLayoutItem("ScrollBar.SliderMiddle"));
    thumbEnd_ = thumb_->append(new WindowLayoutItem("ScrollBar.SliderEnd"));
    // press and setPartState know the thumb only as a whole, so its pieces must not take hits
    // themselves.
    for (WindowLayoutItem* piece : {thumbBegin_, thumbMiddle_, thumbEnd_})
        piece->setInteractive(false);
    nextPage_ = track_->append(new WindowLayoutItem("ScrollBar.NextPage"));
    end_ = add(new WindowLayoutItem("ScrollBar.end"));
    for (WindowLayoutItem* arrow : {home_, end_}) {
        if (arrowsShown_) {
            arrow->setSize(innerThickness_, innerThickness_);
        } else {
            arrow->setSize(0, 0);
            arrow->setVisible(false);
        }
    }
    applyLook();
}

// Does nothing here. build calls it last, when the parts exist, and with built_ already set the
// image and colour setters can be used from it.
void ScrollBar::applyLook() {}

int ScrollBar::trackLength() const {
    if (!track_ || !track_->isSizeSet())
        return 0;
    return int(isHorizontal() ? track_->size().x : track_->size().y);
}

// With sizes set, the track, thumb length and range are computed too; otherwise only the thumb
// position is applied. For length 200, thickness 16, inner thickness 10 and arrows shown, c is 3
// and the track d is 200 - 32 = 168, with both arrows together at its far end. Content of 400
// gives a thumb e of (168 + 3) * 200 / 400 = 85 and a range of 0 to 83.
void ScrollBar::computeGeometry(bool sizes) {
    const int a = thickness_, b = innerThickness_, c = (a - b) / 2, s = capLength_;
    const bool horizontal = isHorizontal();
    if (sizes) {
        setEnabled(contentLength_ > length_);
        const int d = arrowsShown_ ? length_ - 2 * a : length_;
        // Without content the thumb fills the track and cannot move.
        int e = d;
        if (contentLength_ > 0)
            e = arrowsShown_ ? (d + c) * length_ / contentLength_
                             : length_ * length_ / contentLength_;
        // Long content would shrink the thumb to almost nothing: 10000 gives 3 here, raised to the
        // inner thickness of 10.
        e = std::max(e, b);
        if (horizontal) {
            track_->setGeometry(Rectangle(0, 0, d, a));
            if (arrowsShown_) {
                home_->setPosition(d + c, c);
                end_->setPosition(d + a + c, c);
            }
            thumb_->setSize(e, a);
        } else {
            track_->setGeometry(Rectangle(0, length_ - d, a, d));
            if (arrowsShown_) {
                home_->setPosition(c, c + a);
                end_->setPosition(c, c);
            }
            thumb_->setSize(a, e);
        }
        // A thumb longer than the track leaves it no room to move.
        thumbMin_ = 0;
        thumbMax_ = std::max(0, d - e);
        // Applies the kept fraction to the new range, so the bar stays at the same relative place.
        setValue(value_);
        const int along = trackLength();
        if (!visibleLengthFixed_ && along > 0)
            visibleLength_ = e * contentLength_ / along;
    }
    const double tw = track_->size().x, th = track_->size().y;
    const double mw = thumb_->size().x, mh = thumb_->size().y;
    const int p = thumbPosition_;
    if (horizontal) {
        prePage_->setGeometry(Rectangle(0, c, p, b));
        nextPage_->setGeometry(Rectangle(p + mw, c, std::max(0.0, tw - mw - p), b));
        thumb_->setPosition(double(p), double(c));
        thumbBegin_->setGeometry(Rectangle(0, 0, s, b));
        thumbEnd_->setGeometry(Rectangle(mw - s, 0, s, b));
        thumbMiddle_->setGeometry(Rectangle(s, 0, std::max(0.0, mw - 2 * s), b));
    } else {
        // The thumb position counts from the top but y grows upward, so it is turned round: with a
        // track of 168, a thumb of 85 and p of 20, prePage_ starts at y 148, the thumb at 63, and
        // nextPage_ fills 0 to 63.
        prePage_->setGeometry(Rectangle(c, th - p, b, p));
        nextPage_->setGeometry(Rectangle(c, 0, b, std::max(0.0, th - mh - p)));
        thumb_->setPosition(double(c), th - mh - p);
        thumbBegin_->setGeometry(Rectangle(0, mh - s, b, s));
        thumbEnd_->setGeometry(Rectangle(0, 0, b, s));
        thumbMiddle_->setGeometry(Rectangle(0, s, b, std::max(0.0, mh - 2 * s)));
    }
}

void ScrollBar::setItemColors(WindowLayoutItem* item, Color* normal, Color* over, Color* pressed,
                              Color* disabled) {
    if (!item)
        return;
    if (!item->rep())
        item->setRep(new GenericLayoutItemRep(item->name() + "Rep"));
    if (GenericLayoutItemRep* rep = asGenericRep(item->rep()))
        rep->setColors(normal, over, pressed, disabled);
}

void ScrollBar::setItemImages(WindowLayoutItem* item, Image* normal, Image* over, Image* pressed,
                              Image* disabled, bool tiled) {
    if (!item)
        return;
    if (!item->rep()) {
        auto* made = new GenericLayoutItemRep(item->name() + "Rep");
        // Tiling is set only on a representation made here; one that setItemColors made earlier
        // keeps its own image mode, so the order of the setters matters.
        if (tiled)
            made->setImageMode(GenericLayoutItemRep::Tile);
        item->setRep(made);
    }
    if (GenericLayoutItemRep* rep = asGenericRep(item->rep()))
        rep->setImages(normal, over, pressed, disabled);
}

void ScrollBar::setHomeImages(Image* n, Image* o, Image* p, Image* d) {
    ensureBuilt();
    setItemImages(home_, n, o, p, d, false);
}

void ScrollBar::setEndImages(Image* n, Image* o, Image* p, Image* d) {
    ensureBuilt();
    setItemImages(end_, n, o, p, d, false);
}

void ScrollBar::setThumbBeginImages(Image* n, Image* o, Image* p, Image* d) {
    ensureBuilt();
    setItemImages(thumbBegin_, n, o, p, d, false);
}

void ScrollBar::setThumbEndImages(Image* n, Image* o, Image* p, Image* d) {
    ensureBuilt();
    setItemImages(thumbEnd_, n, o, p, d, false);
}

void ScrollBar::setTrackImages(Image* n, Image* o, Image* p, Image* d) {
    ensureBuilt();
    setItemImages(track_, n, o, p, d, true);
}

void ScrollBar::setThumbMiddleImages(Image* n, Image* o, Image* p, Image* d) {
    ensureBuilt();
    setItemImages(thumbMiddle_, n, o, p, d, true);
}

void ScrollBar::setTrackColors(Color* n, Color* o, Color* p, Color* d) {
    ensureBuilt();
    setItemColors(track_, n, o, p, d);
}

// While the button is held, the tracked part keeps the events wherever the pointer goes. Otherwise
// the window's hit counts only if it lies in this bar's own tree.
WindowLayoutItem* ScrollBar::partAt(MouseEvent& event) {
    if (scrollBarIsDrag(event))
        return tracked_;
    if (!host_)
        return nullptr;
    WindowLayoutItem* hit = host_->itemAt(event.position());
    if (!hit)
        return nullptr;
    ItemFinder finder;
    return findItem(finder, this, hit) ? hit : nullptr;
}

// The thumb and page areas take presses even without a representation; other parts need one that
// is not disabled.
bool ScrollBar::isActive(WindowLayoutItem* part) const {
    if (!part)
        return false;
    if (part == thumb_ || part == prePage_ || part == nextPage_)
        return true;
    return part->rep() && !part->rep()->isDisabled();
}

void ScrollBar::setPartState(WindowLayoutItem* part, int state) {
    if (part == thumb_) {
        for (WindowLayoutItem* piece : {thumbBegin_, thumbMiddle_, thumbEnd_})
            if (piece->rep())
                piece->rep()->setState(state);
        return;
    }
    if (isActive(part) && part->rep())
        part->rep()->setState(state);
}

bool ScrollBar::onMouse(MouseEvent& event) {
    // A thumb drag ends with the release wherever the pointer is, so that
    // a release beside the bar does not leave the bar dragging.
    if (event.isFinalRelease() && draggingThumb_) {
        draggingThumb_ = false;
        thumbReleased.emit(this);
    }
    WindowLayoutItem* part = partAt(event);
    if (!part && !tracked_)
        return false;
    if (tracked_ && tracked_ != part) {
        setPartState(tracked_, WindowLayoutItemRep::Normal);
        tracked_ = nullptr;
    }
    if (!part)
        return true;
    tracked_ = part;
    if (scrollBarIsDrag(event)) {
        if (part == thumb_ && draggingThumb_) {
            // Measured from the press, not from the last move, so overshoot past an end does not
            // add up: pressed at x 50 with the thumb at 20, a pointer at 90 gives 60. Vertical
            // bars flip the sign because y grows upward.
            const int along = isHorizontal() ? int(event.position().x - dragStartPointer_)
                                             : -int(event.position().y - dragStartPointer_);
            setThumbPosition(dragStartPosition_ + along);
            thumbDragged.emit(this, value_);
        }
    } else if (event.isDown()) {
        press(part, event);
    } else if (event.isFinalRelease()) {
        // The drag, if any, ended above.
    } else if (isActive(part)) {
        setPartState(part, WindowLayoutItemRep::Over);
    }
    return true;
}

void ScrollBar::press(WindowLayoutItem* part, const MouseEvent& event) {
    // A disabled bar has nothing to scroll.
    if (!isActive(part) || !enabled_)
        return;
    setPartState(part, WindowLayoutItemRep::Pressed);
    const int t = trackLength();
    const int p = thumbPosition_;
    // Turns content pixels into track pixels: on a track of 168 with content of 400, a step of 42
    // moves the thumb 17. setThumbPosition clamps at both ends, so the branches need no test.
    auto moved = [this, t](int contentPixels) {
        return contentLength_ > 0 ? t * contentPixels / contentLength_ : 0;
    };
    if (part == home_) {
        setThumbPosition(p - moved(lineStep_));
        homePressed.emit(this, value_);
    } else if (part == end_) {
        setThumbPosition(p + moved(lineStep_));
        endPressed.emit(this, value_);
    } else if (part == prePage_) {
        setThumbPosition(p - moved(visibleLength_));
        prevPagePressed.emit(this, value_);
    } else if (part == nextPage_) {
        setThumbPosition(p + moved(visibleLength_));
        nextPagePressed.emit(this, value_);
    } else if (part == thumb_) {
        dragStartPosition_ = p;
        dragStartPointer_ = int(isHorizontal() ? event.position().x : event.position().y);
        draggingThumb_ = true;
        thumbPressed.emit(this);
    }
}

bool ScrollBar::onWheel(WheelEvent& event) {
    if (contentLength_ > 0) {
        const int t = trackLength();
        // A positive delta scrolls toward the start, 2.5 content pixels per unit: a delta of 20 is
        // 50 content pixels, or 21 on a track of 168 with content of 400.
        setThumbPosition(int(thumbPosition_ - (event.delta() * 2.5) * t / double(contentLength_)));
    }
    wheelScrolled.emit(this, value_);
    return true;
}

// draggingThumb_ is kept, so a final release that arrives later still emits thumbReleased.
bool ScrollBar::onLeave() {
    if (!tracked_)
        return false;
    setPartState(tracked_, WindowLayoutItemRep::Normal);
    tracked_ = nullptr;
    return true;
}

void ScrollBar::paintOne(WindowUpdateContext& context, WindowLayoutItem* part) {
    // paintPart reads the rectangle from the last path entry, so the part has to be on the path
    // while it paints.
    context.path.pushBack(part);
    paintPart(context, part, host_ ? host_->scaleFactor() : 1.0f);
    context.path.popBack();
}

bool ScrollBar::visitUpdate(WindowUpdateContext& context) {
    refresh();
    context.path.pushBack(this);
    paintPart(context, this, host_ ? host_->scaleFactor() : 1.0f);
    if (arrowsShown_) {
        paintOne(context, home_);
        paintOne(context, end_);
    }
    paintOne(context, track_);
    // The path must hold a part's parents for its position to come out in window coordinates.
    // Parents paint first and children over them; the page areas are not painted. The three pops
    // below match bar, track and thumb.
    context.path.pushBack(track_);
    paintOne(context, thumb_);
    context.path.pushBack(thumb_);
    paintOne(context, thumbBegin_);
    paintOne(context, thumbMiddle_);
    paintOne(context, thumbEnd_);
    context.path.popBack();
    context.path.popBack();
    context.path.popBack();
    return true;
}

} // namespace ktUI
