/*
 * Keeps one span in several equivalent forms and uses them to decide whether a point lies on it. A
 * form is derived on first request and cached in the holder, with the rational form as the hub
 * from which the Bezier and power forms are made. The point test rejects by box, descends a tree
 * of capsules, and finishes on nearly straight pieces with a Newton iteration on the power form.
 * Forms that share one spline and trees with counted references make the order of release matter.
 */
#include "Components/Geometry/Kernel/agSpanForms.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agPowerForm.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <vector>

AG_SPAN_FORMS* ag_span_forms_new(int dim) {
    auto* h = static_cast<AG_SPAN_FORMS*>(ag_alloc(sizeof(AG_SPAN_FORMS)));
    // A reference count of 1 makes the holder keep the tree it builds; with 0 the tree is handed
    // over instead of being stored.
    if (h != nullptr)
        *h = AG_SPAN_FORMS{dim, nullptr, nullptr, nullptr, nullptr, 1};
    return h;
}

void ag_span_forms_free(AG_SPAN_FORMS** holder) {
    if (holder == nullptr || *holder == nullptr)
        return;
    AG_SPAN_FORMS* h = *holder;
    // A non-rational span has one spline in both slots, so one slot is cleared first and the
    // spline is freed once.
    if (h->bezier == h->rational)
        h->bezier = nullptr;
    ag_spline_free(&h->rational);
    ag_spline_free(&h->bezier);
    ag_spline_free(&h->power);
    if (h->tree != nullptr) {
        // Takes off just the references this holder put on the tree, so those of others still
        // count when it is passed on for release.
        h->tree->refs -= h->refs;
        if (h->tree->refs < 0)
            h->tree->refs = 0;
        ag_ptree_free(&h->tree);
    }
    ag_dealloc(holder, sizeof(AG_SPAN_FORMS));
}

namespace {

AG_SPLINE* copyOf(AG_SPLINE* bs) {
    AG_SPLINE* c = ag_spline_copy_bezier(bs, nullptr);
    if (c != nullptr)
        c->ctype = bs->ctype;
    return c;
}

} // namespace

// Never calls ag_span_forms_bezier, which calls this one; that keeps the two from recursing
// without end. A holder with only a power form gets its Bezier form filled here on the way.
AG_SPLINE* ag_span_forms_rational(AG_SPAN_FORMS* h) {
    if (h == nullptr)
        return nullptr;
    if (h->rational != nullptr)
        return h->rational;
    if (h->bezier == nullptr && h->power != nullptr) {
        AG_SPLINE* c = copyOf(h->power);
        if (c == nullptr)
            return nullptr;
        c->ctype = h->power->ctype;
        ag_spline_power_to_bezier(c);
        h->bezier = c;
        // The Bezier slot holds homogeneous control points when the span is rational, so weighted
        // ones are converted at once.
        if (c->rat == AG_RAT_WEIGHTED)
            ag_spline_to_homogeneous(c);
    }
    if (h->bezier == nullptr)
        return nullptr;
    // Without weights both forms have the same control points, and one spline serves for both.
    if (h->bezier->rat == 0) {
        h->rational = h->bezier;
        return h->rational;
    }
    AG_SPLINE* c = copyOf(h->bezier);
    if (c == nullptr)
        return nullptr;
    ag_spline_to_nonhomogeneous(c);
    h->rational = c;
    return c;
}

AG_SPLINE* ag_span_forms_bezier(AG_SPAN_FORMS* h) {
    if (h == nullptr)
        return nullptr;
    if (h->bezier != nullptr)
        return h->bezier;
    AG_SPLINE* r = ag_span_forms_rational(h);
    if (r == nullptr)
        return nullptr;
    // Deriving the rational form from the power form has filled this slot too; a second copy would
    // lose the first.
    if (h->bezier != nullptr)
        return h->bezier;
    if (r->rat == 0) {
        h->bezier = r;
        return r;
    }
    AG_SPLINE* c = copyOf(r);
    if (c == nullptr)
        return nullptr;
    ag_spline_to_homogeneous(c);
    h->bezier = c;
    return c;
}

AG_SPLINE* ag_span_forms_power(AG_SPAN_FORMS* h) {
    if (h == nullptr)
        return nullptr;
    if (h->power != nullptr)
        return h->power;
    AG_SPLINE* r = ag_span_forms_rational(h);
    if (r == nullptr)
        return nullptr;
    AG_SPLINE* c = copyOf(r);
    if (c == nullptr)
        return nullptr;
    if (ag_spline_bezier_to_power(c) == nullptr) {
        ag_spline_free(&c);
        return nullptr;
    }
    h->power = c;
    return c;
}

AG_PTREE_NODE* ag_span_forms_tree(AG_SPAN_FORMS* h, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (h == nullptr)
        return nullptr;
    if (h->tree != nullptr) {
        AG_PTREE_NODE* t = h->tree;
        // With no reference held, ownership passes to the caller and the holder forgets the tree.
        if (h->refs == 0)
            h->tree = nullptr;
        return t;
    }
    AG_SPLINE* bz = ag_span_forms_bezier(h);
    if (bz == nullptr) {
        if (flag != nullptr)
            *flag = 1;
        return nullptr;
    }
    double a = 0, b = 1;
    // A span of the 0 to 1 type has its range fixed by the type; other spans take it from the end
    // knots.
    if (bz->ctype != AG_CTYPE_BEZIER01) {
        a = ag_knot(bz->node0);
        b = ag_knot(bz->noden);
    }
    AG_PTREE_NODE* root = ag_ptree_node_new(a, b, 0, nullptr, nullptr, h->dim);
    if (root == nullptr) {
        if (flag != nullptr)
            *flag = 1;
        return nullptr;
    }
    const double t[2] = {a - 1, b + 1};
    AG_PTREE_CAPSULE* caps[1] = {root->capsule};
    int err = 0;
    ag_ptree_payload_build(bz, 1, t, caps, &err);
    if (err != 0) {
        ag_ptree_free(&root);
        if (flag != nullptr)
            *flag = 1;
        return nullptr;
    }
    // The root carries the same count as the holder, which ag_span_forms_free later subtracts
    // again.
    if (h->refs != 0) {
        root->refs = h->refs;
        h->tree = root;
    }
    return root;
}

// Returns null for a missing spline or holder. When the span cannot be extracted, flag is 1 and an
// empty holder still comes back, which the caller has to free.
AG_SPAN_FORMS* ag_span_forms_of_span(AG_SPAN_REF* ref, AG_BOX* box, int* result, int* flag) {
    if (flag != nullptr)
        *flag = 0;
    if (result != nullptr)
        *result = 0;
    if (ref == nullptr || ref->bs == nullptr)
        return nullptr;
    AG_SPAN_FORMS* h = ag_span_forms_new(ref->bs->dim);
    if (h == nullptr)
        return nullptr;
    // The extraction works on the spline's current node, so that is moved to the wanted span and
    // put back straight away. The caller's spline is changed for that moment and must not be in
    // use elsewhere.
    AG_CNODE* saved = ref->bs->node;
    ref->bs->node = ref->node;
    AG_SPLINE* c = ag_spline_span_bezier(ref->bs, nullptr);
    ref->bs->node = saved;
    if (c == nullptr) {
        if (flag != nullptr)
            *flag = 1;
        return h;
    }
    c->ctype = AG_CTYPE_BEZIER;
    if (c->rat == AG_RAT_HOMOGENEOUS)
        ag_spline_to_nonhomogeneous(c);
    h->rational = c;
    if (ref->wantBox && box != nullptr) {
        AG_BOX* b = ag_box_of(c);
        if (b != nullptr)
            ag_box_copy(b, box, ref->bs->dim);
        ref->wantBox = 0;
        if (result != nullptr)
            *result = 1;
    }
    return h;
}

// Minimises the distance from P to the span within [a, b], starting at *t. At most ten rounds run,
// and two must meet a tolerance: closeness to P sets the result to 1, a tiny step away from P sets
// it to 0. The last such round decides, and *t receives the final parameter even when the result
// is 0.
int ag_span_newton(AG_SPAN_FORMS* h, const double* P, double a, double b, double* t) {
    AG_SPLINE* pw = ag_span_forms_power(h);
    if (pw == nullptr || t == nullptr)
        return 0;
    const int dim = pw->dim;
    std::vector<double> C(static_cast<size_t>(dim)), D1(static_cast<size_t>(dim)),
        D2(static_cast<size_t>(dim)), V(static_cast<size_t>(dim));
    AG_OUT_NODE e0, e1, e2;
    ag_out_list3_init(&e0, &e1, &e2, C.data(), D1.data(), D2.data());
    double x = *t;
    int result = 0, hits = 0;
    for (int round = 0; round < 10 && hits < 2; ++round) {
        if (ag_spline_eval_power(x, 2, pw, &e0) < 0)
            break;
        ag_v_sub(C.data(), P, V.data(), dim);
        double d = ag_v_dot(D1.data(), V.data(), dim);
        double g = ag_v_dot(D1.data(), D1.data(), dim);
        double f = ag_v_dot(V.data(), D2.data(), dim);
        // The second-derivative term counts only while it is below 0.3 of g. With g = 10, f = -2
        // gives 8, but f = -5 leaves 10, so curvature cannot turn the denominator negative.
        double den = 0.3 * std::fabs(g) > std::fabs(f) ? g + f : g;
        double step;
        // A Newton step longer than the whole range is cut to its length; comparing products
        // avoids dividing first. With d = 6, den = 2 and a range of 1, the step becomes -1 instead
        // of -3.
        if (std::fabs(d) > std::fabs(den) * (b - a)) {
            double mag = b - a;
            step = den <= 0 ? (d >= 0 ? mag : -mag) : (d >= 0 ? -mag : mag);
        } else {
            step = -d / den;
        }
        double nx = ag_clamp(x + step, a, b);
        double dt = nx - x;
        if (ag_v_len2(V.data(), dim) < AG_TOL_PT2) {
            ++hits;
            result = 1;
        } else if (std::fabs(dt) < AG_TOL_T) {
            ++hits;
            result = 0;
        }
        x = nx;
    }
    *t = x;
    return result;
}

namespace {

struct SearchContext {
    AG_SPAN_FORMS* holder;
    int failed;
};

// Searches below *nodep and writes t when P is found. Capsules that miss P are dropped, and bent
// ones are split and searched child by child until one gives 1.
int pointSearch(SearchContext& ctx, AG_PTREE_NODE** nodep, const double* P, double* t) {
    AG_PTREE_NODE* node = *nodep;
    const double tol = AG_TOL_PT;
    const int dim = ctx.holder->dim;
    AG_PTREE_CAPSULE* cap = node->capsule;
    if (!ag_capsule_contains(cap, P, tol, dim)) {
        ag_ptree_free(nodep);
        return 0;
    }
    if (cap->len < tol) {
        // Three coordinates suffice because ag_span_point_on turns away spans of higher dimension.
        double M[3];
        for (int i = 0; i < dim; ++i)
            M[i] = cap->p[i] + cap->len / 2 * cap->dir[i];
        if (ag_v_eq_tol(M, P, 2 * tol, dim)) {
            *t = (node->t0 + node->t1) / 2;
            return 1;
        }
        return 0;
    }
    // On a nearly straight piece the projection onto the axis is a good start. For the range 0.25
    // to 0.5 and e = 0.4, x starts at 0.35.
    if (cap->bend < 0.1) {
        double e = ag_v_diff_dot(P, cap->p, cap->dir, dim) / cap->len;
        e = ag_clamp(e, 0, 1);
        double x = (1 - e) * node->t0 + e * node->t1;
        int r = ag_span_newton(ctx.holder, P, node->t0, node->t1, &x);
        *t = x;
        ag_ptree_free(nodep);
        return r;
    }
    int err = 0;
    ag_ptree_split(node, ag_span_forms_rational(ctx.holder), &err);
    if (err != 0) {
        ctx.failed = 1;
        return 0;
    }
    AG_PTREE_NODE* kids[2] = {node->child0, node->child1};
    // The extra references keep both children alive while the parent is released; each is taken
    // back before its child is searched.
    kids[0]->refs++;
    kids[1]->refs++;
    ag_ptree_free(nodep);
    int result = 0;
    for (AG_PTREE_NODE* kid : kids) {
        kid->refs--;
        if (result == 1 || ctx.failed) {
            continue;
        }
        AG_PTREE_NODE* k = kid;
        result = pointSearch(ctx, &k, P, t);
        if (ctx.failed)
            return 0;
    }
    return result;
}

} // namespace

// Returns 1 with the parameter in t, which is left alone otherwise. Failure is 1 when the tree
// could not be built and 2 when a split failed during the search.
int ag_span_point_on(AG_SPAN_FORMS* h, const double* P, double* t, AG_PTREE_NODE** tree,
                     int* failure) {
    if (failure != nullptr)
        *failure = 0;
    if (tree != nullptr)
        *tree = nullptr;
    AG_SPLINE* r = ag_span_forms_rational(h);
    if (r == nullptr || P == nullptr || r->dim > 3)
        return 0;
    // The box test comes first because it spares building a tree for points far from the span.
    AG_BOX* box = ag_box_of(r);
    if (box == nullptr || !ag_box_near_point(box, P, AG_TOL_PT2, r->dim))
        return 0;
    int flag = 0;
    AG_PTREE_NODE* root = ag_span_forms_tree(h, &flag);
    if (tree != nullptr)
        *tree = root;
    if (root == nullptr || flag != 0) {
        if (failure != nullptr)
            *failure = 1;
        return 0;
    }
    SearchContext ctx{h, 0};
    double x = 0;
    AG_PTREE_NODE* node = root;
    int res = pointSearch(ctx, &node, P, &x);
    if (ctx.failed && failure != nullptr)
        *failure = 2;
    if (res == 1 && t != nullptr)
        *t = x;
    return ctx.failed ? 0 : res;
}

int ag_span_point_on_spline(AG_SPLINE* bs, const double* P, double* t) {
    if (bs == nullptr || P == nullptr)
        return 0;
    AG_SPAN_FORMS* h = ag_span_forms_new(bs->dim);
    if (h == nullptr)
        return 0;
    // The weight code picks the slot: homogeneous data goes in as the Bezier form, plain or
    // weighted data as the rational form.
    if (bs->rat == AG_RAT_HOMOGENEOUS)
        h->bezier = bs;
    else
        h->rational = bs;
    AG_PTREE_NODE* tree = nullptr;
    int failure = 0;
    int r = ag_span_point_on(h, P, t, &tree, &failure);
    // The spline is the caller's: take it back before the holder goes.
    if (h->rational == bs)
        h->rational = nullptr;
    // A non-rational spline may have been entered in both slots by now, so each is cleared
    // separately.
    if (h->bezier == bs)
        h->bezier = nullptr;
    ag_span_forms_free(&h);
    return failure != 0 ? 0 : r;
}
