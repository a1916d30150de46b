#pragma once

#include <cstdint>

/// The commands of the command catalogue that switch tools, by catalogue
/// id. The menus carry these ids; the command entry
/// (`toolServices().executeCommand`, the marking-menu tool's dispatcher)
/// runs them.
namespace TpToolCommand {
/// Switch to the pan/zoom, lasso, selection and layer-transform tools.
constexpr int32_t kPanZoom = 502;
constexpr int32_t kLasso = 503;
constexpr int32_t kSelect = 506;
constexpr int32_t kTransformLayer = 589;
/// Swap between the two brushes used last; from another tool, back to the
/// brush.
constexpr int32_t kSwapBrushes = 505;
/// The flood-fill pseudo-brushes with their tools.
constexpr int32_t kFloodFill = 522;
constexpr int32_t kFloodFillAll = 523;
/// Shape modes of the brush: line, rectangle, oval, polyline, steady
/// stroke; and free drawing, which leaves them.
constexpr int32_t kLine = 608;
constexpr int32_t kRectangle = 609;
constexpr int32_t kOval = 610;
constexpr int32_t kPolyline = 611;
constexpr int32_t kFreeDrawing = 612;
constexpr int32_t kSteadyStroke = 638;
} // namespace TpToolCommand
