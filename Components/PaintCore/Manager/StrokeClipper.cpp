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

StrokeSample StrokeClipper::cut(const StrokeSample& s, const Cut& c) const {
    const StrokeSample& p = previous_;
    const double a[2] = {p.x, p.y}, b[2] = {s.x, s.y};
    const int other = 1 - c.axis;
    // The crossing of the edge is computed from the end nearer to it: the
    // ends may lie 1e38 apart, and measured from the far end the fraction
    // of the way that matters would be lost in rounding.
    const bool fromP = std::fabs(c.edge - a[c.axis]) <= std::fabs(c.edge - b[c.axis]);
    const double* near = fromP ? a : b;
    const double* far = fromP ? b : a;
    const double span = far[c.axis] - near[c.axis];
    const double f = span != 0 ? (c.edge - near[c.axis]) / span : 0;
    double point[2];
    point[c.axis] = c.edge;
    point[other] = near[other] + (far[other] - near[other]) * f;
    // The values along the segment, from the previous sample.
    const double t = fromP ? f : 1 - f;
    auto mix = [t](double from, double to) { return from + (to - from) * t; };
    StrokeSample out;
    // On the rectangle, which rounding may leave by a hair.
    out.x = float(std::fmin(std::fmax(point[0], x0_), x1_));
    out.y = float(std::fmin(std::fmax(point[1], y0_), y1_));
    out.radius = float(mix(p.radius, s.radius));
    out.opacity = float(mix(p.opacity, s.opacity));
    out.aspect = float(mix(p.aspect, s.aspect));
    out.rotation = float(mix(p.rotation, s.rotation));
    return out;
}

bool StrokeClipper::firstCut(double fx, double fy, double tx, double ty, Cut& c) const {
    // Liang and Barsky's clipping of the segment from (fx, fy) to (tx, ty):
    // the part kept is [enter, leave] in the segment's parameter; the edge
    // that sets enter is where the segment first meets the rectangle.
    const double dx = tx - fx, dy = ty - fy;
    double enter = 0, leave = 1;
    c.axis = -1;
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
                c.axis = axis;
                c.edge = edge;
            }
        } else {
            if (r < enter)
                return false;
            if (r < leave)
                leave = r;
        }
        return true;
    };
    return clip(-dx, fx - x0_, 0, x0_) && clip(dx, x1_ - fx, 0, x1_) &&
           clip(-dy, fy - y0_, 1, y0_) && clip(dy, y1_ - fy, 1, y1_);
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

bool StrokeClipper::hasPosition(const StrokeSample& sample) {
    return std::isfinite(sample.x) && std::isfinite(sample.y);
}

bool StrokeClipper::lastOutput(float* x, float* y) const {
    if (!everEmitted_)
        return false;
    *x = float(lastOut_.x);
    *y = float(lastOut_.y);
    return true;
}

int StrokeClipper::add(const StrokeSample& sample, StrokeSample out[kMaxOut]) {
    if (!hasPosition(sample))
        return 0;
    if (!havePrevious_) {
        havePrevious_ = true;
        previous_ = sample;
        if (!inside(sample))
            return 0;
        out[0] = sample;
        emitted_ = everEmitted_ = true;
        lastOut_ = {sample.x, sample.y};
        return 1;
    }

    // Where the segment enters the rectangle is found from the previous
    // sample's side and where it leaves from the new sample's side, so
    // that each cut is measured from the end nearer to it.
    const bool fromInside = inside(previous_), toInside = inside(sample);
    Cut entry, exit;
    const bool crosses = (fromInside && toInside) ||
                         (firstCut(previous_.x, previous_.y, sample.x, sample.y, entry) &&
                          firstCut(sample.x, sample.y, previous_.x, previous_.y, exit) &&
                          (fromInside || entry.axis >= 0) && (toInside || exit.axis >= 0));
    int n = 0;
    if (crosses) {
        if (!fromInside) {
            const StrokeSample in = cut(sample, entry);
            if (emitted_) {
                // Round the outside from where the path left to where it
                // comes back.
                Point corners[4];
                const int k = cornersBetween(lastOut_, {in.x, in.y}, corners);
                for (int i = 0; i < k; ++i) {
                    out[n] = in;
                    out[n].x = float(corners[i].x);
                    out[n].y = float(corners[i].y);
                    ++n;
                }
            }
            out[n++] = in;
        } else if (!emitted_) {
            out[n++] = previous_;
        }
        out[n++] = toInside ? sample : cut(sample, exit);
        emitted_ = everEmitted_ = true;
        lastOut_ = {out[n - 1].x, out[n - 1].y};
    }
    previous_ = sample;
    return n;
}
