/*
 * Warps a captured source image into a four-cornered shape and writes the result to the current
 * layer. setQuad stores the edges, buildGrid turns them into a grid of positions with matching
 * source parameters, and render draws the grid's cells as textured triangles. Setters mostly just
 * raise dirty_, and generateGrip rebuilds on demand; changed_ asks for a redraw where the grid
 * itself is current. prepare must have captured a source, or setSourceImage supplied one, before
 * render can draw. finish then keeps the result or restores the source, and drops both images.
 */
#include "Application/Selection/Warp/WarpEngine.h"

#include "Application/Actions/TpWarpMesh.h"
#include "Application/Selection/Warp/DrawCoordTrianglesTask.h"
#include "Application/Selection/Warp/WarpDiagnostics.h"
#include "Application/Selection/Warp/WarpLayer.h"

#include "Components/Base/OS/ktOSStopwatch.h"
#include "Components/Base/Utility/ktUtilThreadedTaskQueue.h"
#include "Components/PaintCore/Layers/Layer.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/QuadSolver.h"
#include "Components/PaintCore/Memory/ktQuad.h"
#include "Components/PaintCore/Stores/PolygonShader.h"
#include "Components/PaintCore/Stores/ResampleFilter.h"
#include "Components/PaintCore/Stores/ilKTTiledImage.h"
#include "Components/PaintCore/Stores/ilSmartImage.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <vector>

using ktLinear::Line2d;
using ktLinear::Point2d;
using Point2f = WarpEngine::Point2f;
using Point3f = WarpEngine::Point3f;

namespace {

// Grid rows drawn by one triangle batch.
constexpr int32_t kRowsPerBatch = 16;
// The angular tolerance of two parameter lines taken as parallel: the
// squared sine of 1e-5 degrees.
const double kParallelSine2 = std::pow(std::sin(1e-5 * M_PI / 180.0), 2.0);

// The sign tells on which side of a the vector b lies, and zero means parallel; paramToPoint needs
// only the sign.
float warpCross2f(const Point2f& a, const Point2f& b) {
    return a.x * b.y - a.y * b.x;
}

Point2f warpSub(const Point2f& a, const Point2f& b) {
    return Point2f(a.x - b.x, a.y - b.y);
}

// Works in double because products of pixel coordinates outgrow a float's 24-bit precision: 5000 *
// 5000 is 25,000,000, beyond 16,777,216.
double warpCross2d(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

// Adds the horizontal and vertical distances to the four corners. It serves only to rank cells by
// nearness in paramToPoint, so no square roots are needed.
float cornerDistanceSum(const Point2f& p, const Point2f& c1, const Point2f& c2, const Point2f& c3,
                        const Point2f& c4) {
    float sum = 0.0f;
    for (const Point2f* c : {&c1, &c2, &c3, &c4})
        sum += std::fabs(p.x - c->x) + std::fabs(p.y - c->y);
    return sum;
}

// The n + 1 points of an edge at t = i / n.
std::vector<Point2f> sampleEdge(const Line2d& edge, int32_t n) {
    // n must be at least 1, since it is the divisor. With n = 4 the five points lie at 0, 0.25,
    // 0.5, 0.75 and 1, both ends included.
    std::vector<Point2f> points;
    points.reserve(size_t(n) + 1);
    for (int32_t i = 0; i <= n; ++i) {
        const Point2d p = edge.pointAt(double(i) / double(n));
        points.emplace_back(p.x, p.y);
    }
    return points;
}

// The running chord length along the samples, normalised to [0, 1]. An
// edge whose corners coincide has no length to share out: its samples are
// spread evenly instead (a division by zero would leave NaN parameters).
std::vector<float> arcParameters(const std::vector<Point2f>& samples) {
    // Samples at x = 0, 3 and 10 on a level line have running lengths 0, 3 and 10, hence
    // parameters 0, 0.3 and 1. The even spread divides by n - 1 and so needs two samples or more.
    const size_t n = samples.size();
    std::vector<float> length(n, 0.0f);
    for (size_t k = 1; k < n; ++k) {
        const float dx = samples[k].x - samples[k - 1].x;
        const float dy = samples[k].y - samples[k - 1].y;
        length[k] = length[k - 1] + std::sqrt(dx * dx + dy * dy);
    }
    const float total = n ? length[n - 1] : 0.0f;
    for (size_t k = 0; k < n; ++k)
        length[k] =
            total > 0.0f && std::isfinite(total) ? length[k] / total : float(k) / float(n - 1);
    return length;
}

// The bilinear form of a cell's four values at cell-local (s, t).
Point2f blendCell(const Point2f& p00, const Point2f& p01, const Point2f& p10, const Point2f& p11,
                  float s, float t) {
    // s runs from p00 to p01 and t from p00 to p10. At s = 0.25, t = 0.5 the weights are 0.375,
    // 0.125, 0.375 and 0.125; they add up to 1, so equal corner values come back unchanged.
    const float w00 = (1.0f - s) * (1.0f - t), w01 = s * (1.0f - t), w10 = (1.0f - s) * t,
                w11 = s * t;
    return Point2f(w00 * p00.x + w01 * p01.x + w10 * p10.x + w11 * p11.x,
                   w00 * p00.y + w01 * p01.y + w10 * p10.y + w11 * p11.y);
}

// The cell-local position the cell's solver finds for (x, y). Where the
// solver has no answer (a cell folded over itself) the middle of the cell
// stands in, so the caller's answer stays inside the cell.
void cellLocal(const QuadSolver& solver, float& x, float& y) {
    float s = x, t = y;
    if (!solver.map(s, t) || !std::isfinite(s) || !std::isfinite(t)) {
        s = 0.5f;
        t = 0.5f;
    }
    x = s;
    y = t;
}

// Fills a fresh render target, so pixels that no triangle covers keep the zero value. The static
// lives until the program ends, which keeps the returned reference valid.
const PixelValue& warpTargetPixel() {
    static const PixelValue value = [] {
        PixelValue v = zeroPixelRGBA;
        return v;
    }();
    return value;
}

} // namespace

WarpEngine::WarpEngine() {
    setFilter(ResampleFilter::NearestKind, 4, 4);
}

WarpEngine::~WarpEngine() {
    // Gives back the reference the engine has held since filter() made the object.
    if (filter_)
        filter_->unref();
    filter_ = nullptr;
}

// ---------------------------------------------------------------------------
// Mesh

void WarpEngine::setQuad(const Point3f& leftTop, const Point3f& leftBottom,
                         const Point3f& rightBottom, const Point3f& rightTop) {
    // Opposite edges run the same way: left and right from bottom to top, bottom and top from left
    // to right. The same t on two opposite edges therefore gives facing points, which the grid
    // relies on; reversing one edge would twist it.
    if (edges_.size() < 4)
        edges_.resize(4);
    auto point = [](const Point3f& p) { return Point2d(double(p.x), double(p.y)); };
    edges_[0] = Line2d(point(leftBottom), point(leftTop));
    edges_[1] = Line2d(point(leftBottom), point(rightBottom));
    edges_[2] = Line2d(point(rightBottom), point(rightTop));
    edges_[3] = Line2d(point(leftTop), point(rightTop));
    dirty_ = true;
}

bool WarpEngine::getQuad(Point3f& leftTop, Point3f& leftBottom, Point3f& rightBottom,
                         Point3f& rightTop) const {
    // Edges 0 and 2 hold all four corners between them, so the bottom and top edges need not be
    // read.
    if (edges_.size() != 4)
        return false;
    auto point = [](const Point2d& p) { return Point3f(p.x, p.y, 0.0f); };
    leftTop = point(edges_[0].pointAt(1.0));
    leftBottom = point(edges_[0].pointAt(0.0));
    rightBottom = point(edges_[2].pointAt(0.0));
    rightTop = point(edges_[2].pointAt(1.0));
    return true;
}

void WarpEngine::setSourceBox(const ImageBox& box) {
    // The mesh is not computed from this box, yet it is marked dirty: the next generateGrip then
    // reports a rebuild, and that report is what lets render draw again.
    sourceBox_ = box;
    dirty_ = true;
}

void WarpEngine::setPreview(bool preview) {
    if (preview == preview_)
        return;
    preview_ = preview;
    dirty_ = true;
}

void WarpEngine::setCellSize(int32_t size) {
    // An unchanged size costs no rebuild. A size below 1 is stored as it is, and sampleBoundary
    // then uses a single cell where it works out the count.
    if (size == cellSize_)
        return;
    cellSize_ = size;
    dirty_ = true;
}

bool WarpEngine::generateGrip() {
    // True means the grid was rebuilt by this very call, and only the first caller after a change
    // hears it. Callers that must redraw therefore have to use the answer or set changed_.
    if (!dirty_)
        return false;
    ktOS::Stopwatch watch;
    watch.start();
    // Zero for both counts lets sampleBoundary derive them from the edge lengths.
    buildGrid(0, 0);
    warpDiagnostic("generateGrip time cost: %f. \n", watch.stop());
    dirty_ = false;
    return true;
}

ImageBox WarpEngine::getGridBox() const {
    return ImageBox(gridBox_.x, gridBox_.y, 0, gridBox_.nx, gridBox_.ny, 1);
}

void WarpEngine::sampleBoundary(int32_t wantedColumns, int32_t wantedRows) {
    // Without a full quad the grid is emptied, so that later lookups fail on the size checks
    // instead of using an old mesh.
    if (edges_.size() != 4) {
        columns_ = rows_ = 0;
        positions_.clear();
        params_.clear();
        baseParams_.clear();
        return;
    }
    auto edgeLength = [](const Line2d& e) {
        return std::sqrt(e.direction().x * e.direction().x + e.direction().y * e.direction().y);
    };
    auto cells = [this](int32_t wanted, double length) {
        if (wanted >= 1)
            return wanted;
        // Tested before the cast below, because converting a non-finite or far too large length to
        // an integer is undefined; one cell is the fallback.
        if (!std::isfinite(length) || cellSize_ < 1)
            return 1;
        int32_t n = int32_t(length / cellSize_);
        // A preview limits the cells to one per 128 pixels, but never limits below 50. With a cell
        // size of 8, an edge of 1000 pixels has 125 cells; the limit works out as 8, is raised to
        // 50, and the preview uses 50.
        if (preview_) {
            int32_t p = int32_t(length / 128.0 + 0.5);
            if (p < 50)
                p = 50;
            n = std::min(n, p);
        }
        return n < 1 ? 1 : n;
    };
    // The longer of two opposite edges sets the count, so neither of them gets cells larger than
    // asked. Both must share one count for the grid to be rectangular.
    const int32_t nc = cells(wantedColumns, std::max(edgeLength(edges_[3]), edgeLength(edges_[1])));
    const int32_t nr = cells(wantedRows, std::max(edgeLength(edges_[0]), edgeLength(edges_[2])));
    const std::vector<Point2f> top = sampleEdge(edges_[3], nc);
    const std::vector<Point2f> bottom = sampleEdge(edges_[1], nc);
    const std::vector<Point2f> left = sampleEdge(edges_[0], nr);
    const std::vector<Point2f> right = sampleEdge(edges_[2], nr);
    // These count points, one more than the cells along each axis.
    columns_ = int32_t(top.size());
    rows_ = int32_t(left.size());
    const int32_t R = rows_, C = columns_;
    positions_.resize(R * C);
    params_.resize(R * C);
    baseParams_.resize(R * C);
    // Points are stored row by row at r * C + c, with row 0 on the bottom edge and column 0 on the
    // left. Only the border is filled here; buildGrid computes the inside from it.
    for (int32_t r = 0; r < R; ++r) {
        positions_[r * C] = left[size_t(r)];
        positions_[r * C + C - 1] = right[size_t(r)];
    }
    for (int32_t c = 0; c < C; ++c) {
        positions_[c] = bottom[size_t(c)];
        positions_[(R - 1) * C + c] = top[size_t(c)];
    }
    const std::vector<float> lLeft = arcParameters(left), lRight = arcParameters(right);
    const std::vector<float> lBottom = arcParameters(bottom), lTop = arcParameters(top);
    // Corners are set to exact values and the loops below skip them, so rounding in the arc
    // lengths cannot shift the ends of the source range.
    params_[0] = Point2f(0, 0);
    params_[C - 1] = Point2f(1, 0);
    params_[(R - 1) * C] = Point2f(0, 1);
    params_[(R - 1) * C + C - 1] = Point2f(1, 1);
    for (int32_t r = 1; r < R - 1; ++r) {
        params_[r * C] = Point2f(0.0f, lLeft[size_t(r)]);
        params_[r * C + C - 1] = Point2f(1.0f, lRight[size_t(r)]);
    }
    for (int32_t c = 1; c < C - 1; ++c) {
        params_[c] = Point2f(lBottom[size_t(c)], 0.0f);
        params_[(R - 1) * C + c] = Point2f(lTop[size_t(c)], 1.0f);
    }
}

void WarpEngine::buildGrid(int32_t wantedColumns, int32_t wantedRows) {
    // The order matters: the border feeds the Coons fill, the fill gives the grid box,
    // applyPerspective measures from that box, and applyBias comes last because it reads the
    // finished baseParams_.
    sampleBoundary(wantedColumns, wantedRows);
    const int32_t R = rows_, C = columns_;
    if (R < 2 || C < 2) {
        // The empty box makes render stop before it creates a target.
        gridBox_ = ImageBox(0, 0, 0, 0, 0, 1);
        return;
    }
    // The Coons patch of the border: the two ruled surfaces between
    // opposite edges, less the bilinear surface of the corners. On the
    // border it gives back the border itself, which is kept as sampled so
    // that rounding cannot move the quad's own edges (an untouched quad must
    // cover exactly its box). The border is read from copies, so the rows
    // rewritten first cannot feed later ones.
    auto coons = [R, C](const ktDynArrayOf<Point2f>& border, ktDynArrayOf<Point2f>& out) {
        std::vector<Point2f> B(static_cast<size_t>(C)), T(static_cast<size_t>(C));
        std::vector<Point2f> L(static_cast<size_t>(R)), Rt(static_cast<size_t>(R));
        for (int32_t c = 0; c < C; ++c) {
            B[size_t(c)] = border[c];
            T[size_t(c)] = border[(R - 1) * C + c];
        }
        for (int32_t r = 0; r < R; ++r) {
            L[size_t(r)] = border[r * C];
            Rt[size_t(r)] = border[r * C + C - 1];
        }
        const Point2f p00 = B[0], p0C = B[size_t(C - 1)], pR0 = T[0], pRC = T[size_t(C - 1)];
        // These turn row and column numbers into fractions of the full span, so both R and C must
        // be at least 2, as checked above.
        const float a = 1.0f / float(C - 1), b = 1.0f / float(R - 1), ab = a * b;
        for (int32_t r = 0; r < R; ++r) {
            const float rr = float(r), rb = float(R - 1 - r);
            const bool borderRow = r == 0 || r == R - 1;
            for (int32_t c = 0; c < C; ++c) {
                if (borderRow || c == 0 || c == C - 1)
                    continue;
                const float cc = float(c), cb = float(C - 1 - c);
                Point2f& o = out[r * C + c];
                for (int k = 0; k < 2; ++k) {
                    auto at = [k](const Point2f& p) { return k == 0 ? p.x : p.y; };
                    // At the centre of a 3 by 3 grid over a square from 0 to 100, x is 0.5 * (50 +
                    // 50) + 0.5 * (0 + 100) - 0.25 * (0 + 100 + 0 + 100) = 50. Without the last
                    // term the corners would count twice and give 100.
                    const float v = b * (at(B[size_t(c)]) * rb + at(T[size_t(c)]) * rr) +
                                    a * (at(L[size_t(r)]) * cb + at(Rt[size_t(r)]) * cc) -
                                    ab * (at(p00) * rb * cb + at(p0C) * cc * rb +
                                          at(pR0) * rr * cb + at(pRC) * rr * cc);
                    (k == 0 ? o.x : o.y) = v;
                }
            }
        }
    };
    const ktDynArrayOf<Point2f> borderPositions = positions_;
    const ktDynArrayOf<Point2f> borderParams = params_;
    coons(borderPositions, positions_);
    coons(borderParams, params_);
    // The unbiased copy is kept so that applyBias can start from it each time instead of bending
    // parameters already bent.
    baseParams_ = params_;

    float minX = positions_[0].x, maxX = minX, minY = positions_[0].y, maxY = minY;
    for (const Point2f& p : positions_) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    // Rounds outwards so that partly covered pixels belong to the box. An x range from -2.3 to
    // 10.2 gives x = -3 and nx = 11 + 3 = 14.
    gridBox_.x = int32_t(std::floor(minX));
    gridBox_.y = int32_t(std::floor(minY));
    gridBox_.z = 0;
    gridBox_.nx = int32_t(std::ceil(maxX)) - gridBox_.x;
    gridBox_.ny = int32_t(std::ceil(maxY)) - gridBox_.y;
    gridBox_.nz = 1;

    // A concave or folded quad has no projective map that keeps its whole inside finite, so such a
    // quad stays with the Coons parameters.
    if (isConvexQuad())
        applyPerspective();
    applyBias();
}

bool WarpEngine::isConvexQuad() const {
    if (edges_.size() != 4)
        return false;
    const Point2d lt = edges_[0].pointAt(1.0), lb = edges_[0].pointAt(0.0);
    const Point2d rb = edges_[2].pointAt(0.0), rt = edges_[2].pointAt(1.0);
    auto cross = [](const Point2d& a0, const Point2d& a1, const Point2d& b0, const Point2d& b1) {
        return warpCross2d(a1.x - a0.x, a1.y - a0.y, b1.x - b0.x, b1.y - b0.y);
    };
    // ed compares the left edge with the bottom one, dp the bottom with the top. Both near zero
    // means the corners lie on about one line. A rectangle has dp = 0 as well, but its ed is plus
    // or minus width times height, so it passes.
    const double ed = cross(lt, lb, lb, rb), dp = cross(lb, rb, rt, lt);
    if (ed * ed < 1e-12 && dp * dp < 1e-12)
        return false;
    // Each diagonal must separate the two corners off it.
    if (cross(lt, lb, lt, rb) * cross(rb, rt, lt, rb) >= 0.0)
        return false;
    // A product of zero puts a corner on the diagonal, so a quad flattened to a triangle is
    // refused too. Only opposite signs are required, so a mirrored quad still counts as convex.
    if (cross(lb, rb, lb, rt) * cross(rt, lt, lb, rt) >= 0.0)
        return false;
    return true;
}

void WarpEngine::applyPerspective() {
    const int32_t R = rows_, C = columns_;
    // Coordinates are taken relative to the grid box, because the solver is given only the box's
    // size and not its origin.
    const float ox = float(gridBox_.x), oy = float(gridBox_.y);
    auto rel = [&](int32_t r, int32_t c) {
        const Point2f g = grip(positions_, r, c);
        return Point2f(g.x - ox, g.y - oy);
    };
    // The corners run bottom left, top left, top right, bottom right. The line formulas in the
    // loop depend on this order.
    const Point2f c0 = rel(0, 0), c1 = rel(R - 1, 0), c2 = rel(R - 1, C - 1), c3 = rel(0, C - 1);
    const PerspectiveWarpSolver solver(float(gridBox_.nx), float(gridBox_.ny), 1.0, 1.0,
                                       ktQuad(c0.x, c0.y, c1.x, c1.y, c2.x, c2.y, c3.x, c3.y));
    // Nearly folded corners can leave the projective coefficients without
    // a value; the Coons parameters are kept then.
    for (float m : solver.m)
        if (!std::isfinite(m))
            return;
    for (int32_t i = 0; i < R * C; ++i) {
        const double u = params_[i].x, v = params_[i].y;
        // The iso-v line (from the left edge to the right) and the iso-u
        // line (from the bottom edge to the top) of the corner quad.
        const double ax = c0.x + v * (c1.x - c0.x), ay = c0.y + v * (c1.y - c0.y);
        // Worked on a square of side 100 with u = 0.25 and v = 0.5: the iso-v line starts at (0,
        // 50) with direction (100, 0), the iso-u line at (25, 0) with direction (0, 100). denom is
        // 10000, t is 2500 / 10000 = 0.25, and the crossing is (25, 50).
        const double adx = c3.x + v * (c2.x - c3.x) - ax, ady = c3.y + v * (c2.y - c3.y) - ay;
        const double bx = c0.x + u * (c3.x - c0.x), by = c0.y + u * (c3.y - c0.y);
        const double bdx = c1.x + u * (c2.x - c1.x) - bx, bdy = c1.y + u * (c2.y - c1.y) - by;
        const double denom = warpCross2d(adx, ady, bdx, bdy);
        // denom squared over this product is the squared sine of the angle between the lines, so
        // the parallel test does not depend on the quad's size. Parallel lines, or a line of no
        // length, leave the point on the left edge instead of dividing by almost zero.
        const double lengths = (adx * adx + ady * ady) * (bdx * bdx + bdy * bdy);
        double px = ax, py = ay;
        if (lengths > 0.0 && denom * denom >= kParallelSine2 * lengths) {
            const double t = warpCross2d(bx - ax, by - ay, bdx, bdy) / denom;
            px = ax + t * adx;
            py = ay + t * ady;
        }
        float s = float(px), t = float(py);
        (void)solver.map(s, t);
        if (!std::isfinite(s) || !std::isfinite(t))
            continue; // a point with no projective image keeps its Coons value
        // Rounding can push a border point slightly past 0 or 1, which would sample beyond the
        // source.
        s = std::clamp(s, 0.0f, 1.0f);
        t = std::clamp(t, 0.0f, 1.0f);
        // Both arrays take the new value: applyBias reads baseParams_, and an axis without bias
        // keeps what params_ holds.
        params_[i] = baseParams_[i] = Point2f(s, t);
    }
}

void WarpEngine::applyBias() {
    // A power law per axis sends the unbiased parameter of the bias to 0.5:
    //   u' = u^k             when the bias lies below the middle,
    //   u' = 1 - (1 - u)^k   when above, with k = log 0.5 / log(distance).
    const int32_t n = params_.size();
    for (int axis = 0; axis < 2; ++axis) {
        const float b = axis == 0 ? bias_.x : bias_.y;
        // A bias of 0 or 1 would need the logarithm of zero, and 0.5 needs no bending. The negated
        // form also skips a NaN.
        if (!(b > 0.0f && b < 1.0f) || b == 0.5f)
            continue;
        const bool below = b < 0.5f;
        // For a bias of 0.25, k is log 0.5 / log 0.25 = 0.5, and 0.25 to the power 0.5 is 0.5. A
        // bias of 0.75 gives the same k, with 1 - 0.25^0.5 = 0.5. Since k is positive, 0 and 1
        // stay where they are and the border keeps its source edges.
        const float k = float(std::log10(0.5) / std::log10(below ? double(b) : 1.0 - double(b)));
        for (int32_t i = 0; i < n; ++i) {
            const float base = axis == 0 ? baseParams_[i].x : baseParams_[i].y;
            const float value = below ? std::pow(base, k) : 1.0f - std::pow(1.0f - base, k);
            (axis == 0 ? params_[i].x : params_[i].y) = value;
        }
    }
}

bool WarpEngine::paramToPoint(float u, float v, Point2f& out, bool unbiased) const {
    // The search runs over parameters and the answer is blended from positions; pointToParam does
    // the reverse. Unbiased lookups use the parameters from before applyBias, the space in which
    // bias_ is stored.
    const ktDynArrayOf<Point2f>& P = unbiased ? baseParams_ : params_;
    const int32_t R = rows_, C = columns_;
    if (positions_.empty() || C < 2 || R < 2)
        return false;
    const Point2f q(u, v);
    int32_t cellR = -1, cellC = -1;
    for (int32_t r = 0; r + 1 < R && cellR < 0; ++r) {
        for (int32_t c = 0; c + 1 < C; ++c) {
            const Point2f p00 = grip(P, r, c), p01 = grip(P, r, c + 1), p10 = grip(P, r + 1, c),
                          p11 = grip(P, r + 1, c + 1);
            // Opposite sides are walked in opposite directions, so a point between them has the
            // same sign for both, whichever way the cell is wound. In a unit cell (0.25, 0.5)
            // gives t1 = t2 = 0.5, while (0.25, 1.5) gives 1.5 and -0.5. Zero counts as inside, so
            // a point on a shared side goes to the first cell found.
            const float t1 = warpCross2f(warpSub(p01, p00), warpSub(q, p00));
            const float t2 = warpCross2f(warpSub(p10, p11), warpSub(q, p11));
            const float t3 = warpCross2f(warpSub(p11, p01), warpSub(q, p01));
            const float t4 = warpCross2f(warpSub(p00, p10), warpSub(q, p10));
            if (t1 * t2 >= 0.0f && t3 * t4 >= 0.0f) {
                cellR = r;
                cellC = c;
                break;
            }
        }
    }
    // A query outside the parameter range, or lost to rounding between cells, takes the cell with
    // the nearest corners instead of failing.
    if (cellR < 0) {
        float best = FLT_MAX;
        for (int32_t r = 0; r + 1 < R; ++r)
            for (int32_t c = 0; c + 1 < C; ++c) {
                const float d = cornerDistanceSum(q, grip(P, r, c), grip(P, r, c + 1),
                                                  grip(P, r + 1, c), grip(P, r + 1, c + 1));
                if (d < best) {
                    best = d;
                    cellR = r;
                    cellC = c;
                }
            }
        // Reached only if no distance compared smaller than the limit, as happens with NaN
        // parameters.
        if (cellR < 0)
            return false;
    }
    const int32_t r = cellR, c = cellC;
    // Corners go round the cell as bottom left, top left, top right, bottom right, the same order
    // applyPerspective uses.
    const Point2f a = grip(P, r, c), b = grip(P, r + 1, c), d = grip(P, r + 1, c + 1),
                  e = grip(P, r, c + 1);
    const CornerWarpSolver solver(1.0f, 1.0f, 1.0, 1.0,
                                  ktQuad(a.x, a.y, b.x, b.y, d.x, d.y, e.x, e.y));
    // s and t go in as the query and come back as the position within the cell, which then weights
    // the cell's corner positions.
    float s = u, t = v;
    cellLocal(solver, s, t);
    out = blendCell(grip(positions_, r, c), grip(positions_, r, c + 1), grip(positions_, r + 1, c),
                    grip(positions_, r + 1, c + 1), s, t);
    return true;
}

bool WarpEngine::pointToParam(const Point2d& point, float& u, float& v, bool unbiased) const {
    const ktDynArrayOf<Point2f>& P = unbiased ? baseParams_ : params_;
    const int32_t R = rows_, C = columns_;
    if (positions_.empty() || C <= 1 || R <= 1)
        return false;
    auto g = [this](int32_t r, int32_t c) {
        const Point2f p = grip(positions_, r, c);
        return Point2d(double(p.x), double(p.y));
    };
    // Gives the side of a cell edge on which the point lies, measured from the edge's end so the
    // numbers stay small.
    auto side = [&point](const Point2d& from, const Point2d& to, const Point2d& base) {
        return warpCross2d(from.x - to.x, from.y - to.y, point.x - base.x, point.y - base.y);
    };
    for (int32_t r = 0; r + 1 < R; ++r) {
        for (int32_t c = 0; c + 1 < C; ++c) {
            const Point2d g00 = g(r, c), g01 = g(r, c + 1), g10 = g(r + 1, c),
                          g11 = g(r + 1, c + 1);
            const double z1 = side(g00, g10, g10), z2 = side(g11, g01, g01);
            const double z3 = side(g01, g00, g00), z4 = side(g10, g11, g11);
            // Written as a negation so that a NaN product skips the cell.
            if (!(z1 * z2 >= 0.0 && z3 * z4 >= 0.0))
                continue;
            // Positive when the cell has its usual winding, negative when the quad is mirrored,
            // for instance with the left edge dragged past the right.
            const double w =
                warpCross2d(g01.x - g00.x, g01.y - g00.y, g10.x - g00.x, g10.y - g00.y);
            float s = float(point.x), t = float(point.y);
            if (w > 0.0) {
                const CornerWarpSolver solver(1.0f, 1.0f, 1.0, 1.0,
                                              ktQuad(float(g00.x), float(g00.y), float(g10.x),
                                                     float(g10.y), float(g11.x), float(g11.y),
                                                     float(g01.x), float(g01.y)));
                cellLocal(solver, s, t);
            } else {
                // The columns are swapped so that the solver sees the usual winding for a mirrored
                // cell. The answer then counts from the other side, so a result of 0.2 means s =
                // 0.8.
                const CornerWarpSolver solver(1.0f, 1.0f, 1.0, 1.0,
                                              ktQuad(float(g01.x), float(g01.y), float(g11.x),
                                                     float(g11.y), float(g10.x), float(g10.y),
                                                     float(g00.x), float(g00.y)));
                cellLocal(solver, s, t);
                s = 1.0f - s;
            }
            const Point2f blended = blendCell(grip(P, r, c), grip(P, r, c + 1), grip(P, r + 1, c),
                                              grip(P, r + 1, c + 1), s, t);
            u = std::clamp(blended.x, 0.0f, 1.0f);
            v = std::clamp(blended.y, 0.0f, 1.0f);
            return true;
        }
    }
    // A point outside the grid is refused; unlike paramToPoint, there is no nearest-cell fallback.
    return false;
}

// Looks bias_ up among the unbiased parameters. As applyBias sends that value to 0.5, the point
// returned is where the middle of the source appears. A dirty grid is rebuilt first so that the
// point fits the current quad.
bool WarpEngine::getBiasPoint(Point3f& out) {
    (void)generateGrip();
    Point2f p(0, 0);
    if (!paramToPoint(bias_.x, bias_.y, p, true))
        return false;
    out = Point3f(p.x, p.y, 0.0f);
    return true;
}

bool WarpEngine::setBiasFromPoint(const Point3f& point, float& u, float& v, bool immediate) {
    const bool regenerated = generateGrip();
    // Callers read zeros when the point lies outside the grid and the call fails.
    u = v = 0.0f;
    if (!pointToParam(Point2d(double(point.x), double(point.y)), u, v, true))
        return false;
    if (std::fabs(u - bias_.x) < 1e-6f && std::fabs(v - bias_.y) < 1e-6f) {
        // generateGrip above has already cleared dirty_, so render would see nothing to do;
        // changed_ passes the rebuild on to it.
        if (regenerated)
            changed_ = true;
        return true;
    }
    bias_ = Point2f(u, v);
    changed_ = true;
    // Positions do not depend on the bias, so bending the parameters again is enough. The other
    // branch leaves it to a full rebuild.
    if (immediate)
        applyBias();
    else
        dirty_ = true;
    return true;
}

void WarpEngine::setBias(float u, float v) {
    // Values are stored unchecked; applyBias leaves an axis unbent when its value lies outside the
    // open range from 0 to 1.
    bias_ = Point2f(u, v);
    changed_ = true;
    dirty_ = true;
}

void WarpEngine::dumpParameters() {
    warpDiagnostic("===== warpEngine parameters BEGIN====== \n");
    Point3f lt, lb, rb, rt;
    if (getQuad(lt, lb, rb, rt))
        warpDiagnostic("leftTop: (%.f, %.f), leftBottom: (%.f, %.f), rightBottom: (%.f, %.f), "
                       "rightTop: (%.f, %.f) \n",
                       double(lt.x), double(lt.y), double(lb.x), double(lb.y), double(rb.x),
                       double(rb.y), double(rt.x), double(rt.y));
    else
        warpDiagnostic("ERROR: invalid boundary points \n");
    Point3f b;
    // This lookup rebuilds a dirty grid, so the dump can write a generateGrip timing line between
    // its own lines.
    if (getBiasPoint(b))
        warpDiagnostic("Bias: (%.f, %.f) \n", double(b.x), double(b.y));
    else
        warpDiagnostic("ERROR: invalid Bias Position \n");
    warpDiagnostic("===== warpEngine parameters END====== \n");
}

// ---------------------------------------------------------------------------
// Rendering

void WarpEngine::setFilter(int32_t kind, int32_t width, int32_t height) {
    // An unchanged kind keeps the filter object and only passes it the new width and height.
    if (kind == filterKind_) {
        if (filter_)
            (void)filter_->setParams(width, height);
        return;
    }
    if (filter_)
        filter_->unref();
    // Both assignments come before the call to filter(), which makes a new object only when the
    // pointer is null and takes its kind from filterKind_.
    filter_ = nullptr;
    filterKind_ = kind;
    if (ResampleFilter* made = filter())
        (void)made->setParams(width, height);
    changed_ = true;
}

ResampleFilter* WarpEngine::filter() {
    // Made on first use; if the maker gives nothing back, the next call tries again.
    if (!filter_)
        filter_ = makeResampleFilter(filterKind_, ResampleFilter::EdgeOutside);
    return filter_;
}

void WarpEngine::captureSource() {
    Layer* layer = warpCurrentLayer();
    // An image already held is kept until finish drops it. render writes warped pixels into the
    // layer, so capturing again in mid-warp would take those for the source.
    if (!layer || sourceImage_)
        return;
    ImageBox bounds;
    (void)warpCurrentLayerBounds(bounds);
    if (ilSmartImage::asSmartImage(layer->colorImage.get()))
        sourceImage_ = ilImageRef(new ilKTTiledImage(layer->colorImage.get(), getGridBox()));
    changed_ = true;
}

bool WarpEngine::prepare() {
    (void)generateGrip();
    // Comes after generateGrip because the capture is made with the grid box, which must already
    // fit the quad.
    captureSource();
    return true;
}

bool WarpEngine::render(ImageBox& out) {
    const ilImageRef source = sourceImage_;
    const ImageBox src = sourceBox_;
    if (src.isEmpty() || !source)
        return false;
    ImageBox layerBox(0, 0, 0, 0, 0, 1);
    (void)warpCurrentLayerBounds(layerBox);
    // Widened to take in the source box as well as the layer's bounds. The copy keeps the operand
    // apart from the box being written.
    layerBox.unite(ImageBox(layerBox), src);
    const bool regenerated = generateGrip();
    // False here means that the last result still holds. changed_ covers what leaves the mesh
    // alone, such as a new filter kind or a bias applied at once.
    if (!regenerated && !changed_)
        return false;
    changed_ = false;
    out = getGridBox();
    if (out.nx < 1 || out.ny < 1)
        return false;
    ResampleFilter* sampler = filter();
    const ilImageRef target(new ilKTTiledImage(out, warpTargetPixel()));
    {
        // The inner scope ends the shader's life before the target is written to the layer.
        PolygonShader shader;
        (void)shader.setImages(source.get(), src, target.get(), out);
        shader.setTarget(0, 0, true, sampler);
        drawTriangles(&shader);
        shader.finish();
    }
    (void)writeToCurrentLayer(target.get(), out, layerBox);
    if (!preview_)
        (void)refreshView();
    // Kept for finish, which needs the last rendered image to commit.
    resultImage_ = target;
    return true;
}

void WarpEngine::drawTriangles(PolygonShader* shader) {
    const int32_t R = rows_, C = columns_;
    if (R == 0 || C == 0 || !shader)
        return;
    ktUtil::ThreadedTaskQueue& queue = ktUtil::ThreadedTaskQueue::instance();
    queue.begin();
    // A batch is the unit of work: splitting each small triangle over
    // threads costs more than it saves.
    shader->setThreaded(false);
    ktOS::Stopwatch watch;
    watch.start();
    auto vertex = [this](int32_t r, int32_t c) {
        const Point2f p = grip(positions_, r, c), t = grip(params_, r, c);
        TexVertex out;
        out.x = double(p.x);
        out.y = double(p.y);
        // With w at 1 everywhere the texture runs linearly inside each triangle; the perspective
        // comes from the grid's parameters, so smaller cells follow it more closely.
        out.w = 1.0;
        out.u = double(t.x);
        out.v = double(t.y);
        return out;
    };
    // Rows go in batches: row 0 on its own, then sixteen at a time.
    std::vector<std::pair<int32_t, int32_t>> rowBatches;
    for (int32_t r = 0; r + 1 < R; ++r) {
        // With R = 40 the cell rows 0 to 38 form the batches 0, 1 to 16, 17 to 32 and 33 to 38.
        if (rowBatches.empty() || (r - 1) % kRowsPerBatch == 0)
            rowBatches.emplace_back(r, r);
        rowBatches.back().second = r;
    }
    // A queue with workers gets each batch cut into column pieces too, so
    // that a coarse preview grid of few batches still keeps every worker
    // busy; a piece keeps at least eight cells.
    int32_t pieces = 1;
    const int32_t threads = queue.threadCount();
    if (threads > 1) {
        // Aims at about three pieces per worker, rounded up. Eight threads and four batches give
        // (24 + 3) / 4 = 6 pieces per batch, 24 tasks in all, unless the grid is too narrow: 32
        // cells across allow at most 4.
        const int32_t wanted = (3 * threads + int32_t(rowBatches.size()) - 1) /
                               std::max<int32_t>(int32_t(rowBatches.size()), 1);
        pieces = std::clamp(wanted, 1, std::max((C - 1) / 8, 1));
    }
    for (const auto& [firstRow, lastRow] : rowBatches) {
        for (int32_t piece = 0; piece < pieces; ++piece) {
            // Each piece ends on the column where the next begins, so no cell is missed or drawn
            // twice: 100 cells in 6 pieces split at 0, 16, 33, 50, 66, 83 and 100. The 64-bit
            // product cannot overflow.
            const int32_t c0 = int32_t(int64_t(C - 1) * piece / pieces);
            const int32_t c1 = int32_t(int64_t(C - 1) * (piece + 1) / pieces);
            auto* task = new DrawCoordTrianglesTask(shader);
            // Two triangles per cell, so 16 rows by 16 columns reserve 512.
            task->triangles().reserve(2 * (lastRow - firstRow + 1) * (c1 - c0));
            for (int32_t r = firstRow; r <= lastRow; ++r)
                for (int32_t c = c0; c < c1; ++c) {
                    const TexVertex p00 = vertex(r, c), p01 = vertex(r, c + 1),
                                    p11 = vertex(r + 1, c + 1), p10 = vertex(r + 1, c);
                    // Both triangles share the diagonal from p00 to p11 and have the same winding,
                    // so together they cover the cell.
                    task->triangles().emplaceBack(TexTriangle{{p00, p01, p11}});
                    task->triangles().emplaceBack(TexTriangle{{p00, p11, p10}});
                }
            (void)queue.add(task);
        }
    }
    // The tasks point to the caller's shader, which render finishes and destroys soon after, so
    // the drawing must be over before this returns.
    queue.finish();
    (void)queue.end();
    warpDiagnostic("totally drawCoordTriangles <%d, %d> time_cost: %f \n", R, C, watch.stop());
}

bool WarpEngine::isUntouched() const {
    Point3f lt, lb, rb, rt;
    if (!getQuad(lt, lb, rb, rt) || !(bias_.x == 0.5f && bias_.y == 0.5f))
        return false;
    // Corners are compared exactly, with the top at y + ny. A box at (10, 20) of size 100 by 50
    // needs its left top at (10, 70) and its right bottom at (110, 20); the slightest drag makes
    // the quad count as touched.
    const ImageBox& s = sourceBox_;
    const float x0 = float(s.x), y0 = float(s.y), x1 = float(s.x + s.nx), y1 = float(s.y + s.ny);
    return lt.x == x0 && lt.y == y1 && lb.x == x0 && lb.y == y0 && rb.x == x1 && rb.y == y0 &&
           rt.x == x1 && rt.y == y1;
}

bool WarpEngine::finish(bool commit) {
    const ImageBox src = sourceBox_;
    const ImageBox grid = getGridBox();
    // On commit the captured pixels go back first, so the result replaces the layer's picture as
    // it was before the warp and not a preview of it. On cancel, putting them back is all that
    // happens.
    if (commit && resultImage_) {
        (void)writeToCurrentLayer(sourceImage_.get(), src, grid);
        // An untouched quad asks for the picture as it was: the captured
        // pixels themselves, not a resampling of them (undoing a warp comes
        // back this way and must give the layer back bit for bit).
        ilImage* result = isUntouched() && sourceImage_ ? sourceImage_.get() : resultImage_.get();
        (void)replaceCurrentLayerImage(result, isUntouched() ? src : grid,
                                       isUntouched() ? grid : src);
    } else if (!commit && sourceImage_) {
        (void)writeToCurrentLayer(sourceImage_.get(), src, grid);
    }
    // Dropping both images ends the session: render refuses to draw without a source, and the next
    // captureSource can take a fresh one.
    resultImage_.reset();
    sourceImage_.reset();
    return true;
}

void WarpEngine::setSourceImage(ilImage* image) {
    // A source set here is kept by captureSource, which captures only when none is held.
    sourceImage_ = ilImageRef(image);
}

bool WarpEngine::refreshView() {
    thePaintManager().redrawCurrentStack();
    return true;
}

bool WarpEngine::copyMeshTo(TpWarpMesh& out) {
    // Cleared first, so a mesh used before keeps no old values where the quad or the bias point
    // cannot be read. restore decides by the list lengths, which makes an empty list mean nothing
    // stored.
    for (ktDynArrayOf<float>& m : out.meshes)
        m.clear();
    out.extra.clear();
    out.settings.clear();
    Point3f lt, lb, rb, rt;
    if (getQuad(lt, lb, rb, rt))
        for (const Point3f* p : {&lt, &lb, &rb, &rt}) {
            // Eight floats result, x before y, in the order left top, left bottom, right bottom,
            // right top; restore reads them back in the same order.
            out.meshes[0].pushBack(p->x);
            out.meshes[0].pushBack(p->y);
        }
    Point3f b;
    if (getBiasPoint(b)) {
        out.extra.pushBack(b.x);
        out.extra.pushBack(b.y);
        // The parameters themselves too: going back through the point would
        // round them, and an untouched warp must come back untouched.
        out.extra.pushBack(bias_.x);
        out.extra.pushBack(bias_.y);
    }
    return true;
}

void WarpEngine::restore(const ImageBox& box, ilImage* image, const TpWarpMesh& mesh) {
    setSourceBox(box);
    setSourceImage(image);
    const ktDynArrayOf<float>& q = mesh.meshes[0];
    // Any other length leaves the current quad in place. The quad has to be set before the bias,
    // because setBiasFromPoint searches the grid built from it.
    if (q.size() == 8)
        setQuad(Point3f(q[0], q[1], 0), Point3f(q[2], q[3], 0), Point3f(q[4], q[5], 0),
                Point3f(q[6], q[7], 0));
    const ktDynArrayOf<float>& e = mesh.extra;
    if (e.size() >= 4) {
        // Elements 2 and 3 are the bias parameters themselves and need no search. A list with only
        // the point has to be looked up in the grid, which loses a little to rounding.
        setBias(e[2], e[3]);
    } else if (e.size() >= 2) {
        float u = 0, v = 0;
        (void)setBiasFromPoint(Point3f(e[0], e[1], 0), u, v, false);
    }
    // Makes the next render draw even if the mesh held neither a quad nor a bias.
    changed_ = true;
}
