/*
 * Arithmetic here works on control points held in linked nodes. An operand is checked, copied or
 * given a new spline on its knots, and the nodes of both sides are then walked in step. Products
 * cut both operands into Bezier spans, multiply span by span and chain the pieces. Rational sums
 * and derivatives are built from those products and plain sums through common-denominator and
 * quotient formulas. Repeated knots share one t pointer, so comparing pointers finds multiplicity,
 * and m - 1 nodes precede node0. The node cursor of a spline picks the current span and marks
 * where a scan starts or stopped, so code that moves it has to put it back.
 */
#include "Components/Geometry/Kernel/agSplineArith.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agKnotOps.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <vector>

namespace {

// Checks one operand alone. Whether two operands agree in dimension, degree or knots is left to
// the callers, as is the presence of control data on the nodes.
bool usableForArith(const AG_SPLINE* bs) {
    return bs != nullptr && bs->node0 != nullptr && bs->noden != nullptr && bs->m >= 1 &&
           bs->dim >= 1;
}

// A spline on S's knots (same degree and spans) of the given dimension and
// rat code, control values not set.
AG_SPLINE* onKnots(const AG_SPLINE* S, int dim, int rat) {
    return ag_spline_alloc_like(S, dim, nullptr, nullptr, 0, rat, 0, 0.0);
}

// A non-rational spline on S's knots holding count stored values of every
// control point, from value first on; the homogeneous form when S is
// stored with plain coordinates and the weight is among them.
AG_SPLINE* plainValues(const AG_SPLINE* S, int first, int count) {
    // The new spline has dimension count and no weight, so a weight copied into it becomes an
    // ordinary coordinate. The range first to first + count - 1 must lie inside the stored values:
    // for a rational S of dimension 3, first 3 and count 1 pick out the weight.
    AG_SPLINE* out = onKnots(S, count, 0);
    if (out == nullptr)
        return nullptr;
    for (AG_CNODE *p = S->node0, *q = out->node0; p != nullptr && q != nullptr;
         p = p->next, q = q->next)
        ag_v_copy(p->Pw + first, q->Pw, count);
    return out;
}

// S's control data in homogeneous form as a non-rational spline of dim + 1
// values (S itself copied when not rational).
AG_SPLINE* homogeneousPlain(const AG_SPLINE* S) {
    if (S->rat == 0)
        return plainValues(S, 0, S->dim);
    const int d = S->dim;
    AG_SPLINE* out = onKnots(S, d + 1, 0);
    if (out == nullptr)
        return nullptr;
    for (AG_CNODE *p = S->node0, *q = out->node0; p != nullptr && q != nullptr;
         p = p->next, q = q->next) {
        // Weighted storage keeps plain coordinates beside the weight, so they have to be
        // multiplied out first. The other rational form already holds the multiplied values and
        // can be copied as it is.
        if (S->rat == AG_RAT_WEIGHTED)
            ag_v_to_homogeneous(p->Pw, q->Pw, d);
        else
            ag_v_copy(p->Pw, q->Pw, d + 1);
    }
    return out;
}

// Last step for a spline whose control values were just written: it reclassifies the spline and
// puts the cursor back on node0. Null passes through, so a caller can hand over an allocation
// result unchecked.
void finish(AG_SPLINE* bs) {
    if (bs == nullptr)
        return;
    bs->form = -2;
    ag_spline_retype(bs);
    bs->node = bs->node0;
}

// Product of two control vectors by mode into out (rdim doubles).
void productOf(int mode, const double* a, int da, const double* b, int rdim, AG_PRODUCT_FN f,
               void* arg, double* out) {
    // No dimension is checked here; productDim has to accept the operands first. A custom f gets a
    // buffer of rdim doubles and must stay within it.
    switch (mode) {
    case AG_PRODUCT_CUSTOM:
        f(a, b, arg, out);
        break;
    case AG_PRODUCT_SCALAR:
        for (int i = 0; i < rdim; ++i)
            out[i] = a[0] * b[i];
        break;
    case AG_PRODUCT_DOT:
        out[0] = ag_v_dot(a, b, da);
        break;
    case AG_PRODUCT_CROSS:
        ag_v_cross(a, b, out);
        break;
    default:
        for (int i = 0; i < da; ++i)
            out[i] = a[i] * b[i];
        break;
    }
}

// Result dimension of a product, 0 when the operands do not suit the mode.
int productDim(int mode, const AG_SPLINE* A, const AG_SPLINE* B, int k) {
    switch (mode) {
    case AG_PRODUCT_CUSTOM:
        return k > 0 ? k : 0;
    // The scalar has to be the first operand. ag_spline_product swaps its operands to meet this,
    // while a direct call of ag_bezier_product with the scalar second gets null.
    case AG_PRODUCT_SCALAR:
        return A->dim == 1 ? B->dim : 0;
    case AG_PRODUCT_DOT:
        return A->dim == B->dim ? 1 : 0;
    case AG_PRODUCT_CROSS:
        return A->dim == 3 && B->dim == 3 ? 3 : 0;
    case AG_PRODUCT_COMPONENTS:
        return A->dim == B->dim ? A->dim : 0;
    default:
        return 0;
    }
}

// The nodes of a one-span spline's control points, in order.
bool spanNodes(const AG_SPLINE* bs, std::vector<AG_CNODE*>& out) {
    // Control points start at node0 and a single span has m + 1 of them. The walk stops after that
    // number, so a spline with more spans would give just its first m + 1 points.
    out.clear();
    AG_CNODE* nd = bs->node0;
    for (int j = 0; j <= bs->m; ++j, nd = nd->next) {
        if (nd == nullptr || nd->Pw == nullptr)
            return false;
        out.push_back(nd);
    }
    return true;
}

// Frees node and the nodes before it.
void freeHead(AG_CNODE* node, int width) {
    while (node != nullptr) {
        // The link is read before the node is freed. The walk runs backwards through prev, so
        // nodes after the starting one are not visited.
        AG_CNODE* prev = node->prev;
        ag_cnode_free(&node, width);
        node = prev;
    }
}

// Appends the one-span product piece (its first control point dropped) to
// the end of result; piece is consumed.
void splice(AG_SPLINE* result, AG_SPLINE** piece) {
    // Both pieces must have the same degree and width and meet at the same point. The end of
    // result already carries m copies of the joint knot and the joint control point, so the first
    // node of the piece and its leading knots are redundant.
    AG_SPLINE* p = *piece;
    const int width = ag_spline_width(p);
    AG_CNODE* last = ag_spline_last_node(result);
    AG_CNODE* rest = p->node0->next;
    AG_CNODE* head = p->node0;
    // Both links are cut before freeing, so that the discarded head and the nodes that are kept no
    // longer refer to each other.
    rest->prev = nullptr;
    head->next = nullptr;
    freeHead(head, width);
    last->next = rest;
    rest->prev = last;
    result->noden = p->noden;
    // A piece contributes m nodes, all on its end knot, so n grows by m and not by one. Two
    // quadratic pieces give n = 1 + 2 = 3 and n + m = 5 control points.
    result->n += p->m;
    // The nodes now belong to result. Clearing the pointers first keeps the destroy call from
    // freeing them along with the emptied record.
    p->node0 = p->noden = p->node = nullptr;
    ag_spline_destroy(piece);
}

} // namespace

// Computes a*S + b*T on a copy of S, so knots, degree and any weights come from S. Nodes are
// paired without a check, so T must match S in knots, degree and dimension; stored coordinates are
// combined as they are and the weights of T are not read.
AG_SPLINE* ag_spline_combine(double a, AG_SPLINE* S, double b, AG_SPLINE* T) {
    if (!usableForArith(S) || !usableForArith(T))
        return nullptr;
    AG_SPLINE* out = ag_spline_copy(S, nullptr, nullptr);
    if (out == nullptr)
        return nullptr;
    const int d = S->dim;
    for (AG_CNODE *p = out->node0, *q = T->node0; p != nullptr && q != nullptr;
         p = p->next, q = q->next)
        for (int i = 0; i < d; ++i)
            p->Pw[i] = a * p->Pw[i] + b * q->Pw[i];
    out->form = -2;
    ag_box_reset(out);
    return out;
}

// Both rational forms keep the weight right after the dim coordinates, so one copy serves either.
// A non-rational S has no stored weight and gives null.
AG_SPLINE* ag_spline_weight_fn(AG_SPLINE* S) {
    if (!usableForArith(S) || S->rat == 0)
        return nullptr;
    AG_SPLINE* out = plainValues(S, S->dim, 1);
    finish(out);
    return out;
}

AG_SPLINE* ag_spline_scaled(AG_SPLINE* S, double s) {
    if (!usableForArith(S))
        return nullptr;
    AG_SPLINE* out = onKnots(S, S->dim, S->rat);
    if (out == nullptr)
        return nullptr;
    const int d = S->dim;
    for (AG_CNODE *p = S->node0, *q = out->node0; p != nullptr && q != nullptr;
         p = p->next, q = q->next) {
        // Scaling the coordinates and keeping the weight is right in both rational forms: s*P with
        // weight w, or s*(w*P) over the same w, is the point s*P.
        ag_v_scale(s, p->Pw, q->Pw, d);
        if (S->rat != 0)
            q->Pw[d] = p->Pw[d];
    }
    finish(out);
    return out;
}

AG_SPLINE* ag_spline_dot_vector(AG_SPLINE* S, const double* v) {
    if (!usableForArith(S) || v == nullptr)
        return nullptr;
    AG_SPLINE* out = onKnots(S, 1, S->rat);
    if (out == nullptr)
        return nullptr;
    const int d = S->dim;
    for (AG_CNODE *p = S->node0, *q = out->node0; p != nullptr && q != nullptr;
         p = p->next, q = q->next) {
        // The dot product is linear, so it can be applied to plain or multiplied coordinates
        // alike, with the weight carried over from index d to index 1.
        q->Pw[0] = ag_v_dot(p->Pw, v, d);
        if (S->rat != 0)
            q->Pw[1] = p->Pw[d];
    }
    finish(out);
    return out;
}

// Turns x/w into w/x by exchanging numerator and weight, with no division, so knots and degree
// stay as they are. A zero of f becomes a zero weight in the result and is not reported.
AG_SPLINE* ag_spline_reciprocal(AG_SPLINE* f) {
    if (!usableForArith(f) || f->dim != 1)
        return nullptr;
    AG_SPLINE* out = onKnots(f, 1, AG_RAT_HOMOGENEOUS);
    if (out == nullptr)
        return nullptr;
    for (AG_CNODE *p = f->node0, *q = out->node0; p != nullptr && q != nullptr;
         p = p->next, q = q->next) {
        if (f->rat == 0) {
            q->Pw[0] = 1.0;
            q->Pw[1] = p->Pw[0];
        } else if (f->rat == AG_RAT_WEIGHTED) {
            // The stored value is plain here, so it is multiplied by its weight before the
            // exchange. Value 4 with weight 0.5 becomes the pair (0.5, 2), which is 0.25.
            q->Pw[0] = p->Pw[1];
            q->Pw[1] = p->Pw[1] * p->Pw[0];
        } else {
            q->Pw[0] = p->Pw[1];
            q->Pw[1] = p->Pw[0];
        }
    }
    finish(out);
    return out;
}

AG_SPLINE* ag_spline_translated(AG_SPLINE* S, const double* v) {
    if (!usableForArith(S) || v == nullptr)
        return nullptr;
    AG_SPLINE* out = onKnots(S, S->dim, S->rat);
    if (out == nullptr)
        return nullptr;
    const int d = S->dim;
    for (AG_CNODE *p = S->node0, *q = out->node0; p != nullptr && q != nullptr;
         p = p->next, q = q->next) {
        ag_v_add(p->Pw, v, q->Pw, d);
        if (S->rat != 0)
            q->Pw[d] = p->Pw[d];
    }
    finish(out);
    return out;
}

AG_SPLINE* ag_spline_translated_neg(AG_SPLINE* S, double* v) {
    if (S == nullptr || v == nullptr)
        return nullptr;
    // The caller's vector is negated in place and then negated back, so it must be writable and
    // must not be read elsewhere during the call.
    ag_v_negate(v, v, S->dim);
    AG_SPLINE* out = ag_spline_translated(S, v);
    ag_v_negate(v, v, S->dim);
    return out;
}

// ---------------------------------------------------------------------------
// Products

AG_SPLINE* ag_bezier_product(int k, AG_SPLINE* A, AG_SPLINE* B, int mode, AG_PRODUCT_FN f,
                             void* arg) {
    // Multiplies two single-span splines into one of degree p + q; callers with more spans have to
    // cut them first. Null also results when that degree exceeds AG_MAX_DEGREE.
    if (!usableForArith(A) || !usableForArith(B) || (mode == AG_PRODUCT_CUSTOM && f == nullptr))
        return nullptr;
    const int rdim = productDim(mode, A, B, k);
    if (rdim < 1)
        return nullptr;
    const int p = A->m, q = B->m, deg = p + q;
    if (deg > AG_MAX_DEGREE)
        return nullptr;
    std::vector<AG_CNODE*> a, b;
    if (!spanNodes(A, a) || !spanNodes(B, b))
        return nullptr;
    const bool rational = A->rat != 0 || B->rat != 0;
    AG_SPLINE* R = ag_spline_alloc_knots(rdim, nullptr, nullptr, AG_CTYPE_BEZIER, deg, 1,
                                         rational ? AG_RAT_HOMOGENEOUS : 0, 0, 1);
    if (R == nullptr)
        return nullptr;
    // The result keeps the operands' interval when both ends compare exactly equal and neither
    // operand has the BEZIER01 type. Otherwise it is placed on 0 to 1, and splicing in
    // ag_spline_product depends on getting the real interval.
    const bool sameDomain = ag_knot(A->node0) == ag_knot(B->node0) &&
                            ag_knot(A->noden) == ag_knot(B->noden) &&
                            A->ctype != AG_CTYPE_BEZIER01 && B->ctype != AG_CTYPE_BEZIER01;
    *R->node0->t = sameDomain ? ag_knot(A->node0) : 0.0;
    *R->noden->t = sameDomain ? ag_knot(A->noden) : 1.0;
    auto weightOf = [](const AG_SPLINE* S, const AG_CNODE* nd) {
        return S->rat != 0 ? nd->Pw[S->dim] : 1.0;
    };
    std::vector<double> term(static_cast<size_t>(rdim));
    AG_CNODE* out = R->node0;
    for (int i = 0; i <= deg; ++i, out = out->next) {
        ag_v_zero(out->Pw, ag_spline_width(R));
        // These bounds keep both j and i - j inside their control point lists. With p = 2, q = 1
        // and i = 3, lo and hi are both 2, leaving the single term a[2], b[1].
        const int lo = i - q > 0 ? i - q : 0, hi = p < i ? p : i;
        for (int j = lo; j <= hi; ++j) {
            const AG_CNODE* na = a[static_cast<size_t>(j)];
            const AG_CNODE* nb = b[static_cast<size_t>(i - j)];
            // Bernstein product weight. For two lines, i = 1 gives 1 * 1 / 2 for both terms, so
            // the middle point is (a0 b1 + a1 b0) / 2.
            double c = ag_binomial(p, j) * ag_binomial(q, i - j) / ag_binomial(deg, i);
            const double wa = weightOf(A, na), wb = weightOf(B, nb);
            double cw = c;
            // The output is homogeneous, so plain coordinates need their weight multiplied in,
            // while homogeneous ones already contain it. Taking the weights outside the product
            // needs the product to be bilinear, a custom f included.
            if (A->rat == AG_RAT_WEIGHTED)
                cw *= wa;
            if (B->rat == AG_RAT_WEIGHTED)
                cw *= wb;
            productOf(mode, na->Pw, A->dim, nb->Pw, rdim, f, arg, term.data());
            ag_v_add_scaled(out->Pw, cw, term.data(), out->Pw, rdim);
            if (rational)
                out->Pw[rdim] += c * wa * wb;
        }
    }
    R->node = R->node0;
    return R;
}

AG_SPLINE* ag_spline_product(AG_SPLINE* A, AG_SPLINE* B, int mode, AG_PRODUCT_FN f, void* arg,
                             int k) {
    if (!usableForArith(A) || !usableForArith(B))
        return nullptr;
    // Multiplying by a scalar commutes, so the operands may come in either order. With two
    // non-scalars there is no scalar factor and the result is null.
    if (mode == AG_PRODUCT_SCALAR && A->dim != 1) {
        if (B->dim != 1)
            return nullptr;
        AG_SPLINE* t = A;
        A = B;
        B = t;
    }
    if (productDim(mode, A, B, k) < 1 || (mode == AG_PRODUCT_CUSTOM && f == nullptr))
        return nullptr;
    // Two single spans need no knot merging. For other operands the work is done on copies,
    // because merging inserts knots and the cursor is moved; this also lets one spline be passed
    // as both operands.
    if (ag_spline_is_bezier(A) && ag_spline_is_bezier(B)) {
        AG_SPLINE* R = ag_bezier_product(k, A, B, mode, f, arg);
        if (R != nullptr) {
            R->n = 1;
            finish(R);
        }
        return R;
    }
    AG_SPLINE* ca = ag_spline_copy(A, nullptr, nullptr);
    AG_SPLINE* cb = ag_spline_copy(B, nullptr, nullptr);
    AG_SPLINE* result = nullptr;
    if (ca != nullptr && cb != nullptr) {
        ag_box_reset(ca);
        ag_box_reset(cb);
        ag_splines_merge_knots(ca, cb, AG_TOL_T);
        AG_CNODE* pa = ca->node0;
        AG_CNODE* pb = cb->node0;
        bool failed = false;
        while (pa != nullptr && pb != nullptr && pa != ca->noden && pb != cb->noden) {
            // A shared t pointer means a span of zero length. Each side skips its own repeats,
            // since merging the breakpoints does not by itself make the multiplicities equal.
            if (pa->next->t == pa->t) {
                pa = pa->next;
                continue;
            }
            if (pb->next->t == pb->t) {
                pb = pb->next;
                continue;
            }
            // The cursor tells ag_spline_span_bezier which span to extract, so it has to be set on
            // both copies before the calls.
            ca->node = pa;
            cb->node = pb;
            AG_SPLINE* sa = ag_spline_span_bezier(ca, nullptr);
            AG_SPLINE* sb = ag_spline_span_bezier(cb, nullptr);
            AG_SPLINE* piece = sa != nullptr && sb != nullptr
                                   ? ag_bezier_product(k, sa, sb, mode, f, arg)
                                   : nullptr;
            ag_spline_free(&sa);
            ag_spline_free(&sb);
            if (piece == nullptr) {
                failed = true;
                break;
            }
            if (result == nullptr)
                result = piece;
            else
                splice(result, &piece);
            pa = pa->next;
            pb = pb->next;
        }
        // One failed span discards the pieces joined so far, so a caller gets the whole product or
        // null. The test further down relies on the pointer being cleared here.
        if (failed)
            ag_spline_destroy(&result);
    }
    ag_spline_destroy(&ca);
    ag_spline_destroy(&cb);
    if (result != nullptr) {
        ag_box_reset(result);
        finish(result);
    }
    return result;
}

AG_SPLINE* ag_spline_scalar_product(AG_SPLINE* A, AG_SPLINE* B) {
    return ag_spline_product(A, B, AG_PRODUCT_SCALAR, nullptr, nullptr, 0);
}

AG_SPLINE* ag_spline_dot_product(AG_SPLINE* A, AG_SPLINE* B) {
    return ag_spline_product(A, B, AG_PRODUCT_DOT, nullptr, nullptr, 0);
}

// ---------------------------------------------------------------------------
// Sums

int ag_spline_cp_combine(AG_SPLINE* S, AG_SPLINE* T, int mode, AG_SUM_FN g, void* arg) {
    // Overwrites the coordinates of S and returns 0 even for null input. Weights are left alone,
    // so rational operands must be homogeneous with equal weights beforehand. Modes other than add
    // and subtract go to g, and without a g they leave S unchanged.
    if (S == nullptr || T == nullptr)
        return 0;
    const int d = S->dim;
    for (AG_CNODE *p = S->node0, *q = T->node0; p != nullptr && q != nullptr;
         p = p->next, q = q->next) {
        if (p->Pw == nullptr || q->Pw == nullptr)
            continue;
        if (mode == AG_SUM_ADD)
            ag_v_add(p->Pw, q->Pw, p->Pw, d);
        else if (mode == AG_SUM_SUB)
            ag_v_sub(p->Pw, q->Pw, p->Pw, d);
        else if (g != nullptr)
            g(p->Pw, q->Pw, arg);
    }
    return 0;
}

namespace {

// Brings two copies to one degree; false when raising fails.
bool sameDegree(AG_SPLINE* a, AG_SPLINE* b) {
    // Raises the lower operand in place, so it must be given splines the caller owns.
    if (a->m < b->m)
        return ag_spline_raise_degree(a, b->m) == 0;
    if (b->m < a->m)
        return ag_spline_raise_degree(b, a->m) == 0;
    return true;
}

} // namespace

// Combines copies brought to equal degree and knots. In the rational case g receives homogeneous
// coordinates instead of points, so a custom g has to be linear for the result to be meaningful.
AG_SPLINE* ag_spline_sum_op(AG_SPLINE* A, AG_SPLINE* B, int mode, AG_SUM_FN g, void* arg) {
    if (!usableForArith(A) || !usableForArith(B) || A->dim != B->dim)
        return nullptr;
    AG_SPLINE* ca = ag_spline_copy(A, nullptr, nullptr);
    AG_SPLINE* cb = ag_spline_copy(B, nullptr, nullptr);
    auto fail = [&]() -> AG_SPLINE* {
        ag_spline_destroy(&ca);
        ag_spline_destroy(&cb);
        return nullptr;
    };
    if (ca == nullptr || cb == nullptr || !sameDegree(ca, cb))
        return fail();
    ag_splines_merge_knots(ca, cb, AG_TOL_T);
    if (ca->rat == 0 && cb->rat == 0) {
        // ag_spline_cp_combine pairs nodes by position, so the knots must agree in multiplicity as
        // well as in value.
        ag_splines_match_multiplicity(ca, cb, AG_TOL_T);
        ag_spline_cp_combine(ca, cb, mode, g, arg);
        ag_spline_destroy(&cb);
        ca->form = -2;
        ag_box_reset(ca);
        ca->node = ca->node0;
        return ca;
    }
    ag_spline_make_rational(ca);
    ag_spline_make_rational(cb);
    ag_spline_to_homogeneous(ca);
    ag_spline_to_homogeneous(cb);
    ag_spline_to_bezier_form(ca);
    ag_spline_to_bezier_form(cb);
    AG_SPLINE* WA = ag_spline_weight_fn(ca);
    AG_SPLINE* WB = ag_spline_weight_fn(cb);
    AG_SPLINE* result = nullptr;
    int dir = 0;
    // Over a shared denominator the numerators can be combined directly: with weight 2, points 3
    // and 5 give (6 + 10) / 2 = 8. Equal n is required too, because the nodes are paired one to
    // one.
    if (WA != nullptr && WB != nullptr && ag_splines_coincide(WA, WB, 0.0, &dir) == 1 &&
        ca->n == cb->n) {
        ag_spline_cp_combine(ca, cb, mode, g, arg);
        result = ca;
        // Ownership moves to result; clearing ca keeps the cleanup below from destroying it.
        ca = nullptr;
    } else if (WA != nullptr && WB != nullptr) {
        // Different weights need a common denominator: a/WA + b/WB = (WB a + WA b) / (WA WB). With
        // 6/2 and 20/4 this is (24 + 40) / 8 = 8. H must stay the first operand so that a
        // difference keeps its sign.
        AG_SPLINE* a = plainValues(ca, 0, ca->dim);
        AG_SPLINE* b = plainValues(cb, 0, cb->dim);
        AG_SPLINE* H = a != nullptr ? ag_spline_scalar_product(WB, a) : nullptr;
        AG_SPLINE* L = b != nullptr ? ag_spline_scalar_product(WA, b) : nullptr;
        // H and L are non-rational, so this nested call takes the plain branch and goes no deeper.
        AG_SPLINE* M =
            H != nullptr && L != nullptr ? ag_spline_sum_op(H, L, mode, g, arg) : nullptr;
        AG_SPLINE* WW = ag_spline_scalar_product(WA, WB);
        AG_SPLINE* R = WW != nullptr ? ag_spline_reciprocal(WW) : nullptr;
        // The degree grows fast: two cubics give M and WW of degree 6 and a result of degree 12.
        // Past AG_MAX_DEGREE the product is null and so is the sum.
        if (M != nullptr && R != nullptr)
            result = ag_spline_scalar_product(R, M);
        ag_spline_destroy(&a);
        ag_spline_destroy(&b);
        ag_spline_destroy(&H);
        ag_spline_destroy(&L);
        ag_spline_destroy(&M);
        ag_spline_destroy(&WW);
        ag_spline_destroy(&R);
    }
    ag_spline_destroy(&WA);
    ag_spline_destroy(&WB);
    ag_spline_destroy(&ca);
    ag_spline_destroy(&cb);
    if (result != nullptr) {
        result->form = -2;
        ag_box_reset(result);
        result->node = result->node0;
    }
    return result;
}

AG_SPLINE* ag_spline_add(AG_SPLINE* A, AG_SPLINE* B) {
    return ag_spline_sum_op(A, B, AG_SUM_ADD, nullptr, nullptr);
}

AG_SPLINE* ag_spline_sub(AG_SPLINE* A, AG_SPLINE* B) {
    return ag_spline_sum_op(A, B, AG_SUM_SUB, nullptr, nullptr);
}

// ---------------------------------------------------------------------------
// Derivatives

namespace {

// Counts from the first node, leading knots included. Together with nodeAt it carries a cursor
// between two splines with the same node layout.
int nodeIndex(const AG_SPLINE* bs, const AG_CNODE* target) {
    int i = 0;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next, ++i)
        if (nd == target)
            return i;
    return -1;
}

AG_CNODE* nodeAt(const AG_SPLINE* bs, int index) {
    AG_CNODE* nd = ag_spline_first_node(bs);
    for (int i = 0; i < index && nd != nullptr; ++i)
        nd = nd->next;
    return nd;
}

// The breakpoint test on a non-rational spline (modes 0 and 1).
int continuousPlain(AG_SPLINE* S, double tol2, bool unit) {
    // Looks for the first breakpoint after the cursor where the one-sided derivatives differ. A
    // break returns 0 and leaves the cursor on it, so another call resumes behind it; otherwise
    // the cursor is restored and 1 returned.
    AG_CNODE* keep = S->node;
    AG_CNODE* start = S->node != nullptr ? S->node : S->node0;
    AG_CNODE* nd = start->next;
    while (nd != nullptr && nd != S->noden && nd->t == nd->prev->t)
        nd = nd->next;
    const int dim = S->dim;
    std::vector<double> work(4 * static_cast<size_t>(dim));
    double* P = work.data();
    double* L = P + dim;
    double* R = L + dim;
    for (; nd != nullptr && nd != S->noden; nd = nd->next) {
        if (nd->t == nd->prev->t)
            continue;
        int mult = 1;
        for (AG_CNODE* q = nd->next; q != nullptr && q->t == nd->t; q = q->next)
            ++mult;
        // A knot of multiplicity k leaves m - k continuous derivatives, so below m the first
        // derivative cannot jump. In a cubic, double knots are passed over and triple ones are
        // evaluated.
        if (mult < S->m)
            continue;
        const double t = *nd->t;
        if (ag_eval_deriv_left(t, S, P, L) < 0 || ag_eval_deriv(t, S, P, R) < 0)
            continue;
        double base;
        // Unit mode compares directions and ignores speed. The other mode scales its limit with
        // the squared lengths, so that even a zero tolerance leaves room for rounding.
        if (unit) {
            ag_v_normalize(L, dim);
            ag_v_normalize(R, dim);
            base = AG_SQRT_EPS;
        } else {
            base = AG_EPS2 * (ag_v_len2(L, dim) + ag_v_len2(R, dim));
        }
        const double limit = base > tol2 ? base : tol2;
        if (ag_v_dist2(L, R, dim) > limit) {
            S->node = nd;
            return 0;
        }
    }
    S->node = keep;
    return 1;
}

} // namespace

// Returns 1 when continuous, 0 with the cursor on the break, and a negative code for bad input.
// The scan starts at the cursor, or at node0 when none is set, so breakpoints up to and including
// the cursor are not tested.
int ag_spline_deriv_continuous(AG_SPLINE* S, double tol, int mode) {
    if (!usableForArith(S))
        return -1;
    if (mode < -1 || mode > 1)
        return -3;
    if (tol < 0 || (mode == 1 && tol >= M_PI / 2))
        return -2;
    if (S->n <= 1)
        return 1;
    AG_CNODE* cur = S->node != nullptr ? S->node : S->node0;
    const double t0 = ag_knot(S->node0), t1 = ag_knot(S->noden);
    if (cur->t == nullptr || *cur->t < t0 || *cur->t >= t1)
        return -1;
    if (mode == 1) {
        const double s = std::sin(tol);
        // Skips the quotient for a zero tolerance, where it would be 0/0. For very small angles
        // the cosine rounds to 1 and x is 0; the angle itself is then kept.
        if (s > 0) {
            const double x = (1 - std::cos(tol)) / s;
            if (x != 0)
                tol = x;
        }
    }
    const double tol2 = tol * tol;
    // Tests the homogeneous curve, weight included, instead of the projected points. The scan runs
    // on a temporary spline, so the position of a break is carried back to S by index.
    if (mode == -1 && S->rat != 0) {
        AG_SPLINE* H = homogeneousPlain(S);
        if (H == nullptr)
            return -1;
        H->node = nodeAt(H, nodeIndex(S, cur));
        const int r = continuousPlain(H, tol2, false);
        if (r == 0)
            S->node = nodeAt(S, nodeIndex(H, H->node));
        ag_spline_destroy(&H);
        return r;
    }
    AG_CNODE* keep = S->node;
    S->node = cur;
    const int r = continuousPlain(S, tol2, mode == 1);
    if (r == 1)
        S->node = keep;
    return r;
}

namespace {

// The derivative of a non-rational spline whose first derivative is
// continuous; a new spline.
AG_SPLINE* derivPlain(const AG_SPLINE* S) {
    // Needs a first derivative without jumps, which derivative establishes beforehand. The result
    // is a degree lower, except that degree 1 stays 1.
    const int dim = S->dim;
    if (S->m == 1) {
        AG_CNODE* last = ag_spline_last_node(S);
        const double t0 = ag_knot(S->node0), t1 = ag_knot(S->noden);
        if (last == nullptr || !(t1 > t0))
            return nullptr;
        AG_SPLINE* out = ag_spline_alloc_knots(dim, nullptr, nullptr, 0, 1, 1, 0, 0, 1);
        if (out == nullptr)
            return nullptr;
        *out->node0->t = t0;
        *out->noden->t = t1;
        // With no jump in slope a degree 1 spline is one straight line at constant speed, so its
        // two ends give the derivative even over several spans. The constant is stored as a degree
        // 1 spline with two equal points, since the code here requires m >= 1.
        for (int i = 0; i < dim; ++i)
            out->node0->Pw[i] = (last->Pw[i] - S->node0->Pw[i]) / (t1 - t0);
        ag_v_copy(out->node0->Pw, out->noden->Pw, dim);
        return out;
    }
    AG_SPLINE* c = ag_spline_copy(const_cast<AG_SPLINE*>(S), nullptr, nullptr);
    if (c == nullptr)
        return nullptr;
    ag_attr_free_all(&c->attr);
    const int m = c->m;
    // Interior knots of full multiplicity lose one node and its point.
    for (AG_CNODE* nd = c->node0->next; nd != nullptr && nd != c->noden;) {
        if (nd->t == nd->prev->t) {
            nd = nd->next;
            continue;
        }
        AG_CNODE* last = nd;
        int mult = 1;
        while (last->next != nullptr && last->next->t == nd->t) {
            last = last->next;
            ++mult;
        }
        AG_CNODE* after = last->next;
        // After the degree drops, a knot of multiplicity m would allow a jump. The last node on
        // the knot holds the joint point, which is redundant when the derivative is continuous. In
        // a quadratic with five points and one double knot, the third point goes and n falls from
        // 3 to 2.
        if (mult >= m) {
            if (last == c->noden)
                break;
            ag_cnode_free(&last, dim);
            c->n -= 1;
        }
        nd = after;
    }
    // Q_i = m (P_(i+1) - P_i) / (t_(i+1) - t_(i+1-m)).
    const int count = c->n + c->m;
    std::vector<AG_CNODE*> nodes;
    for (AG_CNODE* nd = c->node0; nd != nullptr; nd = nd->next)
        nodes.push_back(nd);
    std::vector<AG_CNODE*> knots;
    for (AG_CNODE* nd = ag_spline_first_node(c); nd != nullptr; nd = nd->next)
        knots.push_back(nd);
    // There are m - 1 knots before node0, so tk(0) is the start of the domain and the lowest index
    // used, 1 - m, maps to entry 0.
    const int lead = m - 1;
    auto tk = [&](int k) { return ag_knot(knots[static_cast<size_t>(k + lead)]); };
    for (int i = 0; i + 1 < count && i + 1 < static_cast<int>(nodes.size()); ++i) {
        const double d = tk(i + 1) - tk(i + 1 - m);
        double* Pi = nodes[static_cast<size_t>(i)]->Pw;
        const double* Pn = nodes[static_cast<size_t>(i + 1)]->Pw;
        // Works in place in rising order, so Pn still holds its original value when it is read.
        // For a quadratic with values 0, 1, 4 on 0 to 1 the results are 2 * 1 / 1 = 2 and 2 * 3 /
        // 1 = 6.
        for (int j = 0; j < dim; ++j)
            Pi[j] = d != 0 ? m * (Pn[j] - Pi[j]) / d : 0.0;
    }
    // Differencing leaves one point fewer, and the lower degree needs one knot fewer at both ends,
    // so the outermost nodes are removed while n stays unchanged.
    AG_CNODE* last = ag_spline_last_node(c);
    ag_cnode_free(&last, dim);
    AG_CNODE* first = ag_spline_first_node(c);
    if (first != c->node0)
        ag_cnode_free(&first, dim);
    c->m = m - 1;
    c->ctype = 0;
    c->node = c->node0;
    ag_box_reset(c);
    return c;
}

AG_SPLINE* derivative(AG_SPLINE* S);

// Splits a copy of S at t and differentiates both parts into a ring.
AG_SPLINE* derivativeSplit(AG_SPLINE* S, double t) {
    AG_SPLINE* copy = ag_spline_copy(S, nullptr, nullptr);
    if (copy == nullptr)
        return nullptr;
    // The part in front of t comes back as a new spline and copy keeps the rest. Getting copy
    // itself back counts as failure, and then there is one object to destroy.
    AG_SPLINE* before = ag_spline_split(copy, t);
    if (before == nullptr || before == copy) {
        ag_spline_destroy(&copy);
        return nullptr;
    }
    before->next = before->prev = before;
    copy->next = copy->prev = copy;
    for (AG_SPLINE* p : {before, copy})
        p->form = ag_form_classify(p, AG_TOL_T, AG_TOL_PT) == 2 ? 2 : 0;
    AG_SPLINE* a = derivative(before);
    // The second half is attempted once the first has succeeded, so on failure a is the one ring
    // that may need freeing. Either half may split again, which gives one piece per smooth
    // stretch: two jumps make three pieces.
    AG_SPLINE* b = a != nullptr ? derivative(copy) : nullptr;
    ag_spline_destroy(&before);
    ag_spline_destroy(&copy);
    if (a == nullptr || b == nullptr) {
        ag_free_chain(&a);
        return nullptr;
    }
    // Join the two rings: a's pieces, then b's.
    AG_SPLINE* aLast = a->prev;
    AG_SPLINE* bLast = b->prev;
    aLast->next = b;
    b->prev = aLast;
    bLast->next = a;
    a->prev = bLast;
    return a;
}

AG_SPLINE* derivative(AG_SPLINE* S) {
    if (!usableForArith(S))
        return nullptr;
    if (ag_spline_num_spans(S) > 1) {
        AG_CNODE* keep = S->node;
        // The continuity scan starts at the cursor, so it is moved to node0 to cover the whole
        // spline. The caller's cursor is restored on all paths, after the break position has been
        // read from it.
        S->node = S->node0;
        // Mode -1 tests the homogeneous curve, which is what derivPlain differentiates below for a
        // rational S.
        const int r = ag_spline_deriv_continuous(S, 0.0, -1);
        if (r < 0) {
            S->node = keep;
            return nullptr;
        }
        if (r == 0) {
            const double t = ag_knot(S->node);
            S->node = keep;
            return derivativeSplit(S, t);
        }
        S->node = keep;
    }
    if (S->rat == 0) {
        AG_SPLINE* d = derivPlain(S);
        if (d != nullptr) {
            d->next = d->prev = d;
            finish(d);
        }
        return d;
    }
    // Quotient rule on the homogeneous form (A, W).
    const int dim = S->dim;
    AG_SPLINE* H = homogeneousPlain(S);
    AG_SPLINE* D = H != nullptr ? derivPlain(H) : nullptr;
    AG_SPLINE* result = nullptr;
    if (D != nullptr) {
        // D can have fewer knots than H after derivPlain, so both get the same breakpoints before
        // their parts are multiplied.
        ag_splines_merge_knots(D, H, AG_TOL_T);
        AG_SPLINE* Wd = plainValues(D, dim, 1);
        AG_SPLINE* W = plainValues(H, dim, 1);
        AG_SPLINE* Ad = plainValues(D, 0, dim);
        AG_SPLINE* A = plainValues(H, 0, dim);
        AG_SPLINE* W2 = ag_spline_scalar_product(W, W);
        AG_SPLINE* P1 = ag_spline_scalar_product(W, Ad);
        AG_SPLINE* P2 = ag_spline_scalar_product(Wd, A);
        // Numerator W A' - W' A; the order of the operands sets the sign.
        AG_SPLINE* N = P1 != nullptr && P2 != nullptr ? ag_spline_sub(P1, P2) : nullptr;
        // For a quadratic, W2 has degree 4 and N degree 1 + 2 = 3, so N is raised. Numerator and
        // denominator need equal degree and knots, because they are joined node by node into one
        // homogeneous spline.
        if (N != nullptr && W2 != nullptr && sameDegree(N, W2)) {
            ag_splines_merge_knots(N, W2, AG_TOL_T);
            ag_splines_match_multiplicity(N, W2, AG_TOL_T);
            if (N->n == W2->n && N->m == W2->m) {
                result = onKnots(N, dim, AG_RAT_HOMOGENEOUS);
                if (result != nullptr)
                    for (AG_CNODE *p = N->node0, *w = W2->node0, *q = result->node0;
                         p != nullptr && w != nullptr && q != nullptr;
                         p = p->next, w = w->next, q = q->next) {
                        ag_v_copy(p->Pw, q->Pw, dim);
                        q->Pw[dim] = w->Pw[0];
                    }
            }
        }
        // Covers the partly failed cases as well: an entry that was not built is still null here,
        // and result has its own copy of the values.
        for (AG_SPLINE** s : {&Wd, &W, &Ad, &A, &W2, &P1, &P2, &N})
            ag_spline_destroy(s);
    }
    ag_spline_destroy(&H);
    ag_spline_destroy(&D);
    if (result != nullptr)
        finish(result);
    return result;
}

} // namespace

AG_SPLINE* ag_spline_derivative(AG_SPLINE* S) {
    return derivative(S);
}
