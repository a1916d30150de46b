#pragma once

#include "Application/Actions/TpGestureTool.h"
#include "Application/Tools/TpPenEvent.h"
#include "Application/Tools/TpTool.h"

#include <cstdint>
#include <memory>

class EventCompressHelper;
class TpSketchToolManager;
class TpWarpAction;
class TpWarpManipulator;
class ktTimer;

/// Reshapes the current layer by the grips of an on-canvas warp: the tool
/// owns the manipulator for its whole life, routes the pen to it, records
/// every press, drag and release into a "TpWarpAction" (drags compressed to
/// one per 0.05 s) and chooses the canvas cursor. The recorded events'
/// execution calls `beginWarp`, `pressAt`, `dragTo`, `releaseAt` and
/// `endWarp`, so a replayed recording warps alike.
///
/// The warp ends when the user applies or cancels it on the canvas (the
/// tool then returns to the previous tool), when pending edits are
/// committed (kept), or when the tool is left (kept unless cancelled).
///
/// Ownership: the tool manager owns the tool; the tool owns its
/// manipulator, compressor, return timer and the action under way.
/// Threads: UI thread.
class TpWarpTool : public TpTool, public TpGestureTool {
public:
    static constexpr int kId = 23;
    using ManipulatorFactory = TpWarpManipulator* (*)(TpWarpTool* tool,
                                                      TpSketchToolManager* manager);

    explicit TpWarpTool(ktToolManager* manager);
    ~TpWarpTool() override;

    /// The maker of the manipulator every new tool gets (null: none).
    static void setManipulatorFactory(ManipulatorFactory factory);
    /// Registers the tool's maker with the tool manager and its pending-warp
    /// answers with the tool services.
    static void registerTool();

    int id() const override { return kId; }
    const char* name() const override { return "WarpTool"; }
    bool activate() override;
    bool deactivate() override;
    void suspend() override;
    void resume() override;
    void updateCursor(float x, float y) override;

    // The recorded events' execution.
    void beginGesture(TpPuckOffsets*) override { beginWarp(); }
    void endGesture() override { endWarp(); }
    void penDown(float x, float y) override { pressAt(x, y); }
    void penDrag(float x, float y) override { dragTo(x, y); }
    void penUp(float x, float y) override { releaseAt(x, y); }
    void beginWarp();
    void pressAt(float x, float y);
    void dragTo(float x, float y);
    void releaseAt(float x, float y);
    void endWarp();

    /// The manipulator's apply (commit) or cancel grip was released; with
    /// deferred the return to the previous tool waits for the pen event to
    /// be over.
    void finishFromGrip(bool commit, bool deferred);
    bool hasPendingWarp() const;
    void commitPendingWarp();

    // The live pen.
    void onPenDown(const TpPenEvent& event);
    void onPenDrag(const TpPenEvent& event);
    void onPenMove(const TpPenEvent& event);
    void onPenMoveOverOverlay(const TpPenEvent& event);
    void onPenUp(const TpPenEvent& event);

    TpWarpManipulator* manipulator() const { return manipulator_.get(); }
    bool commitsOnEnd() const { return commitOnEnd_; }
    ktTimer* returnTimer() const { return returnTimer_.get(); }
    EventCompressHelper* compressor() const { return compressor_.get(); }
    /// The cursor kind the canvas is given (9, 13, 15 or 16).
    int32_t warpCursor() const;

private:
    void connectPenSignals(bool on);
    void onCompressedDown(const TpPenEvent& event);
    void onCompressedDrag(const TpPenEvent& event);
    void onCompressedUp(const TpPenEvent& event);
    void updateWarpCursor();
    void returnToPreviousTool();

    ktRTB::Connection* penConnections_[5] = {};
    ktRTB::Connection* compressorConnections_[3] = {};
    ktRTB::Connection* timerConnection_ = nullptr;
    std::unique_ptr<TpWarpManipulator> manipulator_;
    TpWarpAction* action_ = nullptr;
    std::unique_ptr<ktTimer> returnTimer_;
    std::unique_ptr<EventCompressHelper> compressor_;
    bool commitOnEnd_ = true;
    bool overOverlay_ = false;
    bool deactivated_ = true;
};
