#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "Components/PaintCore/Brushes/ShapeEdge.h"
#include "Components/PaintCore/Brushes/ShapeRenderer.h"

struct AG_CURVE;
class ShapeImageParms;

/// Turns a closed outline, given as straight edges, into an 8-bit coverage
/// mask by the even-odd rule, with fractional coverage along the outline:
/// each pixel row is sampled along five horizontal lines a quarter pixel
/// apart (the lines on the row's edges count for both rows they touch),
/// pixels on near-horizontal parts of the outline are then refined along
/// columns, and single-pixel ridges in each row are smoothed. The last row
/// of the box is never covered.
///
/// The lasso selection builds one from its points and takes the mask; a
/// shape's fill builds the edges through the host's tessellation.
/// Threads: the paint core's thread.
class ShapeFillRenderer : public ShapeRenderer {
public:
    ShapeFillRenderer();
    /// The base copy; no edges.
    ShapeFillRenderer(const ShapeFillRenderer& other);
    /// Takes the edges (an array made with new[]) and renders them over the
    /// box at once into a new mask, a 1-channel smart image with fill 0
    /// whose box holds the coverage. Without memory for the render buffer
    /// the renderer has no mask.
    ShapeFillRenderer(ShapeEdge* edges, int32_t count, const ImageBox& box);
    ~ShapeFillRenderer() override;

    /// Replaces the edges by the host's tessellation of the curve inside the
    /// box (which the host may adjust); nothing without a curve.
    void tessellate(AG_CURVE* curve, ImageBox& box);
    /// The box of the shape's fill curve as the host gives it, widened by 2
    /// pixels before and 3 after (and whatever the host's tessellation
    /// makes of it); the zero box without a shape, a curve or a host box.
    ImageBox* getBounds(ImageBox* out, Shape* shape) override;
    /// When dirty and the shape has a fill curve: a new mask, holding the
    /// fill's coverage (scaled by the fill opacity, inverted when the
    /// parameters ask) when the fill is on, empty otherwise. The mask stays
    /// dirty when the render buffer cannot be had.
    void buildMask(Shape* shape) override;
    /// Paints the fill's colour image through the mask onto the target.
    void apply(PaintOps* target, Shape* shape) override;
    /// Below a fill opacity of 0.997 every byte b of the box's buffer
    /// becomes (f x b) >> 8 with f the opacity x 256 rounded; then the
    /// buffer is written into the mask at the box. Nothing without a mask or
    /// parameters.
    void applyFillOpacity(const ShapeImageParms* parms, const ImageBox& box, uint8_t* buffer);

    /// The crossings of a horizontal (y1 == y2) or vertical sample line with
    /// the edges, relative to the line's start, clamped to [lo, hi]; both
    /// ends of an edge count. A crossing that is not a number (a line along
    /// an edge parallel to it) is left out. False without edges.
    bool intersect(float x1, float y1, float x2, float y2, float lo, float hi,
                   std::vector<float>& out) const;
    /// Coverage of the sorted crossings of one sample line, taken in pairs:
    /// line holds this line's coverage (0..255 per pixel), sums adds it up.
    /// A pair narrower than 1/255 pixel adds nothing.
    static void accumulateSpans(const float* crossings, int32_t count, uint16_t* sums,
                                uint8_t* line);
    /// The row pass over the box into a zeroed buffer of its pixels.
    void fillRows(const ImageBox& box, uint8_t* out) const;
    /// The column pass and the ridge smoothing over the row pass' result.
    void fillColumns(const ImageBox& box, uint8_t* buffer) const;
    /// How the pixel at pos (of a w x h buffer) lies on an edge: 0 none (or
    /// in the first row, at index w or in the last row), 1 between a 0 and a
    /// 255 left and right, 2 above and below (or along a diagonal), 3 both.
    static int32_t edgeClass(const uint8_t* buffer, int32_t pos, int32_t w, int32_t h);

    /// The edges that parallel sample lines can meet, kept while the lines
    /// advance across the outline: the edges sorted by their near end, taken
    /// in once the lines come within a margin of it and dropped once the
    /// lines are past their far end by more than it (the retries just off a
    /// vertex stay inside the margin). A line then meets only the few edges
    /// it crosses instead of every edge of the outline.
    class ActiveEdges {
    public:
        /// Edges across horizontal lines (rows) or vertical ones; an edge
        /// whose span across the lines is not a number is never met.
        ActiveEdges(const ShapeFillRenderer& renderer, bool horizontal);
        /// Moves the lines to position line (never backwards).
        void advance(float line);
        /// As intersect, for a line within the margin of the last advance;
        /// start is the line's start along it.
        void crossings(float line, float start, float lo, float hi, std::vector<float>& out) const;
        /// The margin either side of the advanced line.
        static constexpr float kMargin = 0.02f;

    private:
        const ShapeFillRenderer& renderer_;
        bool horizontal_;
        std::vector<int32_t> order_;  ///< edges by their near end across the lines
        std::vector<float> near_;     ///< per edge: its lower end across the lines
        std::vector<float> far_;      ///< per edge: its upper end
        size_t next_ = 0;             ///< the first edge of order_ not yet taken in
        std::vector<int32_t> active_; ///< edges the lines may meet now
    };

    int32_t edgeCount() const { return edgeCount_; }
    const ShapeEdge* edges() const { return edges_.get(); }

private:
    struct InverseSlope {
        float dx, dy; ///< 1 / dx and 1 / dy of an edge (infinite for 0)
    };
    void setEdges(ShapeEdge* edges, int32_t count);
    /// The crossing of edge i with a sample line, added to out when the line
    /// meets it (intersect's rule).
    void addCrossing(int32_t i, bool horizontal, float line, float start, float lo, float hi,
                     std::vector<float>& out) const;
    /// One pass: sample lines a quarter pixel apart across the box, every
    /// fifth closing a row (columns when !rows) through emit (row, from,
    /// to, sum): the pixels from..to-1 of the row share the sum of their
    /// five lines' coverage. A row's stretches come in order and cover only
    /// the stretch its spans reach (a row with nothing covered is not
    /// emitted).
    template <typename Emit> void samplePass(const ImageBox& box, bool rows, Emit emit) const;

    std::unique_ptr<ShapeEdge[]> edges_;
    std::unique_ptr<InverseSlope[]> inverseSlopes_;
    int32_t edgeCount_ = 0;
};
