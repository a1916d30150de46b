#pragma once

#include "Components/Geometry/IntersectionCurves/agFfxLines.h"

#include <array>
#include <vector>

/// Small face pairs for the face/face edge tests: planar and cylindrical
/// faces, boundary points placed by hand with their (u, v) found by the
/// surfaces' closed forms, and sampling of the edges that come out.

namespace agffxtest {

using V3 = std::array<double, 3>;

/// O + u A + v B over rect {u0, v0, u1, v1}.
AG_SURFACE* plane(V3 O, V3 A, V3 B, std::array<double, 4> rect);
/// A face on the surface: its natural boundary when natural, else none.
AG_FACE* face(AG_SURFACE* srf, int flipnorm, bool natural);

/// A face pair owning its two faces and its ring of boundary points.
struct Pair {
    AG_FFX_PAIR* pair = nullptr;
    Pair(AG_FACE* a, AG_FACE* b);
    Pair(const Pair&) = delete;
    Pair& operator=(const Pair&) = delete;
    ~Pair();
    AG_FACE* A() const { return static_cast<AG_FACE*>(pair->keyA); }
    AG_FACE* B() const { return static_cast<AG_FACE*>(pair->keyB); }
    /// Appends a boundary point; (u, v) on both surfaces from the closed
    /// forms (NaN when the point is off a surface).
    AG_FFX_BPOINT* add(V3 P, V3 dir, int sense, int id, int tangency = 0);
};

/// Points of a curve at n + 1 equal parameter steps over its domain.
std::vector<V3> samples(void* curve, int n, int dim);
/// Points of the surface at the (u, v) samples of a parameter curve.
std::vector<V3> imageSamples(AG_SURFACE* srf, void* pcurve, int n);
/// Records of a ring from its head.
std::vector<AG_TEDL*> ring(AG_TEDL* head);
/// Distance from P to the line through Q along the unit d.
double lineDist(V3 P, V3 Q, V3 d);

} // namespace agffxtest
