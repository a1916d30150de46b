/*
 * Rasterises rectangles, ellipses, lines, arcs, polygons and paths in software onto 32-bit pixels.
 * A drawing call checks the context, resolves it to a Target with targetOf, writes through
 * fillSpan or fillWithBrush, and has the changed area reported through touched. Shape coordinates
 * are relative to the target's origin, which the span writer adds, while touched expects target
 * coordinates. Between BeginPath and EndPath, lines, arcs, polygons and rectangles add figures to
 * the context's state instead of drawing, and a later stroke or fill call consumes them. Wide
 * strokes are broken into polygons, so fillPolygons serves both outlines and interiors.
 */
#include "Components/Platform/GDI/GdiPrivate.h"
#include "Components/Platform/Window/PlatRegion.h"

#include <algorithm>
#include <cmath>

using namespace PlatGdi;

namespace {

using Points = std::vector<std::pair<double, double>>;

struct PenInfo {
    bool visible = false;
    int width = 1;
    uint32_t pixel = 0;
};

PenInfo penOf(HDC dc) {
    PenInfo info;
    std::lock_guard lock(objectsMutex());
    // An unknown handle and a PS_NULL pen both leave visible false, so callers have a single test
    // for drawing no outline.
    Pen* p = findAs<Pen>(stateOf(dc).current.pen, Type::Pen);
    if (!p || p->style == PS_NULL)
        return info;
    info.visible = true;
    info.width = std::max(p->width, 1);
    info.pixel = opaque(p->color);
    return info;
}

// A BS_NULL brush becomes a null handle, which callers read as no fill. A handle that is not in
// the table passes through, because values 1 to 31 name system colours and are resolved later by
// solidColor.
HBRUSH brushOf(HDC dc) {
    HBRUSH b = static_cast<HBRUSH>(stateOf(dc).current.brush);
    Brush* brush = findAs<Brush>(b, Type::Brush);
    if (brush && brush->style == BS_NULL)
        return nullptr;
    return b;
}

void plot(const Target& t, int x, int y, uint32_t pixel) {
    fillSpan(t, y, x, x + 1, pixel);
}

// A one-pixel line without its last point (Bresenham).
void line1(const Target& t, int x0, int y0, int x1, int y1, uint32_t pixel) {
    // From (0, 0) to (4, 2) dx is 4, dy is -2 and err starts at 2; the pixels plotted are (0, 0),
    // (1, 1), (2, 1) and (3, 2).
    int dx = std::abs(x1 - x0), sx = x0 < x1 ? 1 : -1;
    int dy = -std::abs(y1 - y0), sy = y0 < y1 ? 1 : -1;
    int err = dx + dy;
    while (x0 != x1 || y0 != y1) {
        plot(t, x0, y0, pixel);
        int e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

// Fills the pixels whose centres lie inside the polygons (all figures
// together, closed), by the fill mode.
void fillPolygons(const Target& t, const std::vector<Points>& figures, int mode, uint32_t pixel,
                  HBRUSH brush) {
    double top = 1e18, bottom = -1e18;
    for (const Points& f : figures)
        for (auto [x, y] : f) {
            top = std::min(top, y);
            bottom = std::max(bottom, y);
        }
    if (top > bottom)
        return;
    int y0 = static_cast<int>(std::floor(top));
    int y1 = static_cast<int>(std::ceil(bottom));
    struct Crossing {
        double x;
        int dir;
    };
    std::vector<Crossing> xs;
    for (int y = y0; y <= y1; ++y) {
        double cy = y + 0.5;
        xs.clear();
        for (const Points& f : figures) {
            size_t n = f.size();
            for (size_t i = 0; i < n; ++i) {
                auto [ax, ay] = f[i];
                auto [bx, by] = f[(i + 1) % n];
                if (ay == by)
                    continue;
                bool up = ay < by;
                double lo = up ? ay : by, hi = up ? by : ay;
                // The range is half open so that a vertex lying exactly on a row centre counts
                // once: with edges from 0 to 2.5 and from 2.5 to 5, row 2 meets only the second.
                if (cy < lo || cy >= hi)
                    continue;
                double x = ax + (cy - ay) * (bx - ax) / (by - ay);
                xs.push_back(Crossing{x, up ? 1 : -1});
            }
        }
        std::sort(xs.begin(), xs.end(),
                  [](const Crossing& a, const Crossing& b) { return a.x < b.x; });
        int winding = 0;
        // Each gap between neighbouring crossings is judged by itself. For two nested squares
        // drawn the same way the directions are 1, 1, -1, -1: the winding sums 1, 2, 1 fill
        // everything, while the alternate rule fills gaps 0 and 2 and leaves the middle as a hole.
        for (size_t i = 0; i + 1 < xs.size(); ++i) {
            winding += xs[i].dir;
            bool inside = mode == WINDING ? winding != 0 : (i % 2) == 0;
            if (!inside)
                continue;
            // Rounds a crossing to the first pixel whose centre is not left of it: 2.3 gives 2 and
            // 5.6 gives 6, so pixels 2 to 5 are filled. Spans that share a crossing neither
            // overlap nor leave a gap.
            int a = static_cast<int>(std::ceil(xs[i].x - 0.5));
            int b = static_cast<int>(std::ceil(xs[i + 1].x - 0.5));
            if (a >= b)
                continue;
            if (brush)
                fillWithBrush(t, RECT{a, y, b, y + 1}, brush);
            else
                fillSpan(t, y, a, b, pixel);
        }
    }
}

// Strokes a polyline with the pen: one-pixel lines, or for wider pens the
// segments as quadrilaterals with round joins.
void strokePoints(const Target& t, const Points& pts, bool closed, const PenInfo& pen) {
    if (!pen.visible || pts.empty())
        return;
    size_t n = pts.size();
    // pts is not empty here, so n - 1 cannot wrap round. A closed outline gains the segment from
    // the last point back to the first, which the modulo below finds.
    size_t segments = closed ? n : n - 1;
    if (pen.width <= 1) {
        for (size_t i = 0; i < segments; ++i) {
            auto [ax, ay] = pts[i];
            auto [bx, by] = pts[(i + 1) % n];
            line1(t, static_cast<int>(std::lround(ax)), static_cast<int>(std::lround(ay)),
                  static_cast<int>(std::lround(bx)), static_cast<int>(std::lround(by)), pen.pixel);
        }
        return;
    }
    double h = pen.width / 2.0;
    for (size_t i = 0; i < segments; ++i) {
        auto [ax, ay] = pts[i];
        auto [bx, by] = pts[(i + 1) % n];
        double dx = bx - ax, dy = by - ay, len = std::hypot(dx, dy);
        if (len <= 0)
            continue;
        // The segment's normal, scaled to half the pen width. From (0, 0) to (10, 0) with width 4
        // it is (0, 2), so the quadrilateral covers rows -2 to 1.
        double nx = -dy / len * h, ny = dx / len * h;
        fillPolygons(
            t, {{{ax + nx, ay + ny}, {bx + nx, by + ny}, {bx - nx, by - ny}, {ax - nx, ay - ny}}},
            WINDING, pen.pixel, nullptr);
    }
    for (size_t i = 0; i < n; ++i) {
        Points disc;
        for (int k = 0; k < 16; ++k)
            disc.emplace_back(pts[i].first + h * std::cos(k * M_PI / 8),
                              pts[i].second + h * std::sin(k * M_PI / 8));
        fillPolygons(t, {disc}, WINDING, pen.pixel, nullptr);
    }
}

// Steps are at most two degrees: a sweep of 90 gives 45 steps and 46 points. A zero sweep still
// gives one step, so the result holds at least two points and AngleArc can use back().
Points arcPoints(double cx, double cy, double r, double start, double sweep) {
    Points pts;
    int steps = std::max(1, static_cast<int>(std::ceil(std::fabs(sweep) / 2.0)));
    for (int i = 0; i <= steps; ++i) {
        double a = (start + sweep * i / steps) * M_PI / 180.0;
        // Angles turn counter-clockwise on the screen, where y grows down.
        pts.emplace_back(cx + r * std::cos(a), cy - r * std::sin(a));
    }
    return pts;
}

// Gives the figure that new points join. When the path is empty or its last figure is closed, one
// is started at the position stored in the state at that moment. The reference lasts only until
// the path next grows.
Figure& openFigure(State& s) {
    if (s.path.empty() || s.path.back().closed)
        s.path.push_back(Figure{{{double(s.position.x), double(s.position.y)}}, false});
    return s.path.back();
}

bool drawPath(HDC dc, bool stroke, bool fill) {
    Target t;
    if (!validDc(dc))
        return false;
    State& s = stateOf(dc).current;
    if (s.inPath)
        return false;
    std::vector<Figure> path;
    // The path leaves the state before the target is looked up, so it is used up even when there
    // is nothing to draw on, and that case still returns true.
    path.swap(s.path);
    if (!targetOf(dc, &t))
        return true;
    if (fill) {
        std::vector<Points> figures;
        for (const Figure& f : path)
            if (f.points.size() > 2)
                figures.push_back(f.points);
        if (HBRUSH b = brushOf(dc))
            fillPolygons(t, figures, s.polyFillMode, 0, b);
    }
    if (stroke) {
        PenInfo pen = penOf(dc);
        for (const Figure& f : path)
            strokePoints(t, f.points, f.closed, pen);
    }
    touched(t, RECT{0, 0, t.width, t.height});
    return true;
}

// The ellipse test of a pixel centre against the box's inscribed ellipse
// shrunk by `inset` pixels.
bool insideEllipse(double x, double y, const RECT& box, double inset) {
    double rx = (box.right - box.left) / 2.0 - inset;
    double ry = (box.bottom - box.top) / 2.0 - inset;
    // Once the inset reaches a half axis there is no inner ellipse, so Ellipse paints the whole
    // shape with the pen: a box 10 wide with a pen of 5 leaves rx at 0.
    if (rx <= 0 || ry <= 0)
        return false;
    double cx = (box.left + box.right) / 2.0, cy = (box.top + box.bottom) / 2.0;
    double u = (x - cx) / rx, v = (y - cy) / ry;
    return u * u + v * v <= 1.0;
}

RECT normalised(int left, int top, int right, int bottom) {
    return RECT{std::min(left, right), std::min(top, bottom), std::max(left, right),
                std::max(top, bottom)};
}

} // namespace

int FillRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Target t;
    if (!rect || !validDc(dc) || !targetOf(dc, &t))
        return 0;
    fillWithBrush(t, *rect, brush);
    return 1;
}

int FrameRect(HDC dc, const RECT* rect, HBRUSH brush) {
    Target t;
    if (!rect || !validDc(dc) || !targetOf(dc, &t))
        return 0;
    const RECT& r = *rect;
    if (platRectEmpty(r))
        return 1;
    fillWithBrush(t, RECT{r.left, r.top, r.right, r.top + 1}, brush);
    fillWithBrush(t, RECT{r.left, r.bottom - 1, r.right, r.bottom}, brush);
    fillWithBrush(t, RECT{r.left, r.top + 1, r.left + 1, r.bottom - 1}, brush);
    fillWithBrush(t, RECT{r.right - 1, r.top + 1, r.right, r.bottom - 1}, brush);
    return 1;
}

BOOL Rectangle(HDC dc, int left, int top, int right, int bottom) {
    Target t;
    if (!validDc(dc))
        return FALSE;
    if (stateOf(dc).current.inPath) {
        State& s = stateOf(dc).current;
        // Right and bottom are exclusive, so Rectangle(0, 0, 10, 5) records corners up to (9, 4).
        // Recording comes before targetOf and so needs no pixels.
        s.path.push_back(Figure{{{double(left), double(top)},
                                 {double(right - 1), double(top)},
                                 {double(right - 1), double(bottom - 1)},
                                 {double(left), double(bottom - 1)}},
                                true});
        return TRUE;
    }
    if (!targetOf(dc, &t))
        return FALSE;
    RECT r = normalised(left, top, right, bottom);
    PenInfo pen = penOf(dc);
    HBRUSH brush = brushOf(dc);
    // Without an outline the fill stops one pixel short at the right and bottom: 10 by 5 becomes 9
    // by 4. fillWithBrush reports the area itself, so touched is not called here.
    if (!pen.visible) {
        if (brush)
            fillWithBrush(t, RECT{r.left, r.top, r.right - 1, r.bottom - 1}, brush);
        return TRUE;
    }
    int w = pen.width;
    if (brush)
        fillWithBrush(t, RECT{r.left + w, r.top + w, r.right - w, r.bottom - w}, brush);
    for (int y = r.top; y < r.bottom; ++y) {
        if (y < r.top + w || y >= r.bottom - w) {
            fillSpan(t, y, r.left, r.right, pen.pixel);
        } else {
            // The clamps matter when the pen is wider than the box: with left 0, right 4 and width
            // 6 both strips become 0 to 4.
            fillSpan(t, y, r.left, std::min(r.left + w, r.right), pen.pixel);
            fillSpan(t, y, std::max(r.right - w, r.left), r.right, pen.pixel);
        }
    }
    touched(t, platRectOffset(r, t.origin.x, t.origin.y));
    return TRUE;
}

BOOL Ellipse(HDC dc, int left, int top, int right, int bottom) {
    Target t;
    if (!validDc(dc) || !targetOf(dc, &t))
        return FALSE;
    RECT r = normalised(left, top, right, bottom);
    PenInfo pen = penOf(dc);
    HBRUSH brush = brushOf(dc);
    if (!pen.visible) {
        r.right -= 1;
        r.bottom -= 1;
    }
    double w = pen.visible ? pen.width : 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x) {
            double cx = x + 0.5, cy = y + 0.5;
            if (!insideEllipse(cx, cy, r, 0))
                continue;
            if (pen.visible && !insideEllipse(cx, cy, r, w))
                plot(t, x, y, pen.pixel);
            else if (brush)
                fillWithBrush(t, RECT{x, y, x + 1, y + 1}, brush);
        }
    touched(t, platRectOffset(r, t.origin.x, t.origin.y));
    return TRUE;
}

BOOL LineTo(HDC dc, int x, int y) {
    if (!validDc(dc))
        return FALSE;
    State& s = stateOf(dc).current;
    if (s.inPath) {
        // openFigure must run before the position changes, since a new figure starts from the old
        // one.
        openFigure(s).points.emplace_back(x, y);
        s.position = POINT{x, y};
        return TRUE;
    }
    Target t;
    POINT from = s.position;
    s.position = POINT{x, y};
    if (!targetOf(dc, &t))
        return FALSE;
    strokePoints(t, {{double(from.x), double(from.y)}, {double(x), double(y)}}, false, penOf(dc));
    touched(t, RECT{0, 0, t.width, t.height});
    return TRUE;
}

namespace {

// Polyline (open) and Polygon (closed and filled): a figure in a path, or
// drawn at once.
BOOL drawFigure(HDC dc, const POINT* points, int count, bool closed) {
    if (!validDc(dc) || !points || count < 2)
        return FALSE;
    Points pts;
    for (int i = 0; i < count; ++i)
        pts.emplace_back(points[i].x, points[i].y);
    State& s = stateOf(dc).current;
    if (s.inPath) {
        s.path.push_back(Figure{pts, closed});
        return TRUE;
    }
    Target t;
    if (!targetOf(dc, &t))
        return FALSE;
    if (closed)
        if (HBRUSH b = brushOf(dc))
            fillPolygons(t, {pts}, s.polyFillMode, 0, b);
    strokePoints(t, pts, closed, penOf(dc));
    touched(t, RECT{0, 0, t.width, t.height});
    return TRUE;
}

} // namespace

BOOL Polyline(HDC dc, const POINT* points, int count) {
    return drawFigure(dc, points, count, false);
}

BOOL Polygon(HDC dc, const POINT* points, int count) {
    return drawFigure(dc, points, count, true);
}

BOOL BeginPath(HDC dc) {
    if (!validDc(dc))
        return FALSE;
    State& s = stateOf(dc).current;
    // Drops figures still waiting; the current position stays, so a first LineTo starts from it.
    s.path.clear();
    s.inPath = true;
    return TRUE;
}

BOOL EndPath(HDC dc) {
    if (!validDc(dc))
        return FALSE;
    State& s = stateOf(dc).current;
    if (!s.inPath)
        return FALSE;
    // Only the recording stops. The figures wait in the state for a stroke or fill call, which
    // drawPath refuses while inPath is set.
    s.inPath = false;
    return TRUE;
}

BOOL CloseFigure(HDC dc) {
    if (!validDc(dc))
        return FALSE;
    State& s = stateOf(dc).current;
    if (!s.inPath || s.path.empty())
        return FALSE;
    // No point is added: strokePoints draws the closing segment, and openFigure starts a new
    // figure for what follows.
    s.path.back().closed = true;
    return TRUE;
}

BOOL AngleArc(HDC dc, int x, int y, DWORD radius, float startAngle, float sweepAngle) {
    if (!validDc(dc))
        return FALSE;
    State& s = stateOf(dc).current;
    Points arc = arcPoints(x, y, radius, startAngle, sweepAngle);
    POINT from = s.position;
    s.position = POINT{static_cast<LONG>(std::lround(arc.back().first)),
                       static_cast<LONG>(std::lround(arc.back().second))};
    if (s.inPath) {
        Figure& f = openFigure(s);
        f.points.insert(f.points.end(), arc.begin(), arc.end());
        return TRUE;
    }
    Target t;
    if (!targetOf(dc, &t))
        return FALSE;
    arc.insert(arc.begin(), {double(from.x), double(from.y)});
    strokePoints(t, arc, false, penOf(dc));
    touched(t, RECT{0, 0, t.width, t.height});
    return TRUE;
}

BOOL StrokePath(HDC dc) {
    return drawPath(dc, true, false) ? TRUE : FALSE;
}

BOOL FillPath(HDC dc) {
    return drawPath(dc, false, true) ? TRUE : FALSE;
}

BOOL StrokeAndFillPath(HDC dc) {
    return drawPath(dc, true, true) ? TRUE : FALSE;
}

int GetClipBox(HDC dc, RECT* rect) {
    Target t;
    if (!rect || !validDc(dc) || !targetOf(dc, &t))
        return 0;
    const RECT target{0, 0, t.width, t.height};
    PlatRegion reach;
    for (const RECT& c : t.clip)
        reach.add(platRectIntersect(c, target));
    if (reach.empty()) {
        *rect = RECT{};
        return NULLREGION;
    }
    const RECT bounds = reach.bounds();
    *rect = platRectOffset(bounds, -t.origin.x, -t.origin.y);
    // The region is one rectangle when nothing of its bounds lies outside it.
    PlatRegion outside(bounds);
    // Two rectangles covering the left and right halves leave nothing and count as simple; two
    // that touch at a corner leave a remainder and count as complex.
    outside.subtract(reach);
    return outside.empty() ? SIMPLEREGION : COMPLEXREGION;
}

COLORREF GetPixel(HDC dc, int x, int y) {
    Target t;
    if (!validDc(dc) || !targetOf(dc, &t))
        return CLR_INVALID;
    int tx = x + t.origin.x, ty = y + t.origin.y;
    for (const RECT& c : t.clip)
        if (tx >= c.left && tx < c.right && ty >= c.top && ty < c.bottom)
            return colorOf(*t.at(tx, ty));
    return CLR_INVALID;
}

COLORREF SetPixel(HDC dc, int x, int y, COLORREF color) {
    Target t;
    if (!validDc(dc) || !targetOf(dc, &t))
        return CLR_INVALID;
    plot(t, x, y, opaque(color));
    touched(t, RECT{x + t.origin.x, y + t.origin.y, x + t.origin.x + 1, y + t.origin.y + 1});
    // The colour comes back without its top byte, even when the clip dropped the pixel.
    return color & 0xFFFFFF;
}
