/*
 * Copies B-spline surfaces, swaps two surface objects and combines two surfaces control point by
 * control point. Since knot multiplicity is pointer identity, shapes are compared through the
 * sharing of knot pointers along the two lines from the corner node, not through knot values.
 * ag_srf_copy is the base of the sum and the linear combination: they copy one operand, overwrite
 * its coordinates and work out forms and poles anew. The hook that hands a custom evaluator on to
 * a copy is the only state kept between calls.
 */
#include "Components/Geometry/Surfaces/agSrfCopy.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <vector>

using namespace agalg;

namespace {

AG_SRF_CUSTOM_COPY_HOOK gSrfCustomCopy = nullptr;

// The sharing pattern of one direction: for each knot-line after the first,
// whether it shares its predecessor's pointer; -1 entries end a broken line.
std::vector<int> copySharePattern(AG_SURFACE* S, bool alongU) {
    std::vector<int> out;
    AG_SNODE* nd = srfCorner(S);
    AG_SNODE* prev = nullptr;
    for (; nd != nullptr; prev = nd, nd = alongU ? nd->unext : nd->vnext) {
        if (prev == nullptr)
            continue;
        const double* a = alongU ? prev->u : prev->v;
        const double* b = alongU ? nd->u : nd->v;
        // Pointers are compared, not values: knots 0 0 0 1 1 1 stored as two doubles give 1 1 0 1
        // 1, while separate doubles of equal value give 0.
        out.push_back(a == nullptr || b == nullptr ? -1 : (a == b ? 1 : 0));
    }
    return out;
}

// Copies knot values and sharing of src into the fresh grid of dst.
bool copyKnotsInto(AG_SURFACE* dst, AG_SURFACE* src, bool alongU) {
    AG_SNODE* d = srfCorner(dst);
    AG_SNODE* s = srfCorner(src);
    AG_SNODE* dprev = nullptr;
    const double* lastSrc = nullptr;
    for (; d != nullptr && s != nullptr;
         dprev = d, d = alongU ? d->unext : d->vnext, s = alongU ? s->unext : s->vnext) {
        const double* k = alongU ? s->u : s->v;
        if (k == nullptr)
            return false;
        // A source pointer met again means one more multiplicity, so the node before lends its
        // pointer. lastSrc starts null and k is not null, so the first node takes the allocating
        // branch and dprev is set by the time it is read.
        if (k == lastSrc) {
            (alongU ? d->u : d->v) = alongU ? dprev->u : dprev->v;
        } else if ((alongU ? ag_snode_new_u(d, *k) : ag_snode_new_v(d, *k)) == nullptr) {
            return false;
        }
        lastSrc = k;
    }
    if (d != nullptr || s != nullptr)
        return false;
    // Only the first line has knots so far. Each of its pointers is now handed to the whole line
    // crossing it, because one knot-line shares one double.
    for (AG_SNODE* c = srfCorner(dst); c != nullptr; c = alongU ? c->unext : c->vnext)
        for (AG_SNODE* nd = alongU ? c->vnext : c->unext; nd != nullptr;
             nd = alongU ? nd->vnext : nd->unext)
            (alongU ? nd->u : nd->v) = alongU ? c->u : c->v;
    return true;
}

// Writes src's knot values through dst's own pointers (same pattern).
void copyKnotValues(AG_SURFACE* dst, AG_SURFACE* src, bool alongU) {
    // Needs equal sharing patterns: a double shared by several nodes is written several times with
    // the same value, and the crossing lines see it through the same pointer.
    AG_SNODE* d = srfCorner(dst);
    AG_SNODE* s = srfCorner(src);
    for (; d != nullptr && s != nullptr;
         d = alongU ? d->unext : d->vnext, s = alongU ? s->unext : s->vnext)
        *(alongU ? d->u : d->v) = *(alongU ? s->u : s->v);
}

// A row has nu + mu control points from node0 on, so degree 3 with 2 spans copies 5 points of
// width doubles per row.
void copyPoints(AG_SURFACE* dst, AG_SURFACE* src, int width) {
    AG_SNODE* dr = dst->node0;
    AG_SNODE* sr = src->node0;
    for (; dr != nullptr && sr != nullptr; dr = dr->vnext, sr = sr->vnext)
        (void)ag_snode_copy_points(sr, dr, 1, src->nu + src->mu, width);
}

void copyBox(AG_SURFACE* dst, AG_SURFACE* src) {
    (void)ag_box_reset(dst);
    if (!ag_box_valid(src->box))
        return;
    if (dst->box == nullptr)
        dst->box = ag_box_new(dst->dim);
    if (dst->box != nullptr)
        ag_box_copy(src->box, dst->box, dst->dim);
}

// Tests only that each node from node0 on has a point array; the coordinates themselves are not
// looked at.
bool copyPointsFinite(AG_SURFACE* S) {
    for (AG_SNODE* r = S->node0; r != nullptr; r = r->vnext)
        for (AG_SNODE* nd = r; nd != nullptr; nd = nd->unext)
            if (nd->Pw == nullptr)
                return false;
    return true;
}

} // namespace

AG_SRF_CUSTOM_COPY_HOOK ag_srf_set_custom_copy_hook(AG_SRF_CUSTOM_COPY_HOOK hook) {
    AG_SRF_CUSTOM_COPY_HOOK old = gSrfCustomCopy;
    gSrfCustomCopy = hook;
    return old;
}

int ag_srf_same_grid(AG_SURFACE* a, AG_SURFACE* b) {
    if (!srfUsable(a) || !srfUsable(b))
        return 0;
    if (a->mu != b->mu || a->mv != b->mv || a->nu != b->nu || a->nv != b->nv ||
        srfRational(a) != srfRational(b))
        return 0;
    const auto au = copySharePattern(a, true), bu = copySharePattern(b, true);
    const auto av = copySharePattern(a, false), bv = copySharePattern(b, false);
    // A broken line is refused even when both patterns agree, because copyKnotValues reads and
    // writes through each knot pointer.
    for (int x : au)
        if (x < 0)
            return 0;
    for (int x : av)
        if (x < 0)
            return 0;
    return au == bu && av == bv ? 1 : 0;
}

int ag_snode_copy_points(AG_SNODE* p, AG_SNODE* q, int alongU, int count, int len) {
    if (p == nullptr || q == nullptr)
        return 0;
    for (int i = 0; i < count && p != nullptr && q != nullptr; ++i) {
        // Nodes that lack a point, or share one array, are passed over but still count. The walk
        // also ends when either line runs out, and the result is 1 all the same.
        if (p->Pw != nullptr && q->Pw != nullptr && p->Pw != q->Pw)
            for (int g = 0; g < len; ++g)
                q->Pw[g] = p->Pw[g];
        p = alongU != 0 ? p->unext : p->vnext;
        q = alongU != 0 ? q->unext : q->vnext;
    }
    return 1;
}

AG_SURFACE* ag_srf_copy(AG_SURFACE* src, AG_SURFACE* dst) {
    if (!srfUsable(src) || !copyPointsFinite(src))
        return nullptr;
    const int width = srfWidth(src);
    AG_SURFACE* T = dst;
    if (T != nullptr) {
        if (T == src)
            return T;
        if (ag_srf_same_grid(src, T) == 0 || srfWidth(T) != width || T->dim != src->dim)
            return nullptr;
        // ag_srf_same_grid only compares whether the surfaces are rational, so the codes are taken
        // over too: the points copied below must be read in the form these codes name.
        T->formu = src->formu;
        T->formv = src->formv;
        T->ratu = src->ratu;
        T->ratv = src->ratv;
        T->stype = src->stype;
        copyKnotValues(T, src, true);
        copyKnotValues(T, src, false);
    } else {
        T = ag_srf_new(src->dim, src->stype, src->mu, src->mv, src->nu, src->nv, src->ratu,
                       src->ratv, src->formu, src->formv);
        if (T == nullptr)
            return nullptr;
        if (!copyKnotsInto(T, src, true) || !copyKnotsInto(T, src, false)) {
            void* ob = T;
            ag_free(&ob);
            return nullptr;
        }
    }
    T->poleu = src->poleu;
    T->polev = src->polev;
    copyPoints(T, src, width);
    copyBox(T, src);
    T->node = T->node0;
    if (gSrfCustomCopy != nullptr && src->attr != nullptr &&
        ag_attr_find(&src->attr, AG_ATTR_SRF_CUSTOM_EVAL) != nullptr)
        gSrfCustomCopy(src, T);
    return T;
}

int ag_srf_exchange(AG_SURFACE* a, AG_SURFACE* b) {
    if (!srfUsable(a) || !srfUsable(b))
        return 0;
    if (a == b)
        return 1;
    // Both boxes move as computed boxes.
    (void)ag_box_of(a);
    (void)ag_box_of(b);
    // Swapping the records moves nodes, knots, box and attributes by pointer. Nothing is
    // reallocated, and a node pointer held by a caller now belongs to the other surface.
    AG_SURFACE tmp = *a;
    *a = *b;
    *b = tmp;
    a->id = b->id = AG_SURFACE_ID;
    return 1;
}

AG_SURFACE* ag_srf_add_sub(AG_SURFACE* a, AG_SURFACE* b, int add) {
    if (!srfUsable(a) || !srfUsable(b) || a->dim != b->dim || a->dim > 64)
        return nullptr;
    const bool ra = srfRational(a), rb = srfRational(b);
    // Shapes must match apart from the weights.
    if (a->mu != b->mu || a->mv != b->mv || a->nu != b->nu || a->nv != b->nv ||
        copySharePattern(a, true) != copySharePattern(b, true) ||
        copySharePattern(a, false) != copySharePattern(b, false))
        return nullptr;
    // When only b is rational the result starts as a copy of b, since a copy of a would have no
    // room for weights. The coordinates are overwritten below.
    const bool fromB = !ra && rb;
    AG_SURFACE* R = ag_srf_copy(fromB ? b : a, nullptr);
    if (R == nullptr)
        return nullptr;
    const int dim = R->dim;
    const bool both = ra && rb;
    AG_SNODE* rr = R->node0;
    AG_SNODE* ar = a->node0;
    AG_SNODE* br = b->node0;
    for (; rr != nullptr; rr = rr->vnext, ar = ar->vnext, br = br->vnext) {
        AG_SNODE* r = rr;
        AG_SNODE* pa = ar;
        AG_SNODE* pb = br;
        for (; r != nullptr; r = r->unext, pa = pa->unext, pb = pb->unext) {
            double A[64], B[64];
            srfEuclid(a, pa->Pw, A);
            srfEuclid(b, pb->Pw, B);
            for (int g = 0; g < dim; ++g)
                r->Pw[g] = add != 0 ? A[g] + B[g] : A[g] - B[g];
            // With one rational operand the weights from the copy stay. With two, weights 2 and 3
            // give 6, while coordinates 1 and 4 add up to 5 unweighted.
            if (both)
                r->Pw[dim] = pa->Pw[dim] * pb->Pw[dim];
        }
    }
    // The result stores plain coordinates.
    R->ratu = (a->ratu != 0 || b->ratu != 0) ? 1 : 0;
    // A code of -1 copied from an operand has to become 1, or the plain coordinates written above
    // would be read as already multiplied by the weight.
    R->ratv = (a->ratv != 0 || b->ratv != 0) ? 1 : 0;
    if (srfRational(R) && R->ratu == 0 && R->ratv == 0)
        R->ratu = 1;
    (void)ag_box_reset(R);
    ag_srf_set_forms(R);
    ag_srf_set_poles(R);
    return R;
}

AG_SURFACE* ag_srf_lin_comb(double s, AG_SURFACE* a, double t, AG_SURFACE* b) {
    if (!srfUsable(a) || !srfUsable(b) || a->dim != b->dim || a->dim > 64)
        return nullptr;
    if (a->mu != b->mu || a->mv != b->mv || a->nu != b->nu || a->nv != b->nv ||
        copySharePattern(a, true) != copySharePattern(b, true) ||
        copySharePattern(a, false) != copySharePattern(b, false))
        return nullptr;
    AG_SURFACE* R = ag_srf_copy(a, nullptr);
    if (R == nullptr)
        return nullptr;
    const int dim = R->dim;
    const bool homog = srfHomogeneous(R);
    AG_SNODE* rr = R->node0;
    AG_SNODE* br = b->node0;
    for (; rr != nullptr; rr = rr->vnext, br = br->vnext) {
        AG_SNODE* r = rr;
        AG_SNODE* pb = br;
        for (; r != nullptr; r = r->unext, pb = pb->unext) {
            double A[64], B[64];
            srfEuclid(R, r->Pw, A);
            srfEuclid(b, pb->Pw, B);
            // The result keeps a's weights. In homogeneous storage the sum goes back multiplied by
            // them: s = 2, t = 1, A = 3, B = 4, w = 0.5 store (6 + 4) * 0.5 = 5.
            const double w = homog ? r->Pw[dim] : 1.0;
            for (int g = 0; g < dim; ++g)
                r->Pw[g] = (s * A[g] + t * B[g]) * w;
        }
    }
    ag_srf_set_poles(R);
    ag_srf_set_forms(R);
    (void)ag_box_reset(R);
    return R;
}
