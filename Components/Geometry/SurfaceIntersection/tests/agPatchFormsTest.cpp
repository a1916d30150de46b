/*
 * Checks patch slabs, the forms derived from one patch, their subdivision tree and the
 * closest-point search, on small patches whose answers can be worked out by hand. A forms object
 * starts from a copy of the patch; its accessors supply the Bezier and power forms and the tree,
 * and the closest-point search works on that same object, so the tests look at its tree afterwards
 * to see which path the search took. The object and the source surface are freed separately. The
 * PatchForms tests also count allocations, so a shared form or tree node that is not released
 * shows up.
 */
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/SurfaceIntersection/agPatchForms.h"
#include "Components/Geometry/Surfaces/agPatchClosest.h"
#include "Components/Geometry/Surfaces/agSlab.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace agalgtest;

namespace {

// Corners are xyz triples with u running fastest: (u, v) = (0,0), (1,0), (0,1), (1,1). The caller
// frees the surface.
AG_SURFACE* formsBilinear(std::initializer_list<double> corners) {
    Flat f;
    f.mu = f.mv = 1;
    f.U = {0, 1};
    f.V = {0, 1};
    f.P = corners;
    return build(f);
}

// A rational bicubic dome over [2, 3] x [-1, 1].
AG_SURFACE* formsDome(bool rational) {
    Flat f;
    // An end knot is repeated as often as the degree, 3 times here and once in formsBilinear, not
    // degree + 1 times.
    f.U = {2, 2, 2, 3, 3, 3};
    f.V = {-1, -1, -1, 1, 1, 1};
    f.rational = rational;
    // The zeros at both ends keep the border points at z = 0; the four inner ones get 2 * 0.5 *
    // 0.5 = 0.5, so with positive weights the dome stays at or below 0.5.
    const double h[4] = {0, 0.5, 0.5, 0};
    for (int j = 0; j < 4; ++j)
        for (int i = 0; i < 4; ++i) {
            // The weights cycle through 1, 1.25 and 1.5, so the rational dome differs from the
            // polynomial one while its first corner keeps weight 1.
            f.P.insert(f.P.end(), {i / 3.0, j / 3.0, 2 * h[i] * h[j]});
            if (rational)
                f.P.push_back(1 + 0.25 * ((i + j) % 3));
        }
    return build(f);
}

// The forms object owns the copy placed in it, so the caller still has to free its own patch.
AG_PATCH_FORMS* formsOf(AG_SURFACE* patch) {
    AG_PATCH_FORMS* f = ag_patch_forms_new();
    f->rational = ag_srf_copy(patch, nullptr);
    return f;
}

} // namespace

TEST(Slab, FlatRectangleCurveLikePatchAndSeparation) {
    AG_SURFACE* flat = formsBilinear({1, 1, 0, 4, 1, 0, 1, 3, 0, 4, 3, 0});
    AG_SLAB s{};
    ASSERT_EQ(ag_srf_slab(flat, &s), 0);
    EXPECT_EQ(s.half, 0.0);
    EXPECT_EQ(s.cone, 0.0);
    EXPECT_NEAR(s.ext1, 3.0, 1e-15);
    EXPECT_NEAR(s.ext2, 2.0, 1e-15);
    EXPECT_NEAR(s.origin[0], 1.0, 1e-15);
    EXPECT_NEAR(s.origin[1], 1.0, 1e-15);
    EXPECT_NEAR(s.origin[2], 0.0, 1e-15);
    // P 0.5 above the rectangle: inside with tol 0.5, not with 0.4; the
    // nearest point and its edge coordinates.
    const double P[3] = {2, 2.5, 0.5};
    double nearest[3], st[2];
    EXPECT_EQ(ag_rect_slab_contains(&s, P, 0.5, nearest, st), 1);
    EXPECT_EQ(ag_rect_slab_contains(&s, P, 0.4, nearest, st), 0);
    // Edge coordinates are lengths from the slab's origin (1, 1), not fractions of the sides: 2 -
    // 1 = 1 and 2.5 - 1 = 1.5.
    EXPECT_NEAR(st[0], 1.0, 1e-15);
    EXPECT_NEAR(st[1], 1.5, 1e-15);
    EXPECT_NEAR(nearest[2], 0.0, 1e-15);

    // A patch whose v side is shorter than ten thousandths of the point
    // tolerance bounds nothing about its normals.
    AG_SURFACE* thin = formsBilinear({0, 0, 0, 1, 0, 0, 0, 1e-12, 0, 1, 1e-12, 0});
    AG_SLAB t{};
    ASSERT_EQ(ag_srf_slab(thin, &t), 0);
    // A cone of 1 stands for no bound on the normals, so this patch must not pass for flat
    // although its four corners lie in one plane.
    EXPECT_EQ(t.cone, 1.0);

    // A curved dome: positive thickness and cone, every point inside.
    AG_SURFACE* dome = formsDome(true);
    AG_SLAB d{};
    ASSERT_EQ(ag_srf_slab(dome, &d), 0);
    EXPECT_GT(d.half, 0.0);
    EXPECT_GT(d.cone, 0.0);
    EXPECT_LT(d.cone, 1.0);
    for (double u : {2.0, 2.3, 2.9})
        for (double v : {-1.0, 0.2, 1.0}) {
            double X[3];
            ag_srf_point(u, v, dome, X);
            EXPECT_EQ(ag_rect_slab_contains(&d, X, 1e-12, nullptr, nullptr), 1);
        }

    // Slabs apart, crossing, and a null slab.
    AG_SURFACE* above = formsBilinear({1, 1, 2, 4, 1, 2, 1, 3, 2, 4, 3, 2});
    AG_SURFACE* across = formsBilinear({2, 0, -1, 2, 4, -1, 2, 0, 1, 2, 4, 1});
    AG_SLAB a{}, c{};
    ag_srf_slab(above, &a);
    ag_srf_slab(across, &c);
    // The rectangles are parallel and 2 apart, so a tolerance of 1e-3 separates them and 2.5 does
    // not.
    EXPECT_EQ(ag_slabs_may_meet(&s, &a, 1e-3), 0);
    EXPECT_EQ(ag_slabs_may_meet(&s, &a, 2.5), 1);
    EXPECT_EQ(ag_slabs_may_meet(&s, &c, 1e-3), 1);
    // Without a slab nothing can be ruled out, so the answer has to be that they may meet.
    EXPECT_EQ(ag_slabs_may_meet(nullptr, &c, 1e-3), 1);
    // A capsule above the rectangle at height 2 with radius 0.5.
    const AG_CAPSULE cap{{0, 2, 2}, {1, 0, 0}, 5, 0.5};
    // Axis height less radius: 2 - 0.5 = 1.5.
    EXPECT_NEAR(ag_slab_capsule_dist(&cap, &s), 1.5, 1e-15);
    const AG_CAPSULE touching{{0, 2, 0.25}, {1, 0, 0}, 5, 0.5};
    // The axis is only 0.25 up, less than the radius, and the distance stops at 0 instead of going
    // negative.
    EXPECT_EQ(ag_slab_capsule_dist(&touching, &s), 0.0);
    for (AG_SURFACE* x : {flat, thin, dome, above, across})
        freeSrf(x);
}

TEST(PatchForms, FormsAreDerivedAndSharedOnce) {
    AllocCounter counter;
    {
        SCOPED_TRACE("polynomial: one object for both forms");
        AG_SURFACE* dome = formsDome(false);
        AG_PATCH_FORMS* f = formsOf(dome);
        // Without weights the Bezier form is the same pointer as the rational one, so freeing the
        // object must release it once, not once per field.
        EXPECT_EQ(ag_patch_forms_bezier(f), f->rational);
        AG_SURFACE* p = ag_patch_forms_power(f);
        ASSERT_NE(p, nullptr);
        EXPECT_TRUE(p->stype == AG_CTYPE_POWER || p->stype == AG_CTYPE_POWER01);
        ag_patch_forms_free(&f);
        EXPECT_EQ(f, nullptr);
        freeSrf(dome);
    }
    {
        SCOPED_TRACE("rational: a homogeneous copy, power of weighted points");
        AG_SURFACE* dome = formsDome(true);
        AG_PATCH_FORMS* f = formsOf(dome);
        AG_SURFACE* b = ag_patch_forms_bezier(f);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(b, f->rational);
        EXPECT_EQ(b->ratu, AG_RAT_HOMOGENEOUS);
        AG_SURFACE* p = ag_patch_forms_power(f);
        ASSERT_NE(p, nullptr);
        // The constant coefficient is the first corner, weighted.
        const double* c = p->node0->Pw;
        // At i = j = 0 the weight is 1 + 0.25 * 0 = 1 and x is 0, so the weighted x is 0 too.
        EXPECT_NEAR(c[3], 1.0, 1e-15);
        EXPECT_NEAR(c[0], 0.0, 1e-15);
        ag_patch_forms_free(&f);
        freeSrf(dome);
    }
    {
        SCOPED_TRACE("only a Bezier form: it answers as the rational form");
        AG_SURFACE* dome = formsDome(false);
        AG_PATCH_FORMS* f = ag_patch_forms_new();
        // Filled by hand, with the rational field left empty; the object takes over the copy and
        // frees it.
        f->bezier = ag_srf_copy(dome, nullptr);
        EXPECT_EQ(ag_patch_forms_rational(f), f->bezier);
        ag_patch_forms_free(&f);
        freeSrf(dome);
        AG_PATCH_FORMS* none = ag_patch_forms_new();
        EXPECT_EQ(ag_patch_forms_rational(none), nullptr);
        EXPECT_EQ(ag_patch_forms_power(none), nullptr);
        int st = 0;
        EXPECT_EQ(ag_patch_forms_tree(none, &st), nullptr);
        ag_patch_forms_free(&none);
        EXPECT_EQ(ag_patch_forms_rational(nullptr), nullptr);
    }
    // Read after the scopes above have freed their objects and surfaces, otherwise live blocks
    // would still be counted.
    EXPECT_EQ(counter.live(), 0);
    EXPECT_EQ(counter.sizeMismatches(), 0);
}

TEST(PatchForms, TreesSplitAndAreFreedWhenUnreferenced) {
    AllocCounter counter;
    AG_SURFACE* dome = formsDome(true);
    AG_PATCH_FORMS* f = formsOf(dome);
    int st = 0;
    AG_PRTREE_NODE* root = ag_patch_forms_tree(f, &st);
    ASSERT_NE(root, nullptr);
    // The one reference is the forms object's own.
    EXPECT_EQ(root->refs, 1);
    EXPECT_EQ(root->u0, 2.0);
    EXPECT_EQ(root->v1, 1.0);
    ASSERT_EQ(ag_prtree_split(root, ag_patch_forms_bezier(f)), 0);
    const AG_PRTREE_NODE* c2 = root->child[2];
    // The split halves [2, 3] at 2.5 and [-1, 1] at 0; child 2 is the quarter with high u and high
    // v.
    EXPECT_EQ(c2->u0, 2.5);
    EXPECT_EQ(c2->u1, 3.0);
    EXPECT_EQ(c2->v0, 0.0);
    EXPECT_EQ(c2->v1, 1.0);
    EXPECT_EQ(c2->parent, root);
    // Each child's slab holds its quarter of the patch.
    double X[3];
    // (2.75, 0.5) is the middle of that quarter.
    ag_srf_point(2.75, 0.5, dome, X);
    EXPECT_EQ(ag_rect_slab_contains(c2->slab, X, 1e-12, nullptr, nullptr), 1);
    // Referenced: freeing does nothing.
    AG_PRTREE_NODE* r = root;
    ag_prtree_free(&r);
    EXPECT_EQ(r, root);
    // Through the service table the same rule holds.
    void* asVoid = root;
    ag_services.prtree_free(&asVoid);
    EXPECT_EQ(asVoid, root);
    // Gives up the last reference, so the root goes together with its children and slabs; root and
    // c2 dangle from here on.
    ag_patch_forms_free(&f);
    freeSrf(dome);
    EXPECT_EQ(counter.live(), 0);
}

TEST(PatchClosest, FlatPatchOffTheBoxSidesAndTreeSearch) {
    AG_SURFACE* flat = formsBilinear({0, 0, 0, 2, 0, 0, 0, 2, 0, 2, 2, 0});
    {
        SCOPED_TRACE("on a flat patch, no sides");
        AG_PATCH_FORMS* f = formsOf(flat);
        AG_PATCH_FOOT res{};
        int err = 0;
        const double P[3] = {0.5, 1.5, 0};
        EXPECT_EQ(
            ag_patch_closest_sided(P, f, 1e-6, nullptr, nullptr, nullptr, nullptr, &res, &err), 1);
        EXPECT_EQ(res.found, 1);
        EXPECT_EQ(res.dist, 0.0);
        // The sides are 2 long, so uv is 0.5 / 2 and 1.5 / 2.
        EXPECT_NEAR(res.uv[0], 0.25, 1e-15);
        EXPECT_NEAR(res.uv[1], 0.75, 1e-15);
        // The root slab was flat: the tree was not split.
        ASSERT_NE(f->tree, nullptr);
        EXPECT_EQ(f->tree->slab->cone, 0.0);
        EXPECT_EQ(f->tree->child[0], nullptr);
        ag_patch_forms_free(&f);
    }
    {
        SCOPED_TRACE("farther than tol from the box: no tree");
        AG_PATCH_FORMS* f = formsOf(flat);
        AG_PATCH_FOOT res{};
        const double P[3] = {1, 1, 0.5};
        EXPECT_EQ(
            ag_patch_closest_sided(P, f, 1e-3, nullptr, nullptr, nullptr, nullptr, &res, nullptr),
            0);
        // The point is 0.5 above a flat box, far beyond 1e-3, so the search gives up before it
        // builds a tree.
        EXPECT_EQ(f->tree, nullptr);
        ag_patch_forms_free(&f);
    }
    {
        SCOPED_TRACE("sides 1 and 2 given: the start averages their corners");
        AG_PATCH_FORMS* f = formsOf(flat);
        AG_PATCH_FOOT res{};
        const AG_PATCH_SIDE_BLOCK s1{1, 0.25, 0, 0}, s2{0, 0, 1, 0.75};
        const double off[3] = {1.5, 1.0, 3};
        EXPECT_EQ(ag_patch_closest_sided(off, f, 1e-6, nullptr, &s1, &s2, nullptr, &res, nullptr),
                  1);
        // The return value and found differ here: a foot is reported, but at height 3 it is not
        // within tol.
        EXPECT_EQ(res.found, 0);
        EXPECT_EQ(res.has_u, 1);
        EXPECT_EQ(res.u, 1.0);
        EXPECT_EQ(res.has_v, 1);
        EXPECT_EQ(res.v, 1.0);
        // The foot does not depend on the start: (1.5, 1.0) over sides of length 2 gives (0.75,
        // 0.5).
        EXPECT_NEAR(res.uv[0], 0.75, 1e-15);
        EXPECT_NEAR(res.uv[1], 0.5, 1e-15);
        ag_patch_forms_free(&f);
    }
    freeSrf(flat);

    // A curved dome: the search descends the tree to flat pieces.
    AG_SURFACE* dome = formsDome(true);
    // u = 2.5 lies on the tree's first split line, so that point belongs to two children at once.
    for (double u : {2.1, 2.5, 2.93})
        for (double v : {-0.8, 0.05, 0.7}) {
            SCOPED_TRACE(std::to_string(u) + " " + std::to_string(v));
            double X[3];
            ag_srf_point(u, v, dome, X);
            AG_PATCH_FOOT res{};
            int status = 0;
            EXPECT_EQ(ag_patch_closest_point(X, dome, 1e-6, &res, &status), 1);
            EXPECT_EQ(status, 0);
            EXPECT_NEAR(res.uv[0], u, 1e-9);
            EXPECT_NEAR(res.uv[1], v, 1e-9);
            double uv[2];
            // Starts at 1 so that the check below proves the call cleared it.
            int failure = 1;
            EXPECT_EQ(ag_services.bezier_srf_point_on(X, dome, 1e-6, uv, &failure), 1);
            EXPECT_EQ(failure, 0);
        }
    // The dome reaches at most z = 0.5, so this point is at least 1.5 away; a null status is
    // accepted.
    const double above[3] = {0.5, 0.5, 2};
    AG_PATCH_FOOT res{};
    EXPECT_EQ(ag_patch_closest_point(above, dome, 1e-6, &res, nullptr), 0);
    freeSrf(dome);
}
