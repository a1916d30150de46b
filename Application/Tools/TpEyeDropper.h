#pragma once

#include "Components/Base/Utility/ktColor.h"

#include <cstdint>

/// The screen colour picker. The platform's subclass runs the pick; this
/// base keeps the flags the pick reads and shows the colours it previews.
/// What a preview shows (the colour editor, the pads, the main window)
/// comes with the tools.
///
/// Ownership: the tool layer owns its picker.
/// Threads: UI thread.
class TpEyeDropper {
public:
    TpEyeDropper() = default;
    virtual ~TpEyeDropper();
    TpEyeDropper(const TpEyeDropper&) = delete;
    TpEyeDropper& operator=(const TpEyeDropper&) = delete;

    /// Runs the picker until the user chooses; true with the colour (alpha
    /// 1) when one was picked.
    virtual bool pick(ktColor& out) = 0;
    /// Shows a colour the pointer is over; nothing while `unavailable`.
    virtual void preview(const ktColor& color);

    /// The pick was started with Alt held: its release ends it.
    bool altMode = false;
    /// In Alt mode, set when Alt came up and cleared while it is down.
    bool altUp = false;
    /// Picking is not possible now: the unavailable cursor shows and
    /// nothing is previewed.
    bool unavailable = false;

    /// The colour last previewed and how many previews were shown.
    const ktColor& lastPreview() const { return lastPreview_; }
    int32_t previewCount() const { return previews_; }

private:
    ktColor lastPreview_;
    int32_t previews_ = 0;
};
