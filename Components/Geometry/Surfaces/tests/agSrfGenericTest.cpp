/*
 * Checks the class-independent entry points: evaluation of an object passed as a plain pointer,
 * the cache that diverts a surface's evaluation to a compact surface, and the pole queries by
 * parameter. Results are compared with the deBoor evaluation of the Flat that the answering
 * surface was built from, which shows whose data was used. Output arrays start with marker values,
 * so a call that writes nothing can be told from one that does.
 */
#include "Components/Geometry/Kernel/agCompactSurface.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

using namespace agalgtest;

namespace {

// Evaluates up to total order k into (k + 1)(k + 2) / 2 vectors, for example 6 for k = 2. Each
// starts as three 7s, and those are still there if the call leaves its output alone. The return
// code goes to *result.
std::vector<std::vector<double>> evalVia(void* obj, double u, double v, int quadrant, int k,
                                         int* result) {
    const size_t n = static_cast<size_t>((k + 1) * (k + 2) / 2);
    std::vector<std::vector<double>> out(n, std::vector<double>(3, 7.0));
    std::vector<double*> ptrs(n);
    for (size_t i = 0; i < n; ++i)
        ptrs[i] = out[i].data();
    *result = ag_srf_eval(u, v, obj, quadrant, k, ptrs.data());
    return out;
}

} // namespace

// A surface and a face are evaluated. A negative order, a null output array and a spline, which is
// neither of the two, give -1.
TEST(SurfaceGeneric, DispatchCases) {
    std::mt19937 rng(120);
    const Flat f = randomFlat(rng, 3, 3, 2, 3, 2, false, false);
    AG_SURFACE* S = build(f);
    int r = 0;
    auto out = evalVia(S, 0.3, 1.1, 1, 0, &r);
    EXPECT_EQ(r, 0);
    EXPECT_TRUE(near(out[0], deBoor(f, 0.3, 1.1, 0)[0], 1e-12));
    out = evalVia(S, 0.3, 1.1, 1, 2, &r);
    for (size_t e = 0; e < out.size(); ++e)
        EXPECT_TRUE(near(out[e], deBoor(f, 0.3, 1.1, 2)[e], 1e-12));
    double* none[1] = {nullptr};
    EXPECT_EQ(ag_srf_eval(0.3, 1.1, S, 1, -1, none), -1);
    EXPECT_EQ(ag_srf_eval(0.3, 1.1, S, 1, 0, nullptr), -1);
    AG_SPLINE* bs = ag_spline_alloc(3, nullptr, nullptr, 0, 2, 1, 0, 0);
    evalVia(bs, 0.3, 1.1, 1, 0, &r);
    EXPECT_EQ(r, -1);
    ag_spline_free(&bs);
    // A face goes to its own class's evaluation (its surface's point).
    AG_FACE* face = ag_face_make(S, nullptr);
    out = evalVia(face, 0.3, 1.1, 1, 0, &r);
    EXPECT_GE(r, 0);
    EXPECT_TRUE(near(out[0], deBoor(f, 0.3, 1.1, 0)[0], 1e-12));
    void* ob = face;
    ag_free(&ob);
}

// The net of B differs from that of A, so the values reveal which one answered. While the cache is
// set for A, evaluating A has to return B's points.
TEST(SurfaceGeneric, CompactCacheRedirectsAndRestores) {
    std::mt19937 rng(121);
    const Flat fa = randomFlat(rng, 3, 3, 3, 2, 2, false);
    const Flat fb = randomFlat(rng, 3, 3, 3, 2, 2, false, true);
    AG_SURFACE* A = build(fa);
    AG_SURFACE* B = build(fb);
    AG_SURFACE* C = build(randomFlat(rng, 3, 2, 2, 1, 1, false));
    ktAG::agCompactSurface compactB(B);
    ktAG::agCompactSurface compactC(C);
    EXPECT_NE(ag_compact_eval_cache_set(A, &compactB), nullptr);
    int r = 1;
    auto out = evalVia(A, 0.4, 1.6, 2, 1, &r);
    EXPECT_EQ(r, 0);
    const auto want = deBoor(fb, 0.4, 1.6, 1, 2);
    for (size_t e = 0; e < out.size(); ++e)
        EXPECT_TRUE(near(out[e], want[e], 1e-12));
    // Quadrants outside 1 to 4 return 0 yet leave the output untouched, so the 7s must survive.
    for (int q : {0, 5}) {
        out = evalVia(A, 0.4, 1.6, q, 0, &r);
        EXPECT_EQ(r, 0);
        EXPECT_EQ(out[0], std::vector<double>(3, 7.0));
    }
    // Parked, replaced, and put back.
    AG_COMPACT_EVAL_CACHE saved{};
    // Taking the cache parks its content in saved. The entry for C set in between must be gone
    // after the restore, which brings B back. Once the cache is freed A answers for itself again.
    ag_compact_eval_cache_take(&saved, 1);
    ag_compact_eval_cache_set(A, &compactC);
    ag_compact_eval_cache_restore(&saved);
    out = evalVia(A, 0.4, 1.6, 1, 0, &r);
    EXPECT_TRUE(near(out[0], deBoor(fb, 0.4, 1.6, 0)[0], 1e-12));
    ag_compact_eval_cache_free();
    out = evalVia(A, 0.4, 1.6, 1, 0, &r);
    EXPECT_TRUE(near(out[0], deBoor(fa, 0.4, 1.6, 0)[0], 1e-12));
    freeSrf(A);
    freeSrf(B);
    freeSrf(C);
}

// The net is random and has no real pole, so the pole exists only through the fields set by hand.
// Before that the query returns 0 and leaves the 9s in place. Afterwards, with u also marked
// closed, entries 1 and 3 are set and 0 and 2 are cleared.
TEST(SurfaceGeneric, PoleFlagsOfAPoint) {
    std::mt19937 rng(122);
    AG_SURFACE* S = build(randomFlat(rng, 3, 2, 2, 2, 2, false));
    int flags[4] = {9, 9, 9, 9};
    const double at[2] = {-1.0, 1.0};
    EXPECT_EQ(ag_srf_uv_at_pole(S, at, flags), 0);
    EXPECT_EQ(flags[0], 9);
    S->poleu = 1;
    S->formu = 1;
    EXPECT_EQ(ag_srf_uv_at_pole(S, at, flags), 1);
    EXPECT_EQ(flags[3], 1);
    EXPECT_EQ(flags[1], 1);
    EXPECT_EQ(flags[0] + flags[2], 0);
    // A distance of 2e-10 in u is already too far to count as being on the pole.
    EXPECT_EQ(ag_srf_uv_on_pole(S, -1.0 + 2e-10, 1.0, flags), 0);
    AG_FACE* face = ag_face_make(S, nullptr);
    EXPECT_EQ(ag_uv_at_pole(face, -1.0, 1.0, flags), 1);
    EXPECT_EQ(ag_uv_at_pole(nullptr, -1.0, 1.0, flags), 0);
    void* ob = face;
    ag_free(&ob);
}
