#pragma once

#include "Components/Base/Values/TpBrushParameters.h"

/// Shared by the factory brush builders of this folder only.

/// A factory meta parameter: its name (null: none), value, range and step.
struct BrushMetaSpec {
    const char16_t* name;
    float value;
    float minValue;
    float maxValue;
    float stepValue;
};

inline void insertBrushMeta(TpBrushParameters& p, const BrushMetaSpec& m) {
    if (m.name)
        p.metaParameters[ktString::IString(m.name)] =
            TpBrushMetaParameter{m.value, m.minValue, m.maxValue, m.stepValue};
}
