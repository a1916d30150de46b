#pragma once

/// What stamping asks of the paint manager about the current layer stack.
/// The paint manager links above this library, so it fills this table at
/// start-up (tests fill it with stand-ins). An empty entry answers as when
/// there is no stack: canvas bounds, stack origin and layer offset 0, and
/// every position passes the paint limits.
/// Threads: installed once at start-up, read by the one painting thread.
struct PaintManagerQueries {
    /// Canvas bounds of the current stack.
    void (*getCanvasBounds)(int* x, int* y, int* width, int* height) = nullptr;
    /// Origin of the current stack; leaves the outputs unchanged without a
    /// stack.
    void (*getStackOrigin)(int* x, int* y) = nullptr;
    /// Integer offset of the current layer of the current stack.
    void (*getLayerOffset)(int* x, int* y) = nullptr;
    /// False when the horizontal paint limit is on and the position (in
    /// layer coordinates) lies outside it on x.
    bool (*passesLimitX)(float x, float y) = nullptr;
    /// The same for the vertical limit on y.
    bool (*passesLimitY)(float x, float y) = nullptr;
};

/// Replaces the whole table (a default-constructed one empties it).
void installPaintManagerQueries(const PaintManagerQueries& queries);
const PaintManagerQueries& paintManagerQueries();

// Calls through the table with the answers of "no stack" for empty entries.
void queryCanvasBounds(int* x, int* y, int* width, int* height);
void queryStackOrigin(int* x, int* y);
void queryLayerOffset(int* x, int* y);
bool queryPassesLimits(float x, float y);

/// Process-wide flags of stamping, unguarded (one painting thread at a
/// time). Stamping sets stampsPainted whenever it places stamps; the paint
/// manager clears it at the end of a stroke and the layer stack when it
/// composites. While symmetryMirrorX (Y) is set, stamping also paints every
/// stamp mirrored across the vertical (horizontal) centre line of the
/// canvas; the sketch window's symmetry commands toggle them, and code that
/// paints on its own (previews, shapes, dialogs) saves, clears and restores
/// them around its painting.
extern bool stampsPainted;
extern bool symmetryMirrorX;
extern bool symmetryMirrorY;
