#pragma once

class TpShapeToolBase;
class TpSketchToolManager;
struct TpPenEvent;
struct TpToolServices;

/// The line, rectangle, oval, polyline and smooth tools as the program
/// wires them: their makers for the tool manager, their entries of the
/// tool services, and the canvas view controller's receivers that hand
/// presses, drags and hovers to the shape tools before the manager's
/// signals are emitted.
/// Threads: UI thread.

/// Registers the makers of the five tools with the tool manager.
void registerShapeTools();
/// Fills the services' polyline entries (holds points, finish).
void installShapeToolServices(TpToolServices& services);

/// The first active tool among line, rectangle, oval and polyline, in that
/// order, or null.
TpShapeToolBase* firstActiveShapeTool(const TpSketchToolManager& tools);
/// Gives a press or a drag to the first active shape tool; true when one
/// took it. Nothing is taken on a text layer, which refuses drawing tools.
bool shapeToolPenDown(TpSketchToolManager& tools, const TpPenEvent& event);
bool shapeToolPenDrag(TpSketchToolManager& tools, const TpPenEvent& event);
/// A hover over the canvas, not on a text layer, first moves an active
/// polyline's rubber band as a drag would (with Shift's constraint); the
/// hover itself reaches the polyline afterwards through `penMove`.
void polylineHover(TpSketchToolManager& tools, const TpPenEvent& event);
