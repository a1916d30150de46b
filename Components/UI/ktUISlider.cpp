/*
 * Draws a line with a mark on it and converts between an integer value and the mark's offset along
 * that line. setRange and setValue only raise the dirty flag; refresh clears it and has placeMark
 * turn the value into margins. Pointer events go the other way: partAt picks the part, track
 * updates the hover and press look, and valueAt reads a number that goes back through setValue and
 * refresh. That reading needs the origin recorded by visitUpdate and a line with a size and a
 * position, so until an update walk has run a gesture cannot change the value.
 */
#include "Components/UI/ktUISlider.h"

#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIGenericLayoutItemRep.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIImageDrawing.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIPartPainting.h"
#include "Components/UI/ktUIWindowHitContext.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

#include <algorithm>

namespace ktUI {

namespace {

int sliderTrunc(double v) {
    return static_cast<int>(v);
}

// Rounds halves up for arguments from zero up: 4.5 becomes 5, where sliderTrunc gives 4.
int sliderRound(double v) {
    return static_cast<int>(v + 0.5);
}

// A drag: a button held through an event that neither began nor ended the
// gesture.
bool sliderIsDrag(const MouseEvent& event) {
    return event.isDown() && !event.isInitialPress() && !event.isFinalRelease();
}

} // namespace

Slider::Slider(const ktString::CString& name, int orientation) : WindowLayout(name, orientation) {
    // These arguments equal the member defaults, so setRange sees no change and leaves the dirty
    // flag alone; it is raised by hand below so that the first refresh is not skipped.
    setRange(0, 100, 1);
    dirty_ = true;
    setInteractive(true);
}

Slider::~Slider() = default;

void Slider::setRange(int a, int b, int step) {
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (lo != minimum_ || hi != maximum_ || step != step_)
        dirty_ = true;
    minimum_ = lo;
    maximum_ = hi;
    step_ = step;
}

void Slider::setValue(int value) {
    // The raw argument is compared, before snapping: with a step of 10 and a value of 50,
    // setValue(57) gets past this test, ends at 50 again and still leaves the slider dirty.
    if (value == value_)
        return;
    dirty_ = true;
    // The remainder keeps the sign of the value, so snapping goes toward
    // zero. A step of 0 would divide by zero: no snapping then.
    if (step_ != 0)
        value -= value % step_;
    // Clamping comes last, so the range wins over the step: in 5..95 with step 10, 98 becomes 90,
    // but 3 snaps to 0 and is raised to 5. std::clamp needs its bounds in order, which setRange
    // ensures.
    value_ = std::clamp(value, minimum_, maximum_);
}

WindowLayout* Slider::lineItem() {
    if (!line_)
        line_ = createLine();
    return line_;
}

WindowLayoutItem* Slider::markItem() {
    if (!mark_) {
        // createMark appends to line_ directly, so the line has to exist first.
        lineItem();
        mark_ = createMark();
    }
    return mark_;
}

WindowLayout* Slider::createLine() {
    auto* line = new WindowLayout("uibase.slider.line", orientation());
    append(line);
    line->setInteractive(true);
    line->setRep(new WindowLayoutItemRep("uibase.slider.lineRep"));
    return line;
}

WindowLayoutItem* Slider::createMark() {
    auto* mark = new WindowLayoutItem("uibase.slider.mark");
    line_->append(mark);
    mark->setRep(new GenericLayoutItemRep("uibase.slider.markRep"));
    return mark;
}

void Slider::setLineColor(Color* color) {
    lineItem()->rep()->setColor(color);
}

void Slider::setMarkColors(Color* normal, Color* over, Color* pressedColor, Color* disabled) {
    if (GenericLayoutItemRep* rep = asGenericRep(markItem()->rep()))
        rep->setColors(normal, over, pressedColor, disabled);
}

void Slider::setMarkImages(Image* normal, Image* over, Image* pressedImage, Image* disabled) {
    if (GenericLayoutItemRep* rep = asGenericRep(markItem()->rep()))
        rep->setImages(normal, over, pressedImage, disabled);
}

void Slider::setMarkImages(::ilImage* normal, ::ilImage* over, ::ilImage* pressedImage,
                           ::ilImage* disabled) {
    if (GenericLayoutItemRep* rep = asGenericRep(markItem()->rep()))
        rep->setIlImages(normal, over, pressedImage, disabled);
}

void Slider::setDisabled(bool disabled) {
    if (WindowLayoutItemRep* own = rep())
        own->setDisabled(disabled);
    lineItem()->rep()->setDisabled(disabled);
    markItem()->rep()->setDisabled(disabled);
}

bool Slider::isEnabled() const {
    // The mark answers for the whole slider, since setDisabled sets it along with the rest. A
    // slider whose mark is not made yet counts as enabled.
    return !mark_ || !mark_->rep() || !mark_->rep()->isDisabled();
}

void Slider::applyDefaultLook() {
    setLineColor(new Color(200, 240, 250, 255));
    setMarkColors(new Color(100, 200, 200, 255), new Color(150, 230, 230, 255),
                  new Color(120, 220, 220, 255), new Color(180, 220, 220, 255));
    layoutParts();
}

void Slider::layoutParts() {
    // Raised first so that the refresh at the end cannot return early: a new size moves the mark
    // even when the value stays the same.
    dirty_ = true;
    WindowLayout* line = lineItem();
    WindowLayoutItem* mark = markItem();
    double w = 0.0, h = 0.0;
    if (getSize(w, h)) {
        if (isHorizontal()) {
            // One margin is truncated and the other takes what is left, so an odd height still
            // adds up: h = 25 gives 4 and 5, which with the line's 16 make 25.
            const int below = sliderTrunc((h - 16.0) / 2.0);
            const int above = sliderRound(h - below - 16.0);
            // Margins run left, top, right, bottom.
            line->setMargins(1, below, 1, above);
            line->setSize(w - 2.0, 16.0);
        } else {
            const int left = sliderTrunc((w - 16.0) / 2.0);
            const int right = sliderRound(w - left - 16.0);
            line->setMargins(left, 1, right, 1);
            line->setSize(16.0, h - 2.0);
        }
    }
    if (isHorizontal())
        mark->setSize(8, 12);
    else
        mark->setSize(12, 8);
    refresh();
}

void Slider::refresh() {
    if (!dirty_)
        return;
    dirty_ = false;
    placeMark();
}

// The distance the mark's start can move: a line of 208 with a mark of 8 gives 200. Missing parts
// or an unsized line give 0, and a mark longer than its line gives zero or less, so callers must
// test for n > 0 before dividing.
int Slider::travel() const {
    if (!line_ || !mark_ || !line_->isSizeSet())
        return 0;
    const double along = isHorizontal() ? line_->size().x : line_->size().y;
    const double markAlong = isHorizontal() ? mark_->size().x : mark_->size().y;
    return sliderRound(along - markAlong);
}

void Slider::placeMark() {
    if (!line_ || !mark_ || !line_->isSizeSet())
        return;
    const int n = travel();
    // An empty range or no travel keeps the mark at the line's start.
    int pos = 0;
    // The inverse of valueAt: in the range 0..100 with a travel of 200, the value 50 puts the mark
    // at 50 * 200 / 100 = 100.
    if (n > 0 && maximum_ > minimum_)
        pos = sliderRound(double(value_ - minimum_) * n / double(maximum_ - minimum_));
    int l, t, r, b;
    mark_->getMargins(l, t, r, b);
    const ktLinear::Pair2d lineSize = line_->size();
    const ktLinear::Pair2d markSize = mark_->size();
    if (isHorizontal())
        mark_->setMargins(pos, t, r, sliderRound((lineSize.y - markSize.y) / 2.0));
    else
        mark_->setMargins(sliderRound((lineSize.x - markSize.x) / 2.0), t, r, pos);
    // valueAt refuses to answer while the line has no position, so arrange has to follow this.
    line_->unsetPosition();
    mark_->unsetPosition();
    arrange();
}

bool Slider::toLocal(ktLinear::Point2d& point) const {
    if (!originKnown_)
        return false;
    point.x -= origin_.x;
    point.y -= origin_.y;
    return true;
}

bool Slider::valueAt(const MouseEvent& event, int& value) const {
    if (!originKnown_ || !isPositionSet() || !line_ || !line_->isPositionSet() ||
        !line_->isSizeSet())
        return false;
    const int n = travel();
    if (n <= 0 || maximum_ == minimum_)
        return false;
    const double x =
        roundToInt(event.position().x - origin_.x - position().x - line_->position().x);
    const double y =
        roundToInt(event.position().y - origin_.y - position().y - line_->position().y);
    const double c = isHorizontal() ? x : y;
    const double markAlong = isHorizontal() ? mark_->size().x : mark_->size().y;
    // Half the mark's length comes off so that its middle lands under the pointer: with a mark of
    // 8, a travel of 200 and the range 0..100, a pointer 104 into the line gives (104 - 4) * 100 /
    // 200 = 50. A pointer beyond the ends gives a number outside the range, which setValue clamps.
    value = minimum_ + sliderRound((c - sliderTrunc(markAlong / 2.0)) * (maximum_ - minimum_) / n);
    return true;
}

WindowLayoutItem* Slider::partAt(MouseEvent& event) {
    // A drag skips the hit test and stays with the tracked part, so the mark goes on following a
    // pointer that has slipped off it.
    if (sliderIsDrag(event))
        return tracked_;
    ktLinear::Point2d point = event.position();
    if (!toLocal(point))
        return tracked_;
    kt::RefPtr<WindowHitContext> context(
        new WindowHitContext(nullptr, roundToInt(point.x), roundToInt(point.y)));
    visit(*context);
    return context->hitItem;
}

// Returns whether the event concerns this slider, which decides if onMouse goes on. A null part
// ends the tracking: the first such call returns true while letting go of the old part, and later
// ones return false.
bool Slider::track(WindowLayoutItem* part, bool buttonHeld) {
    if (tracked_) {
        if (tracked_ == part) {
            // Hovering the mark and then pressing it shows the press.
            if (part == mark_)
                setMarkState(buttonHeld ? WindowLayoutItemRep::Pressed : WindowLayoutItemRep::Over);
            return true;
        }
        if (tracked_ == mark_)
            setMarkState(WindowLayoutItemRep::Normal);
    }
    if (part) {
        if (part != this && part != line_ && part != mark_)
            return false;
        tracked_ = part;
        if (part == mark_)
            setMarkState(buttonHeld ? WindowLayoutItemRep::Pressed : WindowLayoutItemRep::Over);
        return true;
    }
    if (!tracked_)
        return false;
    tracked_ = nullptr;
    return true;
}

void Slider::setMarkState(int state) {
    // A disabled mark ignores state changes, so hovering and pressing do not replace its disabled
    // state.
    if (!mark_ || !mark_->rep() || mark_->rep()->isDisabled())
        return;
    mark_->rep()->setState(state);
}

bool Slider::onMouse(MouseEvent& event) {
    WindowLayoutItem* part = partAt(event);
    if (!track(part, event.isDown()))
        return false;
    if (event.isInitialPress()) {
        pressed.emit(this, true);
        // A press beside the line does not move the mark at once, but the drag that follows does,
        // because the drag test below does not look at this flag.
        pressOnLine_ = part != nullptr && part == line_;
    }
    if (event.isFinalRelease()) {
        pressed.emit(this, false);
    } else if ((event.isInitialPress() && pressOnLine_) || sliderIsDrag(event)) {
        int v = 0;
        if (valueAt(event, v)) {
            const int before = value_;
            setValue(v);
            refresh();
            // Compared after snapping and clamping, so a drag that stays within one step emits
            // nothing.
            if (value_ != before)
                valueChanged.emit(this, value_);
        }
    }
    return true;
}

bool Slider::visitUpdate(WindowUpdateContext& context) {
    // Taken before the slider itself is pushed, so it is the origin of the frame the slider lies
    // in; valueAt therefore still subtracts the slider's own position.
    originKnown_ = pathFrameOrigin(context.path, origin_);
    context.path.pushBack(this);
    paintPart(context, this);
    if (line_) {
        context.path.pushBack(line_);
        paintPart(context, line_);
        if (mark_) {
            context.path.pushBack(mark_);
            paintPart(context, mark_);
            context.path.popBack();
        }
        context.path.popBack();
    }
    context.path.popBack();
    return true;
}

void Slider::paintPart(WindowUpdateContext& context, WindowLayoutItem* part) {
    // The line without an image is drawn as a thin bar across its middle.
    if (part == line_ && part->rep() && !part->rep()->image()) {
        Rectangle r;
        if (pathItemRect(context.path, r)) {
            // Centres a bar 2 thick across the line: in a height of 16 it starts (16 - 2) / 2 = 7
            // from the rectangle's edge.
            const Rectangle bar =
                isHorizontal() ? Rectangle(r.x(), r.y() + (r.height() - 2.0) / 2.0, r.width(), 2.0)
                               : Rectangle(r.x() + (r.width() - 2.0) / 2.0, r.y(), 2.0, r.height());
            ktUI::paintPart(context, part, 1.0f, &bar);
            return;
        }
    }
    ktUI::paintPart(context, part, 1.0f);
}

} // namespace ktUI
