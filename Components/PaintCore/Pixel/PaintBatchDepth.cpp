/*
 * Counts open paint batches in one process-wide atomic; its relaxed operations give no ordering
 * for other memory.
 */
#include "Components/PaintCore/Pixel/PaintBatchDepth.h"

#include <atomic>

namespace Pixel {

namespace {
std::atomic<int> gDepth{0};
} // namespace

int getPaintBatchDepth() {
    return gDepth.load(std::memory_order_relaxed);
}

void raisePaintBatchDepth() {
    gDepth.fetch_add(1, std::memory_order_relaxed);
}

bool lowerPaintBatchDepth() {
    int depth = gDepth.load(std::memory_order_relaxed);
    for (;;) {
        if (depth <= 0) {
            gDepth.store(0, std::memory_order_relaxed);
            return true;
        }
        // A failed exchange puts the current count into depth, so the zero test runs again before
        // the next try.
        if (gDepth.compare_exchange_weak(depth, depth - 1, std::memory_order_relaxed))
            return false;
    }
}

} // namespace Pixel
