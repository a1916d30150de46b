/*
 * Gathers the curve ends that meet at one vertex and moves them onto a single point. The fan is
 * first rewound to its start, then collected into a fixed array, measured and averaged; the last
 * loop alone writes to curves and tolerances, which is why an earlier -1 leaves the model as it
 * was. Throughout the walk a flag records whether the current edge touches the vertex with its
 * start or its end. Twins share one 3-D curve, so a pair takes one entry in the array.
 */
#include "Components/Geometry/Projection/agTedgeVertexHeal.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Kernel/agSurface.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int kHealMaxFan = 64;
constexpr double kHealEps = 2.220446049250313e-16;

struct HealEntry {
    AG_TEDGE* te;
    int side; ///< 0 the edge's start, 1 its end
    double P[3];
    double tol;
};

// An edge with neither, such as one collapsed to a point, has no 3-D end to move, and the ring
// walks step over it.
bool healLinked(const AG_TEDGE* e) {
    return e->twin != nullptr || e->edge != nullptr;
}

// The 3-D curve carrying the edge (its own or its twin's) and the side of
// that curve at the edge's given side.
AG_CURVE* healCurve(AG_TEDGE* te, int side, int* curveSide, AG_TEDGE** holder) {
    // The side is turned by te's own revedge even when the twin holds the curve. Example: revedge
    // 1 and side 0, the edge's start, give curve side 1, the curve's end.
    AG_TEDGE* h = te->edge != nullptr ? te : te->twin;
    if (h == nullptr || h->edge == nullptr)
        return nullptr;
    *holder = h;
    *curveSide = te->revedge != 0 ? 1 - side : side;
    return static_cast<AG_CURVE*>(h->edge);
}

void healSetEnd(AG_CURVE* c, int side, const double* V) {
    AG_SPLINE* first = c->bs0;
    AG_SPLINE* last = first->prev != nullptr ? first->prev : first;
    double* ends[2] = {first->node0 != nullptr ? first->node0->Pw : nullptr,
                       ag_spline_last_point(last)};
    AG_SPLINE* owners[2] = {first, last};
    // This has to be read before an end moves, since moving one end alone would open a closed
    // curve; for a closed curve both ends are set.
    const bool closed = ag_curve_form(c) > 0;
    for (int s = 0; s < 2; ++s) {
        if (s != side && !closed)
            continue;
        double* Pw = ends[s];
        if (Pw == nullptr)
            continue;
        // With rat below 0 the coordinates are stored multiplied by the weight. Example: V = (2,
        // 4, 6) with weight 0.5 is written as (1, 2, 3).
        const double w = owners[s]->rat < 0 ? Pw[c->dim] : 1;
        for (int k = 0; k < 3 && k < c->dim; ++k)
            Pw[k] = V[k] * w;
    }
    // Boxes and forms worked out from the old control points no longer hold once an end has moved.
    for (AG_SPLINE* s : owners) {
        if (s->box != nullptr)
            ag_box_free(&s->box, s->dim);
        s->form = -2;
    }
    if (c->box != nullptr)
        ag_box_free(&c->box, c->dim);
    c->form = -2;
}

// Raises the edge's tolerances when its parameter curve no longer reaches
// the vertex within them.
void healTolerance(AG_TEDGE* te, int side, const double* V) {
    if (te == nullptr || te->pedge == nullptr || te->owner == nullptr ||
        te->owner->owner == nullptr || te->owner->owner->srf == nullptr)
        return;
    auto* srf = static_cast<AG_SURFACE*>(te->owner->owner->srf);
    double uv[2], Q[3];
    if (ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), side, uv) < 0 ||
        ag_srf_eval_point(uv[0], uv[1], srf, Q) < 0)
        return;
    const double t = ag_v_dist(Q, V, 3);
    const double w = te->e_tol + te->pe_tol;
    const bool over = w > kHealEps ? t > w * (1 - kHealEps) : !ag_v_eq_rel(Q, V, 3);
    if (!over)
        return;
    // The two tolerances together must span the gap t. Example: both 1e-5 and t = 4e-5 raise each
    // to 2.1e-5, in sum 4.2e-5. When e_tol is the larger it is raised to cover the gap alone and
    // pe_tol stays.
    if (te->e_tol <= te->pe_tol) {
        te->e_tol = std::max(te->e_tol, std::max(1e-6, 0.525 * t));
        te->pe_tol = std::max(te->pe_tol, te->e_tol);
    } else {
        te->e_tol = std::max(1e-6, 1.0625 * t);
    }
}

} // namespace

AG_TEDGE* ag_tedge_next_linked(AG_TEDGE* e) {
    if (e == nullptr)
        return nullptr;
    AG_TEDGE* p = e->next;
    // The link test comes before the test for e, so e itself is returned when it is the sole
    // linked edge of its ring. The bound ends the walk on a ring that does not close.
    for (int g = 0; p != nullptr && g < (1 << 20); ++g, p = p->next) {
        if (healLinked(p))
            return p;
        if (p == e)
            return nullptr;
    }
    return nullptr;
}

AG_TEDGE* ag_tedge_prev_linked(AG_TEDGE* e) {
    if (e == nullptr)
        return nullptr;
    AG_TEDGE* p = e->prev;
    for (int g = 0; p != nullptr && g < (1 << 20); ++g, p = p->prev) {
        if (healLinked(p))
            return p;
        if (p == e)
            return nullptr;
    }
    return nullptr;
}

int ag_tedge_vertex_heal(AG_TEDGE* e, int where) {
    if (e == nullptr)
        return -1;
    // The end of e is the start of the next linked edge, so both cases become the same walk.
    if (where > 0)
        e = ag_tedge_next_linked(e);
    if (e == nullptr)
        return -1;
    // 1. The start of the fan: walk back through the twins to an edge
    // without one (or all the way round).
    AG_TEDGE* p = e;
    // d is 1 while the current edge touches the vertex with its start and 0 while it does so with
    // its end. Twins with different revedge run opposite ways, so the start of one is the end of
    // the other and d stays; equal revedge flips it.
    int d = 1;
    for (int g = 0; p->twin != nullptr; ++g) {
        AG_TEDGE* q = p->twin;
        // The links must be mutual and exactly one of the pair must hold the 3-D curve.
        if (g > kHealMaxFan || q->twin != p || (p->edge != nullptr) == (q->edge != nullptr))
            return -1;
        if ((p->revedge != 0) == (q->revedge != 0))
            d = 1 - d;
        p = d == 1 ? ag_tedge_next_linked(q) : ag_tedge_prev_linked(q);
        if (p == nullptr)
            return -1;
        if (p == e)
            break;
    }
    // 2. Collect the fan.
    HealEntry fan[kHealMaxFan];
    int count = 0;
    AG_TEDGE* q = p;
    for (;;) {
        if (count >= kHealMaxFan)
            return -1;
        fan[count++] = HealEntry{q, 1 - d, {0, 0, 0}, 0};
        AG_TEDGE* r = d == 1 ? ag_tedge_prev_linked(q) : ag_tedge_next_linked(q);
        if (r == nullptr)
            return -1;
        q = r->twin;
        // An edge without a twin closes an open fan. It has not been stored through a twin, so it
        // gets its own entry, at the side opposite to that of the edge just before it.
        if (q == nullptr) {
            if (count >= kHealMaxFan - 1)
                return -1;
            fan[count++] = HealEntry{r, d, {0, 0, 0}, 0};
            break;
        }
        if (q->twin != r)
            return -1;
        if ((r->revedge != 0) == (q->revedge != 0))
            d = 1 - d;
        if (q == p)
            break;
    }
    if (count < 2)
        return -1;
    // 3. Points and tolerances.
    for (int i = 0; i < count; ++i) {
        HealEntry& x = fan[i];
        int cs = 0;
        AG_TEDGE* holder = nullptr;
        AG_CURVE* c = healCurve(x.te, x.side, &cs, &holder);
        if (c == nullptr || ag_curve_end_point(c, cs, x.P) < 0)
            return -1;
        x.tol = x.te->twin != nullptr ? std::min(x.te->e_tol, x.te->twin->e_tol) : x.te->e_tol;
    }
    // 4. The vertex point.
    double V[3] = {0, 0, 0};
    int zeros = 0;
    bool zerosAgree = true;
    double tmin = 1e300, tmax = 0;
    for (int i = 0; i < count; ++i) {
        tmin = std::min(tmin, fan[i].tol);
        tmax = std::max(tmax, fan[i].tol);
        // A zero tolerance marks an exact end: if such ends agree, the vertex is their point and
        // the others are not averaged in.
        if (fan[i].tol == 0) {
            if (zeros == 0)
                ag_v_copy(fan[i].P, V, 3);
            else if (!ag_v_eq_rel(V, fan[i].P, 3))
                zerosAgree = false;
            ++zeros;
        }
    }
    if (zeros == 0 || !zerosAgree) {
        // Ends with a tolerance up to m weigh 1, looser ones m / tol. Example: tolerances 1e-5 and
        // 1e-3 give m = 1e-5 and weights 1 and 0.01. The floor of 1e-6 keeps m positive when exact
        // ends disagree.
        const double m = std::max({tmin, 0.001 * tmax, 1e-6});
        double sw = 0;
        V[0] = V[1] = V[2] = 0;
        for (int i = 0; i < count; ++i) {
            const double w = fan[i].tol <= m ? 1 : m / fan[i].tol;
            for (int k = 0; k < 3; ++k)
                V[k] += w * fan[i].P[k];
            sw += w;
        }
        for (double& v : V)
            v /= sw;
    }
    // 5. Every end onto the vertex; 6. tolerances.
    for (int i = 0; i < count; ++i) {
        HealEntry& x = fan[i];
        int cs = 0;
        AG_TEDGE* holder = nullptr;
        // The curve is looked up again because an earlier entry may have replaced it, for instance
        // when both ends of one edge lie in this fan.
        AG_CURVE* c = healCurve(x.te, x.side, &cs, &holder);
        if (c != nullptr && ag_v_dist(x.P, V, 3) > 0) {
            double dom[2], t = 0;
            if (ag_curve_domain(c, dom) == 0) {
                t = cs == 0 ? dom[0] : dom[1];
                // A projection strictly inside the domain means the curve runs past the vertex.
                // The surplus is cut off first, as moving the end alone would fold the curve back;
                // the kept piece then gets the old domain again so that parameters keep their
                // range.
                if (ag_crv_project_point(c, V, 8, &t) >= 0 && t > dom[0] + 1e-10 &&
                    t < dom[1] - 1e-10) {
                    AG_CURVE* kept =
                        cs == 0 ? ag_curve_extract(c, t, dom[1]) : ag_curve_extract(c, dom[0], t);
                    if (kept != nullptr && kept != c) {
                        ag_curve_reparam(kept, dom[0], dom[1]);
                        holder->edge = kept;
                        ag_free(&c);
                        c = kept;
                    }
                }
            }
            healSetEnd(c, cs, V);
        }
        healTolerance(x.te, x.side, V);
        if (x.te->twin != nullptr) {
            const int ts = (x.te->revedge != 0) != (x.te->twin->revedge != 0) ? 1 - x.side : x.side;
            healTolerance(x.te->twin, ts, V);
        }
    }
    return count;
}
