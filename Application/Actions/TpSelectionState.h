#pragma once

/// A saved state of a selection tool (its outline, its transforms, its
/// floating pixels): made by `TpSelectionTool::captureState` and handed
/// back to `TpSelectionTool::restoreState`. The selection tool defines what
/// it holds.
/// Ownership: whoever asked for it deletes it.
class TpSelectionState {
public:
    TpSelectionState() = default;
    virtual ~TpSelectionState();
    TpSelectionState(const TpSelectionState&) = delete;
    TpSelectionState& operator=(const TpSelectionState&) = delete;
};
