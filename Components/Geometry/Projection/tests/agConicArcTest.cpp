#include "Components/Geometry/Projection/agConicArc.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Projection/agConicSpan.h"
#include "Components/Geometry/Projection/tests/agConicTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <limits>
#include <string>
#include <vector>

namespace {

double middleWeight(AG_SPLINE* bs) {
    return bs->node0->next->Pw[bs->dim];
}

// Largest |implicit(X)| over samples of every span.
double worstResidual(AG_SPLINE* bs, const std::function<double(const double*)>& implicit) {
    double dom[2];
    ag_domain(bs, dom);
    double worst = 0;
    for (int i = 0; i <= 64; ++i) {
        double P[3] = {};
        ag_eval_point(dom[0] + (dom[1] - dom[0]) * i / 64.0, bs, P);
        worst = std::fmax(worst, std::fabs(implicit(P)));
    }
    return worst;
}

// Everything an arc's spline holds, in list order: its fields, then per
// node the knot, whether it shares its knot record with the node before,
// whether it has a control point and the point's bits.
std::string arcShape(const AG_SPLINE* bs) {
    std::string out =
        std::to_string(bs->dim) + " " + std::to_string(bs->m) + " " + std::to_string(bs->n) + " " +
        std::to_string(bs->rat) + " " + std::to_string(bs->form) + " " + std::to_string(bs->ctype) +
        (bs->box == nullptr ? " nobox" : " box") + (bs->attr == nullptr ? " noattr" : " attr") +
        (bs->next == bs && bs->prev == bs ? " alone" : " linked") +
        (bs->node == bs->node0 ? " first" : " elsewhere");
    auto bits = [](double x) {
        unsigned long long u = 0;
        std::memcpy(&u, &x, sizeof u);
        return std::to_string(u);
    };
    const AG_CNODE* before = nullptr;
    for (const AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next) {
        out += " |";
        out += nd == bs->node0 ? " node0" : nd == bs->noden ? " noden" : "";
        out += nd->t == nullptr ? " noknot" : " t" + bits(*nd->t);
        out += before != nullptr && before->t == nd->t ? " shared" : "";
        if (nd->Pw != nullptr)
            for (int g = 0; g <= bs->dim; ++g)
                out += " " + bits(nd->Pw[g]);
        before = nd;
    }
    return out;
}

} // namespace

// An arc is made from a one-span record that an earlier arc gave back to
// the pool when the pool holds one; it must be the arc a new record makes,
// field for field and bit for bit, whatever the record held before.
TEST(ConicArc, ARecycledRecordMakesTheArcANewRecordMakes) {
    const double P0[] = {1, 0, 0.25}, P1[] = {1.5, 1.2, 0.5}, P2[] = {0, 2, -0.25};
    const double Q0[] = {-3, 1, 2}, Q1[] = {0, -1, 7}, Q2[] = {4, 1, -2};
    const double k0 = -2.5, k1 = 0.75;
    struct Case {
        const char* name;
        int dim;
        std::function<AG_SPLINE*(const double*, const double*, const double*)> make;
    } cases[] = {
        {"ellipse 3-D", 3,
         [](auto a, auto b, auto c) { return ag_conic_arc_rho(a, b, c, 0.3, 3); }},
        {"parabola 3-D", 3,
         [](auto a, auto b, auto c) { return ag_conic_arc_rho(a, b, c, 0.5, 3); }},
        {"hyperbola 2-D", 2,
         [](auto a, auto b, auto c) { return ag_conic_arc_rho(a, b, c, 0.7, 2); }},
        {"given knots and type", 3,
         [&](auto a, auto b, auto c) {
             return ag_conic_arc_weight(a, b, c, 0.25, &k0, &k1, 3, AG_CTYPE_CIRCLE);
         }},
    };
    // Pools work while a lock hook is installed (the library's default);
    // the hooks are put back as they were at the end.
    const bool pooled = ag_pools_enabled() != 0;
    ag_set_lock_hooks(ag_lock_noop, ag_lock_noop);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ag_spline_pool_clear();
        AG_SPLINE* made = c.make(P0, P1, P2);
        ASSERT_NE(made, nullptr);
        const std::string fresh = arcShape(made);
        // Another arc's record, given back, then taken for this arc.
        AG_SPLINE* other = c.make(Q0, Q1, Q2);
        ASSERT_NE(other, nullptr);
        ag_spline_free(&other);
        ASSERT_EQ(ag_spline_pool_count(2, c.dim + 1), 1);
        AG_SPLINE* again = c.make(P0, P1, P2);
        ASSERT_NE(again, nullptr);
        EXPECT_EQ(ag_spline_pool_count(2, c.dim + 1), 0);
        EXPECT_EQ(arcShape(again), fresh);
        ag_spline_free(&again);
        ag_spline_free(&made);
    }
    // A one-span quadratic given back with a knot record of its own on every
    // node is not an arc's layout: the arc gets a new record, and that one
    // is freed (the address checker's leak check sees it).
    ag_spline_pool_clear();
    AG_SPLINE* made = ag_conic_arc_rho(P0, P1, P2, 0.3, 3);
    ASSERT_NE(made, nullptr);
    const std::string fresh = arcShape(made);
    AG_SPLINE* odd = ag_spline_alloc(3, nullptr, nullptr, 0, 2, 1, 1, 0);
    ASSERT_NE(odd, nullptr);
    double k = 0;
    for (AG_CNODE* nd = ag_spline_first_node(odd); nd != nullptr; nd = nd->next)
        ASSERT_NE(ag_cnode_set_knot(nd, k++), nullptr);
    ag_spline_free(&odd);
    ASSERT_EQ(ag_spline_pool_count(2, 4), 1);
    AG_SPLINE* again = ag_conic_arc_rho(P0, P1, P2, 0.3, 3);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(ag_spline_pool_count(2, 4), 0);
    EXPECT_EQ(arcShape(again), fresh);
    ag_spline_free(&again);
    ag_spline_free(&made);
    ag_spline_pool_clear();
    if (!pooled)
        ag_set_lock_hooks(nullptr, nullptr);
}

namespace {

// Pools off while it lives (no lock hook), so that every arc is a new one;
// the pools are emptied first and the lock hooks put back after.
struct NewArcsOnly {
    const bool pooled = ag_pools_enabled() != 0;
    NewArcsOnly() {
        ag_spline_pool_clear();
        ag_set_lock_hooks(nullptr, nullptr);
    }
    ~NewArcsOnly() {
        if (pooled)
            ag_set_lock_hooks(ag_lock_noop, ag_lock_noop);
    }
    NewArcsOnly(const NewArcsOnly&) = delete;
    NewArcsOnly& operator=(const NewArcsOnly&) = delete;
};

// Every piece of bs's list (nodes, points, knot records) lies in block b.
bool listInBlock(const AG_SPLINE* bs, const agPrivate::SplineBlock* b) {
    for (const AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next)
        if (agPrivate::splineBlockOf(nd) != b || agPrivate::splineBlockOf(nd->t) != b ||
            (nd->Pw != nullptr && agPrivate::splineBlockOf(nd->Pw) != b))
            return false;
    return true;
}

int gArcHookAllocs = 0;
void* arcHookAlloc(size_t bytes) {
    ++gArcHookAllocs;
    return std::malloc(bytes);
}

} // namespace

// A new arc takes its list from a block that the arcs made one after
// another share; it must be the arc single records make, field for field
// and bit for bit, and under installed allocation hooks it takes single
// records, which the hooks see.
TEST(ConicArc, AnArcFromABlockIsTheArcSingleRecordsMake) {
    const double P0[] = {1, 0, 0.25}, P1[] = {1.5, 1.2, 0.5}, P2[] = {0, 2, -0.25};
    const double k0 = -2.5, k1 = 0.75;
    struct Case {
        const char* name;
        std::function<AG_SPLINE*()> make;
    } cases[] = {
        {"ellipse 3-D", [&] { return ag_conic_arc_rho(P0, P1, P2, 0.3, 3); }},
        {"parabola 3-D", [&] { return ag_conic_arc_rho(P0, P1, P2, 0.5, 3); }},
        {"hyperbola 2-D", [&] { return ag_conic_arc_rho(P0, P1, P2, 0.7, 2); }},
        {"given knots and type",
         [&] { return ag_conic_arc_weight(P0, P1, P2, 0.25, &k0, &k1, 3, AG_CTYPE_CIRCLE); }},
    };
    NewArcsOnly newArcs;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const bool was = agPrivate::splineBlocksEnable(false);
        AG_SPLINE* single = c.make();
        agPrivate::splineBlocksEnable(was);
        ASSERT_NE(single, nullptr);
        EXPECT_EQ(agPrivate::splineBlockOf(single->node0), nullptr);
        AG_SPLINE* fromBlock = c.make();
        ASSERT_NE(fromBlock, nullptr);
        const agPrivate::SplineBlock* b = agPrivate::splineBlockOf(fromBlock->node0);
        ASSERT_NE(b, nullptr);
        EXPECT_TRUE(listInBlock(fromBlock, b));
        EXPECT_EQ(arcShape(fromBlock), arcShape(single));
        ag_spline_free(&fromBlock);
        ag_spline_free(&single);
    }
    AG_ALLOC_HOOK alloc = nullptr;
    AG_FREE_HOOK release = nullptr;
    ag_get_alloc_hooks(&alloc, &release);
    ag_set_alloc_hooks(arcHookAlloc, ag_free_default);
    gArcHookAllocs = 0;
    AG_SPLINE* hooked = ag_conic_arc_rho(P0, P1, P2, 0.3, 3);
    const int allocs = gArcHookAllocs;
    const bool inBlock = hooked != nullptr && agPrivate::splineBlockOf(hooked->node0) != nullptr;
    ag_spline_free(&hooked);
    ag_set_alloc_hooks(alloc, release);
    // The header and the list's nine records (four nodes, three points, two
    // knots) each through the hook.
    EXPECT_GE(allocs, 10);
    EXPECT_FALSE(inBlock);
}

// Arcs from blocks given back in any order and by any public road (the
// spline free of the list as made or of a list with a piece replaced, or
// the list freed node by node and then the bare header):
// a block stays while a piece of it lives, so the arcs left evaluate as
// they did, and every block goes with the last piece of its arcs (the
// address checker sees a piece given twice, a use after it went and a
// block never freed).
TEST(ConicArc, ArcsFromBlocksAreGivenBackPieceByPiece) {
    NewArcsOnly newArcs;
    const long before = agPrivate::splineBlockCount();
    constexpr int kArcs = 40; // more than one block's room
    std::vector<AG_SPLINE*> arcs;
    for (int k = 0; k < kArcs; ++k) {
        const double P0[] = {1.0 + k, 0, 0.25}, P1[] = {1.5, 1.2 + k, 0.5}, P2[] = {0, 2, -0.25};
        arcs.push_back(ag_conic_arc_rho(P0, P1, P2, 0.3, 3));
        ASSERT_NE(arcs.back(), nullptr);
    }
    const agPrivate::SplineBlock* first = agPrivate::splineBlockOf(arcs.front()->node0);
    ASSERT_NE(first, nullptr);
    ASSERT_NE(agPrivate::splineBlockOf(arcs.back()->node0), first);
    EXPECT_GE(agPrivate::splineBlockCount(), before + 2);
    const std::string shape = arcShape(arcs.front());
    for (int k = kArcs - 1; k >= 1; --k) {
        SCOPED_TRACE(k);
        AG_SPLINE* bs = arcs[k];
        if (k % 3 == 0) {
            ag_spline_free(&arcs[k]);
            continue;
        }
        if (k % 3 == 2) {
            // The middle point given back alone and replaced by a record
            // of its own: the list is no longer as made.
            const int width = ag_spline_width(bs);
            AG_CNODE* mid = bs->noden;
            std::vector<double> kept(mid->Pw.ptr, mid->Pw.ptr + width);
            ag_cnode_free_point(mid, width);
            mid->Pw = ag_dbl_alloc(static_cast<size_t>(width));
            ASSERT_NE(mid->Pw.ptr, nullptr);
            std::memcpy(mid->Pw.ptr, kept.data(), sizeof(double) * kept.size());
            ag_spline_free(&arcs[k]);
            continue;
        }
        AG_CNODE* nd = ag_spline_first_node(bs);
        bs->node0 = bs->noden = bs->node = nullptr;
        ag_cnode_list_free(&nd, ag_spline_width(bs));
        ag_free(&bs);
    }
    // Only the first arc's block is left of the arcs' blocks.
    EXPECT_EQ(agPrivate::splineBlockCount(), before + 1);
    EXPECT_EQ(agPrivate::splineBlockOf(arcs.front()->node0), first);
    EXPECT_EQ(arcShape(arcs.front()), shape);
    ag_spline_free(&arcs.front());
    EXPECT_EQ(agPrivate::splineBlockCount(), before);
}

TEST(ConicArc, WeightsFromShoulderAndRho) {
    const double P0[] = {-1, 1}, P1[] = {0, -1}, P2[] = {1, 1};
    struct Case {
        const char* name;
        double rho;
        double w;
        int type;
    } cases[] = {
        {"parabola", 0.5, 1.0, AG_CTYPE_PARABOLA},
        {"ellipse", 0.25, 1.0 / 3, AG_CTYPE_ELLIPSE},
        {"hyperbola", 0.75, 3.0, AG_CTYPE_HYPERBOLA},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SPLINE* bs = ag_conic_arc_rho(P0, P1, P2, c.rho, 2);
        ASSERT_NE(bs, nullptr);
        EXPECT_NEAR(middleWeight(bs), c.w, 1e-15);
        EXPECT_EQ(bs->ctype, c.type);
        EXPECT_EQ(ag_spline_span_conic_type(bs), c.type);
        double dom[2];
        ag_domain(bs, dom);
        EXPECT_EQ(dom[0], 0.0);
        EXPECT_NEAR(dom[1], ag_conic_length_est(P0, P1, P2, c.w, 2), 1e-15);
        ag_spline_free(&bs);
    }
    // The parabola y = x^2 through its vertex, and a shoulder on the chord.
    const double S[] = {0, 0}, onChord[] = {0, 1};
    AG_SPLINE* para = ag_conic_arc_shoulder(P0, P1, P2, S, 2);
    ASSERT_NE(para, nullptr);
    EXPECT_EQ(middleWeight(para), 1.0);
    EXPECT_LT(worstResidual(para, [](const double* X) { return X[1] - X[0] * X[0]; }), 1e-14);
    ag_spline_free(&para);
    AG_SPLINE* flat = ag_conic_arc_shoulder(P0, P1, P2, onChord, 2);
    ASSERT_NE(flat, nullptr);
    EXPECT_EQ(middleWeight(flat), 1.0);
    EXPECT_EQ(flat->ctype, AG_CTYPE_PARABOLA);
    ag_spline_free(&flat);
    const double L0[] = {0, 0}, L1[] = {1, 1}, L2[] = {2, 2};
    EXPECT_EQ(ag_conic_arc_shoulder(L0, L1, L2, S, 2), nullptr);
}

TEST(ConicArc, ArcsLieOnTheirConics) {
    const double C[] = {1, -2, 0.5}, a[] = {3, 0, 0}, b[] = {0, 0, 2}, q[] = {1, 0, 0},
                 r[] = {0, 0, 1};
    auto ellipse = [&](const double* X) {
        const double x = (X[0] - C[0]) / 3, y = (X[2] - C[2]) / 2;
        return x * x + y * y - 1 + std::fabs(X[1] - C[1]);
    };
    auto hyperbola = [&](const double* X) {
        // C + t a + sqrt(t^2 + 1) b: (y/2)^2 - (x/3)^2 = 1 on the b side.
        const double x = (X[0] - C[0]) / 3, y = (X[2] - C[2]) / 2;
        return y * y - x * x - 1 + std::fabs(X[1] - C[1]);
    };
    auto parabola = [&](const double* X) {
        // V + t q + t^2 / (4 f) r with f = 0.5.
        const double x = X[0] - C[0], y = X[2] - C[2];
        return y - x * x / 2 + std::fabs(X[1] - C[1]);
    };
    struct Case {
        const char* name;
        std::function<AG_SPLINE*(int*)> make;
        std::function<double(const double*)> implicit;
        int spans;
    } cases[] = {
        {"ellipse 1 rad", [&](int* st) { return ag_ellipse_arc(C, a, b, 0.3, 1.3, 3, st); },
         ellipse, 1},
        {"ellipse 5 rad, split",
         [&](int* st) { return ag_ellipse_arc_split(C, a, b, -1.0, 4.0, 3, st); }, ellipse, 4},
        {"ellipse 3 rad backwards",
         [&](int* st) { return ag_ellipse_arc_split(C, a, b, 2.0, -1.0, 3, st); }, ellipse, 2},
        {"short ellipse", [&](int* st) { return ag_ellipse_arc(C, a, b, 0.7, 0.74, 3, st); },
         ellipse, 1},
        {"short ellipse backwards",
         [&](int* st) { return ag_ellipse_arc(C, a, b, 0.74, 0.7, 3, st); }, ellipse, 1},
        {"hyperbola", [&](int*) { return ag_hyperbola_arc(C, a, b, -1.5, 0.8, 3); }, hyperbola, 1},
        {"hyperbola from points",
         [&](int*) {
             const double s[] = {C[0] - 3, C[1], C[2] + 2 * std::sqrt(2.0)},
                          e[] = {C[0] + 6, C[1], C[2] + 2 * std::sqrt(5.0)};
             return ag_hyperbola_arc_pts(C, q, 3, r, 2, s, e, 3);
         },
         hyperbola, 1},
        {"parabola from points",
         [&](int*) {
             const double s[] = {C[0] - 1, C[1], 7}, e[] = {C[0] + 2, C[1], -3};
             return ag_parabola_arc_pts(C, q, r, 0.5, s, e, 3);
         },
         parabola, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        int status = 9;
        AG_SPLINE* bs = c.make(&status);
        ASSERT_NE(bs, nullptr);
        EXPECT_EQ(status == 9 ? 0 : status, 0);
        EXPECT_LT(worstResidual(bs, c.implicit), 1e-12);
        int spans = 0;
        for (AG_CNODE* n = bs->node0; n != bs->noden; n = n->next)
            if (*n->t != *n->next->t)
                ++spans;
        EXPECT_EQ(spans, c.spans);
        ag_spline_free(&bs);
    }
    // A short arc ends on the requested points, in the requested order.
    for (double sign : {1.0, -1.0}) {
        SCOPED_TRACE(sign);
        const double s1 = 0.72 - sign * 0.02, s2 = 0.72 + sign * 0.02;
        int status = 0;
        AG_SPLINE* bs = ag_ellipse_arc_short(C, a, b, s1, s2, 3, &status);
        ASSERT_NE(bs, nullptr);
        double dom[2], P[3], Q[3];
        ag_domain(bs, dom);
        ag_eval_point(dom[0], bs, P);
        ag_eval_point(dom[1], bs, Q);
        const double want1[] = {C[0] + 3 * std::cos(s1), C[1], C[2] + 2 * std::sin(s1)};
        const double want2[] = {C[0] + 3 * std::cos(s2), C[1], C[2] + 2 * std::sin(s2)};
        EXPECT_LT(ag_v_dist(P, want1, 3), 1e-7);
        EXPECT_LT(ag_v_dist(Q, want2, 3), 1e-7);
        ag_spline_free(&bs);
    }
}

TEST(ConicArc, FullEllipseIsClosedAndSmooth) {
    const double C[] = {0.5, 0.25}, q[] = {0.6, 0.8}, r[] = {-0.8, 0.6};
    const double start[] = {C[0] + 2 * q[0], C[1] + 2 * q[1]};
    int status = 0;
    AG_SPLINE* bs = ag_ellipse_arc_pts(C, q, 2, r, 1, start, start, 2, &status);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(status, 0);
    double dom[2], A[2], B[2];
    ag_domain(bs, dom);
    ag_eval_point(dom[0], bs, A);
    ag_eval_point(dom[1], bs, B);
    EXPECT_LT(ag_v_dist(A, B, 2), 1e-12);
    EXPECT_LT(ag_v_dist(A, start, 2), 1e-12);
    int joints = 0;
    for (AG_CNODE* n = bs->node0->next; n != bs->noden; n = n->next) {
        if (*n->t == *n->prev->t)
            continue;
        ++joints;
        double P[2], Dl[2], Dr[2];
        ag_eval_deriv_left(*n->t, bs, P, Dl);
        ag_eval_deriv(*n->t, bs, P, Dr);
        EXPECT_LT(ag_v_dist(Dl, Dr, 2), 1e-9 * ag_v_len(Dr, 2));
    }
    EXPECT_EQ(joints, 3);
    auto implicit = [&](const double* X) {
        const double d[] = {X[0] - C[0], X[1] - C[1]};
        const double x = ag_v_dot(d, q, 2) / 2, y = ag_v_dot(d, r, 2);
        return x * x + y * y - 1;
    };
    EXPECT_LT(worstResidual(bs, implicit), 1e-12);
    ag_spline_free(&bs);
}

namespace {

struct Track {
    std::function<void(double, double*, double*)> f;
    bool fail = false;
};

int trackEval(double t, void* data, double* P, double* T) {
    auto* tr = static_cast<Track*>(data);
    if (tr->fail)
        return 1;
    tr->f(t, P, T);
    return 0;
}

} // namespace

TEST(ConicArc, ApproximationOfCurves) {
    int status = 9;
    // A straight callback: one straight arc.
    Track line{[](double t, double* P, double* T) {
        P[0] = 1 + 2 * t;
        P[1] = -t;
        T[0] = 2 / std::sqrt(5.0);
        T[1] = -1 / std::sqrt(5.0);
    }};
    AG_CONIC_APPROX rec{0, 1, trackEval, &line, 2, &status};
    AG_SPLINE* bs = ag_conic_approx(&rec);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(bs->n, 1);
    EXPECT_EQ(middleWeight(bs), 1.0);
    EXPECT_NEAR(bs->node0->next->Pw[0], 2, 1e-15);
    EXPECT_NEAR(bs->node0->next->Pw[1], -0.5, 1e-15);
    ag_spline_free(&bs);

    // A circle of radius 2 over 3 radians: exact arcs, on the circle.
    Track circle{[](double t, double* P, double* T) {
        P[0] = 2 * std::cos(t);
        P[1] = 2 * std::sin(t);
        T[0] = -std::sin(t);
        T[1] = std::cos(t);
    }};
    rec.data = &circle;
    rec.t2 = 3;
    bs = ag_conic_approx(&rec);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_LT(worstResidual(bs, [](const double* X) { return ag_v_len(X, 2) - 2; }), 1e-12);
    ag_spline_free(&bs);

    Track nan{[](double t, double* P, double* T) {
        P[0] = t;
        P[1] = t > 0.5 ? std::nan("") : 0.0;
        T[0] = 1;
        T[1] = 0;
    }};
    rec.data = &nan;
    EXPECT_EQ(ag_conic_approx(&rec), nullptr);
    EXPECT_EQ(status, 1);
    rec.data = &circle;
    circle.fail = true;
    EXPECT_EQ(ag_conic_approx(&rec), nullptr);
    EXPECT_EQ(status, 1);

    // Tangents that contradict the points never settle; the halvings stop.
    Track wrong{[](double t, double* P, double* T) {
        P[0] = 1e6 * t;
        P[1] = 0;
        T[0] = 0;
        T[1] = 1;
    }};
    rec.data = &wrong;
    EXPECT_EQ(ag_conic_approx(&rec), nullptr);
    EXPECT_EQ(status, 2);
}

TEST(ConicArc, RefusesCarelessInput) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double P0[] = {0, 0}, P1[] = {1, 1}, P2[] = {2, 0}, Bad[] = {nan, 0}, Zero[] = {0, 0};
    int status = 0;
    struct Case {
        const char* name;
        std::function<AG_SPLINE*()> make;
    } cases[] = {
        {"zero weight",
         [&] { return ag_conic_arc_weight(P0, P1, P2, 0.0, nullptr, nullptr, 2, -1); }},
        {"negative weight",
         [&] { return ag_conic_arc_weight(P0, P1, P2, -1.0, nullptr, nullptr, 2, -1); }},
        {"NaN weight",
         [&] { return ag_conic_arc_weight(P0, P1, P2, nan, nullptr, nullptr, 2, -1); }},
        {"NaN point",
         [&] { return ag_conic_arc_weight(P0, Bad, P2, 1.0, nullptr, nullptr, 2, -1); }},
        {"equal knots",
         [&] {
             const double k = 1.0;
             return ag_conic_arc_weight(P0, P1, P2, 1.0, &k, &k, 2, -1);
         }},
        {"rho 1", [&] { return ag_conic_arc_rho(P0, P1, P2, 1.0, 2); }},
        {"rho NaN", [&] { return ag_conic_arc_rho(P0, P1, P2, nan, 2); }},
        {"NaN shoulder", [&] { return ag_conic_arc_shoulder(P0, P1, P2, Bad, 2); }},
        {"zero parabola axis", [&] { return ag_parabola_arc_pts(P0, P1, Zero, 1.0, P0, P2, 2); }},
        {"zero focal length", [&] { return ag_parabola_arc_pts(P0, P1, P2, 0.0, P0, P2, 2); }},
        {"equal hyperbola parameters", [&] { return ag_hyperbola_arc(P0, P1, P2, 0.5, 0.5, 2); }},
        {"empty ellipse", [&] { return ag_ellipse_arc_split(P0, P1, P2, 1.0, 1.0, 2, &status); }},
        {"NaN angle", [&] { return ag_ellipse_arc_split(P0, P1, P2, 0.0, nan, 2, &status); }},
        {"zero ellipse axes", [&] { return ag_ellipse_arc(P0, Zero, Zero, 0.0, 1.0, 2, &status); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        AG_SPLINE* bs = c.make();
        EXPECT_EQ(bs, nullptr);
        if (bs != nullptr)
            ag_spline_free(&bs);
    }
}
