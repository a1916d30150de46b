#pragma once

/// Wires the corner lagoon into the program: it is made for the current
/// canvas view controller once the view has its size (after the tools, so
/// that the marking menus' definitions exist), follows the view's size,
/// handedness and nub form, sees every pen event on the canvas first,
/// shows the current colour and tool, and goes before its view
/// controller. Called once at start-up.
void installLagoon();

/// The lagoon takes the view's new size (made first when there is none).
void lagoonFollowsViewSize();

class TpSketchLagoon;
/// The lagoon of the current view controller, or null while there is none.
TpSketchLagoon* programLagoon();
