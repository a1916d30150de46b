#pragma once

#include "Application/Actions/TpPersistentLayerStackAction.h"

#include <cstdint>

class TpSelectionTool;

/// The persistent action of a selection tool (rectangle selection, lasso,
/// crop). Besides the pen work it records the selection commands that reach
/// the tool: commit (5), paste (7), select all (8) and crop (9), stored as
/// select events at (0, 0). Playback is held from begin to end, the whole
/// time the tool is active. Without the tool nothing happens.
/// Threads: UI thread.
class TpSelectActionBase : public TpPersistentLayerStackAction {
public:
    ~TpSelectActionBase() override;

    /// Codes 5, 7, 8 and 9 go to the command handlers, the rest to the pen
    /// handlers.
    void handleEvent(ktActionEvent* event) override;

    void recordCommit();
    void recordPaste();
    void recordSelectAll();
    void recordCrop();

    /// The selection tool the action drives, or null.
    virtual TpSelectionTool* selectTool() const;

protected:
    TpSelectActionBase(bool addToPending, int32_t toolId);

    void onBegin(TpSimpleFloatEvent& event) override;
    void onEnd(TpSimpleFloatEvent& event) override;
    void onDown(TpSimpleFloatEvent& event) override;
    void onDrag(TpSimpleFloatEvent& event) override;
    void onUp(TpSimpleFloatEvent& event) override;

    /// The tool commits its pending work in one undo group "Commit" (and
    /// places its puck anew unless its mode flag is set).
    virtual void onCommit(TpSimpleFloatEvent& event);
    /// The tool pastes the clipboard's image as a floating selection.
    virtual void onPaste(TpSimpleFloatEvent& event);
    virtual void onSelectAll(TpSimpleFloatEvent& event);
    /// The tool crops the canvas to the selection.
    virtual void onCrop(TpSimpleFloatEvent& event);

private:
    void recordCommand(int8_t code);

    int32_t toolId_;
};
