#pragma once

// The dispatch table of the pixel primitives, the one variant switch of the
// pixel library as its other files see it, and the entry points of the
// variant files. Private to this directory.
//
// The variant files are compiled with their own -m flags. Anything with
// external linkage that they define inline (inline functions, templates,
// constexpr helpers) could be picked by the linker for a baseline caller, so
// they keep all their code in an anonymous namespace and export only their
// install function; for tails they call the scalar reference below, which is
// compiled for the baseline.

#include "Components/PaintCore/Pixel/BilinearResample.h"
#include "Components/PaintCore/Pixel/PixelDispatch.h"
#include "Components/PaintCore/Pixel/PixelKernelTable.h"
#include "Components/PaintCore/Pixel/TileFill.h"

#include <cstdint>

namespace Pixel {

/// Everything the bilinear zoom needs once the rectangle is mapped: the
/// row walk of the kernel runs over it.
struct BilinearPlan {
    const uint32_t* src; ///< pixel (0, 0)
    int32_t srcStride;   ///< pixels per source row
    int32_t width;       ///< source width
    int32_t height;      ///< source height
    uint32_t posX;       ///< first source x, 16.16, already limited to lastX
    uint32_t posY;       ///< first source y, 16.16, already limited to lastY
    uint32_t stepX;
    uint32_t stepY;
    uint32_t lastY;    ///< (height - 1) * 65536
    int32_t mainCount; ///< pixels per row sampled in place
    int32_t edgeCount; ///< pixels per row that repeat the right-edge value
    int32_t rows;
    uint32_t* out; ///< first output pixel
    int32_t outStride;
};

struct PrimitiveTable {
    void (*fillPixels)(uint32_t* dst, uint32_t value, int n);
    void (*fillPixelsForBlend)(uint32_t* dst, uint32_t value, int n);
    void (*fillTile)(uint32_t* page, uint32_t value);
    int (*isUniformTile32)(const uint32_t* page, const TileRect* box);
    int (*isUniformTile8)(const uint8_t* page, const TileRect* box);
    void (*addBlendSpan)(uint32_t* dst, const uint32_t* src, int n);
    void (*addBlendColor)(uint32_t* dst, uint32_t color, int n);
    void (*overlayBlendSpan)(uint32_t* dst, const uint32_t* src, int n);
    void (*overlayBlendColor)(uint32_t* dst, uint32_t color, int n);
    void (*bilinearBlock)(const BilinearPlan& plan);
    void (*bilinearHorizontal)(const uint32_t* row, const BilinearTaps& taps, uint32_t* out);
    void (*bilinearHorizontalWindowed)(const uint32_t* row, const BilinearTaps& taps,
                                       const BilinearWindows& windows, uint32_t* out);
    void (*bilinearVertical)(const uint32_t* top, const uint32_t* bottom, uint32_t wy, int32_t n,
                             uint32_t* out);
    void (*bilinearRowPair)(const uint32_t* topRow, const uint32_t* bottomRow,
                            const BilinearTaps& taps, const BilinearWindows& windows, uint32_t wy,
                            uint32_t* keptTop, uint32_t* keptBottom, int32_t from, int32_t to,
                            uint32_t* out);
};

/// How many variants there are; Isa values run from 0 to kIsaCount - 1.
constexpr int kIsaCount = 4;

/// The variant of a name ("scalar", "sse2", "sse41", "avx2"); false, with
/// isa untouched, for null or any other name.
bool isaFromName(const char* name, Isa& isa);

/// The best variant this processor runs.
Isa bestIsa();

/// The start-up choice for a value of the environment switch (null or empty:
/// none): the named variant when this processor runs it, else the best one;
/// a bad value is reported on standard error.
Isa chooseIsa(const char* switchValue);

/// The primitives of the variant in use; never null.
const PrimitiveTable& activeTable();

/// The blend kernels of a variant.
const PixelKernelTable& kernelsOf(Isa isa);

/// Records which variant ran (see lastIsaRun). Not inline on purpose: the
/// variant files call it.
void noteIsaRun(Isa isa);

// The install functions of the variant files: each overwrites the entries it
// implements and leaves the others as they are (so a table is built by
// installing the levels in increasing order).
void installSse2(PrimitiveTable& table);
void installSse41(PrimitiveTable& table);
void installAvx2(PrimitiveTable& table);

/// The first column of group g of the groups of eight among n columns
/// (n >= 8): groups start every eight columns, and a last partial group is
/// taken as the last eight columns.
inline int32_t bilinearGroupStart(int32_t g, int32_t n) {
    return 8 * g < n - 8 ? 8 * g : n - 8;
}

/// The portable reference of every dispatched primitive; also the tails of
/// the variants.
namespace Scalar {
void fillPixels(uint32_t* dst, uint32_t value, int n);
void fillPixelsForBlend(uint32_t* dst, uint32_t value, int n);
void fillTile(uint32_t* page, uint32_t value);
int isUniformTile32(const uint32_t* page, const TileRect* box);
int isUniformTile8(const uint8_t* page, const TileRect* box);
void addBlendSpan(uint32_t* dst, const uint32_t* src, int n);
void addBlendColor(uint32_t* dst, uint32_t color, int n);
void overlayBlendSpan(uint32_t* dst, const uint32_t* src, int n);
void overlayBlendColor(uint32_t* dst, uint32_t color, int n);
void bilinearBlock(const BilinearPlan& plan);
void bilinearHorizontal(const uint32_t* row, const BilinearTaps& taps, uint32_t* out);
/// The windowed stage of every variant without one of its own: the plain
/// bilinearRowHorizontal, which reads tap by tap (the windows change
/// nothing).
void bilinearHorizontalWindowed(const uint32_t* row, const BilinearTaps& taps,
                                const BilinearWindows& windows, uint32_t* out);
void bilinearVertical(const uint32_t* top, const uint32_t* bottom, uint32_t wy, int32_t n,
                      uint32_t* out);
/// The row pair of every variant without one of its own: the active
/// variant's windowed stage on each row, then its vertical stage.
void bilinearRowPair(const uint32_t* topRow, const uint32_t* bottomRow, const BilinearTaps& taps,
                     const BilinearWindows& windows, uint32_t wy, uint32_t* keptTop,
                     uint32_t* keptBottom, int32_t from, int32_t to, uint32_t* out);
/// The sampled part of one output row of the bilinear walk: plan.mainCount
/// pixels from plan.posX on, of the source row at row (next: pixels to the
/// row below, 0 on the last row; wy the vertical weight).
using BilinearRowFn = void (*)(const BilinearPlan& plan, const uint32_t* row, int32_t next,
                               uint32_t wy, uint32_t* out);
void bilinearRow(const BilinearPlan& plan, const uint32_t* row, int32_t next, uint32_t wy,
                 uint32_t* out);
/// The row walk of the bilinear block with the given sampler of the main run;
/// the right-edge runs and the row stepping are shared by every variant.
void bilinearBlockWith(const BilinearPlan& plan, BilinearRowFn mainRow);
/// One output row of that walk: the source row it reads, the offset to the
/// row below (0 on the last row) and the vertical weight (0 there too).
struct BilinearRowStep {
    int32_t rowIndex;
    const uint32_t* row;
    int32_t next;
    uint32_t wy;
};
BilinearRowStep bilinearRowStep(const BilinearPlan& plan, uint32_t posY);
/// Writes the right-edge run of the output row out.
void bilinearEdge(const BilinearPlan& plan, const BilinearRowStep& step, uint32_t* out);
/// The source y of the next output row.
uint32_t bilinearNextY(const BilinearPlan& plan, uint32_t posY);
} // namespace Scalar

} // namespace Pixel
