/*
 * Runs geometric and parametric operations by finding the class record of an object and calling
 * the function pointer stored there. recordAt guards the lookups, so an object of the wrong level
 * ends in the failure result instead of a call through a foreign entry. The point and derivative
 * evaluators funnel into ag_eval, which trims the requested order and rejects values that are not
 * finite. ag_eval_frame builds on it: the derivatives go to ag_tangent_curvature, and where the
 * first derivative vanishes ag_limit_tangent supplies a direction. Matrix-building transforms
 * share one static scratch matrix, overwritten by the next such call.
 */
#include "Components/Geometry/Kernel/agGeneric.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agMatrix.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>

namespace {

// The level test comes before the record is read, so callers may use the entries of that level
// after a single null check.
AG_CLASS_RECORD* recordAt(void* ob, int level) {
    if (ob == nullptr || !ag_ob_is_a(ob, level))
        return nullptr;
    return ag_class_record_of(ag_class_id(ob));
}

// The scratch matrix: a fixed 5 x 5 one, or a larger grown one.
double gFixedBlock[25];
// Row pointers into the block, 5 doubles apart, so the fixed matrix is addressed as M[i][j] just
// like the grown one.
double* gFixedRows[5] = {gFixedBlock, gFixedBlock + 5, gFixedBlock + 10, gFixedBlock + 15,
                         gFixedBlock + 20};
double** gBigRows = nullptr;
// Order gBigRows was allocated with; the free call needs the same number, so both variables change
// together.
int gBigOrder = 0;

// Does nothing without a grown matrix, so it can run both from here and as a registered cleanup.
void releaseBig() {
    if (gBigRows == nullptr)
        return;
    ag_dbl_rows_free(&gBigRows, gBigOrder, gBigOrder);
    gBigRows = nullptr;
    gBigOrder = 0;
}

} // namespace

// The contents are not cleared, and rows from an earlier call may be gone afterwards: order 7
// allocates, order 6 then reuses those 7 rows, and order 4 frees them and returns the fixed block.
// Callers must not keep the pointer across another request.
double** ag_scratch_matrix(int order) {
    if (order <= 5) {
        releaseBig();
        return gFixedRows;
    }
    if (gBigRows != nullptr && gBigOrder >= order)
        return gBigRows;
    // Read before releaseBig, which nulls the pointer and would make this true on every growth.
    bool first = gBigRows == nullptr;
    releaseBig();
    gBigRows = ag_dbl_rows_alloc(order, order);
    if (gBigRows == nullptr)
        return nullptr;
    gBigOrder = order;
    if (first)
        ag_add_cleanup(releaseBig);
    return gBigRows;
}

int ag_scratch_matrix_order() {
    return gBigRows != nullptr ? gBigOrder : 5;
}

AG_BOX* ag_box_of(void* ob) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_GOB_ID);
    return rec != nullptr && rec->box_of != nullptr ? rec->box_of(ob) : nullptr;
}

int ag_box_reset(void* ob) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_GOB_ID);
    return rec != nullptr && rec->box_reset != nullptr ? rec->box_reset(ob) : -1;
}

int ag_box_get(void* ob, double* min, double* max) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_GOB_ID);
    return rec != nullptr && rec->box_get != nullptr ? rec->box_get(ob, min, max) : -1;
}

int ag_box_set(void* ob, const double* min, const double* max) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_GOB_ID);
    return rec != nullptr && rec->box_set != nullptr ? rec->box_set(ob, min, max) : -1;
}

// The -1 for a wrong class or missing entry also fails the callers' range tests on the dimension,
// so they need no separate check.
int ag_dim(void* ob) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_GOB_ID);
    return rec != nullptr && rec->dim != nullptr ? rec->dim(ob) : -1;
}

int ag_mirror(void* ob, const double* P, const double* N) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_GOB_ID);
    if (rec == nullptr || rec->mirror == nullptr || P == nullptr || N == nullptr)
        return -1;
    if (ag_dim(ob) < 2)
        return -1;
    return rec->mirror(ob, P, N);
}

// Builds a 4 x 4 rotation about P and hands it to the transform entry, cut down to 3 x 3 for
// planar objects. Other dimensions are refused.
int ag_rotate(void* ob, const double* P, const double* A, double degrees) {
    if (degrees == 0.0)
        return 0;
    AG_CLASS_RECORD* rec = recordAt(ob, AG_GOB_ID);
    if (rec == nullptr || rec->transform == nullptr || P == nullptr || A == nullptr)
        return -1;
    int dim = ag_dim(ob);
    if (dim != 2 && dim != 3)
        return -1;
    // Order 4 fits the fixed block, so this cannot return null.
    double** M = ag_scratch_matrix(4);
    // A planar point has two coordinates; z is filled with 0 rather than read past its end.
    double P3[3] = {P[0], P[1], dim == 3 ? P[2] : 0.0};
    // The factor is pi / 180, so 90 degrees becomes about 1.5708 radians.
    ag_mat_rotation_about(P3, A, degrees * 0.017453292519943295, M);
    if (dim == 3)
        return rec->transform(ob, M);
    // Keeps rows and columns 0, 1 and 3 and leaves out z. The translation in M[0][3] and M[1][3]
    // thereby moves to column 2, where a homogeneous 3 x 3 matrix has it.
    double block[9] = {M[0][0], M[0][1], M[0][3], M[1][0], M[1][1], M[1][3], 0.0, 0.0, 1.0};
    double* rows[3] = {block, block + 3, block + 6};
    return rec->transform(ob, rows);
}

int ag_scale(void* ob, const double* P, double s) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_GOB_ID);
    if (rec == nullptr || rec->scale == nullptr || P == nullptr || ag_dim(ob) < 1)
        return -1;
    return rec->scale(ob, P, s);
}

// The matrix is homogeneous, of order dim + 1, hence the check of dim + 1 row pointers. The length
// of the rows can't be checked and is up to the caller.
int ag_transform(void* ob, double* const* rows) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_GOB_ID);
    if (rec == nullptr || rec->transform == nullptr || rows == nullptr)
        return -1;
    int dim = ag_dim(ob);
    if (dim < 1)
        return -1;
    for (int i = 0; i <= dim; ++i)
        if (rows[i] == nullptr)
            return -1;
    return rec->transform(ob, rows);
}

// Reads m16 row by row and drops the axes the object lacks. For dimension 2 the rows become
// entries 0, 1, 3, then 4, 5, 7, then 12, 13, 15.
int ag_transform_4x4(void* ob, const double* m16) {
    if (m16 == nullptr)
        return -1;
    int dim = ag_dim(ob);
    if (dim < 1 || dim > 3)
        return -1;
    double** M = ag_scratch_matrix(dim + 1);
    for (int i = 0; i < dim; ++i) {
        for (int j = 0; j < dim; ++j)
            M[i][j] = m16[i * 4 + j];
        M[i][dim] = m16[i * 4 + 3];
    }
    for (int j = 0; j < dim; ++j)
        M[dim][j] = m16[12 + j];
    M[dim][dim] = m16[15];
    return ag_transform(ob, M);
}

int ag_translate(void* ob, const double* V) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_GOB_ID);
    if (rec == nullptr || rec->translate == nullptr || V == nullptr || ag_dim(ob) < 1)
        return -1;
    return rec->translate(ob, V);
}

// Callers in this file take a result of 0 as success and then read out[0] and out[1] as the ends
// of the domain.
int ag_domain(void* ob, double* out) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_POB_ID);
    if (rec == nullptr || rec->domain == nullptr || out == nullptr)
        return -1;
    return rec->domain(ob, out);
}

int ag_num_params(void* ob) {
    // The record's word: 0 for a bare parametric object, 1 for curves, 2
    // for surfaces.
    AG_CLASS_RECORD* rec = recordAt(ob, AG_POB_ID);
    return rec != nullptr ? rec->num_params : -1;
}

int ag_param_of_point(void* ob, const double* P, double* out) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_POB_ID);
    if (rec == nullptr || rec->param_of_point == nullptr || P == nullptr || out == nullptr)
        return -1;
    return rec->param_of_point(ob, P, out);
}

int ag_point_on(void* ob, const double* P, double tol, double* out) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_POB_ID);
    if (rec == nullptr || rec->point_on == nullptr || P == nullptr || out == nullptr)
        return -1;
    return rec->point_on(ob, P, tol, out);
}

// out[j] receives the j-th derivative, out[0] the point, and null slots are not wanted. On -1
// after the evaluation the buffers may already hold unusable values.
int ag_eval(double t, void* ob, int side, int k, double** out) {
    if (k < 0 || out == nullptr)
        return -1;
    AG_CLASS_RECORD* rec = recordAt(ob, AG_POB1_ID);
    if (rec == nullptr || rec->eval == nullptr)
        return -1;
    // Lowers the order to the highest one wanted: k = 2 with just out[0] set evaluates at order 0.
    int top = 0;
    for (int j = k; j >= 1; --j)
        if (out[j] != nullptr) {
            top = j;
            break;
        }
    if (top == 0 && out[0] == nullptr)
        return 0;
    // A parameter that is no number, or one so far outside the domain that
    // the values overflow, evaluates to nothing usable: the failure result.
    if (!std::isfinite(t))
        return -1;
    const int r = rec->eval(t, ob, side, top, out);
    if (r < 0)
        return r;
    // Checks the slots that were asked for. A dimension of -1 makes the inner loop empty and
    // leaves r as it is.
    const int dim = ag_dim(ob);
    for (int j = 0; j <= top; ++j)
        for (int c = 0; out[j] != nullptr && c < dim; ++c)
            if (!std::isfinite(out[j][c]))
                return -1;
    return r;
}

int ag_eval_point(double t, void* ob, double* P) {
    double* out[1] = {P};
    return ag_eval(t, ob, 1, 0, out);
}

int ag_eval_point_left(double t, void* ob, double* P) {
    double* out[1] = {P};
    return ag_eval(t, ob, -1, 0, out);
}

// Either output may be null; without D1 the call shrinks to a plain point evaluation.
int ag_eval_deriv(double t, void* ob, double* P, double* D1) {
    double* out[2] = {P, D1};
    return ag_eval(t, ob, 1, 1, out);
}

int ag_eval_deriv_left(double t, void* ob, double* P, double* D1) {
    double* out[2] = {P, D1};
    return ag_eval(t, ob, -1, 1, out);
}

int ag_eval_deriv2(double t, void* ob, double* P, double* D1, double* D2) {
    double* out[3] = {P, D1, D2};
    return ag_eval(t, ob, 1, 2, out);
}

int ag_eval_deriv2_left(double t, void* ob, double* P, double* D1, double* D2) {
    double* out[3] = {P, D1, D2};
    return ag_eval(t, ob, -1, 2, out);
}

int ag_num_spans(void* ob) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_POB1_ID);
    return rec != nullptr && rec->num_spans != nullptr ? rec->num_spans(ob) : -1;
}

int ag_knots(void* ob, double* out) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_POB1_ID);
    if (rec == nullptr || rec->knots == nullptr || out == nullptr)
        return -1;
    return rec->knots(ob, out);
}

int ag_param_classify(void* ob, double t) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_POB1_ID);
    return rec != nullptr && rec->param_classify != nullptr ? rec->param_classify(ob, t) : -1;
}

// Cuts ob at t and returns the piece before t, while ob keeps the rest. Null means there is
// nothing in front of t or the call failed. For t at the end ob itself comes back uncut, so
// callers must compare the result with ob before freeing it. A NaN is refused up front because it
// would slip through both end comparisons.
void* ag_split(void* ob, double t) {
    AG_CLASS_RECORD* rec = recordAt(ob, AG_POB1_ID);
    double d[2];
    if (rec == nullptr || rec->split == nullptr || std::isnan(t) || ag_domain(ob, d) != 0)
        return nullptr;
    // The margin scales with the domain: a length of 10 gives ten times AG_TOL_T.
    double e = std::fabs((d[1] - d[0]) * AG_TOL_T);
    if (t <= d[0] + e)
        return nullptr;
    if (t >= d[1] - e)
        return ob;
    return rec->split(ob, t);
}

// Works on a copy, so ob stays whole and the caller owns the result. A bound beyond its end of the
// domain cuts nothing there: on 0..10, a = -3 and b = 4 give 0..4.
void* ag_sub_piece(void* ob, double a, double b) {
    double d[2];
    if (recordAt(ob, AG_POB1_ID) == nullptr || ag_domain(ob, d) != 0)
        return nullptr;
    double g = std::fabs((d[1] - d[0]) * AG_TOL_T);
    // Written as a negated comparison so that a NaN bound is refused as well.
    if (!(b - a > g))
        return nullptr;
    void* copy = ag_copy(ob);
    if (copy == nullptr)
        return nullptr;
    if (d[0] + g < a && a < d[1] - g) {
        void* before = ag_split(copy, a);
        if (before != nullptr && before != copy)
            ag_free(&before);
    }
    if (d[0] + g < b && b < d[1] - g) {
        // The copy now starts at a, so the piece before b is the wanted one and replaces the copy.
        void* before = ag_split(copy, b);
        if (before != nullptr && before != copy) {
            ag_free(&copy);
            copy = before;
        }
    }
    return copy;
}

// T is D1 scaled to length 1, and K is the part of D2 across T divided by the squared length of
// D1. With D1 = (2, 0) and D2 = (3, 4): q = 4, T = (1, 0), dt = 3, K = (0, 4) / 4 = (0, 1).
// Returns 1 with zeroed outputs when D1 is too short, -1 on bad arguments.
int ag_tangent_curvature(const double* D1, const double* D2, double tol, int dim, double* T,
                         double* K) {
    if (D1 == nullptr || (K != nullptr && D2 == nullptr) || dim < 1 || tol < 0)
        return -1;
    double q = ag_v_len2(D1, dim);
    // Comparing squares saves a root, and the <= still catches a zero derivative when tol is 0.
    if (q <= tol * tol) {
        if (T != nullptr)
            ag_v_zero(T, dim);
        if (K != nullptr)
            ag_v_zero(K, dim);
        return 1;
    }
    // K needs the tangent even when the caller does not want it, so it then goes to a local
    // buffer, or to the heap above 8 dimensions.
    double local[8];
    double* Tw = T;
    double* heap = nullptr;
    if (Tw == nullptr) {
        if (dim <= 8) {
            Tw = local;
        } else {
            heap = ag_dbl_alloc(static_cast<size_t>(dim));
            if (heap == nullptr)
                return -1;
            Tw = heap;
        }
    }
    double l = std::sqrt(q);
    for (int i = 0; i < dim; ++i)
        Tw[i] = D1[i] / l;
    if (K != nullptr) {
        double dt = ag_v_dot(D2, Tw, dim);
        for (int i = 0; i < dim; ++i)
            K[i] = (D2[i] - dt * Tw[i]) / q;
        // K should be perpendicular to the tangent. A component along it above AG_SQRT_EPS of K's
        // length means that rounding dominates, and K is set to zero.
        if (ag_v_dot(Tw, K, dim) > AG_SQRT_EPS * ag_v_len(K, dim))
            ag_v_zero(K, dim);
    }
    if (heap != nullptr)
        ag_dbl_free(&heap, static_cast<size_t>(dim));
    return 0;
}

// A null T combined with a vanishing first derivative gives -1, because the direction has nowhere
// to go. With T given, the call can still succeed and K stays zero.
int ag_eval_frame(double t, void* ob, int side, double* P, double* T, double* K) {
    if (T == nullptr && K == nullptr) {
        double* out[1] = {P};
        return ag_eval(t, ob, side, 0, out);
    }
    int dim = ag_dim(ob);
    if (dim < 1)
        return -1;
    if (T != nullptr)
        ag_v_zero(T, dim);
    if (K != nullptr)
        ag_v_zero(K, dim);
    // Room for three vectors of up to 5 dimensions: point, first and second derivative.
    double local[15];
    double* heap = nullptr;
    double* work = local;
    if (dim > 5) {
        heap = ag_dbl_alloc(static_cast<size_t>(dim) * 3);
        if (heap == nullptr)
            return -1;
        work = heap;
    }
    double* Pw = P != nullptr ? P : work;
    double* D1 = work + dim;
    double* D2 = work + 2 * dim;
    double* out[3] = {Pw, D1, K != nullptr ? D2 : nullptr};
    int r = ag_eval(t, ob, side, K != nullptr ? 2 : 1, out);
    int result = r;
    if (r >= 0) {
        // The tolerance follows the typical speed of the curve, box diagonal over domain length. A
        // diagonal of 10 over 0..2 gives 5, so derivatives up to 5 * AG_EPS count as zero.
        double e = 1.0;
        AG_BOX* box = ag_box_of(ob);
        if (box != nullptr && box->min != nullptr && box->max != nullptr)
            e = std::sqrt(ag_box_diag2(box, dim));
        double d[2];
        if (ag_domain(ob, d) == 0 && d[1] - d[0] != 0.0)
            e /= std::fabs(d[1] - d[0]);
        double tol = e * AG_EPS;
        int tc = ag_tangent_curvature(D1, K != nullptr ? D2 : nullptr, tol, dim, T, K);
        if (tc == 1) {
            if (T == nullptr || ag_limit_tangent(ob, t, side, T) != 0)
                result = -1;
        } else if (tc < 0) {
            result = -1;
        }
    }
    if (heap != nullptr)
        ag_dbl_free(&heap, static_cast<size_t>(dim) * 3);
    return result;
}

int ag_eval_tangent(double t, void* ob, double* T) {
    return ag_eval_frame(t, ob, 1, nullptr, T, nullptr);
}

int ag_eval_tangent_left(double t, void* ob, double* T) {
    return ag_eval_frame(t, ob, -1, nullptr, T, nullptr);
}

// Unlike ag_eval_tangent, this fails where the first derivative vanishes, since no T is passed.
int ag_eval_curvature(double t, void* ob, double* K) {
    return ag_eval_frame(t, ob, 1, nullptr, nullptr, K);
}

int ag_eval_curvature_left(double t, void* ob, double* K) {
    return ag_eval_frame(t, ob, -1, nullptr, nullptr, K);
}

namespace {

// The point of a node's control data (weights divided out for homogeneous
// splines) into out.
void controlPoint(const AG_SPLINE* bs, const AG_CNODE* nd, double* out) {
    // The weight must not be zero here. A homogeneous (4, 6, 2) in dimension 2 gives (2, 3).
    for (int i = 0; i < bs->dim; ++i)
        out[i] = bs->rat == AG_RAT_HOMOGENEOUS ? nd->Pw[i] / nd->Pw[bs->dim] : nd->Pw[i];
}

// Steps along the node list from node by count places (negative: backwards).
AG_CNODE* stepNodes(AG_CNODE* node, int count) {
    // At most one of the two loops runs, by the sign of count; stepping off the list gives null.
    for (; node != nullptr && count > 0; --count)
        node = node->next;
    for (; node != nullptr && count < 0; ++count)
        node = node->prev;
    return node;
}

// Direction from the end control points where the first derivative of a
// clamped end vanishes: 0 with T set, 1 when no distinct point exists or the
// end does not apply, -1 when the end knot is not of full multiplicity.
int endTangent(AG_SPLINE* bs, double t, double* T) {
    int dim = bs->dim;
    if (dim < 1 || dim > 64 || bs->node0 == nullptr || bs->noden == nullptr || bs->m < 1)
        return -1;
    double a[64], b[64];
    AG_CNODE* node = bs->node;
    // Relies on bs->node being the span that holds t, as a preceding evaluation leaves it.
    if (node == bs->node0 && t - *bs->node0->t <= AG_TOL_T) {
        // The curve starts at node0's control point only if m knots coincide there, so the node m
        // - 1 places back must have the same knot value.
        AG_CNODE* first = stepNodes(bs->node0, -(bs->m - 1));
        if (first == nullptr || first->t == nullptr || *first->t != *bs->node0->t)
            return -1;
        controlPoint(bs, bs->node0, a);
        // Skips control points that coincide with the end point: (0, 0), (0, 0), (3, 4) gives the
        // direction (0.6, 0.8).
        for (AG_CNODE* nd = bs->node0->next; nd != nullptr && nd->Pw != nullptr; nd = nd->next) {
            controlPoint(bs, nd, b);
            if (!ag_v_eq_rel(a, b, dim)) {
                ag_v_sub(b, a, T, dim);
                return ag_v_normalize(T, dim) ? 0 : 1;
            }
        }
        return 1;
    }
    if (node != nullptr && node->next == bs->noden && *bs->noden->t - t <= AG_TOL_T) {
        AG_CNODE* last = stepNodes(bs->noden, bs->m - 1);
        if (last == nullptr || last->t == nullptr || *last->t != *bs->noden->t ||
            last->Pw == nullptr)
            return -1;
        controlPoint(bs, last, b);
        for (AG_CNODE* nd = last->prev; nd != nullptr && nd->Pw != nullptr; nd = nd->prev) {
            controlPoint(bs, nd, a);
            if (!ag_v_eq_rel(a, b, dim)) {
                // The end point minus the earlier one, so T points towards growing t as it does at
                // the start.
                ag_v_sub(b, a, T, dim);
                return ag_v_normalize(T, dim) ? 0 : 1;
            }
            // Nodes before node0 are not part of the search.
            if (nd == bs->node0)
                break;
        }
        return 1;
    }
    return 1;
}

} // namespace

int ag_limit_tangent(void* ob, double t, int side, double* T) {
    if (ob == nullptr || T == nullptr)
        return -1;
    int id = ag_class_id(ob);
    if (id == AG_TEDGE_ID) {
        auto* te = static_cast<AG_TEDGE*>(ob);
        if (!te->revedge || te->edge == nullptr)
            return -1;
        // A reversed edge runs its curve at -t, so parameter and side change sign, and by the
        // chain rule the tangent does too.
        if (ag_limit_tangent(te->edge, -t, -side, T) != 0)
            return -1;
        int dim = ag_dim(te->edge);
        ag_v_negate(T, T, dim);
        return 0;
    }
    AG_SPLINE* bs = nullptr;
    if (id == AG_SPLINE_ID)
        bs = static_cast<AG_SPLINE*>(ob);
    else if (id == AG_CURVE_ID)
        bs = static_cast<AG_CURVE*>(ob)->bs;
    if (bs == nullptr)
        return -1;
    int r = endTangent(bs, t, T);
    if (r < 0)
        return -1;
    if (r == 0)
        return 0;
    int dim = bs->dim;
    if (dim < 1 || dim > 64)
        return -1;
    // Where the first derivative is zero, at t + h it is about h times the second, which therefore
    // gives the direction. For (t^2, t^3) at 0 that is (2, 0), so T = (1, 0).
    double P[64], D1[64];
    if (ag_eval_deriv2(t, bs, P, D1, T) < 0)
        return -1;
    return ag_v_normalize(T, dim) ? 0 : -1;
}
