#pragma once

#include <cstdint>

/// The process-wide tables every stamp image is computed from, built once
/// by the first stamp image and never freed:
/// - the square-root mantissas behind fastSqrt (4096 entries);
/// - the distance table: 512 x 512 cells, cell (row i, column j) holding
///   the distance from cell (255, 255) in units of 1/4095 of 255.5 cells,
///   rounded to even and capped at 4096 ("outside");
/// - 25 opacity scales (10^(t / 24) - 1) / 9, from 0 at t = 0 to 1 at 24, a
///   perceptual ramp of the profile rows;
/// - the map from opacity percent (0..100) to the nearest scale.
/// All values single precision, as the stamp images must reproduce them bit
/// for bit.
/// Threads: built on the painting thread; read-only afterwards.
namespace StampTables {

constexpr int32_t kDistanceSide = 512;
constexpr int32_t kDistanceCentre = 255;
/// Distance units per profile (entries 0..4095 inside, 4096 outside).
constexpr int32_t kProfileEntries = 4096;
constexpr uint16_t kOutside = 4096;
constexpr int32_t kOpacityRows = 25;
/// The largest radius whose fractions of a pixel are kept.
constexpr float kSmallStampLimit = 56.0f;

} // namespace StampTables

/// Builds the tables; later calls do nothing.
void buildStampTables();

/// Square root of a non-negative float through the mantissa table (11
/// mantissa bits of the argument choose the entry); a negative argument is
/// returned as it is.
float fastSqrt(float x);

/// The profile row (0..24) for an opacity in [0, 1].
int32_t profileTableIndex(float opacity);

/// Distance-table units a radius covers: trunc(r x 16.058825) up to radius
/// 56, trunc(ceil(r) x 16.058825) above.
int32_t profileLutSize(float radius);

// The tables (buildStampTables first).
const uint16_t* stampDistanceTable();
const uint32_t* sqrtMantissaTable();
const float* opacityScales();
const int32_t* opacityToTableMap();
