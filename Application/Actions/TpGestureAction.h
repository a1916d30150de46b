#pragma once

#include "Application/Actions/TpPersistentLayerStackAction.h"
#include "Application/Actions/TpPuckOffsets.h"

#include <cstdint>

class TpGestureTool;

/// The persistent action of a gesture tool (`TpGestureTool`: pan-zoom,
/// brush resize, layer transform, warp), found by its tool id at every
/// event. Begin and end hand the pen to the tool and back; down, drag and
/// up go to the tool, and playback is held from pen down to pen up so that
/// a stopped playback still finishes the stroke under way. Without the tool
/// nothing happens.
/// Threads: UI thread.
class TpGestureAction : public TpPersistentLayerStackAction {
public:
    ~TpGestureAction() override;

protected:
    TpGestureAction(bool addToPending, int32_t toolId);

    /// The tool, or null.
    TpGestureTool* tool() const;
    /// What the tool gets at begin: null unless the action keeps a puck.
    virtual TpPuckOffsets* puck() { return nullptr; }

    void onBegin(TpSimpleFloatEvent& event) override;
    void onEnd(TpSimpleFloatEvent& event) override;
    void onDown(TpSimpleFloatEvent& event) override;
    void onDrag(TpSimpleFloatEvent& event) override;
    void onUp(TpSimpleFloatEvent& event) override;

private:
    int32_t toolId_;
};

/// A gesture action whose tool shows a puck (pan-zoom, layer transform):
/// it carries the puck's offsets at the start of the gesture as its
/// parameters "puckOffsetX" and "puckOffsetY" (int, 0), so that a replayed
/// gesture puts the puck where it was.
/// Threads: UI thread.
class TpPuckGestureAction : public TpGestureAction {
public:
    ~TpPuckGestureAction() override;

    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    TpPuckOffsets& puckOffsets() { return puck_; }

protected:
    TpPuckGestureAction(bool addToPending, int32_t toolId);

    TpPuckOffsets* puck() override { return &puck_; }

private:
    TpPuckOffsets puck_;
};
