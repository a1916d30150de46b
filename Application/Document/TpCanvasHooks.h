#pragma once

#include "Application/Tools/TpPenEvent.h"

#include <cstdint>

class TpSketchViewController;

/// The receivers that see a pen event on the canvas before the tools do, in
/// the order the canvas view controller offers it to them. They belong to
/// subsystems above the canvas (the lagoon and pads, the eye dropper, the
/// marking menus, the guides, the shape tools), which fill the table at
/// start-up. An empty entry takes nothing. A handler answering true took
/// the event: the routing ends there, except for the pads, after which the
/// tool manager still emits the event (its tools offer it to the pads
/// again themselves).
struct TpPenReceivers {
    /// The corner lagoon: every press, drag, release and hover first. A
    /// hover over it is its own (it emits the overlay move itself).
    bool (*lagoonDown)(const TpPenEvent& event) = nullptr;
    bool (*lagoonDrag)(const TpPenEvent& event) = nullptr;
    bool (*lagoonUp)(const TpPenEvent& event) = nullptr;
    bool (*lagoonHover)(const TpPenEvent& event) = nullptr;
    /// The pointer left the canvas: nothing of the lagoon stays hovered.
    void (*lagoonLeft)() = nullptr;
    /// Whether a shown, enabled pad lies under the event. The pads are
    /// drawn over the lagoon and their default places overlap its box, so
    /// a press there is left to the pad rather than to the lagoon.
    bool (*padCovers)(const TpPenEvent& event) = nullptr;
    /// The eye dropper while it picks: its press and drag handlers are
    /// called directly and end the routing.
    bool (*eyeDropperPicking)() = nullptr;
    void (*eyeDropperDown)(const TpPenEvent& event) = nullptr;
    void (*eyeDropperDrag)(const TpPenEvent& event) = nullptr;
    /// Opens marking menu `number` (0..6) under the event: a pending request
    /// takes the next press, the right button opens it at once.
    void (*openMarkingMenu)(int32_t number, const TpPenEvent& event) = nullptr;
    /// The snap guide that is shown (ruler, ellipse, French curve).
    bool (*snapGuideDown)(const TpPenEvent& event) = nullptr;
    bool (*snapGuideDrag)(const TpPenEvent& event) = nullptr;
    /// The symmetry tool while shown.
    bool (*symmetryDown)(const TpPenEvent& event) = nullptr;
    bool (*symmetryDrag)(const TpPenEvent& event) = nullptr;
    /// The brush resize pad and the colour pad.
    bool (*brushPadDown)(const TpPenEvent& event) = nullptr;
    bool (*brushPadDrag)(const TpPenEvent& event) = nullptr;
    bool (*brushPadUp)(const TpPenEvent& event) = nullptr;
    bool (*colorPadDown)(const TpPenEvent& event) = nullptr;
    bool (*colorPadDrag)(const TpPenEvent& event) = nullptr;
    bool (*colorPadUp)(const TpPenEvent& event) = nullptr;
    /// The first active shape tool (line, rectangle, oval, polyline): when
    /// one is active its handler takes a press or drag the pads left.
    bool (*shapeToolDown)(const TpPenEvent& event) = nullptr;
    bool (*shapeToolDrag)(const TpPenEvent& event) = nullptr;
    /// The active polyline tool sees every hover and lets it pass.
    void (*polylineHover)(const TpPenEvent& event) = nullptr;
};

/// The process's receivers.
TpPenReceivers& penReceivers();

/// What the canvas view controller asks of the program and of the
/// subsystems above it: the application's settings, the pen input devices
/// (which the input subsystem fills), the panes, pads, lagoon and guides
/// that follow the view. An empty entry does nothing or answers false.
struct TpCanvasHooks {
    /// Canvas rotation is on and the OpenGL driver allows it.
    bool (*canRotateCanvas)() = nullptr;
    /// The panes refresh (after a busy spell).
    void (*refreshPanes)() = nullptr;
    /// Another stack took the window's place (a new, opened or pasted
    /// picture), or an open that read into a stack of its own failed: what
    /// lists the layers starts again from the current stack, even where
    /// the count of layers is the same.
    void (*documentReplaced)() = nullptr;
    /// Queued pen input of the canvas window's tablet source is dropped
    /// (`discardPendingInput`), or the pending compressed pen events run
    /// (`discardQueuedPenMessages`).
    void (*discardPendingInput)() = nullptr;
    void (*discardQueuedPenMessages)() = nullptr;
    /// Two-finger gestures wait while the pen is down.
    void (*suspendGestures)() = nullptr;
    void (*resumeGestures)() = nullptr;
    /// The view changed size: the pads stay on the canvas, the lagoon
    /// follows.
    void (*viewResized)(int32_t width, int32_t height) = nullptr;
    /// A pan, zoom or turn of the view starts or ends (guides hide and
    /// rebuild their read-outs).
    void (*navigationStarted)() = nullptr;
    void (*navigationEnded)() = nullptr;
    /// The main window goes to or leaves full screen; the lagoon's
    /// handedness and nub mode.
    void (*setFullScreen)(bool on) = nullptr;
    void (*setLagoonLeftHanded)(bool on) = nullptr;
    void (*setLagoonNub)(bool on) = nullptr;
    /// The view controller is being deleted: what follows it (the lagoon)
    /// lets it go first.
    void (*viewControllerGoing)(TpSketchViewController* controller) = nullptr;
    /// Whether the ink input runs (the brush cursor preference 2 hides the
    /// cursor then).
    bool (*isInkInputActive)() = nullptr;
};

TpCanvasHooks& canvasHooks();

/// Fills the paint core's view hooks of the application's host table: the
/// canvas views of new stacks (entry 22) and the view controller's update
/// hold (entry 64). Called at start-up, before the first stack is made.
void installCanvasPaintHostHooks();
