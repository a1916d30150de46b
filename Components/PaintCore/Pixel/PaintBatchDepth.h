#pragma once

namespace Pixel {

/// The number of paint batches open in the process. The paint chain opens a
/// batch around a run of operations on the same images (a stroke) and
/// closes it after; while one is open the paged store does not try to turn
/// pages that are about to be painted again into constants before copying
/// them.
/// Threads: any; the count is atomic.

/// Open batches, 0 or more.
int getPaintBatchDepth();
/// One more open batch.
void raisePaintBatchDepth();
/// One batch fewer. A close without an open batch leaves the count at 0 and
/// returns true, so that the caller can tell its observers; else false.
bool lowerPaintBatchDepth();

} // namespace Pixel
