/*
 * Fills in the knots of splines whose node lists already exist: evenly spaced, from interpolation
 * points, averaged over several splines, from the gaps between sections, or copied. It also
 * derives Greville abscissae, subdivided parameter lists, multiplicities and flat knot arrays. A
 * repeated knot is represented by neighbouring nodes pointing at one shared record, so
 * multiplicity is a matter of pointer identity, not of equal values. Most builders set the start
 * knot, walk forward from node0, and share the end record last, once noden has its value.
 */
#include "Components/Geometry/Kernel/agKnots.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>

namespace {

// node0 and the m - 1 nodes before it share one new record holding v.
bool startRecord(AG_SPLINE* bs, double v) {
    if (ag_cnode_set_knot(bs->node0, v) == nullptr)
        return false;
    // Runs to the head of the list rather than counting to m - 1, so the list must already have
    // its proper length.
    for (AG_CNODE* nd = bs->node0->prev; nd != nullptr; nd = nd->prev)
        ag_cnode_share_knot(nd, bs->node0);
    return true;
}

// Gives the nodes after noden the end knot's record. noden must have its knot before this is
// called.
void endShare(AG_SPLINE* bs) {
    for (AG_CNODE* nd = bs->noden->next; nd != nullptr; nd = nd->next)
        ag_cnode_share_knot(nd, bs->noden);
}

bool usableForKnots(const AG_SPLINE* bs) {
    return bs != nullptr && bs->node0 != nullptr && bs->noden != nullptr && bs->n >= 1;
}

} // namespace

// Spaces the knots evenly over [a, b]. With form 2 the same step continues past both ends;
// otherwise the end knots are repeated by sharing. For a = 0, b = 1, n = 4 the step is 0.25, and a
// periodic spline gets -0.25, -0.5 and so on before node0 and 1.25 onward after noden.
void ag_knots_uniform(double a, double b, AG_SPLINE* bs) {
    if (!usableForKnots(bs))
        return;
    const int n = bs->n;
    const double e = n > 0 ? (b - a) / n : 0.0;
    const bool periodic = bs->form == 2;
    if (periodic) {
        ag_cnode_set_knot(bs->node0, a);
        double v = a;
        for (AG_CNODE* nd = bs->node0->prev; nd != nullptr; nd = nd->prev) {
            v -= e;
            ag_cnode_set_knot(nd, v);
        }
    } else {
        startRecord(bs, a);
    }
    double v = a;
    for (AG_CNODE* nd = bs->node0->next; nd != nullptr && nd != bs->noden; nd = nd->next) {
        v += e;
        ag_cnode_set_knot(nd, v);
    }
    // Set from b directly, so rounding gathered by the repeated additions doesn't reach the end
    // knot.
    ag_cnode_set_knot(bs->noden, b);
    if (periodic) {
        v = b;
        for (AG_CNODE* nd = bs->noden->next; nd != nullptr; nd = nd->next) {
            v += e;
            ag_cnode_set_knot(nd, v);
        }
    } else {
        endShare(bs);
    }
}

// Chooses one knot per point. Type 0 spaces them by chord length, 1 by whole numbers, 2 by the
// square root of chord length, and 3 takes the parameter stored after the coordinates, in P[dim].
// The list should hold n + 1 points.
void ag_knots_from_points(AG_SPLINE* bs, AG_PNODE* points, int type) {
    if (!usableForKnots(bs) || points == nullptr || type < 0 || type > 3)
        return;
    const int dim = bs->dim;
    if (type == 3) {
        bool increasing = true;
        AG_PNODE* p = points;
        for (int k = 1; k <= bs->n; ++k) {
            if (p == nullptr || p->next == nullptr) {
                increasing = false;
                break;
            }
            // The negated comparison also rejects NaN. One step below AG_TOL_T drops all the
            // stored parameters in favour of type 1, before any knot has been written.
            if (!(p->next->P[dim] - p->P[dim] >= AG_TOL_T)) {
                increasing = false;
                break;
            }
            p = p->next;
        }
        if (increasing) {
            p = points;
            startRecord(bs, p->P[dim]);
            AG_CNODE* nd = bs->node0->next;
            for (int k = 1; k <= bs->n && nd != nullptr; ++k, nd = nd->next) {
                p = p->next;
                ag_cnode_set_knot(nd, p->P[dim]);
            }
            endShare(bs);
            return;
        }
        type = 1;
    }
    // With a single span, rescaling would give back the plain chord length anyway.
    if (type == 2 && bs->n == 1)
        type = 0;
    startRecord(bs, 0.0);
    double value = 0.0, chord = 0.0;
    AG_PNODE* p = points;
    AG_CNODE* nd = bs->node0->next;
    for (int k = 1; k <= bs->n && nd != nullptr; ++k, nd = nd->next) {
        AG_PNODE* q = p != nullptr ? p->next : nullptr;
        if (type == 1 || q == nullptr) {
            value += 1.0;
        } else {
            double d = ag_v_dist(p->P, q->P, dim);
            // Coincident points still advance the knot, so no span collapses to zero length.
            if (d < AG_TOL_PT)
                d = AG_TOL_PT;
            value += type == 0 ? d : std::sqrt(d);
            chord += d;
        }
        ag_cnode_set_knot(nd, value);
        p = q;
    }
    // Rescales so the range ends at the total chord length. Distances 1 and 4 give raw knots 1 and
    // 3; the factor 5/3 turns them into 1.667 and 5.
    if (type == 2) {
        double f = value != 0.0 ? chord / value : 1.0;
        for (AG_CNODE* q = bs->node0->next; q != nullptr && q != bs->noden; q = q->next)
            *q->t *= f;
        *bs->noden->t = chord;
    }
    endShare(bs);
}

// Builds target's knots from 0 by adding, at each step, the mean knot increment of count splines
// linked through next: increments 1 and 3 advance it by 2. The splines should have matching knot
// structure, since the first alone decides where knots repeat. Returns the spline following the
// last one used, or null if the list ends there.
AG_SPLINE* ag_knots_average(int count, AG_SPLINE* first, AG_SPLINE* target) {
    if (count < 1 || first == nullptr || !usableForKnots(target))
        return nullptr;
    AG_SPLINE* s = first;
    // Each spline's node field serves as its cursor during the walk and is set to node0
    // afterwards, so any earlier position is lost.
    for (int i = 0; i < count && s != nullptr; ++i, s = s->next)
        s->node = ag_spline_first_node(s);
    AG_CNODE* t = ag_spline_first_node(target);
    if (ag_cnode_set_knot(t, 0.0) == nullptr)
        return nullptr;
    const int total = target->n + 2 * target->m - 1;
    for (int k = 1; k < total && t->next != nullptr; ++k) {
        AG_CNODE* next = t->next;
        // Must be tested before the inner loop moves the first spline's cursor on.
        bool repeated = first->node != nullptr && first->node->next != nullptr &&
                        first->node->next->t == first->node->t;
        double sum = 0.0;
        s = first;
        for (int i = 0; i < count && s != nullptr; ++i, s = s->next) {
            if (s->node == nullptr || s->node->next == nullptr)
                continue;
            double old = ag_knot(s->node);
            s->node = s->node->next;
            sum += ag_knot(s->node) - old;
        }
        if (repeated)
            ag_cnode_share_knot(next, t);
        else
            ag_cnode_set_knot(next, *t->t + sum / count);
        t = next;
    }
    s = first;
    for (int i = 0; i < count && s != nullptr; ++i) {
        s->node = s->node0;
        s = s->next;
    }
    return s;
}

// Spaces target's knots by the mean distance between corresponding control points of consecutive
// sections. It takes n + 1 sections linked through next, with matching node counts and dimension.
void ag_knots_from_sections(AG_SPLINE* first, AG_SPLINE* target) {
    if (first == nullptr || !usableForKnots(target))
        return;
    startRecord(target, 0.0);
    const int dim = first->dim;
    AG_SPLINE* a = first;
    AG_CNODE* nd = target->node0->next;
    double value = 0.0;
    for (int i = 1; i <= target->n && nd != nullptr; ++i, nd = nd->next) {
        AG_SPLINE* b = a->next;
        if (b == nullptr)
            break;
        int count = a->n + a->m;
        double sum = 0.0;
        AG_CNODE* p = a->node0;
        AG_CNODE* q = b->node0;
        for (int j = 0; j < count && p != nullptr && q != nullptr; ++j, p = p->next, q = q->next)
            sum += ag_v_dist(p->Pw, q->Pw, dim);
        value += count > 0 ? sum / count : 0.0;
        ag_cnode_set_knot(nd, value);
        a = b;
    }
    endShare(target);
}

// Reproduces the sharing pattern as well as the values, so multiplicities carry over. Equal values
// held in separate records stay separate. Stops at the end of the shorter list.
void ag_knots_copy(const AG_SPLINE* src, AG_SPLINE* dst) {
    if (src == nullptr || dst == nullptr)
        return;
    AG_CNODE* s = ag_spline_first_node(src);
    AG_CNODE* d = ag_spline_first_node(dst);
    for (; s != nullptr && d != nullptr; s = s->next, d = d->next) {
        if (s->prev != nullptr && s->prev->t == s->t && d->prev != nullptr)
            ag_cnode_share_knot(d, d->prev);
        else if (s->t != nullptr)
            ag_cnode_set_knot(d, *s->t);
    }
}

// Respaces the k knots after bs->node by chord length through k points, keeping the knots on
// either side fixed. Values are written into the existing records, so any node sharing one changes
// too. With outer knots 2 and 4 and distances 1, 1, 2, the sums 1 and 2 become 2.5 and 3.
void ag_knots_chord_between(AG_SPLINE* bs, int k, AG_PNODE* points) {
    if (bs == nullptr || bs->node == nullptr || k < 1 || bs->dim < 1 || bs->dim > 64)
        return;
    AG_CNODE* N = bs->node;
    AG_CNODE* end = ag_cnode_step(N, k + 1);
    if (end == nullptr)
        return;
    const int dim = bs->dim;
    double a = ag_knot(N), b = ag_knot(end);
    double A[64], B[64];
    AG_OUT_NODE e;
    e = {nullptr, nullptr, A};
    // Both end points are evaluated before the knots between them are overwritten, because those
    // knots shape the curve.
    ag_spline_eval_located(a, 0, bs, &e);
    e.value = B;
    ag_spline_eval_located(b, 0, bs, &e);
    bs->node = N;
    const double* prev = A;
    double sum = 0.0;
    AG_PNODE* p = points;
    AG_CNODE* nd = N->next;
    for (int i = 0; i < k && p != nullptr && nd != nullptr; ++i, p = p->next, nd = nd->next) {
        sum += ag_v_dist(prev, p->P, dim);
        if (nd->t != nullptr)
            *nd->t = sum;
        prev = p->P;
    }
    double T = sum + ag_v_dist(prev, B, dim);
    nd = N->next;
    for (int i = 0; i < k && nd != nullptr; ++i, nd = nd->next)
        if (nd->t != nullptr)
            *nd->t = a + (T != 0.0 ? (b - a) / T : 0.0) * *nd->t;
    bs->node = N;
}

// Computes m + n Greville abscissae, each the mean of m consecutive knots. For m = 3 and knots 0,
// 0, 0, 1, 2, 2, 2 they are 0, 1/3, 1, 5/3, 2. A caller's array is used if given, with *count
// either its exact size or 0 to skip the check; otherwise one is allocated and also handed back
// through array.
double* ag_spline_greville(const AG_SPLINE* bs, double** array, int* count) {
    if (bs == nullptr || count == nullptr || bs->m < 1)
        return nullptr;
    const int c = bs->m + bs->n;
    double* out = array != nullptr ? *array : nullptr;
    if (out != nullptr) {
        if (*count != 0 && *count != c)
            return nullptr;
    } else {
        out = ag_dbl_alloc(static_cast<size_t>(c));
        if (out == nullptr)
            return nullptr;
        if (array != nullptr)
            *array = out;
    }
    AG_CNODE* start = ag_spline_first_node(bs);
    for (int i = 0; i < c && start != nullptr; ++i, start = start->next) {
        double s = 0.0;
        AG_CNODE* nd = start;
        for (int j = 0; j < bs->m && nd != nullptr; ++j, nd = nd->next)
            s += ag_knot(nd);
        out[i] = s / bs->m;
    }
    *count = c;
    return out;
}

// Splits each interval into k equal parts, keeping the original values: 0, 1, 3 with k = 2 becomes
// 0, 0.5, 1, 2, 3. A supplied array needs *count to equal k * (c - 1) + 1 beforehand.
double* ag_params_subdivide(double** array, int* count, const double* values, int c, int k) {
    if (count == nullptr || values == nullptr || c < 1 || k < 1)
        return nullptr;
    const int c2 = k * (c - 1) + 1;
    double* out = array != nullptr ? *array : nullptr;
    if (out != nullptr) {
        if (*count != c2)
            return nullptr;
    } else {
        out = ag_dbl_alloc(static_cast<size_t>(c2));
        if (out == nullptr)
            return nullptr;
        if (array != nullptr)
            *array = out;
    }
    int w = 0;
    for (int i = 0; i + 1 < c; ++i) {
        out[w++] = values[i];
        for (int j = 1; j < k; ++j)
            out[w++] = ((k - j) * values[i] + j * values[i + 1]) / k;
    }
    out[w++] = values[c - 1];
    *count = c2;
    return out;
}

// Counts the nodes sharing this node's record, in both directions, so any node of the run gives
// the same answer.
int ag_knot_multiplicity(const AG_CNODE* node) {
    if (node == nullptr || node->t == nullptr)
        return 0;
    const AG_CNODE* nd = node;
    while (nd->prev != nullptr && nd->prev->t == node->t)
        nd = nd->prev;
    int count = 0;
    for (; nd != nullptr && nd->t == node->t; nd = nd->next)
        ++count;
    return count;
}

// Indexing starts at 1 - m so that node0 lands at array[0]. The caller must therefore pass a
// pointer with m - 1 entries of room in front of it; for m = 3 the first write goes to array[-2].
void ag_spline_knot_array(const AG_SPLINE* bs, double* array) {
    if (bs == nullptr || array == nullptr)
        return;
    int i = 1 - bs->m;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next, ++i)
        array[i] = ag_knot(nd);
}
