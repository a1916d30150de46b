#pragma once

#include <cstdint>

class PressureCurve;

/// The pressure curves of the three tablet sources, one process-wide curve
/// each (a curve smooths against its previous output, so the sources do
/// not share one). A source builds its curve when it starts and again
/// when the pressure preference changes; building deletes the old curve
/// and makes a new one from the source's raw range, whose maximum is
/// divided by the user preference "Pen Pressure Multiplier" first, so a
/// multiplier above 1 reaches full pressure with a lighter touch.
/// Threads: UI thread.

enum class TpTabletSource { Ink, Wintab, Pointer };

/// The source's curve, null until it is first built.
PressureCurve* pressureCurveOf(TpTabletSource source);
inline PressureCurve* inkPressureCurve() {
    return pressureCurveOf(TpTabletSource::Ink);
}
inline PressureCurve* wintabPressureCurve() {
    return pressureCurveOf(TpTabletSource::Wintab);
}
inline PressureCurve* pointerPressureCurve() {
    return pressureCurveOf(TpTabletSource::Pointer);
}

/// The curve's raw maximum: rawMax divided by the multiplier, truncated
/// toward zero, in 16 bits. A multiplier that is not above 0 (or not a
/// number) counts as 1.
uint16_t pressureCurveMaximum(int64_t rawMax, float multiplier);

/// Builds the source's curve anew over rawMin (its low 16 bits) to
/// `pressureCurveMaximum` (rawMax, the preference); answers it.
PressureCurve& rebuildPressureCurve(TpTabletSource source, int64_t rawMin, int64_t rawMax);

/// Deletes the three curves (at shutdown and between tests).
void deletePressureCurves();
