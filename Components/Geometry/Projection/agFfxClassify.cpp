/*
 * Classifies a boundary point of face A, where edge p arrives and edge q leaves, against a second
 * face B. Region codes taken from the two edge points sort the stretches on either side into
 * negative, positive and boundary cases, which dot products with the given directions and the turn
 * order of the two edges then settle. Boundary codes also need a tangent side test, which compares
 * the face across the edge with A and B, by normals first and curvature second. The answer goes
 * into a pair of results cleared on entry. A late failure can leave them half filled, so a caller
 * checks for failure before reading them.
 */
#include "Components/Geometry/Projection/agFfxClassify.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agDerivGrid.h"
#include "Components/Geometry/Projection/agFfxEdgeBoundary.h"
#include "Components/Geometry/Projection/agSrfEvalReq.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"

#include <cmath>
#include <limits>

namespace {

// These numbers go straight to ag_status. The 68xx ones name the routine that failed, and the
// sub-code passed with them tells which of its checks did.
constexpr int kFcCode = 904;
constexpr int kFcLevel = 2;
constexpr int kFcEdgePoint = 6866;
constexpr int kFcVertex = 6869;
constexpr int kFcVertex2 = 6870;
constexpr int kFcBedgeSign = 6858;
constexpr int kFcSide2 = 6878;
constexpr int kFcSide = 6879;
constexpr int kFcSideUv = 6877;

// About 1.5e-8. It is an absolute bound, used for dot products and for parameter distances alike,
// and is not scaled to a curve's domain.
const double kFcSqrtEps = std::sqrt(std::numeric_limits<double>::epsilon());
// About 0.0087: a unit tangent whose dot product with a unit axis is larger leans more than half a
// degree out of the plane across that axis.
const double kFcSinHalfDegree = std::sin(0.5 * M_PI / 180.0);

// Makes sure a failure shows in the caller's status: if the hook leaves *status at 0, the routine
// number is stored there. Tests further down that go on only while the status is 0 depend on this.
// With a null status the failure reaches the hook alone.
void fcReport(int routine, int sub, int* status) {
    int local = 0;
    ag_status(routine, sub, kFcCode, kFcLevel, status != nullptr ? status : &local);
    if (status != nullptr && *status == 0)
        *status = routine;
}

// The face across the edge. A null answer makes the tangent side tests return 1 without computing
// anything.
AG_FACE* fcTwinFace(AG_TEDGE* te) {
    return te != nullptr ? ag_tedge_face(te->twin) : nullptr;
}

// The edge's 3-D curve: its own, else its twin's.
void* fcCurveOf(AG_TEDGE* te) {
    if (te == nullptr)
        return nullptr;
    if (te->edge != nullptr)
        return te->edge;
    return te->twin != nullptr ? te->twin->edge : nullptr;
}

// The edge runs against its face's orientation.
int fcReversed(AG_TEDGE* te, AG_FACE* face) {
    // Two reversals cancel: flipnorm 1 with revedge 1 gives 0, flipnorm 1 with revedge 0 gives 1.
    // A null face or edge counts as not reversed.
    const int flip = face != nullptr && face->flipnorm != 0 ? 1 : 0;
    return flip != (te != nullptr && te->revedge != 0 ? 1 : 0) ? 1 : 0;
}

AG_EDGE_PARTNER* fcSideOf(AG_EDGE_POINT* E) {
    return E != nullptr ? E->partners : nullptr;
}

// Region code of the part p comes from (I) and of the part q goes to (J).
int fcArrivingCode(AG_EDGE_PARTNER* F, int rev) {
    // code0 belongs to the stretch before the point in the curve's own direction and code1 to the
    // stretch after it, so a reversed edge arrives from the code1 stretch. fcLeavingCode is the
    // mirror image.
    return F == nullptr ? 3 : rev != 0 ? F->code1 : F->code0;
}
int fcLeavingCode(AG_EDGE_PARTNER* F, int rev) {
    return F == nullptr ? 3 : rev != 0 ? F->code0 : F->code1;
}

double fcDot(const double* a, const double* b) {
    return ag_v_dot(a, b, 3);
}

// (a x b) . c
double fcTriple(const double* a, const double* b, const double* c) {
    double x[3];
    ag_v_cross(a, b, x);
    return fcDot(x, c);
}

// Curvature vector of a curve at t from one side; false when it cannot be
// evaluated or has no speed.
bool fcCurvatureVector(void* curve, double t, int side, double* k) {
    double P[3], D1[3], D2[3];
    double* out[3] = {P, D1, D2};
    if (curve == nullptr || ag_dim(curve) != 3 || ag_eval(t, curve, side, 2, out) != 0)
        return false;
    const double s2 = fcDot(D1, D1);
    // Written as a negation so that a NaN speed fails as well.
    if (!(s2 > 0.0) || !std::isfinite(s2))
        return false;
    // Removes the part of the second derivative along the tangent and divides the rest by the
    // squared speed, which makes the result independent of the parametrisation. A circle of radius
    // 2 run at speed 2 has a second derivative of length 2 and gives 2 / 4 = 0.5, which is 1 /
    // radius.
    const double a = fcDot(D2, D1) / s2;
    for (int i = 0; i < 3; ++i)
        k[i] = (D2[i] - a * D1[i]) / s2;
    return true;
}

// The three curvatures compared by the tangent side tests, and their
// decision.
int fcTangentDecision(int x, const double* t, const double* nB, const double* nA, const double* nT,
                      double curvA, double curvB, double curvT) {
    const double e1 = kFcSqrtEps, e2 = 1e-6;
    // x decides ties. With both curvatures at 0.5 the difference 0 fails the test > 1e-6 but
    // passes > -1e-6, so B counts as above T when x is nonzero and not when it is 0.
    const bool bAboveT = (curvB - curvT > e2) || (x != 0 && curvB - curvT > -e2);
    double tn[3];
    // t x nT lies in T's tangent plane, square to the edge, so its dot product with nB tells on
    // which side of B's tangent plane T leaves. With t = (1,0,0), nB = nA = (0,0,1) and nT =
    // (0,-1,0) it is (0,0,-1), so c = -1 and the answer is 1. With nT = (0,1,0), c = 1 and the
    // answer is 0.
    ag_v_cross(t, nT, tn);
    if (fcDot(nB, nA) > 0.0) {
        const double c = fcDot(tn, nB);
        if (c < -e1)
            return 1;
        if (c > e1)
            return 0;
        // T is tangent to B here, so curvature has to decide. Normals pointing the same way allow
        // a plain difference. Opposed normals turn the sign of one curvature, which is why A and T
        // are added instead.
        if (fcDot(nB, nT) > 0.0)
            return bAboveT ? 1 : 0;
        return curvA + curvT > 0.0 ? 1 : 0;
    }
    // From here on nA and nB do not point the same way. If T is not tangent to A, or its normal
    // points to A's side, A is weighed against B and T's curvature plays no part.
    if (std::fabs(fcDot(tn, nA)) > e1 || fcDot(nT, nA) > 0.0)
        return curvA + curvB < 0.0 ? 1 : 0;
    // A is weighed against T and against B by sums. Sums of different sign settle the answer:
    // curvA = 0, curvT = -0.2 and curvB = 0.1 give -0.2 and 0.1, hence 0. When both have the same
    // sign, B and T are still to be compared, as in the last line.
    if (curvA + curvT < 0.0) {
        if (!(curvA + curvB < 0.0))
            return 0;
    } else {
        if (!(curvA + curvB > 0.0))
            return 1;
    }
    return bAboveT ? 1 : 0;
}

// Normal curvature of a face across the 3-D tangent D at uv.
bool fcCrossCurvature(AG_FACE* face, const double* uv, const double* D, double* k) {
    // The local status keeps this failure out of the caller's, which reports it under its own
    // routine number and sub-code.
    int st = 0;
    ag_srf_dir_measure(uv, D, 0, face->flipnorm, static_cast<AG_SURFACE*>(face->srf), k, &st);
    return st == 0 && std::isfinite(*k);
}

// Normal curvature of a face from its grid in the (u, v) direction of the
// 3-D direction D; 2 curvature failed, 3 direction failed.
int fcGridCurvature(AG_FACE* face, AG_DERIV_NODE* grid, const double* D, double* k) {
    // The grid has to belong to this face at the point being tested. ag_ffx_tangent_side passes
    // the return value on as its sub-code, so 2 and 3 cannot be renumbered here alone.
    const double* Su = ag_deriv_grid_value(grid, 1, 0);
    const double* Sv = ag_deriv_grid_value(grid, 0, 1);
    if (Su == nullptr || Sv == nullptr)
        return 3;
    double duv[2];
    int st = 0;
    ag_dir_to_uv(D, Su, Sv, duv, &st);
    if (st != 0)
        return 3;
    ag_srf_normal_curvature(duv[0], duv[1], face->flipnorm, grid, k, &st);
    return st != 0 || !std::isfinite(*k) ? 2 : 0;
}

bool fcFaceNormal(AG_FACE* face, const double* uv, double* N) {
    double P[3];
    return uv != nullptr && ag_face_point_normal(uv[0], uv[1], face, P, N) >= 0;
}

// An along of 1 rests on the tangent side test of the result's own edge, p for R1 and q for R2. An
// along of -1 rests on the other edge's test, and that edge must have code 4 and B-edge sign -1.
// The calls of fcSlot keep to the same convention.
void fcSetEdge(AG_FFX_EDGE_CLASS* R, int along) {
    R->flag = 1;
    R->onEdge = 1;
    R->along = along;
}

// Marks the result without a tangent side test, so along keeps its cleared value.
void fcStartEdge(AG_FFX_EDGE_CLASS* R) {
    R->flag = 1;
    R->onEdge = 1;
}

// Everything a classifier reads at its point, gathered once.
struct FcPoint {
    AG_TEDGE* p;
    AG_TEDGE* q;
    AG_EDGE_POINT* Ep;
    AG_EDGE_POINT* Eq;
    AG_EDGE_PARTNER* Fp;
    AG_EDGE_PARTNER* Fq;
    AG_FACE* faceA;
    AG_FACE* faceB;
    int revp, revq;
    int I, J;
    void* curveP;
    void* curveQ;
};

// p and q are taken to bound the same face: A is p's face, and q's reversal is measured against it
// too. B comes from p's partner. Missing curves do not fail here, since the callers handle them:
// ag_ffx_classify_edge_point reports 13 or 14, and the vertex classifiers fail when they ask for
// the tangent.
bool fcGather(AG_TEDGE* p, AG_EDGE_POINT* Ep, AG_TEDGE* q, AG_EDGE_POINT* Eq, FcPoint* s) {
    s->p = p;
    s->q = q;
    s->Ep = Ep;
    s->Eq = Eq;
    s->Fp = fcSideOf(Ep);
    s->Fq = fcSideOf(Eq);
    s->faceA = ag_tedge_face(p);
    s->faceB = s->Fp != nullptr ? s->Fp->face : nullptr;
    if (p == nullptr || q == nullptr || Ep == nullptr || Eq == nullptr || s->Fp == nullptr ||
        s->Fq == nullptr || s->faceA == nullptr || s->faceB == nullptr)
        return false;
    s->revp = fcReversed(p, s->faceA);
    s->revq = fcReversed(q, s->faceA);
    s->I = fcArrivingCode(s->Fp, s->revp);
    s->J = fcLeavingCode(s->Fq, s->revq);
    s->curveP = fcCurveOf(p);
    s->curveQ = fcCurveOf(q);
    return true;
}

// Codes -2 and -1 are handled as negative, 1 and 2 as positive, 3 and 4 as boundary. A 0 carries
// no information, and the classifiers replace it or let it add nothing.
bool fcCodeKnown(int c) {
    return c >= -2 && c <= 4;
}

// A vertex's tangents P and Q, the B-edge signs at codes 4 and the
// tangent side tests of its two edges.
struct FcVertex {
    FcPoint s;
    int x;
    const double* nA;
    const double* nB;
    AG_DERIV_NODE* gridA;
    AG_DERIV_NODE* gridB;
    int routine;
    int* status;
    double P[3], Q[3];
    int bP = 0, bQ = 0;
    bool failed = false;

    // Reports the first failure alone. After it the side tests answer false without computing, so
    // a chain of cases can run to its end.
    void fail(int sub) {
        if (!failed)
            fcReport(routine, sub, status);
        failed = true;
    }
    bool tp(const double* v) { return side(v, s.p, s.Ep); }
    bool tq(const double* v) { return side(v, s.q, s.Eq); }
    bool side(const double* v, AG_TEDGE* te, AG_EDGE_POINT* E) {
        if (failed)
            return false;
        // The test gets a status of its own: its report still goes to the hook, while the caller's
        // status receives the vertex routine's number with sub-code 3.
        int st = 0;
        const int r = ag_ffx_tangent_side(x, v, nB, nA, s.faceB, s.faceA, fcTwinFace(te), gridB,
                                          gridA, E->uv1, &st);
        if (st != 0) {
            fail(3);
            return false;
        }
        return r != 0;
    }
    // G, the turn order of the two edges; false after a failure.
    bool order(int* G) {
        int code = 0;
        *G = ag_tedges_turn_order(nA, s.revp, s.Ep->t, s.curveP, s.revq, s.Eq->t, s.curveQ, nullptr,
                                  nullptr, &code);
        // This also refuses an answer of 3, which means that the tangents are opposed and
        // curvature could not separate them.
        if (code != 0 || *G < -1 || *G > 2) {
            fail(2);
            return false;
        }
        return true;
    }
    // Has to succeed before P, Q and the signs are used. A sign is worked out for a code 4 edge
    // and stays 0 otherwise, so testing bP or bQ for -1 also tests for code 4.
    bool prepare(bool needP, bool needQ) {
        if (ag_tedge_dir_at(s.revp, s.Ep->t, s.curveP, P) != 0 ||
            ag_tedge_dir_at(s.revq, s.Eq->t, s.curveQ, Q) != 0) {
            fail(2);
            return false;
        }
        if (needP) {
            int st = 0;
            bP = ag_bedge_dir_sign_at(P, s.Fp->t, s.Fp->te, &st);
            if (st != 0) {
                fail(4);
                return false;
            }
        }
        if (needQ) {
            int st = 0;
            bQ = ag_bedge_dir_sign_at(Q, s.Fq->t, s.Fq->te, &st);
            if (st != 0) {
                fail(4);
                return false;
            }
        }
        return true;
    }
};

void fcClearVertex(AG_FFX_VERTEX_CLASS* R) {
    if (R != nullptr)
        *R = AG_FFX_VERTEX_CLASS{};
}

// The sign is overwritten, but a 0 for on or along leaves an earlier mark standing. Code that has
// to take a mark back, or change one field and keep the others, writes the fields directly.
void fcSlot(AG_FFX_VERTEX_CLASS* R, int k, int sign, int on, int along) {
    R->sign[k] = sign;
    if (on != 0)
        R->onEdge[k] = 1;
    if (along != 0)
        R->along[k] = along;
}

// Whether an edge's parameter is within sqrt(eps) of an end of its curve's
// domain (or it has no curve).
bool fcAtCurveEnd(void* curve, double t) {
    double d[2];
    // A curve without a domain counts as being at its end, so that ag_ffx_classify_vertex2 falls
    // back to code 3 rather than borrowing the other edge's code.
    if (curve == nullptr || ag_domain(curve, d) != 0)
        return true;
    return std::fabs(t - d[0]) < kFcSqrtEps || std::fabs(t - d[1]) < kFcSqrtEps;
}

} // namespace

// Unit tangent at t, turned round when flag is nonzero. Returns 1 and leaves out untouched when
// the curve is missing, is not three-dimensional, cannot be evaluated or has no speed at t.
int ag_tedge_dir_at(int flag, double t, void* curve, double* out) {
    double P[3], D[3];
    double* o[2] = {P, D};
    if (curve == nullptr || out == nullptr || ag_dim(curve) != 3 || ag_eval(t, curve, 1, 1, o) != 0)
        return 1;
    const double len = ag_v_len(D, 3);
    if (!(len > 0.0) || !std::isfinite(len))
        return 1;
    ag_v_scale((flag != 0 ? -1.0 : 1.0) / len, D, out, 3);
    return 0;
}

// Compares the direction in which p arrives with the one in which q leaves, about axis. A return
// of 99 comes with a code: 1 or 2 when p or q has no tangent, 3 or 4 when that tangent leans too
// far towards axis. t1 and t2 are filled as soon as they are known, so they can hold values even
// then.
int ag_tedges_turn_order(const double* axis, int revp, double tp, void* curveP, int revq, double tq,
                         void* curveQ, double* t1, double* t2, int* code) {
    int localCode = 0;
    int* c = code != nullptr ? code : &localCode;
    *c = 0;
    double a[3], b[3];
    if (ag_tedge_dir_at(revp, tp, curveP, a) != 0) {
        *c = 1;
        return 99;
    }
    if (t1 != nullptr)
        ag_v_copy(a, t1, 3);
    // The same curve at the same parameter: q's tangent is taken as p's and the answer is 0, with
    // no check against the axis.
    if (curveQ == curveP && tq == tp) {
        if (t2 != nullptr)
            ag_v_copy(a, t2, 3);
        return 0;
    }
    if (ag_tedge_dir_at(revq, tq, curveQ, b) != 0) {
        *c = 2;
        return 99;
    }
    if (t2 != nullptr)
        ag_v_copy(b, t2, 3);
    if (axis != nullptr) {
        if (std::fabs(fcDot(a, axis)) > kFcSinHalfDegree) {
            *c = 3;
            return 99;
        }
        if (std::fabs(fcDot(b, axis)) > kFcSinHalfDegree) {
            *c = 4;
            return 99;
        }
    }
    const int r = ag_dir_turn_order(axis, 3, nullptr, a, b, nullptr);
    if (r != 3)
        return r;
    // Opposite tangents: the curvature vectors on the sides the two edges
    // actually occupy decide.
    double kp[3], kq[3];
    // An unreversed arriving edge lies before tp on its curve, so its curvature is taken from side
    // -1, and from side 1 when reversed. For the leaving edge it is the other way round. Without
    // both vectors the answer stays 3, which the classifiers here refuse.
    if (!fcCurvatureVector(curveP, tp, revp != 0 ? 1 : -1, kp) ||
        !fcCurvatureVector(curveQ, tq, revq != 0 ? -1 : 1, kq))
        return 3;
    return ag_dir_turn_order(axis, 3, kp, a, b, kq);
}

// Compares t with the partner's edge as B's orientation runs it. The answer is 1 or -1, while 2 to
// 5 are failures that go unreported, which is why callers test for > 1. A t square to the edge
// gives 5. With flipnorm 0, revedge 1 and t against the curve, s is -1 and the answer is 1.
int ag_bedge_dir_sign(AG_EDGE_PARTNER* F, AG_FACE* faceB, const double* t) {
    AG_TEDGE* e = F != nullptr ? F->te : nullptr;
    void* curve = e != nullptr ? fcCurveOf(e) : nullptr;
    if (curve == nullptr)
        return 2;
    if (ag_tedge_face(e) != faceB || faceB == nullptr)
        return 3;
    double T[3];
    if (ag_tedge_dir_at(0, F->t, curve, T) != 0)
        return 4;
    const double d = fcDot(t, T);
    if (d == 0.0)
        return 5;
    const int s = d > 0.0 ? 1 : -1;
    return (faceB->flipnorm != 0) == (e->revedge != 0) ? s : -s;
}

// Differs from ag_bedge_dir_sign in three ways: failures are reported and give 0, the edge's own
// face is used instead of being matched with a given one, and a direction square to the edge
// counts as -1.
int ag_bedge_dir_sign_at(const double* t, double s, AG_TEDGE* tedgeB, int* status) {
    AG_FACE* face = ag_tedge_face(tedgeB);
    void* curve = fcCurveOf(tedgeB);
    double T[3];
    if (face == nullptr || curve == nullptr ||
        ag_tedge_dir_at(fcReversed(tedgeB, face), s, curve, T) != 0) {
        fcReport(kFcBedgeSign, 1, status);
        return 0;
    }
    return fcDot(t, T) > 0.0 ? 1 : -1;
}

int ag_ffx_tangent_side(int x, const double* t, const double* nB, const double* nA, AG_FACE* faceB,
                        AG_FACE* faceA, AG_FACE* faceT, AG_DERIV_NODE* gridB, AG_DERIV_NODE* gridA,
                        const double* uvT, int* status) {
    // There is no face across the edge to compare with, so the test passes.
    if (faceT == nullptr)
        return 1;
    double nT[3];
    if (!fcFaceNormal(faceT, uvT, nT)) {
        fcReport(kFcSide, 1, status);
        return 0;
    }
    double minusT[3], dB[3], dA[3];
    ag_v_negate(t, minusT, 3);
    double curvT = 0.0, curvB = 0.0, curvA = 0.0;
    if (faceB == nullptr || faceA == nullptr || !fcCrossCurvature(faceT, uvT, minusT, &curvT)) {
        fcReport(kFcSide, 2, status);
        return 0;
    }
    // fcCrossCurvature takes the edge's tangent, but the grid version wants the crossing direction
    // itself. For t = (1,0,0) and both normals (0,0,1) these are dB = (0,-1,0) and dA = (0,1,0),
    // on opposite sides of the edge.
    ag_v_cross(t, nB, dB);
    ag_v_cross(nA, t, dA);
    int r = fcGridCurvature(faceB, gridB, dB, &curvB);
    if (r == 0)
        r = fcGridCurvature(faceA, gridA, dA, &curvA);
    if (r != 0) {
        fcReport(kFcSide, r, status);
        return 0;
    }
    return fcTangentDecision(x, t, nB, nA, nT, curvA, curvB, curvT);
}

// Where T clearly leaves B's tangent plane, the normals settle the answer and no curvature is
// evaluated. In the tangent case T is compared with B when their normals point the same way and
// with A otherwise, so a surface without a usable curvature matters only when it is asked for one.
int ag_ffx_tangent_side2(int x, const double* t, const double* nB, AG_FACE* faceB, AG_FACE* faceA,
                         AG_FACE* faceT, const double* uvB, const double* uvA, const double* uvT,
                         int* status) {
    if (faceT == nullptr)
        return 1;
    double nT[3];
    if (!fcFaceNormal(faceT, uvT, nT)) {
        fcReport(kFcSide2, 1, status);
        return 0;
    }
    double tn[3];
    ag_v_cross(t, nT, tn);
    const double c = fcDot(tn, nB);
    if (c < -kFcSqrtEps)
        return 1;
    if (c > kFcSqrtEps)
        return 0;
    double minusT[3];
    ag_v_negate(t, minusT, 3);
    double curvT = 0.0;
    if (!fcCrossCurvature(faceT, uvT, minusT, &curvT)) {
        fcReport(kFcSide2, 2, status);
        return 0;
    }
    if (fcDot(nB, nT) > 0.0) {
        double curvB = 0.0;
        if (faceB == nullptr || uvB == nullptr || !fcCrossCurvature(faceB, uvB, minusT, &curvB)) {
            fcReport(kFcSide2, 2, status);
            return 0;
        }
        return (curvB - curvT > 1e-6) || (x != 0 && curvB - curvT > -1e-6) ? 1 : 0;
    }
    double curvA = 0.0;
    if (faceA == nullptr || uvA == nullptr || !fcCrossCurvature(faceA, uvA, t, &curvA)) {
        fcReport(kFcSide2, 2, status);
        return 0;
    }
    return curvA + curvT > 0.0 ? 1 : 0;
}

// Takes the curvatures from the surfaces at their own uv, with no grids needed. They are computed
// before the decision, so one failing surface fails the test even where the normals would have
// settled it.
int ag_ffx_tangent_side_uv(int x, const double* t, const double* nB, const double* nA,
                           AG_FACE* faceB, AG_FACE* faceA, AG_FACE* faceT, const double* uvB,
                           const double* uvA, const double* uvT, int* status) {
    if (faceT == nullptr)
        return 1;
    double nT[3];
    if (!fcFaceNormal(faceT, uvT, nT)) {
        fcReport(kFcSideUv, 1, status);
        return 0;
    }
    if (faceB == nullptr || faceA == nullptr || uvB == nullptr || uvA == nullptr) {
        fcReport(kFcSideUv, 3, status);
        return 0;
    }
    double minusT[3];
    ag_v_negate(t, minusT, 3);
    double curvT = 0.0, curvB = 0.0, curvA = 0.0;
    if (!fcCrossCurvature(faceT, uvT, minusT, &curvT) || !fcCrossCurvature(faceB, uvB, t, &curvB) ||
        !fcCrossCurvature(faceA, uvA, t, &curvA)) {
        fcReport(kFcSideUv, 2, status);
        return 0;
    }
    return fcTangentDecision(x, t, nB, nA, nT, curvA, curvB, curvT);
}

// Returns 0 on success and 1 on failure. Some failures, such as a null argument or a B-edge sign
// that cannot be had, leave status alone, so the return value is the one to test. The status has
// to be 0 on entry, because the tangent tests are skipped while it is not.
int ag_ffx_classify_edge_point(int x, AG_TEDGE* p, AG_EDGE_POINT* Ep, AG_TEDGE* q,
                               AG_EDGE_POINT* Eq, const double* nA, const double* nB,
                               AG_FFX_EDGE_CLASS* R1, AG_FFX_EDGE_CLASS* R2, int* status) {
    int localStatus = 0;
    int* st = status != nullptr ? status : &localStatus;
    // The callers read both results whatever the answer: they start
    // cleared, so an early return never hands on what an earlier point
    // left in them.
    if (R1 != nullptr)
        *R1 = AG_FFX_EDGE_CLASS{};
    if (R2 != nullptr)
        *R2 = AG_FFX_EDGE_CLASS{};
    if (R1 == nullptr || R2 == nullptr || nA == nullptr || nB == nullptr)
        return 1;
    double d[3];
    // d is the unit direction shared by the tangent planes of A and B, for example (0,1,0) for nB
    // = (0,0,1) and nA = (1,0,0). The signs of Ed and Fd refer to it, so normals that give no such
    // direction end the classification.
    if (ag_v_unit_cross_test(nB, nA, d) != 0) {
        fcReport(kFcEdgePoint, 1, st);
        return 1;
    }
    FcPoint s{};
    if (!fcGather(p, Ep, q, Eq, &s)) {
        fcReport(kFcEdgePoint, 10, st);
        return 1;
    }
    if (s.curveP == nullptr) {
        fcReport(kFcEdgePoint, 13, st);
        return 1;
    }
    if (s.curveQ == nullptr) {
        fcReport(kFcEdgePoint, 14, st);
        return 1;
    }
    double E[3], F[3];
    int code = 0;
    const int G =
        ag_tedges_turn_order(nA, s.revp, Ep->t, s.curveP, s.revq, Eq->t, s.curveQ, E, F, &code);
    // The turn order's codes 1 to 4 become sub-codes 3, 5, 7 and 8, which keeps them apart from
    // the others reported by this function.
    if (code >= 1 && code <= 4) {
        static const int sub[5] = {0, 3, 5, 7, 8};
        fcReport(kFcEdgePoint, sub[code], st);
        return 1;
    }
    if (code > 4)
        return 1;
    if (G < -1 || G > 2) {
        fcReport(kFcEdgePoint, 2, st);
        return 1;
    }
    // A code without information is treated as boundary, which leaves the decision to directions
    // and tangent tests.
    const int I = s.I == 0 ? 3 : s.I;
    const int J = s.J == 0 ? 3 : s.J;
    if (!fcCodeKnown(I) || !fcCodeKnown(J)) {
        fcReport(kFcEdgePoint, 10, st);
        return 1;
    }
    // A sign of 0 stands for an edge whose code is not 4.
    const int sI = I == 4 ? ag_bedge_dir_sign(s.Fp, s.faceB, E) : 0;
    const int sJ = J == 4 ? ag_bedge_dir_sign(s.Fq, s.faceB, F) : 0;
    if (sI > 1 || sJ > 1)
        return 1;

    auto T = [&](int y, const double* dir, AG_TEDGE* te, AG_EDGE_POINT* Ept, AG_EDGE_PARTNER* Fs) {
        // After one failure the later tests answer false, and the status makes the function return
        // 1 at the end.
        if (*st != 0)
            return false;
        return ag_ffx_tangent_side_uv(y, dir, nB, nA, s.faceB, s.faceA, fcTwinFace(te), Fs->uv,
                                      Ept->uv0, Ept->uv1, st) != 0;
    };
    auto Tp = [&](int y) { return T(y, E, p, Ep, s.Fp); };
    auto Tq = [&](int y) { return T(y, F, q, Eq, s.Fq); };
    // The same test seen from B's other side.
    auto inverted = [&](const double* dir, AG_TEDGE* te, AG_EDGE_POINT* Ept, AG_EDGE_PARTNER* Fs) {
        if (*st != 0)
            return false;
        // B's normal and its flipnorm are turned together, because the curvature evaluation reads
        // flipnorm from the face. The face is changed in place during the call, so nothing else
        // may use it meanwhile, and a return added between the two toggles would leave it turned
        // over.
        double minusB[3];
        ag_v_negate(nB, minusB, 3);
        s.faceB->flipnorm = s.faceB->flipnorm != 0 ? 0 : 1;
        const int r = ag_ffx_tangent_side_uv(0, dir, minusB, nA, s.faceB, s.faceA, fcTwinFace(te),
                                             Fs->uv, Ept->uv0, Ept->uv1, st);
        s.faceB->flipnorm = s.faceB->flipnorm != 0 ? 0 : 1;
        return r != 0;
    };
    auto ruleSp = [&]() {
        // A code 3 edge (sI 0) that passes from both sides of B is dropped. With no face across
        // the edge both tests would pass by default and cancel it, so the twin's face is checked
        // first. For code 4 the sign -1 takes the place of the second test.
        if ((sI == -1 || sI == 0) && Tp(x) &&
            !(sI == 0 && fcTwinFace(p) != nullptr && inverted(E, p, Ep, s.Fp)))
            fcSetEdge(R1, 1);
    };
    auto ruleSq = [&]() {
        if ((sJ == -1 || sJ == 0) && Tq(x) &&
            !(sJ == 0 && fcTwinFace(q) != nullptr && inverted(F, q, Eq, s.Fq)))
            fcSetEdge(R2, 1);
    };

    const bool iPos = I == 1 || I == 2, iBnd = I == 3 || I == 4, iNeg = I == -1 || I == -2;
    const bool jPos = J == 1 || J == 2, jBnd = J == 3 || J == 4, jNeg = J == -1 || J == -2;
    const double Ed = fcDot(E, d), Fd = fcDot(F, d);
    if (iPos && jPos) {
        // On a straight pass (G 0) the direction decides: Ed = -0.3 marks both results and Ed =
        // 0.3 marks neither. A turn of 1 marks neither as well.
        if (G == -1 || G == 2 || (G == 0 && Ed < 0.0)) {
            fcStartEdge(R1);
            fcStartEdge(R2);
        }
    } else if (iPos && jBnd) {
        // When q runs against d, R2 is marked without a test and q's test can only add R1 with
        // along -1. Otherwise R2 has to earn its mark through q's own test.
        if (Fd < 0.0) {
            fcStartEdge(R2);
            if (sJ == -1 && Tq(x))
                fcSetEdge(R1, -1);
        } else {
            ruleSq();
        }
    } else if (iPos && jNeg) {
        fcStartEdge(R2);
    } else if (iBnd && jPos) {
        if (Ed <= 0.0) {
            fcStartEdge(R1);
            if (sI == -1 && Tp(x))
                fcSetEdge(R2, -1);
        } else {
            ruleSp();
        }
    } else if (iBnd && jBnd) {
        // p's direction picks the rule for both edges: when it does not run along d, marks can
        // come just from the other edge's test, otherwise from the result's own.
        if (Ed <= 0.0) {
            if (sI == -1 && Tp(x))
                fcSetEdge(R2, -1);
            if (sJ == -1 && Tq(x))
                fcSetEdge(R1, -1);
        } else {
            ruleSp();
            ruleSq();
        }
    } else if (iBnd && jNeg) {
        if (Ed <= 0.0) {
            if (sI == -1 && Tp(x))
                fcSetEdge(R2, -1);
        } else {
            fcStartEdge(R2);
            ruleSp();
        }
    } else if (iNeg && jPos) {
        fcStartEdge(R1);
    } else if (iNeg && jBnd) {
        if (Fd > 0.0) {
            fcStartEdge(R1);
            ruleSq();
        } else if (sJ == -1 && Tq(x)) {
            fcSetEdge(R1, -1);
        }
    } else if (iNeg && jNeg) {
        if (G == -1 || G == 2 || (G == 0 && Ed > 0.0)) {
            // The one case that sets flag without onEdge: both stretches are negative.
            R1->flag = 1;
            R2->flag = 1;
        }
    }
    return *st != 0 ? 1 : 0;
}

void ag_ffx_classify_vertex(int x, AG_TEDGE* p, AG_EDGE_POINT* Ep, AG_TEDGE* q, AG_EDGE_POINT* Eq,
                            const double* d, int b, int c, const double* nA, const double* nB,
                            AG_DERIV_NODE* gridA, AG_DERIV_NODE* gridB, AG_FFX_VERTEX_CLASS* R1,
                            AG_FFX_VERTEX_CLASS* R2, int* status) {
    fcClearVertex(R1);
    fcClearVertex(R2);
    FcVertex v{};
    v.x = x;
    v.nA = nA;
    v.nB = nB;
    v.gridA = gridA;
    v.gridB = gridB;
    v.routine = kFcVertex;
    v.status = status;
    if (R1 == nullptr || R2 == nullptr || d == nullptr || nA == nullptr || nB == nullptr ||
        !fcGather(p, Ep, q, Eq, &v.s)) {
        v.fail(1);
        return;
    }
    // Only the signs of b and c count: b = -1, c = 2 gives K = 1, b = 1, c = -3 gives K = -1, and
    // other pairs, such as those with a 0, give K = 0. Slot 0 is the one slot this classifier
    // fills.
    const int K = (b < 0 && 0 < c) ? 1 : (b > 0 && 0 > c) ? -1 : 0;
    const bool bothPositive = b > 0 && c > 0;
    int I = v.s.I, J = v.s.J;
    // With K = 0 a code 0 is left as it is and adds nothing, since just boundary codes count
    // there.
    if (K != 0) {
        if (I == 0)
            I = 3;
        if (J == 0)
            J = 3;
    }
    if (!fcCodeKnown(I) || !fcCodeKnown(J)) {
        v.fail(1);
        return;
    }
    if (!v.prepare(I == 4, J == 4))
        return;
    const double* P = v.P;
    const double* Q = v.Q;
    const int bP = v.bP, bQ = v.bQ;
    AG_FFX_VERTEX_CLASS& A = *R1;
    AG_FFX_VERTEX_CLASS& B = *R2;
    const double Pd = fcDot(P, d), Qd = fcDot(Q, d);
    // Without a sign change the tangent itself supplies the sign along d. The side test stands
    // last in each condition because it can fail, and should do so only where its answer is
    // needed.
    if (K == 0) {
        if (I >= 3 && ((I == 4 && bP == -1) || (I == 3 && bothPositive)) && v.tp(P))
            fcSlot(&A, 0, Pd > 0.0 ? 1 : -1, 1, 1);
        if (J >= 3 && ((J == 4 && bQ == -1) || (J == 3 && bothPositive)) && v.tq(Q))
            fcSlot(&B, 0, Qd > 0.0 ? 1 : -1, 1, 1);
        return;
    }
    const bool iNeg = I < 0, iPos = I == 1 || I == 2, iBnd = I >= 3;
    const bool jNeg = J < 0, jPos = J == 1 || J == 2, jBnd = J >= 3;
    int G = 0;
    // On a straight pass p's direction along nB x nA decides. The marks carry no onEdge, as
    // neither stretch is positive or boundary.
    if (iNeg && jNeg) {
        if (!v.order(&G))
            return;
        double bn[3];
        ag_v_cross(nB, nA, bn);
        if (G < 0 || (G == 0 && fcDot(P, bn) > 0.0)) {
            fcSlot(&A, 0, K, 0, 0);
            fcSlot(&B, 0, K, 0, 0);
        }
    } else if (iNeg && jPos) {
        fcSlot(&A, 0, K, 1, 0);
    } else if (iNeg && jBnd) {
        // The factor K makes one test serve both senses: Qd = -0.4 with K = -1 gives 0.4, so q
        // leaves along K times d. It is then followed forwards (R2, along 1), otherwise backwards
        // (R1, along -1).
        if (Qd * K > 0.0) {
            fcSlot(&A, 0, K, 1, 0);
            if ((J == 3 || bQ == -1) && v.tq(Q))
                fcSlot(&B, 0, K, 1, 1);
        } else if (bQ == -1 && v.tq(Q)) {
            fcSlot(&A, 0, K, 1, -1);
        }
    } else if (iPos && jNeg) {
        fcSlot(&B, 0, K, 1, 0);
    } else if (iPos && jPos) {
        if (!v.order(&G))
            return;
        if (G < 0 || (G == 0 && Pd * K < 0.0)) {
            fcSlot(&A, 0, K, 1, 0);
            fcSlot(&B, 0, K, 1, 0);
        }
    } else if (iPos && jBnd) {
        // The reverse of the negative case: here a q that does not leave along K times d gives R2
        // its mark without a test.
        if (Qd * K <= 0.0) {
            fcSlot(&B, 0, K, 1, 0);
            if (bQ == -1 && v.tq(Q))
                fcSlot(&A, 0, K, 1, -1);
        } else if ((J == 3 || bQ == -1) && v.tq(Q)) {
            fcSlot(&B, 0, K, 1, 1);
        }
    } else if (iBnd) {
        const int sgn = I == 4 ? bP : J == 4 ? bQ : 0;
        if (Pd * K > 0.0) {
            if ((I == 3 || (I == 4 && sgn == -1)) && v.tp(P))
                fcSlot(&A, 0, K, 1, 1);
            if (jNeg)
                fcSlot(&B, 0, K, 1, 0);
            else if (jBnd && (J == 3 || (J == 4 && sgn == -1)) && v.tq(Q))
                fcSlot(&B, 0, K, 1, 1);
        } else {
            if (I == 4 && sgn == -1 && v.tp(P))
                fcSlot(&B, 0, K, 1, -1);
            if (jPos)
                fcSlot(&A, 0, K, 1, 0);
            else if (J == 4 && sgn == -1 && v.tq(Q))
                fcSlot(&A, 0, K, 1, -1);
        }
    }
}

// Handles two directions at the vertex: signs in R1 refer to d1 and signs in R2 to d2, so a sign s
// stands for s times that direction. Both slots of either result can be filled.
void ag_ffx_classify_vertex2(int x, AG_TEDGE* p, AG_EDGE_POINT* Ep, AG_TEDGE* q, AG_EDGE_POINT* Eq,
                             const double* d1, const double* d2, const double* nA, const double* nB,
                             AG_DERIV_NODE* gridA, AG_DERIV_NODE* gridB, AG_FFX_VERTEX_CLASS* R1,
                             AG_FFX_VERTEX_CLASS* R2, int* status) {
    fcClearVertex(R1);
    fcClearVertex(R2);
    FcVertex v{};
    v.x = x;
    v.nA = nA;
    v.nB = nB;
    v.gridA = gridA;
    v.gridB = gridB;
    v.routine = kFcVertex2;
    v.status = status;
    if (R1 == nullptr || R2 == nullptr || d1 == nullptr || d2 == nullptr || nA == nullptr ||
        nB == nullptr || !fcGather(p, Ep, q, Eq, &v.s)) {
        v.fail(1);
        return;
    }
    int I = v.s.I, J = v.s.J;
    // A code 0 means no information only where the edge gives none (no
    // curve, or the point at its curve's end); elsewhere the other side's
    // code stands for it.
    if (I == 0)
        I = fcAtCurveEnd(v.s.curveP, Ep->t) ? 3 : J;
    if (J == 0)
        J = fcAtCurveEnd(v.s.curveQ, Eq->t) ? 3 : I;
    if (!fcCodeKnown(I) || !fcCodeKnown(J)) {
        v.fail(1);
        return;
    }
    if (!v.prepare(I == 4, J == 4))
        return;
    const double eps = 1e-6;
    const double* P = v.P;
    const double* Q = v.Q;
    const int bQ = v.bQ;
    AG_FFX_VERTEX_CLASS& A = *R1;
    AG_FFX_VERTEX_CLASS& B = *R2;
    double nAP[3], nAQ[3];
    ag_v_cross(nA, P, nAP);
    ag_v_cross(nA, Q, nAQ);
    const bool jNeg = J < 0, jPos = J == 1 || J == 2, jBnd = J >= 3;
    auto tq = [&]() { return v.tq(Q); };
    if (I < 0 || I == 1 || I == 2) {
        // O turns d1 so that Kv lies to the right of P about nA. For nA = (0,0,1), P = (1,0,0) and
        // d1 = (0,1,0), nA x P is (0,1,0), S = 1, O = -1 and Kv = (0,-1,0). A d1 in line with P
        // has no side, so Kv is then set along P for a negative code and against it for a positive
        // one.
        const double S = fcDot(nAP, d1);
        int O;
        if (std::fabs(S) >= eps)
            O = S < 0.0 ? 1 : -1;
        else if (I < 0)
            O = fcDot(d1, P) >= 0.0 ? 1 : -1;
        else
            O = fcDot(d1, P) <= 0.0 ? 1 : -1;
        double Kv[3], Nv[3], minusK[3];
        ag_v_scale(O, d1, Kv, 3);
        ag_v_negate(Kv, minusK, 3);
        // L turns d2 to the left of Kv. In the same example nA x Kv = (1,0,0), so d2 = (1,0,0)
        // gives V = 1, L = 1 and Nv = d2. A d2 in line with Kv is set opposite to it.
        const double V = fcTriple(nA, Kv, d2);
        int L;
        if (std::fabs(V) >= eps)
            L = V >= 0.0 ? 1 : -1;
        else
            L = fcDot(Kv, d2) >= 0.0 ? -1 : 1;
        ag_v_scale(L, d2, Nv, 3);
        // Values near 0 mean that Kv is in line with P, or Nv with Q. The 1e-6 tests below split
        // off these degenerate cases.
        const double PK = fcDot(nAP, Kv);
        const double m = fcDot(nAQ, Nv);
        int G = 0;
        // The turn order can fail and end the classification, so it is not asked for in the
        // pairing that has no use for it, a negative p with a boundary q.
        const bool needG = I < 0 ? (jNeg || jPos) : (jNeg || jPos || jBnd);
        if (needG && !v.order(&G))
            return;
        if (I < 0) {
            if (jNeg) {
                // When the corner test answers 0, a negative turn marks both senses of d1 and d2
                // and a positive turn marks nothing. Otherwise the pair O and L is enough.
                if (G != 0 && ag_dir_between(Kv, Q, nA, Nv) == 0) {
                    if (G < 0) {
                        fcSlot(&A, 0, O, 0, 0);
                        fcSlot(&B, 0, L, 0, 0);
                        fcSlot(&A, 1, -O, 0, 0);
                        fcSlot(&B, 1, -L, 0, 0);
                    }
                } else {
                    fcSlot(&A, 0, O, 0, 0);
                    fcSlot(&B, 0, L, 0, 0);
                }
            } else if (jPos) {
                if (G > 0 || (G == 0 && std::fabs(PK) >= eps)) {
                    fcSlot(&A, 0, O, 1, 0);
                } else {
                    fcSlot(&A, 0, O, 0, 0);
                    fcSlot(&B, 0, L, 0, 0);
                    fcSlot(&A, 1, -O, 1, 0);
                }
            } else if (jBnd) {
                if (std::fabs(m) >= eps) {
                    if (fcDot(Q, Kv) >= 0.0) {
                        fcSlot(&A, 0, O, 0, 0);
                        fcSlot(&B, 0, L, 0, 0);
                        if (bQ == -1 && tq())
                            fcSlot(&A, 1, -O, 1, -1);
                    } else if (bQ == -1 && tq()) {
                        fcSlot(&A, 0, O, 1, -1);
                    }
                } else {
                    fcSlot(&A, 0, O, 0, 0);
                    if (fcDot(Q, d2) > 0.0) {
                        // Slot 0 of R1 already has its sign, so just the mark is added.
                        A.onEdge[0] = 1;
                        if ((J == 3 || bQ == -1) && tq())
                            fcSlot(&B, 0, L, 1, 1);
                    } else {
                        fcSlot(&B, 0, L, 0, 0);
                        fcSlot(&A, 1, -O, 1, 0);
                        if ((J == 3 || bQ == -1) && tq())
                            fcSlot(&B, 1, -L, 1, 1);
                    }
                }
            }
            return;
        }
        // I in 1 .. 2
        if (jNeg) {
            fcSlot(&B, 0, -L, 1, 0);
            if (G < 0 || (G == 0 && std::fabs(PK) >= eps)) {
                fcSlot(&A, 1, O, 0, 0);
                fcSlot(&B, 1, L, 0, 0);
            }
        } else if (jPos) {
            // Mirrors the pairing of two negative codes with the corner taken from Nv to -Kv. When
            // both senses are marked, -O and -L carry onEdge while O and L do not.
            if (G != 0 && ag_dir_between(Nv, Q, nA, minusK) == 0) {
                if (G < 0) {
                    fcSlot(&B, 0, -L, 1, 0);
                    fcSlot(&A, 1, O, 0, 0);
                    fcSlot(&B, 1, L, 0, 0);
                    fcSlot(&A, 0, -O, 1, 0);
                }
            } else {
                fcSlot(&B, 0, -L, 1, 0);
                fcSlot(&A, 1, O, 1, 0);
            }
        } else if (jBnd) {
            // A straight pass is assigned to one of the two turns, positive when Kv is in line
            // with P and negative otherwise, so the tests below need not treat 0 apart.
            if (G == 0)
                G = std::fabs(PK) < eps ? 1 : -1;
            if (G > 0 && std::fabs(m) >= eps) {
                fcSlot(&B, 0, -L, 1, 0);
                if (bQ == -1 && tq())
                    fcSlot(&A, 1, O, 1, -1);
            } else if (G > 0) {
                if ((J == 3 || bQ == -1) && tq())
                    fcSlot(&B, 0, -L, 1, 1);
            } else {
                fcSlot(&B, 0, -L, 1, 0);
                fcSlot(&A, 1, O, 1, 0);
                if (std::fabs(m) >= eps) {
                    B.sign[1] = L;
                    // fcSlot cannot take a mark back, so the onEdge just given to slot 1 is
                    // cleared by hand.
                    A.onEdge[1] = 0;
                    if (bQ == -1 && tq()) {
                        A.sign[0] = -O;
                        A.along[0] = -1;
                    }
                } else if ((J == 3 || bQ == -1) && tq()) {
                    B.sign[1] = L;
                    A.onEdge[1] = 0;
                    B.along[1] = 1;
                }
            }
        }
        return;
    }
    // Code 0 is what remains here: p gave no information and q had none to lend, so the results
    // stay cleared.
    if (I < 3)
        return;
    // I >= 3: the arriving edge gives no side.
    const bool T = std::fabs(fcDot(nAP, d1)) < eps;
    int O, L;
    // With d1 in line with P a side test says nothing about it, so O comes from the direction
    // along P and L from the side on which d2 lies. Otherwise the two roles are exchanged. In
    // line, P . d1 = 1 gives O = -1.
    if (T) {
        O = fcDot(P, d1) <= 0.0 ? 1 : -1;
        L = fcDot(nAP, d2) <= 0.0 ? 1 : -1;
    } else {
        L = fcDot(P, d2) >= 0.0 ? 1 : -1;
        O = fcDot(nAP, d1) <= 0.0 ? 1 : -1;
    }
    const int sgn = I == 4 ? v.bP : J == 4 ? bQ : 0;
    int G = 0;
    if (!v.order(&G))
        return;
    const bool qAlong = J == 4 && sgn == -1;
    const bool qSide = J == 3 || qAlong;
    if (!T) {
        // L times d2 runs along P, so -L is the sense against it, which agrees with along -1.
        if (I == 4 && sgn == -1 && v.tp(P))
            fcSlot(&B, 0, -L, 1, -1);
        if (jNeg) {
            if (!(G > 0)) {
                fcSlot(&A, 1, O, 0, 0);
                fcSlot(&B, 1, L, 0, 0);
            }
        } else if (jPos) {
            fcSlot(&A, 1, O, 0, 0);
            if (G < 0) {
                fcSlot(&B, 1, L, 0, 0);
                A.sign[0] = -O;
            } else {
                A.onEdge[1] = 1;
            }
        } else if (jBnd) {
            if (G == 0) {
                fcSlot(&A, 1, O, 1, 0);
                if (qSide && tq())
                    fcSlot(&B, 1, L, 1, 1);
            } else if (G < 0) {
                fcSlot(&A, 1, O, 0, 0);
                fcSlot(&B, 1, L, 0, 0);
                if (qAlong && tq())
                    fcSlot(&A, 1, -O, 1, -1);
            } else if (qAlong && tq()) {
                fcSlot(&A, 1, O, 1, -1);
            }
        }
        return;
    }
    // O times d1 runs against P, so -O follows p's direction, as along 1 requires.
    if ((I == 3 || (I == 4 && sgn == -1)) && v.tp(P))
        fcSlot(&A, 0, -O, 1, 1);
    if (jNeg) {
        fcSlot(&B, 0, -L, 1, 0);
        if (G < 0) {
            A.sign[0] = O;
            B.sign[0] = L;
        }
    } else if (jPos) {
        // A positive turn adds nothing, leaving whatever p's own test put into slot 0 of R1.
        if (!(G > 0)) {
            fcSlot(&B, 0, -L, 1, 0);
            fcSlot(&A, 1, O, 1, 0);
        }
    } else if (jBnd) {
        // Slot 0 of R2 gets -L without a test unless the turn is positive, and then q has to pass
        // its own side test first.
        if (G == 0) {
            fcSlot(&B, 0, -L, 1, 0);
            if (qAlong && tq())
                fcSlot(&A, 1, O, 1, -1);
        } else if (G < 0) {
            fcSlot(&B, 0, -L, 1, 0);
            fcSlot(&A, 1, O, 1, 0);
            if (qSide && tq())
                fcSlot(&B, 1, -L, 1, 1);
        } else if (qSide && tq()) {
            fcSlot(&B, 0, -L, 1, 1);
        }
    }
}
