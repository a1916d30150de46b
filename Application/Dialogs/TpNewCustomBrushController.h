#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

class TpSketchWindowController;

/// Asks how a new brush is made: as a copy of the current brush, as a fresh
/// brush of one of seven kinds, or by loading a brush file. The caller gets
/// the answer and does the work (a non-empty file first, then "based on
/// current", else the kind).
/// Ownership: made and deleted around one question (`runNewCustomBrushDialog`).
/// Threads: UI thread.
class TpNewCustomBrushController {
public:
    TpNewCustomBrushController() = default;
    virtual ~TpNewCustomBrushController() = default;
    TpNewCustomBrushController(const TpNewCustomBrushController&) = delete;
    TpNewCustomBrushController& operator=(const TpNewCustomBrushController&) = delete;

    /// True when the user accepted; then the three answers are written
    /// back. False (answers untouched) when cancelled or when there is no
    /// main window to show the dialog over.
    virtual bool run(TpSketchWindowController* windowController, bool& basedOnCurrent,
                     int32_t& kind, ktString::IString& path) = 0;

    // The choices' buttons: one per kind, then "based on the current brush".
    static constexpr int32_t kFirstKindButton = 1000;
    static constexpr int32_t kLastKindButton = 1006;
    static constexpr int32_t kBasedOnCurrentButton = 1010;
    static constexpr int32_t kChooseFileButton = 1011;

    /// The button of a brush kind; "based on current" for a kind that has
    /// none.
    static int32_t buttonOfKind(int32_t kind);
    /// The kind of a kind button; -1 for any other id.
    static int32_t kindOfButton(int32_t buttonId);
};

/// Runs the dialog once over the window controller's main window: the
/// result of `run`, false when no controller could be made.
bool runNewCustomBrushDialog(TpSketchWindowController* windowController, bool& basedOnCurrent,
                             int32_t& kind, ktString::IString& path);
