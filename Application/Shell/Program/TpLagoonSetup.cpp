/*
 * Owns the one lagoon, built over the current view controller, and passes canvas, pen, action,
 * window and tool calls to it. Every lookup goes through `currentLagoon`: view resizing, hovering,
 * pressing and setting the hot spots may make the lagoon, while the other calls do nothing without
 * one. When another view controller becomes current the old lagoon stops answering and is replaced
 * by the next call that may make one. It is destroyed early if its own controller goes.
 */
#include "Application/Shell/Program/TpLagoonSetup.h"

#include "Application/Actions/TpActionHooks.h"
#include "Application/Document/TpCanvasHooks.h"
#include "Application/Document/TpSketchViewController.h"
#include "Application/Document/Win32/TpSketchWindowHooks.h"
#include "Application/Overlays/Lagoon/TpSketchLagoon.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

#include "Components/Base/Utility/ktRTBFunction.h"
#include "Components/Base/Values/ktUserPreference.h"

#include <memory>

namespace {

std::unique_ptr<TpSketchLagoon> gLagoon;
// The controller `gLagoon` was built over. It serves for comparison only and is cleared when that
// controller goes, so a later one at the same address is not taken for it.
TpSketchViewController* gLagoonOwner = nullptr;
// Set while a lagoon is being built; a hook called from inside that work then gets null and does
// not start a second one.
bool gMakingLagoon = false;

// The lagoon of the current view controller, made on first use once the
// view has a size; null without a view controller.
TpSketchLagoon* currentLagoon(bool make) {
    TpSketchViewController* view = TpSketchViewController::current();
    if (!view)
        return nullptr;
    // The pointer alone is not enough: it may still hold the lagoon of an earlier controller.
    if (gLagoon && gLagoonOwner == view)
        return gLagoon.get();
    // A view without a size is no lasting failure; the next call with `make` set tries again.
    if (!make || gMakingLagoon || view->viewWidth() <= 0 || view->viewHeight() <= 0)
        return nullptr;
    gMakingLagoon = true;
    // The old lagoon goes first, so two never exist together and lookups find none until the new
    // one is complete.
    gLagoon.reset();
    // The marking-menu tool fills the menus' definitions whose pictures the
    // lagoon shows.
    (void)view->toolManager();
    gLagoonOwner = view;
    gLagoon = std::make_unique<TpSketchLagoon>(view);
    gMakingLagoon = false;
    // A picture made or opened later gets a canvas view of its own, which
    // the lagoon then draws into.
    static bool followsViews = false;
    // Connected once, since a second connection would repeat the work for each change. The
    // function looks the lagoon up at every signal and so holds no pointer to a replaced one.
    if (!followsViews) {
        followsViews = true;
        view->toolManager().viewChanged.connectFunction(new ktRTB::FunctionVoidGlobal([] {
            if (TpSketchLagoon* lagoon = currentLagoon(false))
                lagoon->followView();
        }));
    }
    return gLagoon.get();
}

TpSketchLagoon* existingLagoon() {
    return currentLagoon(false);
}

} // namespace

// The usual birthplace of the lagoon: the first resize that gives the view a size finds none and
// makes it.
void lagoonFollowsViewSize() {
    if (TpSketchLagoon* lagoon = existingLagoon())
        lagoon->updateFromView();
    else
        (void)currentLagoon(true);
}

// The caller gets a borrowed pointer, good only until the lagoon is replaced or its view
// controller goes.
TpSketchLagoon* programLagoon() {
    return existingLagoon();
}

void installLagoon() {
    TpCanvasHooks& canvas = canvasHooks();
    canvas.viewResized = [](int32_t, int32_t) { lagoonFollowsViewSize(); };
    canvas.viewControllerGoing = [](TpSketchViewController* view) {
        // Another controller's end must not take this lagoon with it. The lagoon is destroyed now
        // because it was built with a pointer to the controller that is going.
        if (view == gLagoonOwner) {
            gLagoon.reset();
            gLagoonOwner = nullptr;
        }
    };
    canvas.setLagoonNub = [](bool on) {
        // The flag is written to the view even when there is no lagoon yet to switch over.
        if (TpSketchViewController* view = TpSketchViewController::current())
            view->isNub() = on;
        if (TpSketchLagoon* lagoon = existingLagoon())
            lagoon->setNubMode(on);
    };
    canvas.setLagoonLeftHanded = [](bool on) {
        if (TpSketchLagoon* lagoon = existingLagoon())
            lagoon->setLeftHanded(on);
        else
            userPreferenceBool(u"Left Handed", false) = on;
    };

    TpPenReceivers& receivers = penReceivers();
    receivers.lagoonHover = [](const TpPenEvent& event) {
        TpSketchLagoon* lagoon = currentLagoon(true);
        return lagoon && lagoon->onPenHover(event);
    };
    receivers.lagoonLeft = [] {
        if (TpSketchLagoon* lagoon = existingLagoon())
            lagoon->onPointerLeft();
    };
    receivers.lagoonDown = [](const TpPenEvent& event) {
        TpSketchLagoon* lagoon = currentLagoon(true);
        return lagoon && lagoon->onPenDown(event);
    };
    // Drag and release do not make a lagoon: one made in mid-stroke would not have seen the press.
    receivers.lagoonDrag = [](const TpPenEvent& event) {
        TpSketchLagoon* lagoon = existingLagoon();
        return lagoon && lagoon->onPenDrag(event);
    };
    receivers.lagoonUp = [](const TpPenEvent& event) {
        TpSketchLagoon* lagoon = existingLagoon();
        return lagoon && lagoon->onPenUp(event);
    };

    TpActionHooks& actions = actionHooks();
    actions.hasLagoon = [] { return existingLagoon() != nullptr; };
    actions.setLagoonColor = [](const ktColor& color) {
        if (TpSketchLagoon* lagoon = existingLagoon())
            lagoon->setCurrentColor(color);
    };

    TpSketchWindowHooks& window = sketchWindowHooks();
    window.lagoonHotSpotsShown = [] {
        TpSketchLagoon* lagoon = existingLagoon();
        return lagoon && lagoon->showsHotSpots();
    };
    window.setLagoonHotSpotsShown = [](bool shown) {
        // May make the lagoon, so that the setting has something to act on, even when `shown` is
        // false.
        if (TpSketchLagoon* lagoon = currentLagoon(true))
            lagoon->setShowHotSpots(shown);
    };

    TpToolServices& services = toolServices();
    services.lagoonContains = [](int32_t x, int32_t y) {
        TpSketchLagoon* lagoon = existingLagoon();
        // The hit test works in the lagoon's own coordinates: with offsets 100 and 50 the point
        // (130, 70) is tested as (30, 20).
        return lagoon && lagoon->hitTest(x - lagoon->offsetX(), y - lagoon->offsetY());
    };
    services.showLagoonModeImage = [](const ktString::IString& name) {
        if (TpSketchLagoon* lagoon = existingLagoon())
            lagoon->setCurrentTool(name);
    };
    services.showLagoonModeImages = [](ilImage* normal, ilImage* doubled) {
        if (TpSketchLagoon* lagoon = existingLagoon())
            lagoon->setCurrentToolImages(normal, doubled);
    };
}
