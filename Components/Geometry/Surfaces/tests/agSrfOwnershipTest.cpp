#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Projection/agSrfArrayCompat.h"
#include "Components/Geometry/Projection/agSrfKnotRegular.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfCut.h"
#include "Components/Geometry/Surfaces/agSrfElevate.h"
#include "Components/Geometry/Surfaces/agSrfForms.h"
#include "Components/Geometry/Surfaces/agSrfKnotRemove.h"
#include "Components/Geometry/Surfaces/agSrfKnots.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <vector>

using namespace agalgtest;

namespace {

// What an operation leaves behind: the surfaces it made (null entries for
// refusals), all freed by the test.
using OwnedSurfaces = std::vector<AG_SURFACE*>;

// A one-patch bicubic, for the operations that work on single patches.
Flat ownershipPatch(std::mt19937& rng, bool rational) {
    return randomFlat(rng, 3, 3, 3, 1, 1, rational);
}

} // namespace

// Every operation on the node grid takes and gives back knot storages,
// nodes and points through the library's allocation hook; after each one,
// refusals included, and once its results are freed, no block may stay
// allocated and none may be freed with another size (a double free stops
// the sanitizer build).
TEST(SurfaceOperations, LeaveNoBlockBehind) {
    const double lo[2] = {-0.5, 1.0}, hi[2] = {1.5, 2.5};
    const double inverted[2] = {1.5, 2.5};
    // Power coefficients are no B-spline grid, and unshared knots of equal
    // value are what the surface check rejects; those results are only
    // counted.
    enum Checked { kCheckAll, kCheckInput, kCheckNothing };
    struct Case {
        const char* name;
        std::function<OwnedSurfaces(AG_SURFACE*, std::mt19937&)> op;
        Checked checked = kCheckAll;
    };
    const Case cases[] = {
        {"insert u and v",
         [](AG_SURFACE* S, std::mt19937&) {
             EXPECT_EQ(ag_srf_insert_knot_u(0.3, 2, S, 1e-10), 2);
             EXPECT_EQ(ag_srf_insert_knot_v(1.7, 2, S, 1e-10), 2);
             return OwnedSurfaces{};
         }},
        {"insert refused",
         [](AG_SURFACE* S, std::mt19937&) {
             EXPECT_EQ(ag_srf_insert_knot_u(std::nan(""), 1, S, 1e-10), 0);
             EXPECT_EQ(ag_srf_insert_knot_v(100.0, 1, S, 1e-10), 0);
             return OwnedSurfaces{};
         }},
        {"clamp and clamp refused",
         [](AG_SURFACE* S, std::mt19937&) {
             EXPECT_EQ(ag_srf_clamp_ends(S, 0, 0), 0);
             EXPECT_EQ(ag_srf_clamp_ends(S, 3, 0), 1);
             return OwnedSurfaces{ag_srf_subdivide_closed(S)};
         }},
        {"trim",
         [&](AG_SURFACE* S, std::mt19937&) {
             ag_srf_trim_to_domain(lo, hi, S);
             return OwnedSurfaces{};
         }},
        {"trim refused",
         [&](AG_SURFACE* S, std::mt19937&) {
             ag_srf_trim_to_domain(inverted, lo, S);
             return OwnedSurfaces{};
         }},
        {"sub-rectangle and refusal",
         [&](AG_SURFACE* S, std::mt19937&) {
             return OwnedSurfaces{ag_srf_sub_rect(lo, hi, S), ag_srf_sub_rect(inverted, lo, S)};
         }},
        {"patch forms",
         [](AG_SURFACE* S, std::mt19937&) {
             int err = 0;
             AG_SURFACE* B = ag_srf_patch_bezier(S, nullptr, &err);
             AG_SURFACE* P = ag_srf_patch_power(S, nullptr, &err);
             return OwnedSurfaces{B, P};
         },
         kCheckInput},
        {"re-parametrise, shift, reverse, swap, snap",
         [](AG_SURFACE* S, std::mt19937&) {
             EXPECT_EQ(ag_srf_reparam_u(S, 2.0, 5.0), 1);
             EXPECT_EQ(ag_srf_reparam_v(S, 5.0, 2.0), 0);
             ag_srf_shift_v(-3.0, S);
             EXPECT_EQ(ag_srf_reverse_u(S), 0);
             EXPECT_EQ(ag_srf_reverse_v(S), 0);
             ag_srf_swap_uv(S);
             (void)ag_srf_snap_u(S, 0.1, 0.5);
             const double far[3] = {100, 100, 100};
             EXPECT_EQ(ag_srf_orient_corners(S, far, far), -1);
             return OwnedSurfaces{};
         }},
        {"elevation",
         [](AG_SURFACE* S, std::mt19937&) {
             return OwnedSurfaces{ag_srf_elevate_u(S), ag_srf_elevate_v(S), ag_srf_elevate_uv(S)};
         }},
        {"elevation refused at degree 32",
         [](AG_SURFACE*, std::mt19937& rng) {
             AG_SURFACE* T = build(randomFlat(rng, 3, 31, 2, 1, 1, false));
             AG_SURFACE* R = ag_srf_elevate_u(T);
             EXPECT_NE(R, nullptr);
             EXPECT_EQ(ag_srf_elevate_u(R), nullptr);
             return OwnedSurfaces{T, R};
         }},
        {"split and join back",
         [](AG_SURFACE*, std::mt19937& rng) {
             AG_SURFACE* A = build(ownershipPatch(rng, true));
             AG_SURFACE* B = build(ownershipPatch(rng, true));
             const double mid = 0.5 * (*A->node0->u + *A->noden->u);
             EXPECT_EQ(ag_srf_bezier_split_u(A, mid, B), 1);
             EXPECT_EQ(ag_srf_bezier_split_v(A, 1e9, B), 0);
             EXPECT_EQ(ag_srf_joins_u(B, A), 1);
             ag_srf_join_u(B, &A);
             EXPECT_EQ(A, nullptr);
             return OwnedSurfaces{B};
         }},
        {"removal after insertion and refused removal",
         [](AG_SURFACE* S, std::mt19937&) {
             EXPECT_EQ(ag_srf_insert_knot_u(0.3, 1, S, 1e-10), 1);
             int dir = -1, err = 0, fail = 0;
             (void)ag_srf_best_knot_removal(S, 3, &dir);
             S->node = S->node0;
             (void)ag_srf_remove_knot(S, 0, -1, 0, &err);
             EXPECT_EQ(err, 1);
             ag_srf_remove_knots_tol(S, 1e-9, 3, &fail);
             return OwnedSurfaces{};
         }},
        {"regularisation",
         [](AG_SURFACE* S, std::mt19937&) {
             ag_srf_regularise_u(S);
             ag_srf_regularise_v(S);
             ag_srf_remove_excess_u(S);
             ag_srf_spread_knots(S, 1);
             ag_srf_normalise_knots(S, 1);
             return OwnedSurfaces{};
         }},
        {"unsharing",
         [](AG_SURFACE* S, std::mt19937&) {
             ag_srf_unshare_end_knots_v(S);
             ag_srf_unshare_knots_u(S);
             return OwnedSurfaces{};
         },
         kCheckNothing},
        {"copies and exchange",
         [](AG_SURFACE* S, std::mt19937&) {
             AG_SURFACE* C = ag_srf_copy(S, nullptr);
             EXPECT_EQ(ag_srf_exchange(S, C), 1);
             return OwnedSurfaces{C};
         }},
        {"compatible array and its refusal",
         [](AG_SURFACE* S, std::mt19937& rng) {
             AG_SURFACE* T = build(randomFlat(rng, 3, 2, 2, 2, 3, false));
             AG_SURFACE* side[2] = {S, T};
             AG_SURFACE** rows[1] = {side};
             int status = -5;
             ag_srf_array_compat(rows, 2, 1, -11, &status);
             EXPECT_EQ(status, AG_COMPAT_OK);
             AG_SURFACE* U = build(randomFlat(rng, 3, 32, 2, 1, 1, false));
             side[1] = U;
             ag_srf_array_compat(rows, 2, 1, -11, &status);
             EXPECT_EQ(status, AG_COMPAT_DEGREE_LIMIT);
             return OwnedSurfaces{T, U};
         }},
        {"pair match",
         [](AG_SURFACE* S, std::mt19937& rng) {
             AG_SURFACE* T = build(randomFlat(rng, 3, 2, 3, 3, 1, true));
             int code = -5;
             EXPECT_EQ(ag_srf_pair_match(&S, &T, &code), 0);
             return OwnedSurfaces{T};
         }},
    };
    for (bool rational : {false, true})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (rational ? " rational" : ""));
            AllocCounter alloc;
            const long before = alloc.live();
            std::mt19937 rng(1040);
            AG_SURFACE* S = build(randomFlat(rng, 3, 3, 2, 3, 2, rational));
            ASSERT_NE(S, nullptr);
            OwnedSurfaces made = c.op(S, rng);
            if (c.checked != kCheckNothing) {
                EXPECT_EQ(ag_check(S), 0);
            }
            for (AG_SURFACE*& R : made)
                if (R != nullptr) {
                    if (c.checked == kCheckAll) {
                        EXPECT_EQ(ag_check(R), 0);
                    }
                    freeSrf(R);
                }
            freeSrf(S);
            EXPECT_EQ(alloc.live(), before);
            EXPECT_EQ(alloc.sizeMismatches(), 0);
        }
}

// An allocation that fails part way through leaves the surface usable and
// everything allocated so far accounted for.
TEST(SurfaceOperations, FailedAllocationsLeaveNoBlockBehind) {
    struct Case {
        const char* name;
        std::function<AG_SURFACE*(AG_SURFACE*)> op;
    };
    const Case cases[] = {
        {"insert",
         [](AG_SURFACE* S) {
             (void)ag_srf_insert_knot_u(0.3, 2, S, 1e-10);
             return nullptr;
         }},
        {"elevate", [](AG_SURFACE* S) { return ag_srf_elevate_uv(S); }},
        {"sub-rectangle",
         [](AG_SURFACE* S) {
             const double lo[2] = {-0.5, 1.0}, hi[2] = {1.5, 2.5};
             return ag_srf_sub_rect(lo, hi, S);
         }},
        {"pair match",
         [](AG_SURFACE* S) {
             std::mt19937 rng(1042);
             AG_SURFACE* T = build(randomFlat(rng, 3, 2, 3, 2, 1, false));
             if (T != nullptr) {
                 int code = 0;
                 (void)ag_srf_pair_match(&S, &T, &code);
             }
             return T;
         }},
    };
    for (const Case& c : cases) {
        // Failing every allocation of a run in turn costs the square of its
        // length, while the passes of a loop that allocate alike clean up
        // alike: each place that allocates, after what came just before it,
        // fails in its first, a later and its last pass.
        std::vector<long> failures;
        {
            AllocCounter alloc;
            std::mt19937 rng(1041);
            AG_SURFACE* S = build(randomFlat(rng, 3, 3, 2, 3, 2, true));
            ASSERT_NE(S, nullptr);
            alloc.recordSites();
            AG_SURFACE* R = c.op(S);
            failures = alloc.distinctFailures(2);
            if (R != nullptr)
                freeSrf(R);
            freeSrf(S);
        }
        ASSERT_FALSE(failures.empty()) << c.name;
        for (long n : failures) {
            SCOPED_TRACE(std::string(c.name) + " failing allocation " + std::to_string(n));
            AllocCounter alloc;
            const long before = alloc.live();
            std::mt19937 rng(1041);
            AG_SURFACE* S = build(randomFlat(rng, 3, 3, 2, 3, 2, true));
            ASSERT_NE(S, nullptr);
            alloc.failAt(n);
            AG_SURFACE* R = c.op(S);
            alloc.failAt(0);
            if (R != nullptr)
                freeSrf(R);
            freeSrf(S);
            EXPECT_EQ(alloc.live(), before);
            EXPECT_EQ(alloc.sizeMismatches(), 0);
        }
    }
}

// nd moved to a node record of its own, its neighbours linked to it there,
// and its slot given back.
void moveNode(AG_SNODE* nd) {
    auto* to = static_cast<AG_SNODE*>(ag_alloc(sizeof(AG_SNODE)));
    ASSERT_NE(to, nullptr);
    *to = *nd;
    if (to->unext != nullptr)
        to->unext->uprev = to;
    if (to->uprev != nullptr)
        to->uprev->unext = to;
    if (to->vnext != nullptr)
        to->vnext->vprev = to;
    if (to->vprev != nullptr)
        to->vprev->vnext = to;
    ag_dealloc(reinterpret_cast<void**>(&nd), sizeof(AG_SNODE));
}

// A surface's grid made from one block goes with the block at once when it
// holds every live piece of it; a grid with a piece from elsewhere, or
// whose block holds a piece the grid no longer names, gives its pieces back
// one by one, and the block stays for the piece held apart.
TEST(SurfaceOperations, AGridGoesWithItsBlockOnlyWhenItHoldsAllOfIt) {
    struct Case {
        const char* name;
        // Changes S; returns a piece of S's block held apart (or null).
        std::function<double*(AG_SURFACE*)> change;
    };
    const int width = 4;
    const Case cases[] = {
        {"as made", [](AG_SURFACE*) -> double* { return nullptr; }},
        {"a point from elsewhere",
         [](AG_SURFACE* S) -> double* {
             AG_SNODE* nd = S->node0->unext->vnext;
             double* own = ag_dbl_alloc(width);
             std::copy(nd->Pw, nd->Pw + width, own);
             ag_dbl_free(&nd->Pw, width);
             nd->Pw = own;
             return nullptr;
         }},
        {"a knot inserted",
         [](AG_SURFACE* S) -> double* {
             EXPECT_GT(ag_srf_insert_knot_u(0.37 * *S->node0->u + 0.63 * *S->noden->u, 1, S, 1e-10),
                       0);
             return nullptr;
         }},
        {"a point held apart",
         [](AG_SURFACE* S) -> double* {
             AG_SNODE* nd = S->node0->unext->unext->vnext;
             double* held = nd->Pw;
             nd->Pw = nullptr;
             return held;
         }},
        // The grid's check meets these; the free then walks every link and
        // still gives every piece back once.
        {"the current node inside the grid",
         [](AG_SURFACE* S) -> double* {
             S->node = S->node0->unext->vnext;
             return nullptr;
         }},
        {"a link down cut",
         [](AG_SURFACE* S) -> double* {
             S->node0->unext->vnext->vprev = nullptr;
             return nullptr;
         }},
        {"a link left cut",
         [](AG_SURFACE* S) -> double* {
             S->node0->unext->vnext->uprev = nullptr;
             return nullptr;
         }},
        {"the top row linked up into the grid",
         [](AG_SURFACE* S) -> double* {
             AG_SNODE* top = S->node0;
             while (top->vnext != nullptr)
                 top = top->vnext;
             top->vnext = S->node0;
             return nullptr;
         }},
        {"the bottom row linked down into the grid",
         [](AG_SURFACE* S) -> double* {
             AG_SNODE* bottom = S->node0;
             while (bottom->vprev != nullptr)
                 bottom = bottom->vprev;
             bottom->vprev = S->noden;
             return nullptr;
         }},
        // Grids no longer laid out as made, whose links still make a grid:
        // a node of the bottom row and one inside moved to memory of their
        // own (their slots given back), two points exchanged, and a row's
        // knot record replaced by one of its own.
        {"a bottom node moved",
         [](AG_SURFACE* S) -> double* {
             AG_SNODE* nd = S->node0->unext;
             while (nd->vprev != nullptr)
                 nd = nd->vprev;
             moveNode(nd);
             return nullptr;
         }},
        {"an inner node moved",
         [](AG_SURFACE* S) -> double* {
             moveNode(S->node0->unext->vnext);
             return nullptr;
         }},
        {"two points exchanged",
         [](AG_SURFACE* S) -> double* {
             std::swap(S->node0->unext->Pw, S->node0->vnext->Pw);
             return nullptr;
         }},
        {"a row's knot record of its own",
         [](AG_SURFACE* S) -> double* {
             AG_SNODE* row = S->node0->vnext;
             double* old = row->v;
             EXPECT_NE(row->vprev->v, old);
             EXPECT_NE(row->vnext->v, old);
             double* own = ag_dbl_alloc(1);
             *own = *old;
             for (AG_SNODE* nd = row; nd != nullptr; nd = nd->uprev)
                 nd->v = own;
             for (AG_SNODE* nd = row->unext; nd != nullptr; nd = nd->unext)
                 nd->v = own;
             ag_dbl_free(&old, 1);
             return nullptr;
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::mt19937 rng(2024);
        const Flat f = randomFlat(rng, 3, 3, 3, 8, 8, true);
        const long before = agPrivate::splineBlockCount();
        AG_SURFACE* S = build(f);
        ASSERT_NE(S, nullptr);
        ASSERT_EQ(S->dim + (S->ratu != 0 || S->ratv != 0 ? 1 : 0), width);
        ASSERT_EQ(agPrivate::splineBlockCount(), before + 1);
        double* held = c.change(S);
        std::vector<double> heldValues;
        if (held != nullptr)
            heldValues.assign(held, held + width);
        freeSrf(S);
        EXPECT_EQ(agPrivate::splineBlockCount(), before + (held != nullptr ? 1 : 0));
        if (held != nullptr) {
            // Still the surface's point: its block did not go.
            EXPECT_EQ(std::vector<double>(held, held + width), heldValues);
            ag_dbl_free(&held, width);
        }
        EXPECT_EQ(agPrivate::splineBlockCount(), before);
    }
}
