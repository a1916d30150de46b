#pragma once

#include "Components/Base/Utility/ktDynArray.h"
#include "Components/Base/Utility/ktLinearLine.h"
#include "Components/Base/Utility/ktLinearVector.h"
#include "Components/PaintCore/Memory/ImageBox.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

class PolygonShader;
class ResampleFilter;
struct TpWarpMesh;

/// The layer warp's engine. The user places the four corners of a layer's
/// box anywhere on the canvas and a bias point that decides where the
/// middle of the picture lands; the engine turns that quad into a mesh of
/// grips (Coons patch of the border, a projective correction for convex
/// quads, a power-law bias) and draws it into the current layer as
/// textured triangles.
///
/// Mesh orientation: row 0 runs along the bottom edge (leftBottom to
/// rightBottom), the last row along the top; u grows from the left edge (0)
/// to the right edge (1) and v from the bottom edge to the top. In stack
/// coordinates the top edge has the larger y.
///
/// While a warp is open the layer's colour image shows the latest picture
/// and the pre-warp pixels live only in the captured source until finish.
/// Ownership: the warp manipulator owns one per open warp; the engine holds
/// a reference to its filter, source and result. Threads: UI thread only;
/// the triangle batches run on the threaded-task queue inside drawTriangles.
class WarpEngine {
public:
    using Point2f = ktLinear::Point2f;
    using Point3f = ktLinear::Point3f;

    WarpEngine();
    ~WarpEngine();
    WarpEngine(const WarpEngine&) = delete;
    WarpEngine& operator=(const WarpEngine&) = delete;

    // Mesh.
    /// Any four points; z is ignored. Marks the grid for rebuilding.
    void setQuad(const Point3f& leftTop, const Point3f& leftBottom, const Point3f& rightBottom,
                 const Point3f& rightTop);
    /// False before the first setQuad.
    bool getQuad(Point3f& leftTop, Point3f& leftBottom, Point3f& rightBottom,
                 Point3f& rightTop) const;
    void setSourceBox(const ImageBox& box);
    const ImageBox& sourceBox() const { return sourceBox_; }
    /// Preview grids are coarse: at most max(50, L / 128) cells a side.
    void setPreview(bool preview);
    bool isPreview() const { return preview_; }
    /// The wanted cell edge in pixels of the final grid (4).
    void setCellSize(int32_t size);
    /// Rebuilds the grid when marked; false when it was up to date.
    bool generateGrip();
    /// The whole-pixel bounds of the grid's positions.
    ImageBox getGridBox() const;
    /// The canvas point of a parameter pair (u, v): the cell holding it in
    /// parameter space, else the nearest cell extrapolated. unbiased reads
    /// the parameters before the bias. False on a grid of fewer than two
    /// grips a side.
    bool paramToPoint(float u, float v, Point2f& out, bool unbiased) const;
    /// The parameters (each within [0, 1]) of a canvas point inside the
    /// mesh; false outside it.
    bool pointToParam(const ktLinear::Point2d& point, float& u, float& v, bool unbiased) const;
    /// The canvas point the bias stands at (z 0).
    bool getBiasPoint(Point3f& out);
    /// Moves the bias to the parameters of a canvas point, applying it at
    /// once (immediate) or at the next rebuild; u and v receive them.
    bool setBiasFromPoint(const Point3f& point, float& u, float& v, bool immediate);
    /// The bias parameters themselves; applied at the next rebuild.
    void setBias(float u, float v);
    Point2f bias() const { return bias_; }
    /// Prints the corners and the bias point.
    void dumpParameters();

    int32_t columns() const { return columns_; }
    int32_t rows() const { return rows_; }
    const ktDynArrayOf<Point2f>& positions() const { return positions_; }
    const ktDynArrayOf<Point2f>& params() const { return params_; }
    const ktDynArrayOf<Point2f>& baseParams() const { return baseParams_; }

    // Rendering.
    /// Filter kind (0 nearest, 1 bilinear, 2 bicubic, 3 Lanczos, 4 solid)
    /// and kernel size; a new kind calls for a new picture.
    void setFilter(int32_t kind, int32_t width, int32_t height);
    /// The filter, made on first use.
    ResampleFilter* filter();
    int32_t filterKind() const { return filterKind_; }
    /// Copies the current layer's pixels over the grid box, once per warp.
    void captureSource();
    /// generateGrip, then captureSource.
    bool prepare();
    /// Draws the mesh into a new result image over the grid box and shows
    /// it in the current layer; out receives the grid box. False when
    /// nothing was drawn (nothing changed, no source, an empty grid box).
    bool render(ImageBox& out);
    /// Draws every cell of the mesh as two triangles with a shader that has
    /// its images and filter, in batches of 16 grid rows on the
    /// threaded-task queue (row 0 alone first); a queue of several threads
    /// gets each batch in column pieces of at least eight cells.
    void drawTriangles(PolygonShader* shader);
    /// Commit: the layer's colour image becomes a new image holding only
    /// the result over the grid box (an untouched quad with the middle
    /// bias gives back the captured pixels themselves). Cancel: the captured
    /// pixels go back. Either way result and source are dropped.
    bool finish(bool commit);
    void setSourceImage(ilImage* image);
    ilImage* sourceImage() const { return sourceImage_.get(); }
    ilImage* resultImage() const { return resultImage_.get(); }
    bool refreshView();
    bool isChanged() const { return changed_; }

    /// The corners (leftTop, leftBottom, rightBottom, rightTop as x, y
    /// pairs) and the bias (its canvas point, then its parameters) as an
    /// undo step keeps them.
    bool copyMeshTo(TpWarpMesh& out);
    /// Takes back a kept box, source and mesh.
    void restore(const ImageBox& box, ilImage* image, const TpWarpMesh& mesh);

private:
    void sampleBoundary(int32_t wantedColumns, int32_t wantedRows);
    void buildGrid(int32_t wantedColumns, int32_t wantedRows);
    bool isConvexQuad() const;
    void applyPerspective();
    void applyBias();
    /// Whether the quad is the source box itself and the bias the middle.
    bool isUntouched() const;
    Point2f grip(const ktDynArrayOf<Point2f>& array, int32_t r, int32_t c) const {
        return array[r * columns_ + c];
    }

    ktDynArrayOf<ktLinear::Line2d> edges_;
    Point2f bias_{0.5f, 0.5f};
    ktDynArrayOf<Point2f> positions_;
    ktDynArrayOf<Point2f> params_;
    ktDynArrayOf<Point2f> baseParams_;
    ResampleFilter* filter_ = nullptr;
    int32_t filterKind_ = -1;
    ImageBox sourceBox_{0, 0, 0, 0, 0, 1};
    ImageBox gridBox_{0, 0, 0, 0, 0, 1};
    int32_t columns_ = 0;
    int32_t rows_ = 0;
    int32_t cellSize_ = 4;
    ilImageRef sourceImage_;
    ilImageRef resultImage_;
    bool dirty_ = false;
    bool changed_ = false;
    bool preview_ = false;
};
