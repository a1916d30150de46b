#include "Application/Input/TpPressureCurves.h"

#include "Components/Base/Values/ktUserPreference.h"
#include "Components/PaintCore/Manager/PressureCurve.h"

#include <cmath>
#include <memory>

namespace {

std::unique_ptr<PressureCurve>& curveSlot(TpTabletSource source) {
    static std::unique_ptr<PressureCurve> curves[3];
    return curves[static_cast<int>(source)];
}

} // namespace

PressureCurve* pressureCurveOf(TpTabletSource source) {
    return curveSlot(source).get();
}

uint16_t pressureCurveMaximum(int64_t rawMax, float multiplier) {
    // A multiplier of 0 or below (a hand-edited preferences file) would
    // divide by zero or turn the range over.
    const double m = std::isfinite(multiplier) && multiplier > 0 ? multiplier : 1.0;
    const double divided = std::trunc(static_cast<double>(rawMax) / m);
    // Beyond 64 bits the cast is undefined: keep it within them first.
    const double bounded = std::fmax(std::fmin(divided, 9.0e18), -9.0e18);
    return static_cast<uint16_t>(static_cast<int64_t>(bounded) & 0xFFFF);
}

PressureCurve& rebuildPressureCurve(TpTabletSource source, int64_t rawMin, int64_t rawMax) {
    const float multiplier = userPreferenceFloat(u"Pen Pressure Multiplier", 1.0f);
    auto& slot = curveSlot(source);
    slot.reset();
    slot = std::make_unique<PressureCurve>(static_cast<uint16_t>(rawMin & 0xFFFF),
                                           pressureCurveMaximum(rawMax, multiplier));
    return *slot;
}

void deletePressureCurves() {
    for (TpTabletSource s : {TpTabletSource::Ink, TpTabletSource::Wintab, TpTabletSource::Pointer})
        curveSlot(s).reset();
}
