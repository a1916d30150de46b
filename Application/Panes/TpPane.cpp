/*
 * Runs a pane window that floats or docks: it styles the corners and colour, follows the item
 * under the pointer, moves the pane by its drag handle and puts it in place. A mouse event enters
 * at onMouse(), which updates hoverItem_ first and then offers the event to dragPane(),
 * interceptMouse() and the press, release or move handler. That order matters, because dragging
 * and the close button both go by hoverItem_ and not by the event's position. initialize()
 * connects the dock and scale signals, which later restyle the pane and reset its looks.
 */
#include "Application/Panes/TpPane.h"

#include "Application/Panes/PaneImagesPrivate.h"
#include "Application/Panes/TpPaneController.h"
#include "Application/Panes/TpPaneImage.h"
#include "Application/Panes/TpPaneItemImageRep.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUICursor.h"
#include "Components/UI/ktUIDockAttribute.h"
#include "Components/UI/ktUIFactory.h"
#include "Components/UI/ktUIImage.h"
#include "Components/UI/ktUIItemFindContext.h"
#include "Components/UI/ktUIMouseEvent.h"
#include "Components/UI/ktUIRootWindowLayout.h"
#include "Components/UI/ktUIWindowCustomVisitContext.h"
#include "Components/UI/ktUIWindowDockTargets.h"
#include "Components/UI/ktUIWindowLayout.h"
#include "Components/UI/ktUIWindowLayoutItem.h"
#include "Components/UI/ktUIWindowLayoutItemRep.h"
#include "Components/UI/ktUIWindowPosDockAlg.h"
#include "Components/UI/ktUIWindowStyle.h"
#include "Components/UI/ktUIWindowUpdateContext.h"

namespace {

constexpr int kArrowCursor = 0;
constexpr int kPointHandCursor = 3;
// Steps smaller than this count as no move, which absorbs rounding in the coordinate differences.
constexpr double kNoMove = 1e-12;

// Both left corners come before both right ones, top before bottom; the dock cases rely on this
// order.
void setRadii(ktUI::WindowStyle* style, int topLeft, int bottomLeft, int topRight,
              int bottomRight) {
    style->topLeftRadius = topLeft;
    style->bottomLeftRadius = bottomLeft;
    style->topRightRadius = topRight;
    style->bottomRightRadius = bottomRight;
}

// Two null colours are equal, a null and a set one are not. The components are compared last, so
// separate objects with the same four numbers still match.
bool sameColor(ktUI::Color* a, ktUI::Color* b) {
    if (a == b)
        return true;
    if (!a || !b)
        return false;
    if (a->values() == b->values())
        return true;
    int ca[4], cb[4];
    a->components(ca);
    b->components(cb);
    return ca[0] == cb[0] && ca[1] == cb[1] && ca[2] == cb[2] && ca[3] == cb[3];
}

// One colour shared by all callers; the static reference keeps the returned pointer valid.
ktUI::Color* dockedGrey() {
    static kt::RefPtr<ktUI::Color> grey(
        new ktUI::Color(TpPane::kDockedGrey, TpPane::kDockedGrey, TpPane::kDockedGrey, 255));
    return grey.get();
}

bool isZero(double v) {
    return v > -kNoMove && v < kNoMove;
}

/// Resets the look of every item it reaches.
class ItemRepResetContext : public ktUI::IWindowCustomVisitContext {
public:
    ItemRepResetContext() : ktUI::IWindowCustomVisitContext("com.trel.klv.itemRepResetContext") {}
    ~ItemRepResetContext() override = default;
    void visitItem(ktUI::WindowLayoutItem* item) override {
        if (item->rep())
            item->rep()->reset();
    }
};

/// Forgets places and sizes, sparing what lies inside the kept items.
class PosAndSizeUninitContext : public ktUI::IWindowCustomVisitContext {
public:
    explicit PosAndSizeUninitContext(const ktDynArrayOf<ktUI::WindowLayoutItem*>& keep)
        : ktUI::IWindowCustomVisitContext("com.trel.klv.Uninit"), keep_(keep) {}
    ~PosAndSizeUninitContext() override = default;
    void visitItem(ktUI::WindowLayoutItem* item) override {
        // Kept items are tested first: they lose their position but not their size.
        for (int i = 0; i < keep_.size(); ++i) {
            if (keep_[i] == item) {
                item->unsetPosition();
                return;
            }
        }
        // Whatever lies beneath a kept item keeps both position and size.
        for (int i = 0; i < keep_.size(); ++i) {
            ktUI::ItemFinder finder;
            if (ktUI::findItem(finder, keep_[i], item))
                return;
        }
        item->unsetPosition();
        // Outside the kept items a layout loses its size too, while a plain item keeps the size it
        // was given.
        if (item->isLayout())
            item->unsetSize();
    }

private:
    ktDynArrayOf<ktUI::WindowLayoutItem*> keep_;
};

} // namespace

TpPane::TpPane() {
    color_ = new ktUI::Color(0, 0, 0, 255);
}

TpPane::~TpPane() {
    hoverItem_ = nullptr;
}

// Stored only: the root look takes the colour in initialize(), on undocking, or when
// highlightDragHandle() next runs for a handle or the close button.
void TpPane::setColor(ktUI::Color* color) {
    color_ = color;
}

int TpPane::dockSideTo(ktUI::Window* window) const {
    ktUI::DockAttribute* attribute = dockTargets()->find(window);
    return attribute ? attribute->sides : 0;
}

bool TpPane::isDoubleResolution() const {
    return ktUI::isNearlyEqual(scaleFactor(), 2.0, 0.001);
}

bool TpPane::isDocked() const {
    return dockTargets()->count() >= 1;
}

void TpPane::initialize() {
    setRadii(style(), kCornerRadius, kCornerRadius, kCornerRadius, kCornerRadius);
    if (rootLayout()->rep())
        rootLayout()->rep()->setColor(color_.get());
    closeButton_ = new ktUI::WindowLayoutItem("Pane.closeButton");
    closeButton_->setSize(13, 13);
    closeButton_->setLabel(ktResourceManager::instance()->localizedString(u"Close"));
    closeButton_->setRep(new TpPaneItemImageRep(-1, u"pane_close.png", u"pane_close_over.png",
                                                u"pane_close_over.png", u"pane_close.png"));
    positionAlgorithms().append(new ktUI::WindowPosDockAlg);
    if (ktUI::Factory* factory = ktUI::Factory::instance())
        setOwner(factory->mainWindow());
    // Dropping an earlier connection first means a second initialize() does not make
    // onDockChanged() run twice for one change. The scale signal below is treated the same way.
    dockTargets()->changed.disconnectObject(this);
    ktRTB::connect(
        dockTargets()->changed,
        ktRTB::makeFunction<ktUI::DockAttribute*, bool, TpPane>(this, &TpPane::onDockChanged),
        connections);
    scaleChanged.disconnectObject(this);
    ktRTB::connect(scaleChanged,
                   ktRTB::makeFunction<ktUI::Window*, float, TpPane>(this, &TpPane::scaleDidChange),
                   connections);
}

// Placement waits for this point because placePane() refuses a window that is not created yet.
void TpPane::didRealize(ktUI::Window*) {
    (void)placePane();
}

void TpPane::onDockChanged(ktUI::DockAttribute* attribute, bool docked) {
    // An answer of true takes the change over completely: corners, colour, close button and redraw
    // are all skipped.
    if (handleDockChange(attribute, docked))
        return;
    ktUI::WindowLayoutItemRep* root = rootLayout()->rep();
    if (docked) {
        // The two corners on the docked edge become square and the other two stay round, so
        // docking at the top clears both top radii. A value that is none of the four sides leaves
        // the corners as they were.
        switch (attribute ? attribute->sides : 0) {
        case ktUI::DockSide::Top:
            setRadii(style(), 0, kCornerRadius, 0, kCornerRadius);
            break;
        case ktUI::DockSide::Bottom:
            setRadii(style(), kCornerRadius, 0, kCornerRadius, 0);
            break;
        case ktUI::DockSide::Left:
            setRadii(style(), 0, 0, kCornerRadius, kCornerRadius);
            break;
        case ktUI::DockSide::Right:
            setRadii(style(), kCornerRadius, kCornerRadius, 0, 0);
            break;
        default:
            break;
        }
        if (root)
            root->setColor(dockedGrey());
    } else {
        setRadii(style(), kCornerRadius, kCornerRadius, kCornerRadius, kCornerRadius);
        if (root)
            root->setColor(color_.get());
    }
    // While docked, the button stays hidden until highlightDragHandle() or updateCloseButton()
    // shows it for the pointer.
    if (closeButton_)
        closeButton_->setVisible(!docked);
    invalidate(true, ktUI::Rectangle());
}

void TpPane::scaleDidChange(ktUI::Window* window, float scale) {
    (void)onScaleChanged(window, scale);
}

// Looks can hold pictures made for the old scale, so those in the whole tree are reset.
bool TpPane::onScaleChanged(ktUI::Window*, float) {
    resetItemReps(rootLayout());
    return true;
}

// --- Pointer -----------------------------------------------------------------

bool TpPane::onMouse(ktUI::MouseEvent& event) {
    const bool press = event.isInitialPress();
    const bool release = event.isFinalRelease();
    const bool held = event.isDown();
    if (!press && !release && !held) {
        // Plain movement starts from the arrow; this has to come before dragPane(), which puts the
        // hand back over a handle. With a button held the cursor is left alone.
        if (ktUI::Factory* factory = ktUI::Factory::instance())
            setCursor(factory->cursor(kArrowCursor));
    }
    updateHoverItem(event);
    // With a controller set, a press on a drag handle ends here and does not reach onPress().
    if (dragPane(event) || interceptMouse(event))
        return true;
    // Exactly 2 makes a double press; a count of 3 goes to onPress() like a single one.
    if (press)
        return event.clickCount() == 2 ? onDoublePress(event) : onPress(event);
    if (release)
        return onRelease(event);
    return onMove(event, held);
}

bool TpPane::onWheel(ktUI::WheelEvent& event) {
    return onPaneWheel(event);
}

// The old item is forgotten without touching its look, so the next item tracked is treated as
// newly entered.
bool TpPane::onEnter() {
    hoverItem_ = nullptr;
    return true;
}

bool TpPane::onLeave() {
    // Handles and the close button are dealt with by leaveItem(); another item has its look put
    // back here. With no event no button counts as held, so a Pressed look stays as it is.
    if (!leaveItem(nullptr, hoverItem_))
        (void)updateItemRepState(nullptr, hoverItem_, false);
    hoverItem_ = nullptr;
    return true;
}

bool TpPane::updateCursor() {
    if (!cursor_)
        return false;
    (void)cursor_->apply();
    return true;
}

void TpPane::updateHoverItem(ktUI::MouseEvent& event) {
    // The item is kept through the release, so dragPane() still sees its handle and can restore
    // the dispatch setting.
    if (event.isFinalRelease())
        return;
    const bool dragging = event.isDown() && !event.isInitialPress();
    // Freezing the item during a drag lets the pointer slip off the handle without ending the
    // drag, unless hoverWhileDragging_ asks for tracking.
    if (dragging && !hoverWhileDragging_)
        return;
    (void)trackItem(&event, itemAt(event.position()));
}

bool TpPane::trackItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) {
    // The same item with a look is not skipped, because its state may have to change: pressing the
    // close button takes it from Over to Pressed.
    if (item == hoverItem_ && (!item || !item->rep()))
        return true;
    bool result = true;
    if (hoverItem_ && hoverItem_ != item) {
        // If the old item cannot be left, the answer stays false even when the new one is entered.
        result = false;
        if (leaveItem(event, hoverItem_)) {
            hoverItem_ = nullptr;
            result = true;
        }
    }
    // Null and items that are neither a handle nor the close button are refused. hoverItem_ is
    // then null if an old item was left, and unchanged otherwise.
    if (!enterItem(event, item))
        return false;
    hoverItem_ = item;
    return result;
}

// The handle test comes first on purpose: for a close button that is no handle it still adjusts
// the pane's colour but answers false, so updateCloseButton() runs as well. leaveItem() relies on
// the same thing.
bool TpPane::enterItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) {
    return item && (highlightDragHandle(event, item, true) || updateCloseButton(event, item, true));
}

bool TpPane::leaveItem(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item) {
    return !item || highlightDragHandle(event, item, false) ||
           updateCloseButton(event, item, false);
}

bool TpPane::updateItemRepState(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item,
                                bool entering) {
    const bool held = event && event->isDown();
    ktUI::WindowLayoutItemRep* rep = item ? item->rep() : nullptr;
    bool set = false;
    if (rep) {
        const int state = rep->state();
        if (!entering) {
            // Leaving with a button held goes to Normal from whatever state; without one only Over
            // does, so a Disabled look is kept.
            if (held || state == ktUI::WindowLayoutItemRep::Over) {
                rep->setState(ktUI::WindowLayoutItemRep::Normal);
                set = true;
            }
        } else if (state != ktUI::WindowLayoutItemRep::Pressed &&
                   state != ktUI::WindowLayoutItemRep::Disabled &&
                   !(!held && state == ktUI::WindowLayoutItemRep::Over)) {
            // Reached from Normal, or from Over once a button is down; Pressed and Disabled looks
            // are not touched on entering.
            rep->setState(held ? ktUI::WindowLayoutItemRep::Pressed
                               : ktUI::WindowLayoutItemRep::Over);
            set = true;
        }
    }
    if (set)
        invalidateItem(item, true, false);
    return true;
}

// The flag is raised but never lowered, so a caller can gather several changes in it.
void TpPane::setCloseButtonVisible(bool visible, bool& changed) {
    if (closeButton_ && closeButton_->isVisible() != visible) {
        closeButton_->setVisible(visible);
        changed = true;
    }
}

bool TpPane::updateCloseButton(ktUI::MouseEvent* event, ktUI::WindowLayoutItem* item,
                               bool entering) {
    if (!item || item != closeButton_.get())
        return false;
    bool changed = false;
    // A floating pane shows the button at all times, a docked one only while the pointer is on it.
    setCloseButtonVisible(isDocked() ? entering : true, changed);
    (void)updateItemRepState(event, item, entering);
    return true;
}

bool TpPane::highlightDragHandle(ktUI::MouseEvent*, ktUI::WindowLayoutItem* item, bool entering) {
    const bool handle = isDragHandle(item);
    if (!handle && item != closeButton_.get())
        return false;
    const bool floating = !isDocked();
    bool changed = false;
    ktUI::Color* wanted = nullptr;
    // A floating pane keeps its own colour; a docked one is grey and takes its own colour while
    // the pointer is inside the item. Without a colour the root look is left as it is.
    if (color_)
        wanted = entering || floating ? color_.get() : dockedGrey();
    ktUI::WindowLayoutItemRep* root = rootLayout()->rep();
    // Comparing first avoids a redraw on each mouse step over the same handle.
    if (wanted && root && !sameColor(wanted, root->color())) {
        root->setColor(wanted);
        changed = true;
    }
    // For the close button itself the visibility is left to updateCloseButton(), which follows.
    if (closeButton_ && handle)
        setCloseButtonVisible(floating ? true : entering, changed);
    if (changed)
        invalidateItem(item, true, false);
    return handle;
}

bool TpPane::pressCloseButton(ktUI::MouseEvent&) {
    if (!closeButton_ || hoverItem_ != closeButton_.get())
        return false;
    // The press is taken even when there is no controller to ask for the close.
    if (!controller_)
        return true;
    if (closeButton_->rep())
        closeButton_->rep()->setState(ktUI::WindowLayoutItemRep::Normal);
    closeButton_->setVisible(!isDocked());
    hoverItem_ = nullptr;
    // Button and hover item are settled before this call, and nothing of the pane is used after
    // it, as the request may close the pane.
    controller_->onCloseRequested();
    return true;
}

bool TpPane::dragPane(ktUI::MouseEvent& event) {
    if (!controller_ || !isDragHandle(hoverItem_))
        return false;
    if (ktUI::Factory* factory = ktUI::Factory::instance())
        setCursor(factory->cursor(kPointHandCursor));
    const ktLinear::Point2d s = event.screenPosition();
    if (event.isInitialPress()) {
        // Deferred dispatch is off for the length of the drag; the old setting is remembered for
        // the release.
        savedDeferredDispatch_ = isDeferEnabled();
        setDeferEnabled(false);
        // The anchor moves along with the pointer, while pressLocal_ keeps the grab point within
        // the pane for the whole drag.
        dragAnchor_ = s;
        pressLocal_ = event.position();
        pressScreen_ = s;
        return true;
    }
    if (event.isFinalRelease()) {
        setDeferEnabled(savedDeferredDispatch_);
        return true;
    }
    // Hovering over a handle, or dragging with anything but the left button alone, is taken
    // without moving the pane.
    if (!event.isDown() || event.buttons() != ktUI::MouseButton::Left)
        return true;
    double dx = s.x - dragAnchor_.x;
    double dy = s.y - dragAnchor_.y;
    // These keep the move as asked, to be compared later with what constrainMove() leaves in dx
    // and dy.
    double rx = dx, ry = dy;
    if (!constrainMove(dx, dy))
        return true;
    if (isZero(dx) && isZero(dy))
        return true;
    ktUI::Rectangle g;
    frame(g);
    // Where the frame should be for the grab point to lie under the pointer: a pointer at 500,
    // pressed 20 into the pane, gives 480.
    const double grabX = s.x - pressLocal_.x;
    const double grabY = s.y - pressLocal_.y;
    // With the frame at 470 and dx = 5 the pane would reach 475, not 480, so dx becomes 10.
    // Differences up to 0.1 are let through as rounding.
    if (std::abs(grabX - (g.x() + dx)) > 0.1 || std::abs(grabY - (g.y() + dy)) > 0.1) {
        // The pane lags behind the grab point (a move was refused or
        // snapped): pull it back under the pointer in one step.
        dx = grabX - g.x();
        dy = grabY - g.y();
        rx = dx;
        ry = dy;
        // The new distance has not been checked yet, so it goes through the constraint again and
        // can still be refused.
        if (!constrainMove(dx, dy))
            return true;
        if (isZero(dx) && isZero(dy))
            return true;
    }
    (void)controller_->moveBy(dx, dy);
    // On an axis the constraint changed, the anchor stays: the pointer has
    // to come back past the snapped or blocked edge before the pane follows.
    ktLinear::Point2d anchor = s;
    if (!isZero(dx - rx))
        anchor.x = dragAnchor_.x;
    if (!isZero(dy - ry))
        anchor.y = dragAnchor_.y;
    dragAnchor_ = anchor;
    return true;
}

// With this answer dragPane() takes nothing; a pane can be dragged once some item counts as a
// handle.
bool TpPane::isDragHandle(ktUI::WindowLayoutItem*) {
    return false;
}

bool TpPane::interceptMouse(ktUI::MouseEvent&) {
    return false;
}

bool TpPane::onPress(ktUI::MouseEvent& event) {
    return pressCloseButton(event);
}

// A double press acts as one more single press, so it works the close button too.
bool TpPane::onDoublePress(ktUI::MouseEvent& event) {
    return onPress(event);
}

bool TpPane::onRelease(ktUI::MouseEvent&) {
    return false;
}

bool TpPane::onMove(ktUI::MouseEvent&, bool) {
    return false;
}

bool TpPane::onPaneWheel(ktUI::WheelEvent&) {
    return false;
}

// --- Placement ---------------------------------------------------------------

bool TpPane::defaultPosition(ktLinear::Point2d& position) {
    position = ktLinear::Point2d{0.0, 0.0};
    return true;
}

// False sends placePane() to defaultPosition().
bool TpPane::savedGeometry(ktUI::Rectangle&) {
    return false;
}

// Zero lies outside the 1 to 255 that placePane() accepts, so the pane is not docked.
int TpPane::dockSide() {
    return 0;
}

bool TpPane::handleDockChange(ktUI::DockAttribute*, bool) {
    return false;
}

// Geometry comes first and docking second, so dockTo() works on a pane that already has its place
// and size.
bool TpPane::placePane() {
    if (!isCreated())
        return false;
    const int side = dockSide();
    ktUI::Rectangle saved;
    if (savedGeometry(saved)) {
        setGeometry(saved);
    } else {
        ktLinear::Point2d position{0.0, 0.0};
        (void)defaultPosition(position);
        ktUI::Rectangle current;
        frame(current);
        // Only the position is a default; width and height are those the window has now.
        setGeometry(ktUI::Rectangle(position.x, position.y, current.width(), current.height()));
    }
    if (side >= 1 && side <= 255) {
        ktUI::Factory* factory = ktUI::Factory::instance();
        if (ktUI::Window* main = factory ? factory->mainWindow() : nullptr) {
            kt::RefPtr<ktUI::WindowPosDockAlg> dock(new ktUI::WindowPosDockAlg);
            (void)dock->dockTo(this, main, ktUI::DockMode::Inside, side);
        }
    }
    return true;
}

// An item that is not found leaves the default rectangle, the same one wholePane passes on.
void TpPane::invalidateItem(ktUI::WindowLayoutItem* item, bool updateNow, bool wholePane) {
    ktUI::Rectangle rect;
    if (!wholePane)
        (void)findItemRect(this, item, rect);
    invalidateRect(rect, updateNow);
}

void TpPane::invalidateRect(const ktUI::Rectangle& rectangle, bool updateNow) {
    invalidate(false, rectangle);
    if (updateNow)
        update();
}

// --- Layout-tree helpers -------------------------------------------------------

bool findItemRect(ktUI::Window* window, ktUI::WindowLayoutItem* item, ktUI::Rectangle& rect) {
    if (!window || !item)
        return false;
    ktUI::ItemFinder finder;
    if (!ktUI::findItem(finder, window->rootLayout(), item))
        return false;
    // The offset runs along the path from the root, so the rectangle is in the root layout's
    // coordinates and not in those of the item's parent.
    ktLinear::Point2d offset{0.0, 0.0};
    (void)ktUI::pathOffsetFromRoot(finder->foundPath, offset);
    rect = ktUI::Rectangle(offset, item->size());
    return true;
}

bool findItemOverlap(ktUI::Window* window, ktUI::WindowLayoutItem* a, ktUI::WindowLayoutItem* b,
                     ktUI::Rectangle& rectB, ktUI::Rectangle& overlap) {
    ktUI::Rectangle rectA;
    // rectB is filled once b is found, even if the items turn out not to meet; overlap is written
    // only on success.
    if (!findItemRect(window, a, rectA) || !findItemRect(window, b, rectB))
        return false;
    ktUI::Rectangle meet;
    if (!rectA.intersect(rectB, meet))
        return false;
    // The shared area is given relative to b: meeting at x = 30 with b at x = 10 gives 20.
    overlap =
        ktUI::Rectangle(meet.x() - rectB.x(), meet.y() - rectB.y(), meet.width(), meet.height());
    return true;
}

ktUI::WindowLayoutItem* findNamedItemRect(TpPane* pane, const ktString::CString& name,
                                          ktUI::Rectangle& rect) {
    if (!pane)
        return nullptr;
    ktUI::ItemFinder finder;
    ktUI::WindowLayoutItem* item = ktUI::findItemByName(finder, pane->rootLayout(), name);
    // A name match alone is not enough, so a non-null answer means the rectangle was filled.
    if (item && findItemRect(pane, item, rect))
        return item;
    return nullptr;
}

void resetItemReps(ktUI::WindowLayoutItem* item) {
    if (!item)
        return;
    kt::RefPtr<ItemRepResetContext> context(new ItemRepResetContext);
    item->visit(*context);
}

void uninitPosAndSize(ktUI::WindowLayoutItem* item,
                      const ktDynArrayOf<ktUI::WindowLayoutItem*>& keep) {
    if (!item)
        return;
    kt::RefPtr<PosAndSizeUninitContext> context(new PosAndSizeUninitContext(keep));
    item->visit(*context);
}

// The 4 in the parameters is not enforced by the language: both arrays must really have four
// entries, paired by index.
void loadImageSet(const ktString::IString names[4], kt::RefPtr<ktUI::Image> images[4]) {
    for (int i = 0; i < 4; ++i)
        images[i] = loadPaneImage(names[i]);
}
