/*
 * Implements the AG_TEDGE class: an edge as one face uses it, with a parameter curve (pedge) on
 * the face's surface and a 3-D curve that only one of two twins owns. Most operations fetch the
 * 3-D curve through ag_tedge_edge and fall back to a single point when there is none. When revedge
 * is 1 the edge runs against that curve, so parameters are negated on the way in and out. The
 * functions are gathered in one class record, which ag_tedge_register enters in the class table;
 * the generic ag_ calls on an edge are served from there.
 */
#include "Components/Geometry/Objects/agTedge.h"

#include "Components/Geometry/Kernel/agChecks.h"
#include "Components/Geometry/Kernel/agFaceFromCurves.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <initializer_list>

#include <cmath>

namespace {

using agobj::CheckSink;

// The spacing of doubles at 1.0, used as slack in the box test and as the limit below which a
// tolerance counts as zero. Its square root, about 1.5e-8, scales the domain comparison.
constexpr double kTedgeZero = 2.220446049250313e-16;

// The position in the table is the number passed to CheckSink::fail, so entries must not be moved
// or removed without changing tedgeChecks as well.
const char* const kTedgeCheck[] = {
    "0: 43 (number of valid AG_TEDGE ag_check() messages)",
    "1: The AG_TEDGE class record is corrupt.",
    "2: tedge ->prev or ->next is NULL",
    "3: tedge ->prev->next or ->next->prev is not equal to tedge",
    "4: tedge has no face",
    "5: te equals te->twin",
    "6: tedge and tedge->twin both own a 3D edge",
    "7: neither tedge nor tedge->twin own a 3D edge",
    "8: tedge->twin has no face",
    "9: tedge and tedge's twin both go the same direction",
    "10: tedge's face has NULL surface",
    "11: tedge's surface is not 3 dimensional",
    "12: tedge->edge is NULL and ag_q_te_sing() returned FALSE",
    "13: ag_check() reported that the tedge's 3D edge is bad",
    "14: tedge's 3D edge is not 3 dimensional",
    "15: tedge has a NULL parameter space curve",
    "16: The tedge's parameter space curve is bad",
    "17: The tedge's parameter space curve is not 2 dimensional",
    "18: ag_domian() was unable to determine the pedge's domain",
    "19: ag_domian() was unable to determine the 3D edge's domain",
    "20: revedge is TRUE and (start edge param) != -(end pedge param)",
    "21: revedge is TRUE and (end edge param) != -(start pedge param)",
    "22: revedge is 0 and (start edge param) != (start pedge param)",
    "23: revedge is 0 and (end edge param) != (end pedge param)",
    "24: ag_eval1_0() unable to evaluate tedge at start",
    "25: ag_eval1_0() unable to evaluate tedge at end",
    "26: ag_eval1_0() unable to evaluate pedge at start",
    "27: ag_eval1_0() unable to evaluate pedge at end",
    "28: ag_eval2_0() unable to evaluate tedge's surface at start",
    "29: ag_eval2_0() unable to evaluate tedge's surface at end",
    "30: tedge and pedge not within tolerance at start",
    "31: tedge and pedge not within tolerance at end",
    "32: pedge is not contained within domain of face->srf",
    "33: tedge has no twin but gcon is set",
    "34: pedge is not G1",
    "35: edge is not G1",
    "36: tedge->mono != 1",
    "37: tedge->pedge has incorrect bounding box",
    "38: tedge->pedge has bspline with an incorrect bounding box",
    "39: ->gcon has illegal value (<-1 or >2)",
    "40: ->revedge has illegal value(<0 or > 1)",
    "41: edge or pedge is not within tolerance on interior",
    "42: edge direction, pedge direction and revedge flag do not jibe",
    "43: unknown trouble with edge and pedge",
};
// The position is the value tedgeCompare returns for that difference.
const char* const kTedgeCompare[] = {
    "0: 7 (number of valid AG_TEDGE ag_compare() messages)",
    "1: Different ->e_tol values",
    "2: Different ->pe_tol values",
    "3: Different ->revedge values",
    "4: Different ->gcon values",
    "5: Different ->mono values",
    "6: Different 3D edges.",
    "7: Different parameter space edges",
};
// Check messages come first, comparison messages second.
const char* const* const kTedgeMessages[] = {kTedgeCheck, kTedgeCompare};

AG_TEDGE* asTedge(void* ob) {
    return static_cast<AG_TEDGE*>(ob);
}

// The direction an edge runs in space: its revedge, turned over on a face
// whose normal is flipped.
int tedgeWay(AG_TEDGE* te) {
    // Twins must give different results. Two edges with revedge 0 are fine if just one of their
    // faces is flipped (0 and 1), but clash if neither is (0 and 0).
    AG_FACE* face = ag_tedge_face(te);
    const int rev = te->revedge != 0 ? 1 : 0;
    return face != nullptr && face->flipnorm == 1 ? 1 - rev : rev;
}

// Runs a check with the B-spline G1 test switched off.
int tedgeCheckWithoutG1(void* ob) {
    // The G1 switch is global, so its former state is put back; a caller that had it off already
    // finds it still off.
    const int was = ag_g1_check_is_on();
    ag_g1_check_off();
    const int r = ag_check(ob);
    if (was)
        ag_g1_check_on();
    return r;
}

// The surface's current node goes back to node0 before the edge's checks
// evaluate it.
void tedgeResetSurface(void* srf) {
    if (ag_class_id(srf) == AG_SURFACE_ID) {
        auto* s = static_cast<AG_SURFACE*>(srf);
        s->node = s->node0;
    }
}

// Whether the parameter curve and the 3-D curve agree at the quarter
// points: 0 agreement, 1 an interior sample farther apart than the
// tolerance, 2 a 3-D domain of no positive length, negative on failure.
int tedgeAgreement(AG_TEDGE* te) {
    AG_FACE* face = ag_tedge_face(te);
    // The negative results differ by the step that failed, but the caller treats them alike.
    if (te->pedge == nullptr || te->owner == nullptr || face == nullptr || face->srf == nullptr)
        return -1;
    void* edge = ag_tedge_edge(te);
    // A singular edge has no 3-D curve to compare with, which counts as agreement.
    if (edge == nullptr)
        return 0;
    // The floor of 1e-6 keeps edges with zero tolerances from being held to rounding error.
    const double tol = std::fmax(te->pe_tol + te->e_tol, 1e-6);
    double e[2], p[2];
    if (ag_domain(edge, e) != 0 || ag_domain(te->pedge, p) != 0)
        return -1;
    tedgeResetSurface(face->srf);
    int result = 0;
    for (double f : {0.25, 0.5, 0.75}) {
        double uv[2], S[3], C[3], t = 0.0;
        // Each sample goes from the parameter curve to the surface and is then projected onto the
        // 3-D curve. The projection finds its own parameter, so the two curves need not run at the
        // same speed.
        if (ag_eval_point(p[0] + f * (p[1] - p[0]), te->pedge, uv) < 0)
            return -2;
        if (ag_srf_eval_point(uv[0], uv[1], face->srf, S) < 0)
            return -3;
        if (ag_crv_project_point(edge, S, 0, &t) < 0)
            return -4;
        if (ag_eval_point(t, edge, C) < 0)
            return -5;
        if (ag_v_dist(C, S, 3) > tol)
            result = 1;
    }
    // A reversed edge's 3-D domain is the mirror of its parameter domain
    // and still increases: only a domain of no length is refused.
    if (e[1] - e[0] <= 1e-10)
        result = 2;
    return result;
}

// The end points of a B-spline's control polygon lie in its box.
bool tedgeSplineEndsInBox(AG_SPLINE* bs) {
    // Without a valid box or control points there is nothing to contradict, so the spline passes.
    if (!ag_box_valid(bs->box) || bs->node0 == nullptr || bs->noden == nullptr)
        return true;
    AG_CNODE* last = bs->node0;
    // A spline has n + m control points, so the last is n + m - 1 steps from node0: 4 steps for
    // two spans of degree 3.
    for (int i = 0; i < bs->n + bs->m - 1 && last->next != nullptr; ++i)
        last = last->next;
    const double* A = bs->node0->Pw;
    const double* B = last->Pw;
    if (A == nullptr || B == nullptr)
        return true;
    const bool homog = bs->rat == -1;
    for (int k = 0; k < bs->dim; ++k) {
        // With rat -1 the coordinates are stored multiplied by the weight, which follows them at
        // index dim, and must be divided by it before they can be compared with the box.
        const double a = homog ? A[k] / A[bs->dim] : A[k];
        const double b = homog ? B[k] / B[bs->dim] : B[k];
        const double lo = a < b ? a : b, hi = a < b ? b : a;
        if (lo < bs->box->min[k] - kTedgeZero || hi > bs->box->max[k] + kTedgeZero)
            return false;
    }
    return true;
}

// Runs the tests in order for both the plain and the reporting check. A true result from fail ends
// the run; otherwise the next test follows. Tests whose failure leaves later steps without a
// pointer or a domain to work on return whatever fail says.
int tedgeChecks(AG_TEDGE* te, CheckSink& s) {
    const bool report = s.report();
    if (!agobj::recordMatches(AG_TEDGE_ID, AG_POB1_ID, "AG_TEDGE", sizeof(AG_TEDGE)) && s.fail(1))
        return s.result();
    // The next test follows both links, so a null one always ends the check.
    if (te->prev == nullptr || te->next == nullptr) {
        s.fail(2);
        return s.result();
    }
    if ((te->prev->next != te || te->next->prev != te) && s.fail(3))
        return s.result();
    AG_FACE* face = ag_tedge_face(te);
    if (face == nullptr) {
        s.fail(4);
        return s.result();
    }
    if (AG_TEDGE* twin = te->twin; twin != nullptr) {
        if (twin == te) {
            if (s.fail(5))
                return s.result();
        } else {
            // Exactly one twin must hold the 3-D curve. tedgeFree depends on this when it hands
            // the curve over, and the transforms depend on it to move the curve once.
            if (te->edge != nullptr && twin->edge != nullptr && s.fail(6))
                return s.result();
            if (te->edge == nullptr && twin->edge == nullptr && s.fail(7))
                return s.result();
            if (ag_tedge_face(twin) == nullptr) {
                if (s.fail(8))
                    return s.result();
            } else if (tedgeWay(te) == tedgeWay(twin) && s.fail(9)) {
                return s.result();
            }
        }
    }
    if (face->srf == nullptr) {
        s.fail(10);
        return s.result();
    }
    // The end points below are held in arrays of three and compared in three coordinates.
    if (ag_dim(face->srf) != 3 && s.fail(11))
        return s.result();
    void* edge = ag_tedge_edge(te);
    if (edge != nullptr) {
        // The relaxed mode drops the G1 test both inside the curve's own check and in the separate
        // test for message 35. A report is never relaxed.
        const bool relaxed = !report && ag_chk_tedge_edge_relax_on();
        if ((relaxed ? tedgeCheckWithoutG1(edge) : ag_check(edge)) != 0 && s.fail(13))
            return s.result();
        if (ag_dim(edge) != 3 && s.fail(14))
            return s.result();
        if (!relaxed && !ag_is_g1(edge) && s.fail(35))
            return s.result();
    } else if (ag_q_te_sing(te, 0, nullptr) == 0 && s.fail(12)) {
        return s.result();
    }
    if (te->pedge == nullptr) {
        s.fail(15);
        return s.result();
    }
    // The G1 test is off here in every mode, so a corner in the parameter curve does not show up
    // as message 16.
    if (tedgeCheckWithoutG1(te->pedge) != 0 && s.fail(16))
        return s.result();
    // The parameter points are evaluated into arrays of two, so any other dimension ends the
    // check.
    if (ag_dim(te->pedge) != 2) {
        s.fail(17);
        return s.result();
    }
    if (te->mono != 1 && s.fail(36))
        return s.result();
    if (ag_class_id(te->pedge) == AG_CURVE_ID) {
        auto* pc = static_cast<AG_CURVE*>(te->pedge);
        AG_SPLINE* bs = pc->bs0;
        for (int i = 0; i < pc->nbs && bs != nullptr; ++i, bs = bs->next)
            if (!tedgeSplineEndsInBox(bs)) {
                if (s.fail(38))
                    return s.result();
                // One bad box is enough; the remaining splines would only repeat the message.
                break;
            }
    }
    double p[2];
    if (ag_domain(te->pedge, p) != 0) {
        s.fail(18);
        return s.result();
    }
    if (edge != nullptr) {
        double e[2];
        if (ag_domain(edge, e) != 0) {
            s.fail(19);
            return s.result();
        }
        // The allowed mismatch grows with the length of the 3-D domain: about 1.5e-8 for length 1.
        const double t = std::sqrt(kTedgeZero) * (e[1] - e[0]);
        // A reversed edge mirrors the domain. With e = [2, 5] and p = [-5, -2], e[0] + p[1] and
        // e[1] + p[0] are both 0 and the test passes; with revedge 0 the ends are compared
        // directly.
        const int ends[2][2] = {{std::fabs(te->revedge == 1 ? e[0] + p[1] : e[0] - p[0]) > t,
                                 te->revedge == 1 ? 20 : 22},
                                {std::fabs(te->revedge == 1 ? e[1] + p[0] : e[1] - p[1]) > t,
                                 te->revedge == 1 ? 21 : 23}};
        for (const auto& end : ends)
            if (end[0] != 0 && s.fail(end[1]))
                return s.result();
    }
    const double tol = te->e_tol + te->pe_tol;
    double E0[3] = {}, E1[3] = {}, uv0[2] = {}, uv1[2] = {};
    bool edgePoints = true, pedgePoints = true;
    // Evaluating te rather than its curve goes through tedgeEval, which handles reversal and
    // singular edges, so the parameter curve's own values p[0] and p[1] can be used.
    if (ag_eval_point(p[0], te, E0) < 0) {
        // The flags matter when the run continues after a failure: the comparisons below are then
        // skipped instead of using points that were never filled in.
        edgePoints = false;
        if (s.fail(24))
            return s.result();
    }
    if (ag_eval_point(p[1], te, E1) < 0) {
        edgePoints = false;
        if (s.fail(25))
            return s.result();
    }
    if (ag_eval_point(p[0], te->pedge, uv0) < 0) {
        pedgePoints = false;
        if (s.fail(26))
            return s.result();
    }
    if (ag_eval_point(p[1], te->pedge, uv1) < 0) {
        pedgePoints = false;
        if (s.fail(27))
            return s.result();
    }
    tedgeResetSurface(face->srf);
    double S0[3] = {}, S1[3] = {}, N0[3] = {}, N1[3] = {};
    bool surfacePoints = false;
    // The plain check can be told to leave out the surface evaluation, and with it the comparison
    // of the end points; a report always does both.
    if (pedgePoints && (report || !ag_chk_tedge_noeval_on())) {
        surfacePoints = true;
        // A report needs only the points. The plain check also takes the normals, for the tangent
        // plane distance below.
        const int r0 = report ? ag_srf_eval_point(uv0[0], uv0[1], face->srf, S0)
                              : ag_srf_point_normal(uv0[0], uv0[1], face->srf, 1, S0, N0);
        if (r0 < 0) {
            surfacePoints = false;
            if (s.fail(28))
                return s.result();
        }
        const int r1 = report ? ag_srf_eval_point(uv1[0], uv1[1], face->srf, S1)
                              : ag_srf_point_normal(uv1[0], uv1[1], face->srf, 1, S1, N1);
        if (r1 < 0) {
            surfacePoints = false;
            if (s.fail(29))
                return s.result();
        }
    }
    if (surfacePoints && edgePoints && (report || ag_chk_tedge_ends_on())) {
        const struct {
            const double* E;
            const double* S;
            const double* N;
            int number;
        } ends[] = {{E0, S0, N0, 30}, {E1, S1, N1, 31}};
        for (const auto& end : ends) {
            bool apart;
            // A report measures the full distance between the points, so it can name an end that
            // the plain check lets pass because the gap lies along the normal.
            if (report) {
                apart = !ag_v_eq_tol2(end.E, end.S, tol * tol, 3);
            } else if (tol <= kTedgeZero) {
                // With no usable tolerance the points must match up to the relative comparison.
                apart = !ag_v_eq_rel(end.E, end.S, 3);
            } else {
                // The distance in the surface's tangent plane: the edge
                // point projected along the normal onto it.
                double D[3];
                ag_v_sub(end.E, end.S, D, 3);
                // For a unit normal, h is the part of the gap along it. With D = (0.3, 0, 0.4) and
                // N = (0, 0, 1), h is 0.4, D becomes (0.3, 0, 0), and 0.3 is compared with tol.
                const double h = ag_v_dot(D, end.N, 3);
                ag_v_add_scaled(D, -h, end.N, D, 3);
                apart = ag_v_len(D, 3) > tol;
            }
            if (apart && s.fail(end.number))
                return s.result();
        }
    }
    double dom[4];
    // A surface whose domain cannot be found is reported under the same number as a curve that
    // leaves it.
    if (ag_domain(face->srf, dom) != 0) {
        if (s.fail(32))
            return s.result();
    } else if (pedgePoints && (report || ag_chk_tedge_domain_on())) {
        // Only the two end points are tested, with a fixed slack that does not depend on the size
        // of the domain.
        const double eu = 1e-10, ev = 1e-10;
        bool outside = false;
        for (const double* uv : {uv0, uv1})
            outside = outside || uv[0] < dom[0] - eu || uv[0] > dom[2] + eu ||
                      uv[1] < dom[1] - ev || uv[1] > dom[3] + ev;
        if (outside && s.fail(32))
            return s.result();
    }
    // Without a twin gcon must be negative; tedgeCreate starts it at -1 and tedgeFree puts it back
    // to -1 on the twin left behind.
    if (te->twin == nullptr && te->gcon > -1 && s.fail(33))
        return s.result();
    // The accepted range is -2 to 2, the same as in tedgeWrite and tedgeRead.
    if ((te->gcon < -2 || te->gcon > 2) && s.fail(39))
        return s.result();
    if ((te->revedge < 0 || te->revedge > 1) && s.fail(40))
        return s.result();
    // Runs last because it projects points and evaluates curves, which needs the pointers and
    // dimensions tested above.
    const int agree = tedgeAgreement(te);
    if (agree == 2)
        s.fail(42);
    else if (agree < 0)
        s.fail(43);
    return s.result();
}

int tedgeCheck(void* ob) {
    CheckSink s(ob, false, 0);
    return tedgeChecks(asTedge(ob), s);
}

int tedgeCheckReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return tedgeChecks(asTedge(ob), s);
}

// Returns the number of the first difference, or 0. The links, the owner and the twin take no
// part.
int tedgeCompare(void* a, void* b) {
    AG_TEDGE* A = asTedge(a);
    AG_TEDGE* B = asTedge(b);
    if (!ag_v_eq_rel(&A->e_tol, &B->e_tol, 1))
        return 1;
    if (!ag_v_eq_rel(&A->pe_tol, &B->pe_tol, 1))
        return 2;
    if (A->revedge != B->revedge)
        return 3;
    // A gcon of -1 on either side matches anything: -1 against 2 is no difference, 1 against 2 is.
    if (A->gcon != -1 && B->gcon != -1 && A->gcon != B->gcon)
        return 4;
    if (A->mono != B->mono)
        return 5;
    // Fetching both curves through ag_tedge_edge makes it irrelevant which twin holds them.
    if (ag_compare(ag_tedge_edge(A), ag_tedge_edge(B)) != 0)
        return 6;
    if (ag_compare(A->pedge, B->pedge) != 0)
        return 7;
    return 0;
}

void* tedgeCreate() {
    auto* te = static_cast<AG_TEDGE*>(ag_alloc(sizeof(AG_TEDGE)));
    if (te == nullptr)
        return nullptr;
    *te = AG_TEDGE{};
    // The value-initialized record leaves links, curves and tolerances at zero, so only the fields
    // with another starting value are set.
    te->id = AG_TEDGE_ID;
    te->gcon = -1;
    return te;
}

// Copies the curves this edge holds itself and its plain values. The links, owner and twin stay
// null, so the copy belongs to no loop, and a curve held by the twin is not brought along.
void* tedgeCopy(void* ob) {
    AG_TEDGE* src = asTedge(ob);
    auto* te = static_cast<AG_TEDGE*>(ag_create(AG_TEDGE_ID));
    if (te == nullptr)
        return nullptr;
    te->edge = ag_copy(src->edge);
    te->pedge = ag_copy(src->pedge);
    if ((src->edge != nullptr && te->edge == nullptr) ||
        (src->pedge != nullptr && te->pedge == nullptr)) {
        // Freeing the new edge also frees whichever curve was copied before the failure.
        ag_free(&te);
        return nullptr;
    }
    te->e_tol = src->e_tol;
    te->pe_tol = src->pe_tol;
    te->revedge = src->revedge;
    te->gcon = src->gcon;
    te->mono = src->mono;
    return te;
}

int tedgeFree(void** obp) {
    AG_TEDGE* te = asTedge(*obp);
    if (AG_TEDGE* twin = te->twin; twin != nullptr && twin != te) {
        // The twin must forget this edge first, or it would keep a pointer to freed memory.
        twin->twin = nullptr;
        twin->gcon = -1;
        // The shared 3-D curve stays with the twin.
        if (twin->edge == nullptr) {
            twin->edge = te->edge;
            // Cleared so that the ag_free below does not destroy the curve the twin has just taken
            // over.
            te->edge = nullptr;
        }
    }
    ag_free(&te->edge);
    ag_free(&te->pedge);
    // The neighbours are not joined to each other; their links to this edge become null, so the
    // loop is left open. For an edge linked to itself, the first step clears its own prev and the
    // second is skipped.
    if (te->next != nullptr)
        te->next->prev = nullptr;
    if (te->prev != nullptr)
        te->prev->next = nullptr;
    ag_dealloc(obp, sizeof(AG_TEDGE));
    return 0;
}

// kind sets the depth: 0 prints nothing, 1 the fields, and larger values the curves too, each with
// kind - 1.
int tedgePrint(void* ob, int kind) {
    AG_TEDGE* te = asTedge(ob);
    if (kind == 0)
        return 0;
    // Each PtrText temporary lives until the end of the call, so the text from c_str is still
    // valid while it is printed.
    ag_printf("tedge pointer: %s\n", agobj::PtrText(te).c_str());
    ag_printf("->next         %s\n", agobj::PtrText(te->next).c_str());
    ag_printf("->prev         %s\n", agobj::PtrText(te->prev).c_str());
    ag_printf("->owner        %s\n", agobj::PtrText(te->owner).c_str());
    ag_printf("->edge         %s\n", agobj::PtrText(te->edge).c_str());
    ag_printf("->pedge        %s\n", agobj::PtrText(te->pedge).c_str());
    ag_printf("->e_tol        %f\n", te->e_tol);
    ag_printf("->pe_tol       %f\n", te->pe_tol);
    ag_printf("->revedge      %d\n", te->revedge);
    ag_printf("->gcon         %d\n", te->gcon);
    ag_printf("->mono         %d\n", te->mono);
    ag_printf("->twin         %s\n", agobj::PtrText(te->twin).c_str());
    if (kind == 1)
        return 0;
    int result = 0;
    if (te->edge != nullptr) {
        if (ag_print(te->edge, kind - 1) != 0)
            result = -1;
    } else {
        double P[3];
        if (ag_q_te_sing(te, 0, P) != 0)
            ag_printf("Singular twin edge at ( %g %g %g )\n", P[0], P[1], P[2]);
    }
    if (ag_print(te->pedge, kind - 1) != 0)
        result = -1;
    return result;
}

int tedgeWrite(void* ob, void* stream) {
    AG_TEDGE* te = asTedge(ob);
    // Tested before anything goes out, so an edge that tedgeRead would refuse for its curves, gcon
    // or negative tolerances leaves no partial record.
    if ((te->edge != nullptr && !ag_ob_is_a(te->edge, AG_POB1_ID)) ||
        (te->pedge != nullptr && !ag_ob_is_a(te->pedge, AG_POB1_ID)) || te->gcon < -2 ||
        te->gcon > 2 || te->e_tol < 0.0 || te->pe_tol < 0.0)
        return -1;
    // Each curve is preceded by a 0 or 1 flag. Only curves held here are written, so the record of
    // an edge whose twin owns the 3-D curve has a 0 first.
    const int hasEdge = te->edge != nullptr ? 1 : 0;
    const int hasPedge = te->pedge != nullptr ? 1 : 0;
    if (ag_fwrite_ints(&hasEdge, 1, stream) != 1 || (hasEdge && ag_write(te->edge, stream) != 0) ||
        ag_fwrite_ints(&hasPedge, 1, stream) != 1 || (hasPedge && ag_write(te->pedge, stream) != 0))
        return -1;
    // mono is reduced to 0 or 1, the only values tedgeRead accepts.
    const int ints[3] = {te->revedge, te->gcon, te->mono != 0 ? 1 : 0};
    const double tols[2] = {te->e_tol, te->pe_tol};
    if (ag_fwrite_ints(ints, 3, stream) != 3 || ag_fwrite_doubles(tols, 2, stream) != 2)
        return -1;
    return 0;
}

// A curve record, present when the flag says so; false on a bad flag, an
// unreadable record or an object that is not a one-parameter one.
bool tedgeReadCurve(void* stream, void** out) {
    int present = 0;
    if (ag_fread_ints(&present, 1, stream) != 1 || (present != 0 && present != 1))
        return false;
    // An absent curve counts as success and leaves *out as it was.
    if (present == 0)
        return true;
    void* curve = ag_read(stream);
    // Something readable but of the wrong kind is freed here, since the caller never sees it.
    if (curve == nullptr || !ag_ob_is_a(curve, AG_POB1_ID)) {
        ag_free(&curve);
        return false;
    }
    *out = curve;
    return true;
}

int tedgeRead(void* stream, void* ob) {
    AG_TEDGE* te = asTedge(ob);
    // The edge starts as a loop of one, which satisfies the link tests in tedgeChecks until it is
    // joined to others.
    te->next = te->prev = te;
    // The curves go straight into the edge, so after a later failure they are freed along with it.
    if (!tedgeReadCurve(stream, &te->edge) || !tedgeReadCurve(stream, &te->pedge))
        return -1;
    int ints[3];
    double tols[2];
    if (ag_fread_ints(ints, 3, stream) != 3 || ag_fread_doubles(tols, 2, stream) != 2)
        return -1;
    // Written as !(x >= 0.0) so that a NaN tolerance is refused too; x < 0.0 would let it through.
    if (ints[1] < -2 || ints[1] > 2 || ints[2] < 0 || ints[2] > 1 || !(tols[0] >= 0.0) ||
        !(tols[1] >= 0.0))
        return -1;
    te->revedge = ints[0];
    te->gcon = ints[1];
    te->mono = ints[2];
    te->e_tol = tols[0];
    te->pe_tol = tols[1];
    return 0;
}

// The record reports two children, so a loop over that count sees the curves this edge holds; the
// twin at index 2 must be asked for by number.
void* tedgeChild(void* ob, int index) {
    AG_TEDGE* te = asTedge(ob);
    switch (index) {
    case 0:
        return te->edge;
    case 1:
        return te->pedge;
    case 2:
        return te->twin;
    default:
        return nullptr;
    }
}

size_t tedgeSize(void* ob) {
    AG_TEDGE* te = asTedge(ob);
    // Adds only curves held here, so over a pair of twins the shared curve counts once.
    return sizeof(AG_TEDGE) + ag_size(te->edge) + ag_size(te->pedge);
}

int tedgeDim(void* ob) {
    AG_TEDGE* te = asTedge(ob);
    if (void* edge = ag_tedge_edge(te); edge != nullptr)
        return ag_dim(edge);
    // A singular edge has no 3-D curve, so its dimension comes from the surface; -1 means there is
    // none to ask.
    AG_FACE* face = ag_tedge_face(te);
    return face != nullptr && face->srf != nullptr ? ag_dim(face->srf) : -1;
}

int tedgeEval(double t, void* ob, int side, int k, double** out) {
    AG_TEDGE* te = asTedge(ob);
    void* edge = ag_tedge_edge(te);
    if (edge == nullptr) {
        // A singular edge is its one point, not moving.
        const int dim = tedgeDim(te);
        double P[3];
        // P has room for three values, hence the limit on dim.
        if (dim < 1 || dim > 3 || ag_q_te_sing(te, 0, P) == 0)
            return -1;
        if (out[0] != nullptr)
            ag_v_copy(P, out[0], dim);
        // The point does not move with t, so all derivatives are zero; a null entry in out means
        // that value is not wanted.
        for (int j = 1; j <= k; ++j)
            if (out[j] != nullptr)
                ag_v_zero(out[j], dim);
        return 0;
    }
    if (te->revedge != 1)
        return ag_eval(t, edge, side, k, out);
    // The reversed edge is the curve taken at -t, so the right side of t is the left side of -t
    // and side changes over.
    const int r = ag_eval(-t, edge, side < 0 ? 1 : -1, k, out);
    if (r >= 0)
        for (int j = 1; j <= k; j += 2)
            if (out[j] != nullptr)
                ag_v_negate(out[j], out[j], 3);
    return r;
}

int tedgeDraw(void* ob) {
    AG_TEDGE* te = asTedge(ob);
    const int dim = tedgeDim(te);
    if (dim <= 0)
        return -1;
    if (void* edge = ag_tedge_edge(te); edge != nullptr)
        return ag_draw(edge);
    double p[2], P[3];
    // A singular edge is drawn as a point. The middle of the parameter domain is as good as any
    // value, since tedgeEval gives the same point everywhere.
    if (dim > 3 || ag_domain(te->pedge, p) != 0 || ag_eval_point(0.5 * (p[0] + p[1]), te, P) < 0)
        return -1;
    return agobj::drawPointAt(P, dim);
}

// The edge's domain: the 3-D curve's, mirrored for a reversed edge, or the
// parameter curve's for an edge without one.
bool tedgeDomain(AG_TEDGE* te, double* d) {
    void* edge = ag_tedge_edge(te);
    if (edge == nullptr)
        return ag_domain(te->pedge, d) == 0;
    if (ag_domain(edge, d) != 0)
        return false;
    if (te->revedge == 1) {
        // Both ends are taken before either is stored. [2, 5] becomes [-5, -2], so the result
        // still increases.
        const double a = -d[1], b = -d[0];
        d[0] = a;
        d[1] = b;
    }
    return true;
}

int tedgeParamClassify(void* ob, double t) {
    double d[2];
    if (!tedgeDomain(asTedge(ob), d))
        return 0;
    // Results: 0 outside, 1 inside, 2 at an end, 3 just beyond an end. On [0, 1] the tolerance is
    // 1e-10, so 0.5 gives 1, 5e-11 gives 2, -5e-11 gives 3 and 1.1 gives 0. An unknown domain also
    // gives 0.
    const double tol = 1e-10 * (d[1] - d[0]);
    if (t < d[0] - tol || t > d[1] + tol)
        return 0;
    if (t < d[0] || t > d[1])
        return 3;
    if (t <= d[0] + tol || t >= d[1] - tol)
        return 2;
    return 1;
}

int tedgeParamOfPoint(void* ob, const double* P, double* out) {
    AG_TEDGE* te = asTedge(ob);
    void* edge = ag_tedge_edge(te);
    if (edge == nullptr) {
        double p[2];
        // All parameters of a singular edge lead to the same point, so the start of the domain
        // stands for them.
        if (ag_domain(te->pedge, p) != 0)
            return -1;
        *out = p[0];
        return 0;
    }
    const int r = ag_param_of_point(edge, P, out);
    if (r >= 0 && te->revedge == 1)
        *out = -*out;
    return r;
}

int tedgePointOn(void* ob, const double* P, double tol, double* out) {
    AG_TEDGE* te = asTedge(ob);
    void* edge = ag_tedge_edge(te);
    if (edge != nullptr) {
        const int r = ag_point_on(edge, P, tol, out);
        // Only a positive result means a point was found, so only then is there a parameter to
        // negate.
        if (r > 0 && te->revedge == 1)
            *out = -*out;
        return r;
    }
    double S[3], p[2];
    // S is filled by ag_q_te_sing, so the tests must stay in this order ahead of the distance.
    if (tedgeDim(te) < 3 || ag_q_te_sing(te, 0, S) == 0 || ag_domain(te->pedge, p) != 0)
        return -1;
    // Squared values are compared, which avoids a square root.
    if (ag_v_dist2(S, P, 3) > tol * tol)
        return 0;
    *out = p[0];
    return 1;
}

int tedgeNumSpans(void* ob) {
    void* edge = ag_tedge_edge(asTedge(ob));
    return edge != nullptr ? ag_num_spans(edge) : 0;
}

int tedgeKnots(void* ob, double* out) {
    AG_TEDGE* te = asTedge(ob);
    void* edge = ag_tedge_edge(te);
    if (edge == nullptr)
        return -1;
    const int n = ag_knots(edge, out);
    // Negating turns the order round, so the values are swapped end for end as well: (2, 3, 5)
    // becomes (-5, -3, -2). The loop runs while i <= j so that a middle knot is negated too.
    if (n > 0 && te->revedge == 1)
        for (int i = 0, j = n - 1; i <= j; ++i, --j) {
            const double a = -out[i], b = -out[j];
            out[i] = b;
            out[j] = a;
        }
    return n;
}

void* tedgeSplit(void* ob, double t) {
    AG_TEDGE* te = asTedge(ob);
    int status = 0;
    AG_TEDGE* piece = ag_tedge_split(t, te, &status);
    if (status != 0 || piece == nullptr)
        return nullptr;
    // The result is te->prev as it stands after the split; piece serves only to show that the
    // split succeeded.
    return te->prev;
}

// Applies a movement to the curve only if this edge holds it, and otherwise reports success.
// Moving both twins therefore moves the shared curve once. The parameter curve is left alone, as
// it lives in the surface's parameter space.
template <class Op> int tedgeOnOwnEdge(void* ob, Op op) {
    AG_TEDGE* te = asTedge(ob);
    return te->edge != nullptr ? op(te->edge) : 0;
}

// Filled in once during static initialization; the lambdas capture nothing, so they convert to the
// plain function pointers the record needs.
AG_CLASS_RECORD gTedgeRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_POB1_ID;
    r.name = "AG_TEDGE";
    r.size = static_cast<int>(sizeof(AG_TEDGE));
    r.messages = kTedgeMessages;
    r.check = tedgeCheck;
    r.check_report = tedgeCheckReport;
    r.compare = tedgeCompare;
    r.copy = tedgeCopy;
    r.create = tedgeCreate;
    r.free = tedgeFree;
    r.print = tedgePrint;
    r.read = tedgeRead;
    r.write = tedgeWrite;
    r.next = [](void* ob) -> void* { return asTedge(ob)->next; };
    r.prev = [](void* ob) -> void* { return asTedge(ob)->prev; };
    r.owner = [](void* ob) -> void* { return asTedge(ob)->owner; };
    r.child = tedgeChild;
    r.num_children = [](void*) { return 2; };
    r.size_of = tedgeSize;
    r.draw = tedgeDraw;
    // An edge has no box of its own: box queries go to the 3-D curve, whichever twin holds it.
    r.box_of = [](void* ob) { return ag_box_of(ag_tedge_edge(asTedge(ob))); };
    r.box_reset = agobj::failOp;
    r.box_get = [](void* ob, double* min, double* max) {
        return ag_box_get(ag_tedge_edge(asTedge(ob)), min, max);
    };
    r.box_set = agobj::boxSetFails;
    r.dim = tedgeDim;
    r.mirror = [](void* ob, const double* P, const double* N) {
        return tedgeOnOwnEdge(ob, [&](void* e) { return ag_mirror(e, P, N); });
    };
    r.scale = [](void* ob, const double* P, double s) {
        return tedgeOnOwnEdge(ob, [&](void* e) { return ag_scale(e, P, s); });
    };
    r.transform = [](void* ob, double* const* rows) {
        return tedgeOnOwnEdge(ob, [&](void* e) { return ag_transform(e, rows); });
    };
    r.translate = [](void* ob, const double* V) {
        return tedgeOnOwnEdge(ob, [&](void* e) { return ag_translate(e, V); });
    };
    r.param_of_point = tedgeParamOfPoint;
    // Takes the parameter curve's domain, which a singular edge has too; for other edges tests 20
    // to 23 require it to match the 3-D curve's.
    r.domain = [](void* ob, double* out) { return ag_domain(asTedge(ob)->pedge, out); };
    r.num_params = 1;
    r.point_on = tedgePointOn;
    r.param_classify = tedgeParamClassify;
    r.eval = tedgeEval;
    r.num_spans = tedgeNumSpans;
    r.knots = tedgeKnots;
    r.split = tedgeSplit;
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_tedge_register(AG_CLASS_RECORD** table) {
    // The record is passed by address and has static storage, so the pointer stays valid while the
    // program runs.
    return ag_class_register_record(table, AG_TEDGE_ID, AG_POB1_ID, &gTedgeRecord);
}
