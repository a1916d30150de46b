#pragma once

#include <atomic>
#include <cstdint>
#include <vector>

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/Resource.h"
#include "Components/PaintCore/Memory/ilImageRef.h"
#include "Components/PaintCore/Stores/ResampleFilter.h"
#include "Components/PaintCore/Stores/TexTriangle.h"
#include "Components/PaintCore/Stores/ktTiledImageTileNode.h"

class ilDKMemoryImg;
class ilKTTiledImage;

/// The part of the target box that one block of destination pixels holds:
/// pixel (x, y) of the block lies ((y - originY) x rowLength + (x - originX))
/// pixels from the block's first pixel.
struct TileClip {
    ImageBox box{0, 0, 0, 0, 0, 1};
    int32_t rowLength = 0;
    int32_t originX = 0;
    int32_t originY = 0;
};

/// Tile rows firstRow .. lastRow of a triangle, drawn by one thread.
struct ShaderBand {
    int32_t firstRow;
    int32_t lastRow;
};

/// How the tile rows rowStart .. rowEnd of one triangle are split over
/// threads on a machine of processorCount processors: at most 2N - 1
/// worker bands after the first, which the calling thread draws. Each band
/// takes the ceiling of the rows left over the bands left, in single
/// precision. N = 2 and rows 0 .. 9 give 0-4, 5-7 and 8-9.
std::vector<ShaderBand> splitIntoBands(int32_t processorCount, int32_t rowStart, int32_t rowEnd);

/// Sorts count floats ascending in place (a Shell sort whose gap starts at
/// count / 2, drops by 1 while above 7 and then halves).
void sortCrossings(float* values, int32_t count);

/// Draws textured triangles: every destination pixel whose centre lies in a
/// triangle (left and top boundaries included, right and bottom excluded, so
/// the triangles of a mesh never share a pixel) takes the value that a
/// resampling filter reads at the interpolated source position.
///
/// Source and target are two tiled images (1- or 4-byte pixels) or two
/// memory images. In tiled mode every destination tile of the target box is
/// made a filled tile of the target's own in setTarget, so drawing never
/// allocates; a large triangle of 4-byte pixels (more than four tiles and
/// 98304 pixels) is drawn in parts of one tile row (and at most eight tiles)
/// by kept worker threads and the calling thread, as many threads as
/// splitIntoBands gives bands, all joined before the call returns.
///
/// Calling order: setImages, setTarget, drawTriangles or drawCoordTriangles
/// any number of times, finish; then setTarget again or release.
/// Threads: drawCoordTriangles may run on several threads at once between
/// setTarget and finish (it only reads the shader); everything else on one
/// thread.
class PolygonShader : public Resource {
public:
    PolygonShader();
    ~PolygonShader() override;

    /// Takes both images (references held) and boxes. Tiled mode for two
    /// ilKTTiledImages, memory mode for two ilDKMemoryImgs (true); false for
    /// any other pair, which is then not drawn into.
    bool setImages(ilImage* source, const ImageBox& sourceBox, ilImage* target,
                   const ImageBox& targetBox);
    /// Tiled mode drawing into a caller's buffer instead of a tiled target:
    /// `width` x `height` pixels of the source's size, rows `width` pixels
    /// long, pixel (x, y) of the target box at row y, column x. The blocks
    /// are those a tiled target of the buffer's size would have, so every
    /// pixel gets the value it would get there; pixels no triangle covers
    /// keep what the buffer held. The buffer must outlive the pass.
    bool setImagesToBuffer(ilImage* source, const ImageBox& sourceBox, uint8_t* pixels,
                           int32_t width, int32_t height);
    /// The same into a caller's buffer, reading a source the caller keeps
    /// readable for the pass (a smart image's pinned pages) instead of a
    /// tiled image; taps are read only inside sourceBox.
    bool setSourceToBuffer(const ResampleSource& source, const ImageBox& sourceBox, uint8_t* pixels,
                           int32_t width, int32_t height);
    /// Prepares a pass: the filter (referenced) is begun on the source box,
    /// and the destination blocks are set up. The offsets shift where the
    /// target box lands in its blocks; nothing is ever written outside a
    /// block. With normalizedUV the source positions of the triangles are
    /// fractions of the source box. A source and target of different pixel
    /// sizes, or of a size other than 1 or 4, are not drawn.
    void setTarget(int32_t offsetX, int32_t offsetY, bool normalizedUV, ResampleFilter* filter);
    void drawTriangles(const TexTriangleList& triangles);
    /// One triangle in the variant of the source's pixel size.
    void drawCoordTriangles(const TexVertex& a, const TexVertex& b, const TexVertex& c);
    void drawCoordTriangles8(const TexVertex& a, const TexVertex& b, const TexVertex& c);
    void drawCoordTriangles32(const TexVertex& a, const TexVertex& b, const TexVertex& c);
    /// Ends the pass: the filter is ended and released, the reader, the
    /// destination writers and the blocks go. The images stay.
    void finish();

    /// Band threads on or off (on from construction).
    void setThreaded(bool on) { threaded_ = on; }
    bool isThreaded() const { return threaded_; }
    /// Whether shaders made from now on start with band threads on (the
    /// smart image's resampling makes its own shaders).
    static void setThreadedByDefault(bool on);
    /// The processor count the band split uses; 0 (the default) asks the
    /// system at setTarget.
    void setProcessorCount(int32_t count) { processorCountOverride_ = count; }
    int32_t bytesPerPixel() const { return bytesPerPixel_; }
    bool isTiled() const { return tiled_; }
    /// Band threads (kept between passes) asked to help since construction.
    int64_t bandThreadsStarted() const { return bandThreadsStarted_.load(); }
    const ktDynArrayOf<TileClip>& clips() const { return clips_; }
    int32_t tileRows() const { return tileRows_; }
    int32_t tileCols() const { return tileCols_; }

private:
    struct Worker;
    void releasePass();
    /// The three vertices sorted by y (as copies) and normalised.
    void prepare(const TexVertex& a, const TexVertex& b, const TexVertex& c,
                 TexVertex sorted[3]) const;
    template <bool Wide> void draw(const TexVertex& a, const TexVertex& b, const TexVertex& c);
    template <bool Wide>
    void rasterise(const TexVertex sorted[3], uint8_t* pixels, const TileClip& clip) const;
    template <bool Wide>
    void drawTiles(const TexVertex sorted[3], int32_t firstRow, int32_t lastRow, int32_t colStart,
                   int32_t colEnd) const;
    /// Whether blocks colStart .. colEnd of one tile row share their rows,
    /// row length and origin, so that one walk down the rows serves them all.
    bool blocksShareRows(int32_t tileRow, int32_t colStart, int32_t colEnd) const;
    /// The 4-byte spans of blocks colStart .. colEnd of one tile row of a
    /// caller's buffer, row by row across the blocks; false, drawing
    /// nothing, when the blocks do not share their rows.
    bool rasteriseAcross(const TexVertex sorted[3], int32_t tileRow, int32_t colStart,
                         int32_t colEnd) const;
    static void runWorker(void* worker);
    /// A triangle sorted and placed on the tile grid: the tile rows and
    /// columns it covers, and whether the band threads draw it.
    struct Placed {
        TexVertex sorted[3];
        int32_t rowStart, rowEnd, colStart, colEnd;
        bool threaded;
    };
    /// False when the triangle covers no tile.
    bool placeOnTiles(const TexVertex& a, const TexVertex& b, const TexVertex& c, bool wide,
                      Placed& placed) const;
    /// Two 4-byte triangles into a caller's buffer, tile row by tile row,
    /// each row's spans of both handed to the filter together (by the band
    /// threads in parts of a tile row where each would be); false, drawing
    /// nothing, where the triangles are to be drawn one by one instead: no
    /// filter begun or no tiles, a memory image or tiled target rather than
    /// a caller's buffer, a triangle covering no tile, or only one of them
    /// drawn by the band threads.
    bool drawPairAcross(const TexTriangle& first, const TexTriangle& second);
    /// Tile rows rowStart .. rowEnd, columns colStart .. colEnd, drawn by the
    /// band threads and the caller in parts of a tile row: of the triangle
    /// sorted, or of both triangles of pair where that is set.
    void drawInParts(const TexVertex sorted[3], const Placed* pair, int32_t rowStart,
                     int32_t rowEnd, int32_t colStart, int32_t colEnd);
    /// Blocks colFrom .. colTo of one tile row of drawPairAcross.
    void drawPairRow(const Placed pair[2], int32_t row, int32_t colFrom, int32_t colTo) const;
    /// The same where the blocks share their rows; false, drawing nothing,
    /// where they do not.
    bool rasterisePairAcross(const Placed pair[2], int32_t tileRow, int32_t colStart,
                             int32_t colEnd) const;

    ilImageRef sourceImage_;
    ilImageRef targetImage_;
    ImageBox sourceBox_{0, 0, 0, 0, 0, 1};
    ImageBox targetBox_{0, 0, 0, 0, 0, 1};
    int32_t bytesPerPixel_ = 0;
    int32_t targetBytesPerPixel_ = 0;
    bool tiled_ = false;
    bool memory_ = false;
    ktDynArrayOf<TileClip> clips_;
    int32_t sourceWidth_ = 0, sourceHeight_ = 0, targetWidth_ = 0, targetHeight_ = 0;
    int32_t tileRows_ = 0, tileCols_ = 0;
    int32_t firstTileRow_ = 0, firstTileCol_ = 0;
    int32_t tileSize_ = 128;
    ktTiledImage::PixelReader* reader_ = nullptr;
    /// The caller's source of setSourceToBuffer (empty otherwise).
    ResampleSource givenSource_;
    ktDynArrayOf<ktTiledImage::TileNodeWriter> tileWriters_;
    uint8_t* memoryPixels_ = nullptr;
    uint8_t* bufferPixels_ = nullptr;
    int32_t bufferWidth_ = 0, bufferHeight_ = 0;
    int32_t offsetX_ = 0, offsetY_ = 0;
    bool normalizedUV_ = false;
    ResampleFilter* filter_ = nullptr;
    bool filterBegun_ = false;
    bool threaded_;
    int32_t processorCountOverride_ = 0;
    int32_t processorCount_ = 1;
    std::atomic<int64_t> bandThreadsStarted_{0};
};
