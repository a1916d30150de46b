#pragma once

#include "Application/Dialogs/TpNewCustomBrushController.h"

/// The new brush question as the modal dialog of template 2020 over the
/// main window.
/// Threads: UI thread only.
class TpWinNewCustomBrushController : public TpNewCustomBrushController {
public:
    bool run(TpSketchWindowController* windowController, bool& basedOnCurrent, int32_t& kind,
             ktString::IString& path) override;
};
