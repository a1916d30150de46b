/*
 * Carries the boundary points of a face pair into the traced intersection curves and cuts those
 * curves down to the stretches inside both faces. ag_ffx_merge_boundary_points drives it: boundary
 * points are converted to ring points and inserted into the header's segments, the segments are
 * trimmed, and those running along a side of a parameter rectangle are then put on the proper
 * side. The steps share the s_e_i code, where -3 marks an entering and 3 a leaving crossing, so
 * insertion must be finished before trimming looks for runs. Segments hang in one ring, and each
 * spans a stretch of a ring of points.
 */
#include "Components/Geometry/IntersectionCurves/agFfxMergeBpoints.h"

#include "Components/Geometry/IntersectionCurves/agArcCubic.h"
#include "Components/Geometry/IntersectionCurves/agArcReq.h"
#include "Components/Geometry/IntersectionCurves/agXpiece.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agPtOnCurve.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/SurfaceIntersection/agSsxPoints.h"
#include "Components/Geometry/SurfaceIntersection/agSsxSegmentSides.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSsxPoints.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <utility>
#include <vector>

// Returns a new one-element ring owned by the caller, or null when an argument or surface is null,
// a patch is not found or allocation fails.
AG_SSX_POINT* ag_ssx_point_from_bpoint(AG_FACE* faceA, AG_FACE* faceB, const AG_FFX_POINT* bp) {
    if (faceA == nullptr || faceB == nullptr || bp == nullptr)
        return nullptr;
    auto* A = static_cast<AG_SURFACE*>(faceA->srf);
    auto* B = static_cast<AG_SURFACE*>(faceB->srf);
    if (A == nullptr || B == nullptr)
        return nullptr;
    // The patch search leaves its result in the surface's node field, so both values are saved
    // first and put back before any return, and the caller sees the surfaces' current patch
    // unchanged.
    AG_SNODE* savedA = A->node;
    AG_SNODE* savedB = B->node;
    AG_SNODE* nodeA = ag_srf_find_patch(bp->uvA[0], bp->uvA[1], A) >= 0 ? A->node : nullptr;
    AG_SNODE* nodeB = ag_srf_find_patch(bp->uvB[0], bp->uvB[1], B) >= 0 ? B->node : nullptr;
    A->node = savedA;
    B->node = savedB;
    if (nodeA == nullptr || nodeB == nullptr)
        return nullptr;
    auto* p = static_cast<AG_SSX_POINT*>(ag_alloc(sizeof(AG_SSX_POINT)));
    if (p == nullptr)
        return nullptr;
    std::memset(p, 0, sizeof(AG_SSX_POINT));
    p->next = p->prev = p;
    // Faces with different flipnorm settings run the curve the other way. The tangent, both
    // parameter tangents and the sense code are therefore negated together: with s = -1 an
    // entering codeA of -1 becomes a leaving s_e_i of 1.
    const int s = (faceA->flipnorm != 0) == (faceB->flipnorm != 0) ? 1 : -1;
    p->V_id = bp->idA;
    p->ss_tan = bp->codeB;
    p->s_e_i = s * bp->codeA;
    ag_v_copy(bp->point, p->V, 3);
    ag_v_scale(s, bp->dir, p->dV, 3);
    ag_v_copy(bp->uvA, p->sideA.pV, 2);
    ag_v_copy(bp->uvB, p->sideB.pV, 2);
    ag_v_scale(s, bp->duvA, p->sideA.dpV, 2);
    ag_v_scale(s, bp->duvB, p->sideB.dpV, 2);
    p->sideA.patch = nodeA;
    p->sideB.patch = nodeB;
    return p;
}

// The signed distances of the four control points from the plane are the Bernstein coefficients of
// the curve's own distance, so its roots on [0, 1] are the crossings. Distances -1, -1, 1, 1 give
// (-1 - 3 + 3 + 1) / 8 = 0 at t = 0.5. At most three points are written, so out needs room for
// nine doubles; the result is how many were written.
int ag_bez3_plane_points(const double* n, const double* O, const double* P, double* out) {
    if (n == nullptr || O == nullptr || P == nullptr || out == nullptr)
        return 0;
    double c[4];
    for (int i = 0; i < 4; ++i) {
        double d[3];
        ag_v_sub(P + 3 * i, O, d, 3);
        c[i] = ag_v_dot(d, n, 3);
    }
    double roots[5];
    const int k = ag_bern_roots(c, 3, 0.0, 1, 1.0, 1, roots);
    int count = 0;
    for (int r = 0; r < k && count < 3; ++r) {
        const double t = roots[r];
        if (!(t >= 0.0 && t <= 1.0))
            continue;
        // de Casteljau's construction.
        double w[12];
        // Works on a copy because the steps overwrite their input. Going up in i keeps w[i + 1] at
        // the previous level's value until it has been read.
        std::memcpy(w, P, sizeof(w));
        for (int level = 3; level > 0; --level)
            for (int i = 0; i < level; ++i)
                ag_v_combine(1 - t, w + 3 * i, t, w + 3 * (i + 1), w + 3 * i, 3);
        ag_v_copy(w, out + 3 * count, 3);
        ++count;
    }
    return count;
}

namespace {

int ffxMergeBpointsCode(AG_FACE* face, const double* uv) {
    // The start value -4 falls in the lowest band, so a classification that leaves cls untouched
    // gives 0. Classes from 2 up give 1, classes -1 to 1 give -1, and lower ones give 0.
    int cls = -4, flag = 0;
    ag_face_classify_uv_service(face, uv[0], uv[1], ag_tol_point, &cls, &flag);
    if (cls >= 2)
        return 1;
    if (cls >= -1)
        return -1;
    return 0;
}

} // namespace

// Both codes are filled in even when the first already rules the pair out, so a caller may read
// them separately. A null face or parameter point gives code 0, and codes itself may be null.
int ag_ffx_uv_pair_inside(int* codes, AG_FACE* faceA, AG_FACE* faceB, const double* uvA,
                          const double* uvB) {
    int local[2];
    int* c = codes != nullptr ? codes : local;
    c[0] = faceA != nullptr && uvA != nullptr ? ffxMergeBpointsCode(faceA, uvA) : 0;
    c[1] = faceB != nullptr && uvB != nullptr ? ffxMergeBpointsCode(faceB, uvB) : 0;
    return c[0] == 1 && c[1] == 1 ? 1 : 0;
}

// Numbers the sides of the parameter rectangle 0 for v min, 1 for u max, 2 for v max and 3 for u
// min, so opposite sides have the same parity; -1 means no answer.
int ag_ffx_bpoint_domain_side(AG_FACE* faceA, AG_FACE* faceB, int side, const AG_FFX_POINT* bp) {
    AG_FACE* f = side == 0 ? faceA : faceB;
    if (f == nullptr || bp == nullptr)
        return -1;
    auto* S = static_cast<AG_SURFACE*>(f->srf);
    if (S == nullptr || S->node0 == nullptr || S->noden == nullptr)
        return -1;
    const double umin = *S->node0->u, umax = *S->noden->u;
    const double vmin = *S->node0->v, vmax = *S->noden->v;
    const double* uv = side == 0 ? bp->uvA : bp->uvB;
    const double* duv = side == 0 ? bp->duvA : bp->duvB;
    // A tangent running mainly along u belongs to a side of constant v, and the nearer one is
    // taken. On a v range of 0 to 4, v = 0.1 is 3.9 from the top and 0.1 from the bottom, giving
    // side 0. A tie goes to the maximum side.
    if (std::fabs(duv[0]) > 0.5)
        return std::fabs(uv[1] - vmax) > std::fabs(uv[1] - vmin) ? 0 : 2;
    return std::fabs(uv[0] - umax) > std::fabs(uv[0] - umin) ? 3 : 1;
}

namespace {

// Takes seg out of *ring (a lone segment afterwards).
void mergeBpointsPsegUnlink(AG_PSEG* seg, AG_PSEG** ring) {
    if (seg->next == nullptr || seg->next == seg) {
        if (*ring == seg)
            *ring = nullptr;
    } else {
        // The head moves on to the next segment before seg's links are reset below, since
        // seg->next is still needed here.
        if (*ring == seg)
            *ring = seg->next;
        seg->next->prev = seg->prev;
        seg->prev->next = seg->next;
    }
    seg->next = seg->prev = seg;
}

// Links the lone segment seg in at the end of *ring (or makes it the ring).
void mergeBpointsPsegAppend(AG_PSEG* seg, AG_PSEG** ring) {
    if (*ring == nullptr) {
        seg->next = seg->prev = seg;
        *ring = seg;
        return;
    }
    // The head's prev is the tail, so the segment goes in last without walking the ring and the
    // order of the segments is kept.
    AG_PSEG* tail = (*ring)->prev;
    seg->prev = tail;
    seg->next = *ring;
    tail->next = seg;
    (*ring)->prev = seg;
}

// A point that may open (sign -1) or close (sign 1) a run inside both
// faces: a face crossing, or a curve end with a tangency code inside both.
bool mergeBpointsRunEnd(AG_FACE* faceA, AG_FACE* faceB, const AG_SSX_POINT* p, int sign) {
    // A code of 3 times sign is enough by itself. A code of 2 times sign also needs a nonzero
    // tangency code and the more costly inside test on both faces, which is why it comes last.
    if (p->s_e_i == 3 * sign)
        return true;
    if (p->s_e_i != 2 * sign || p->ss_tan == 0)
        return false;
    int codes[2] = {0, 0};
    return ag_ffx_uv_pair_inside(codes, faceA, faceB, p->sideA.pV, p->sideB.pV) == 1;
}

// An evaluation request with its own storage and first derivatives.
struct MergeBpointsReq {
    double uv[2] = {0, 0};
    double P[3] = {0, 0, 0};
    double Su[3] = {0, 0, 0};
    double Sv[3] = {0, 0, 0};
    double N[3] = {0, 0, 0};
    AG_DERIV_NODE grid[3] = {};
    AG_SRF_EVAL_REQ req{};
    // The request is set up on this object's own arrays, so use an instance where it was built and
    // keep it alive as long as req is in use.
    explicit MergeBpointsReq(AG_SURFACE* srf) {
        ag_deriv_grid1_init(&grid[0], &grid[1], &grid[2], P, Su, Sv);
        ag_srf_eval_req_init(srf, uv, P, Su, Sv, N, grid, nullptr, &req);
    }
};

} // namespace

int ag_ssx_next_inside_run(AG_FACE* faceA, AG_FACE* faceB, AG_PSEG* seg, AG_SSX_POINT** start,
                           AG_SSX_POINT** runStart, AG_SSX_POINT** runEnd, int* err) {
    (void)err;
    if (runStart != nullptr)
        *runStart = nullptr;
    if (runEnd != nullptr)
        *runEnd = nullptr;
    if (seg == nullptr || start == nullptr || runStart == nullptr || runEnd == nullptr)
        return 0;
    auto* first = static_cast<AG_SSX_POINT*>(seg->ssxd0);
    auto* last = static_cast<AG_SSX_POINT*>(seg->ssxd1);
    // *start is both input and output: null begins at the segment's first point, and after a run
    // it holds the point behind the run's end, or null when that end was the segment's last point.
    // It is cleared here so that every failing return also stops a caller that loops until it is
    // null.
    AG_SSX_POINT* p = *start != nullptr ? *start : first;
    *start = nullptr;
    if (p == nullptr || last == nullptr)
        return 0;
    // Both searches stop at the segment's last point, or where the ring
    // comes round to its first point without passing the last.
    while (!mergeBpointsRunEnd(faceA, faceB, p, -1)) {
        if (p == last || p->next == nullptr || p->next == first)
            return 0;
        p = p->next;
    }
    // An entering point that is also the last one has nothing behind it to close a run.
    if (p == last)
        return 0;
    AG_SSX_POINT* q = p->next;
    // Pairs the entering point with the first leaving point behind it. Further entering points met
    // on the way are passed over and do not restart the run.
    while (q != nullptr && q != first) {
        if (mergeBpointsRunEnd(faceA, faceB, q, 1)) {
            *runStart = p;
            *runEnd = q;
            *start = q != last ? q->next : nullptr;
            return 1;
        }
        if (q == last)
            return 0;
        q = q->next;
    }
    return 0;
}

// One point answers for the whole segment, which holds only if the segment has no face crossing;
// ag_ssx_segments_trim checks that before calling. A segment of a single point, or one whose last
// point cannot be reached from its first, counts as not inside.
int ag_ssx_segment_inside(AG_PSEG* seg, AG_FACE* faceA, AG_FACE* faceB, int* err) {
    if (seg == nullptr || faceA == nullptr || faceB == nullptr)
        return 0;
    auto* first = static_cast<AG_SSX_POINT*>(seg->ssxd0);
    auto* last = static_cast<AG_SSX_POINT*>(seg->ssxd1);
    if (first == nullptr || last == nullptr)
        return 0;
    std::vector<AG_SSX_POINT*> pts{first};
    for (AG_SSX_POINT* p = first; p != last;) {
        p = p->next;
        if (p == nullptr || p == first)
            return 0;
        pts.push_back(p);
    }
    int codes[2] = {0, 0};
    if (pts.size() > 2) {
        // With five points this is index 2 and with three it is index 1, so the tested point is
        // neither end, where a face boundary may make the answer unclear.
        const AG_SSX_POINT* m = pts[pts.size() / 2];
        return ag_ffx_uv_pair_inside(codes, faceA, faceB, m->sideA.pV, m->sideB.pV) == 1 ? 1 : 0;
    }
    if (pts.size() < 2)
        return 0;
    // Two points: the intersection point in the middle of the piece
    // between them decides.
    MergeBpointsReq ra(static_cast<AG_SURFACE*>(faceA->srf));
    MergeBpointsReq rb(static_cast<AG_SURFACE*>(faceB->srf));
    AG_XPIECE_REQ req{};
    double Pm[3] = {0, 0, 0}, Tm[3] = {0, 0, 0}, uvmA[2] = {0, 0}, duvmA[2] = {0, 0};
    double uvmB[2] = {0, 0}, duvmB[2] = {0, 0}, t0 = 0, tm = 0.5, t2 = 1;
    ag_xpiece_req_set_ends(pts[0], pts[1], &req);
    // Hands the local mid-point storage to the request. ag_xpiece_mid_point receives only the
    // request, and uvmA and uvmB are read after it, so these locals must outlive that call.
    ag_xpiece_req_set_mid_params(Pm, Tm, uvmA, duvmA, uvmB, duvmB, &t0, &tm, &t2, &req);
    double X0[3], X2[3], M[3], D[3];
    const int code =
        ag_tangent_lines_closest(req.arc.P0, req.arc.T0, req.arc.P2, req.arc.T2, X0, X2);
    if (ag_arc_mid_plane(req.arc.P0, X0, X2, req.arc.P2, code, M, D) == 0)
        return 0;
    int status = 0;
    (void)err;
    // A mid point that cannot be found (parallel normals, no conversion
    // to the parameter planes) leaves the piece's place unknown: not
    // inside.
    if (ag_xpiece_mid_point(M, D, &ra.req, &rb.req, &req, &status) != 1 || status != 0)
        return 0;
    return ag_ffx_uv_pair_inside(codes, faceA, faceB, uvmA, uvmB) == 1 ? 1 : 0;
}

// Takes the old ring apart and builds a new one in fresh. Each segment is replaced by its inside
// runs, kept whole or freed. The result is 0 on failure, and the header then still receives both
// the finished and the unprocessed segments.
int ag_ssx_segments_trim(AG_FACE* faceA, AG_FACE* faceB, AG_XSS_HEADER* header, int* err) {
    if (header == nullptr)
        return 0;
    auto* old = static_cast<AG_PSEG*>(header->pseg0);
    AG_PSEG* fresh = nullptr;
    int ok = 1;
    while (old != nullptr) {
        AG_PSEG* seg = old;
        mergeBpointsPsegUnlink(seg, &old);
        auto* first = static_cast<AG_SSX_POINT*>(seg->ssxd0);
        auto* last = static_cast<AG_SSX_POINT*>(seg->ssxd1);
        if (first == nullptr || last == nullptr) {
            ag_pseg_free(&seg);
            continue;
        }
        // A closed loop is cut from its first entering crossing on, so a
        // run over the loop's own start and end stays whole.
        if (first->s_e_i == -1 && last->s_e_i == 1 && first->ss_tan == 0 && last->ss_tan == 0 &&
            first->V_id == last->V_id) {
            AG_SSX_POINT* p = first;
            do {
                // Take a loop of start, a, leaving, b, entering, c, end. Searched as it stands,
                // the entering point finds no leaving point before the end and its run is lost.
                // Started at the entering point, the run goes through c, end, start and a to the
                // leaving point, and only b is left out.
                if (p->s_e_i == -3) {
                    seg->ssxd0 = p;
                    seg->ssxd1 = p->prev;
                    break;
                }
                p = p->next;
            } while (p != nullptr && p != first);
        }
        // The runs are collected before any cutting, because splitting relinks the very ring that
        // the search walks.
        std::vector<std::pair<AG_SSX_POINT*, AG_SSX_POINT*>> runs;
        AG_SSX_POINT* from = nullptr;
        AG_SSX_POINT *rs = nullptr, *re = nullptr;
        do {
            if (ag_ssx_next_inside_run(faceA, faceB, seg, &from, &rs, &re, err) == 0)
                break;
            runs.emplace_back(rs, re);
        } while (from != nullptr);
        if (runs.empty()) {
            bool crosses = false;
            for (AG_SSX_POINT* p = static_cast<AG_SSX_POINT*>(seg->ssxd0);;) {
                crosses = crosses || p->s_e_i == 3 || p->s_e_i == -3;
                if (p == seg->ssxd1 || p->next == nullptr || p->next == seg->ssxd0)
                    break;
                p = p->next;
            }
            // A segment that has crossings but no complete run is dropped without a test. Only one
            // without crossings can lie wholly inside or wholly outside.
            const int inside = crosses ? 0 : ag_ssx_segment_inside(seg, faceA, faceB, err);
            if (err != nullptr && *err != 0) {
                mergeBpointsPsegAppend(seg, &fresh);
                ok = 0;
                break;
            }
            if (inside == 1)
                mergeBpointsPsegAppend(seg, &fresh);
            else
                ag_pseg_free(&seg);
            continue;
        }
        auto* head = static_cast<AG_SSX_POINT*>(seg->ssxd0);
        for (const auto& run : runs) {
            ag_ssx_ring_split(&head, run.first, run.second);
            AG_PSEG* cut = ag_pseg_new(nullptr, run.first, run.second, 0, 0, nullptr, nullptr);
            if (cut == nullptr) {
                // No segment took over the points already split off, so they are freed here. The
                // other runs are still cut, and the loop over the segments ends afterwards.
                AG_SSX_POINT* lost = run.first;
                ag_ssx_point_ring_free(&lost);
                ok = 0;
                continue;
            }
            mergeBpointsPsegAppend(cut, &fresh);
        }
        // The old end points may now belong to a cut piece. The segment is pointed at what remains
        // of its ring, possibly nothing, before it is freed.
        seg->ssxd0 = head;
        seg->ssxd1 = head != nullptr ? head->prev : nullptr;
        ag_pseg_free(&seg);
        if (ok == 0)
            break;
    }
    // What was not looked at stays with the header behind what was made.
    while (old != nullptr) {
        AG_PSEG* seg = old;
        mergeBpointsPsegUnlink(seg, &old);
        mergeBpointsPsegAppend(seg, &fresh);
    }
    header->pseg0 = fresh;
    return ok;
}

namespace {

// Calls visit(segment, point) for every point of every segment of the
// header from each segment's first to its last point until it answers
// true.
template <class F> void mergeBpointsEachPoint(AG_XSS_HEADER* header, F&& visit) {
    // Stops at the segment's last point or when the ring comes round, whichever is first. The
    // callers only record places during the walk and relink afterwards, because changing the rings
    // from inside visit would disturb it.
    auto* s0 = static_cast<AG_PSEG*>(header->pseg0);
    for (AG_PSEG* s = s0; s != nullptr;) {
        auto* first = static_cast<AG_SSX_POINT*>(s->ssxd0);
        for (AG_SSX_POINT* p = first; p != nullptr;) {
            if (visit(s, p))
                return;
            if (p == s->ssxd1 || p->next == first)
                break;
            p = p->next;
        }
        s = s->next != s0 ? s->next : nullptr;
    }
}

bool mergeBpointsSameWay(const AG_SSX_POINT* p, const AG_SSX_POINT* N, double dot, double dist) {
    // For unit tangents the dot product is the cosine of the angle between them, so a bound of
    // 0.99999 allows about 0.26 degrees.
    return ag_v_dot(p->dV, N->dV, 3) > dot && ag_v_dist(p->V, N->V, 3) <= dist;
}

void mergeBpointsFree(AG_SSX_POINT** p) {
    (*p)->next = (*p)->prev = *p;
    ag_ssx_point_ring_free(p);
    *p = nullptr;
}

// Links the lone point N into a ring right after P.
void mergeBpointsLinkAfter(AG_SSX_POINT* P, AG_SSX_POINT* N) {
    // N takes over P's old successor before P->next is overwritten. P must be in a closed ring, as
    // its successor is written to without a null test.
    N->prev = P;
    N->next = P->next;
    P->next->prev = N;
    P->next = N;
}

} // namespace

int ag_ssx_find_matching_point(AG_XSS_HEADER* header, const AG_SSX_POINT* N, AG_PSEG** seg,
                               AG_SSX_POINT** point) {
    *seg = nullptr;
    *point = nullptr;
    if (header == nullptr || N == nullptr)
        return 0;
    // Gives 1 for a point of the same sense that is not yet a crossing, -1 for a crossing of the
    // opposite sense, and 0 for neither. An opposite crossing is only remembered while the walk
    // goes on, so a later match of the first kind still wins.
    const int sign = ag_ssx_dir_sign(N);
    AG_PSEG* crossSeg = nullptr;
    AG_SSX_POINT* cross = nullptr;
    int found = 0;
    mergeBpointsEachPoint(header, [&](AG_PSEG* s, AG_SSX_POINT* p) {
        if (!mergeBpointsSameWay(p, N, 0.99999, ag_tol_point))
            return false;
        if (std::abs(p->s_e_i) <= 2 && ag_ssx_dir_sign(p) == sign && sign != 0) {
            *seg = s;
            *point = p;
            found = 1;
            return true;
        }
        if (cross == nullptr && std::abs(p->s_e_i) == 3 && ag_ssx_dir_sign(p) == -sign) {
            crossSeg = s;
            cross = p;
        }
        return false;
    });
    if (found == 0 && cross != nullptr) {
        *seg = crossSeg;
        *point = cross;
        found = -1;
    }
    return found;
}

int ag_ssx_find_nearest_point(AG_XSS_HEADER* header, const AG_SSX_POINT* N, AG_PSEG** seg,
                              AG_SSX_POINT** point) {
    *seg = nullptr;
    *point = nullptr;
    if (header == nullptr || N == nullptr)
        return 0;
    const int sign = ag_ssx_dir_sign(N);
    // Only points closer than 1.0 in model units are considered. The strict comparison keeps the
    // first of equally near points, and the tangent bound is looser here, about 2.6 degrees for
    // unit tangents.
    double best = 1.0;
    mergeBpointsEachPoint(header, [&](AG_PSEG* s, AG_SSX_POINT* p) {
        const double d = ag_v_dist(p->V, N->V, 3);
        if (ag_ssx_dir_sign(p) == sign && ag_v_dot(p->dV, N->dV, 3) > 0.999 && d < best) {
            best = d;
            *seg = s;
            *point = p;
        }
        return false;
    });
    return *point != nullptr ? 1 : 0;
}

// Tries four outcomes in order: turn a coinciding point into a crossing, stand beside an opposite
// crossing, go into the piece passing nearest, or move an existing nearby point here. If none
// applies, the point is discarded and the result is 0.
int ag_ssx_insert_bpoint(AG_XSS_HEADER* header, AG_SSX_WORK* ssx, AG_SSX_POINT** point, double x,
                         int* err) {
    if (point == nullptr || *point == nullptr)
        return 0;
    // Ownership passes to this function at once: the caller's pointer is cleared, and N ends up
    // either linked into a ring or freed.
    AG_SSX_POINT* N = *point;
    *point = nullptr;
    if (header == nullptr) {
        mergeBpointsFree(&N);
        return 0;
    }
    const int sign = ag_ssx_dir_sign(N) < 0 ? -1 : 1;
    AG_PSEG* seg = nullptr;
    AG_SSX_POINT* hit = nullptr;
    const int match = ag_ssx_find_matching_point(header, N, &seg, &hit);
    if (match == 1) {
        hit->s_e_i = ag_ssx_dir_sign(hit) < 0 ? -3 : 3;
        hit->V_id = N->V_id;
        mergeBpointsFree(&N);
        return 1;
    }
    if (match == -1) {
        // The curve leaves the face here and comes back in at once: the
        // new crossing stands beside the old one, the other way round.
        if (hit->s_e_i < 0) {
            N->s_e_i = 3;
            mergeBpointsLinkAfter(hit->prev, N);
            N->pair = N->prev->pair;
            if (seg->ssxd0 == hit)
                seg->ssxd0 = N;
        } else {
            N->s_e_i = -3;
            mergeBpointsLinkAfter(hit, N);
            N->pair = N->next->pair;
            if (seg->ssxd1 == hit)
                seg->ssxd1 = N;
        }
        return 1;
    }
    auto* A = ssx != nullptr ? static_cast<AG_SURFACE*>(ssx->srfA) : nullptr;
    auto* B = ssx != nullptr ? static_cast<AG_SURFACE*>(ssx->srfB) : nullptr;
    AG_SSX_POINT* at = nullptr;
    double nearest = 0;
    mergeBpointsEachPoint(header, [&](AG_PSEG* s, AG_SSX_POINT* P) {
        // The last point has no following piece within the segment.
        if (P == s->ssxd1)
            return false;
        AG_SSX_POINT* Q = P->next;
        const double c = ag_v_dist(P->V, Q->V, 3);
        if (c <= 0.01 * ag_tol_point)
            return false;
        // Rebuilds the piece as a cubic whose handles are a third of the chord long. For P at x =
        // 0, Q at x = 3 and both tangents along x, the controls lie at x = 0, 1, 2 and 3. The
        // plane through N across its tangent then gives the points of the piece level with N.
        double ctrl[12], cross[9];
        for (int k = 0; k < 3; ++k) {
            ctrl[k] = P->V[k];
            ctrl[3 + k] = P->V[k] + c / 3 * P->dV[k];
            ctrl[6 + k] = Q->V[k] - c / 3 * Q->dV[k];
            ctrl[9 + k] = Q->V[k];
        }
        const int n = ag_bez3_plane_points(N->dV, N->V, ctrl, cross);
        if (n <= 0)
            return false;
        // How far the piece may stray from the curve: twice the gap
        // between its middle and the true intersection point there.
        double M[3];
        for (int k = 0; k < 3; ++k)
            M[k] = 0.125 * (ctrl[k] + 3 * ctrl[3 + k] + 3 * ctrl[6 + k] + ctrl[9 + k]);
        // The chord length stands in as the bound when the surfaces are absent or the refinement
        // does not succeed. In either case the bound is never below x.
        double e = c;
        if (A != nullptr && B != nullptr) {
            const double uvA0[2] = {0.5 * (P->sideA.pV[0] + Q->sideA.pV[0]),
                                    0.5 * (P->sideA.pV[1] + Q->sideA.pV[1])};
            const double uvB0[2] = {0.5 * (P->sideB.pV[0] + Q->sideB.pV[0]),
                                    0.5 * (P->sideB.pV[1] + Q->sideB.pV[1])};
            double PA0[3], PB0[3], uvA[2], uvB[2], PA[3], PB[3], d = 0;
            if (ag_srf_eval_point(uvA0[0], uvA0[1], A, PA0) >= 0 &&
                ag_srf_eval_point(uvB0[0], uvB0[1], B, PB0) >= 0 &&
                ag_ssx_point_refine(A, B, uvA0, uvB0, PA0, PB0, uvA, uvB, PA, PB, &d) > 0)
                e = 2 * ag_v_dist(M, PA, 3);
        }
        e = std::max(e, x);
        for (int r = 0; r < n; ++r) {
            const double d = ag_v_dist(N->V, cross + 3 * r, 3);
            // The crossing must lie within its own piece's bound, and the nearest such crossing
            // over all segments decides where N goes.
            if (d < e && (at == nullptr || d < nearest)) {
                at = P;
                nearest = d;
            }
        }
        return false;
    });
    if (at != nullptr) {
        N->s_e_i = 3 * sign;
        // Last points were passed over in the search, so N falls between two points of a segment
        // and ssxd0 and ssxd1 need no change.
        mergeBpointsLinkAfter(at, N);
        N->pair = N->next->pair;
        return err == nullptr || *err == 0 ? 1 : 0;
    }
    if (ag_ssx_find_nearest_point(header, N, &seg, &hit) == 1) {
        // The existing point keeps its place in the ring and takes over N's identity, position and
        // tangents, so no second point is created close to it.
        hit->s_e_i = 3 * sign;
        hit->V_id = N->V_id;
        ag_v_copy(N->V, hit->V, 3);
        ag_v_copy(N->dV, hit->dV, 3);
        std::memcpy(hit->sideA.pV, N->sideA.pV, sizeof(hit->sideA.pV));
        std::memcpy(hit->sideA.dpV, N->sideA.dpV, sizeof(hit->sideA.dpV));
        std::memcpy(hit->sideB.pV, N->sideB.pV, sizeof(hit->sideB.pV));
        std::memcpy(hit->sideB.dpV, N->sideB.dpV, sizeof(hit->sideB.dpV));
        mergeBpointsFree(&N);
        return 1;
    }
    mergeBpointsFree(&N);
    return 0;
}

// Returns 0 on success, also when no segment is left, and 3 on failure.
int ag_ffx_merge_boundary_points(AG_FFX_PAIR* pair, AG_XSS_HEADER* header, AG_SSX_WORK* ssx,
                                 double x, int* err) {
    if (pair == nullptr || header == nullptr)
        return 3;
    auto* faceA = static_cast<AG_FACE*>(pair->keyA);
    auto* faceB = static_cast<AG_FACE*>(pair->keyB);
    AG_FFX_POINT* bp0 = pair->records;
    for (AG_FFX_POINT* bp = bp0; bp != nullptr;) {
        AG_SSX_POINT* N = ag_ssx_point_from_bpoint(faceA, faceB, bp);
        // The result is ignored on purpose of the flow: a boundary point that finds no place on
        // the curves is simply left out, and only *err stops the merge.
        if (N != nullptr)
            (void)ag_ssx_insert_bpoint(header, ssx, &N, x, err);
        bp = bp->next != bp0 ? bp->next : nullptr;
    }
    if (err != nullptr && *err != 0)
        return 3;
    if (ag_ssx_segments_trim(faceA, faceB, header, err) == 0 || (err != nullptr && *err != 0))
        return 3;
    auto* seg0 = static_cast<AG_PSEG*>(header->pseg0);
    if (seg0 == nullptr)
        return 0;
    // A segment traced along a side of a parameter rectangle may sit on
    // the far copy of a closed surface's seam: it is put on the side that
    // its starting boundary point lies on.
    auto* A = faceA != nullptr ? static_cast<AG_SURFACE*>(faceA->srf) : nullptr;
    auto* B = faceB != nullptr ? static_cast<AG_SURFACE*>(faceB->srf) : nullptr;
    AG_SSX_WORK local{};
    local.srfA = A;
    local.srfB = B;
    // The snapping step needs both surfaces, so a local record holding just those is used when the
    // caller's is absent or incomplete.
    AG_SSX_WORK* work =
        ssx != nullptr && ssx->srfA != nullptr && ssx->srfB != nullptr ? ssx : &local;
    const bool flipsDiffer =
        A != nullptr && B != nullptr && (faceA->flipnorm != 0) != (faceB->flipnorm != 0);
    for (AG_PSEG* seg = seg0; seg != nullptr;) {
        int sides[2] = {-1, -1};
        int sideErr = 0;
        if (ag_ssx_segment_domain_sides(A, B, seg, &sides[0], &sides[1], &sideErr) == 0 ||
            sideErr != 0)
            return 3;
        if (sides[0] != -1 || sides[1] != -1) {
            auto* first = static_cast<AG_SSX_POINT*>(seg->ssxd0);
            double dir[3];
            ag_v_scale(flipsDiffer ? -1.0 : 1.0, first->dV, dir, 3);
            // Undoes the sign change made in ag_ssx_point_from_bpoint: an entering point was
            // stored from a negative code when the flips agree and from a positive one when they
            // differ, and its tangent is turned back likewise.
            AG_FFX_POINT* bp = ag_ffx_bpoint_find(first->V_id, flipsDiffer ? 1 : -1, dir,
                                                  pair->records, ag_tol_angle_sin);
            for (int which = 0; which < 2 && bp != nullptr; ++which) {
                if (sides[which] == -1)
                    continue;
                const int near = ag_ffx_bpoint_domain_side(faceA, faceB, which, bp);
                // Equal parity means the same or the opposite side. A segment on side 1 whose
                // boundary point lies at side 3 is moved to 3, while a point at side 2 says
                // nothing about a u side and leaves the segment alone.
                if (near >= 0 && near % 2 == sides[which] % 2 &&
                    ag_ssx_segment_snap_side(work, seg, which, near) != 0)
                    return 3;
            }
        }
        seg = seg->next != seg0 ? seg->next : nullptr;
    }
    return 0;
}
