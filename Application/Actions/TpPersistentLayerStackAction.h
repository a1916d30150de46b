#pragma once

#include "Application/Actions/ktPersistentAction.h"

#include <cstdint>

class TpSimpleFloatEvent;

/// The persistent action of a tool that drags the pen over the canvas of
/// the current layer stack. The tool does not act on the pen directly: it
/// records each input through the `record...` operations, which store the
/// point in canvas coordinates and apply it at once through the `on...`
/// handlers, which call back into the tool with the point in view
/// coordinates again. A replay runs the same handlers, so a recorded
/// gesture repeats the same canvas gesture at any pan, zoom or rotation.
///
/// Event codes: 0 pen down, 1 pen up, 2 drag, 3 begin (the tool took over
/// the pen), 4 end (the tool gave it up); other codes are ignored here.
///
/// The driving tool builds the action (pending) when it is activated and
/// records a begin at (0, 0); it closes it with `close` when it is
/// deactivated.
/// Threads: UI thread.
class TpPersistentLayerStackAction : public ktPersistentAction {
public:
    enum EventCode : int8_t {
        kDown = 0,
        kUp = 1,
        kDrag = 2,
        kBegin = 3,
        kEnd = 4,
        kCommit = 5,
        kPaste = 7,
        kSelectAll = 8,
        kCrop = 9,
    };

    explicit TpPersistentLayerStackAction(bool addToPending);
    ~TpPersistentLayerStackAction() override;

    /// Dispatches codes 0 to 4 to the handlers with the point converted to
    /// view coordinates.
    void handleEvent(ktActionEvent* event) override;

    // Inputs, each with a point in view pixels.
    void recordBegin(float x, float y);
    void recordEnd(float x, float y);
    void recordDown(float x, float y);
    void recordDrag(float x, float y);
    void recordUp(float x, float y);

    /// What a tool does with its action when it is deactivated: records an
    /// up at (0, 0) when the pen is still down, then the end, and hands the
    /// action to the manager, which records or deletes it. The action must
    /// not be used afterwards.
    static void close(TpPersistentLayerStackAction* action, bool penIsDown);

protected:
    // Handlers of one input each, with the point in view coordinates. They
    // do nothing here.
    virtual void onBegin(TpSimpleFloatEvent& event);
    virtual void onEnd(TpSimpleFloatEvent& event);
    virtual void onDown(TpSimpleFloatEvent& event);
    virtual void onDrag(TpSimpleFloatEvent& event);
    virtual void onUp(TpSimpleFloatEvent& event);

    /// Records an event of the code at the view point.
    void recordAt(int8_t code, float x, float y);
};
