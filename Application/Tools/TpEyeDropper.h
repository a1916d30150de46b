#pragma once

#include "Components/Base/Utility/ktColor.h"

#include <cstdint>

/// The screen colour picker. The platform's subclass runs the pick; this
/// base keeps the flags the pick reads and shows the colours it previews
/// in the colour editor, the colour pad and the lagoon (through the tool
/// services).
///
/// Ownership: a picker lives for one pick; the eye dropper tool makes and
/// deletes it.
/// Threads: UI thread.
class TpEyeDropper {
public:
    TpEyeDropper() = default;
    virtual ~TpEyeDropper();
    TpEyeDropper(const TpEyeDropper&) = delete;
    TpEyeDropper& operator=(const TpEyeDropper&) = delete;

    /// Runs the picker until the user ends the pick; (x, y) is where the
    /// pen went down (view pixels). True with the last sampled colour
    /// (alpha 1) when at least one pixel was sampled.
    virtual bool pick(ktColor& out, float x, float y) = 0;
    /// Shows a colour the pointer is over; nothing while `unavailable`.
    virtual void previewColor(const ktColor& color);

    /// The pick was started with the Alt key held (the tool is lent): the
    /// release of Alt ends it.
    bool temporary = false;
    /// During a temporary pick, set when Alt came up and cleared when it
    /// goes down again.
    bool holdKeyReleased = false;
    /// Picking is not possible now: the refusal cursor shows and nothing
    /// is previewed.
    bool unavailable = false;

    /// The colour last previewed and how many previews were shown.
    const ktColor& lastPreview() const { return lastPreview_; }
    int32_t previewCount() const { return previews_; }

private:
    ktColor lastPreview_;
    int32_t previews_ = 0;
};
