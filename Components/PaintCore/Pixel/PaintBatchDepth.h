#pragma once

namespace Pixel {

/// The process-wide count of open paint batches. The paint operations raise
/// it when a batch begins and lower it when one ends; the paged image store
/// and the layer stack read it to know whether painting is in progress (it is
/// above 0 exactly while some batch is open). It lives this low so that every
/// library of the paint core can read it.
/// Threads: one painting thread at a time; unguarded.
int getPaintBatchDepth();

/// Raises the count by one.
void raisePaintBatchDepth();

/// Lowers the count by one; it may fall below 0 until the innermost paint
/// operation calls settlePaintBatchDepth.
void lowerPaintBatchDepth();

/// Sets a count that fell below 0 back to 0.
void settlePaintBatchDepth();

} // namespace Pixel
