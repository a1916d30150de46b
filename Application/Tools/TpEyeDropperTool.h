#pragma once

#include "Application/Tools/TpTool.h"

/// Picks a colour from anywhere on the screen and makes it the current
/// colour. Made current by a command, or lent while Alt is held (its
/// temporary key is the Alt hold, 1). A pen down runs one pick through a
/// new platform picker; the picked colour is performed as a "ChangeColor"
/// action (undoable and recorded). Afterwards the brush, or the flood fill
/// tool of the current fill preset, is current again.
///
/// Ownership: the tool manager owns it; a picker lives inside one pen down.
/// Threads: UI thread; the pick runs a nested message loop of its own.
class TpEyeDropperTool : public TpTool {
public:
    static constexpr int kId = 9;
    static constexpr int32_t kCursor = 11;

    explicit TpEyeDropperTool(ktToolManager* manager);
    ~TpEyeDropperTool() override;

    bool activate() override;
    bool deactivate() override;
    int id() const override { return kId; }
    const char* name() const override { return "EyeDropperTool"; }

    virtual void onMove(const TpPenEvent& event);
    /// Runs a pick, unless one runs already.
    virtual void onDown(const TpPenEvent& event);
    virtual void onDrag(const TpPenEvent& event);
    virtual void onUp(const TpPenEvent& event);
    /// True between activation and deactivation: the canvas then hands pen
    /// downs and drags to `onDown` and `onDrag` directly.
    virtual bool isPicking() const { return picking_; }

private:
    void move(const TpPenEvent& event) { onMove(event); }
    void down(const TpPenEvent& event) { onDown(event); }
    void drag(const TpPenEvent& event) { onDrag(event); }
    void up(const TpPenEvent& event) { onUp(event); }

    ktRTB::Connection* downConnection_ = nullptr;
    ktRTB::Connection* dragConnection_ = nullptr;
    ktRTB::Connection* moveConnection_ = nullptr;
    ktRTB::Connection* upConnection_ = nullptr;
    bool picking_ = false;
};
