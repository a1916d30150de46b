#pragma once

#include <cstdint>

/// The ids under which the tool manager keeps the canvas tools. Ids 10, 12
/// and 21 are not used.
namespace TpToolId {
constexpr int32_t kBrush = 0;
constexpr int32_t kMarkingMenu = 1;
constexpr int32_t kRectangleSelection = 2;
constexpr int32_t kScroll = 3;
constexpr int32_t kTransformLayer = 4;
constexpr int32_t kPanZoom = 5;
constexpr int32_t kFloodFill = 6;
/// The flood fill that fills from all visible layers.
constexpr int32_t kFloodFillAll = 7;
constexpr int32_t kLasso = 8;
constexpr int32_t kEyeDropper = 9;
constexpr int32_t kBrushResize = 11;
constexpr int32_t kRuler = 13;
constexpr int32_t kEllipse = 14;
constexpr int32_t kSymmetry = 15;
constexpr int32_t kCrop = 16;
constexpr int32_t kLine = 17;
constexpr int32_t kRectangle = 18;
constexpr int32_t kOval = 19;
constexpr int32_t kPolyline = 20;
constexpr int32_t kFrenchCurve = 22;
constexpr int32_t kWarp = 23;
/// The steady-stroke (smooth) drawing tool.
constexpr int32_t kSmooth = 24;
} // namespace TpToolId
