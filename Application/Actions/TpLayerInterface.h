#pragma once

/// Brings the layer user interface up to date after a layer changed: the
/// layers editor palette's list (palette interface) and the layer pane's
/// rows (pane interface), then marks the current document modified.
/// Threads: UI thread.
void refreshLayerInterface();
