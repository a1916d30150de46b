/*
 * Builds small faces and face pairs for the face/face edge tests and turns the resulting curves
 * and rings into plain vectors. A Pair starts with an empty point ring; each add projects the
 * point onto both surfaces through ffxTestUv and links a record into that ring. imageSamples runs
 * a parameter curve through samples and then through the surface, so its points can be compared
 * with those of a 3-D curve.
 */
#include "Components/Geometry/IntersectionCurves/tests/agFfxTestSupport.h"

#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <cmath>
#include <limits>

namespace agffxtest {

AG_SURFACE* plane(V3 O, V3 A, V3 B, std::array<double, 4> rect) {
    return ag_srf_plane_rect(O.data(), A.data(), B.data(), rect.data());
}

AG_FACE* face(AG_SURFACE* srf, int flipnorm, bool natural) {
    AG_BOUNDARY* b = natural ? ag_srf_rect_boundary(srf, 1) : nullptr;
    return ag_face_new(nullptr, nullptr, nullptr, srf, flipnorm, 0, b);
}

Pair::Pair(AG_FACE* a, AG_FACE* b) {
    pair = ag_ffx_pair_new(nullptr, a, b, nullptr);
}

Pair::~Pair() {
    // The node holds the only pointers to the faces, so they are read out before it is freed. The
    // two faces must differ, since each is freed here.
    void* a = pair->keyA;
    void* b = pair->keyB;
    ag_pair_map_node_free(&pair);
    ag_free(&a);
    ag_free(&b);
}

static void ffxTestUv(AG_FACE* f, const double* P, double* uv) {
    int err = 0;
    auto* srf = static_cast<AG_SURFACE*>(f->srf);
    // A failed projection sets both values to NaN, so a later comparison with them fails instead
    // of passing on stale numbers.
    if (ag_analytic_point_uv_global(srf, P, &uv[0], &uv[1], 1e-9, &err) == 0 || err != 0)
        uv[0] = uv[1] = std::numeric_limits<double>::quiet_NaN();
}

AG_FFX_BPOINT* Pair::add(V3 P, V3 dir, int sense, int id, int tangency) {
    double uvA[2], uvB[2];
    ffxTestUv(A(), P.data(), uvA);
    ffxTestUv(B(), P.data(), uvB);
    AG_FFX_BPOINT* r =
        ag_ffx_point_new(pair->records, id, 0, P.data(), dir.data(), sense, tangency, uvA, uvB,
                         nullptr, nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, 0);
    // Only the first point becomes the head; later ones join its ring.
    if (pair->records == nullptr)
        pair->records = r;
    return r;
}

std::vector<V3> samples(void* curve, int n, int dim) {
    std::vector<V3> out;
    double dom[2] = {};
    ag_curve_domain(static_cast<AG_CURVE*>(curve), dom);
    for (int i = 0; i <= n; ++i) {
        V3 P{};
        // Multiplying before dividing keeps the step in doubles: domain [0, 2] with n = 4 gives
        // 0.5 at i = 1. n must be positive.
        ag_eval_point(dom[0] + (dom[1] - dom[0]) * i / n, curve, P.data());
        if (dim == 2)
            P[2] = 0;
        out.push_back(P);
    }
    return out;
}

std::vector<V3> imageSamples(AG_SURFACE* srf, void* pcurve, int n) {
    std::vector<V3> out;
    for (const V3& uv : samples(pcurve, n, 2)) {
        V3 P{};
        ag_srf_eval_point(uv[0], uv[1], srf, P.data());
        out.push_back(P);
    }
    return out;
}

std::vector<AG_TEDL*> ring(AG_TEDL* head) {
    std::vector<AG_TEDL*> out;
    // A null head gives an empty list, and a chain that ends in null stops as well as a closed
    // ring.
    for (AG_TEDL* d = head; d != nullptr;) {
        out.push_back(d);
        d = d->next;
        if (d == head)
            break;
    }
    return out;
}

double lineDist(V3 P, V3 Q, V3 d) {
    // |r x d|: no cancellation for points on the line.
    const V3 r{P[0] - Q[0], P[1] - Q[1], P[2] - Q[2]};
    // With r = (3, 4, 0) and d = (1, 0, 0), c is (0, 0, -4) and the distance 4; a d of another
    // length would scale it.
    const V3 c{r[1] * d[2] - r[2] * d[1], r[2] * d[0] - r[0] * d[2], r[0] * d[1] - r[1] * d[0]};
    return std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]);
}

} // namespace agffxtest
