/*
 * Finds where two spline spans meet and records the points and overlapping stretches as nodes of a
 * ring. ag_span_pair_intersect drives it: it takes both spans in Bezier form, may drop the pair on
 * box distance, tries the closed forms, and otherwise hands over to the subdivision. That first
 * tests the span ends and then walks a stack of parameter-tree node pairs, where capsules decide
 * whether a pair is dropped, solved by Newton or split. Results gather in a local ring that is
 * merged into the caller's ring after success. Tree nodes are shared between stacked pairs through
 * reference counts, and the interrupt poll runs on a process-wide counter.
 */
#include "Components/Geometry/Surfaces/agSpanIntersect.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agCcxPair.h"
#include "Components/Geometry/Projection/agCcxSpecial.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Node pairs are halved down to this share of the span's parameter length;
// below it a pair that still cannot be classified holds nothing a Newton
// solve of a neighbouring pair does not reach.
constexpr double kSpanIsectMinShare = 0.001;
constexpr int kSpanIsectNewtonLimit = 10;
// The walk asks the interrupt hook whether to stop this often (node pairs,
// counted over the process so that many small walks are polled as well).
constexpr long kSpanIsectPoll = 5000;
long gSpanIsectPairs = 0;
// Node pairs one span pair may take from the stack. The depth limit bounds
// the walk already; this bound only keeps a pathological pair (two curved
// stretches lying within the tolerance of each other) from running long.
constexpr long kSpanIsectMaxPairs = 200000;

struct SpanIsectEnds {
    double t0, t1;
};

// Parameter ends of a span form: 0 and 1 on a normalised span, else its
// first and last knot.
SpanIsectEnds spanIsectEndsOf(const AG_SPLINE* S) {
    if (S->ctype == AG_CTYPE_BEZIER01)
        return SpanIsectEnds{0.0, 1.0};
    return SpanIsectEnds{ag_span_t0(S), ag_span_t1(S)};
}

// Moves a parameter within ag_tol_param of a span end exactly onto that end, so points found near
// an end carry the same value as the end itself. The start is tested first and wins on a span
// shorter than the tolerance.
double spanIsectSnap(const AG_SPLINE* S, double x) {
    const SpanIsectEnds e = spanIsectEndsOf(S);
    if (std::fabs(x - e.t0) <= ag_tol_param)
        return e.t0;
    if (std::fabs(x - e.t1) <= ag_tol_param)
        return e.t1;
    return x;
}

bool spanIsectSame(const double* P, const double* Q, int dim) {
    return ag_v_dist2(P, Q, dim) <= ag_tol_point2;
}

// The clamp keeps coordinate loops inside the three-element point arrays used throughout, so a
// dimension of 4 is treated as 3 and 0 as 1.
int spanIsectDim(const AG_SPLINE* S) {
    return std::clamp(S->dim, 1, 3);
}

// The working list's dimension comes from its curves; a bare list (no
// curves) compares in three coordinates, which is the same for 2-D points
// stored with a zero third coordinate.
void spanIsectAdd(AG_CCX_PAIR* res, AG_CCX_NODE* node, int dim) {
    if (node != nullptr)
        ag_ccx_insert_pt(res, node, dim);
}

// Unit direction from E to the first control point apart from E, walking
// inwards from the end at (atEnd 0: the first point, 1: the last). False
// when every control point lies on E.
bool spanIsectLeg(const AG_SPLINE* S, bool atEnd, const double* E, double* d) {
    const int m = S->m;
    // Control points run from 0 to m and the one at the shared end is left out. With m = 3 and
    // atEnd set, the visit order is 2, 1, 0.
    for (int j = 1; j <= m; ++j) {
        double P[3] = {};
        ag_span_ctl_point(S, atEnd ? m - j : j, P);
        // Points within the point tolerance of E are passed over, as their direction would be
        // mostly rounding noise. It also keeps the length divided by below above zero.
        if (!spanIsectSame(P, E, 3)) {
            ag_v_sub(P, E, d, 3);
            const double l = ag_v_len(d, 3);
            for (int c = 0; c < 3; ++c)
                d[c] /= l;
            return true;
        }
    }
    return false;
}

// 1 or -1 when every control point but the one at the shared end lies
// strictly on that side of the plane through E with normal n, else 0.
int spanIsectSide(const AG_SPLINE* S, bool atEnd, const double* E, const double* n) {
    int side = 0;
    for (int k = 0; k <= S->m; ++k) {
        if (k == (atEnd ? S->m : 0))
            continue;
        double P[3] = {};
        ag_span_ctl_point(S, k, P);
        // Signed height over the plane. A point exactly on it, or one on the other side from an
        // earlier point, ends the test with 0, so heights 0.2, 0.5 give 1 while 0.2, -0.1 give 0.
        const double h = ag_v_diff_dot(P, E, n, 3);
        const int sk = h > 0.0 ? 1 : (h < 0.0 ? -1 : 0);
        if (sk == 0 || (side != 0 && sk != side))
            return 0;
        side = sk;
    }
    return side;
}

// Copies the node pointers out of the ring so a caller can unlink nodes while looping. The ring
// still owns the nodes, so a pointer in the vector dangles once its node has been freed.
std::vector<AG_CCX_NODE*> spanIsectNodes(const AG_CCX_PAIR* res) {
    return agring::members(res->pts);
}

// Empties the stack after an early stop. The pop lowers the reference counts and leaves the nodes
// alone, hence the explicit frees here.
void spanIsectDrain(AG_PTREE_PAIR** stack) {
    AG_PTREE_NODE *a = nullptr, *b = nullptr;
    while (ag_ptree_pair_pop(stack, &a, &b) != 0) {
        ag_ptree_free(&a);
        ag_ptree_free(&b);
    }
}

// Whether the node starts or ends at its span's start or end.
bool spanIsectTouches(const AG_PTREE_NODE* node, const SpanIsectEnds& e, bool atEnd) {
    return atEnd ? node->t1 >= e.t1 : node->t0 <= e.t0;
}

} // namespace

// Builds the Bezier form of the span that ref names, or of the spline's first span when ref->node
// is null. The caller owns the result and releases it with ag_span_forms_free. Null comes back for
// a missing ref or spline, or when a form cannot be made.
AG_SPAN_FORMS* ag_span_ref_forms(AG_SPAN_REF* ref, int dim) {
    if (ref == nullptr || ref->bs == nullptr)
        return nullptr;
    AG_SPLINE* bs = ref->bs;
    AG_CNODE* saved = bs->node;
    // The span is chosen through the spline's current node, so that node is swapped for the call.
    // It is put back before the result is checked, which leaves the spline's position unchanged on
    // failure too.
    bs->node = ref->node != nullptr ? ref->node : bs->node0;
    AG_SPLINE* S = ag_spline_span_bezier(bs, nullptr);
    bs->node = saved;
    if (S == nullptr)
        return nullptr;
    if (S->rat == AG_RAT_HOMOGENEOUS)
        ag_spline_to_nonhomogeneous(S);
    // With this type spanIsectEndsOf takes the parameter range from the knots instead of assuming
    // 0 to 1.
    S->ctype = AG_CTYPE_BEZIER;
    S->node = S->node0;
    ag_box_reset(S);
    AG_SPAN_FORMS* h = ag_span_forms_new(dim);
    if (h == nullptr) {
        // The forms object has not taken over S yet, so it must be freed here.
        ag_spline_free(&S);
        return nullptr;
    }
    h->rational = S;
    if (ref->wantBox != 0) {
        AG_BOX* b = ag_box_of(S);
        if (b != nullptr && ref->box != nullptr)
            ag_box_copy(b, ref->box, dim);
        // The request is used up even when no box could be copied. A caller that needs to know
        // whether a box was wanted must read the flag before this call.
        ref->wantBox = 0;
    }
    return h;
}

// Returns 1 when all control points agree with the first one, coordinate by coordinate. The
// tolerance scales with the first point's size: (3, 4, 0) gives 700 * ag_eps, while a first point
// at the origin demands exact equality.
int ag_span_is_degenerate(AG_SPLINE* S) {
    if (S == nullptr || S->node0 == nullptr)
        return 0;
    double P0[3] = {};
    ag_span_ctl_point(S, 0, P0);
    const double tol = 100.0 * ag_eps * ag_v_len_l1(P0, 3);
    for (int k = 1; k <= S->m; ++k) {
        double P[3] = {};
        ag_span_ctl_point(S, k, P);
        for (int c = 0; c < 3; ++c)
            if (std::fabs(P[c] - P0[c]) > tol)
                return 0;
    }
    return 1;
}

// Makes an unlinked node for parameter s on A and t on B, both snapped to the span ends first. The
// position is evaluated on the span of lower degree, with A taken on a tie. Null means a form was
// missing.
AG_CCX_NODE* ag_span_pair_point(double s, double t, AG_SPAN_FORMS* A, AG_SPAN_FORMS* B) {
    AG_SPLINE* RA = ag_span_forms_rational(A);
    AG_SPLINE* RB = ag_span_forms_rational(B);
    if (RA == nullptr || RB == nullptr)
        return nullptr;
    s = spanIsectSnap(RA, s);
    t = spanIsectSnap(RB, t);
    double P[3] = {};
    if (RB->m < RA->m)
        ag_spline_point_at(t, RB, P);
    else
        ag_spline_point_at(s, RA, P);
    AG_CCX_NODE* node = ag_ccx_node_new(nullptr, nullptr, s, t, P, 3);
    return node;
}

// Tells whether the spans touch at (s, t) with directions so close that they may run along each
// other. The points must coincide first. Opposite directions also count, since the cross product
// is judged by its size alone.
int ag_span_pair_tangent_at(double s, double t, AG_SPAN_FORMS* A, AG_SPAN_FORMS* B) {
    AG_SPLINE* RA = ag_span_forms_rational(A);
    AG_SPLINE* RB = ag_span_forms_rational(B);
    if (RA == nullptr || RB == nullptr)
        return 0;
    const int dim = spanIsectDim(RA);
    double PA[3] = {}, PB[3] = {}, DA[3] = {}, DB[3] = {};
    ag_spline_deriv_at(s, RA, PA, DA);
    ag_spline_deriv_at(t, RB, PB, DB);
    if (!spanIsectSame(PA, PB, dim))
        return 0;
    AG_BOX* bA = ag_box_of(RA);
    AG_BOX* bB = ag_box_of(RB);
    if (bA == nullptr || bB == nullptr)
        return 0;
    double dA2 = 0.0, dB2 = 0.0;
    for (int c = 0; c < dim; ++c) {
        dA2 += (bA->max[c] - bA->min[c]) * (bA->max[c] - bA->min[c]);
        dB2 += (bB->max[c] - bB->min[c]) * (bB->max[c] - bB->min[c]);
    }
    double X[3] = {};
    ag_v_cross(DA, DB, X);
    const double cross2 = dim == 2 ? X[2] * X[2] : ag_v_len2(X, 3);
    // Rearranged to avoid a division, this asks whether the squared sine of the angle is at most
    // 64 * ag_tol_point2 / (dA2 + dB2). Box diagonals of 3 and 4 give a limit of 2.56 *
    // ag_tol_point2, so longer spans must be closer to parallel. A zero derivative makes both
    // sides 0 and passes.
    const double lhs = 64.0 * ag_v_len2(DA, 3) * ag_v_len2(DB, 3) * ag_tol_point2;
    return lhs >= (dA2 + dB2) * cross2 ? 1 : 0;
}

// Records the contacts that involve a span end. Both ends of A are compared with the ends of B
// and, failing that, looked up along B. The ends of B are then looked up along A.
void ag_span_pair_ends(AG_CCX_PAIR* res, AG_SPAN_FORMS* A, AG_SPAN_FORMS* B) {
    AG_SPLINE* RA = ag_span_forms_rational(A);
    AG_SPLINE* RB = ag_span_forms_rational(B);
    if (RA == nullptr || RB == nullptr)
        return;
    const int dim = spanIsectDim(RA);
    const SpanIsectEnds ea = spanIsectEndsOf(RA), eb = spanIsectEndsOf(RB);
    double A0[3] = {}, A1[3] = {}, B0[3] = {}, B1[3] = {};
    ag_spline_point_at(ea.t0, RA, A0);
    ag_spline_point_at(ea.t1, RA, A1);
    ag_spline_point_at(eb.t0, RB, B0);
    ag_spline_point_at(eb.t1, RB, B1);
    bool bStartMet = false, bEndMet = false;
    const double* ends[2] = {A0, A1};
    const double sOf[2] = {ea.t0, ea.t1};
    for (int i = 0; i < 2; ++i) {
        const double* P = ends[i];
        // The start of B is tried first, so on a closed B a matching point marks just the start as
        // met. The end of B then goes through the second loop.
        if (spanIsectSame(P, B0, dim)) {
            spanIsectAdd(res, ag_span_pair_point(sOf[i], eb.t0, A, B), dim);
            bStartMet = true;
        } else if (spanIsectSame(P, B1, dim)) {
            spanIsectAdd(res, ag_span_pair_point(sOf[i], eb.t1, A, B), dim);
            bEndMet = true;
        } else {
            double t = 0.0;
            int failure = 0;
            if (ag_span_point_on(B, P, &t, nullptr, &failure) == 1 && failure == 0)
                spanIsectAdd(res, ag_span_pair_point(sOf[i], t, A, B), dim);
        }
    }
    const double* bEnds[2] = {B0, B1};
    const double tOf[2] = {eb.t0, eb.t1};
    const bool met[2] = {bStartMet, bEndMet};
    for (int i = 0; i < 2; ++i) {
        // This end of B already coincided with an end of A and was recorded there, so a second
        // lookup would only produce the same contact again.
        if (met[i])
            continue;
        double s = 0.0;
        int failure = 0;
        if (ag_span_point_on(A, bEnds[i], &s, nullptr, &failure) == 1 && failure == 0)
            spanIsectAdd(res, ag_span_pair_point(s, tOf[i], A, B), dim);
    }
}

// Settles the pair from its end contacts when it can. The result is 1 when overlaps were marked,
// -1 when the one shared end is all there is, and 0 when the search must go on. The subdivision
// skips its walk on any nonzero result. A status of 1 reports a missing form or a span without a
// usable direction.
int ag_span_pair_special(AG_CCX_PAIR* res, AG_SPAN_FORMS* A, AG_SPAN_FORMS* B, int* status) {
    *status = 0;
    AG_SPLINE* RA = ag_span_forms_rational(A);
    AG_SPLINE* RB = ag_span_forms_rational(B);
    if (RA == nullptr || RB == nullptr) {
        *status = 1;
        return 0;
    }
    ag_span_pair_ends(res, A, B);
    std::vector<AG_CCX_NODE*> nodes = spanIsectNodes(res);
    if (nodes.size() == 1) {
        AG_CCX_NODE* p = nodes[0];
        const SpanIsectEnds ea = spanIsectEndsOf(RA), eb = spanIsectEndsOf(RB);
        const bool sStart = std::fabs(p->a - ea.t0) <= ag_tol_param;
        const bool sEnd = std::fabs(p->a - ea.t1) <= ag_tol_param;
        const bool tStart = std::fabs(p->b - eb.t0) <= ag_tol_param;
        const bool tEnd = std::fabs(p->b - eb.t1) <= ag_tol_param;
        // The separation test below needs a corner shared by both spans. An end of one span lying
        // inside the other proves nothing about the rest.
        if (!((sStart || sEnd) && (tStart || tEnd)))
            return 0;
        // A span shrunk to a point has no further place to meet the other.
        if (ag_span_is_degenerate(RA) != 0 || ag_span_is_degenerate(RB) != 0)
            return -1;
        double dA[3] = {}, dB[3] = {};
        if (!spanIsectLeg(RA, !sStart, p->P, dA) || !spanIsectLeg(RB, !tStart, p->P, dB)) {
            *status = 1;
            return 0;
        }
        double n[3];
        // The difference of the two unit legs is the normal of the plane halfway between them.
        // Legs (1, 0, 0) and (0, 1, 0) give (0.5, -0.5, 0) after scaling, with A's leg on the
        // positive side and B's on the negative.
        ag_v_sub(dA, dB, n, 3);
        const double sum = ag_v_len_l1(n, 3);
        // Legs in the same direction leave no normal and thus no separating plane, so the pair
        // stays undecided.
        if (!(sum > ag_eps))
            return 0;
        for (double& c : n)
            c /= sum;
        const int sideA = spanIsectSide(RA, !sStart, p->P, n);
        const int sideB = spanIsectSide(RB, !tStart, p->P, n);
        // A Bezier curve with positive weights stays in the hull of its control points. Control
        // points strictly on opposite sides therefore leave the shared corner as the sole contact.
        return sideA != 0 && sideB == -sideA ? -1 : 0;
    }
    if (nodes.size() < 2)
        return 0;
    std::vector<char> tangent(nodes.size(), 0);
    for (size_t i = 0; i < nodes.size(); ++i)
        tangent[i] = static_cast<char>(ag_span_pair_tangent_at(nodes[i]->a, nodes[i]->b, A, B));
    int result = 0;
    AG_CCX_NODE* runStart = nullptr;
    for (size_t i = 0; i + 1 < nodes.size(); ++i) {
        bool overlap = false;
        // Neighbouring points bound an overlap when both are tangent contacts and A's point
        // halfway in parameter also lies on B and is tangent there. Points at 0.2 and 0.6 are
        // tested at 0.4.
        if (tangent[i] != 0 && tangent[i + 1] != 0) {
            const double mid = 0.5 * (nodes[i]->a + nodes[i + 1]->a);
            double M[3] = {};
            ag_spline_point_at(mid, RA, M);
            double t = 0.0;
            int failure = 0;
            overlap = ag_span_point_on(B, M, &t, nullptr, &failure) == 1 && failure == 0 &&
                      ag_span_pair_tangent_at(mid, t, A, B) != 0;
        }
        if (!overlap) {
            runStart = nullptr;
        } else if (runStart != nullptr) {
            // Two stretches in a row are one: the point between them goes.
            ag_ccx_node_unlink_free(nodes[i], res);
            result = 1;
        } else {
            nodes[i]->ovl = 1;
            runStart = nodes[i];
            result = 1;
        }
    }
    // Walking the whole vector is valid here because a result of 0 means no node was freed above.
    if (result == 0)
        for (AG_CCX_NODE* n : nodes)
            n->ovl = 0;
    return result;
}

// Puts a pair on the stack and counts one more reference on both nodes. When the allocation fails
// it returns 0 and leaves the stack and the counts as they were.
int ag_ptree_pair_push(AG_PTREE_NODE* A, AG_PTREE_NODE* B, AG_PTREE_PAIR** stack) {
    auto* p = static_cast<AG_PTREE_PAIR*>(ag_alloc(sizeof(AG_PTREE_PAIR)));
    if (p == nullptr)
        return 0;
    *p = AG_PTREE_PAIR{*stack, A, B};
    ++A->refs;
    ++B->refs;
    *stack = p;
    return 1;
}

// Takes the top pair off and drops its references without freeing the nodes. The caller must pass
// both to ag_ptree_free afterwards. An empty stack returns 0 and sets both nodes to null.
int ag_ptree_pair_pop(AG_PTREE_PAIR** stack, AG_PTREE_NODE** A, AG_PTREE_NODE** B) {
    AG_PTREE_PAIR* p = *stack;
    if (p == nullptr) {
        *A = *B = nullptr;
        return 0;
    }
    *stack = p->next;
    *A = p->A;
    *B = p->B;
    --p->A->refs;
    --p->B->refs;
    ag_dealloc(&p, sizeof(AG_PTREE_PAIR));
    return 1;
}

// Sorts a node pair by its capsules: 0 too far apart to meet, 1 to be split further, 2 crossing at
// a clear angle, 3 both nearly straight and nearly parallel.
int ag_capsule_pair_classify(const AG_PTREE_CAPSULE* capB, const AG_PTREE_CAPSULE* capA, int dim) {
    if (ag_capsule_gap(capA, capB, dim) > ag_tol_point)
        return 0;
    if (capA->bend > 0.09 || capB->bend > 0.09)
        return 1;
    const double c = ag_v_dot(capA->dir, capB->dir, dim);
    // For unit directions the right side is the squared sine of the angle between them, which must
    // exceed the room the bends leave. Bends of 0.005 each need a little over 0.02: 10 degrees
    // gives 0.030 and class 2, while 5 degrees gives 0.0076 and falls through to class 3.
    if (2.0 * (capA->bend + capB->bend) + ag_sqrt_eps < (1.0 - c) * (1.0 + c))
        return 2;
    if (capA->bend < 0.01 && capB->bend < 0.01)
        return 3;
    return 1;
}

// Runs Newton from the middle of both parameter ranges and records the point it finds. The walk
// ignores the result, so a crossing pair is finished even when no point was found. Note that B's
// node comes before A's in the argument list.
int ag_span_pair_transversal(AG_PTREE_NODE* nodeB, AG_SPAN_FORMS* A, AG_PTREE_NODE* nodeA,
                             AG_CCX_PAIR* res, AG_SPAN_FORMS* B) {
    AG_SPLINE* RA = ag_span_forms_rational(A);
    AG_SPLINE* RB = ag_span_forms_rational(B);
    if (RA == nullptr || RB == nullptr)
        return 0;
    const double rangeA[2] = {nodeA->t0, nodeA->t1};
    const double rangeB[2] = {nodeB->t0, nodeB->t1};
    double s = 0.0, t = 0.0;
    if (ag_span_pair_newton1(RA, RB, kSpanIsectNewtonLimit, rangeA, rangeB,
                             0.5 * (nodeA->t0 + nodeA->t1), 0.5 * (nodeB->t0 + nodeB->t1), &s,
                             &t) == 0)
        return 0;
    spanIsectAdd(res, ag_span_pair_point(s, t, A, B), spanIsectDim(RA));
    return 1;
}

// Handles two nearly parallel pieces. A result of 1 means the pair is finished, and 0 makes the
// walk treat it as class 1 and split it.
int ag_span_pair_parallel(AG_SPAN_FORMS* A, AG_PTREE_NODE* nodeA, AG_PTREE_NODE* nodeB,
                          AG_CCX_PAIR* res, AG_SPAN_FORMS* B) {
    AG_SPLINE* RA = ag_span_forms_rational(A);
    AG_SPLINE* RB = ag_span_forms_rational(B);
    if (RA == nullptr || RB == nullptr)
        return 0;
    const double rangeA[2] = {nodeA->t0, nodeA->t1};
    const double rangeB[2] = {nodeB->t0, nodeB->t1};
    double s = 0.0, t = 0.0;
    if (ag_span_pair_newton2(RA, RB, kSpanIsectNewtonLimit, rangeA, rangeB,
                             0.5 * (nodeA->t0 + nodeA->t1), 0.5 * (nodeB->t0 + nodeB->t1), &s,
                             &t) != 0) {
        spanIsectAdd(res, ag_span_pair_point(s, t, A, B), spanIsectDim(RA));
        return 1;
    }
    // Two pieces that run into a common span end from the same side hold no
    // more than that end, which the end tests have already recorded.
    const SpanIsectEnds ea = spanIsectEndsOf(RA), eb = spanIsectEndsOf(RB);
    for (int ia = 0; ia < 2; ++ia) {
        if (!spanIsectTouches(nodeA, ea, ia == 1))
            continue;
        double PA[3] = {};
        // The first and last control points of a Bezier span are its end points, so no evaluation
        // is needed.
        ag_span_ctl_point(RA, ia == 1 ? RA->m : 0, PA);
        for (int ib = 0; ib < 2; ++ib) {
            if (!spanIsectTouches(nodeB, eb, ib == 1))
                continue;
            double PB[3] = {};
            ag_span_ctl_point(RB, ib == 1 ? RB->m : 0, PB);
            if (spanIsectSame(PA, PB, 3))
                return 1;
        }
    }
    return 0;
}

// Searches a span pair in full: end contacts first, then a depth-first walk over node pairs.
// Status 1 means the end tests failed, 3 that a tree could not be built, and 2 that the walk could
// not start or was cut short by a failed push or split, the pair limit or an interrupt. Points
// found before a failure stay in res, so the caller must check status before using them.
int ag_span_pair_subdivide(AG_CCX_PAIR* res, AG_SPAN_FORMS* A, AG_SPAN_FORMS* B, int* status) {
    *status = 0;
    int st = 0;
    const int special = ag_span_pair_special(res, A, B, &st);
    if (st != 0) {
        *status = 1;
        return special;
    }
    if (special != 0)
        return special;
    int fA = 0, fB = 0;
    AG_PTREE_NODE* rA = ag_span_forms_tree(A, &fA);
    AG_PTREE_NODE* rB = fA == 0 ? ag_span_forms_tree(B, &fB) : nullptr;
    if (rA == nullptr || rB == nullptr || fA != 0 || fB != 0) {
        *status = 3;
        ag_ptree_free(&rA);
        ag_ptree_free(&rB);
        return 0;
    }
    AG_SPLINE* RA = ag_span_forms_rational(A);
    AG_SPLINE* RB = ag_span_forms_rational(B);
    const int dim = spanIsectDim(RA);
    const double minA = kSpanIsectMinShare * (rA->t1 - rA->t0);
    const double minB = kSpanIsectMinShare * (rB->t1 - rB->t0);
    AG_PTREE_PAIR* stack = nullptr;
    // Once pushed, the roots are released like any other pair, by the loop or by the drain.
    if (ag_ptree_pair_push(rA, rB, &stack) == 0) {
        *status = 2;
        ag_ptree_free(&rA);
        ag_ptree_free(&rB);
        return 0;
    }
    long pairs = 0;
    AG_PTREE_NODE *nA = nullptr, *nB = nullptr;
    while (*status == 0 && ag_ptree_pair_pop(&stack, &nA, &nB) != 0) {
        ++pairs;
        ++gSpanIsectPairs;
        if (pairs > kSpanIsectMaxPairs ||
            (gSpanIsectPairs % kSpanIsectPoll == 0 && ag_interrupt_check() != nullptr)) {
            *status = 2;
        } else {
            int cls = ag_capsule_pair_classify(nB->capsule, nA->capsule, dim);
            if (cls == 2)
                ag_span_pair_transversal(nB, A, nA, res, B);
            else if (cls == 3 && ag_span_pair_parallel(A, nA, nB, res, B) == 0)
                cls = 1;
            // Both pieces must still reach their minimum length, otherwise the pair is dropped.
            // With plain halving a piece of 1/512 of the span is still split, and its halves of
            // 1/1024 are not.
            if (cls == 1 && nA->t1 - nA->t0 >= minA && nB->t1 - nB->t0 >= minB) {
                int err = 0;
                ag_ptree_split(nA, RA, &err);
                if (err == 0)
                    ag_ptree_split(nB, RB, &err);
                if (err != 0 || nA->child0 == nullptr || nB->child0 == nullptr) {
                    *status = 2;
                } else {
                    // All four combinations of halves are pushed before the parents are freed
                    // below, so by then each child carries two references from the stack.
                    AG_PTREE_NODE* ca[2] = {nA->child0, nA->child1};
                    AG_PTREE_NODE* cb[2] = {nB->child0, nB->child1};
                    for (AG_PTREE_NODE* x : ca)
                        for (AG_PTREE_NODE* y : cb)
                            if (*status == 0 && ag_ptree_pair_push(x, y, &stack) == 0)
                                *status = 2;
                }
            }
        }
        ag_ptree_free(&nA);
        ag_ptree_free(&nB);
    }
    spanIsectDrain(&stack);
    return 0;
}

// Moves the nodes of the local ring into the pair's ring and leaves *local null. Ownership goes
// with them, so the later free of the local ring has nothing left to release.
void ag_span_pair_merge_ring(AG_CCX_PAIR* pair, AG_CCX_NODE** local, AG_CCX_NODE** cursor) {
    while (*local != nullptr) {
        AG_CCX_NODE* n = *local;
        AG_CCX_NODE* after = n->next;
        if (n->ovl != 0 && after != n) {
            // The remainder must be read before the links are rewritten. In a ring P, Q, R with P
            // marked, P and Q are cut out as a ring of two and R is left linked to itself. If the
            // ring held just P and Q, nothing remains.
            AG_CCX_NODE* rest = after->next != n ? after->next : nullptr;
            n->prev->next = after->next;
            after->next->prev = n->prev;
            n->next = after;
            after->prev = n;
            after->next = n;
            n->prev = after;
            *local = rest;
            ag_ccx_insert_overlap(pair, cursor, n, nullptr);
        } else {
            *local = after != n ? after : nullptr;
            if (after != n) {
                n->prev->next = after;
                after->prev = n->prev;
            }
            n->next = n->prev = n;
            // A marked node without a partner lands here as well, and it goes in as a plain point.
            n->ovl = 0;
            ag_ccx_insert(pair, cursor, n);
        }
    }
}

// Intersects two spans and adds the results to out. The error is 1 when the closed forms fail and
// 2 when a span form is missing or the subdivision fails. In both cases out keeps its previous
// contents. Null arguments return at once with no error.
void ag_span_pair_intersect(AG_SPAN_REF* refA, AG_SPAN_REF* refB, AG_CCX_PAIR* out, int dim,
                            int* err) {
    *err = 0;
    if (refA == nullptr || refB == nullptr || out == nullptr)
        return;
    // Read before the forms are built, because ag_span_ref_forms clears both flags.
    const bool boxes = refA->wantBox != 0 || refB->wantBox != 0;
    AG_SPAN_FORMS* A = ag_span_ref_forms(refA, dim);
    AG_SPAN_FORMS* B = A != nullptr ? ag_span_ref_forms(refB, dim) : nullptr;
    AG_SPLINE* RA = ag_span_forms_rational(A);
    AG_SPLINE* RB = ag_span_forms_rational(B);
    bool apart = false;
    if (RA == nullptr || RB == nullptr) {
        *err = 2;
        apart = true;
    } else if (boxes) {
        // The squared box distance against the point tolerance itself lets
        // boxes up to about its square root apart through: a few span pairs
        // more are searched, none that could meet is skipped.
        AG_BOX* bA = ag_box_of(RA);
        AG_BOX* bB = ag_box_of(RB);
        apart = bA != nullptr && bB != nullptr && ag_box_dist2(bA, bB, dim) > ag_tol_point;
    }
    if (!apart) {
        AG_CCX_PAIR local{out->crvA, out->crvB, nullptr};
        // The closed forms know lines by their shape, circles and conics by
        // the curve type of the spline the span came from.
        RA->ctype = refA->bs->ctype;
        RB->ctype = refB->bs->ctype;
        int flag = 0;
        const int handled = ag_ccx_special(RA, RB, &local, &flag);
        // The borrowed types must be undone before the subdivision, since spanIsectEndsOf chooses
        // the parameter range by ctype.
        RA->ctype = AG_CTYPE_BEZIER;
        RB->ctype = AG_CTYPE_BEZIER;
        if (flag != 0) {
            *err = 1;
        } else if (handled == 0) {
            int status = 0;
            ag_span_pair_subdivide(&local, A, B, &status);
            if (status != 0)
                *err = 2;
        }
        if (*err == 0) {
            AG_CCX_NODE* cursor = out->pts;
            ag_span_pair_merge_ring(out, &local.pts, &cursor);
        }
        // Empty after a merge; after an error this frees the points collected so far.
        ag_ccx_ring_free(&local.pts);
    }
    ag_span_forms_free(&A);
    ag_span_forms_free(&B);
}
