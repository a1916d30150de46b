#pragma once

#include "Application/Actions/ktAction.h"

#include <cstdint>

/// Adjusts the colours of the current layer (`adjustImageColor`: 0
/// brightness/contrast, 1 hue/saturation, 2 colour balance, 3 grayscale,
/// 4 invert) as one undo step ("AdjustColor"). Registered as "ImageColor";
/// parameters "type" (int, 0), "parm1", "parm2", "parm3" (float, 0) and
/// "parm4" (bool, false; handed on as 1 or 0). True.
/// Threads: UI thread.
class TpImageColorAction : public ktAction {
public:
    TpImageColorAction();
    TpImageColorAction(int32_t type, float parm1, float parm2, float parm3, bool parm4);
    ~TpImageColorAction() override;

    bool perform() override;
    const char* getName() const override { return "ImageColor"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    int32_t type = 0;
    float parm1 = 0.0f;
    float parm2 = 0.0f;
    float parm3 = 0.0f;
    bool parm4 = false;
};
