/*
 * Checks the search for the point of a surface nearest to P, from the full search down to its
 * building blocks. The full search walks a tree of bispans that the caller holds by pointer, may
 * reuse for further points and must free; the lower-level tests cover the grid scan, the rectangle
 * helpers, the knot cell and the line search along a ray in (u, v). Results are compared with
 * dense sampling, closed-form distances or hand-computed positions. Some tests also hook the
 * global evaluation service to see which parameters are sampled, and others count live tree nodes
 * to detect leaks.
 */
#include "Components/Geometry/IntersectionCurves/agBispanTree.h"
#include "Components/Geometry/IntersectionCurves/agSrfCpDescent.h"
#include "Components/Geometry/IntersectionCurves/agSrfCpLineSearch.h"

#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Projection/tests/agShapeTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

using namespace agalgtest;

namespace {

double scDist(AG_SURFACE* srf, const double* P, double u, double v) {
    double X[3];
    ag_srf_eval_point(u, v, srf, X);
    return std::sqrt((X[0] - P[0]) * (X[0] - P[0]) + (X[1] - P[1]) * (X[1] - P[1]) +
                     (X[2] - P[2]) * (X[2] - P[2]));
}

// Rectangles are stored as umin, vmin, umax, vmax, the order used by every rectangle and cell in
// these tests.
void scDomain(AG_SURFACE* srf, double* rect) {
    rect[0] = *srf->node0->u;
    rect[1] = *srf->node0->v;
    rect[2] = *srf->noden->u;
    rect[3] = *srf->noden->v;
}

// The reference: a 200 x 200 sampling of the domain, then a pattern search
// (clamped to the domain) down to parameter steps of 1e-12.
double scReference(AG_SURFACE* srf, const double* P, double* uvOut) {
    double r[4];
    scDomain(srf, r);
    const int N = 200;
    // The grid includes both ends of each range, so it takes 201 * 201 samples. Its best sample
    // decides which local minimum the refinement then follows.
    double best = 1e300, bu = r[0], bv = r[1];
    for (int i = 0; i <= N; ++i)
        for (int j = 0; j <= N; ++j) {
            const double u = r[0] + (r[2] - r[0]) * i / N, v = r[1] + (r[3] - r[1]) * j / N;
            const double d = scDist(srf, P, u, v);
            if (d < best) {
                best = d;
                bu = u;
                bv = v;
            }
        }
    double hu = (r[2] - r[0]) / N, hv = (r[3] - r[1]) / N;
    // The steps are halved only after a full round of neighbours brings no gain. On a domain of
    // length 1 they start at 0.005 and need 33 halvings to fall below 1e-12.
    while (hu > 1e-12 || hv > 1e-12) {
        bool moved = false;
        for (int du = -1; du <= 1; ++du)
            for (int dv = -1; dv <= 1; ++dv) {
                // Clamping lets the search slide along a side when the nearest point lies on the
                // boundary of the domain.
                const double u = std::clamp(bu + du * hu, r[0], r[2]);
                const double v = std::clamp(bv + dv * hv, r[1], r[3]);
                const double d = scDist(srf, P, u, v);
                // The comparison is strict, so the centre itself and neighbours at equal distance
                // do not count as a move; otherwise the loop might never shrink its steps. An
                // accepted point becomes the centre for the remaining offsets of the same round.
                if (d < best) {
                    best = d;
                    bu = u;
                    bv = v;
                    moved = true;
                }
            }
        if (!moved) {
            hu /= 2;
            hv /= 2;
        }
    }
    if (uvOut != nullptr) {
        uvOut[0] = bu;
        uvOut[1] = bv;
    }
    return best;
}

bool scInside(AG_SURFACE* srf, const double* uv) {
    double r[4];
    scDomain(srf, r);
    // The sides belong to the domain and no tolerance is given, so a foot that overshoots by
    // rounding fails.
    return uv[0] >= r[0] && uv[0] <= r[2] && uv[1] >= r[1] && uv[1] <= r[3];
}

// Records the parameters of every surface evaluation.
std::vector<std::pair<double, double>>* gScEvals = nullptr;
// Holds the evaluator that was installed before the hook, so the hook can pass each call on.
int (*gScInner)(double, double, void*, int, int, double**) = nullptr;

// Notes (u, v) and then forwards all arguments unchanged, so results are the same with and without
// recording.
int scCountingEval(double u, double v, void* ob, int quadrant, int k, double** out) {
    if (gScEvals != nullptr)
        gScEvals->emplace_back(u, v);
    return gScInner(u, v, ob, quadrant, k, out);
}

// Installs the recording hook for the lifetime of the object and puts the former evaluator back on
// leaving the scope, even when an ASSERT returns early. Only one may exist at a time: a second
// would save the hook as its own inner evaluator, and the hook would then call itself without end.
struct ScEvalRecorder {
    std::vector<std::pair<double, double>> seen;
    ScEvalRecorder() {
        gScInner = ag_services.srf_eval;
        ag_services.srf_eval = scCountingEval;
        gScEvals = &seen;
    }
    ~ScEvalRecorder() {
        ag_services.srf_eval = gScInner;
        gScEvals = nullptr;
    }
};

} // namespace

TEST(agSrfClosestPoint, TreeAgreesWithDenseSamplingOnRandomBicubics) {
    // The fixed seed makes the same surfaces and points come up in every run with the same
    // library. Odd k gives a rational surface and also raises the last count passed to randomFlat
    // from 2 to 3.
    std::mt19937 rng(136);
    std::uniform_real_distribution<double> U(-1.6, 1.6);
    for (int k = 0; k < 4; ++k) {
        const bool rational = k % 2 == 1;
        SCOPED_TRACE(testing::Message() << "surface " << k << (rational ? " rational" : ""));
        AG_SURFACE* srf = build(randomFlat(rng, 3, 3, 3, 3, 2 + k % 2, rational));
        ASSERT_NE(srf, nullptr);
        AG_BSP_NODE* tree = nullptr;
        for (int q = 0; q < 5; ++q) {
            const double P[3] = {U(rng), U(rng), U(rng)};
            SCOPED_TRACE(testing::Message() << "P " << P[0] << " " << P[1] << " " << P[2]);
            double ref[2];
            const double dref = scReference(srf, P, ref);
            double uv[2] = {-7, -7}, d = 0;
            // The first point starts with a null tree and a 0 in the sixth argument; the other
            // four pass 1 and run on the tree left by the first. Filling uv with -7 beforehand
            // makes a result that was never written fail the domain check.
            ASSERT_EQ(ag_srf_closest_point_tree(srf, P, &d, &tree, 0, q > 0, uv), 1);
            EXPECT_TRUE(scInside(srf, uv)) << uv[0] << " " << uv[1];
            EXPECT_NEAR(d, scDist(srf, P, uv[0], uv[1]), 1e-12);
            // The bound is one-sided because the search may find a slightly nearer point than the
            // sampled reference does.
            EXPECT_LE(d, dref + 1e-9);
            // The library's global projection finds the same distance.
            double guv[2] = {0, 0};
            int err = 0;
            ASSERT_EQ(ag_srf_closest_uv(srf, P, guv, &err), 1);
            // Distances are compared, not parameters, since two different feet can be equally
            // near.
            EXPECT_NEAR(d, scDist(srf, P, guv[0], guv[1]), 1e-9);
        }
        ag_bsp_tree_free(&tree);
        EXPECT_EQ(tree, nullptr);
        freeSrf(srf);
    }
    // The node count is global, so it shows a leak from any of the four trees.
    EXPECT_EQ(ag_bsp_live_nodes(), 0);
}

TEST(agSrfClosestPoint, AnalyticSurfacesAgainstTheirClosedFormFeet) {
    struct Case {
        const char* name;
        AG_SURFACE* srf;
        // Closed-form distance of P to the surface piece.
        double (*dist)(const double* P);
    };
    AG_SURFACE* sphere = agshapes::revolve(agshapes::arcs(0, 0, 2, -M_PI / 2, 2), 0, false);
    AG_SURFACE* cylinder = agshapes::revolve(agshapes::line(1.5, -1, 1.5, 2), 0, false);
    AG_SURFACE* torus = agshapes::revolve(agshapes::arcs(3, 0, 1, 0, 4), 0, false);
    const Case cases[] = {
        {"sphere", sphere,
         [](const double* P) {
             // The absolute value covers points inside the sphere: the origin is at distance 2.
             return std::fabs(std::sqrt(P[0] * P[0] + P[1] * P[1] + P[2] * P[2]) - 2);
         }},
        {"cylinder", cylinder,
         [](const double* P) {
             const double rho = std::hypot(P[0], P[1]);
             // The cylinder is open, running from z = -1 to z = 2 without caps. For (0, 0, 4) the
             // nearest height is 2, and the distance is hypot(-1.5, 2) = 2.5.
             const double z = std::clamp(P[2], -1.0, 2.0);
             return std::hypot(rho - 1.5, P[2] - z);
         }},
        {"torus", torus,
         [](const double* P) {
             // The inner hypot measures the way to the circle of radius 3 at the tube's centre,
             // and 1 is the tube radius. The origin is 3 from that circle and so 2 from the torus.
             return std::fabs(std::hypot(std::hypot(P[0], P[1]) - 3, P[2]) - 1);
         }},
    };
    // Points all round, on the seam plane (y = 0, x > 0), beyond the
    // cylinder's ends and on axes where many feet are equally near.
    const double points[][3] = {{3, 0, 0.5},  {0.5, 0.2, 0.1}, {-2, 1, 3},    {2.5, -1.5, -2},
                                {4, 1e-9, 1}, {4, -1e-9, -1},  {0, 0, 0.5},   {0, 0, 4},
                                {1, 1, -3},   {-0.3, -3.2, 0}, {3, 0, 1e-12}, {0, 0, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NE(c.srf, nullptr);
        // All twelve points of a surface share this tree, so a query must leave no state behind
        // that spoils the next one.
        AG_BSP_NODE* tree = nullptr;
        for (const auto& P : points) {
            SCOPED_TRACE(testing::Message() << P[0] << " " << P[1] << " " << P[2]);
            double uv[2], d = 0;
            ASSERT_EQ(ag_srf_closest_point_tree(c.srf, P, &d, &tree, 0, 1, uv), 1);
            EXPECT_TRUE(scInside(c.srf, uv));
            // Only the distance is tested, because on an axis, such as (0, 0, 0.5) for the
            // cylinder, a whole circle of feet is equally near.
            EXPECT_NEAR(d, c.dist(P), 1e-9);
        }
        ag_bsp_tree_free(&tree);
    }
    for (AG_SURFACE* s : {sphere, cylinder, torus}) {
        AG_SURFACE* t = s;
        freeSrf(t);
    }
}

TEST(agSrfClosestPoint, KeepFlagBoundAndReuseWithoutAllocation) {
    std::mt19937 rng(7);
    AG_SURFACE* srf = build(randomFlat(rng, 3, 3, 3, 4, 4, false));
    const double P[3] = {0.2, -0.3, 1.4};
    AG_BSP_NODE* tree = nullptr;
    double uv[2], d = 0;
    ASSERT_EQ(ag_srf_closest_point_tree(srf, P, &d, &tree, 0, 0, uv), 1);
    const double found = d;
    // The count after the first query is the baseline: reusing the tree must neither add nodes nor
    // drop them.
    const int nodes = ag_bsp_live_nodes();
    {
        // The same query on the kept tree allocates nothing.
        AllocCounter counter;
        double uv2[2], d2 = 0;
        ASSERT_EQ(ag_srf_closest_point_tree(srf, P, &d2, &tree, 0, 1, uv2), 1);
        EXPECT_EQ(counter.calls(), 0);
        EXPECT_DOUBLE_EQ(d2, found);
    }
    EXPECT_EQ(ag_bsp_live_nodes(), nodes);
    // A kept bound below the true distance finds nothing and writes nothing.
    double small = found * 0.5, uv3[2] = {-5, -5};
    // With 1 as the fifth argument the incoming distance is an upper bound for the search, not
    // just an output. Half the true distance rules out every point, so the call returns 0 and
    // leaves uv3 and the bound alone.
    EXPECT_EQ(ag_srf_closest_point_tree(srf, P, &small, &tree, 1, 1, uv3), 0);
    EXPECT_EQ(uv3[0], -5);
    EXPECT_DOUBLE_EQ(small, found * 0.5);
    // A kept bound above it finds the point.
    double big = found * 2;
    // Twice the true distance admits the foot, and the bound is then overwritten with the distance
    // found.
    EXPECT_EQ(ag_srf_closest_point_tree(srf, P, &big, &tree, 1, 1, uv3), 1);
    EXPECT_NEAR(big, found, 1e-12);
    // Non-finite points find nothing.
    const double bad[3] = {std::nan(""), 0, 0};
    EXPECT_EQ(ag_srf_closest_point_tree(srf, bad, &d, &tree, 0, 1, uv3), 0);
    ag_bsp_tree_free(&tree);
    EXPECT_EQ(ag_bsp_live_nodes(), 0);

    // The one-shot request: a tree of its own, or the descent from (u, v).
    AG_SRF_CP_REQ req{srf, P, nullptr, {0, 0}, 0, 0};
    EXPECT_EQ(ag_srf_closest_point_req(&req), 1);
    EXPECT_NEAR(req.dist, found, 1e-12);
    // The request was given no tree, and the live count of 0 shows that the one it built for
    // itself is gone again.
    EXPECT_EQ(ag_bsp_live_nodes(), 0);
    int mode = 1;
    double dom[4];
    scDomain(srf, dom);
    // Passing a mode of 1 selects the descent from the given (u, v). The start is the known foot
    // moved by 0.05 in each parameter and clamped, because the foot may lie close to a side.
    AG_SRF_CP_REQ local{
        srf,   P,
        &mode, {std::clamp(uv[0] + 0.05, dom[0], dom[2]), std::clamp(uv[1] - 0.05, dom[1], dom[3])},
        0,     0};
    EXPECT_EQ(ag_srf_closest_point_req(&local), 1);
    EXPECT_NEAR(local.dist, found, 1e-9);
    freeSrf(srf);
}

TEST(agSrfClosestPoint, OneBispanSurfaceIsARootLeaf) {
    AG_SURFACE* patch = agshapes::bilinear({0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 1, 1}, 0);
    AG_BSP_NODE* tree = nullptr;
    const double P[3] = {1, 0.5, 3};
    double uv[2], d = 0;
    ASSERT_EQ(ag_srf_closest_point_tree(patch, P, &d, &tree, 0, 0, uv), 1);
    ASSERT_NE(tree, nullptr);
    EXPECT_EQ(tree->kind, 2);
    EXPECT_EQ(tree->state, 3);
    // With a single bispan there is nothing to divide, so the root is itself the leaf and the only
    // node.
    EXPECT_EQ(ag_bsp_live_nodes(), 1);
    EXPECT_NEAR(d, scReference(patch, P, nullptr), 1e-9);
    // A point inside a node's box has dmin 0 there.
    const double inside[3] = {1, 0.5, 0.5};
    // The box of the patch is [0, 2] x [0, 1] x [0, 1], and (1, 0.5, 0.5) lies inside it while the
    // surface passes at z = 0.25 there. dmin is therefore a lower bound taken from the box, not
    // the distance to the surface.
    ag_bsp_node_bounds(tree, inside);
    EXPECT_EQ(tree->dmin, 0);
    ag_bsp_tree_free(&tree);
    freeSrf(patch);
}

TEST(agSrfClosestPoint, GridScanSamples) {
    std::mt19937 rng(3);
    AG_SURFACE* srf = build(randomFlat(rng, 3, 3, 2, 2, 1, false));
    double r[4];
    scDomain(srf, r);
    // P at the last corner: the four corners in order, then the hit.
    {
        double P[3];
        // P is evaluated before the recorder exists, so this call does not show up among the
        // recorded samples.
        ag_srf_eval_point(r[2], r[3], srf, P);
        ScEvalRecorder rec;
        double u = 0, v = 0, d = -1;
        EXPECT_EQ(ag_srf_closest_point_grid(srf, r, P, 0, 0, &u, &v, &d), 1);
        const std::vector<std::pair<double, double>> corners = {
            {r[0], r[1]}, {r[0], r[3]}, {r[2], r[1]}, {r[2], r[3]}};
        // Counts of 0 leave just the two ends in each direction, with v running fastest. The exact
        // match also shows that a hit on a sample ends the work without a further descent.
        EXPECT_EQ(rec.seen, corners);
        EXPECT_LT(d, ag_sqrt_eps);
        EXPECT_EQ(u, r[2]);
    }
    // A count of -1 samples the side u = umin only (nv + 2 points).
    {
        double P[3];
        ag_srf_eval_point(r[0], r[3], srf, P);
        ScEvalRecorder rec;
        double u = 0, v = 0, d = -1;
        EXPECT_EQ(ag_srf_closest_point_grid(srf, r, P, -1, 3, &u, &v, &d), 1);
        // Three inner samples and the two ends make 5. P sits at (umin, vmax), the last of them,
        // so the whole side is sampled before the hit.
        ASSERT_EQ(rec.seen.size(), 5u);
        for (const auto& s : rec.seen)
            EXPECT_EQ(s.first, r[0]);
    }
    // Counts past the limit are refused before any sample is taken.
    {
        double P[3];
        ag_srf_eval_point(r[0], r[3], srf, P);
        // Each count is checked on its own, and -1 is the lowest one accepted, so -2 is refused as
        // well. The pair of millions would also overflow an int if multiplied.
        const int counts[][2] = {
            {AG_SRF_CP_GRID_MAX + 1, 3}, {3, AG_SRF_CP_GRID_MAX + 1}, {1000000, 1000000}, {-2, 3}};
        for (const auto& c : counts) {
            SCOPED_TRACE(c[0]);
            ScEvalRecorder rec;
            double u = 0, v = 0, d = -1;
            EXPECT_EQ(ag_srf_closest_point_grid(srf, r, P, c[0], c[1], &u, &v, &d), -1);
            EXPECT_TRUE(rec.seen.empty());
        }
    }
    // A foot outside a sub-rectangle ends on its boundary.
    {
        // The sub-rectangle is the lower quarter of the domain, while P is a surface point at nine
        // tenths of both ranges and so has its own foot outside it.
        const double sub[4] = {r[0], r[1], 0.5 * (r[0] + r[2]), 0.5 * (r[1] + r[3])};
        double P[3];
        ag_srf_eval_point(0.9 * r[2] + 0.1 * r[0], 0.9 * r[3] + 0.1 * r[1], srf, P);
        double u = 0, v = 0, d = -1;
        ASSERT_EQ(ag_srf_closest_point_grid(srf, sub, P, 3, 3, &u, &v, &d), 1);
        EXPECT_GE(u, sub[0]);
        EXPECT_LE(u, sub[2]);
        EXPECT_GE(v, sub[1]);
        EXPECT_LE(v, sub[3]);
        // Code 0 stands for the interior and -1 for outside. The four range checks above exclude
        // the latter, so a nonzero code here means a side or a corner.
        EXPECT_NE(ag_uv_rect_position(sub, u, v), 0);
        // No point of the sub-rectangle is nearer (sampled).
        for (int i = 0; i <= 40; ++i)
            for (int j = 0; j <= 40; ++j)
                EXPECT_GE(scDist(srf, P, sub[0] + (sub[2] - sub[0]) * i / 40,
                                 sub[1] + (sub[3] - sub[1]) * j / 40),
                          d - 1e-9);
    }
    // Unusable input.
    const double bad[3] = {0, std::nan(""), 0};
    double u = 0, v = 0, d = 0;
    // A NaN coordinate gives -1, the same code as a refused count, even though these counts are
    // valid.
    EXPECT_EQ(ag_srf_closest_point_grid(srf, r, bad, 1, 1, &u, &v, &d), -1);
    EXPECT_EQ(ag_srf_closest_point_grid(srf, r, bad, -2, 1, &u, &v, &d), -1);
    freeSrf(srf);
}

TEST(agSrfClosestPoint, RectangleHelpers) {
    const double r[4] = {0, 0, 2, 1};
    // The sides are coded 1 to 4 from v = vmin counterclockwise, the corners 5 to 8 from (umax,
    // vmin) counterclockwise, the interior 0 and the outside -1. The last entry misses the side by
    // 1e-9 and still counts as on it.
    struct Pos {
        double u, v;
        int code;
    };
    const Pos pos[] = {{1, 0.5, 0}, {1, 0, 1}, {2, 0.5, 2}, {1, 1, 3},      {0, 0.5, 4},  {2, 0, 5},
                       {2, 1, 6},   {0, 1, 7}, {0, 0, 8},   {2.1, 0.5, -1}, {1, -1e-9, 1}};
    for (const Pos& p : pos) {
        SCOPED_TRACE(testing::Message() << p.u << "," << p.v);
        EXPECT_EQ(ag_uv_rect_position(r, p.u, p.v), p.code);
    }
    const double right[2] = {1, 0}, down[2] = {0, -1};
    // The answer depends on the position code and the direction alone: moving right leaves through
    // side 2 but not side 4, and moving down leaves from corner 8. A start outside the rectangle
    // gives -1.
    EXPECT_EQ(ag_uv_dir_leaves_rect(2, right), 1);
    EXPECT_EQ(ag_uv_dir_leaves_rect(4, right), 0);
    EXPECT_EQ(ag_uv_dir_leaves_rect(8, down), 1);
    EXPECT_EQ(ag_uv_dir_leaves_rect(-1, down), -1);
    // Corners: the feasible axis with the more negative slope, the listed
    // tie-breaks, and 2 when none descends.
    struct Corner {
        int code;
        double fu, fv;
        int result;
        double du, dv;
    };
    // At corner 8 only +u and +v are feasible. The gradient (-2, -1) gives them slopes -2 and -1,
    // so +u wins, while equal slopes there go to +v. At corner 6 the feasible moves are -u and -v,
    // so (2, 1) gives -u, and there a tie goes to -u. An interior code returns -1.
    const Corner corners[] = {{8, -2, -1, 0, 1, 0}, {8, -1, -2, 0, 0, 1}, {8, -1, -1, 0, 0, 1},
                              {8, 1, 1, 2, 0, 0},   {6, 2, 1, 0, -1, 0},  {6, 1, 1, 0, -1, 0},
                              {6, -1, -1, 2, 0, 0}, {5, 2, -1, 0, -1, 0}, {7, -2, 1, 0, 1, 0},
                              {2, 0, -3, 0, 0, 1},  {1, 0, 0, 2, 0, 0},   {0, 1, 1, -1, 0, 0}};
    for (const Corner& c : corners) {
        SCOPED_TRACE(testing::Message() << "code " << c.code << " g " << c.fu << "," << c.fv);
        double dir[2] = {0, 0};
        EXPECT_EQ(ag_uv_rect_boundary_dir(c.fu, c.fv, c.code, dir), c.result);
        // A direction is compared only on result 0, since with the other results there is no
        // descending axis to report.
        if (c.result == 0) {
            EXPECT_EQ(dir[0], c.du);
            EXPECT_EQ(dir[1], c.dv);
        }
    }
    // Step clipping stops at the side.
    double step[2] = {3, 0};
    // From u = 1 the side u = 2 is 1 away, so a step of 3 is cut to 1. The next step ends at u =
    // 1.5, inside the rectangle, and must stay as it is.
    ag_uv_step_clip(step, r, 1, 0.5);
    EXPECT_DOUBLE_EQ(step[0], 1);
    double inside[2] = {0.5, 0.25};
    ag_uv_step_clip(inside, r, 1, 0.5);
    EXPECT_DOUBLE_EQ(inside[0], 0.5);
}

TEST(agSrfClosestPoint, KnotCellSkipsRepeatedKnots) {
    // u knots 0, 1, 1, 2 (a double knot at 1) on a cubic-by-linear surface.
    Flat f;
    f.mu = 2;
    f.mv = 1;
    f.nu = 3;
    f.nv = 1;
    f.U = {0, 0, 1, 1, 2, 2}; // n + 2m - 1 = 3 + 3 = 6
    f.V = {0, 1};
    // Control points are stored with the u index running fastest.
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i)
            f.P.insert(f.P.end(), {double(i), double(j), 0.1 * i * i});
    AG_SURFACE* srf = build(f);
    ASSERT_NE(srf, nullptr);
    struct Cell {
        double u, du;
        double lo, hi;
    };
    // On the knot u = 1 the sign of du chooses the cell: upwards gives [1, 2], downwards gives [0,
    // 1], and never the empty interval between the two equal knots. At the ends of the domain a
    // direction pointing outwards still yields the last real cell.
    const Cell cells[] = {{0.5, 1, 0, 1}, {1, 1, 1, 2}, {1, -1, 0, 1},
                          {1.5, 0, 1, 2}, {2, 1, 1, 2}, {0, -1, 0, 1}};
    for (const Cell& c : cells) {
        SCOPED_TRACE(testing::Message() << "u " << c.u << " du " << c.du);
        const double dir[2] = {c.du, 0};
        double cell[4];
        ag_srf_knot_cell(c.u, 0.5, dir, cell, srf);
        EXPECT_EQ(cell[0], c.lo);
        EXPECT_EQ(cell[2], c.hi);
        EXPECT_EQ(cell[1], 0);
        EXPECT_EQ(cell[3], 1);
    }
    // The tree's leaves are the two real bispans.
    AG_BSP_NODE* tree = nullptr;
    const double P[3] = {1.7, 0.3, 2};
    double uv[2], d = 0;
    ASSERT_EQ(ag_srf_closest_point_tree(srf, P, &d, &tree, 0, 0, uv), 1);
    // The surface counts three u intervals, one of them of zero length; the tree counts the two
    // that have an extent.
    EXPECT_EQ(tree->nu, 2);
    EXPECT_EQ(tree->nv, 1);
    EXPECT_NEAR(d, scReference(srf, P, nullptr), 1e-9);
    ag_bsp_tree_free(&tree);
    freeSrf(srf);
}

TEST(agSrfClosestPoint, LineSearchCases) {
    // The plane z = 0 over [0, 2] x [0, 1] with (u, v) = (x, y).
    AG_SURFACE* plane = agshapes::bilinear({0, 0, 0, 2, 0, 0, 0, 1, 0, 2, 1, 0}, 0, 0, 2, 0, 1);
    const double rect[4] = {0, 0, 2, 1};
    // A ray whose f falls up to the side: 2 at the side.
    {
        const double P[3] = {3, 0.5, 1};
        AG_SRF_DIST_EVAL rec{};
        // The line search expects the record to hold the evaluation at the start point already, so
        // this call has to come first.
        ASSERT_GE(ag_srf_dist_eval(0.5, 0.5, P, plane, &rec), 0);
        double u = 0.5, v = 0.5, dir[2] = {1, 0};
        // Along v = 0.5 the distance keeps falling until u = 3, but the rectangle ends at u = 2.
        // The search stops there, and rec is left describing the end point, as rec.S[0] shows.
        EXPECT_EQ(ag_srf_cp_line_search(&u, &v, dir, P, plane, rect, 0.25, &rec), 2);
        EXPECT_DOUBLE_EQ(u, 2);
        EXPECT_DOUBLE_EQ(v, 0.5);
        EXPECT_DOUBLE_EQ(rec.S[0], 2);
    }
    // A start on the side with a direction nearly along it: an axis ray.
    {
        const double P[3] = {1.5, 0, 0.2};
        AG_SRF_DIST_EVAL rec{}, two{};
        ASSERT_GE(ag_srf_dist_eval(0.2, 0, P, plane, &rec), 0);
        double dir[2] = {1, 1e-9};
        AG_SRF_CP_BRACKET br{0, 0, 0, 0, &rec, &two};
        // The start lies on the side v = 0, and the direction leans off it by only 1e-9. The call
        // rewrites dir in place to exactly (1, 0), so the caller must go on with the changed
        // direction.
        const int r = ag_srf_cp_bracket(0.2, 0, dir, P, plane, rect, 0.25, &br);
        EXPECT_GE(r, 0);
        EXPECT_EQ(dir[1], 0);
        EXPECT_EQ(dir[0], 1);
    }
    // A start within sqrt(eps) of the side it runs to: 2, no evaluation.
    {
        const double P[3] = {3, 0.5, 1};
        AG_SRF_DIST_EVAL rec{}, two{};
        ASSERT_GE(ag_srf_dist_eval(2 - 1e-9, 0.5, P, plane, &rec), 0);
        double dir[2] = {1, 0};
        AG_SRF_CP_BRACKET br{0, 0, 0, 0, &rec, &two};
        // Recording starts after the evaluation at the start point, so an empty list shows that
        // the bracket call itself evaluates nothing.
        ScEvalRecorder seen;
        EXPECT_EQ(ag_srf_cp_bracket(2 - 1e-9, 0.5, dir, P, plane, rect, 0.25, &br), 2);
        EXPECT_TRUE(seen.seen.empty());
        // The ray has 1e-9 left before the side, and both ends of the bracket are set to that
        // length. The tolerance of 1e-15 allows for rounding in 2 - 1e-9.
        EXPECT_NEAR(br.t_lo, 1e-9, 1e-15);
        EXPECT_EQ(br.t_lo, br.t_hi);
    }
    // A minimum inside: the cubic search lands on the foot.
    {
        const double P[3] = {1.3, 0.5, 1};
        AG_SRF_DIST_EVAL rec{};
        ASSERT_GE(ag_srf_dist_eval(0.1, 0.5, P, plane, &rec), 0);
        double u = 0.1, v = 0.5, dir[2] = {1, 0};
        // On this ray the squared distance is (u - 1.3)^2 + 1, so the minimum lies inside the
        // rectangle and the result is 1, not the 2 of a stop at the side.
        EXPECT_EQ(ag_srf_cp_line_search(&u, &v, dir, P, plane, rect, 0.3, &rec), 1);
        EXPECT_NEAR(u, 1.3, 1e-8);
    }
    // End slopes within sqrt(eps) of each other: the point moves to t_lo.
    {
        const double P[3] = {1.3, 0.5, 1};
        AG_SRF_DIST_EVAL lo{}, hi{};
        ASSERT_GE(ag_srf_dist_eval(1.3, 0.5, P, plane, &lo), 0);
        // Copying the record makes the slopes at both ends equal, so their difference is zero and
        // a cubic fit has nothing to work with.
        hi = lo;
        AG_SRF_CP_BRACKET br{0.2, 0.2 + 1e-12, 0, 0, &lo, &hi};
        double u = 1.1, v = 0.5;
        const double dir[2] = {1, 0};
        EXPECT_EQ(ag_srf_cp_cubic_search(dir, &u, &v, P, plane, &br), 1);
        // The start u = 1.1 plus t_lo = 0.2 along (1, 0) gives 1.3.
        EXPECT_DOUBLE_EQ(u, 1.3);
    }
    freeSrf(plane);
}
