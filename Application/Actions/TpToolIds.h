#pragma once

#include <cstdint>

/// The ids under which the tool manager keeps the canvas tools that the
/// actions and undo commands drive.
namespace TpToolId {
constexpr int32_t kBrush = 0;
constexpr int32_t kRectangleSelection = 2;
constexpr int32_t kScroll = 3;
constexpr int32_t kTransformLayer = 4;
constexpr int32_t kPanZoom = 5;
constexpr int32_t kLasso = 8;
constexpr int32_t kBrushResize = 11;
constexpr int32_t kSymmetry = 15;
constexpr int32_t kCrop = 16;
constexpr int32_t kWarp = 23;
} // namespace TpToolId
