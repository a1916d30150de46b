/*
 * Derives the forms of one Bezier patch from one another on demand and keeps a quadtree of slabs
 * over its parameter rectangle. Each getter returns a cached form first and otherwise converts a
 * copy, so the form it starts from stays as it was. The rational and Bezier getters may store one
 * object in both fields, which the freeing code has to recognise. Tree nodes get a slab each and
 * are split only on request, and a root goes away only when nothing references it.
 */
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"

#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Surfaces/agSlab.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

using namespace agalg;

namespace {

void formsFreeSrf(AG_SURFACE** s) {
    if (s != nullptr && *s != nullptr)
        ag_free(s);
}

AG_SURFACE* formsCopy(AG_SURFACE* s) {
    return s != nullptr ? ag_srf_copy(s, nullptr) : nullptr;
}

AG_PRTREE_NODE* formsNode(double u0, double u1, double v0, double v1, AG_PRTREE_NODE* parent) {
    auto* n = static_cast<AG_PRTREE_NODE*>(ag_alloc(sizeof(AG_PRTREE_NODE)));
    if (n == nullptr)
        return nullptr;
    n->slab = ag_slab_new();
    // The slab is a separate allocation, so a failure here gives the node back first; a node
    // returned by this function has its slab.
    if (n->slab == nullptr) {
        ag_dealloc(&n, sizeof(AG_PRTREE_NODE));
        return nullptr;
    }
    *n->slab = AG_SLAB{};
    n->u0 = u0;
    n->u1 = u1;
    n->v0 = v0;
    n->v1 = v1;
    n->refs = 0;
    n->parent = parent;
    for (auto*& c : n->child)
        c = nullptr;
    return n;
}

void formsNodeFree(AG_PRTREE_NODE* n) {
    ag_slab_free(&n->slab);
    ag_dealloc(&n, sizeof(AG_PRTREE_NODE));
}

} // namespace

AG_PATCH_FORMS* ag_patch_forms_new() {
    auto* f = static_cast<AG_PATCH_FORMS*>(ag_alloc(sizeof(AG_PATCH_FORMS)));
    if (f == nullptr)
        return nullptr;
    *f = AG_PATCH_FORMS{nullptr, nullptr, nullptr, nullptr, 1};
    return f;
}

void ag_patch_forms_free(AG_PATCH_FORMS** forms) {
    if (forms == nullptr || *forms == nullptr)
        return;
    AG_PATCH_FORMS* f = *forms;
    // A patch without weights has one object in both fields. Dropping one pointer first keeps that
    // object from being freed twice.
    if (f->bezier == f->rational)
        f->bezier = nullptr;
    formsFreeSrf(&f->rational);
    formsFreeSrf(&f->bezier);
    formsFreeSrf(&f->power);
    if (f->tree != nullptr) {
        // An owning holder gives back the one reference it took when it stored the tree. Further
        // references keep the root alive, because ag_prtree_free returns early on a nonzero count.
        f->tree->refs -= f->ownsTree;
        if (f->tree->refs < 0)
            f->tree->refs = 0;
        ag_prtree_free(&f->tree);
    }
    ag_dealloc(forms, sizeof(AG_PATCH_FORMS));
}

AG_SURFACE* ag_patch_forms_rational(AG_PATCH_FORMS* f) {
    if (f == nullptr)
        return nullptr;
    if (f->rational != nullptr)
        return f->rational;
    // When only the power form exists, the Bezier form is made first and stays cached, so one call
    // fills two fields.
    if (f->bezier == nullptr && f->power != nullptr) {
        f->bezier = formsCopy(f->power);
        if (f->bezier != nullptr)
            ag_srf_power_to_bezier(f->bezier);
    }
    if (f->bezier == nullptr)
        return nullptr;
    if (!srfRational(f->bezier)) {
        f->rational = f->bezier;
    } else {
        // The conversion works in place, so it gets a copy; the homogeneous original remains
        // cached as the Bezier form.
        f->rational = formsCopy(f->bezier);
        if (f->rational != nullptr)
            ag_srf_to_nonhomogeneous(f->rational);
    }
    return f->rational;
}

AG_SURFACE* ag_patch_forms_bezier(AG_PATCH_FORMS* f) {
    if (f == nullptr)
        return nullptr;
    if (f->bezier != nullptr)
        return f->bezier;
    // The only source left is the power form. The rational getter stores the Bezier form on its
    // way, so its own result is merely tested for null.
    if (f->rational == nullptr)
        return ag_patch_forms_rational(f) != nullptr ? f->bezier : nullptr;
    if (!srfRational(f->rational)) {
        f->bezier = f->rational;
    } else {
        f->bezier = formsCopy(f->rational);
        if (f->bezier != nullptr)
            ag_srf_to_homogeneous(f->bezier);
    }
    return f->bezier;
}

AG_SURFACE* ag_patch_forms_power(AG_PATCH_FORMS* f) {
    if (f == nullptr)
        return nullptr;
    if (f->power != nullptr)
        return f->power;
    AG_SURFACE* r = ag_patch_forms_rational(f);
    if (r == nullptr || ag_patch_forms_bezier(f) == nullptr)
        return nullptr;
    // The power basis of the weighted points, as the homogeneous
    // polynomial is what power-form evaluation divides out.
    f->power = formsCopy(r);
    if (f->power != nullptr) {
        if (srfRational(f->power))
            ag_srf_to_homogeneous(f->power);
        ag_srf_bezier_to_power(f->power);
    }
    return f->power;
}

AG_PRTREE_NODE* ag_patch_forms_tree(AG_PATCH_FORMS* f, int* status) {
    if (f == nullptr)
        return nullptr;
    if (f->tree != nullptr) {
        AG_PRTREE_NODE* t = f->tree;
        // A holder that does not own trees hands a stored one out once and forgets it, leaving the
        // caller to free it. An owning holder returns the same root on each call.
        if (f->ownsTree == 0)
            f->tree = nullptr;
        return t;
    }
    AG_SURFACE* r = ag_patch_forms_rational(f);
    if (r == nullptr)
        return nullptr;
    AG_PRTREE_NODE* root = ag_prtree_node_new(r);
    if (root == nullptr) {
        if (status != nullptr)
            *status = 1;
        return nullptr;
    }
    // A nonzero status, even one set before the call, discards the new root. Its count is still 0,
    // so the free goes through.
    if (status != nullptr && *status != 0) {
        ag_prtree_free(&root);
        return nullptr;
    }
    if (f->ownsTree != 0) {
        root->refs = 1;
        f->tree = root;
    }
    return root;
}

void ag_bispan_patch_forms(AG_SURFACE* srf, AG_PATCH_FORMS** out, int* status) {
    if (out == nullptr)
        return;
    *out = ag_patch_forms_new();
    // An unusable surface still yields an empty holder with the status untouched; its getters then
    // return null.
    if (*out == nullptr || !srfUsable(srf))
        return;
    int err = 0;
    (*out)->rational = ag_srf_patch_bezier(srf, nullptr, &err);
    if (err != 0 && status != nullptr)
        *status = err;
}

AG_PRTREE_NODE* ag_prtree_node_new(AG_SURFACE* patch) {
    double d[4] = {0, 0, 1, 1};
    if (patch != nullptr && ag_domain(patch, d) != 0)
        return nullptr;
    // The domain array holds the low corner and then the high one (u0, v0, u1, v1), while
    // formsNode takes both u bounds first, hence the interleaved indices.
    AG_PRTREE_NODE* n = formsNode(d[0], d[2], d[1], d[3], nullptr);
    if (n != nullptr && patch != nullptr)
        (void)ag_srf_slab(patch, n->slab);
    return n;
}

int ag_prtree_split(AG_PRTREE_NODE* node, AG_SURFACE* patch) {
    if (node == nullptr || !srfUsable(patch))
        return -1;
    if (node->child[0] != nullptr)
        return 0;
    // For a node over [0, 1] x [0, 2], um is 0.5 and vm is 1, so child 2 covers [0.5, 1] x [1, 2].
    const double um = 0.5 * (node->u0 + node->u1), vm = 0.5 * (node->v0 + node->v1);
    const double rect[4][4] = {{node->u0, um, node->v0, vm},
                               {um, node->u1, node->v0, vm},
                               {um, node->u1, vm, node->v1},
                               {node->u0, um, vm, node->v1}};
    AG_PRTREE_NODE* kids[4] = {nullptr, nullptr, nullptr, nullptr};
    bool ok = true;
    for (int k = 0; k < 4 && ok; ++k) {
        kids[k] = formsNode(rect[k][0], rect[k][1], rect[k][2], rect[k][3], node);
        const double lo[2] = {rect[k][0], rect[k][2]}, hi[2] = {rect[k][1], rect[k][3]};
        AG_SURFACE* quarter = kids[k] != nullptr ? ag_srf_sub_rect(lo, hi, patch) : nullptr;
        ok = quarter != nullptr;
        if (ok) {
            if (srfHomogeneous(quarter))
                ag_srf_to_nonhomogeneous(quarter);
            quarter->node = quarter->node0;
            ok = ag_srf_slab(quarter, kids[k]->slab) == 0;
        }
        formsFreeSrf(&quarter);
    }
    if (!ok) {
        // Children are attached only when all four succeeded, so a non-null child[0] means a
        // complete split. The partial set is freed directly, since ag_prtree_free refuses nodes
        // with a parent.
        for (AG_PRTREE_NODE* k : kids)
            if (k != nullptr)
                formsNodeFree(k);
        return -1;
    }
    for (int k = 0; k < 4; ++k)
        node->child[k] = kids[k];
    return 0;
}

void ag_prtree_free(AG_PRTREE_NODE** node) {
    if (node == nullptr || *node == nullptr)
        return;
    AG_PRTREE_NODE* n = *node;
    if (n->refs != 0 || n->parent != nullptr)
        return;
    for (AG_PRTREE_NODE*& c : n->child) {
        if (c == nullptr)
            continue;
        // Cutting the parent link lets the recursive call pass its parent test. A child that is
        // still referenced survives as a root of its own.
        c->parent = nullptr;
        ag_prtree_free(&c);
    }
    formsNodeFree(n);
    *node = nullptr;
}

void ag_prtree_free_service(void** node) {
    if (node == nullptr)
        return;
    auto* n = static_cast<AG_PRTREE_NODE*>(*node);
    ag_prtree_free(&n);
    *node = n;
}
