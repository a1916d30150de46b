#include "Components/Geometry/Projection/agFfxEdgeOnFace.h"

#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agDirInCorner.h"
#include "Components/Geometry/Projection/agEdgeHits.h"
#include "Components/Geometry/Projection/agFfxBoundaryVertices.h"
#include "Components/Geometry/Projection/agPoleSideFaceX.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <initializer_list>

namespace {

constexpr int kEdgeOnFaceWalkLimit = 1 << 20;

AG_FACE* edgeOnFaceTwinFace(AG_TEDGE* te) {
    return te != nullptr ? ag_tedge_face(te->twin) : nullptr;
}

bool edgeOnFaceFinite(const double* x, int n) {
    for (int i = 0; i < n; ++i)
        if (!std::isfinite(x[i]))
            return false;
    return true;
}

// The (u, v) of a hit on the edge's own face and on the face across it: an
// edge without a 3-D curve of its own reads the hit from its twin's side.
const double* edgeOnFaceUvOwn(AG_TEDGE* te, AG_EDGE_HIT* h) {
    return te->edge != nullptr ? h->uv : h->uv2;
}
const double* edgeOnFaceUvTwin(AG_TEDGE* te, AG_EDGE_HIT* h) {
    return te->edge != nullptr ? h->uv2 : h->uv;
}
int edgeOnFaceClass(AG_TEDGE* te, AG_EDGE_HIT* h) {
    return te->edge != nullptr ? h->sides->cc_own : h->sides->cc_twin;
}

// The unit tangent of the edge's 3-D curve at t (from the left at the end
// of its domain), negated when neg is set. False when it has no length.
bool edgeOnFaceTangent(AG_TEDGE* te, double t, bool neg, double* T) {
    void* c = ag_tedge_edge(te);
    double dom[2], P[3];
    if (c == nullptr || ag_domain(c, dom) != 0 || !std::isfinite(t))
        return false;
    const int r = t >= dom[1] ? ag_eval_deriv_left(t, c, P, T) : ag_eval_deriv(t, c, P, T);
    if (r < 0 || !edgeOnFaceFinite(T, 3))
        return false;
    const double len = std::sqrt(T[0] * T[0] + T[1] * T[1] + T[2] * T[2]);
    if (!(len > ag_eps))
        return false;
    for (int i = 0; i < 3; ++i)
        T[i] = (neg ? -T[i] : T[i]) / len;
    return true;
}

struct EdgeOnFaceFrame {
    double P[3], Su[3], Sv[3], N[3];
};

bool edgeOnFaceFrame(AG_FACE* face, const double* uv, EdgeOnFaceFrame* f) {
    return face != nullptr && face->srf != nullptr && edgeOnFaceFinite(uv, 2) &&
           ag_face_point_frame(uv[0], uv[1], face, f->P, f->Su, f->Sv, f->N) >= 0 &&
           edgeOnFaceFinite(f->N, 3);
}

// The id of a vertex met by two edges of one boundary: the first hit's,
// else the second's, else the counter's next value; kept in both hits.
int edgeOnFaceVid(AG_EDGE_HIT* h1, AG_EDGE_HIT* h2, int* counter) {
    return ag_ffx_vid_search(h1, h2, counter);
}

void edgeOnFaceAdd(AG_FFX_VERTEX_GROUP** groups, AG_FACE* faceA, AG_FACE* faceB,
                   const AG_FFX_VERTEX& fields) {
    AG_FFX_VERTEX* v = ag_ffx_vertex_new(&fields);
    if (v != nullptr)
        ag_ffx_group_add(groups, faceA, faceB, v);
}

// What every record of one call shares: the vertex's point, the (u, v) and
// frames of both faces there, the faces.
struct EdgeOnFaceSite {
    const double* P;
    const double* uvA;
    const double* uvB;
    EdgeOnFaceFrame fa, fb;
    AG_FACE* faceA;
    AG_FACE* faceB;
};

// The record fields common to the builders (the edges, parameters and
// side codes are the caller's).
AG_FFX_VERTEX edgeOnFaceFields(const EdgeOnFaceSite& s, int id, const double* T, int end,
                               const double* duvA, const double* duvB) {
    AG_FFX_VERTEX r{};
    r.vid0 = r.vid1 = id;
    std::memcpy(r.pt, s.P, sizeof r.pt);
    std::memcpy(r.dir, T, sizeof r.dir);
    r.end = end;
    r.kind = 2;
    std::memcpy(r.uvA, s.uvA, sizeof r.uvA);
    std::memcpy(r.uvB, s.uvB, sizeof r.uvB);
    std::memcpy(r.duvA, duvA, sizeof r.duvA);
    std::memcpy(r.duvB, duvB, sizeof r.duvB);
    ag_ffx_vertex_side_codes(&r, s.faceA, s.faceB);
    return r;
}

// The (u, v) directions of T on A and B; false when either fails.
bool edgeOnFaceDuv(const EdgeOnFaceSite& s, const double* T, double* duvA, double* duvB,
                   bool* onA) {
    int st = 0;
    ag_dir_to_uv(T, s.fa.Su, s.fa.Sv, duvA, &st);
    *onA = st == 0;
    if (st != 0)
        return false;
    ag_dir_to_uv(T, s.fb.Su, s.fb.Sv, duvB, &st);
    return st == 0;
}

// One edge of A lying on B: its record, or the failed step (tangent, rule,
// A's and B's (u, v) direction).
int edgeOnFaceSingle(const EdgeOnFaceSite& s, AG_TEDGE* te, double t, const double* uvTwin, int end,
                     AG_EDGE_HIT* h, AG_EDGE_HIT* h2, int* counter, const int* codes,
                     AG_FFX_VERTEX_GROUP** groups) {
    double T[3];
    const bool neg = ag_face_flip_bit(s.faceA) != (te->revedge != 0 ? 1 : 0);
    if (!edgeOnFaceTangent(te, t, neg, T))
        return codes[0];
    int st = 0;
    const int counts =
        ag_ffx_edge_on_face_rule(1, T, s.uvB, s.faceB, edgeOnFaceTwinFace(te), uvTwin, &st);
    if (st != 0)
        return codes[1];
    if (counts == 0)
        return 0;
    double duvA[2], duvB[2];
    bool onA = false;
    if (!edgeOnFaceDuv(s, T, duvA, duvB, &onA))
        return onA ? codes[3] : codes[2];
    const int id = edgeOnFaceVid(h, h2, counter);
    AG_FFX_VERTEX r = edgeOnFaceFields(s, id, T, end, duvA, duvB);
    r.oteA = te;
    r.tA = t;
    r.sideA = 1;
    edgeOnFaceAdd(groups, s.faceA, s.faceB, r);
    return 0;
}

} // namespace

int ag_ffx_edge_on_face_rule(int mode, const double* dir, const double* uv, AG_FACE* faceB,
                             AG_FACE* twinFace, const double* uvTwin, int* status) {
    if (twinFace == nullptr)
        return 1;
    EdgeOnFaceFrame fb{}, ft{};
    if (dir == nullptr || uv == nullptr || !edgeOnFaceFrame(faceB, uv, &fb)) {
        if (status != nullptr)
            *status = 1;
        return 0;
    }
    if (uvTwin == nullptr || !edgeOnFaceFrame(twinFace, uvTwin, &ft)) {
        if (status != nullptr)
            *status = 2;
        return 0;
    }
    const double c[3] = {fb.N[1] * ft.N[2] - fb.N[2] * ft.N[1],
                         fb.N[2] * ft.N[0] - fb.N[0] * ft.N[2],
                         fb.N[0] * ft.N[1] - fb.N[1] * ft.N[0]};
    if (std::sqrt(c[0] * c[0] + c[1] * c[1] + c[2] * c[2]) > ag_tol_angle_sin)
        return 1; // the face across the edge leaves B's surface at an angle
    if (mode != 1)
        return 0;
    // Tangent planes agree: compare how both surfaces bend across the edge,
    // each measured against its own surface normal, and bring the twin's to
    // B's normal.
    double kB = 0, kT = 0;
    int st = 0;
    ag_srf_normal_curvature_across(uv, dir, 0, 1, static_cast<AG_SURFACE*>(faceB->srf), &kB, &st);
    if (st == 0)
        ag_srf_normal_curvature_across(uvTwin, dir, 0, 1, static_cast<AG_SURFACE*>(twinFace->srf),
                                       &kT, &st);
    if (st != 0 || !std::isfinite(kB) || !std::isfinite(kT)) {
        if (status != nullptr)
            *status = 3;
        return 0;
    }
    // The frames' normals carry the faces' flips; the curvatures do not.
    const double dotN = fb.N[0] * ft.N[0] + fb.N[1] * ft.N[1] + fb.N[2] * ft.N[2];
    const bool sameNatural = (dotN > 0) == (ag_face_flip_bit(faceB) == ag_face_flip_bit(twinFace));
    if (!sameNatural)
        kT = -kT;
    return std::fabs(kT - kB) <= 1e-6 * (1 + std::fabs(kT) + std::fabs(kB)) ? 0 : 1;
}

int ag_ffx_edge_on_face_vertex(AG_TEDGE* E, AG_EDGE_HIT* h, AG_TEDGE* E2, AG_EDGE_HIT* h2,
                               AG_HIT_GROUPS* otherGroups, int* counter,
                               AG_FFX_VERTEX_GROUP** groups, int* status) {
    (void)otherGroups; // the records need nothing of the other side's hits
    if (status != nullptr && *status != 0)
        return 0;
    if (E == nullptr || h == nullptr || h->sides == nullptr || counter == nullptr ||
        groups == nullptr)
        return 1;
    const int cls = edgeOnFaceClass(E, h);
    if (cls != 2 && cls != -2)
        return 1;
    EdgeOnFaceSite s{};
    s.P = h->P;
    s.uvA = edgeOnFaceUvOwn(E, h);
    s.uvB = h->sides->uv;
    s.faceA = ag_tedge_face(E);
    s.faceB = h->sides->face;
    if (!edgeOnFaceFrame(s.faceA, s.uvA, &s.fa))
        return 1;
    if (!edgeOnFaceFrame(s.faceB, s.uvB, &s.fb))
        return 2;
    static constexpr int kFirst[4] = {3, 4, 6, 7};
    static constexpr int kSecond[4] = {8, 9, 11, 12};
    const int r =
        edgeOnFaceSingle(s, E, h->t, edgeOnFaceUvTwin(E, h), 2, h, h2, counter, kFirst, groups);
    if (r != 0 || E2 == nullptr || h2 == nullptr)
        return r;
    return edgeOnFaceSingle(s, E2, h2->t, edgeOnFaceUvTwin(E2, h2), -2, h, h2, counter, kSecond,
                            groups);
}

namespace {

// The side code of a hit's first side record read before or after the
// point.
int edgeOnFaceCode(AG_EDGE_HIT* h, bool after) {
    return after ? h->sides->after : h->sides->before;
}

// Whether the end of A's edge counts: directly when both side codes are 4
// and the edges match, else by the corner test of A's edge against B's
// corner (arriving rB, leaving sB). -1 when the corner test fails.
int edgeOnFaceEndCounts(bool direct, int cA, AG_TEDGE* probe, double tProbe, bool forward,
                        const EdgeOnFaceSite& s, AG_TEDGE* rB, AG_EDGE_HIT* hB1, AG_TEDGE* sB,
                        AG_EDGE_HIT* hB2) {
    if (cA == 4)
        return direct ? 1 : 0;
    const int fA = ag_face_flip_bit(s.faceA), fB = ag_face_flip_bit(s.faceB);
    int onA = 0, onB = 0, st = 0;
    const int r = ag_curve_dir_in_corner(
        forward ? 1 : 0, s.fa.N, fA != (probe->revedge != 0 ? 1 : 0) ? 1 : 0, tProbe,
        ag_tedge_edge(probe), fB != (rB->revedge != 0 ? 1 : 0) ? 1 : 0, hB1->t, ag_tedge_edge(rB),
        fB != (sB->revedge != 0 ? 1 : 0) ? 1 : 0, hB2->t, ag_tedge_edge(sB), &onA, &onB, &st);
    return r < 0 ? -1 : r;
}

// One end of the pair (A's edge aE at aHit with B's edge bE at bHit): the
// record when it counts, or the failed step (codes: corner test, tangent,
// rule for A's edge, B's tangent, rule for B's edge, A's and B's (u, v)).
struct EdgeOnFacePairEnd {
    AG_TEDGE* aE;
    AG_EDGE_HIT* aHit;
    AG_TEDGE* bE;
    AG_EDGE_HIT* bHit;
    int cA, cB;
    bool direct;
    bool forward;
    int end;
    int codes[7];
};

int edgeOnFacePairEnd(const EdgeOnFaceSite& s, const EdgeOnFacePairEnd& e, AG_TEDGE* rB,
                      AG_EDGE_HIT* hB1, AG_TEDGE* sB, AG_EDGE_HIT* hB2, AG_EDGE_HIT* const* hits,
                      int* counter, AG_FFX_VERTEX_GROUP** groups) {
    const int counts =
        edgeOnFaceEndCounts(e.direct, e.cA, e.aE, e.aHit->t, e.forward, s, rB, hB1, sB, hB2);
    if (counts < 0)
        return e.codes[0];
    if (counts == 0)
        return 0;
    const int fA = ag_face_flip_bit(s.faceA), fB = ag_face_flip_bit(s.faceB);
    double T[3];
    if (!edgeOnFaceTangent(e.aE, e.aHit->t, fA != (e.aE->revedge != 0 ? 1 : 0), T))
        return e.codes[1];
    int st = 0;
    int ok = ag_ffx_edge_on_face_rule(1, T, s.uvB, s.faceB, edgeOnFaceTwinFace(e.aE),
                                      edgeOnFaceUvTwin(e.aE, e.aHit), &st);
    if (st != 0)
        return e.codes[2];
    if (ok == 0)
        return 0;
    if (e.direct) {
        // B's edge lies on A as well: the rule must accept it from A's side.
        double TB[3];
        if (!edgeOnFaceTangent(e.bE, e.bHit->t, fB != (e.bE->revedge != 0 ? 1 : 0), TB))
            return e.codes[3];
        ok = ag_ffx_edge_on_face_rule(1, TB, s.uvA, s.faceA, edgeOnFaceTwinFace(e.bE),
                                      edgeOnFaceUvTwin(e.bE, e.bHit), &st);
        if (st != 0)
            return e.codes[4];
        if (ok == 0)
            return 0;
    }
    double duvA[2], duvB[2];
    bool onA = false;
    if (!edgeOnFaceDuv(s, T, duvA, duvB, &onA))
        return onA ? e.codes[6] : e.codes[5];
    // One id for the four hits: A's two hits decide, B's take it.
    const int id = edgeOnFaceVid(hits[0], hits[1], counter);
    for (int i = 2; i < 4; ++i)
        if (hits[i] != nullptr)
            hits[i]->level = id;
    AG_FFX_VERTEX r = edgeOnFaceFields(s, id, T, e.end, duvA, duvB);
    r.oteA = e.aE;
    r.oteB = e.bE;
    r.tA = e.aHit->t;
    r.tB = e.bHit->t;
    r.sideA = 1;
    r.sideB = e.direct ? 1 : 0;
    edgeOnFaceAdd(groups, s.faceA, s.faceB, r);
    return 0;
}

} // namespace

int ag_ffx_edge_on_face_vertex_pair(AG_TEDGE* pA, AG_EDGE_HIT* hA1, AG_TEDGE* qA, AG_EDGE_HIT* hA2,
                                    AG_HIT_GROUPS* hitGroups, AG_TEDGE* rB, AG_EDGE_HIT* hB1,
                                    AG_TEDGE* sB, AG_EDGE_HIT* hB2, int* counter,
                                    AG_FFX_VERTEX_GROUP** groups, int* status) {
    (void)hitGroups; // the four hits are given
    if (status != nullptr && *status != 0)
        return 0;
    for (AG_EDGE_HIT* h : {hA1, hA2, hB1, hB2})
        if (h == nullptr || h->sides == nullptr)
            return 1;
    if (pA == nullptr || qA == nullptr || rB == nullptr || sB == nullptr || counter == nullptr ||
        groups == nullptr)
        return 1;
    const int cls = edgeOnFaceClass(pA, hA1);
    if (cls != 2 && cls != -2)
        return 1;
    EdgeOnFaceSite s{};
    s.P = hA1->P;
    s.uvA = edgeOnFaceUvOwn(pA, hA1);
    s.uvB = edgeOnFaceUvOwn(rB, hB1);
    s.faceA = ag_tedge_face(pA);
    s.faceB = ag_tedge_face(rB);
    if (!edgeOnFaceFrame(s.faceA, s.uvA, &s.fa))
        return 1;
    if (!edgeOnFaceFrame(s.faceB, s.uvB, &s.fb))
        return 2;
    const bool fA = ag_face_flip_bit(s.faceA) != 0, fB = ag_face_flip_bit(s.faceB) != 0;
    AG_EDGE_HIT* const hits[4] = {hA1, hA2, hB1, hB2};

    // Leaving the vertex: pA with sB.
    EdgeOnFacePairEnd first{};
    first.aE = pA;
    first.aHit = hA1;
    first.bE = sB;
    first.bHit = hB2;
    first.cA = edgeOnFaceCode(hA1, fA != (pA->revedge != 0));
    first.cB = edgeOnFaceCode(hB2, fB == (sB->revedge != 0));
    first.direct = first.cA == 4 && first.cB == 4 &&
                   (sB == rB || (sB == hA1->sides->bedge && pA == hB2->sides->bedge));
    first.forward = true;
    first.end = 2;
    const int firstCodes[7] = {3, 4, 5, 6, 7, 9, 10};
    std::memcpy(first.codes, firstCodes, sizeof first.codes);
    int r = edgeOnFacePairEnd(s, first, rB, hB1, sB, hB2, hits, counter, groups);
    if (r != 0)
        return r;

    // Reaching it: qA with rB.
    EdgeOnFacePairEnd second{};
    second.aE = qA;
    second.aHit = hA2;
    second.bE = rB;
    second.bHit = hB1;
    second.cA = edgeOnFaceCode(hA2, fA == (qA->revedge != 0));
    second.cB = edgeOnFaceCode(hB1, fB != (rB->revedge != 0));
    second.direct = second.cA == 4 && second.cB == 4 &&
                    (qA == pA || (rB == hA2->sides->bedge && qA == hB1->sides->bedge));
    second.forward = false;
    second.end = -2;
    const int secondCodes[7] = {11, 12, 13, 14, 15, 17, 18};
    std::memcpy(second.codes, secondCodes, sizeof second.codes);
    r = edgeOnFacePairEnd(s, second, rB, hB1, sB, hB2, hits, counter, groups);
    return r;
}

namespace {

// 3 when x is negligible against y, 2 when y is negligible against x;
// else 1 same direction, -1 opposite, 0 neither, within half the squared
// sine of the angle tolerance on the cosine.
int edgeOnFaceDirRelation(const double* x, const double* y, int n) {
    double xx = 0, yy = 0, xy = 0;
    for (int i = 0; i < n; ++i) {
        xx += x[i] * x[i];
        yy += y[i] * y[i];
        xy += x[i] * y[i];
    }
    const double lx = std::sqrt(xx), ly = std::sqrt(yy);
    if (lx <= ag_eps * ly)
        return 3;
    if (ly <= ag_eps * lx)
        return 2;
    const double tol = 0.5 * ag_tol_angle_sin * ag_tol_angle_sin;
    const double c = xy / (lx * ly);
    if (c >= 1 - tol)
        return 1;
    if (c <= tol - 1)
        return -1;
    return 0;
}

bool edgeOnFaceSameUv(const double* a, const double* b) {
    return std::fabs(a[0] - b[0]) <= ag_tol_param && std::fabs(a[1] - b[1]) <= ag_tol_param;
}

bool edgeOnFaceSameRel(const double* a, const double* b, int n) {
    for (int i = 0; i < n; ++i)
        if (std::fabs(a[i] - b[i]) > 1e-12 * std::max({1.0, std::fabs(a[i]), std::fabs(b[i])}))
            return false;
    return true;
}

// The unit tangent of an edge's parameter curve at its start or end.
bool edgeOnFacePcurveTangent(AG_TEDGE* te, bool atEnd, double* w) {
    double dom[2], P[2];
    if (te == nullptr || te->pedge == nullptr || ag_domain(te->pedge, dom) != 0)
        return false;
    const int r = atEnd ? ag_eval_deriv_left(dom[1], te->pedge, P, w)
                        : ag_eval_deriv(dom[0], te->pedge, P, w);
    return r >= 0 && edgeOnFaceFinite(w, 2);
}

bool edgeOnFacePcurveEnds(AG_TEDGE* te, double* P0, double* P1) {
    double dom[2];
    return te->pedge != nullptr && ag_domain(te->pedge, dom) == 0 &&
           ag_eval_point(dom[0], te->pedge, P0) >= 0 && ag_eval_point(dom[1], te->pedge, P1) >= 0;
}

} // namespace

int ag_ffx_singular_edge_vertices(AG_HIT_GROUP* group, int side, AG_HIT_GROUPS* sideGroups,
                                  int* counter, AG_FFX_VERTEX_GROUP** groups, int* status) {
    if (side != 1 && side != -1)
        return 1;
    if (status != nullptr && *status != 0)
        return 0;
    if (group == nullptr || counter == nullptr || groups == nullptr)
        return 1;
    auto* E = static_cast<AG_TEDGE*>(group->key);
    AG_FACE* faceE = ag_tedge_face(E);
    double P0[2], P1[2];
    if (E == nullptr || faceE == nullptr || !edgeOnFacePcurveEnds(E, P0, P1))
        return 1;
    // One id for the call: the neighbours' end hits at the pole may have one.
    AG_EDGE_HIT* hp = ag_ffx_end_hit(1, ag_tedge_prev_with_edge(E), sideGroups);
    AG_EDGE_HIT* hn = ag_ffx_end_hit(0, ag_tedge_next_with_edge(E), sideGroups);
    int id = hp != nullptr && hp->level != 0 ? hp->level : hn != nullptr ? hn->level : 0;
    const int flipE = ag_face_flip_bit(faceE);
    AG_POLE_X* previous = nullptr;
    AG_EDGE_HIT* h = group->hits;
    for (int n = 0; h != nullptr && n < kEdgeOnFaceWalkLimit; ++n) {
        AG_POLE_X* e = h->src;
        if (e == nullptr)
            return 2;
        if (e->mark != 1)
            return 3;
        AG_HIT_SIDE* sd = h->sides;
        if (sd == nullptr || (sd->bedge != nullptr && sd->bedge != AG_HIT_UNSET_TEDGE))
            return 4;
        if (sd->cc_own != 0)
            return 5;
        AG_FACE* other = sd->face;
        // The two branches of a double root share their point and 3-D
        // direction but leave along opposite directions in S's parameter
        // plane: both are kept.
        const bool repeat = previous != nullptr && edgeOnFaceSameRel(previous->uvS, e->uvS, 2) &&
                            edgeOnFaceSameRel(previous->uvF, e->uvF, 2) &&
                            edgeOnFaceDirRelation(previous->dir, e->dir, 2) != 0 &&
                            edgeOnFaceDirRelation(previous->dir, e->dir, 2) != -1 &&
                            edgeOnFaceDirRelation(previous->dirF, e->dirF, 2) != 0;
        AG_EDGE_HIT* next = h->next != group->hits ? h->next : nullptr;
        if (repeat) {
            h = next;
            continue;
        }
        previous = e;
        int m = e->sense;
        if (m == 0)
            return 9;
        if (flipE != 0)
            m = -m;
        if (ag_face_flip_bit(other) != 0)
            m = -m;
        const double sg = m < 0 ? -1.0 : 1.0;
        double T[3], duvOwn[2], duvOther[2];
        for (int i = 0; i < 3; ++i)
            T[i] = sg * e->T[i];
        for (int i = 0; i < 2; ++i) {
            duvOwn[i] = sg * e->dir[i];
            duvOther[i] = sg * e->dirF[i];
        }
        // Does the direction run along a neighbouring edge at an end of E?
        AG_TEDGE* neighbour = nullptr;
        bool atStart = false;
        double w[2] = {0, 0};
        bool keep = true;
        if (edgeOnFaceSameUv(e->uvS, P0) || edgeOnFaceSameUv(e->uvS, P1)) {
            atStart = edgeOnFaceSameUv(e->uvS, P0);
            AG_TEDGE* nb = atStart ? E->prev : E->next;
            if (edgeOnFacePcurveTangent(nb, atStart, w)) {
                const int r = edgeOnFaceDirRelation(w, duvOwn, 2);
                if ((r == 1 && flipE == 0) || (r == -1 && flipE != 0)) {
                    neighbour = nb;
                } else if (r == 1 || r == -1) {
                    keep = false;
                } else if (r == 0) {
                    const double c = (duvOwn[0] * w[0] + duvOwn[1] * w[1]) *
                                     (w[0] * duvOwn[1] - w[1] * duvOwn[0]);
                    keep = atStart ? c < 0 : c > 0;
                }
            }
        }
        if (!keep) {
            h = next;
            continue;
        }
        AG_EDGE_HIT* shared = nullptr;
        AG_TEDGE* key = nullptr;
        if (neighbour != nullptr) {
            key = neighbour->edge != nullptr ? neighbour : neighbour->twin;
            AG_HIT_GROUP* g = ag_ffx_hit_group_of(sideGroups, key);
            if (g == nullptr || g->hits == nullptr)
                return 6;
            // The previous edge ends at the vertex, the next one starts
            // there; a reversed key or a twin key turns that round.
            bool last = atStart;
            if (key->revedge != 0)
                last = !last;
            if (key != neighbour)
                last = !last;
            shared = last ? g->hits->prev : g->hits;
            const double* uvShared = key != neighbour ? shared->uv2 : shared->uv;
            double d2 = 0;
            for (int i = 0; i < 3; ++i)
                d2 += (shared->P[i] - h->P[i]) * (shared->P[i] - h->P[i]);
            if (d2 > ag_tol_point * ag_tol_point || !edgeOnFaceSameUv(uvShared, e->uvS))
                return 7;
        }
        if (id == 0)
            id = ++*counter;
        h->level = id;
        if (shared != nullptr)
            shared->level = id;
        const int end = m > 0 ? -3 : 3;
        int f = flipE, g = 0;
        AG_TEDGE* ote = E;
        double t = h->t;
        if (neighbour != nullptr) {
            ote = neighbour;
            double dom[2] = {0, 0};
            ag_domain(ag_tedge_edge(key), dom);
            const bool useStart = atStart == (key->revedge != 0);
            t = useStart ? dom[0] : dom[1];
            f = atStart ? (m > 0 ? 1 : 0) : (m <= 0 ? 1 : 0);
            g = f != 0 ? -1 : 1;
        }
        AG_FFX_VERTEX r{};
        r.vid0 = r.vid1 = id;
        std::memcpy(r.pt, h->P, sizeof r.pt);
        r.kind = 0;
        if (side == 1) {
            std::memcpy(r.dir, T, sizeof r.dir);
            r.end = end;
            std::memcpy(r.uvA, e->uvS, sizeof r.uvA);
            std::memcpy(r.uvB, e->uvF, sizeof r.uvB);
            std::memcpy(r.duvA, duvOwn, sizeof r.duvA);
            std::memcpy(r.duvB, duvOther, sizeof r.duvB);
            r.lhs = f;
            r.rhs = ag_face_flip_bit(other) != 0 ? 0 : 1;
            r.oteA = ote;
            r.tA = t;
            r.sideA = g;
            edgeOnFaceAdd(groups, faceE, other, r);
        } else {
            // Read from A to B: the other face is A.
            for (int i = 0; i < 3; ++i)
                r.dir[i] = -T[i];
            r.end = -end;
            std::memcpy(r.uvA, e->uvF, sizeof r.uvA);
            std::memcpy(r.uvB, e->uvS, sizeof r.uvB);
            for (int i = 0; i < 2; ++i) {
                r.duvA[i] = -duvOther[i];
                r.duvB[i] = -duvOwn[i];
            }
            r.lhs = ag_face_flip_bit(other);
            r.rhs = f != 0 ? 0 : 1;
            r.oteB = ote;
            r.tB = t;
            r.sideB = -g;
            edgeOnFaceAdd(groups, other, faceE, r);
        }
        h = next;
    }
    return 0;
}
