#pragma once

/// The floating "Brush Properties" editor in the program: the Window menu
/// item, the brush-change refresh, the capture checks and the restore of
/// its visibility at start-up.
void installBrushEditor();
/// Destroys the editor's window and object while the main window lives.
void releaseBrushEditor();
