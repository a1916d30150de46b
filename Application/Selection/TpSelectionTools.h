#pragma once

class TpSelect;

/// Registers the makers of the rectangle selection (2), lasso (8) and crop
/// (16) tools with the tool manager, and fills what the actions, the tool
/// manager, the menu commands and the canvas view ask of them. The program
/// calls it once at start-up.
/// Threads: UI thread.
void registerSelectionTools();

/// The selection tool of that id in the application's tool manager, or
/// null.
TpSelect* findSelectionTool(int toolId);
