#pragma once

#include <cstdint>

class TpSketchToolManager;

/// The commands of the command catalogue that switch tools, by catalogue
/// id. The menus carry these ids; the command entry
/// (`toolServices().executeCommand`) runs them.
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

/// Runs a tool command on the manager, after committing the tools' pending
/// edits; false, doing nothing, for an id that is no tool command and for a
/// command asked for while one runs (from inside its actions). Brush
/// changes go through the action manager, so a recording keeps them.
///
/// "Switch to tool t" puts the drawing tools aside, closes the guides and
/// makes t current. A shape mode closes the snap guide, leaves a flood-fill
/// brush in the brush pane, puts the drawing tools aside, activates the
/// shape tool and makes the brush current: the shape tool then shapes the
/// brush's strokes. Free drawing does the same without a shape tool and
/// highlights the brush in the tool pane.
/// Threads: UI thread.
bool runToolCommand(TpSketchToolManager& tools, int32_t commandId);

/// The command entry for the tool commands, which the program installs as
/// `toolServices().executeCommand`: `runToolCommand` on the process's tool
/// manager. Other ids do nothing (not even a commit).
void executeToolCommand(int32_t commandId);
