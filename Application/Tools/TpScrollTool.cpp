/*
 * Records scroll-bar moves into one action and passes view updates on to the tool services.
 * `onScrollBar` only records, and `replayScroll` is where a move reaches the view. The action
 * exists from activation to deactivation, and moves outside that span are dropped.
 */
#include "Application/Tools/TpScrollTool.h"

#include "Application/Actions/TpScrollAction.h"
#include "Application/Actions/ktActionManager.h"
#include "Application/Tools/TpScrollBarMessage.h"
#include "Application/Tools/TpSketchToolManager.h"
#include "Application/Tools/TpToolServices.h"

TpScrollTool::TpScrollTool(ktToolManager* manager) : TpTool(manager) {}

TpScrollTool::~TpScrollTool() {
    // An action never handed over still sits on the manager's pending list.
    delete scrollAction_;
}

bool TpScrollTool::activate() {
    // Connecting twice would overwrite the stored connections, and `deactivate` could then no
    // longer release the first pair.
    if (!isConnected()) {
        if (TpSketchToolManager* tools = getSketchToolManager()) {
            scrollBarConnection_ =
                connectCallback(tools->scrollBarChanged, this, &TpScrollTool::onScrollBar);
            canvasConnection_ =
                connectCallback(tools->canvasChanged, this, &TpScrollTool::onCanvasChanged);
        }
        setConnected(true);
    }
    if (!scrollAction_)
        scrollAction_ = new TpScrollAction(true);
    return true;
}

bool TpScrollTool::deactivate() {
    disconnectCallback(scrollBarConnection_);
    disconnectCallback(canvasConnection_);
    setConnected(false);
    if (TpScrollAction* action = scrollAction_) {
        // Cleared before the hand-over, so that the destructor cannot delete an action given away
        // and a move arriving meanwhile finds none to record into.
        scrollAction_ = nullptr;
        ktActionManager::instance().perform(action, false);
    }
    return true;
}

void TpScrollTool::onScrollBar(const TpScrollBarMessage& message) {
    // The range test relies on the kinds being consecutive, 1 to 6.
    if (message.kind < TpScrollBarMessage::LineUp || message.kind > TpScrollBarMessage::ThumbTrack)
        return;
    if (scrollAction_)
        scrollAction_->recordScroll(message.bar, message.kind, message.position);
}

void TpScrollTool::onCanvasChanged() {
    if (toolServices().updateScrollBars)
        toolServices().updateScrollBars();
}

void TpScrollTool::replayScroll(int32_t bar, int32_t kind, float position) {
    if (toolServices().applyScrollBar)
        toolServices().applyScrollBar(TpScrollBarMessage(bar, kind, position));
}
