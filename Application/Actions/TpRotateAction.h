#pragma once

#include "Application/Actions/ktAction.h"

/// Turns the whole canvas a quarter to the right (rotateRight) or to the
/// left; one undo step ("Rotate"). Registered as "RotateCanvas"; parameter
/// "rotateRight" (bool, true). True.
/// Threads: UI thread.
class TpRotateAction : public ktAction {
public:
    TpRotateAction();
    explicit TpRotateAction(bool rotateRight);
    ~TpRotateAction() override;

    bool perform() override;
    const char* getName() const override { return "RotateCanvas"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    bool rotateRight = true;
};
