#pragma once

#include "Application/Tools/TpTool.h"

/// The smooth tool: while it is active the application's steady-stroke
/// flag is set, so every brush stroke that begins meanwhile paints with
/// steady stroke; a stroke keeps what it began with. It takes no pen
/// events itself: the brush stays current and paints.
/// Ownership: the tool manager. Threads: UI thread.
class TpSmoothTool : public TpTool {
public:
    static constexpr int kId = 24;

    explicit TpSmoothTool(TpSketchToolManager* manager);

    bool activate() override;
    bool deactivate() override;
    int id() const override { return kId; }
    const char* name() const override { return "SmoothTool"; }
    bool isDrawingTool() const override { return true; }
};
