#pragma once

#include "Application/Actions/ktAction.h"

/// Fits the whole canvas into the current view with a 1 % margin;
/// registered as "ZoomToFit", no parameters. True (also without a view).
/// Threads: UI thread.
class TpZoomToFitAction : public ktAction {
public:
    TpZoomToFitAction();
    ~TpZoomToFitAction() override;

    bool perform() override;
    const char* getName() const override { return "ZoomToFit"; }
};
