/*
 * Casts straight rays at the faces of a closed shell and reads the answer off the hits: the
 * nearest hit tells whether a point is enclosed, and the parity of the hits along a face normal
 * tells which way the normals point. Both probes begin at a face near a chosen point and move on
 * round the face ring when a ray gives no clear answer. They share shell->outer: ag_shell_orient
 * writes it and ag_shell_classify_point only reads it, so a shell with inward normals has to be
 * oriented before points are classified or shells are tested for nesting.
 */
#include "Components/Geometry/Surfaces/agShellOrient.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agEdgeHits.h"
#include "Components/Geometry/Projection/agTedgeFaceHits.h"
#include "Components/Geometry/Projection/agUvParity.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfParamUtils.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <cmath>
#include <vector>

namespace {

// Bounds both ray loops; after that many unclear rays classification answers 0 and orientation
// stores 2.
constexpr int kShellOrientRays = 21;

// The id is compared before the record is used as a surface; a face without a surface, or with
// another kind of record there, gives null, so callers have to test the result.
AG_SURFACE* shellOrientSurface(AG_FACE* f) {
    auto* s = f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
    return s != nullptr && s->id == AG_SURFACE_ID ? s : nullptr;
}

// The box of the shell's faces' surfaces (lo, hi); false when none has one.
bool shellOrientBox(AG_SHELL* shell, double* lo, double* hi) {
    bool any = false;
    for (AG_FACE* f : agring::members(shell->face0)) {
        AG_SURFACE* s = shellOrientSurface(f);
        AG_BOX* b = s != nullptr ? ag_box_of(s) : nullptr;
        if (b == nullptr)
            continue;
        // The first box found is copied and later ones widen it, so lo and hi need no initial
        // values and stay unset when the result is false.
        for (int k = 0; k < 3; ++k) {
            lo[k] = any ? std::fmin(lo[k], b->min[k]) : b->min[k];
            hi[k] = any ? std::fmax(hi[k], b->max[k]) : b->max[k];
        }
        any = true;
    }
    return any;
}

// Index of the face whose surface box centre lies nearest P.
size_t shellOrientNearestFace(const std::vector<AG_FACE*>& faces, const double* P) {
    // Stays 0 when no face has a box, so the result is a place to start from and no proof that
    // this face is usable. A negative bestD means nothing measured yet, and of equally near faces
    // the first is kept.
    size_t best = 0;
    double bestD = -1.0;
    for (size_t i = 0; i < faces.size(); ++i) {
        AG_SURFACE* s = shellOrientSurface(faces[i]);
        AG_BOX* b = s != nullptr ? ag_box_of(s) : nullptr;
        if (b == nullptr)
            continue;
        double c[3];
        ag_box_center(b, c, 3);
        const double d = ag_v_dist2(c, P, 3);
        if (bestD < 0.0 || d < bestD) {
            bestD = d;
            best = i;
        }
    }
    return best;
}

// From face index k on around the ring, the first face with an interior
// point: its index (faces.size() when none), the (u, v) and the point.
size_t shellOrientInteriorFrom(const std::vector<AG_FACE*>& faces, size_t k, double* uv,
                               double* S) {
    // With 5 faces and k = 3 the order is 3, 4, 0, 1, 2. An empty list skips the loop and returns
    // 0, which equals faces.size(); callers test for that before they take a remainder by the
    // size.
    for (size_t i = 0; i < faces.size(); ++i) {
        const size_t j = (k + i) % faces.size();
        AG_SURFACE* s = shellOrientSurface(faces[j]);
        int tang = 0;
        if (s != nullptr &&
            ag_face_interior_uv(faces[j], &uv[0], &uv[1], 100 * ag_tol_tiny, &tang) != 0 &&
            ag_srf_point(uv[0], uv[1], s, S) >= 0)
            return j;
    }
    return faces.size();
}

// A free-standing straight trimming edge from A to B (no face, no twin).
struct ShellOrientRay {
    AG_TEDGE te{};
    ShellOrientRay(const double* A, const double* B) {
        te.id = AG_TEDGE_ID;
        // A ring of one: a walk along next or prev comes straight back to this edge.
        te.next = te.prev = &te;
        te.gcon = -1;
        te.edge = ag_curve_line(A, B, 3);
    }
    ~ShellOrientRay() { reset(); }
    void reset() {
        auto* c = static_cast<AG_CURVE*>(te.edge);
        if (c != nullptr)
            ag_curve_free(&c);
        te.edge = nullptr;
    }
    // The old line is freed before the new one is made, so A and B must not point into the curve
    // being replaced.
    void to(const double* A, const double* B) {
        reset();
        te.edge = ag_curve_line(A, B, 3);
    }
    // A copy would free the same line a second time, and its next and prev would still point into
    // the first object.
    ShellOrientRay(const ShellOrientRay&) = delete;
    ShellOrientRay& operator=(const ShellOrientRay&) = delete;
};

} // namespace

// Each step drops P onto the tangent plane at (u, v), expresses that foot in Su and Sv, and moves
// uv by the two coefficients. uv is changed in place, also when the result is 0. Convergence is
// tested before a step, so the position after the last step goes untested.
int ag_srf_project_newton(AG_SURFACE* srf, double* uv, const double* P) {
    if (srf == nullptr || uv == nullptr || P == nullptr || !std::isfinite(uv[0]) ||
        !std::isfinite(uv[1]))
        return 0;
    double d[4];
    if (ag_domain(srf, d) != 0)
        return 0;
    for (int it = 0; it < 17; ++it) {
        double S[3], Su[3], Sv[3], N[3];
        if (ag_srf_point_deriv(uv[0], uv[1], srf, S, Su, Sv) < 0)
            return 0;
        ag_v_cross(Su, Sv, N);
        const double nn = ag_v_dot(N, N, 3);
        // Near-parallel or vanishing derivatives span no tangent plane; written as a negation, the
        // test also catches NaN.
        if (!(nn >= ag_sqrt_eps))
            return 0;
        double PS[3], X[3];
        ag_v_sub(P, S, PS, 3);
        // N is not a unit vector, hence the division by its squared length here and the full N in
        // the subtraction. With Su = (2,0,0), Sv = (0,1,0) and P - S = (1,1,5), N is (0,0,2), h =
        // 10/4 = 2.5 and X - S = (1,1,0).
        const double h = ag_v_dot(PS, N, 3) / nn;
        for (int k = 0; k < 3; ++k)
            X[k] = P[k] - h * N[k];
        double XS[3];
        ag_v_sub(X, S, XS, 3);
        // Squared lengths are compared, so the factor 0.0001 asks for a hundredth of the point
        // tolerance in distance.
        if (ag_v_dot(XS, XS, 3) <= 0.0001 * ag_tol_point2)
            return 1;
        // X = S + du Su + dv Sv by least squares.
        const double a = ag_v_dot(Su, Su, 3), b = ag_v_dot(Su, Sv, 3), c = ag_v_dot(Sv, Sv, 3);
        const double r0 = ag_v_dot(XS, Su, 3), r1 = ag_v_dot(XS, Sv, 3);
        const double det = a * c - b * b;
        if (!(std::fabs(det) > ag_eps * a * c) || !std::isfinite(det))
            return 0;
        // Cramer's rule, then the clamp to the domain. In the example above a = 4, b = 0, c = 1,
        // r0 = 2, r1 = 1 and det = 4, so du = 0.5 and dv = 1. When the foot lies outside the
        // domain, the clamp holds uv at the border, the remaining step stays long and the loop
        // ends in 0.
        uv[0] = std::fmin(std::fmax(uv[0] + (r0 * c - r1 * b) / det, d[0]), d[2]);
        uv[1] = std::fmin(std::fmax(uv[1] + (r1 * a - r0 * b) / det, d[1]), d[3]);
    }
    return 0;
}

// The edge's own curve is preferred and the parameter-plane curve stands in when there is none; t
// has to be a parameter of whichever is used. A missing face or curve also gives 0, the same value
// as a valid answer.
int ag_tedge_param_side(double t, AG_TEDGE* te) {
    AG_FACE* f = te != nullptr && te->owner != nullptr ? te->owner->owner : nullptr;
    if (f == nullptr)
        return 0;
    void* c = ag_tedge_edge(te);
    if (c == nullptr)
        c = te->pedge;
    auto* C = static_cast<AG_CURVE*>(c);
    double dom[2];
    if (C == nullptr || C->id != AG_CURVE_ID || ag_curve_domain(C, dom) != 0)
        return 0;
    // On the domain [0, 10], t = 8 is 2 from the end and 8 from the start, so r = 1. The answer is
    // turned round when just one of flipnorm and revedge is set, since two reversals cancel.
    const int r = std::fabs(dom[1] - t) < std::fabs(t - dom[0]) ? 1 : 0;
    return (f->flipnorm != 0) == (te->revedge != 0) ? r : 1 - r;
}

// The curvatures are compared twice: code holds the first choice of sides, code2 the opposite
// sides for a surface whose point lies on a knot line, where curvature may jump. Away from knots
// code2 repeats code. If only the second pass fails, code is already set and code2 is still 0.
void ag_srf_pair_side_classify(const double* T, int a, int b, const double* uv1, AG_SURFACE* S1,
                               int c, const double* uv2, AG_SURFACE* S2, int* code, int* code2,
                               int* failed) {
    int lc = 0, lc2 = 0, lf = 0;
    int& cd = code != nullptr ? *code : lc;
    int& cd2 = code2 != nullptr ? *code2 : lc2;
    int& fl = failed != nullptr ? *failed : lf;
    cd = cd2 = fl = 0;
    if (T == nullptr || uv1 == nullptr || uv2 == nullptr || S1 == nullptr || S2 == nullptr) {
        fl = 1;
        return;
    }
    const int neg2 = a < 1 ? 1 : 0;
    double k1 = 0.0, k2 = 0.0;
    int st = 0;
    ag_srf_normal_curvature_across(uv1, T, 0, b, S1, &k1, &st);
    if (st != 0) {
        fl = 1;
        return;
    }
    ag_srf_normal_curvature_across(uv2, T, neg2, c, S2, &k2, &st);
    if (st != 0) {
        fl = 2;
        return;
    }
    // The sign of a picks the -3 or 3 for equal bending; otherwise the sign of f decides. With a =
    // 1, k1 = 0.2 and k2 = 0.5, f is 0.3 and the code -2.
    auto classify = [a](double f) {
        if (std::fabs(f) < ag_tol_point)
            return a < 1 ? -3 : 3;
        return f > 0 ? -2 : 2;
    };
    // For a below 1 the curvatures are added, so equal bending means opposite values: 0.2 and -0.2
    // give 0 and the code -3.
    double f = a < 1 ? k2 + k1 : k2 - k1;
    cd = classify(f);
    const bool knot1 = ag_srf_u_on_knot(uv1[0], S1) != 0 || ag_srf_v_on_knot(uv1[1], S1) != 0;
    const bool knot2 = ag_srf_u_on_knot(uv2[0], S2) != 0 || ag_srf_v_on_knot(uv2[1], S2) != 0;
    if (knot1) {
        ag_srf_normal_curvature_across(uv1, T, 1, b, S1, &k1, &st);
        if (st != 0) {
            fl = 1;
            return;
        }
    }
    if (knot2) {
        ag_srf_normal_curvature_across(uv2, T, 1 - neg2, c, S2, &k2, &st);
        if (st != 0) {
            fl = 2;
            return;
        }
    }
    f = a < 1 ? k2 + k1 : k2 - k1;
    cd2 = classify(f);
}

// The 3-D edge curve is evaluated at its first node's parameter. Only when there is no such curve
// does the path lead through the parameter-plane curve and the face's surface; a failed evaluation
// of the 3-D curve returns 0 without that second attempt.
int ag_shell_first_point(AG_SHELL* shell, double* P) {
    if (shell == nullptr || P == nullptr || shell->face0 == nullptr ||
        shell->face0->ob == nullptr || shell->face0->ob->te0 == nullptr)
        return 0;
    AG_TEDGE* te = shell->face0->ob->te0;
    auto* E = static_cast<AG_CURVE*>(te->edge);
    if (E != nullptr && E->id == AG_CURVE_ID && E->bs0 != nullptr) {
        AG_SPLINE* bs = E->bs0;
        return bs->node0 != nullptr && bs->node0->t != nullptr &&
                       ag_eval_point(*bs->node0->t, bs, P) >= 0
                   ? 1
                   : 0;
    }
    auto* pc = static_cast<AG_CURVE*>(te->pedge);
    AG_SURFACE* srf = shellOrientSurface(shell->face0);
    if (pc == nullptr || pc->id != AG_CURVE_ID || pc->bs0 == nullptr || srf == nullptr)
        return 0;
    double uv[2];
    AG_SPLINE* bs = pc->bs0;
    if (bs->node0 == nullptr || bs->node0->t == nullptr ||
        ag_eval_point(*bs->node0->t, bs, uv) < 0)
        return 0;
    return ag_srf_point(uv[0], uv[1], srf, P) >= 0 ? 1 : 0;
}

// Aims rays from P at interior points of faces and lets the hit nearest P decide. Callers cannot
// tell outside from undecided, as both give 0.
int ag_shell_classify_point(const double* P, AG_SHELL* shell, double tol) {
    if (shell == nullptr || P == nullptr || shell->face0 == nullptr || !std::isfinite(P[0]) ||
        !std::isfinite(P[1]) || !std::isfinite(P[2]))
        return 0;
    double lo[3], hi[3];
    if (!shellOrientBox(shell, lo, hi))
        return 0;
    // A point beyond the box by more than tol cannot be enclosed, which spares the ray casting.
    for (int k = 0; k < 3; ++k)
        if (P[k] < lo[k] - tol || P[k] > hi[k] + tol)
            return 0;
    if (ag_shell_count_open(shell, 1) != 0)
        return 0;
    const std::vector<AG_FACE*> faces = agring::members(shell->face0);
    size_t k = shellOrientNearestFace(faces, P);
    for (int ray = 0; ray < kShellOrientRays; ++ray) {
        double uv[2], S[3];
        const size_t j = shellOrientInteriorFrom(faces, k, uv, S);
        if (j == faces.size())
            return 0;
        // The next ray aims at a face further round the ring, so an unclear direction is not
        // simply repeated.
        k = (j + 1) % faces.size();
        if (ag_v_dist2(P, S, 3) < ag_tol_point2)
            return -1;
        double best = ag_v_dist2(P, S, 3) + 2 * tol;
        ShellOrientRay r(P, S);
        int inside = -1;
        bool usable = true;
        for (AG_FACE* f : faces) {
            AG_EDGE_HIT* hits = nullptr;
            int flag = 0, st = 0;
            ag_tedge_face_hits(&r.te, f, tol, &hits, &flag, &st);
            bool shortened = false;
            double endAt[3];
            for (AG_EDGE_HIT* h : agring::members(hits)) {
                const double d = ag_v_dist2(P, h->P, 3);
                if (d < ag_tol_point2) {
                    ag_edge_hit_ring_free(&hits);
                    return -1;
                }
                if (d >= best || h->sides == nullptr)
                    continue;
                // Each nearer hit replaces the verdict of the one before, including an unusable
                // one. The side code before the hit gives it: 1 or 2 means P is on the outer side,
                // a negative code the inner side, and other codes leave the ray undecided until a
                // nearer hit turns up.
                best = d;
                const int code = h->sides->before;
                if (code == 1 || code == 2) {
                    inside = 0;
                    usable = true;
                } else if (code < 0) {
                    inside = 1;
                    usable = true;
                } else {
                    usable = false;
                }
                // The hit point is copied because the ring is freed before the ray is cut back to
                // it. The shorter ray spares the remaining faces hits that could no longer be
                // nearest.
                ag_v_copy(h->P, endAt, 3);
                shortened = true;
            }
            ag_edge_hit_ring_free(&hits);
            if (shortened)
                r.to(P, endAt);
        }
        if (!usable || inside < 0)
            continue;
        // The side codes follow the face normals, so inward normals (outer below 0) swap the
        // answer. Other values, 0 and 2 among them, leave it as it is.
        return shell->outer < 0 ? 1 - inside : inside;
    }
    return 0;
}

// Shoots a ray along a face normal and counts its hits. The openness test comes before the early
// return, so a shell that has been opened loses its old outer value.
int ag_shell_orient(AG_SHELL* shell) {
    if (shell == nullptr)
        return 0;
    if (shell->face0 == nullptr) {
        shell->outer = 0;
        return 0;
    }
    const int open = ag_shell_count_open(shell, 0);
    if (open != 0) {
        shell->outer = 0;
        return open;
    }
    // A stored 2 also counts as set; outer has to be put back to 0 to have the direction worked
    // out again.
    if (shell->outer != 0)
        return 0;
    double lo[3], hi[3];
    if (!shellOrientBox(shell, lo, hi)) {
        shell->outer = 0;
        return 0;
    }
    // Longer than the box diagonal, so a ray from a point in the box ends outside it: for a unit
    // cube 1.2 * 1.732 = 2.08.
    const double len = 1.2 * std::sqrt(ag_v_dist2(lo, hi, 3));
    const std::vector<AG_FACE*> faces = agring::members(shell->face0);
    size_t k = shellOrientNearestFace(faces, hi);
    for (int ray = 0; ray < kShellOrientRays; ++ray) {
        double uv[2], S[3], N[3], Q[3];
        const size_t j = shellOrientInteriorFrom(faces, k, uv, S);
        if (j == faces.size())
            break;
        k = (j + 1) % faces.size();
        if (ag_srf_point_unit_normal(uv[0], uv[1], shellOrientSurface(faces[j]), Q, N) < 0)
            continue;
        // From here N is the face's normal, no longer just the surface's.
        if (faces[j]->flipnorm != 0)
            ag_v_negate(N, N, 3);
        double E[3];
        for (int c = 0; c < 3; ++c)
            E[c] = S[c] + len * N[c];
        ShellOrientRay r(S, E);
        int count = 0;
        bool usable = true;
        for (AG_FACE* f : faces) {
            AG_EDGE_HIT* hits = nullptr;
            int flag = 0, st = 0;
            ag_tedge_face_hits(&r.te, f, ag_tol_point, &hits, &flag, &st);
            for (AG_EDGE_HIT* h : agring::members(hits)) {
                ++count;
                // A hit on a face's border could be counted again by the neighbouring face, and an
                // unclear side code may be no crossing; either would spoil the parity, so the
                // whole ray is dropped.
                for (AG_HIT_SIDE* s : agring::members(h->sides))
                    if (s->before > 2 || s->after > 2 ||
                        (s->bedge != nullptr && s->bedge != AG_HIT_UNSET_TEDGE))
                        usable = false;
            }
            ag_edge_hit_ring_free(&hits);
            if (st != 0)
                usable = false;
            if (!usable)
                break;
        }
        if (!usable)
            continue;
        // The starting point lies on the shell and counts as a hit itself. On a cube an outward
        // ray has that 1 hit, giving 1; an inward ray also meets the opposite face, giving 2 hits
        // and -1.
        shell->outer = count <= 0 || count % 2 == 1 ? 1 : -1;
        return 0;
    }
    shell->outer = 2;
    return 0;
}

// One point stands for a whole shell, which is sound only when the two shells do not cross. A
// point on the other shell (-1) does not count as inside.
int ag_shell_pair_contains(AG_SHELL* A, AG_SHELL* B, double tol) {
    if (A == nullptr || B == nullptr)
        return 0;
    double alo[3], ahi[3], blo[3], bhi[3];
    if (!shellOrientBox(A, alo, ahi) || !shellOrientBox(B, blo, bhi))
        return 0;
    // Boxes further apart than tol along one axis rule out containment.
    for (int k = 0; k < 3; ++k)
        if (ahi[k] < blo[k] - tol || bhi[k] < alo[k] - tol)
            return 0;
    double P[3];
    if (ag_shell_first_point(A, P) != 0 && ag_shell_classify_point(P, B, tol) == 1)
        return 2;
    if (ag_shell_first_point(B, P) != 0 && ag_shell_classify_point(P, A, tol) == 1)
        return 1;
    return 0;
}

namespace {

// Drops the count of open edges; callers of the service learn the outcome from shell->outer.
void shellOrientEntry(AG_SHELL* shell) {
    (void)ag_shell_orient(shell);
}

} // namespace

// The shell_classify service runs the orientation, not the point test, and is available only after
// this call.
void ag_shell_orient_register_services() {
    ag_services.shell_classify = shellOrientEntry;
}
