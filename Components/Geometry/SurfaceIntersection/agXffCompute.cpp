/*
 * Computes the intersection edges of two faces as two parallel rings of edge records, one per
 * face, where the records at the same position describe the same edge. A run checks its input,
 * collects the boundary crossings in both directions, groups them into face pairs and intersects
 * the pair found for the two faces. That step tries coincident surfaces first, then a closed form
 * chosen by the two surface kinds, then the general subdivision engine, and finally ties the edges
 * to the crossings and orients them. Mixed kinds with a routine for just one order run on a
 * temporarily swapped pair. The face/face service at the end turns the rings into segments whose
 * end vertices come from a list kept between calls.
 */
#include "Components/Geometry/SurfaceIntersection/agXffCompute.h"

#include "Components/Geometry/IntersectionCurves/agFfxLines.h"
#include "Components/Geometry/IntersectionCurves/agFfxMergeBpoints.h"
#include "Components/Geometry/IntersectionCurves/agFfxSections.h"
#include "Components/Geometry/IntersectionCurves/agFfxSegmentTedls.h"
#include "Components/Geometry/IntersectionCurves/agFfxTangentPairs.h"
#include "Components/Geometry/IntersectionCurves/agFfxTedgeCrossings.h"
#include "Components/Geometry/IntersectionCurves/agSrfSameAnalytic.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agStream.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agSrfAnalytic.h"
#include "Components/Geometry/Projection/agXcsRecords.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agCnormPoints.h"
#include "Components/Geometry/SurfaceIntersection/agLeafEdges.h"
#include "Components/Geometry/SurfaceIntersection/agSsxLeafPhase.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSeeds.h"
#include "Components/Geometry/SurfaceIntersection/agXffComplete.h"
#include "Components/Geometry/SurfaceIntersection/agXssEntry.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSsxPoints.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

namespace {

// These values serve as decimal digits in the switch of ag_ffx_pair_intersect (cylinder with cone
// is 2 * 10 + 3 = 23), so they must stay distinct and between 1 and 9.
constexpr int kXffComputePlane = 1;
constexpr int kXffComputeCylinder = 2;
constexpr int kXffComputeCone = 3;
constexpr int kXffComputeSphere = 4;

// A null status reads as no failure, so a caller that passes null gets no early exit from these
// tests.
bool xffComputeFailed(const int* status) {
    return status != nullptr && *status != 0;
}

// The analytic kind of a face's surface, planes of both numbers as 1.
int xffComputeKind(AG_FACE* f) {
    // Kind 0 stands for everything without a closed form here, including a null face or a surface
    // record of another class; it leads to the general path.
    auto* S = f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
    if (S == nullptr || ag_class_id(S) != AG_SURFACE_ID)
        return 0;
    const int k = ag_srf_analytic_type(S);
    return k == 21 ? kXffComputePlane : (k >= 1 && k <= 4 ? k : 0);
}

// Every control value (and weight) of the surface finite.
bool xffComputeSrfFinite(void* ob) {
    // The net is walked row by row through vnext and inside a row through unext, both ending at
    // null.
    auto* S = static_cast<AG_SURFACE*>(ob);
    if (S == nullptr || ag_class_id(S) != AG_SURFACE_ID || S->node0 == nullptr)
        return false;
    // A surface rational in either direction carries one more value per node, the weight: dim 3
    // gives 4 values to test.
    const int dim = S->dim + (S->ratu != 0 || S->ratv != 0 ? 1 : 0);
    int count = 0;
    for (AG_SNODE* row = S->node0; row != nullptr; row = row->vnext)
        for (AG_SNODE* n = row; n != nullptr; n = n->unext) {
            // The cap on the node count also ends the walk when damaged links form a loop.
            if (n->Pw == nullptr || ++count > 10000000)
                return false;
            for (int i = 0; i < dim; ++i)
                if (!std::isfinite(n->Pw[i]))
                    return false;
            if (!std::isfinite(*n->u) || !std::isfinite(*n->v))
                return false;
        }
    return count > 0;
}

// A face fit to be intersected: a face with a finite surface and at least
// one boundary.
bool xffComputeFaceOk(AG_FACE* f) {
    return f != nullptr && ag_class_id(f) == AG_FACE_ID && f->ob != nullptr &&
           xffComputeSrfFinite(f->srf);
}

// The box from ag_box_of is preferred; the one stored in the face steps in when that is null or
// invalid. The result is null unless both corners are present, so callers can read min and max
// without a further test.
AG_BOX* xffComputeBox(AG_FACE* f) {
    AG_BOX* box = ag_box_of(f);
    if (box == nullptr || !ag_box_valid(box))
        box = f->box;
    return box != nullptr && box->min != nullptr && box->max != nullptr ? box : nullptr;
}

// One pair of two parallel rings, reversed alone.
void xffComputeReversePair(AG_TEDL* a, AG_TEDL* b) {
    // Each record is made a ring of one, so the ring reversal touches just this pair. The
    // neighbours still point at a and b throughout, so putting back the four saved links restores
    // both rings in their old order.
    AG_TEDL *an = a->next, *ap = a->prev, *bn = b->next, *bp = b->prev;
    a->next = a->prev = a;
    b->next = b->prev = b;
    ag_tedl_rings_reverse(a, b);
    a->next = an;
    a->prev = ap;
    b->next = bn;
    b->prev = bp;
}

// The engine's records of a general run, released on every path.
struct XffComputeEngine {
    // Declared before the first phase runs, so each early return of ag_ffx_general releases
    // whatever has been built by then.
    AG_XSS_3D_HEADER* header = nullptr;
    AG_SSX_WORK work{};
    AG_XSS_HEADER segs{};
    ~XffComputeEngine() {
        // The trees go first and their pointers in work are cleared before ag_ssx_work_free sees
        // the record, so it cannot meet freed trees.
        auto* ta = static_cast<AG_BISPAN_NODE*>(work.treeA);
        auto* tb = static_cast<AG_BISPAN_NODE*>(work.treeB);
        ag_bispan_tree_free(&ta);
        ag_bispan_tree_free(&tb);
        work.treeA = work.treeB = nullptr;
        ag_ssx_work_free(&work);
        ag_pseg_ring_free(reinterpret_cast<AG_PSEG**>(&segs.pseg0));
        ag_cseg_ring_free(reinterpret_cast<AG_CSEG**>(&segs.cseg0));
        ag_xpt_list_free(reinterpret_cast<AG_XPT**>(&segs.refpt0));
        ag_xss_3d_header_free(&header);
    }
};

// The kernel's progress entry asked to stop (status set).
bool xffComputeInterrupted(int* status) {
    // A missing progress entry means the run is never stopped here; a return of 0 from it is the
    // request to stop.
    if (ag_services.progress_check != nullptr && ag_services.progress_check(0) == 0) {
        if (status != nullptr)
            *status = AG_XFF_INTERRUPTED;
        return true;
    }
    return false;
}

} // namespace

// Makes a crossing of the pair (A, B) one of (B, A) by exchanging all data held per side. With
// negate set its directions turn round as well. Two calls with the same negate give back the
// original record.
void ag_ffx_cross_swap(AG_FFX_CROSS* c, int negate) {
    if (c == nullptr)
        return;
    std::swap(c->idA, c->idB);
    for (int i = 0; i < 2; ++i) {
        std::swap(c->uvA[i], c->uvB[i]);
        std::swap(c->duvA[i], c->duvB[i]);
    }
    std::swap(c->flagA, c->flagB);
    std::swap(c->edgeA, c->edgeB);
    std::swap(c->paramA, c->paramB);
    std::swap(c->i0, c->i1);
    // The side changes sign because the edge runs the other way on the swapped pair: a crossing
    // where an edge started (negative) becomes one where it ends.
    c->codeA = -c->codeA;
    if (negate != 0) {
        ag_v_negate(c->dir, c->dir, 3);
        ag_v_negate(c->duvA, c->duvA, 2);
        ag_v_negate(c->duvB, c->duvB, 2);
    }
}

// Swaps the faces and each crossing in place and hands result through unchanged. It is its own
// inverse, which xffComputeSwapped relies on to restore the pair.
int ag_ffx_pair_swap(int result, AG_FFX_PAIR* pair) {
    if (pair == nullptr)
        return result;
    std::swap(pair->keyA, pair->keyB);
    for (AG_FFX_CROSS* c : agring::members(pair->records))
        ag_ffx_cross_swap(c, 1);
    return result;
}

// Stops at the first crossing that lies at a pole of either surface. The caller uses the answer to
// keep cones and spheres away from the closed forms. A pair without crossings gives 0.
int ag_ffx_cross_at_pole(AG_FFX_PAIR* pair) {
    if (pair == nullptr || pair->records == nullptr)
        return 0;
    auto* A = static_cast<AG_SURFACE*>(static_cast<AG_FACE*>(pair->keyA)->srf);
    auto* B = static_cast<AG_SURFACE*>(static_cast<AG_FACE*>(pair->keyB)->srf);
    for (AG_FFX_CROSS* c : agring::members(pair->records)) {
        int fl[4] = {0, 0, 0, 0};
        if ((A != nullptr && ag_srf_uv_at_pole(A, c->uvA, fl) != 0) ||
            (B != nullptr && ag_srf_uv_at_pole(B, c->uvB, fl) != 0))
            return 1;
    }
    return 0;
}

void ag_ffx_reverse_all(AG_TEDL* listA, AG_TEDL* listB) {
    ag_tedl_rings_reverse(listA, listB);
}

// The tolerance is accepted for a uniform signature but not used. On failure the result becomes 0,
// so a caller never takes a failed run for a handled one.
int ag_ffx_cyl_cyl(AG_FFX_PAIR* pair, double, AG_TEDL** listA, AG_TEDL** listB, int* status) {
    const int r = ag_ffx_cylinder_cylinder(pair, listA, listB, status);
    return xffComputeFailed(status) ? 0 : r;
}

int ag_ffx_cyl_cone(AG_FFX_PAIR* pair, double, AG_TEDL** listA, AG_TEDL** listB, int* status) {
    const int r = ag_ffx_cylinder_cone(pair, listA, listB, status);
    return xffComputeFailed(status) ? 0 : r;
}

int ag_ffx_sphere_cyl(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                      int* status) {
    const int r = ag_ffx_sphere_cylinder(pair, tol, listA, listB, status);
    return xffComputeFailed(status) ? 0 : r;
}

namespace {

// The routine on the swapped pair made its own A records (now B's) the
// owners of the 3-D curves: each curve goes over to its A record, whose
// parameter curve runs with it as its twin's did.
void xffComputeOwnersToA(AG_TEDL* listA, AG_TEDL* listB) {
    // The curve is moved, not shared: the B record's pointer is cleared so that one record of the
    // pair owns it. Pairs whose A record already has a curve stay as they are.
    for (const auto& [a, b] : agring::pairedMembers(listA, listB))
        if (a->te != nullptr && b->te != nullptr && a->te->edge == nullptr &&
            b->te->edge != nullptr) {
            a->te->edge = b->te->edge;
            b->te->edge = nullptr;
        }
}

// The swapped form of a routine: run on the swapped pair with the lists
// exchanged, the edges reversed back and their curves handed to the A
// records unless it failed, the pair swapped back in every case.
template <class F> int xffComputeSwapped(AG_FFX_PAIR* pair, AG_TEDL** listA, AG_TEDL** listB,
                                         int* status, F&& routine) {
    // Both lists start empty, so a routine that returns early leaves nothing stale in them.
    if (listA != nullptr)
        *listA = nullptr;
    if (listB != nullptr)
        *listB = nullptr;
    (void)ag_ffx_pair_swap(0, pair);
    // On the swapped pair the routine's first list belongs to the caller's face B, hence the
    // exchanged arguments. For a plane A and a cylinder B, the cylinder's edges arrive in listB
    // and the plane's in listA.
    const int r = routine(listB, listA);
    // Edges follow nB x nA, and exchanging the faces changes the sign of that product, so each
    // edge must be turned back. The rings are left alone after a failure.
    if (!xffComputeFailed(status) && listA != nullptr && listB != nullptr) {
        ag_ffx_reverse_all(*listA, *listB);
        xffComputeOwnersToA(*listA, *listB);
    }
    (void)ag_ffx_pair_swap(0, pair);
    return xffComputeFailed(status) ? 0 : r;
}

} // namespace

// The lambda's a and b are the exchanged lists, so they go to the cylinder/plane routine in its
// own order of faces.
int ag_ffx_plane_cyl(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                     int* status) {
    return xffComputeSwapped(pair, listA, listB, status, [&](AG_TEDL** a, AG_TEDL** b) {
        return ag_ffx_cyl_plane(pair, tol, a, b, status);
    });
}

int ag_ffx_plane_cone(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                      int* status) {
    // The constant 1 stands in because the cone/plane routine's outcome is read from the lists and
    // status; ag_ffx_pair_intersect does not consult the number for this case.
    return xffComputeSwapped(pair, listA, listB, status, [&](AG_TEDL** a, AG_TEDL** b) {
        ag_ffx_cone_plane(pair, tol, a, b, status);
        return 1;
    });
}

int ag_ffx_plane_sphere(int* counter, AG_FFX_PAIR* pair, double tol, AG_TEDL** listA,
                        AG_TEDL** listB, int* status) {
    return xffComputeSwapped(pair, listA, listB, status, [&](AG_TEDL** a, AG_TEDL** b) {
        ag_ffx_sphere_plane(counter, pair, tol, a, b, status);
        return 1;
    });
}

int ag_ffx_cyl_sphere(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                      int* status) {
    // Runs this file's own sphere/cylinder wrapper on the swapped pair, so a failure already
    // arrives as 0.
    return xffComputeSwapped(pair, listA, listB, status, [&](AG_TEDL** a, AG_TEDL** b) {
        return ag_ffx_sphere_cyl(pair, tol, a, b, status);
    });
}

int ag_ffx_cone_cyl(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                    int* status) {
    return xffComputeSwapped(pair, listA, listB, status, [&](AG_TEDL** a, AG_TEDL** b) {
        return ag_ffx_cyl_cone(pair, tol, a, b, status);
    });
}

int ag_ffx_cone_sphere(int* counter, AG_FFX_PAIR* pair, double tol, AG_TEDL** listA,
                       AG_TEDL** listB, int* status) {
    return xffComputeSwapped(pair, listA, listB, status, [&](AG_TEDL** a, AG_TEDL** b) {
        return ag_ffx_sphere_cone(counter, pair, tol, a, b, status);
    });
}

// Tells whether an edge runs along nB x nA, with the sign changed when exactly one face has a
// flipped normal. With nA = (0, 0, 1) and nB = (0, 1, 0) the direction is (1, 0, 0): a tangent of
// (1, 0, 0) gives 1 and (-1, 0, 0) gives 0. Whatever cannot be decided (missing data, failed
// evaluation, parallel normals) also gives 1, so the edge is left as it is.
int ag_ffx_edge_orient_ok(AG_TEDL* tedlA, AG_TEDL* tedlB, AG_FACE* faceA, AG_FACE* faceB) {
    if (tedlA == nullptr || tedlB == nullptr || faceA == nullptr || faceB == nullptr)
        return 1;
    AG_TEDGE* ta = tedlA->te;
    AG_TEDGE* tb = tedlB->te;
    if (ta == nullptr || tb == nullptr)
        return 1;
    // The 3-D curve hangs on one of the two records, so B's is taken when A has none.
    auto* c = static_cast<AG_CURVE*>(ta->edge != nullptr ? ta->edge : tb->edge);
    if (c == nullptr || c->bs0 == nullptr || ta->pedge == nullptr || tb->pedge == nullptr)
        return 1;
    auto* A = static_cast<AG_SURFACE*>(faceA->srf);
    auto* B = static_cast<AG_SURFACE*>(faceB->srf);
    double dom[2];
    if (ag_domain(c, dom) != 0)
        return 1;
    const double s = dom[0], e = dom[1];
    // d = unit(nB x nA) at parameter t of the edge, (u, v)s from the two
    // parameter curves (each at its own tedge's sense).
    auto uvAt = [](AG_TEDGE* te, double t, double* uv) {
        double buf[3] = {0, 0, 0};
        // A reversed edge's parameter curve runs over the negated parameter: the point at t = 2 is
        // found at -2.
        const double tt = te->revedge != 0 ? -t : t;
        if (ag_eval_point(tt, te->pedge, buf) != 0)
            return false;
        uv[0] = buf[0];
        uv[1] = buf[1];
        // One test of the sum covers both values, since a NaN or infinity in either makes the sum
        // non-finite.
        return std::isfinite(uv[0] + uv[1]);
    };
    auto dirAt = [&](double t, double* d) {
        double uvA[2], uvB[2], P[3], nA[3], nB[3];
        if (!uvAt(ta, t, uvA) || !uvAt(tb, t, uvB))
            return false;
        if (ag_srf_point_unit_normal(uvA[0], uvA[1], A, P, nA) < 0 ||
            ag_srf_point_unit_normal(uvB[0], uvB[1], B, P, nB) < 0)
            return false;
        ag_v_cross(nB, nA, d);
        const double len = ag_v_len(d, 3);
        // Both normals have unit length, so this length is the sine of the angle between them.
        // Below about 1.5e-8 the faces are tangent there and the direction is noise. Written as a
        // negated comparison, it rejects NaN too.
        if (!(len > std::sqrt(2.220446049250313e-16)))
            return false;
        ag_v_scale(1.0 / len, d, d, 3);
        return true;
    };
    double d[3], t = s;
    // The start is tried first, then the end. An end marked tangent is skipped, because the
    // normals give no usable direction there.
    bool ok = tedlA->ff_tan0 == 0 && dirAt(s, d);
    if (!ok) {
        t = e;
        ok = tedlA->ff_tan1 == 0 && dirAt(e, d);
    }
    if (!ok) {
        // With both ends unusable the middle decides. Its two parameter points are first refined
        // against both surfaces, and the normals are taken again at the refined places.
        t = 0.5 * (s + e);
        double uvA[2], uvB[2], PA[3], PB[3], nA[3], nB[3], rA[2], rB[2], qA[3], qB[3], dist = 0;
        if (!uvAt(ta, t, uvA) || !uvAt(tb, t, uvB))
            return 1;
        if (ag_srf_point_unit_normal(uvA[0], uvA[1], A, PA, nA) < 0 ||
            ag_srf_point_unit_normal(uvB[0], uvB[1], B, PB, nB) < 0)
            return 1;
        if (ag_ssx_point_refine(A, B, uvA, uvB, PA, PB, rA, rB, qA, qB, &dist) <= 0)
            return 1;
        if (ag_srf_point_unit_normal(rA[0], rA[1], A, PA, nA) < 0 ||
            ag_srf_point_unit_normal(rB[0], rB[1], B, PB, nB) < 0)
            return 1;
        ag_v_cross(nB, nA, d);
        const double len = ag_v_len(d, 3);
        if (!(len > std::sqrt(2.220446049250313e-16)))
            return 1;
        ag_v_scale(1.0 / len, d, d, 3);
    }
    // One flipped normal changes the sign of the product; two flips cancel out.
    if ((faceA->flipnorm != 0) != (faceB->flipnorm != 0))
        ag_v_negate(d, d, 3);
    double T[3];
    ag_curve_tangent_signed(0, t, c, T);
    // A tangent at right angles to d counts as agreeing, so an edge is reversed only on a clear
    // contradiction.
    return ag_v_dot(d, T, 3) >= 0 ? 1 : 0;
}

// Reverses, pair by pair, the edges that run against the faces' normals. It acts when a surface
// has no known kind, or when a cone meets a cylinder, cone or sphere; for example 2 with 3 is
// checked while 2 with 4 is left as built. Both rings must be parallel.
void ag_ffx_orient_check(AG_TEDL* listB, AG_FACE* faceB, AG_FACE* faceA, AG_TEDL* listA) {
    if (listA == nullptr || listB == nullptr || faceA == nullptr || faceB == nullptr)
        return;
    const int kA = xffComputeKind(faceA), kB = xffComputeKind(faceB);
    auto known = [](int k) { return k >= kXffComputePlane && k <= kXffComputeSphere; };
    const bool check = !known(kA) || !known(kB) ||
                       (kA == kXffComputeCylinder && kB == kXffComputeCone) ||
                       (kA == kXffComputeSphere && kB == kXffComputeCone) ||
                       (kA == kXffComputeCone && (kB == kXffComputeCylinder ||
                                                  kB == kXffComputeCone ||
                                                  kB == kXffComputeSphere));
    if (!check)
        return;
    for (const auto& [a, b] : agring::pairedMembers(listA, listB)) {
        // The pair is reversed within its rings, which keep their order, so the remaining pairs
        // still match up.
        if (ag_ffx_edge_orient_ok(a, b, faceA, faceB) == 0)
            xffComputeReversePair(a, b);
    }
}

// Returns 1 when both faces lie on the same analytic surface, even if no shared boundary piece is
// found and the lists stay empty. The caller then skips both the closed forms and the general
// engine. After a failure the pieces already appended stay in the lists for the caller to free.
int ag_ffx_pair_coincident(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                           int* status) {
    if (listA != nullptr)
        *listA = nullptr;
    if (listB != nullptr)
        *listB = nullptr;
    if (pair == nullptr || listA == nullptr || listB == nullptr)
        return 0;
    auto* A = static_cast<AG_SURFACE*>(static_cast<AG_FACE*>(pair->keyA)->srf);
    auto* B = static_cast<AG_SURFACE*>(static_cast<AG_FACE*>(pair->keyB)->srf);
    int sense = 0;
    if (ag_srf_same_analytic(A, B, 1e-6, &sense, status) != 1 || xffComputeFailed(status))
        return 0;
    for (AG_FFX_CROSS* s : agring::members(pair->records)) {
        // Pieces are built from their starting crossing alone, so one piece is not added again
        // from its other end.
        if (s->codeA >= 0)
            continue;
        AG_FFX_CROSS* p = ag_ffx_partner(s, pair);
        if (p == nullptr)
            continue;
        AG_TEDL *a = nullptr, *b = nullptr;
        ag_ffx_overlap_tedl(pair, tol, &a, &b, status, p, s);
        if (xffComputeFailed(status))
            return 0;
        // Both records or neither are appended, because the two rings must stay parallel; a
        // half-built pair is freed.
        if (a != nullptr && b != nullptr) {
            agring::append(listA, a);
            agring::append(listB, b);
        } else {
            ag_tedl_free(&a);
            ag_tedl_free(&b);
        }
    }
    return 1;
}

// Rewrites the roles of a traced branch so that its points form links, each opening at -1 and
// ending at the next point. Roles -1, 0, 0 become -1, 1, -1, 0: the inner 0 ends the first link
// and its copy opens the second. A branch of fewer than two points has no link and is left alone.
void ag_ffx_segment_roles(AG_PSEG* seg) {
    if (seg == nullptr || seg->ssxd0 == nullptr)
        return;
    auto* head = static_cast<AG_SSX_POINT*>(seg->ssxd0);
    // The points are collected before any insertion, so the copies added below are not visited by
    // the loop.
    std::vector<AG_SSX_POINT*> pts = agring::members(head);
    const size_t n = pts.size();
    if (n < 2)
        return;
    // The traced roles already alternate (a link opens at a negative role
    // and ends at the next point, a positive end handing over to a record
    // of the same place that opens the next link). Points whose kind breaks
    // that (an inner 0, two openings in a row) are mended: an inner 0 after
    // an opening ends the link and is given again to open the next one.
    bool open = false;
    for (size_t i = 0; i < n; ++i) {
        AG_SSX_POINT* p = pts[i];
        const bool last = i + 1 == n;
        if (!open) {
            if (last) {
                // A branch ending where a link would open: nothing to end.
                if (p->s_e_i < 0)
                    p->s_e_i = 0;
                break;
            }
            // No link is open and more points follow, so this point has to open one whatever its
            // traced role was.
            if (p->s_e_i >= 0)
                p->s_e_i = -1;
            open = true;
            continue;
        }
        // p ends the open link.
        if (last) {
            // Nothing follows the last point, so it may not open a link; a positive or zero role
            // can stay.
            if (p->s_e_i < 0)
                p->s_e_i = 0;
            break;
        }
        if (p->s_e_i > 0) {
            open = false;
            continue;
        }
        // An opening (or 0) where an end belongs: end here and open again
        // from a copy of the same place.
        AG_SSX_POINT* q = ag_ssx_point_copy(p);
        if (q == nullptr) {
            p->s_e_i = 0;
            break;
        }
        p->s_e_i = 1;
        q->s_e_i = -1;
        // The copy goes in right after p. The old successor's back link must be set before p->next
        // is overwritten, or the way to it is lost.
        q->next = p->next;
        q->prev = p;
        p->next->prev = q;
        p->next = q;
        open = true;
    }
    // In the ring the last point is the one before the head.
    seg->ssxd1 = head->prev;
    // A link belongs to the patch pair of its opening point: its end, which
    // may lie on the next patch's border, is counted with it, so that runs
    // of one patch pair hold whole links.
    for (AG_SSX_POINT* p = head; p != nullptr && p->next != nullptr && p->next != head;) {
        AG_SSX_POINT* q = p->next;
        if (p->s_e_i < 0) {
            q->sideA.patch = p->sideA.patch;
            q->sideB.patch = p->sideB.patch;
        }
        p = q;
    }
}

// Traces the intersection with the subdivision engine and returns the number given by the final
// edge builder. The phases share eng.work and eng.segs and must keep their order, since each works
// on what the earlier ones left there. The result is 0 on failure, on interruption or when the
// surfaces' boxes stay apart.
int ag_ffx_general(int* counter, AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                   int* status) {
    if (listA != nullptr)
        *listA = nullptr;
    if (listB != nullptr)
        *listB = nullptr;
    if (pair == nullptr || listA == nullptr || listB == nullptr || xffComputeFailed(status))
        return 0;
    auto* faceA = static_cast<AG_FACE*>(pair->keyA);
    auto* faceB = static_cast<AG_FACE*>(pair->keyB);
    auto* A = static_cast<AG_SURFACE*>(faceA->srf);
    auto* B = static_cast<AG_SURFACE*>(faceB->srf);
    // This cheap rejection comes before the engine's records and trees are built.
    if (ag_srf_boxes_may_meet(A, B, tol) == 0)
        return 0;
    // One surface given twice has no curve of intersection to trace; the
    // engine would subdivide it without end.
    if (A == B)
        return 0;
    int localCounter = 0;
    int* ctr = counter != nullptr ? counter : &localCounter;
    XffComputeEngine eng;
    eng.header = ag_xss_3d_header_new(A, B, nullptr, nullptr, nullptr, tol);
    if (eng.header == nullptr)
        return 0;
    // The engine's working tolerance does not go below 1e-6: a tol of 1e-8 works with 1e-6, one of
    // 1e-3 with 1e-3. The segments keep the caller's tol in ftol.
    const double eps = std::max(1e-6, tol);
    ag_xss_data_init(eng.header, eps, &eng.work, &eng.segs);
    eng.segs.ftol = tol;
    AG_BISPAN_NODE* ta = nullptr;
    AG_BISPAN_NODE* tb = nullptr;
    ag_bispan_trees_build(A, B, 0, eps, &ta, &tb, status);
    // The trees are handed to the engine before the status is tested, so its destructor frees them
    // even when the build failed halfway.
    eng.work.treeA = ta;
    eng.work.treeB = tb;
    if (xffComputeFailed(status))
        return 0;
    if (ta == nullptr || tb == nullptr) {
        ag_printf("error in tree prep\n");
        return 0;
    }
    ag_xss_leaf_edges(&eng.work, eps, status);
    // Freed ahead of the test below, so the data does not outlive this phase on the failing path
    // either.
    ag_ve_data_free(&eng.work.ve);
    // The failure test comes first, so an interruption cannot replace an error code already set.
    // The same pair of tests follows each of the later engine phases.
    if (xffComputeFailed(status) || xffComputeInterrupted(status))
        return 0;
    ag_ssx_cnorm_phase(&eng.work, &eng.segs, eps, ctr, status);
    if (xffComputeFailed(status) || xffComputeInterrupted(status))
        return 0;
    ag_ssx_seed_phase(&eng.work, ctr, status);
    if (xffComputeFailed(status) || xffComputeInterrupted(status))
        return 0;
    ag_ssx_leaf_phase(&eng.work, &eng.segs, eps, ctr, status);
    if (xffComputeFailed(status) || xffComputeInterrupted(status))
        return 0;
    // A positive result ends the run with both lists still empty, just as a failure does.
    const int merged = ag_ffx_merge_boundary_points(pair, &eng.segs, &eng.work, tol, status);
    if (xffComputeFailed(status) || merged > 0)
        return 0;
    // The roles have to be in order before the next call, which builds the edges from these
    // segments.
    if (eng.segs.pseg0 != nullptr)
        for (AG_PSEG* s : agring::members(static_cast<AG_PSEG*>(eng.segs.pseg0)))
            ag_ffx_segment_roles(s);
    const int n =
        ag_ffx_tedls_from_segments(faceA, faceB, &eng.work, &eng.segs, listA, listB, status);
    return xffComputeFailed(status) ? 0 : n;
}

// Fills both rings with the finished edges of one face pair. The return value is what
// ag_ffx_overlap_edges gives, the number of shared-boundary pairs added last, so 0 does not mean
// that the rings are empty.
int ag_ffx_pair_intersect(int* counter, AG_FFX_PAIR* pair, double tol, AG_TEDL** listA,
                          AG_TEDL** listB, int* status) {
    if (listA != nullptr)
        *listA = nullptr;
    if (listB != nullptr)
        *listB = nullptr;
    if (pair == nullptr || listA == nullptr || listB == nullptr || xffComputeFailed(status))
        return 0;
    auto* faceA = static_cast<AG_FACE*>(pair->keyA);
    auto* faceB = static_cast<AG_FACE*>(pair->keyB);
    const int coincident = ag_ffx_pair_coincident(pair, tol, listA, listB, status);
    if (xffComputeFailed(status))
        return 0;
    int kA = xffComputeKind(faceA), kB = 0;
    // Cones and spheres have poles. When a crossing lies at one, the kind is set to 0, which sends
    // the pair to the general path.
    auto poleKind = [](int k) { return k == kXffComputeCone || k == kXffComputeSphere; };
    if (poleKind(kA) && ag_ffx_cross_at_pole(pair) != 0) {
        kA = kB = 0;
    } else if (kA != 0) {
        // kB is looked up only when A has a kind; otherwise it stays 0, as the closed forms need
        // both.
        kB = xffComputeKind(faceB);
        if (poleKind(kB) && ag_ffx_cross_at_pole(pair) != 0)
            kB = 0;
    }
    bool handled = false;
    if (coincident == 0 && kA != 0 && kB != 0) {
        int r = 0;
        // Set for the cases whose routine counts as having handled the pair whatever it returns.
        // For the others a result of 0 passes the pair on to the general engine.
        bool always = false;
        AG_TEDL** a = listA;
        AG_TEDL** b = listB;
        // The tens digit is A's kind and the units digit B's, so 23 and 32 are the two orders of
        // cylinder and cone.
        switch (kA * 10 + kB) {
        case 11:
            *a = *b = nullptr;
            r = ag_ffx_plane_plane(pair, tol, a, b);
            always = true;
            break;
        case 12: r = ag_ffx_plane_cyl(pair, tol, a, b, status); always = true; break;
        case 13: r = ag_ffx_plane_cone(pair, tol, a, b, status); always = true; break;
        case 14: r = ag_ffx_plane_sphere(counter, pair, tol, a, b, status); always = true; break;
        case 21: r = ag_ffx_cyl_plane(pair, tol, a, b, status); always = true; break;
        case 22: r = ag_ffx_cyl_cyl(pair, tol, a, b, status); break;
        case 23: r = ag_ffx_cyl_cone(pair, tol, a, b, status); break;
        case 24: r = ag_ffx_cyl_sphere(pair, tol, a, b, status); break;
        case 31:
            ag_ffx_cone_plane(pair, tol, a, b, status);
            always = true;
            break;
        case 32: r = ag_ffx_cone_cyl(pair, tol, a, b, status); break;
        case 33: r = ag_ffx_cone_cone(pair, a, b, status); break;
        case 34: r = ag_ffx_cone_sphere(counter, pair, tol, a, b, status); break;
        case 41:
            ag_ffx_sphere_plane(counter, pair, tol, a, b, status);
            always = true;
            break;
        case 42: r = ag_ffx_sphere_cyl(pair, tol, a, b, status); break;
        case 43: r = ag_ffx_sphere_cone(counter, pair, tol, a, b, status); break;
        case 44:
            ag_ffx_sphere_sphere(counter, pair, tol, a, b, status);
            always = true;
            break;
        default: break;
        }
        // A failure in a case marked always still counts as handled here; the next test decides
        // whether the general path gets a second try.
        handled = always || (r != 0 && !xffComputeFailed(status));
        // Without crossings an empty result is plausible and stands. With crossings the status is
        // cleared, or the general path would return at once on the old error.
        if (handled && (xffComputeFailed(status) || *listA == nullptr) &&
            pair->records != nullptr) {
            // The closed form failed or found nothing although the
            // boundaries cross: the general path decides.
            if (status != nullptr)
                *status = 0;
            handled = false;
        }
        if (!handled) {
            // The general path sets both lists to null on entry, so leftovers of the closed form
            // must be freed before it runs.
            ag_tedl_ring_free(listA);
            ag_tedl_ring_free(listB);
        }
        if (handled && xffComputeFailed(status))
            return 0;
    }
    if (!handled && coincident == 0) {
        (void)ag_ffx_general(counter, pair, tol, listA, listB, status);
        if (xffComputeFailed(status))
            return 0;
    }
    // Closed-form edges are checked one by one, with the flips counted inside the check. Traced
    // edges are all turned when exactly one face is flipped. Pieces of coincident surfaces skip
    // both.
    if (handled)
        ag_ffx_orient_check(*listB, faceB, faceA, *listA);
    else if (coincident == 0 && (faceA->flipnorm != 0) != (faceB->flipnorm != 0))
        ag_ffx_reverse_all(*listA, *listB);
    // The ends must be matched first, as the orientation below goes by the crossings at the ends.
    // Shared boundary pieces come last because they are added only where the edges found so far do
    // not cover them.
    ag_ffx_match_ends(pair, *listA, *listB);
    ag_ffx_orient_by_cross(pair, *listA, *listB);
    return ag_ffx_overlap_edges(pair, tol, listA, listB, status);
}

// Runs the whole face/face computation. The return value is 0 on every path; the outcome is in
// status and in the header's two rings, which pass to the caller. status must be 0 on entry. When
// the boxes lie apart the rings are not written, so the caller starts with them null. A nonzero
// complete prunes the crossings before the pair is looked up.
int ag_xff_compute_ex(AG_XFF_HEADER* header, int complete, int* status) {
    int local = 0;
    if (status == nullptr)
        status = &local;
    // Two null faces are careless input like one, not "the same face".
    if (header == nullptr || (header->fA == header->fB && header->fA != nullptr) || *status != 0)
        return 0;
    AG_FACE* fA = header->fA;
    AG_FACE* fB = header->fB;
    const double ftol = header->ftol;
    // ftol must be finite and above zero; the finite test also rules out NaN.
    if (!xffComputeFaceOk(fA) || !xffComputeFaceOk(fB) || !std::isfinite(ftol) || !(ftol > 0)) {
        header->nteAdp = header->nteBdp = nullptr;
        *status = AG_XFF_BAD_INPUT;
        return 0;
    }
    AG_BOX* ba = xffComputeBox(fA);
    AG_BOX* bb = xffComputeBox(fB);
    // The boxes are compared with a margin of at least 2e-6, so faces that just touch are not
    // dropped when ftol is smaller.
    if (ba == nullptr || bb == nullptr || ag_box_overlap(ba, bb, std::max(2e-6, ftol), 3) == 0)
        return 0;
    AG_FFX_XLIST* xa = ag_ffx_xlist_new();
    AG_FFX_XLIST* xb = ag_ffx_xlist_new();
    AG_CELL* pairs = ag_ffx_pair_ring_new(nullptr);
    // Shared by all exits after the allocations, including the one where some of them failed;
    // pairs is therefore tested before it is freed.
    auto release = [&]() {
        ag_ffx_xlist_free(&xa);
        ag_ffx_xlist_free(&xb);
        if (pairs != nullptr)
            (void)ag_ffx_pair_ring_free(pairs);
        pairs = nullptr;
    };
    if (xa == nullptr || xb == nullptr || pairs == nullptr) {
        release();
        *status = AG_XFF_BAD_INPUT;
        return 0;
    }
    (void)ag_ffx_tedge_crossings(fA, fB, 0.0, 1, xa, status);
    // Crossings are gathered with each face in turn supplying the first argument, and the second
    // run is skipped once the first has failed.
    if (*status == 0)
        (void)ag_ffx_tedge_crossings(fB, fA, 0.0, 1, xb, status);
    if (*status != 0) {
        release();
        return 0;
    }
    int counter = 0;
    ag_ffx_pairs_from_xlists(xa, xb, &counter, pairs);
    if (complete != 0) {
        // Pruning may change which pair is first, so the head is written back before the ring is
        // searched.
        auto* head = static_cast<AG_FFX_PAIR*>(pairs->head);
        ag_ffx_bpoints_prune(&head);
        pairs->head = head;
    }
    // When no pair is found, both rings stay null and status stays 0: an empty but valid result.
    AG_FFX_PAIR* pair = ag_pair_map_find(fA, fB, pairs);
    AG_TEDL* ra = nullptr;
    AG_TEDL* rb = nullptr;
    if (pair != nullptr)
        (void)ag_ffx_pair_intersect(&counter, pair, ftol, &ra, &rb, status);
    // The crossings are needed no further than this; the two result rings live on independently in
    // ra and rb.
    release();
    if (*status != 0) {
        // A failed or interrupted run leaves nothing behind.
        ag_tedl_ring_free(&ra);
        ag_tedl_ring_free(&rb);
    }
    header->nteAdp = ra;
    header->nteBdp = rb;
    return 0;
}

// The usual entry: the full run with pruning switched on.
int ag_xff_compute(AG_XFF_HEADER* header, int* status) {
    return ag_xff_compute_ex(header, 1, status);
}

// ---------------------------------------------------------------------------
// The kernel's face/face service.

namespace {

// A vertex of the service's segments: one record per place, so that
// segments of different face pairs meeting there share it.
struct XffComputeVertex {
    // Part of the key: vertices are shared only among calls made with the same context pointer.
    void* context;
    double P[3];
    int id;
};

std::vector<std::unique_ptr<XffComputeVertex>>& xffComputeVertices() {
    // The list lasts across service calls. Holding the records by pointer keeps their addresses
    // fixed while the vector grows, which matters because segments store them in v0 and v1.
    static std::vector<std::unique_ptr<XffComputeVertex>> v;
    return v;
}

XffComputeVertex* xffComputeVertexAt(void* context, const double* P, double tol) {
    auto& all = xffComputeVertices();
    for (auto& v : all)
        if (v->context == context && ag_v_dist(v->P, P, 3) <= tol)
            return v.get();
    auto v = std::make_unique<XffComputeVertex>();
    v->context = context;
    ag_v_copy(P, v->P, 3);
    // Ids count from 1 over all contexts together and start again at 1 once the list has been
    // cleared.
    v->id = static_cast<int>(all.size()) + 1;
    all.push_back(std::move(v));
    // v was moved from in the line above, so the pointer is read back from the list.
    return all.back().get();
}

// The curve's end point (which 0 start, 1 end).
bool xffComputeCurveEnd(AG_CURVE* c, int which, double* P) {
    double dom[2];
    if (c == nullptr || ag_domain(c, dom) != 0)
        return false;
    // The upper end is evaluated from the left, which keeps the evaluation inside the curve's last
    // span.
    return which == 0 ? ag_eval_point(dom[0], c, P) == 0 : ag_eval_point_left(dom[1], c, P) == 0;
}

} // namespace

// Frees every vertex of every context. Segments hold plain pointers to these records, so call it
// only when none of the service's segments is in use any more.
void ag_ffx_service_vertices_free() {
    xffComputeVertices().clear();
}

// Adapts the computation to the kernel's service signature. The two rings of segments go to the
// caller, while their vertices stay owned by the list above. status is written only on failure,
// and its value on entry is not read.
void ag_ffx_face_face_service(void* context, void* pairNode, double tol, void** segsA,
                              void** segsB, int* status) {
    if (segsA != nullptr)
        *segsA = nullptr;
    if (segsB != nullptr)
        *segsB = nullptr;
    auto* node = static_cast<AG_PAIR_NODE*>(pairNode);
    if (node == nullptr || segsA == nullptr || segsB == nullptr) {
        if (status != nullptr)
            *status = AG_XFF_BAD_INPUT;
        return;
    }
    // The zeroed header gives null rings, which is what remains when the computation returns early
    // because the boxes are apart.
    AG_XFF_HEADER h{};
    h.id = AG_XFF_HEADER_ID;
    h.fA = static_cast<AG_FACE*>(node->keyA);
    h.fB = static_cast<AG_FACE*>(node->keyB);
    h.ftol = tol;
    int st = 0;
    (void)ag_xff_compute(&h, &st);
    auto* ra = static_cast<AG_TEDL*>(h.nteAdp);
    auto* rb = static_cast<AG_TEDL*>(h.nteBdp);
    if (st != 0) {
        ag_tedl_ring_free(&ra);
        ag_tedl_ring_free(&rb);
        if (status != nullptr)
            *status = st;
        return;
    }
    // Ends meet within the larger of tol and ten times the kernel's point tolerance, so a very
    // small tol does not split a shared vertex.
    const double vtol = std::max(10 * AG_TOL_PT, tol);
    AG_FFX_SEGMENT* outA = nullptr;
    AG_FFX_SEGMENT* outB = nullptr;
    for (const auto& [a, b] : agring::pairedMembers(ra, rb)) {
        // One record of the pair owns the 3-D curve, usually A's; B's serves when A has none.
        auto* c = static_cast<AG_CURVE*>(a->te != nullptr && a->te->edge != nullptr
                                             ? a->te->edge
                                             : (b->te != nullptr ? b->te->edge : nullptr));
        double P0[3], P1[3];
        // An edge without a curve, or with an end that cannot be evaluated, gives no segment on
        // either side.
        if (c != nullptr && xffComputeCurveEnd(c, 0, P0) && xffComputeCurveEnd(c, 1, P1)) {
            // Start and end within vtol of each other mark the edge as closed, and both flags
            // carry the same value.
            const bool closed = ag_v_dist(P0, P1, 3) <= vtol;
            for (int side = 0; side < 2; ++side) {
                AG_FFX_SEGMENT* s = ag_ffx_segment_new();
                if (s == nullptr)
                    break;
                s->bs = ag_curve_to_spline(c);
                // Both sides ask for the same places, so their segments share the vertex records,
                // as do earlier segments of this context ending there.
                s->v0 = xffComputeVertexAt(context, P0, vtol);
                s->v1 = xffComputeVertexAt(context, P1, vtol);
                s->closed0 = s->closed1 = closed ? 1 : 0;
                s->next = s->prev = s;
                agring::append(side == 0 ? &outA : &outB, s);
            }
        }
    }
    // The edge rings are released only now, since c points into them throughout the loop.
    ag_tedl_ring_free(&ra);
    ag_tedl_ring_free(&rb);
    *segsA = outA;
    *segsB = outB;
}

// Puts the service into the kernel's table; code that goes through ag_services reaches this
// implementation only after this call.
void ag_ffx_register_services() {
    ag_services.face_face_intersect = ag_ffx_face_face_service;
}
