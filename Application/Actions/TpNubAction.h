#pragma once

#include "Application/Actions/ktAction.h"

/// Sets the layout of the main window and its corner lagoon: full screen or
/// not, mirrored for left-handed use or not, the lagoon collapsed to its
/// nub or open; then the view repaints. Registered as "Nub"; parameters
/// "isNub", "isFullScreen", "isLeftHanded" (bool, false). True (nothing
/// changes without a view).
/// Threads: UI thread.
class TpNubAction : public ktAction {
public:
    TpNubAction();
    TpNubAction(bool isNub, bool isFullScreen, bool isLeftHanded);
    ~TpNubAction() override;

    bool perform() override;
    const char* getName() const override { return "Nub"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    bool isNub = false;
    bool isFullScreen = false;
    bool isLeftHanded = false;
};
