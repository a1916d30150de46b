#pragma once

#include "Application/Tools/TpTool.h"

#include <cstdint>

class TpScrollAction;
struct TpScrollBarMessage;

/// Joins the canvas window's scroll bars to the view and to the action
/// recorder. Never the current tool: the tool manager activates it once
/// after building its tools and it stays connected for the program's life.
/// Every scroll-bar move is recorded into one "Scroll" action and executed
/// from there, so that a recording replays the scrolling as it happened;
/// when the canvas or the view changes it has the view bring both bars up
/// to date.
///
/// Ownership: the tool manager owns it; it owns its scroll action until it
/// hands it to the action manager at deactivation.
/// Threads: UI thread.
class TpScrollTool : public TpTool {
public:
    static constexpr int kId = 3;

    explicit TpScrollTool(ktToolManager* manager);
    ~TpScrollTool() override;

    bool activate() override;
    bool deactivate() override;
    int id() const override { return kId; }
    const char* name() const override { return "ScrollTool"; }

    /// A bar moved: kinds 1 to 6 are recorded and applied; others, and
    /// moves while no action collects them, are ignored.
    void onScrollBar(const TpScrollBarMessage& message);
    /// Both bars follow the current view (the pan/zoom tool calls it too).
    void onCanvasChanged();
    /// Applies one recorded scroll-bar move to the view.
    void replayScroll(int32_t bar, int32_t kind, float position);

    TpScrollAction* scrollAction() const { return scrollAction_; }

private:
    TpScrollAction* scrollAction_ = nullptr;
    ktRTB::Connection* scrollBarConnection_ = nullptr;
    ktRTB::Connection* canvasConnection_ = nullptr;
};
