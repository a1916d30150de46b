// How the lagoon answers the pen: rolled-over and pressed buttons, their
// tooltips, the commands of its buttons and the marking menus it opens.
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Overlays/Lagoon/TpSketchLagoonPrivate.h"

#include "Application/Document/TpCanvasCursor.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Overlays/Lagoon/TpColorIndicatorLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpMMLagoonOverlay.h"
#include "Application/Overlays/Lagoon/TpToolIndicatorLagoonOverlay.h"
#include "Application/Overlays/MarkingMenu/TpLagoonMMData.h"
#include "Application/Overlays/MarkingMenu/TpMM.h"
#include "Application/Overlays/MarkingMenu/TpMMDefinition.h"
#include "Application/Overlays/MarkingMenu/TpMarkingMenu.h"
#include "Application/Overlays/MarkingMenu/Win32/ktWinMarkMenu.h"
#include "Application/Tools/TpSketchToolManager.h"

#include "Components/Base/OS/ktResourceManager.h"

#include <cmath>
#include <string>

namespace {

// These ids go to runCommand from onPenDown. kNotificationCommand is also compared there, because
// it waits for the release.
constexpr int32_t kUndoCommand = 532;
constexpr int32_t kRedoCommand = 533;
constexpr int32_t kNotificationCommand = 682;
constexpr int32_t kColorLibraryCommand = 559;
constexpr int32_t kBrushPaneCommand = 513;

// While a menu is open from the lagoon its items that would lie over the
// lagoon itself are hidden: MM4's three lower items, and MM5's three left
// items for a right-handed user (whose nub sits at the left edge). Brush
// preset items always show.
void prepareMenuForLagoon(int32_t index, TpMarkingMenu* menu, bool shown, bool leftHanded,
                          const std::vector<int32_t>& positions) {
    // `shown` false hides the covered items before the popup and true brings them back after it,
    // so calls come in pairs with the same index and hand.
    if (!menu)
        return;
    auto showPositions = [&](std::initializer_list<int32_t> list) {
        for (int32_t position : list)
            menu->setItemVisible(position, shown);
        for (int32_t position : list)
            menu->setItemEnabled(position, shown);
    };
    if (index == 4)
        showPositions({10, 12, 14});
    if (index == 5 && !leftHanded)
        showPositions({6, 8, 10});
    // This pass runs last so that it overrides the hiding above: a preset at position 12 of menu 4
    // is hidden first and then shown again.
    for (int32_t position : positions)
        if (menu->markMenu().dataAtPosition(position) >= 10000) {
            menu->setItemVisible(position, true);
            menu->setItemEnabled(position, true);
        }
}

} // namespace

// Scales the event to lagoon pixels, cutting the fraction off before the offset is taken away: x
// 10.75 at scale 2 gives 21, and offset 5 leaves 16. The offsets are cast to signed first, so a
// point left of or below the picture comes out negative.
void TpSketchLagoon::localPosition(const TpPenEvent& event, int32_t& x, int32_t& y) const {
    x = static_cast<int32_t>(static_cast<float>(event.scale * event.x)) -
        static_cast<int32_t>(offsetX_);
    y = static_cast<int32_t>(static_cast<float>(event.scale * event.y)) -
        static_cast<int32_t>(offsetY_);
}

// Takes the event over every opaque pixel, also between the buttons, so the canvas tools see no
// hover there.
bool TpSketchLagoon::onPenHover(const TpPenEvent& event) {
    int32_t x = 0, y = 0;
    localPosition(event, x, y);
    if (!hitTest(x, y)) {
        setHoveredHotSpot(kNone);
        return false;
    }
    // Region ids are the hot spot index plus one and a miss is -1. A miss thus becomes -2 below,
    // which matches no hot spot: the old one goes back to rest and the tip is hidden.
    const int32_t id = hotRegions_[currentSet()].hitTest(x, y);
    // The notification's place is plain panel while none waits: no tooltip.
    setHoveredHotSpot(id - 1 == kNotification && !notificationAvailable_ ? kNone : id - 1);
    if (viewController_) {
        viewController_->toolManager().penMoveOverOverlay.emit(event);
        viewController_->setCursor(TpCanvasCursor::Arrow);
    }
    return true;
}

void TpSketchLagoon::onPointerLeft() {
    setHoveredHotSpot(kNone);
}

// The tooltip goes at once for a press anywhere, even one that misses the lagoon. From a hit on a
// button onward the press is taken, whether or not a command follows.
bool TpSketchLagoon::onPenDown(const TpPenEvent& event) {
    if (viewController_)
        viewController_->hideTooltip(true);
    int32_t x = 0, y = 0;
    localPosition(event, x, y);
    if (!hitTest(x, y))
        return false;
    const int32_t id = hotRegions_[currentSet()].hitTest(x, y);
    if (id == -1) {
        // A press on the picture between the buttons goes on to the canvas
        // tools, and so does its release.
        return false;
    }
    // Set before the menu opens, because runMenu clears it again once the popup has closed.
    penDown_ = true;
    if (viewController_)
        viewController_->toolManager().endTemporaryTool();
    const int32_t index = id - 1;
    setPressedHotSpot(index);
    int32_t command = 0;
    switch (index) {
    case kUndo:
        command = kUndoCommand;
        break;
    case kRedo:
        command = kRedoCommand;
        break;
    case kNotification:
        // Only a shown notification button acts.
        command = notificationAvailable_ ? kNotificationCommand : 0;
        break;
    case kCurrentColor:
        command = kColorLibraryCommand;
        break;
    case kCurrentTool:
        command = kBrushPaneCommand;
        break;
    default:
        // The remaining indices are the menu buttons; the call returns only after the menu has
        // closed.
        command = runMenu(index, event);
        break;
    }
    if (command == 0)
        return true;
    // The notification command is kept for onPenUp, while the other commands run within the press.
    if (command == kNotificationCommand) {
        deferredCommand_ = kNotificationCommand;
        return true;
    }
    // A menu closed without a pick gives -1, which runCommand drops.
    runCommand(command);
    return true;
}

// The position plays no part: a drag that leaves the picture still belongs to the lagoon until the
// release.
bool TpSketchLagoon::onPenDrag(const TpPenEvent& event) {
    (void)event;
    return penDown_;
}

// The hover is cleared even when the press was not the lagoon's. That also lifts the pressed look,
// since setPressedHotSpot records its index as the hovered one.
bool TpSketchLagoon::onPenUp(const TpPenEvent& event) {
    (void)event;
    setHoveredHotSpot(kNone);
    if (!penDown_)
        return false;
    penDown_ = false;
    if (deferredCommand_ != 0) {
        // Copied and zeroed before it runs, so a pen event arriving during the command cannot run
        // it a second time.
        const int32_t command = deferredCommand_;
        deferredCommand_ = 0;
        runCommand(command);
    }
    return true;
}

// A function set in lagoonCommands() goes before the menu tool. The returns for a missing tool or
// menu leave penDown_ set, so the release is still taken as the lagoon's.
int32_t TpSketchLagoon::runMenu(int32_t index, const TpPenEvent& event) {
    float sx = event.x;
    float sy = event.y;
    if (viewController_)
        viewController_->viewToScreen(sx, sy);
    int32_t command = 0;
    if (lagoonCommands().openMenu) {
        command = lagoonCommands().openMenu(index, sx, sy);
    } else if (TpMM* tool = TpMM::instance()) {
        TpMarkingMenu* menu = tool->menuAt(index);
        if (!menu)
            return 0;
        // Must come before the items are hidden, as it sets item states of its own.
        tool->updateMenuItemStates(menu);
        prepareMenuForLagoon(index, menu, false, leftHanded_, itemPositions_);
        // The popup runs its own loop from this press on and answers the
        // picked command, or -1.
        command = menu->markMenu().popup(sx, sy, true);
        setHoveredHotSpot(kNone);
        penDown_ = false;
        prepareMenuForLagoon(index, menu, true, leftHanded_, itemPositions_);
    } else {
        return 0;
    }
    // Needed for the openMenu path; after the popup the index is already kNone and the call
    // returns at once.
    setHoveredHotSpot(kNone);
    penDown_ = false;
    if (canvasHooks().resumeGestures)
        canvasHooks().resumeGestures();
    return command;
}

// Drops 0 (nothing to do) and -1 (no pick) before either dispatcher sees them.
void TpSketchLagoon::runCommand(int32_t commandId) {
    if (commandId < 1)
        return;
    if (lagoonCommands().executeCommand)
        lagoonCommands().executeCommand(commandId);
    else if (TpMM* tool = TpMM::instance())
        tool->executeCommand(commandId);
}

// Both sets change together, so switching resolution shows the same state. An index outside 0-11,
// such as kNone, changes nothing.
void TpSketchLagoon::setHotSpotState(int32_t index, int32_t kind) {
    for (int32_t set = 0; set < 2; ++set) {
        if (index >= 0 && index < 7) {
            if (TpMMLagoonOverlay* overlay = menuOverlay(set, index))
                overlay->setState(kind);
        } else if (index == kNotification) {
            if (notificationAvailable_)
                notificationButtons_[set]->setState(kind);
        } else if (index == kCurrentColor) {
            colorIndicators_[set]->setState(kind);
        } else if (index == kCurrentTool) {
            toolIndicators_[set]->setState(kind);
        } else if (index == kUndo) {
            // Without anything to undo the button stays disabled, even when a rollover or press is
            // asked for.
            undoButtons_[set]->setState(canUndo_ ? kind : TpLagoonOverlay::kDisabled);
        } else if (index == kRedo) {
            redoButtons_[set]->setState(canRedo_ ? kind : TpLagoonOverlay::kDisabled);
        }
    }
}

// Reads hoveredHotSpot_, so callers must run it before they store the new index.
void TpSketchLagoon::resetHotSpotState() {
    setHotSpotState(hoveredHotSpot_, 0);
}

void TpSketchLagoon::setHoveredHotSpot(int32_t index) {
    // Pen moves within one hot spot stop here, without a redraw or a new tip. It also keeps the
    // pressed look while the pen hovers over the pressed button.
    if (index == hoveredHotSpot_)
        return;
    if (!nubMode_)
        resetHotSpotState();
    setHotSpotState(index, TpLagoonOverlay::kRolledOver);
    ktString::IString tip;
    if (index >= 0 && index < 7) {
        tip = ktResourceManager::localized(lagoonMenuDefinition(index).tooltip);
    } else if (index >= kNotification && index <= kRedo) {
        // In index order from kNotification: kUndo, 10, less 7 picks entry 3. A new hot spot in
        // this range needs its tip at the matching place.
        static const char16_t* const kTips[] = {u"Notification", u"Current Color", u"Current Tool",
                                                u"Undo (Ctrl+Z)", u"Redo (Ctrl+Y)"};
        tip = ktResourceManager::localized(kTips[index - kNotification]);
    }
    if (viewController_) {
        if (tip.isEmpty())
            viewController_->hideTooltip(false);
        else
            viewController_->showTooltip(tip);
    }
    redraw();
    hoveredHotSpot_ = index;
}

// Has no early return for an unchanged index, since the pressed button is usually the one already
// rolled over and must still change its look.
void TpSketchLagoon::setPressedHotSpot(int32_t index) {
    if (!nubMode_)
        resetHotSpotState();
    setHotSpotState(index, TpLagoonOverlay::kPressed);
    redraw();
    hoveredHotSpot_ = index;
}
