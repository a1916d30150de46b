#include "Components/PaintCore/Manager/StrokeClipper.h"

#include <cmath>

void StrokeClipper::begin(double x0, double y0, double x1, double y1, double margin) {
    if (!(margin >= 0))
        margin = 0;
    x0_ = x0 - margin;
    y0_ = y0 - margin;
    x1_ = x1 + margin;
    y1_ = y1 + margin;
    havePrevious_ = false;
    emitted_ = false;
}

bool StrokeClipper::inside(const StrokeSample& s) const {
    return s.x >= x0_ && s.x <= x1_ && s.y >= y0_ && s.y <= y1_;
}

StrokeSample StrokeClipper::along(const StrokeSample& s, double t, int axis, double edge) const {
    const StrokeSample& p = previous_;
    // From the nearer end: the ends may lie 1e38 apart, and a + (b - a) t
    // at t = 1 would lose b entirely.
    auto mix = [t](double a, double b) {
        return t <= 0.5 ? a + (b - a) * t : b - (b - a) * (1 - t);
    };
    StrokeSample out;
    // The cut lies on an edge of the rectangle: that coordinate is the
    // edge's; the other is kept on the rectangle, which rounding may leave.
    const double x = axis == 0 ? edge : mix(p.x, s.x);
    const double y = axis == 1 ? edge : mix(p.y, s.y);
    out.x = float(std::fmin(std::fmax(x, x0_), x1_));
    out.y = float(std::fmin(std::fmax(y, y0_), y1_));
    out.radius = float(mix(p.radius, s.radius));
    out.opacity = float(mix(p.opacity, s.opacity));
    out.aspect = float(mix(p.aspect, s.aspect));
    out.rotation = float(mix(p.rotation, s.rotation));
    return out;
}

double StrokeClipper::perimeterPosition(Point p) const {
    const double w = x1_ - x0_, h = y1_ - y0_;
    // The nearest edge decides: a cut point lies on one, give or take
    // rounding.
    const double toBottom = std::fabs(p.y - y0_), toRight = std::fabs(p.x - x1_);
    const double toTop = std::fabs(p.y - y1_), toLeft = std::fabs(p.x - x0_);
    const double nearest = std::fmin(std::fmin(toBottom, toRight), std::fmin(toTop, toLeft));
    if (nearest == toBottom)
        return p.x - x0_;
    if (nearest == toRight)
        return w + (p.y - y0_);
    if (nearest == toTop)
        return w + h + (x1_ - p.x);
    return 2 * w + h + (y1_ - p.y);
}

int StrokeClipper::cornersBetween(Point a, Point b, Point corners[4]) const {
    const double w = x1_ - x0_, h = y1_ - y0_;
    const double perimeter = 2 * (w + h);
    if (!(perimeter > 0))
        return 0;
    const double from = perimeterPosition(a), to = perimeterPosition(b);
    double forward = to - from;
    if (forward < 0)
        forward += perimeter;
    const bool ahead = forward <= perimeter - forward;
    const Point ring[4] = {{x0_, y0_}, {x1_, y0_}, {x1_, y1_}, {x0_, y1_}};
    const double at[4] = {0, w, w + h, 2 * w + h};
    int n = 0;
    // Each corner lies some way along the route; those strictly between
    // the ends are passed, in the order of the route.
    double along[4];
    for (int i = 0; i < 4; ++i) {
        double d = ahead ? at[i] - from : from - at[i];
        if (d < 0)
            d += perimeter;
        const double length = ahead ? forward : perimeter - forward;
        if (d > 0 && d < length) {
            int k = n++;
            while (k > 0 && along[k - 1] > d) {
                along[k] = along[k - 1];
                corners[k] = corners[k - 1];
                --k;
            }
            along[k] = d;
            corners[k] = ring[i];
        }
    }
    return n;
}

int StrokeClipper::add(const StrokeSample& sample, StrokeSample out[kMaxOut]) {
    if (!std::isfinite(sample.x) || !std::isfinite(sample.y))
        return 0;
    if (!havePrevious_) {
        havePrevious_ = true;
        previous_ = sample;
        if (!inside(sample))
            return 0;
        out[0] = sample;
        emitted_ = true;
        lastOut_ = {sample.x, sample.y};
        return 1;
    }

    // The part of the segment inside the rectangle, [enter, leave] in the
    // segment's parameter (Liang and Barsky's clipping).
    const double px = previous_.x, py = previous_.y;
    const double dx = double(sample.x) - px, dy = double(sample.y) - py;
    double enter = 0, leave = 1;
    // Which edge each cut lies on: axis 0 for a side (x = edge), 1 for the
    // bottom or top (y = edge); -1 for an end of the segment.
    int enterAxis = -1, leaveAxis = -1;
    double enterEdge = 0, leaveEdge = 0;
    auto clip = [&](double p, double q, int axis, double edge) {
        // p t <= q must hold on the part kept.
        if (p == 0)
            return q >= 0;
        const double r = q / p;
        if (p < 0) {
            if (r > leave)
                return false;
            if (r > enter) {
                enter = r;
                enterAxis = axis;
                enterEdge = edge;
            }
        } else {
            if (r < enter)
                return false;
            if (r < leave) {
                leave = r;
                leaveAxis = axis;
                leaveEdge = edge;
            }
        }
        return true;
    };
    const bool crosses = clip(-dx, px - x0_, 0, x0_) && clip(dx, x1_ - px, 0, x1_) &&
                         clip(-dy, py - y0_, 1, y0_) && clip(dy, y1_ - py, 1, y1_);
    int n = 0;
    if (crosses) {
        if (enter > 0 || !emitted_) {
            const StrokeSample entry = along(sample, enter, enterAxis, enterEdge);
            if (emitted_) {
                // Round the outside from where the path left to where it
                // comes back.
                Point corners[4];
                const int k = cornersBetween(lastOut_, {entry.x, entry.y}, corners);
                for (int i = 0; i < k; ++i) {
                    out[n] = entry;
                    out[n].x = float(corners[i].x);
                    out[n].y = float(corners[i].y);
                    ++n;
                }
            }
            out[n++] = entry;
        }
        out[n++] = leaveAxis >= 0 ? along(sample, leave, leaveAxis, leaveEdge) : sample;
        emitted_ = true;
        lastOut_ = {out[n - 1].x, out[n - 1].y};
    }
    previous_ = sample;
    return n;
}
