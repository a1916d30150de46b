/*
 * Draws a quad's four edges into a pixel buffer of the view's size and shows it, with an optional
 * marker at the view's middle, as overlays of the view. The setters store a value and raise dirty_
 * when it differs; update repaints the buffer and creates or adjusts the overlays. attach must
 * come first, since update returns early without a view, and hide drops overlays and buffer so
 * that the next update builds them anew. The hit tests read the stored corners directly and need
 * no update beforehand.
 */
#include "Application/Selection/Warp/WarpOutline.h"

#include "Application/Document/TpLSVBase.h"
#include "Application/Tools/TpViewCoordinates.h"

#include "Components/Base/Utility/ktColor.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/PaintCore/Memory/ktColorPixelValue.h"

#include <algorithm>
#include <cmath>

using ktLinear::Point2d;

namespace {

// The marker sits this many orders above the lines.
constexpr int32_t kCentreOrderAbove = 17;

double outlineCross(double ax, double ay, double bx, double by) {
    return ax * by - ay * bx;
}

} // namespace

// Detaching removes the overlays through view_, so the view must still exist at this point unless
// hide(true) has already cleared the pointer.
WarpOutline::~WarpOutline() {
    hide(true);
}

void WarpOutline::attach(TpLSVBase* view, int32_t viewWidth, int32_t viewHeight,
                         ilImage* centreImage) {
    view_ = view;
    viewWidth_ = viewWidth;
    viewHeight_ = viewHeight;
    centreImage_ = ilImageRef(centreImage);
    lineElement_ = centreElement_ = 0;
    attached_ = true;
    dirty_ = true;
}

void WarpOutline::setCorners(const Point3f& leftTop, const Point3f& leftBottom,
                             const Point3f& rightBottom, const Point3f& rightTop) {
    const Point3f next[4] = {leftTop, leftBottom, rightBottom, rightTop};
    bool same = true;
    for (int i = 0; i < 4; ++i)
        same = same && std::fabs(next[i].x - corners_[i].x) <= 1e-6f &&
               std::fabs(next[i].y - corners_[i].y) <= 1e-6f &&
               std::fabs(next[i].z - corners_[i].z) <= 1e-6f;
    if (same)
        return;
    std::copy(next, next + 4, corners_);
    dirty_ = true;
}

void WarpOutline::setEdgeState(int32_t index, int32_t state) {
    if (index < 0 || index > 3 || edgeStates_[index] == state)
        return;
    edgeStates_[index] = state;
    dirty_ = true;
}

void WarpOutline::setCentreShown(bool shown) {
    if (shown != centreShown_) {
        centreShown_ = shown;
        dirty_ = true;
    }
}

void WarpOutline::setLinesVisible(bool visible) {
    if (visible != linesVisible_) {
        linesVisible_ = visible;
        dirty_ = true;
    }
}

void WarpOutline::viewCorners(Point2d out[4]) const {
    for (int i = 0; i < 4; ++i) {
        float x = corners_[i].x, y = corners_[i].y;
        currentStackToView(x, y);
        out[i] = Point2d(x, y);
    }
}

ImageBox WarpOutline::viewBounds(bool inView) const {
    Point2d p[4];
    if (inView)
        viewCorners(p);
    else
        for (int i = 0; i < 4; ++i)
            p[i] = Point2d(corners_[i].x, corners_[i].y);
    double minX = p[0].x, maxX = p[0].x, minY = p[0].y, maxY = p[0].y;
    for (const Point2d& q : p) {
        minX = std::min(minX, q.x);
        maxX = std::max(maxX, q.x);
        minY = std::min(minY, q.y);
        maxY = std::max(maxY, q.y);
    }
    // Adding 0.5 before the cut rounds positive values. The size is measured from the rounded
    // corner: 10.6 to 20.2 gives x 11 and width int(20.2 - 11 + 0.5) = 9.
    const int32_t x = int32_t(minX + 0.5), y = int32_t(minY + 0.5);
    return ImageBox(x, y, 0, int32_t(maxX - x + 0.5), int32_t(maxY - y + 0.5), 1);
}

void WarpOutline::drawLine(double x0, double y0, double x1, double y1, uint32_t colour) {
    const double length = std::max(std::fabs(x1 - x0), std::fabs(y1 - y0));
    // One step per pixel of the longer axis leaves no gaps, and at least one step keeps t from
    // becoming 0 / 0. From (0, 0) to (4, 2) the 4 steps fill (0, 0), (1, 0), (2, 1), (3, 1) and
    // (4, 2).
    const int32_t steps = std::max(1, int32_t(std::ceil(length)));
    for (int32_t i = 0; i <= steps; ++i) {
        const double t = double(i) / double(steps);
        const int32_t x = int32_t(std::floor(x0 + t * (x1 - x0)));
        const int32_t y = int32_t(std::floor(y0 + t * (y1 - y0)));
        if (x >= 0 && y >= 0 && x < viewWidth_ && y < viewHeight_)
            pixels_[size_t(y) * size_t(viewWidth_) + size_t(x)] = colour;
    }
}

void WarpOutline::paintLines() {
    if (viewWidth_ <= 0 || viewHeight_ <= 0)
        return;
    // The picture is handed the data pointer of pixels_, and later paints write to pixels_ alone,
    // so the vector must not be resized while the picture lives. After hide the next paint
    // allocates for the current view size.
    if (!lineImage_) {
        pixels_.assign(size_t(viewWidth_) * size_t(viewHeight_), 0u);
        lineImage_ =
            ilImageRef(new ilDKMemoryImg(pixels_.data(), ilSize(viewWidth_, viewHeight_, 1, 4),
                                         DataType::UChar, DimensionOrder::Interleaved));
    }
    // Only the lines' last box holds anything to clear.
    const ImageBox& old = linesBox_;
    for (int32_t y = std::max(0, old.y); y < std::min(viewHeight_, old.y + old.ny); ++y)
        std::fill_n(pixels_.begin() + ptrdiff_t(y) * viewWidth_ + std::max(0, old.x),
                    std::max(0, std::min(viewWidth_, old.x + old.nx) - std::max(0, old.x)), 0u);
    Point2d p[4];
    viewCorners(p);
    const Point2d &lt = p[0], &lb = p[1], &rb = p[2], &rt = p[3];
    // Edges in drawing order with their state's index: left, bottom, right,
    // top.
    struct Edge {
        Point2d a, b;
        int32_t state;
        bool vertical;
    };
    // States are indexed left, top, right, bottom while the edges run round the quad, hence the
    // order 0, 3, 2, 1. Neighbours share a corner, so the outline closes.
    const Edge edges[4] = {{lt, lb, edgeStates_[0], true},
                           {lb, rb, edgeStates_[3], false},
                           {rb, rt, edgeStates_[2], true},
                           {rt, lt, edgeStates_[1], false}};
    const uint32_t dark = packColorForDisplay(ktColor(0.1f, 0.1f, 0.1f, 1.0f));
    const uint32_t white = packColorForDisplay(ktColor(1.0f, 1.0f, 1.0f, 1.0f));
    const uint32_t hover = packColorForDisplay(ktColor(0.4f, 0.6f, 0.6f, 1.0f));
    const uint32_t pressed = packColorForDisplay(ktColor(0.5f, 0.7f, 0.7f, 1.0f));
    for (const Edge& e : edges)
        drawLine(e.a.x, e.a.y, e.b.x, e.b.y,
                 e.state == 0 ? dark : (e.state == 1 ? hover : pressed));
    // A white line beside each idle edge keeps it visible on dark pictures;
    // it is moved across the edge, so both lines show.
    for (const Edge& e : edges) {
        if (e.state != 0)
            continue;
        // The shift goes by the edge's role, not its slope: left and right edges move 1.5 in x,
        // bottom and top edges 1.5 in y.
        const double dx = e.vertical ? 1.5 : 0.0, dy = e.vertical ? 0.0 : 1.5;
        drawLine(e.a.x + dx, e.a.y + dy, e.b.x + dx, e.b.y + dy, white);
    }
    ImageBox drawn = viewBounds(true);
    // The margin takes in the white lines, moved by 1.5, and the rounding of the box. The next
    // paint clears just this box, so a pixel drawn outside it would stay behind.
    drawn = ImageBox(drawn.x - 3, drawn.y - 3, 0, drawn.nx + 6, drawn.ny + 6, 1);
    linesBox_ = drawn;
}

void WarpOutline::update(bool force) {
    if (!attached_ || !view_)
        return;
    if (!dirty_ && !force && lineImage_)
        return;
    if (linesVisible_)
        paintLines();
    const ImageBox bounds = linesBox_;
    if (!lineElement_ && lineImage_) {
        lineElement_ = view_->addOverlay(lineImage_.get(), TpOverlayPosition{0, 0}, true, 1.0f);
        int32_t order = 0;
        (void)view_->overlayInfo(lineElement_, nullptr, nullptr, nullptr, nullptr, &order);
        // Here 0 means that no order is chosen yet. The first one the view gives is kept across
        // hide, so a re-added outline returns to its old place in the stack.
        if (order_ == 0)
            order_ = order;
        (void)view_->setOverlayOrder(lineElement_, order_);
        dirtyBox_ = ImageBox(0, 0, 0, 0, 0, 1);
        if (!bounds.isEmpty())
            (void)view_->setOverlayBox(lineElement_, bounds);
    } else if (lineElement_) {
        ImageBox previous(0, 0, 0, 0, 0, 1);
        (void)view_->overlayInfo(lineElement_, nullptr, nullptr, &previous, nullptr, nullptr);
        if (!bounds.isEmpty()) {
            dirtyBox_.unite(bounds, previous);
            (void)view_->setOverlayBox(lineElement_, bounds);
            // The picture's pixels changed under the same box: repaint it.
            view_->invalidateBox(dirtyBox_, false);
        }
    }
    if (lineElement_)
        (void)view_->setOverlayOpacity(lineElement_, linesVisible_ ? 1.0f : 0.0f);
    if (ilImage* centre = centreImage_.get()) {
        // The marker's middle lands on the view's middle: a view 400 wide and a marker 32 wide
        // give int(200.5) - 16 = 184.
        const TpOverlayPosition at{int32_t(viewWidth_ / 2.0 + 0.5) - centre->getWidth() / 2,
                                   int32_t(viewHeight_ / 2.0 + 0.5) - centre->getHeight() / 2};
        if (!centreElement_) {
            centreElement_ = view_->addOverlay(centre, at, true, centreShown_ ? 1.0f : 0.0f);
            (void)view_->setOverlayOrder(centreElement_, order_ + kCentreOrderAbove);
        } else {
            (void)view_->moveOverlayElement(centreElement_, at);
        }
        (void)view_->setOverlayOpacity(centreElement_, centreShown_ ? 1.0f : 0.0f);
    }
    dirty_ = false;
}

void WarpOutline::hide(bool detach) {
    if (view_) {
        // The overlays go first, because the view was given the picture, and the picture was given
        // the memory of pixels_.
        if (lineElement_)
            (void)view_->removeOverlayElement(lineElement_);
        if (centreElement_)
            (void)view_->removeOverlayElement(centreElement_);
    }
    lineElement_ = centreElement_ = 0;
    lineImage_.reset();
    pixels_.clear();
    linesBox_ = ImageBox(0, 0, 0, 0, 0, 1);
    dirty_ = true;
    if (detach) {
        attached_ = false;
        view_ = nullptr;
    }
}

bool WarpOutline::containsPoint(float x, float y) const {
    const ImageBox b = viewBounds(true);
    if (!(float(b.x) < x && x < float(b.x + b.nx) && float(b.y) < y && y < float(b.y + b.ny)))
        return false;
    Point2d p[4];
    viewCorners(p);
    double reach = std::sqrt(double(b.nx) * b.nx + double(b.ny) * b.ny);
    const double diagonal = reach;
    for (const Point2d& c : p)
        reach = std::max(reach, std::hypot(c.x - x, c.y - y));
    // The ray is now longer than the distance to the farthest corner, so its end lies outside the
    // quad and no edge above the point is out of reach.
    reach += 2.5 * diagonal;
    // A ray straight up from the point crosses the edges an odd number of
    // times from inside.
    int crossings = 0;
    for (int i = 0; i < 4; ++i) {
        const Point2d& a = p[i];
        const Point2d& b2 = p[(i + 1) % 4];
        const double ex = b2.x - a.x, ey = b2.y - a.y;
        // The ray is (0, reach), so this is -reach * ex: zero for an upright edge, which runs
        // parallel to the ray and is skipped.
        const double denom = outlineCross(0.0, reach, ex, ey);
        if (denom == 0.0)
            continue;
        const double wx = a.x - x, wy = a.y - y;
        // s is the place along the ray and t the place along the edge. For a square from 0 to 10
        // and the point (5, 5), the edge at y 10 gives t 0.5 and a small positive s, the edge at y
        // 0 a negative s: one crossing, so inside.
        const double s = outlineCross(wx, wy, ex, ey) / denom;
        const double t = outlineCross(wx, wy, 0.0, reach) / denom;
        if (s >= 0.0 && s <= 1.0 && t >= 0.0 && t <= 1.0)
            ++crossings;
    }
    return crossings % 2 == 1;
}

bool WarpOutline::hitEdge(float x, float y, int32_t& id) const {
    Point2d p[4];
    viewCorners(p);
    const Point2d &lt = p[0], &lb = p[1], &rb = p[2], &rt = p[3];
    struct Edge {
        Point2d a, b;
        int32_t id;
    };
    const Edge edges[4] = {{lt, lb, 10}, {lb, rb, 13}, {rb, rt, 12}, {rt, lt, 11}};
    for (const Edge& e : edges) {
        const double dx = e.b.x - e.a.x, dy = e.b.y - e.a.y;
        // An edge of no length has no direction and would divide by zero below.
        if (std::fabs(dx) <= 1e-6 && std::fabs(dy) <= 1e-6)
            continue;
        const double length2 = dx * dx + dy * dy;
        // t is the foot of the perpendicular as a fraction of the edge. For an edge from (0, 0) to
        // (0, 100) the point (6, 50) has t 0.5 and distance 6, a hit; (6, -1) has a negative t and
        // misses. On a miss id is left as it was.
        const double t = ((x - e.a.x) * dx + (y - e.a.y) * dy) / length2;
        const double distance =
            std::fabs(outlineCross(dx, dy, x - e.a.x, y - e.a.y)) / std::sqrt(length2);
        if (distance <= 10.0 && t > 0.0 && t < 1.0) {
            id = e.id;
            return true;
        }
    }
    return false;
}
