#pragma once

#include "Application/Guides/ICurveDefinition.h"

/// The state every curve definition keeps: the scale and the rotation
/// applied to its outline.
/// Threads: UI thread.
class TpCurveDefinition : public ICurveDefinition {
public:
    float scale() const override { return scale_; }
    float rotation() const override { return rotation_; }

protected:
    float scale_ = 1.0f;
    float rotation_ = 0.0f;
};
