/*
 * Keeps one table of callbacks about the current layer stack and asks stamping's questions through
 * it. Installing copies the whole table, so later changes to the caller's struct have no effect.
 * The symmetry and stamping flags live here too.
 */
#include "Components/PaintCore/PaintOps/PaintManagerQueries.h"

namespace {
PaintManagerQueries gQueries;
} // namespace

bool stampsPainted = false;
bool symmetryMirrorX = false;
bool symmetryMirrorY = false;

void installPaintManagerQueries(const PaintManagerQueries& queries) {
    gQueries = queries;
}

const PaintManagerQueries& paintManagerQueries() {
    return gQueries;
}

void queryCanvasBounds(int* x, int* y, int* width, int* height) {
    if (gQueries.getCanvasBounds) {
        gQueries.getCanvasBounds(x, y, width, height);
        return;
    }
    *x = *y = *width = *height = 0;
}

// An empty entry leaves x and y untouched, so callers set them first.
void queryStackOrigin(int* x, int* y) {
    if (gQueries.getStackOrigin)
        gQueries.getStackOrigin(x, y);
}

void queryLayerOffset(int* x, int* y) {
    if (gQueries.getLayerOffset) {
        gQueries.getLayerOffset(x, y);
        return;
    }
    *x = *y = 0;
}

bool queryPassesLimits(float x, float y) {
    // The vertical limit is asked first.
    if (gQueries.passesLimitY && !gQueries.passesLimitY(x, y))
        return false;
    return !gQueries.passesLimitX || gQueries.passesLimitX(x, y);
}
