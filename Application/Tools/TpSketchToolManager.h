#pragma once

#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpScrollBarMessage.h"
#include "Application/Tools/ktToolManager.h"

#include "Components/Base/Utility/ktRTBSignal.h"

#include <vector>

class TpTool;

/// The application's tool manager: it builds the canvas tools, carries the
/// pen signals that the canvas view emits and the tools listen to, and runs
/// the cross-tool commands (committing pending edits before a command).
///
/// The tools live in subsystems above this one, so they are built by
/// factories that the program installs before the manager is first used, in
/// the order given; after building them the manager makes the brush (id 0)
/// current.
///
/// Lifetime: made on first `instance` (by the canvas view controller) and
/// destroyed at exit; the application deletes the tools at shutdown.
/// Threads: UI thread.
class TpSketchToolManager : public ktToolManager {
public:
    /// Ids of the tools.
    static constexpr int kBrushTool = 0;

    /// Makes one tool for the manager.
    using ToolFactory = TpTool* (*)(TpSketchToolManager* manager);
    /// The factories of the tools, in building order (replacing those set
    /// before); only tools built afterwards use them.
    static void setToolFactories(const std::vector<ToolFactory>& factories);

    static TpSketchToolManager& instance();
    /// True once `instance` was called.
    static bool exists();

    ~TpSketchToolManager() override;

    /// Commits what tools hold uncommitted (selections, crops, transforms,
    /// polylines, warps) before another command runs.
    void commitPendingEdits(bool refresh);
    /// Deactivates the current tool (at exit).
    void resetCurrentTool();
    /// The effective tool as an application tool, or null.
    TpTool* currentAppTool() const;

    ktRTB::SignalOf<const TpPenEvent&> penDrag;
    ktRTB::SignalOf<const TpPenEvent&> penMove;
    ktRTB::SignalOf<> viewChanged;
    ktRTB::SignalOf<const TpPenEvent&> penDown;
    ktRTB::SignalOf<const TpPenEvent&> penUp;
    ktRTB::SignalOf<> pointerLeft;
    ktRTB::SignalOf<> pointerRested;
    ktRTB::SignalOf<> penFlipped;
    ktRTB::SignalOf<> penUnflipped;
    ktRTB::SignalOf<const TpScrollBarMessage&> scrollBarChanged;
    ktRTB::SignalOf<> canvasChanged;
    ktRTB::SignalOf<const TpPenEvent&> penMoveOverOverlay;
    ktRTB::SignalOf<> viewResized;

private:
    TpSketchToolManager();
};
