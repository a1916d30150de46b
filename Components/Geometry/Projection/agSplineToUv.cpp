/*
 * Maps a 3D curve lying on a surface to a curve in the surface's (u, v) plane. The surface is
 * covered by a grid of cells, one per patch, and the curve is walked through them: crossings with
 * the cell sides bound the pieces, and each piece is fitted in its cell's patch from the (u, v)
 * where the last one ended. Planes with low-degree curves skip this and map control points
 * directly. The cells cache side crossings of one curve, so these must be released with mode 1
 * before the grid serves another; the patches may stay.
 */
#include "Components/Geometry/Projection/agSplineToUv.h"

#include "Components/Geometry/IntersectionCurves/agPatchEdge.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Projection/agPcFit.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agSrfParamDirs.h"
#include "Components/Geometry/Projection/agSrfPointUv.h"
#include "Components/Geometry/Projection/agXccCompute.h"
#include "Components/Geometry/Surfaces/agSolvers.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Kernel/agBox.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// The first tolerance mainly measures distances in space; the second, much tighter, decides
// whether two parameters are equal.
constexpr double kS2uvPtol = 1e-6;
constexpr double kS2uvKtol = 1e-10;
// Bound on the pieces and touches of one walk: far more than any curve on
// a surface of sane size needs, so that a walk that cannot advance stops.
constexpr int kS2uvMaxSteps = 20000;

// Patch bounds of a cell: u0, u1, v0, v1.
bool s2uvBounds(const AG_SRF_CELL* c, double* b) {
    const AG_SNODE* n = c->node;
    if (n == nullptr || n->unext == nullptr || n->vnext == nullptr)
        return false;
    const AG_SNODE* nu = n->unext;
    // Nodes of a repeated knot share the value pointer, so the walk goes on until the pointer
    // changes. Stopping at the direct neighbour could give a patch of zero width.
    while (nu->unext != nullptr && nu->u == n->u)
        nu = nu->unext;
    const AG_SNODE* nv = n->vnext;
    while (nv->vnext != nullptr && nv->v == n->v)
        nv = nv->vnext;
    b[0] = *n->u;
    b[1] = *nu->u;
    b[2] = *n->v;
    b[3] = *nv->v;
    return true;
}

// The lower-left node of the patch holding (u, v); null on failure.
AG_SNODE* s2uvPatchNode(AG_SURFACE* srf, double u, double v) {
    // The search leaves its answer in srf->node. The old value is put back so that callers find
    // the surface's current node unchanged.
    AG_SNODE* keep = srf->node;
    AG_SNODE* found = ag_srf_find_patch(u, v, srf) >= 0 ? srf->node : nullptr;
    srf->node = keep;
    return found;
}

// Span starts along the first row (dir 0) or column (dir 1) from node0:
// the number of steps from node0 to each.
std::vector<int> s2uvSpans(AG_SURFACE* srf, int dir) {
    std::vector<int> out;
    AG_SNODE* n = srf->node0;
    int step = 0;
    const AG_SNODE* end = srf->noden;
    // The last node of the run in that direction: its knot is the domain end.
    double last = dir == 0 ? *end->u : *end->v;
    int guard = 1 << 20;
    while (n != nullptr && guard-- > 0) {
        AG_SNODE* next = dir == 0 ? n->unext : n->vnext;
        if (next == nullptr)
            break;
        const double* k = dir == 0 ? n->u : n->v;
        const double* kn = dir == 0 ? next->u : next->v;
        if (*k >= last)
            break;
        // Only the last node of a run of equal knots starts a span: knots 0, 0, 1, 2, 2 give the
        // steps 1 and 2.
        if (k != kn && *kn > *k)
            out.push_back(step);
        n = next;
        ++step;
    }
    return out;
}

AG_SNODE* s2uvStep(AG_SNODE* n, int su, int sv) {
    for (int i = 0; i < su && n != nullptr; ++i)
        n = n->unext;
    for (int i = 0; i < sv && n != nullptr; ++i)
        n = n->vnext;
    return n;
}

// Point and unit tangent of the curve at t, which is first clamped into the domain. False on a
// failed evaluation or a vanishing derivative, as no direction exists then.
bool s2uvCurveAt(AG_SPLINE* bs, double t, double* P, double* T) {
    double d[2];
    if (ag_spline_domain(bs, d) != 0)
        return false;
    t = std::fmin(std::fmax(t, d[0]), d[1]);
    // At a knot the span to the right is chosen, so the tangent is the one the curve leaves with.
    if (ag_spline_locate_span_right(t, bs) < 0)
        return false;
    double D[3];
    double* out[2] = {P, D};
    if (ag_spline_eval(t, 1, bs, out) < 0)
        return false;
    const double L = ag_v_len(D, 3);
    if (!(L > 0))
        return false;
    for (int k = 0; k < 3; ++k)
        T[k] = D[k] / L;
    return true;
}

// (u, v) of a curve point: the pole service first, else the global search.
bool s2uvPointUv(AG_SURFACE* srf, const double* X, const double* T, double* uv, int* status) {
    double duv[2];
    int st = 0;
    // At a pole many (u, v) pairs name the same point, so the curve's tangent is needed to pick
    // one. Surfaces without poles go straight to the search by distance.
    if (T != nullptr && (srf->poleu != 0 || srf->polev != 0) &&
        ag_srf_pole_dir_uv(srf, X, T, 0, uv, duv, &st) != 0)
        return true;
    if (st != 0) {
        *status = st;
        return false;
    }
    int err = 0;
    if (ag_srf_closest_uv(srf, X, uv, &err) == 0) {
        if (err != 0)
            *status = err;
        return false;
    }
    return true;
}

// The shared side of two neighbouring cells: the direction (0 u, 1 v) and
// its value; false for cells that share no side.
bool s2uvShared(const AG_SRF_CELL* A, const AG_SRF_CELL* B, int* dir, double* value) {
    double a[4], b[4];
    if (!s2uvBounds(A, a) || !s2uvBounds(B, b))
        return false;
    // The value is read from A's bounds: the upper bound if B follows A in that direction, the
    // lower one if B precedes it.
    if (A->unext == B || A->uprev == B) {
        *dir = 0;
        *value = A->unext == B ? a[1] : a[0];
        return true;
    }
    if (A->vnext == B || A->vprev == B) {
        *dir = 1;
        *value = A->vnext == B ? a[3] : a[2];
        return true;
    }
    return false;
}

// Compares knot values rather than node addresses, since different nodes can stand for the same
// corner.
bool s2uvSameCorner(const AG_SNODE* a, const AG_SNODE* b) {
    return a != nullptr && b != nullptr && *a->u == *b->u && *a->v == *b->v;
}

} // namespace

// ---------------------------------------------------------------------------
// The grid

AG_SRF_CELL* ag_srf_cell_grid_new(AG_SURFACE* srf) {
    if (srf == nullptr || srf->id != AG_SURFACE_ID || srf->node0 == nullptr ||
        srf->noden == nullptr || srf->node0->u == srf->noden->u ||
        *srf->node0->u >= *srf->noden->u || *srf->node0->v >= *srf->noden->v)
        return nullptr;
    // The spans are found along the first row and the first column only; their products give the
    // patches.
    const std::vector<int> us = s2uvSpans(srf, 0), vs = s2uvSpans(srf, 1);
    if (us.empty() || vs.empty())
        return nullptr;
    const size_t nu = us.size(), nv = vs.size();
    // Stored row by row in u: with nu = 3, the cell at i = 1, j = 2 has index 7. The array exists
    // only while the links are set.
    std::vector<AG_SRF_CELL*> cells(nu * nv, nullptr);
    for (size_t j = 0; j < nv; ++j)
        for (size_t i = 0; i < nu; ++i) {
            auto* c = static_cast<AG_SRF_CELL*>(ag_alloc(sizeof(AG_SRF_CELL)));
            if (c == nullptr) {
                for (AG_SRF_CELL*& x : cells)
                    if (x != nullptr)
                        ag_dealloc(&x, sizeof(AG_SRF_CELL));
                return nullptr;
            }
            *c = AG_SRF_CELL{};
            c->node = s2uvStep(srf->node0, us[i], vs[j]);
            c->srf = srf;
            cells[j * nu + i] = c;
        }
    for (size_t j = 0; j < nv; ++j)
        for (size_t i = 0; i < nu; ++i) {
            AG_SRF_CELL* c = cells[j * nu + i];
            c->unext = i + 1 < nu ? cells[j * nu + i + 1] : nullptr;
            c->uprev = i > 0 ? cells[j * nu + i - 1] : nullptr;
            c->vnext = j + 1 < nv ? cells[(j + 1) * nu + i] : nullptr;
            c->vprev = j > 0 ? cells[(j - 1) * nu + i] : nullptr;
        }
    // The lower-left cell stands for the whole grid, and the others are reached through its unext
    // and vnext links.
    return cells[0];
}

// Mode 0 releases everything and clears the caller's pointer, mode 1 only the side rings and mode
// 2 only the patches. It must be given the lower-left cell, because the walk follows unext and
// vnext only and would miss cells before its start.
void ag_srf_cell_grid_free(int mode, AG_SRF_CELL** grid) {
    if (grid == nullptr || *grid == nullptr)
        return;
    // Cells are gathered before any is released, since the links for the walk are stored in the
    // cells themselves.
    std::vector<AG_SRF_CELL*> all;
    for (AG_SRF_CELL* row = *grid; row != nullptr; row = row->vnext)
        for (AG_SRF_CELL* c = row; c != nullptr; c = c->unext)
            all.push_back(c);
    for (AG_SRF_CELL* c : all) {
        if (mode == 0 || mode == 1) {
            for (int i = 0; i < 4; ++i) {
                // State 1 marks the cell that owns the ring and state 2 a neighbour that borrows
                // it, so each ring is freed once. Both forget it, which makes the next
                // ag_cell_side_intersect compute it again.
                if (c->side_state[i] == 1 && c->side_ring[i] != nullptr)
                    ag_xpt_ring_free(&c->side_ring[i]);
                c->side_ring[i] = nullptr;
                c->side_state[i] = 0;
            }
        }
        if ((mode == 0 || mode == 2) && c->patch != nullptr)
            ag_srf_free(&c->patch);
    }
    if (mode == 0) {
        for (AG_SRF_CELL* c : all)
            ag_dealloc(&c, sizeof(AG_SRF_CELL));
        *grid = nullptr;
    }
}

// Steps along u until the knots agree and then along v, one cell at a time. Knots are compared
// exactly, so the node must come from the surface the grid was made for. Null when the walk leaves
// the grid.
AG_SRF_CELL* ag_cell_find(AG_SRF_CELL* cell, AG_SNODE* node) {
    if (cell == nullptr || node == nullptr || cell->node == nullptr)
        return nullptr;
    const double u = *node->u, v = *node->v;
    for (int guard = 0; cell != nullptr && guard < (1 << 20); ++guard) {
        const double cu = *cell->node->u, cv = *cell->node->v;
        if (cu == u && cv == v)
            return cell;
        if (cu != u)
            cell = u < cu ? cell->uprev : cell->unext;
        else
            cell = v < cv ? cell->vprev : cell->vnext;
    }
    return nullptr;
}

// Supplies what the cell still lacks: its Bezier patch and the crossings of the curve with its
// four sides. Sides 0 to 3 are v low, u high, v high and u low. Sides already done, here or from a
// neighbour, are skipped, so repeated calls cost little.
void ag_cell_side_intersect(AG_SPLINE* bs, double tol, int* status, AG_SURFACE* srf,
                            AG_SRF_CELL* cell) {
    if (bs == nullptr || srf == nullptr || cell == nullptr || status == nullptr || *status != 0)
        return;
    if (cell->patch == nullptr) {
        AG_SURFACE* B = ag_srf_new_bezier(srf->mu, srf->mv, srf->ratu, srf->ratv, 3);
        if (B == nullptr) {
            *status = -1;
            return;
        }
        // The extraction takes the patch at srf->node, which is therefore pointed at this cell and
        // restored right after.
        AG_SNODE* keep = srf->node;
        srf->node = cell->node;
        int err = 0;
        AG_SURFACE* got = ag_srf_patch_bezier(srf, B, &err);
        srf->node = keep;
        if (got == nullptr || err != 0) {
            ag_srf_free(&B);
            *status = err != 0 ? err : -1;
            return;
        }
        cell->patch = B;
    }
    double b[4];
    if (!s2uvBounds(cell, b)) {
        *status = -1;
        return;
    }
    // The spline is linked to itself so that the curve record on the stack holds just this one
    // spline. Its real neighbours go back at the end of the function, which is why failures inside
    // the loop break instead of returning.
    AG_SPLINE* keepNext = bs->next;
    AG_SPLINE* keepPrev = bs->prev;
    bs->next = bs->prev = bs;
    AG_CURVE crv{};
    crv.id = AG_CURVE_ID;
    crv.dim = bs->dim;
    crv.nbs = 1;
    crv.form = -2;
    crv.bs0 = crv.bs = bs;
    for (int i = 0; i < 4 && *status == 0; ++i) {
        if (cell->side_state[i] != 0)
            continue;
        AG_SPLINE* side = (i == 0 || i == 2)
                              ? ag_srf_side_curve_v(i == 0 ? 0 : 1, cell->patch, nullptr)
                              : ag_srf_side_curve_u(i == 1 ? 1 : 0, cell->patch, nullptr);
        if (side == nullptr) {
            *status = -1;
            break;
        }
        // Every side runs with increasing surface parameter over the patch's
        // own range, so an intersection's t is that surface parameter.
        const double lo = (i == 0 || i == 2) ? b[0] : b[2];
        const double hi = (i == 0 || i == 2) ? b[1] : b[3];
        // The corner where the side must begin, the one with the lower running parameter: (u1, v0)
        // for side 1 and (u0, v1) for side 2. If the far end of the side curve lies nearer to it
        // than the near end, the curve is reversed.
        double expect[3];
        const double cu = (i == 1) ? b[1] : b[0], cv = (i == 2) ? b[3] : b[2];
        double e0[3], e1[3];
        if (ag_spline_end_point(side, 0, e0) >= 0 && ag_spline_end_point(side, 1, e1) >= 0 &&
            ag_srf_eval_point(cu, cv, srf, expect) >= 0 &&
            ag_v_dist2(expect, e1, 3) < ag_v_dist2(expect, e0, 3))
            ag_spline_reverse(side);
        ag_spline_reparam(side, lo, hi);
        AG_CURVE sc{};
        sc.id = AG_CURVE_ID;
        sc.dim = side->dim;
        sc.nbs = 1;
        sc.form = -2;
        sc.bs0 = sc.bs = side;
        side->next = side->prev = side;
        AG_XCC_HEADER* xcc = ag_xcc_new(&crv, &sc, std::fmax(tol, kS2uvPtol), nullptr);
        if (xcc == nullptr) {
            ag_spline_free(&side);
            *status = -1;
            break;
        }
        int st = 0;
        ag_xcc_compute(xcc, &st);
        // The ring is taken out of the record first, so that freeing the record does not take the
        // points along.
        AG_CCXD* ring = xcc->ccxd0;
        xcc->ccxd0 = nullptr;
        ag_xcc_free(&xcc);
        // The curve record lives on the stack, so a box attached to it during the computation has
        // to be released by hand.
        if (sc.box != nullptr)
            ag_box_free(&sc.box, sc.dim);
        ag_spline_free(&side);
        // 1-3 only flag doubtful points of an otherwise usable ring.
        if (st == 4) {
            ag_xpt_ring_free(&ring);
            *status = st;
            break;
        }
        cell->side_ring[i] = ring;
        cell->side_state[i] = 1;
        AG_SRF_CELL* nb = i == 0   ? cell->vprev
                          : i == 1 ? cell->unext
                          : i == 2 ? cell->vnext
                                   : cell->uprev;
        if (nb != nullptr) {
            // A shared side has opposite numbers in the two cells: side 1 of this cell is side (1
            // + 2) % 4 = 3 of the next cell in u. The neighbour gets the same ring, marked as
            // borrowed.
            const int o = (i + 2) % 4;
            nb->side_ring[o] = ring;
            nb->side_state[o] = 2;
        }
    }
    if (crv.box != nullptr)
        ag_box_free(&crv.box, crv.dim);
    bs->next = keepNext;
    bs->prev = keepPrev;
}

// ---------------------------------------------------------------------------
// Crossings and cells

int ag_cell_next_crossing(double t, int mode, double* sideParam, int* side, AG_SRF_CELL* cell,
                          double* curveParam) {
    if (cell == nullptr)
        return 0;
    // Mode 1 looks for the first crossing after t over the four sides; mode 0 only asks whether
    // there is one at t itself. With t = 0.2 and crossings at 0.5 on side 0 and 0.35 on side 1,
    // mode 1 answers side 1 and 0.35. The outputs are written only when the result is 1.
    bool found = false;
    double bestS = 0, bestT = 0;
    int bestSide = -1;
    auto crossing = [](const AG_CCXD* r) { return r->md_A_to_B != 0 && r->md_B_to_A != 0; };
    for (int i = 0; i < 4; ++i) {
        AG_CCXD* head = cell->side_ring[i];
        if (head == nullptr)
            continue;
        AG_CCXD* r = head;
        bool any = false;
        // The ring is ordered by curve parameter, so the first point not before t is where the
        // search on this side begins.
        do {
            if (r->s >= t - kS2uvKtol) {
                any = true;
                break;
            }
            r = r->next;
        } while (r != nullptr && r != head);
        if (!any || r == nullptr)
            continue;
        double bound = t;
        if (std::fabs(r->s - t) <= kS2uvKtol) {
            if (mode == 0) {
                for (AG_CCXD* q = r;;) {
                    if (std::fabs(q->s - t) > kS2uvKtol)
                        break;
                    if (crossing(q)) {
                        *sideParam = q->t;
                        *curveParam = t;
                        *side = i;
                        return 1;
                    }
                    q = q->next;
                    if (q == nullptr || q == head)
                        break;
                }
                continue;
            }
            // Points joined by to and from codes of 0 whose side parameter hardly changes are one
            // place on the side. The bound moves to the last of them, so that the place the curve
            // is leaving is not reported as its next crossing.
            const double t0 = r->t;
            while (r->to == 0 && r->next != nullptr && r->next != head && r->next->from == 0 &&
                   std::fabs(r->next->t - t0) <= kS2uvPtol)
                r = r->next;
            bound = r->s;
        } else if (mode == 0) {
            continue;
        }
        // The first crossing beyond the bound on this side.
        for (AG_CCXD* q = r;;) {
            if (q->s > bound + kS2uvKtol && crossing(q)) {
                // Where the curve starts to run along the side, the crossing that ends the overlap
                // is used instead, so the curve is not cut when it merely joins the side.
                const bool overlapStart = q->parallel != 0 && q->to == 0 && q->next != nullptr &&
                                          q->next != head && crossing(q->next) && q->next->s > q->s;
                if (!overlapStart) {
                    // Crossings on two sides at the same parameter, as at a corner, keep the lower
                    // side number.
                    if (!found || q->s < bestS - kS2uvKtol) {
                        found = true;
                        bestS = q->s;
                        bestT = q->t;
                        bestSide = i;
                    }
                    break;
                }
            }
            q = q->next;
            if (q == nullptr || q == head)
                break;
        }
    }
    if (!found || mode == 0)
        return 0;
    *sideParam = bestT;
    *side = bestSide;
    *curveParam = bestS;
    return 1;
}

// Tells which of two cells the curve runs in just after t. A null cell yields the other one; a
// null result means that neither could be confirmed or that a status was raised.
AG_SRF_CELL* ag_cell_choose(AG_SPLINE* bs, double t, AG_SRF_CELL* A, AG_SRF_CELL* B, double tol,
                            int* tie, int* status, AG_SURFACE* srf) {
    if (A == nullptr)
        return B;
    if (B == nullptr)
        return A;
    ag_cell_side_intersect(bs, tol, status, srf, A);
    ag_cell_side_intersect(bs, tol, status, srf, B);
    if (*status != 0)
        return nullptr;
    double pa = 0, pb = 0, tA = 0, tB = 0;
    int sa = 0, sb = 0;
    const int ha = ag_cell_next_crossing(t, 1, &pa, &sa, A, &tA);
    const int hb = ag_cell_next_crossing(t, 1, &pb, &sb, B, &tB);
    if (ha != 0 && hb == 0)
        return A;
    if (hb != 0 && ha == 0)
        return B;
    // The cell whose side is reached first is taken to be the one the curve is in: with crossings
    // at 0.4 for A and 0.7 for B, A is chosen.
    if (ha != 0 && std::fabs(tA - tB) >= kS2uvKtol)
        return tA < tB ? A : B;
    // Equal crossings, or none for either cell, say nothing. A sample point then decides, halfway
    // to the common crossing or, without one, at the end of the curve, by the patch that holds it.
    double X[3], uv[2] = {0, 0};
    int st = 0;
    if (ha != 0) {
        if (ag_spline_point_at(0.5 * (tA + t), bs, X) < 0)
            return nullptr;
    } else if (ag_spline_end_point(bs, 1, X) < 0) {
        return nullptr;
    }
    uv[0] = 0.5 * (*A->node->u + *B->node->u);
    uv[1] = 0.5 * (*A->node->v + *B->node->v);
    if (ag_analytic_point_uv_global(srf, X, &uv[0], &uv[1], std::fmax(tol, kS2uvPtol), &st) == 0 ||
        st != 0) {
        if (st != 0)
            *status = st;
        return nullptr;
    }
    // A sample lying on the shared side means that the curve runs along that side and belongs to
    // both cells. The tie is reported, while the patch search below still names one of them.
    int dir = 0;
    double value = 0;
    if (ha != 0 && tie != nullptr && s2uvShared(A, B, &dir, &value) &&
        std::fabs(uv[dir] - value) <= kS2uvKtol)
        *tie = 1;
    AG_SNODE* n = s2uvPatchNode(srf, uv[0], uv[1]);
    if (s2uvSameCorner(n, A->node))
        return A;
    if (s2uvSameCorner(n, B->node))
        return B;
    return nullptr;
}

// Decides into which cell the curve goes on from (u, v) at parameter t, from its position in the
// cell and its direction in (u, v). The same cell is a valid answer. ambiguous is set where the
// grid alone cannot tell, above all at the edge of the domain, and ag_cell_next then tries the
// other side of a seam.
AG_SRF_CELL* ag_cell_exit(AG_SURFACE* srf, AG_SPLINE* bs, double tol, double t, double u, double v,
                          int* ambiguous, int* status, AG_SRF_CELL* cell) {
    if (srf == nullptr || bs == nullptr || cell == nullptr)
        return nullptr;
    double b[4];
    if (!s2uvBounds(cell, b))
        return nullptr;
    const double u0 = b[0], u1 = b[1], v0 = b[2], v1 = b[3];
    double C00[3], C10[3], C01[3], C11[3];
    if (ag_srf_eval_point(u0, v0, srf, C00) < 0 || ag_srf_eval_point(u1, v0, srf, C10) < 0 ||
        ag_srf_eval_point(u0, v1, srf, C01) < 0 || ag_srf_eval_point(u1, v1, srf, C11) < 0)
        return nullptr;
    double d[2];
    if (ag_spline_domain(bs, d) != 0)
        return nullptr;
    t = std::fmin(std::fmax(t, d[0]), d[1]);
    // At the end knot of a span the next span (past zero-length ones) gives
    // the tangent the curve leaves with.
    if (ag_spline_locate_span_right(t, bs) < 0)
        return nullptr;
    double X[3], T[3];
    {
        double D[3];
        double* out[2] = {X, D};
        if (ag_spline_eval(t, 1, bs, out) < 0)
            return nullptr;
        const double L = ag_v_len(D, 3);
        if (!(L > 0))
            return nullptr;
        for (int k = 0; k < 3; ++k)
            T[k] = D[k] / L;
    }
    double duv[2];
    int st = 0;
    if (ag_srf_dir_uv_guarded(srf, T, u, v, duv, &st) == 0)
        return nullptr;
    // cu and cv say where the point lies: -2 on the low side, 2 on the high side, 0 on neither.
    // Closeness in space to a corner counts as well as closeness in the parameters.
    auto nearPt = [&](const double* C) { return ag_v_dist(X, C, 3) < kS2uvPtol; };
    int cu = 0, cv = 0;
    if (std::fabs(u - u0) < kS2uvPtol || nearPt(C00) || nearPt(C01))
        cu = -2;
    else if (std::fabs(u - u1) < kS2uvPtol || nearPt(C10) || nearPt(C11))
        cu = 2;
    if (std::fabs(v - v0) < kS2uvPtol || nearPt(C00) || nearPt(C10))
        cv = -2;
    else if (std::fabs(v - v1) < kS2uvPtol || nearPt(C11) || nearPt(C01))
        cv = 2;
    bool check = true;
    // A point on no side is assigned to one it nearly touches, within a tenth of the cell's width,
    // and to the nearer one if two qualify. In a unit cell the point (0.05, 0.97) gets the upper v
    // side, as 0.03 is less than 0.05.
    if (cu == 0 && cv == 0) {
        double dv = 1e300, du = 1e300;
        if (std::fabs(v - v0) < 0.1 * std::fabs(v1 - v0)) {
            cv = -2;
            dv = std::fabs(v - v0);
        } else if (std::fabs(v - v1) < 0.1 * std::fabs(v1 - v0)) {
            cv = 2;
            dv = std::fabs(v - v1);
        }
        if (std::fabs(u - u0) < 0.1 * std::fabs(u1 - u0)) {
            cu = -2;
            du = std::fabs(u - u0);
        } else if (std::fabs(u - u1) < 0.1 * std::fabs(u1 - u0)) {
            cu = 2;
            du = std::fabs(u - u1);
        }
        if (cu != 0 && cv != 0) {
            if (du < dv)
                cv = 0;
            else
                cu = 0;
        }
        check = cu != 0 || cv != 0;
    }
    // A tangent with a large part along the surface normal means that the curve is not running on
    // the surface here, so its (u, v) direction would be no guide.
    if (check && (cu != 0 || cv != 0)) {
        double P[3], N[3];
        if (ag_srf_point_normal(u, v, srf, 1, P, N) < 0)
            return nullptr;
        if (std::fabs(ag_v_dot(N, T, 3)) > 0.1)
            return nullptr;
    }
    const int su = std::fabs(duv[0]) < kS2uvKtol ? 0 : (duv[0] > 0 ? 1 : -1);
    const int sv = std::fabs(duv[1]) < kS2uvKtol ? 0 : (duv[1] > 0 ? 1 : -1);
    // Position and direction combine into one number per parameter. On the high side, 2 + 1
    // becomes 2 and the curve leaves; 2 + 0 becomes 1 and it runs along the side, undecided; 2 - 1
    // becomes 0 and it turns inward. Away from the sides, 1 becomes 0 and it stays.
    auto towardZero = [](int x) { return x > 0 ? x - 1 : (x < 0 ? x + 1 : 0); };
    const int X_ = towardZero(cu + su), W = towardZero(cv + sv);
    AG_SRF_CELL* Nu = X_ > 0 ? cell->unext : X_ < 0 ? cell->uprev : nullptr;
    AG_SRF_CELL* Nv = W > 0 ? cell->vnext : W < 0 ? cell->vprev : nullptr;
    auto diagOf = [&](AG_SRF_CELL* un, int w) -> AG_SRF_CELL* {
        if (un == nullptr)
            return nullptr;
        return w > 0 ? un->vnext : un->vprev;
    };
    auto diagOfV = [&](AG_SRF_CELL* vn, int x) -> AG_SRF_CELL* {
        if (vn == nullptr)
            return nullptr;
        return x > 0 ? vn->unext : vn->uprev;
    };
    int tie = 0;
    auto choose = [&](AG_SRF_CELL* A, AG_SRF_CELL* B) {
        tie = 0;
        return ag_cell_choose(bs, t, A, B, tol, &tie, status, srf);
    };
    AG_SRF_CELL* result = cell;
    const int ax = std::abs(X_), aw = std::abs(W);
    if (ax == 0 && aw == 0) {
        return cell;
    } else if (ax == 0 && aw == 2) {
        // A missing neighbour is the edge of the grid, which may be a seam, so the cell is
        // returned with the ambiguous mark.
        if (Nv == nullptr) {
            *ambiguous = 1;
            return cell;
        }
        result = Nv;
    } else if (ax == 2 && aw == 0) {
        if (Nu == nullptr) {
            *ambiguous = 1;
            return cell;
        }
        result = Nu;
    } else if (ax == 2 && aw == 2) {
        if (Nu == nullptr || Nv == nullptr) {
            *ambiguous = 1;
            result = Nu != nullptr ? Nu : Nv;
            return result != nullptr ? result : cell;
        }
        // Leaving through both sides at once is passing a corner, which leads to the diagonal
        // cell.
        result = diagOf(Nu, W);
        if (result == nullptr)
            result = cell;
    } else if (ax == 0 && aw == 1) {
        if (Nv == nullptr)
            return cell;
        result = choose(cell, Nv);
        if (result == cell && tie != 0) {
            *ambiguous = 1;
            return cell;
        }
    } else if (ax == 1 && aw == 0) {
        if (Nu == nullptr)
            return cell;
        result = choose(cell, Nu);
        if (result == cell && tie != 0) {
            *ambiguous = 1;
            return cell;
        }
    } else if (ax == 2 && aw == 1) {
        // The curve surely leaves in u but runs along a v side, so the choice lies between the u
        // neighbour and the cell diagonal to this one. The diagonal is reached through whichever
        // neighbour exists.
        AG_SRF_CELL* diag = Nu != nullptr ? diagOf(Nu, W) : diagOfV(Nv, X_);
        if (Nu == nullptr) {
            *ambiguous = 1;
            result = choose(cell, diag);
        } else if (diag == nullptr) {
            result = Nu;
        } else {
            result = choose(Nu, diag);
        }
    } else if (ax == 1 && aw == 2) {
        AG_SRF_CELL* diag = Nv != nullptr ? diagOfV(Nv, X_) : diagOf(Nu, W);
        if (Nv == nullptr) {
            *ambiguous = 1;
            result = choose(cell, diag);
        } else if (diag == nullptr) {
            result = Nv;
        } else {
            result = choose(Nv, diag);
        }
    } else {
        *ambiguous = 1;
        return cell;
    }
    if (*status != 0)
        return nullptr;
    if (result == nullptr) {
        *ambiguous = 1;
        return cell;
    }
    // A change of cell is checked once more against staying, using the curve's own crossings.
    // Without a clear win for the new cell the old one is kept and marked ambiguous.
    if (result != cell) {
        tie = 0;
        AG_SRF_CELL* confirm = ag_cell_choose(bs, t, result, cell, tol, &tie, status, srf);
        if (*status != 0)
            return nullptr;
        if (confirm == nullptr || tie != 0 || confirm == cell) {
            *ambiguous = 1;
            return cell;
        }
    }
    return result;
}

// Adds seams to ag_cell_exit. If its answer is null or ambiguous, the same point is tried under
// its parameters from the opposite end of the domain. u and v change only when such a trial
// succeeds, and the walk then continues from there.
AG_SRF_CELL* ag_cell_next(AG_SPLINE* bs, double tol, double t, double* u, double* v,
                          AG_SRF_CELL* cell, int* status, AG_SURFACE* srf) {
    int amb = 0;
    AG_SRF_CELL* first = ag_cell_exit(srf, bs, tol, t, *u, *v, &amb, status, cell);
    if (*status != 0)
        return nullptr;
    if (first != nullptr && amb == 0)
        return first;
    double d[4];
    if (ag_domain(srf, d) != 0)
        return first;
    // The domain array is ordered u0, v0, u1, v1, unlike the cell bounds. With u from 0 to 1 and a
    // curve leaving upward at u = 1, the alternative is u = 0, where the same direction leads into
    // the first column of cells.
    double altU = *u, altV = *v;
    bool hasU = false, hasV = false;
    if (srf->formu >= 1) {
        if (std::fabs(*u - d[0]) <= kS2uvKtol) {
            altU = d[2];
            hasU = true;
        } else if (std::fabs(*u - d[2]) <= kS2uvKtol) {
            altU = d[0];
            hasU = true;
        }
    }
    if (srf->formv >= 1) {
        if (std::fabs(*v - d[1]) <= kS2uvKtol) {
            altV = d[3];
            hasV = true;
        } else if (std::fabs(*v - d[3]) <= kS2uvKtol) {
            altV = d[1];
            hasV = true;
        }
    }
    // One parameter is switched at a time before both; the last trial is for a point on the seams
    // of both directions.
    const double trials[3][2] = {{altU, *v}, {*u, altV}, {altU, altV}};
    const bool usable[3] = {hasU, hasV, hasU && hasV};
    for (int k = 0; k < 3; ++k) {
        if (!usable[k])
            continue;
        AG_SNODE* n = s2uvPatchNode(srf, trials[k][0], trials[k][1]);
        AG_SRF_CELL* c = ag_cell_find(cell, n);
        if (c == nullptr)
            continue;
        int a = 0;
        AG_SRF_CELL* r = ag_cell_exit(srf, bs, tol, t, trials[k][0], trials[k][1], &a, status, c);
        if (*status != 0)
            return nullptr;
        if (r != nullptr && a == 0) {
            *u = trials[k][0];
            *v = trials[k][1];
            return r;
        }
    }
    // No trial was clear, so the first answer stands, which may be the old cell or null.
    return first;
}

// ---------------------------------------------------------------------------
// The planar shortcut

int ag_plane_frame_set(AG_PLANE_FRAME* f, AG_SURFACE* srf) {
    double d[4];
    if (f == nullptr || srf == nullptr || ag_domain(srf, d) != 0 || !(d[2] > d[0]) ||
        !(d[3] > d[1]))
        return -1;
    double P10[3], P01[3];
    if (ag_srf_eval_point(d[0], d[1], srf, f->P00) < 0 ||
        ag_srf_eval_point(d[2], d[1], srf, P10) < 0 || ag_srf_eval_point(d[0], d[3], srf, P01) < 0)
        return -1;
    f->srf = srf;
    f->u0 = d[0];
    f->v0 = d[1];
    // The derivatives are differences between corners divided by the parameter range: corners 6
    // apart over a u range of 2 give a Su of length 3. This describes the whole plane only if its
    // parameters run evenly. Parallel or vanishing directions give -1.
    for (int k = 0; k < 3; ++k) {
        f->Su[k] = (P10[k] - f->P00[k]) / (d[2] - d[0]);
        f->Sv[k] = (P01[k] - f->P00[k]) / (d[3] - d[1]);
    }
    double c[3];
    ag_v_cross(f->Su, f->Sv, c);
    return ag_v_len(c, 3) > 0 ? 0 : -1;
}

int ag_plane_point_to_uv(AG_PLANE_FRAME* f, const double* P, double* uv, int* status) {
    double D[3];
    ag_v_sub(P, f->P00, D, 3);
    // These are the normal equations of the least squares problem D = x*Su + y*Sv, so a part of D
    // at right angles to the plane has no effect. With Su = (3, 0, 0), Sv at right angles to it
    // and D = (1.5, 0, 0), 9x = 4.5 gives x = 0.5.
    const double a = ag_v_dot(f->Su, f->Su, 3), b = ag_v_dot(f->Su, f->Sv, 3),
                 c = ag_v_dot(f->Sv, f->Sv, 3);
    double xy[2];
    if (ag_solve2x2(xy, a, b, ag_v_dot(D, f->Su, 3), b, c, ag_v_dot(D, f->Sv, 3)) == 0) {
        ag_status(6095, 1, 904, 2, status);
        // Makes sure that a failure never leaves the status at 0.
        if (status != nullptr && *status == 0)
            *status = 6095;
        return -1;
    }
    uv[0] = f->u0 + xy[0];
    uv[1] = f->v0 + xy[1];
    return 0;
}

// The map from plane to (u, v) is affine, and an affine map of a spline is the spline of its
// mapped control points. Knots and weights are therefore kept, and only the coordinates change.
AG_SPLINE* ag_plane_spline_to_uv(AG_SPLINE* bs, AG_PLANE_FRAME* f, int* status) {
    if (bs == nullptr || f == nullptr || bs->dim != 3)
        return nullptr;
    AG_SPLINE* out = ag_spline_copy(bs, nullptr, nullptr);
    if (out == nullptr)
        return nullptr;
    ag_spline_drop_coordinate(out, 2);
    // A negative rat means that the coordinates are stored multiplied by the weight. They are
    // divided before the mapping and multiplied again after it: (4, 0, 0) with weight 2 is mapped
    // as the point (2, 0, 0). Skipping this would scale the offset to P00 wrongly.
    const bool homogeneous = bs->rat < 0;
    AG_CNODE* src = bs->node0;
    AG_CNODE* dst = out->node0;
    for (int i = 0; i < bs->n + bs->m && src != nullptr && dst != nullptr;
         ++i, src = src->next, dst = dst->next) {
        if (src->Pw == nullptr || dst->Pw == nullptr)
            break;
        double P[3];
        const double w = bs->rat != 0 ? src->Pw[3] : 1;
        for (int k = 0; k < 3; ++k)
            P[k] = homogeneous && w != 0 ? src->Pw[k] / w : src->Pw[k];
        double uv[2];
        if (ag_plane_point_to_uv(f, P, uv, status) != 0) {
            ag_spline_free(&out);
            return nullptr;
        }
        dst->Pw[0] = homogeneous ? uv[0] * w : uv[0];
        dst->Pw[1] = homogeneous ? uv[1] * w : uv[1];
        // With two coordinates left, the weight moves from index 3 to index 2.
        if (bs->rat != 0)
            dst->Pw[2] = w;
    }
    // A box copied along would still describe the 3D points.
    if (out->box != nullptr)
        ag_box_free(&out->box, 2);
    out->form = -2;
    return out;
}

// ---------------------------------------------------------------------------
// The walk

namespace {

// Takes each spline out of the ring before freeing it. A lone spline, linked to itself or to
// nothing, ends the loop.
void s2uvFreeRing(AG_SPLINE* ring) {
    while (ring != nullptr) {
        AG_SPLINE* x = ring;
        if (x->next == x || x->next == nullptr) {
            ring = nullptr;
        } else {
            ring = x->next;
            x->prev->next = x->next;
            x->next->prev = x->prev;
        }
        x->next = x->prev = nullptr;
        ag_spline_free(&x);
    }
}

// The points into which whole sides of the domain collapse (poles).
std::vector<std::array<double, 3>> s2uvPolePoints(AG_SURFACE* srf) {
    std::vector<std::array<double, 3>> out;
    double d[4];
    if (srf->poleu == 0 && srf->polev == 0)
        return out;
    if (ag_domain(srf, d) != 0)
        return out;
    // Sides: v = v0, u = u1, v = v1, u = u0.
    for (int side = 0; side < 4; ++side) {
        std::array<double, 3> P[3];
        bool ok = true;
        // Three samples are needed: on a closed surface the two ends of a side coincide without a
        // pole, and only the middle point tells the cases apart.
        for (int k = 0; k < 3 && ok; ++k) {
            const double f = 0.5 * k;
            const double u = side == 1 ? d[2] : side == 3 ? d[0] : d[0] + f * (d[2] - d[0]);
            const double v = side == 0 ? d[1] : side == 2 ? d[3] : d[1] + f * (d[3] - d[1]);
            ok = ag_srf_eval_point(u, v, srf, P[k].data()) >= 0;
        }
        if (!ok || ag_v_dist(P[0].data(), P[1].data(), 3) > kS2uvPtol * 1e-3 ||
            ag_v_dist(P[0].data(), P[2].data(), 3) > kS2uvPtol * 1e-3)
            continue;
        bool seen = false;
        for (const auto& q : out)
            seen = seen || ag_v_dist(q.data(), P[1].data(), 3) <= kS2uvPtol;
        if (!seen)
            out.push_back(P[1]);
    }
    return out;
}

// The walk over [t0, t1] of the curve: the pieces' ring in *out (null when
// nothing was made); false on failure, with nothing left behind.
bool s2uvWalkRange(AG_SPLINE* bs, AG_SURFACE* srf, AG_SRF_CELL* grid, double a, double b,
                   double t0, double t1, AG_SPLINE** out, int* status) {
    *out = nullptr;
    // Walks with t as the end of the part already fitted, uv as its parameters and cell as the
    // current patch. Each pass picks the cell, finds how far the curve stays in it, fits that
    // piece and moves t there.
    double X0[3], T0[3], uv[2] = {0, 0};
    if (!s2uvCurveAt(bs, t0, X0, T0))
        return false;
    for (int k = 0; k < 3; ++k)
        if (!std::isfinite(X0[k]))
            return false;
    if (!s2uvPointUv(srf, X0, T0, uv, status))
        return false;
    // The (u, v) found is evaluated again and compared with the curve point, because a closest
    // point exists even for a curve that starts off the surface.
    double S0[3];
    if (ag_srf_eval_point(uv[0], uv[1], srf, S0) < 0 || ag_v_dist(S0, X0, 3) > kS2uvPtol + a)
        return false;
    AG_SRF_CELL* cell = ag_cell_find(grid, s2uvPatchNode(srf, uv[0], uv[1]));
    if (cell == nullptr)
        return false;
    ag_cell_side_intersect(bs, a, status, srf, cell);
    if (*status != 0)
        return false;
    AG_SPLINE* ring = nullptr;
    auto freeRing = [&]() {
        s2uvFreeRing(ring);
        ring = nullptr;
    };
    double t = t0;
    bool first = true;
    bool stop = false;
    int steps = 0;
    while (t < t1 && !stop) {
        if (++steps > kS2uvMaxSteps) {
            stop = true;
            break;
        }
        // Across a seam this also switches uv to the other end of the domain, so the next piece
        // starts with parameters that suit its cell.
        cell = ag_cell_next(bs, a, t, &uv[0], &uv[1], cell, status, srf);
        if (*status != 0) {
            freeRing();
            return false;
        }
        if (cell == nullptr) {
            stop = true;
            break;
        }
        ag_cell_side_intersect(bs, a, status, srf, cell);
        if (*status != 0) {
            freeRing();
            return false;
        }
        // F becomes the end of the piece. J is where the search for it resumes: a crossing that
        // leads back into the same cell is only a touch, and the piece runs on past it.
        double J = t, F = t1;
        for (int touches = 0; touches < kS2uvMaxSteps; ++touches) {
            double sp = 0, cp = 0;
            int side = 0;
            F = ag_cell_next_crossing(J, 1, &sp, &side, cell, &cp) != 0 ? cp : t1;
            if (std::fabs(F - t1) < kS2uvKtol || F >= t1) {
                F = t1;
                break;
            }
            double XF[3], TF[3], q[2] = {uv[0], uv[1]};
            if (!s2uvCurveAt(bs, F, XF, TF))
                break;
            // The crossing is found from inside the current patch first, so
            // that a point on a seam keeps this side's parameters.
            double cb[4];
            bool local = false;
            if (s2uvBounds(cell, cb)) {
                const double lo[2] = {cb[0], cb[2]}, hi[2] = {cb[1], cb[3]};
                q[0] = std::fmin(std::fmax(q[0], cb[0]), cb[1]);
                q[1] = std::fmin(std::fmax(q[1], cb[2]), cb[3]);
                double Q[3];
                local = ag_srf_project_in_box(srf, XF, &q[0], &q[1], lo, hi, Q, kS2uvPtol) != 0 &&
                        ag_v_dist(Q, XF, 3) <= kS2uvPtol + a;
            }
            if (!local && !s2uvPointUv(srf, XF, TF, q, status)) {
                if (*status != 0) {
                    freeRing();
                    return false;
                }
                break;
            }
            double q2[2] = {q[0], q[1]};
            AG_SRF_CELL* nc = ag_cell_next(bs, a, F, &q2[0], &q2[1], cell, status, srf);
            if (*status != 0) {
                freeRing();
                return false;
            }
            // Both conditions are needed. On a closed surface one cell wide, crossing the seam
            // leads to the same cell with other parameters, and the piece has to end there all the
            // same.
            if (nc == cell && std::fabs(q2[0] - q[0]) <= kS2uvKtol &&
                std::fabs(q2[1] - q[1]) <= kS2uvKtol) {
                J = F;
                continue;
            }
            break;
        }
        // Without progress in t the loop would fit empty pieces until the step limit.
        if (!(F > t)) {
            stop = true;
            break;
        }
        AG_SPLINE* piece = ag_spline_extract(t, F, bs);
        if (piece == nullptr) {
            stop = true;
            break;
        }
        AG_SPLINE* fitted = nullptr;
        // The first piece gets no start parameters; later ones are given the end of the piece
        // before, so that consecutive pieces meet in (u, v) unless a seam lies between them.
        const int r = ag_spline_to_pcurve(cell->patch, piece, t, first ? nullptr : uv, nullptr, F,
                                          nullptr, nullptr, b, 8, &fitted);
        ag_spline_free(&piece);
        if (r != 0 || fitted == nullptr) {
            if (fitted != nullptr)
                ag_spline_free(&fitted);
            freeRing();
            *status = -1;
            return false;
        }
        // New pieces go in front of the head, which is the end of the ring, so the ring keeps the
        // order of the curve.
        if (ring == nullptr) {
            ring = fitted;
            fitted->next = fitted->prev = fitted;
        } else {
            fitted->prev = ring->prev;
            fitted->next = ring;
            ring->prev->next = fitted;
            ring->prev = fitted;
        }
        t = F;
        first = false;
        // The fitter only compares (u, v) with (u, v); a curve that has left
        // the surface still gets a curve in the patch, so the piece's end
        // must land on the curve's point.
        double e[2], XE[3], SE[3];
        if (ag_spline_end_point(fitted, 1, e) < 0 || ag_spline_point_at(F, bs, XE) < 0 ||
            ag_srf_eval_point(e[0], e[1], srf, SE) < 0 ||
            ag_v_dist(XE, SE, 3) > kS2uvPtol + a + b) {
            stop = true;
            break;
        }
        uv[0] = e[0];
        uv[1] = e[1];
    }
    // Giving up this way does not raise the status, so the false result is the only sign of it.
    if (stop) {
        freeRing();
        return false;
    }
    *out = ring;
    return true;
}


} // namespace

// result is -1 on failure, 0 when the plane shortcut was used or the curve has no length, and 1
// when the walk made the pieces. A null return with 0 thus differs from a failure.
AG_SPLINE* ag_spline_to_uv_walk(AG_SPLINE* bs, AG_SURFACE* srf, AG_SRF_CELL* grid, double a,
                                double b, int* result, int* status) {
    int dummy = 0;
    if (result == nullptr)
        result = &dummy;
    *result = -1;
    if (bs == nullptr || srf == nullptr || grid == nullptr || status == nullptr || bs->dim != 3 ||
        srf->dim != 3 || !(a >= 0) || !(b > 0))
        return nullptr;
    double dom[2];
    if (ag_spline_domain(bs, dom) != 0 || !std::isfinite(dom[0]) || !std::isfinite(dom[1]))
        return nullptr;
    const double t0 = dom[0], t1 = dom[1];
    if (t1 <= t0) {
        *result = 0;
        return nullptr;
    }
    // Analytic type 1 is the plane, which needs neither cells nor fitting.
    if (bs->m <= 2 && ag_srf_analytic_type(srf) == 1) {
        AG_PLANE_FRAME f{};
        if (ag_plane_frame_set(&f, srf) != 0) {
            ag_status(6095, 1, 904, 2, status);
            if (*status == 0)
                *status = 6095;
            return nullptr;
        }
        AG_SPLINE* out = ag_plane_spline_to_uv(bs, &f, status);
        *result = out != nullptr ? 0 : -1;
        return out;
    }
    // A pole is one point for a whole side of the domain: a curve through it
    // leaves with another (u, v) than it arrived with, and no side ring
    // records the passage. The curve is walked in parts split at each
    // pole it passes, each part ending or starting at the pole.
    std::vector<double> cuts = {t0};
    for (const std::array<double, 3>& pole : s2uvPolePoints(srf)) {
        double tp = 0, Q[3];
        int flag = 0;
        if (ag_spline_closest_param(bs, pole.data(), &tp, &flag) < 0 ||
            ag_spline_point_at(tp, bs, Q) < 0 || ag_v_dist(Q, pole.data(), 3) > kS2uvPtol + a)
            continue;
        // A pole at an end of the curve needs no cut, as a part begins or ends there anyway. With
        // a domain of 0 to 1 and a pole met at 0.4, the cuts are 0, 0.4 and 1, and two parts are
        // walked.
        const double margin = 1e-9 * (t1 - t0);
        if (tp > t0 + margin && tp < t1 - margin)
            cuts.push_back(tp);
    }
    std::sort(cuts.begin() + 1, cuts.end());
    cuts.push_back(t1);
    AG_SPLINE* ring = nullptr;
    for (size_t k = 0; k + 1 < cuts.size(); ++k) {
        // Two poles met at the same parameter would give an empty part.
        if (!(cuts[k + 1] > cuts[k]))
            continue;
        AG_SPLINE* part = nullptr;
        // One failed part discards the parts already made, so the caller gets the whole curve or
        // nothing.
        if (!s2uvWalkRange(bs, srf, grid, a, b, cuts[k], cuts[k + 1], &part, status)) {
            s2uvFreeRing(part);
            s2uvFreeRing(ring);
            *result = -1;
            return nullptr;
        }
        agring::splice(&ring, part);
    }
    if (ring == nullptr) {
        *result = 0;
        return nullptr;
    }
    *result = 1;
    return ag_spline_ring_merge(ring);
}

// Builds a grid for a single curve and releases it again. To map several curves on one surface, a
// caller can keep one grid, use ag_spline_to_uv_walk and clear the side rings between curves.
AG_SPLINE* ag_spline_to_uv(AG_SPLINE* bs, AG_SURFACE* srf, double a, double b, int* status) {
    if (status == nullptr)
        return nullptr;
    AG_SRF_CELL* grid = ag_srf_cell_grid_new(srf);
    if (grid == nullptr)
        return nullptr;
    int result = -1;
    AG_SPLINE* out = ag_spline_to_uv_walk(bs, srf, grid, a, b, &result, status);
    ag_srf_cell_grid_free(0, &grid);
    // A raised status outweighs a result. The splines are unlinked one by one before they are
    // freed; a spline that is its own neighbour is the last.
    if (*status != 0 && out != nullptr) {
        AG_SPLINE* x = out;
        while (x != nullptr) {
            AG_SPLINE* next = x->next != x ? x->next : nullptr;
            if (next != nullptr) {
                x->prev->next = x->next;
                x->next->prev = x->prev;
            }
            x->next = x->prev = nullptr;
            ag_spline_free(&x);
            x = next;
        }
        return nullptr;
    }
    return *status == 0 ? out : nullptr;
}

// Fits the whole curve in one piece against the given record, with no cells, seams or poles
// considered. result is 1 on success and -1 otherwise, and a partly made spline is freed.
AG_SPLINE* ag_spline_to_uv_fit(AG_SPLINE* bs, void** record, double tol, int* result) {
    int dummy = 0;
    if (result == nullptr)
        result = &dummy;
    *result = -1;
    double d[2];
    if (bs == nullptr || record == nullptr || *record == nullptr || ag_spline_domain(bs, d) != 0)
        return nullptr;
    AG_SPLINE* out = nullptr;
    if (ag_spline_to_pcurve(*record, bs, d[0], nullptr, nullptr, d[1], nullptr, nullptr, tol, 8,
                            &out) != 0 ||
        out == nullptr) {
        if (out != nullptr)
            ag_spline_free(&out);
        return nullptr;
    }
    *result = 1;
    return out;
}
