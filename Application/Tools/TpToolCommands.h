#pragma once

#include <cstdint>

class TpSketchToolManager;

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

/// Does what a tool command stands for on the manager, and nothing else (no
/// commit of pending edits): false for an id that is no tool command. Brush
/// changes go through the action manager, so a recording keeps them. The
/// command dispatcher runs its tool rows with it.
///
/// "Switch to tool t" puts the drawing tools aside, closes the guides and
/// makes t current. A shape mode closes the snap guide, leaves a flood-fill
/// brush in the brush pane, puts the drawing tools aside, activates the
/// shape tool and makes the brush current: the shape tool then shapes the
/// brush's strokes. Free drawing does the same without a shape tool and
/// highlights the brush in the tool pane.
/// Threads: UI thread.
bool applyToolCommand(TpSketchToolManager& tools, int32_t commandId);

/// `applyToolCommand` after committing the tools' pending edits, one command
/// at a time: false, doing nothing, for an id that is no tool command and
/// for a command asked for while one runs. For the layers below the
/// dispatcher (their tests) that run the tool rows alone.
bool runToolCommand(TpSketchToolManager& tools, int32_t commandId);
