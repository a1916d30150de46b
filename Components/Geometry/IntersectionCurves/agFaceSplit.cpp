#include "Components/Geometry/IntersectionCurves/agFaceSplit.h"

#include "Components/Geometry/IntersectionCurves/agBxing.h"
#include "Components/Geometry/IntersectionCurves/agFaceSplitHelpers.h"
#include "Components/Geometry/IntersectionCurves/agFaceTedls.h"
#include "Components/Geometry/IntersectionCurves/agSrfConstruct.h"
#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agBoundary.h"
#include "Components/Geometry/Projection/agMonoPedges.h"
#include "Components/Geometry/Projection/agUvParity.h"
#include "Components/Geometry/Surfaces/agEdgeContinuity.h"
#include "Components/Geometry/Surfaces/agFaceImprint.h"
#include "Components/Geometry/Surfaces/agFaceSurgery.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

constexpr double kFaceSplitCos5 = 0.99619469809174555; // cos 5 degrees

std::vector<AG_TEDL*> fsplitRecords(AG_TEDL* ring) {
    return agring::members(ring, 1u << 20);
}

// A copy of the trimming edge's curves as a new lone trimming edge.
AG_TEDGE* fsplitCopyEdge(AG_TEDGE* te) {
    AG_CURVE* e = te->edge != nullptr ? ag_curve_copy(static_cast<AG_CURVE*>(te->edge), nullptr)
                                      : nullptr;
    AG_CURVE* p = ag_curve_copy(static_cast<AG_CURVE*>(te->pedge), nullptr);
    AG_TEDGE* t = ag_tedge_new(nullptr, nullptr, nullptr, e, te->e_tol, 0, -1, 0, p, te->pe_tol,
                               nullptr);
    if (t != nullptr)
        t->next = t->prev = t;
    return t;
}

// 1 when the new edge's parameter curve maps onto its 3-D curve on the
// surface (nine samples within the larger of tol and the edge's and point
// tolerances); 0 for an edge lying off the surface.
int fsplitEdgeOnSurface(AG_TEDGE* te, AG_SURFACE* srf, double tol) {
    auto* pc = static_cast<AG_CURVE*>(te->pedge);
    auto* c3 = static_cast<AG_CURVE*>(te->edge);
    if (c3 == nullptr)
        return 1;
    double d[2];
    if (srf == nullptr || pc == nullptr || ag_curve_domain(pc, d) != 0)
        return 0;
    const double limit = 10 * std::max({tol, te->e_tol, ag_tol_point});
    for (int i = 0; i <= 8; ++i) {
        double uv[2], S[3], C[3];
        if (ag_eval_point(d[0] + (d[1] - d[0]) * i / 8, pc, uv) < 0)
            return 0;
        double* out[1] = {S};
        if (ag_srf_eval_any(uv[0], uv[1], srf, 1, 0, out) < 0)
            return 0;
        double t = 0;
        int flag = 0;
        ag_curve_closest_param(c3, S, &t, &flag);
        if (!std::isfinite(t) || ag_eval_point(t, c3, C) < 0 || !(ag_v_dist(S, C, 3) <= limit))
            return 0;
    }
    return 1;
}

// An end inside a side without a 3-D edge (a collapsed side: every point
// of it is the pole) cannot be placed by its 3-D point; that side is cut
// at the end's (u, v). 1 cut, 0 no such side under the end (or the end is
// at its vertex already), -1 the cut failed.
int fsplitCutCollapsedSide(AG_FACE* face, AG_TEDGE* fresh, int end) {
    double U[2];
    if (face->ob == nullptr ||
        ag_curve_end_point(static_cast<AG_CURVE*>(fresh->pedge), end, U) < 0)
        return 0;
    for (AG_BOUNDARY* b : agring::members(face->ob, 1u << 16)) {
        for (AG_TEDGE* te : agring::members(b->te0, 1u << 20)) {
            auto* pc = static_cast<AG_CURVE*>(te->pedge);
            double d[2], Q[2], p = 0;
            int flag = 0;
            if (te != fresh && te->edge == nullptr && (te->twin == nullptr || te->twin == te) &&
                pc != nullptr && ag_curve_domain(pc, d) == 0 &&
                ag_curve_closest_param(pc, U, &p, &flag) >= 0 && std::isfinite(p) &&
                ag_eval_point(p, pc, Q) >= 0 && ag_v_dist(Q, U, 2) <= ag_tol_point) {
                if (p <= d[0] + ag_tol_param || p >= d[1] - ag_tol_param)
                    return 0;
                // The side is cut on a copy, so that a failure leaves it whole.
                AG_CURVE* rest = ag_curve_copy(pc, nullptr);
                auto* first = rest != nullptr ? static_cast<AG_CURVE*>(ag_split(rest, p)) : nullptr;
                if (first == nullptr || first == rest) {
                    if (rest != nullptr)
                        ag_free(&rest);
                    return -1;
                }
                ag_curve_snap_end(first, 1, 0, U);
                ag_curve_snap_end(rest, 0, 0, U);
                AG_TEDGE* n = ag_tedge_new(nullptr, te, te->owner, nullptr, te->e_tol, te->revedge,
                                           te->gcon, te->mono, rest, te->pe_tol, nullptr);
                if (n == nullptr) {
                    ag_free(&first);
                    ag_free(&rest);
                    return -1;
                }
                te->pedge = first;
                ag_free(&pc);
                ag_box_reset(b);
                return 1;
            }
        }
    }
    return 0;
}

// Cuts the face's trimming edge under the new edge's end (end 0 or 1) so
// that a vertex lies there; an end already at a vertex cuts nothing.
// 0 done or nothing to cut, else the cut's status.
int fsplitCutAtEnd(AG_FACE* face, AG_TEDGE* fresh, int end) {
    if (const int c = fsplitCutCollapsedSide(face, fresh, end); c != 0)
        return c < 0 ? 1 : 0;
    double X[3];
    auto* c3 = static_cast<AG_CURVE*>(fresh->edge);
    if (c3 == nullptr || ag_curve_end_point(c3, end, X) < 0)
        return 0;
    AG_TEDGE* at = nullptr;
    double s = 0;
    int err = 0;
    if (ag_face_point_on_edge(X, face, &at, &s, &err) == 0 || at == nullptr)
        return 0;
    int st = 0;
    ag_tedge_cut_at(s, at, X, &st);
    return st;
}

// The chain's tedges all belong to it; its last tedge.
AG_TEDGE* fsplitChainLast(AG_BOUNDARY* chain) {
    return chain->te0 != nullptr && chain->te0->prev != nullptr ? chain->te0->prev : chain->te0;
}

// An open new edge (a chord between edge ends, a chord joining two loops,
// a slit hanging from the boundary, or a free arc inside) is spliced into
// the receiving face. The number of faces split off, -1 on a failure
// (*error set).
int fsplitInsertOpen(AG_FACE* target, AG_TEDL* r, int trim, int* error, AG_TEDGE** held) {
    // Ends on the boundary, recorded or not (a (u, v) curve may end
    // exactly on a side), get a vertex.
    for (int end = 0; end < 2; ++end) {
        if (const int st = fsplitCutAtEnd(target, r->te, end); st != 0) {
            *error = st;
            return -1;
        }
    }
    AG_TEDGE* t = fsplitCopyEdge(r->te);
    if (t == nullptr) {
        *error = 1;
        return -1;
    }
    int monoStatus = 0;
    ag_te_pedges_mono(t, t, static_cast<AG_SURFACE*>(target->srf), &monoStatus);
    if (monoStatus != 0) {
        ag_free(&t);
        *error = monoStatus;
        return -1;
    }
    AG_BOUNDARY* u = ag_boundary_new(nullptr, nullptr, nullptr, -1, t);
    if (u == nullptr) {
        ag_free(&t);
        *error = 1;
        return -1;
    }
    AG_BOUNDARY* B = ag_boundary_reversed_copy(u);
    if (B == nullptr) {
        ag_free(&u);
        *error = 1;
        return -1;
    }
    *held = u->te0;
    AG_TEDGE* C = ag_face_tedge_at_point(0, target, u->te0, 0);
    AG_TEDGE* D = ag_face_tedge_at_point(0, target, fsplitChainLast(u), 1);
    int made = 0;
    bool keptB = false, failed = false;
    if (C != nullptr && D != nullptr && C->owner == D->owner) {
        int st = 0;
        made = ag_face_split_by_chains(0, u, B, C, D, trim != 0 ? 1 : 0, &st);
        if (made == 0) {
            *error = st != 0 ? st : 1;
            failed = true;
        }
    } else if (C != nullptr && D != nullptr) {
        ag_boundaries_merge_by_chains(u, B, C, D);
    } else if (C != nullptr || D != nullptr) {
        // A slit: the chain goes in and comes back along its reverse.
        AG_TEDGE* V = C != nullptr ? ag_face_tedge_at_point(1, target, u->te0, 0)
                                   : ag_face_tedge_at_point(1, target, B->te0, 0);
        if (V == nullptr) {
            ag_face_add_inner_loop(target, B, u);
            keptB = true;
        } else if (C != nullptr) {
            ag_boundary_insert_chains(u, B, V);
        } else {
            ag_boundary_insert_chains(B, u, V);
        }
    } else {
        ag_face_add_inner_loop(target, B, u);
        keptB = true;
    }
    // Chains given away are empty; an unused pair still holds its edges.
    ag_free(&u);
    if (!keptB)
        ag_free(&B);
    ag_box_reset(target);
    return failed ? -1 : made;
}

// A closed new edge inside the face: its loop u (an outer loop when it
// runs counter-clockwise, else a hole) and u's reverse split the face. The
// hole stays with the receiving face; the outer one bounds a new face
// after it. 1 (one face split off), 0 for a loop enclosing no area, -1 on
// a failure (*error set).
int fsplitInsertLoop(AG_FACE* target, AG_TEDL* r, int trim, int* error, AG_TEDGE** held) {
    AG_TEDGE* t = fsplitCopyEdge(r->te);
    if (t == nullptr) {
        *error = 1;
        return -1;
    }
    // Parameter curves split into monotone pieces, as the inside tests of
    // trimmed faces expect.
    int monoStatus = 0;
    ag_te_pedges_mono(t, t, static_cast<AG_SURFACE*>(target->srf), &monoStatus);
    if (monoStatus != 0) {
        ag_free(&t);
        *error = monoStatus;
        return -1;
    }
    AG_BOUNDARY* u = ag_boundary_new(nullptr, nullptr, nullptr, 1, t);
    if (u == nullptr) {
        ag_free(&t);
        *error = 1;
        return -1;
    }
    // A loop whose lobes cancel (no area as a whole) is typed by the way
    // its lowest lobe runs; one that nothing types is not inserted.
    const int type = ag_boundary_classify(u);
    if (type < 0) {
        ag_free(&u);
        return 0;
    }
    u->btype = type;
    AG_BOUNDARY* B = ag_boundary_reversed_copy(u);
    if (B == nullptr) {
        ag_free(&u);
        *error = 1;
        return -1;
    }
    *held = u->te0;
    AG_BOUNDARY* hole = u->btype == 1 ? u : B;
    AG_BOUNDARY* outer = hole == u ? B : u;
    int st = 0;
    if (ag_face_split_by_loop(target, hole, outer, trim != 0 ? 1 : 0, &st) == 0) {
        *error = st != 0 ? st : 1;
        return -1;
    }
    ag_box_reset(target);
    return 1;
}

// The receiving face keeps the side of the new edge that its own
// direction leaves on the left: when a face split off now holds the edge,
// the two exchange their geometry.
void fsplitKeepNewEdge(AG_FACE* target, int made, AG_TEDGE* held) {
    if (held == nullptr || held->owner == nullptr)
        return;
    AG_FACE* f = target->next;
    for (int i = 0; i < made && f != nullptr && f != target; ++i, f = f->next)
        if (held->owner->owner == f) {
            ag_faces_swap_geometry(target, f);
            return;
        }
}

// On a surface with a pole, a side of the first loop that has neither a
// twin nor a 3-D edge and whose parameter curve is one straight segment (a
// collapsed side) gets the coordinate it runs along as its parameter, so
// that a point on it is found by its (u, v) alone.
void fsplitPoleKnots(AG_FACE* face) {
    auto* srf = static_cast<AG_SURFACE*>(face->srf);
    if (srf == nullptr || (srf->poleu == 0 && srf->polev == 0) || face->ob == nullptr)
        return;
    for (AG_TEDGE* te : agring::members(face->ob->te0, 1u << 20)) {
        auto* pc = static_cast<AG_CURVE*>(te->pedge);
        AG_SPLINE* bs = pc != nullptr && pc->nbs == 1 ? pc->bs0 : nullptr;
        double S[2], E[2];
        if ((te->twin == nullptr || te->twin == te) && te->edge == nullptr && bs != nullptr &&
            bs->m == 1 && bs->n == 1 && bs->rat == 0 && bs->dim == 2 && bs->node0 != nullptr &&
            bs->noden != nullptr && bs->node0 != bs->noden && bs->node0->t != nullptr &&
            bs->noden->t != nullptr && ag_curve_end_point(pc, 0, S) >= 0 &&
            ag_curve_end_point(pc, 1, E) >= 0) {
            const int c = std::fabs(E[0] - S[0]) > std::fabs(E[1] - S[1]) ? 0 : 1;
            const double lo = std::min(S[c], E[c]), hi = std::max(S[c], E[c]);
            if (hi > lo) {
                *bs->node0->t = lo;
                *bs->noden->t = hi;
                ag_box_reset(bs);
                ag_box_reset(pc);
            }
        }
    }
}

// 1 when every control point, weight and knot of the curve is finite (a
// null curve counts as finite).
bool fsplitCurveFinite(AG_CURVE* c) {
    if (c == nullptr)
        return true;
    AG_SPLINE* bs = c->bs0;
    for (int i = 0; bs != nullptr && i < c->nbs; ++i, bs = bs->next) {
        const int n = bs->dim + (bs->rat != 0 ? 1 : 0);
        AG_CNODE* nd = bs->node0;
        for (int k = 0; nd != nullptr && k < (1 << 24); ++k) {
            if (nd->t != nullptr && !std::isfinite(*nd->t))
                return false;
            if (nd->Pw != nullptr)
                for (int j = 0; j < n; ++j)
                    if (!std::isfinite(nd->Pw[j]))
                        return false;
            if (nd == bs->noden)
                break;
            nd = nd->next;
        }
    }
    return true;
}

// Polyline of a new edge's parameter curve (fine enough to tell crossing
// edges apart from edges that merely meet at their ends).
std::vector<std::array<double, 2>> fsplitPolyline(AG_TEDGE* te) {
    std::vector<std::array<double, 2>> pts;
    auto* pc = static_cast<AG_CURVE*>(te->pedge);
    double d[2];
    if (pc == nullptr || ag_curve_domain(pc, d) != 0)
        return pts;
    const int n = 64 * std::max(1, std::min(pc->nbs, 64));
    for (int i = 0; i <= n; ++i) {
        double q[2];
        if (ag_eval_point(d[0] + (d[1] - d[0]) * i / n, pc, q) >= 0)
            pts.push_back({q[0], q[1]});
    }
    return pts;
}

double fsplitOrient(const std::array<double, 2>& a, const std::array<double, 2>& b,
                    const std::array<double, 2>& c) {
    return (b[0] - a[0]) * (c[1] - a[1]) - (b[1] - a[1]) * (c[0] - a[0]);
}

bool fsplitOnSegment(const std::array<double, 2>& a, const std::array<double, 2>& b,
                     const std::array<double, 2>& p) {
    return p[0] >= std::min(a[0], b[0]) && p[0] <= std::max(a[0], b[0]) &&
           p[1] >= std::min(a[1], b[1]) && p[1] <= std::max(a[1], b[1]);
}

// 1 when two segments cross or touch away from the given end points
// (where new edges may meet).
bool fsplitSegmentsCross(const std::array<double, 2>& a, const std::array<double, 2>& b,
                         const std::array<double, 2>& c, const std::array<double, 2>& d,
                         const std::vector<std::array<double, 2>>& ends, double near) {
    const double o1 = fsplitOrient(a, b, c), o2 = fsplitOrient(a, b, d);
    const double o3 = fsplitOrient(c, d, a), o4 = fsplitOrient(c, d, b);
    std::array<double, 2> hits[4];
    int n = 0;
    if (((o1 > 0 && o2 < 0) || (o1 < 0 && o2 > 0)) && ((o3 > 0 && o4 < 0) || (o3 < 0 && o4 > 0))) {
        const double t = o3 / (o3 - o4);
        hits[n++] = {a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1])};
    } else {
        // Touching: an end of one segment lies on the other.
        if (o1 == 0 && fsplitOnSegment(a, b, c))
            hits[n++] = c;
        if (o2 == 0 && fsplitOnSegment(a, b, d))
            hits[n++] = d;
        if (o3 == 0 && fsplitOnSegment(c, d, a))
            hits[n++] = a;
        if (o4 == 0 && fsplitOnSegment(c, d, b))
            hits[n++] = b;
    }
    for (int i = 0; i < n; ++i) {
        bool atEnd = false;
        for (const auto& e : ends)
            if (std::hypot(hits[i][0] - e[0], hits[i][1] - e[1]) <= near)
                atEnd = true;
        if (!atEnd)
            return true;
    }
    return false;
}

// 1 when the new edges of the records cross themselves or one another
// inside the face's parameter plane: they cannot bound regions, and
// inserting them would leave loops that cross.
bool fsplitEdgesCross(const std::vector<AG_TEDL*>& recs) {
    std::vector<std::vector<std::array<double, 2>>> lines;
    std::vector<std::array<double, 2>> ends;
    for (AG_TEDL* r : recs) {
        if (r->te == nullptr || r->te->pedge == nullptr)
            continue;
        lines.push_back(fsplitPolyline(r->te));
        if (!lines.back().empty()) {
            ends.push_back(lines.back().front());
            ends.push_back(lines.back().back());
        }
    }
    const double near = 1e3 * ag_tol_point;
    for (size_t i = 0; i < lines.size(); ++i)
        for (size_t j = i; j < lines.size(); ++j)
            for (size_t a = 0; a + 1 < lines[i].size(); ++a)
                for (size_t b = i == j ? a + 2 : 0; b + 1 < lines[j].size(); ++b)
                    if (fsplitSegmentsCross(lines[i][a], lines[i][a + 1], lines[j][b],
                                            lines[j][b + 1], ends, near))
                        return true;
    return false;
}

} // namespace

int ag_crv_first_corner(AG_FACE* face, AG_CURVE* pcurve, AG_CURVE* curve, double* t) {
    AG_CURVE* c = curve != nullptr ? curve : pcurve;
    auto* srf = face != nullptr ? static_cast<AG_SURFACE*>(face->srf) : nullptr;
    if (c == nullptr || t == nullptr || c->bs0 == nullptr)
        return 0;
    double d[2];
    if (ag_curve_domain(c, d) != 0)
        return 0;
    AG_SPLINE* bs = c->bs0;
    for (int i = 0; i < c->nbs && bs != nullptr; ++i, bs = bs->next) {
        for (AG_CNODE* n = bs->node0; n != nullptr; n = n->next) {
            if (n->t != nullptr && *n->t > d[0] + ag_tol_param && *n->t < d[1] - ag_tol_param) {
                const int ok = curve != nullptr
                                   ? ag_curve_tangent_continuous(kFaceSplitCos5, *n->t, srf, curve,
                                                                 nullptr)
                                   : ag_curve_tangent_continuous(kFaceSplitCos5, *n->t, srf,
                                                                 nullptr, pcurve);
                if (ok == 0) {
                    *t = *n->t;
                    return 1;
                }
            }
            if (n == bs->noden)
                break;
        }
    }
    return 0;
}

void ag_crv_split_corners_tedls(AG_FACE* face, AG_CURVE* pcurve, AG_CURVE* curve, double tol,
                                int keep3d, AG_TEDL** ring, int* error) {
    if (ring == nullptr || (pcurve == nullptr && curve == nullptr))
        return;
    AG_CURVE* P = pcurve != nullptr ? ag_curve_copy(pcurve, nullptr) : nullptr;
    AG_CURVE* C = curve != nullptr ? ag_curve_copy(curve, nullptr) : nullptr;
    for (int guard = 0; guard < 10000; ++guard) {
        double t = 0;
        if (ag_crv_first_corner(face, P, C, &t) == 0) {
            int st = 0;
            agring::splice(ring, ag_face_xcurve_tedls(face, P, C, tol, keep3d, &st));
            break;
        }
        AG_CURVE* firstC = nullptr;
        AG_CURVE* firstP = nullptr;
        if (C != nullptr) {
            firstC = static_cast<AG_CURVE*>(ag_split(C, t));
            if (firstC == nullptr || firstC == C) {
                if (error != nullptr)
                    *error = 1;
                break;
            }
            if (P != nullptr && ag_pcurve_split_at(face, t, firstC, &P, &firstP) == 0) {
                // The matching (u, v) parameter of the 3-D corner.
                AG_CURVE* tmp = nullptr;
                double tp = t;
                (void)tmp;
                firstP = static_cast<AG_CURVE*>(ag_split(P, tp));
                if (firstP == P)
                    firstP = nullptr;
            }
        } else {
            firstP = static_cast<AG_CURVE*>(ag_split(P, t));
            if (firstP == nullptr || firstP == P) {
                if (error != nullptr)
                    *error = 1;
                break;
            }
        }
        int st = 0;
        agring::splice(ring, ag_face_xcurve_tedls(face, firstP, firstC, tol, keep3d, &st));
        if (firstC != nullptr)
            ag_free(&firstC);
        if (firstP != nullptr)
            ag_free(&firstP);
    }
    if (P != nullptr)
        ag_free(&P);
    if (C != nullptr)
        ag_free(&C);
}

AG_TEDGE* ag_face_tedge_at_point(int flag, AG_FACE* face, AG_TEDGE* fresh, int end) {
    if (face == nullptr || fresh == nullptr || fresh->pedge == nullptr)
        return nullptr;
    double P[2];
    if (ag_curve_end_point(static_cast<AG_CURVE*>(fresh->pedge), end, P) < 0)
        return nullptr;
    std::vector<AG_TEDGE*> hits;
    for (AG_BOUNDARY* b : agring::members(face->ob, 1u << 16)) {
        for (AG_TEDGE* te : agring::members(b->te0, 1u << 20)) {
            double E[2];
            if (te != fresh && te->pedge != nullptr &&
                ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 1, E) >= 0 &&
                ag_v_dist(E, P, 2) <= ag_tol_point)
                hits.push_back(te);
        }
    }
    if (hits.empty())
        return nullptr;
    if (hits.size() == 1 || flag == 0)
        return hits.front();
    for (AG_TEDGE* te : hits)
        if (ag_tedge_vertex_test(te, end, fresh) == 1)
            return te;
    return nullptr;
}

int ag_tedl_snap_ends(AG_TEDL* ring, double tol) {
    const std::vector<AG_TEDL*> recs = fsplitRecords(ring);
    int moved = 0;
    // 1. Ends on an existing edge close to that edge's end go onto it.
    for (AG_TEDL* r : recs) {
        if (r->te == nullptr || r->te->edge == nullptr || r->te->pedge == nullptr)
            continue;
        for (int e = 0; e < 2; ++e) {
            AG_TEDGE* o = e == 0 ? r->ote0 : r->ote1;
            if (o == nullptr || o->edge == nullptr || o->pedge == nullptr)
                continue;
            double X[3], A[3], B[3];
            auto* oe = static_cast<AG_CURVE*>(o->edge);
            if (ag_curve_end_point(static_cast<AG_CURVE*>(r->te->edge), e, X) < 0 ||
                ag_curve_end_point(oe, 0, A) < 0 || ag_curve_end_point(oe, 1, B) < 0)
                continue;
            const int which = ag_v_dist(X, A, 3) <= ag_v_dist(X, B, 3) ? 0 : 1;
            const double* V = which == 0 ? A : B;
            if (ag_v_dist(X, V, 3) > tol)
                continue;
            const int pend = o->revedge != 0 ? 1 - which : which;
            double uv[2];
            if (ag_curve_end_point(static_cast<AG_CURVE*>(o->pedge), pend, uv) < 0)
                continue;
            moved += ag_curve_snap_end(static_cast<AG_CURVE*>(r->te->edge), e, 0, V) +
                     ag_curve_snap_end(static_cast<AG_CURVE*>(r->te->pedge), e, 0, uv) > 0
                         ? 1
                         : 0;
            (e == 0 ? r->t0 : r->t1) = ag_curve_end_param(oe, which);
        }
    }
    // 2. Free ends closer than tol' (at most a third of any new edge) meet.
    double tol2 = tol;
    for (AG_TEDL* r : recs)
        if (double L = ag_tedl_edge_length(r); L > 0)
            tol2 = std::min(tol2, L / 3);
    struct End {
        AG_TEDL* r;
        int e;
    };
    std::vector<End> free;
    for (AG_TEDL* r : recs)
        if (r->te != nullptr && r->te->edge != nullptr && r->te->pedge != nullptr)
            for (int e = 0; e < 2; ++e)
                if ((e == 0 ? r->ote0 : r->ote1) == nullptr)
                    free.push_back({r, e});
    for (size_t i = 0; i < free.size(); ++i)
        for (size_t j = i + 1; j < free.size(); ++j) {
            auto* ci = static_cast<AG_CURVE*>(free[i].r->te->edge);
            auto* cj = static_cast<AG_CURVE*>(free[j].r->te->edge);
            double Xi[3], Xj[3], Ui[2];
            if (ag_curve_end_point(ci, free[i].e, Xi) < 0 ||
                ag_curve_end_point(cj, free[j].e, Xj) < 0 ||
                ag_curve_end_point(static_cast<AG_CURVE*>(free[i].r->te->pedge), free[i].e, Ui) <
                    0 ||
                ag_v_dist(Xi, Xj, 3) >= tol2)
                continue;
            if (ag_curve_snap_end(cj, free[j].e, 0, Xi) +
                    ag_curve_snap_end(static_cast<AG_CURVE*>(free[j].r->te->pedge), free[j].e, 0,
                                      Ui) >
                0)
                ++moved;
        }
    // 3. Ends strictly inside one existing edge (or inside twin edges) and
    // closer than tol meet, so that no sliver edge is cut between them.
    struct Inner {
        AG_TEDL* r;
        int e;
        AG_TEDGE* o;
    };
    std::vector<Inner> inner;
    for (AG_TEDL* r : recs) {
        if (r->te == nullptr || r->te->edge == nullptr || r->te->pedge == nullptr)
            continue;
        for (int e = 0; e < 2; ++e) {
            AG_TEDGE* o = e == 0 ? r->ote0 : r->ote1;
            auto* op = o != nullptr ? static_cast<AG_CURVE*>(o->pedge) : nullptr;
            double uv[2], d[2], p = 0;
            int flag = 0;
            if (op == nullptr || ag_curve_domain(op, d) != 0 ||
                ag_curve_end_point(static_cast<AG_CURVE*>(r->te->pedge), e, uv) < 0 ||
                ag_curve_closest_param(op, uv, &p, &flag) < 0 || !std::isfinite(p))
                continue;
            if (p > d[0] + ag_tol_param && p < d[1] - ag_tol_param)
                inner.push_back({r, e, o});
        }
    }
    for (size_t i = 0; i < inner.size(); ++i)
        for (size_t j = i + 1; j < inner.size(); ++j) {
            const Inner& a = inner[i];
            const Inner& b = inner[j];
            const bool same = a.o == b.o;
            if (!same && (a.o->twin != b.o || b.o == a.o))
                continue;
            auto* ca = static_cast<AG_CURVE*>(a.r->te->edge);
            auto* cb = static_cast<AG_CURVE*>(b.r->te->edge);
            double Xa[3], Xb[3], Ua[2];
            if (ag_curve_end_point(ca, a.e, Xa) < 0 || ag_curve_end_point(cb, b.e, Xb) < 0 ||
                ag_curve_end_point(static_cast<AG_CURVE*>(a.r->te->pedge), a.e, Ua) < 0 ||
                !(ag_v_dist(Xa, Xb, 3) < tol))
                continue;
            int m = ag_curve_snap_end(cb, b.e, 0, Xa);
            // On the same edge the (u, v) ends meet too; a twin edge keeps
            // its own side of the seam, found again from the moved point.
            auto* pb = static_cast<AG_CURVE*>(b.r->te->pedge);
            if (same) {
                m += ag_curve_snap_end(pb, b.e, 0, Ua);
            } else if (b.o->pedge != nullptr) {
                double Ub[2], q = 0, Q[2];
                int flag = 0;
                if (ag_curve_end_point(pb, b.e, Ub) >= 0 &&
                    ag_curve_closest_param(static_cast<AG_CURVE*>(b.o->pedge), Ub, &q, &flag) >=
                        0 &&
                    ag_eval_point(q, b.o->pedge, Q) >= 0)
                    m += ag_curve_snap_end(pb, b.e, 0, Q);
            }
            (b.e == 0 ? b.r->t0 : b.r->t1) = a.e == 0 ? a.r->t0 : a.r->t1;
            if (m > 0)
                ++moved;
        }
    return moved;
}

int ag_face_split_by_tedls(AG_FACE* face, double tol, AG_TEDL* ring, int flag, int* newFaces,
                           int* slitPairs, int* error) {
    int dummyN = 0, dummyS = 0, dummyE = 0;
    if (newFaces == nullptr)
        newFaces = &dummyN;
    if (slitPairs == nullptr)
        slitPairs = &dummyS;
    if (error == nullptr)
        error = &dummyE;
    *newFaces = *slitPairs = 0;
    if (face == nullptr || ring == nullptr)
        return -1;
    ag_tedl_snap_ends(ring, tol);
    // Edges crossing themselves or each other are refused before anything
    // of the face is touched.
    if (fsplitEdgesCross(fsplitRecords(ring)))
        return -1;
    bool poleKnots = false;
    int added = 0;
    for (AG_TEDL* r : fsplitRecords(ring)) {
        // An edge lying off the face's surface (a curve on another face of
        // a shell, or careless input) is not this face's to take.
        if (r->te == nullptr || r->te->pedge == nullptr ||
            fsplitEdgeOnSurface(r->te, static_cast<AG_SURFACE*>(face->srf), tol) == 0)
            continue;
        AG_FACE* target = nullptr;
        if (ag_faces_find_for_edge(added + 1, static_cast<AG_CURVE*>(r->te->pedge), face,
                                   static_cast<AG_CURVE*>(r->te->edge), &target) == 0 ||
            target == nullptr)
            continue;
        // An open edge is spliced into the face's loops; a new edge closing
        // a loop of its own inside the face splits off an island.
        double S[3], E[3];
        auto* c3 = static_cast<AG_CURVE*>(r->te->edge);
        if (c3 == nullptr || ag_curve_end_point(c3, 0, S) < 0 || ag_curve_end_point(c3, 1, E) < 0)
            continue;
        // Once an edge is certain to go in, the pole sides are prepared for
        // ends landing on them (a face that takes nothing stays as it was).
        if (!poleKnots) {
            fsplitPoleKnots(face);
            poleKnots = true;
        }
        if (ag_v_dist(S, E, 3) > ag_tol_point || r->ote0 != nullptr || r->ote1 != nullptr) {
            AG_TEDGE* held = nullptr;
            const int made = fsplitInsertOpen(target, r, flag, error, &held);
            if (made < 0)
                return -1;
            if (made > 0)
                fsplitKeepNewEdge(target, made, held);
            added += made;
            continue;
        }
        AG_TEDGE* held = nullptr;
        const int made = fsplitInsertLoop(target, r, flag, error, &held);
        if (made < 0)
            return -2;
        if (made > 0)
            fsplitKeepNewEdge(target, made, held);
        added += made;
    }
    *newFaces = added;
    *slitPairs = ag_faces_count_slit_pairs(added + 1, face);
    if (added == 0 && *slitPairs == 0)
        return -1;
    return added;
}

int ag_face_split_by_tedls_1(AG_FACE* face, double tol, AG_TEDL* ring, int* newFaces,
                             int* slitPairs, int* error) {
    return ag_face_split_by_tedls(face, tol, ring, 1, newFaces, slitPairs, error);
}

int ag_face_split_by_crv_pair_1(AG_FACE* face, AG_CURVE* curve, AG_CURVE* pcurve, double tol,
                                int keep3d, int* newFaces, int* slitPairs, int* error) {
    return ag_face_split_by_crv_pair(face, curve, pcurve, 1, tol, keep3d, newFaces, slitPairs,
                                     error);
}

int ag_face_split_by_crv_pair(AG_FACE* face, AG_CURVE* curve, AG_CURVE* pcurve, int flag,
                              double tol, int keep3d, int* newFaces, int* slitPairs, int* error) {
    if (curve == nullptr && pcurve == nullptr)
        return -1;
    if (!fsplitCurveFinite(curve) || !fsplitCurveFinite(pcurve))
        return -1;
    AG_TEDL* ring = nullptr;
    int err = 0;
    ag_crv_split_corners_tedls(face, pcurve, curve, tol, keep3d, &ring, &err);
    if (error != nullptr)
        *error = err;
    if (ring == nullptr)
        return -1;
    const int r = ag_face_split_by_tedls(face, tol, ring, flag, newFaces, slitPairs, error);
    ag_tedl_ring_free(&ring);
    return r;
}

int ag_faces_split_by_crv_pair(AG_FACE* face, AG_CURVE* curve, AG_CURVE* pcurve, double tol,
                               int keep3d, int* newFaces, int* slitPairs, int* error) {
    int sumN = 0, sumS = 0;
    if (face != nullptr) {
        // The ring as it stands: faces split off land after the one split
        // and are not visited again.
        for (AG_FACE* f : agring::members(face, 1u << 20)) {
            int n = 0, s = 0, e = 0;
            const int r = ag_face_split_by_crv_pair(f, curve, pcurve, 0, tol, keep3d, &n, &s, &e);
            if (r == -2 || e != 0) {
                if (error != nullptr)
                    *error = e != 0 ? e : 1;
                if (newFaces != nullptr)
                    *newFaces = sumN;
                if (slitPairs != nullptr)
                    *slitPairs = sumS;
                return -2;
            }
            sumN += std::max(n, 0);
            sumS += std::max(s, 0);
        }
    }
    if (newFaces != nullptr)
        *newFaces = sumN;
    if (slitPairs != nullptr)
        *slitPairs = sumS;
    return sumN == 0 && sumS == 0 ? -1 : sumN;
}

int ag_face_split_by_pair_ring(AG_FACE* face, AG_PCRV_PAIR* ring, double tol, int* count,
                               int* error) {
    if (count != nullptr)
        *count = 0;
    if (face == nullptr || ring == nullptr)
        return -1;
    // Alone in a ring of its own while it is split, so that only it and
    // the faces split off it are visited.
    const bool noRing = face->next == nullptr;
    AG_FACE* before = face->prev != face ? face->prev : nullptr;
    AG_FACE* after = face->next != face ? face->next : nullptr;
    if (before != nullptr && after != nullptr) {
        before->next = after;
        after->prev = before;
    }
    face->next = face->prev = face;
    int total = 0, slits = 0, result = 0;
    for (AG_PCRV_PAIR* p : agring::members(ring, 1u << 20)) {
        int n = 0, s = 0, e = 0;
        if (ag_faces_split_by_crv_pair(face, p->curve, p->pcurve, tol, 1, &n, &s, &e) == -2) {
            if (error != nullptr)
                *error = e;
            result = -2;
            break;
        }
        total += n;
        slits += s;
    }
    // Back into the ring, the faces split off right after it.
    if (before != nullptr && after != nullptr) {
        AG_FACE* last = face->prev;
        before->next = face;
        face->prev = before;
        last->next = after;
        after->prev = last;
    } else if (noRing && face->next == face) {
        face->next = face->prev = nullptr;
    }
    if (count != nullptr)
        *count = total;
    if (result != 0)
        return result;
    return total == 0 && slits == 0 ? -1 : total;
}

namespace {

int fsplitByPairs(AG_FACE* face, AG_PCRV_PAIR* pairs, int made, double tol, int* count,
                  int* error) {
    if (made != 0) {
        ag_pcrv_ring_free(&pairs, 1);
        if (error != nullptr)
            *error = made;
        return -2;
    }
    if (pairs == nullptr)
        return -1;
    const int r = ag_face_split_by_pair_ring(face, pairs, tol, count, error);
    ag_pcrv_ring_free(&pairs, 1);
    return r;
}

// 1 when every curve of the list is finite throughout.
bool fsplitListFinite(AG_CRVS_LIST* list) {
    for (AG_LINK* l : agring::members(list->crvs0, 1u << 20))
        if (l->ob != nullptr && ag_class_id(l->ob) == AG_CURVE_ID &&
            !fsplitCurveFinite(static_cast<AG_CURVE*>(l->ob)))
            return false;
    return true;
}

} // namespace

int ag_face_split_by_crvs(AG_FACE* face, AG_CRVS_LIST* curves, double tol, int keep3d, int* count,
                          int* error) {
    if (count != nullptr)
        *count = 0;
    if (face == nullptr || face->srf == nullptr || curves == nullptr || !fsplitListFinite(curves))
        return -1;
    AG_PCRV_PAIR* pairs = nullptr;
    const int made = ag_crvs_to_srf_pcurves(curves, static_cast<AG_SURFACE*>(face->srf), keep3d,
                                            tol, &pairs);
    return fsplitByPairs(face, pairs, made, tol, count, error);
}

int ag_face_split_by_pcrvs(AG_FACE* face, AG_CRVS_LIST* pcurves, double tol, int* count,
                           int* error) {
    if (count != nullptr)
        *count = 0;
    if (face == nullptr || face->srf == nullptr || pcurves == nullptr ||
        !fsplitListFinite(pcurves))
        return -1;
    AG_PCRV_PAIR* pairs = nullptr;
    const int made =
        ag_pcrvs_to_srf_crvs(pcurves, static_cast<AG_SURFACE*>(face->srf), tol, &pairs);
    return fsplitByPairs(face, pairs, made, tol, count, error);
}

int ag_face_split_by_pcurve(AG_FACE* face, AG_CURVE* pcurve, int flag, double tol, int* newFaces,
                            int* slitPairs, int* error) {
    if (face == nullptr || pcurve == nullptr || !fsplitCurveFinite(pcurve))
        return -1;
    int st = 0;
    AG_TEDL* ring = ag_face_pcurve_tedls(face, pcurve, tol, &st);
    if (ring == nullptr)
        return -1;
    const int r = ag_face_split_by_tedls(face, tol, ring, flag, newFaces, slitPairs, error);
    ag_tedl_ring_free(&ring);
    return r;
}

namespace {

// The smallest u reached by the face's outer loop (sampled).
double fsplitMinU(AG_FACE* f) {
    double best = HUGE_VAL;
    if (f == nullptr || f->ob == nullptr)
        return best;
    AG_TEDGE* te = f->ob->te0;
    for (int k = 0; te != nullptr && k < (1 << 16); ++k) {
        double d[2];
        auto* pc = static_cast<AG_CURVE*>(te->pedge);
        if (pc != nullptr && ag_curve_domain(pc, d) == 0)
            for (int i = 0; i <= 64; ++i) {
                double q[2];
                if (ag_eval_point(d[0] + (d[1] - d[0]) * i / 64, pc, q) >= 0)
                    best = std::min(best, q[0]);
            }
        te = te->next;
        if (te == f->ob->te0)
            break;
    }
    return best;
}

} // namespace

int ag_pcurve_inside_point(AG_CURVE* pcurve, double* uv) {
    double d[2];
    if (pcurve == nullptr || uv == nullptr || pcurve->dim != 2 || ag_curve_domain(pcurve, d) != 0)
        return 2;
    double lo[2] = {HUGE_VAL, HUGE_VAL}, hi[2] = {-HUGE_VAL, -HUGE_VAL};
    for (int i = 0; i <= 512; ++i) {
        double q[2];
        if (ag_eval_point(d[0] + (d[1] - d[0]) * i / 512, pcurve, q) < 0 || !std::isfinite(q[0]) ||
            !std::isfinite(q[1]))
            return 2;
        for (int k = 0; k < 2; ++k) {
            lo[k] = std::min(lo[k], q[k]);
            hi[k] = std::max(hi[k], q[k]);
        }
    }
    const double w = hi[0] - lo[0], h = hi[1] - lo[1];
    if (!(w > 0) || !(h > 0))
        return 2;
    // A square plane face over the box grown by half its larger side; its
    // (u, v) are (x, y) less the grown box's corner.
    const double a = 0.5 * std::max(w, h);
    const double x0 = lo[0] - a, y0 = lo[1] - a;
    const double P[3] = {x0, y0, 0}, Q[3] = {hi[0] + a, y0, 0}, R[3] = {x0, hi[1] + a, 0};
    AG_SURFACE* srf = ag_srf_plane_3pt(P, Q, R);
    if (srf == nullptr)
        return 2;
    AG_BOUNDARY* b = ag_srf_rect_boundary(srf, 1);
    AG_FACE* face = b != nullptr ? ag_face_new(nullptr, nullptr, nullptr, srf, 0, 0, b) : nullptr;
    if (face == nullptr) {
        if (b != nullptr)
            ag_free(&b);
        ag_free(&srf);
        return 2;
    }
    AG_CURVE* c3 = ag_curve_copy(pcurve, nullptr);
    int result = 2;
    if (c3 != nullptr) {
        ag_curve_add_coordinate(c3, 0);
        int n = 0, sl = 0, e = 0;
        const int r = ag_face_split_by_crv_pair(face, c3, nullptr, 1, std::min(w, h) / 1000, 1,
                                                &n, &sl, &e);
        AG_FACE* other = face->next != nullptr && face->next != face ? face->next : nullptr;
        if (r == 1 && n == 1 && other != nullptr) {
            // The region reaching the grown box's left side is the outside.
            const int flag = fsplitMinU(other) <= fsplitMinU(face) ? 1 : 0;
            double u = 0, v = 0;
            int tangential = 0;
            if (ag_face_interior_uv(face, &u, &v, 0, &tangential) == 1) {
                uv[0] = u + x0;
                uv[1] = v + y0;
                result = flag;
            }
        }
        ag_free(&c3);
    }
    for (AG_FACE* f : agring::members(face, 1u << 16)) {
        f->next = f->prev = nullptr;
        ag_free(&f);
    }
    return result;
}
