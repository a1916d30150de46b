#include "Components/Geometry/Projection/agFfxClassify.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Projection/tests/agCcxTestSupport.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

using agccxtest::segmentCurve;

namespace {

// Face A with one trimming edge p along +x through (1, 0, 0) (t = 0.5 on
// the segment (0, 0, 0)-(2, 0, 0)), face B with an optional trimming edge
// of its own; no twins unless a test adds one. The classifiers read the
// surfaces only for the curvature tests, so faces without surfaces do
// where those are not reached.
struct Scene {
    agccxtest::Curve edgeA = segmentCurve({0, 0, 0}, {2, 0, 0}, 3);
    agccxtest::Curve edgeB;
    AG_FACE faceA{};
    AG_FACE faceB{};
    AG_BOUNDARY loopA{};
    AG_BOUNDARY loopB{};
    AG_TEDGE p{};
    AG_TEDGE b{};
    AG_EDGE_POINT E{};
    AG_EDGE_PARTNER F{};

    Scene(int before, int after) {
        loopA.owner = &faceA;
        loopB.owner = &faceB;
        p.owner = &loopA;
        p.edge = edgeA.get();
        b.owner = &loopB;
        E.t = 0.5;
        E.P[0] = 1.0;
        E.partners = &F;
        F.next = F.prev = &F;
        F.face = &faceB;
        F.code0 = before;
        F.code1 = after;
    }
    // B's trimming edge through the point, running from -x to +x (dir 1)
    // or the other way (-1).
    void bEdge(int dir) {
        edgeB = segmentCurve({1.0 - dir, 0, 0}, {1.0 + dir, 0, 0}, 3);
        b.edge = edgeB.get();
        F.te = &b;
        F.t = 0.5;
    }
    int classify(const double* nB, AG_FFX_EDGE_CLASS* R1, AG_FFX_EDGE_CLASS* R2,
                 int* status) {
        const double nA[3] = {0, 0, 1};
        return ag_ffx_classify_edge_point(0, &p, &E, &p, &E, nA, nB, R1, R2, status);
    }
};

bool same(const AG_FFX_EDGE_CLASS& r, int flag, int onEdge, int along) {
    return r.flag == flag && r.onEdge == onEdge && r.along == along;
}

} // namespace

// Interior points: the region codes before and after the point with the
// direction the intersection takes there decide which crossing is made.
TEST(agFfxClassify, InteriorPointFollowsTheRegionCodes) {
    struct Row {
        int before, after, revedge;
        double nB[3];
        int r1[3], r2[3];
    };
    const Row rows[] = {
        // A transversal crossing, B's side before, the other after: an edge
        // starts here, recorded on A's edge.
        {1, -1, 0, {1, 0, 0}, {0, 0, 0}, {1, 1, 0}},
        {-1, 1, 0, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}},
        // The same edge run the other way reads the codes the other way.
        {1, -1, 1, {1, 0, 0}, {1, 1, 0}, {0, 0, 0}},
        // Behind B on both sides, the intersection leaving along the edge
        // (E . d > 0): both crossings, neither on the edge; not when it
        // arrives.
        {-1, -1, 0, {0, 1, 0}, {1, 0, 0}, {1, 0, 0}},
        {-1, -1, 0, {0, -1, 0}, {0, 0, 0}, {0, 0, 0}},
        // In front on both sides, E . d < 0: both, on the edge.
        {1, 1, 0, {0, -1, 0}, {1, 1, 0}, {1, 1, 0}},
        {2, 1, 0, {0, 1, 0}, {0, 0, 0}, {0, 0, 0}},
    };
    for (const Row& r : rows) {
        Scene s(r.before, r.after);
        s.p.revedge = r.revedge;
        AG_FFX_EDGE_CLASS R1{}, R2{};
        int status = 0;
        EXPECT_EQ(s.classify(r.nB, &R1, &R2, &status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(same(R1, r.r1[0], r.r1[1], r.r1[2]))
            << r.before << "/" << r.after << " R1 " << R1.flag << R1.onEdge << R1.along;
        EXPECT_TRUE(same(R2, r.r2[0], r.r2[1], r.r2[2]))
            << r.before << "/" << r.after << " R2 " << R2.flag << R2.onEdge << R2.along;
    }
}

// Past the point the boundary runs along B's trimming edge: when that edge
// runs against A's, the crossing made there runs against the edge (along
// -1); with it, no such crossing.
TEST(agFfxClassify, RunningAlongBsEdgeAgainstItGivesAlongMinusOne) {
    const double nB[3] = {0, -1, 0}; // d = -x, so F . d < 0
    for (int dir : {-1, 1}) {
        Scene s(1, 4);
        s.bEdge(dir);
        AG_FFX_EDGE_CLASS R1{}, R2{};
        int status = 0;
        EXPECT_EQ(s.classify(nB, &R1, &R2, &status), 0);
        EXPECT_EQ(status, 0);
        EXPECT_TRUE(same(R2, 1, 1, 0));
        if (dir == -1)
            EXPECT_TRUE(same(R1, 1, 1, -1)) << R1.flag << R1.onEdge << R1.along;
        else
            EXPECT_TRUE(same(R1, 0, 0, 0));
    }
}

// Every early answer leaves both results cleared, so a caller reading them
// never takes what an earlier point left there: B's edge without a curve
// (no status), parallel normals and an edge without a curve (each with a
// status).
TEST(agFfxClassify, EarlyAnswersLeaveTheResultsCleared) {
    enum Case { NoBCurve, Parallel, NoCurve };
    for (Case c : {NoBCurve, Parallel, NoCurve}) {
        Scene s(1, 4);
        s.F.te = &s.b; // B's edge has no curve
        double nB[3] = {0, -1, 0};
        if (c == Parallel)
            nB[1] = 0, nB[2] = 1;
        if (c == NoCurve)
            s.p.edge = nullptr;
        AG_FFX_EDGE_CLASS R1{1, 1, -1}, R2{1, 1, 1};
        int status = 0;
        EXPECT_EQ(s.classify(nB, &R1, &R2, &status), 1) << c;
        EXPECT_EQ(status, c == NoBCurve ? 0 : 6866) << c;
        EXPECT_TRUE(same(R1, 0, 0, 0)) << c;
        EXPECT_TRUE(same(R2, 0, 0, 0)) << c;
    }
}

TEST(agFfxClassify, EdgeTurnOrderAndTangentsOutOfThePlane) {
    const double z[3] = {0, 0, 1};
    auto px = segmentCurve({-1, 0, 0}, {0, 0, 0}, 3); // arrives along +x
    auto qy = segmentCurve({0, 0, 0}, {0, 1, 0}, 3);  // leaves along +y
    auto qx = segmentCurve({0, 0, 0}, {1, 0, 0}, 3);
    auto up = segmentCurve({0, 0, 0}, {1, 0, 0.1}, 3);
    double t1[3], t2[3];
    int code = -1;
    EXPECT_EQ(ag_tedges_turn_order(z, 0, 1.0, px.get(), 0, 0.0, qy.get(), t1, t2, &code), 1);
    EXPECT_EQ(code, 0);
    EXPECT_DOUBLE_EQ(t1[0], 1.0);
    EXPECT_DOUBLE_EQ(t2[1], 1.0);
    EXPECT_EQ(ag_tedges_turn_order(z, 0, 1.0, px.get(), 1, 0.0, qy.get(), t1, t2, &code), -1);
    EXPECT_EQ(ag_tedges_turn_order(z, 0, 1.0, px.get(), 0, 0.0, qx.get(), t1, t2, &code), 0);
    // The same curve at the same parameter: one tangent, order 0.
    EXPECT_EQ(ag_tedges_turn_order(z, 0, 0.5, qy.get(), 0, 0.5, qy.get(), t1, t2, &code), 0);
    EXPECT_EQ(ag_tedges_turn_order(z, 0, 0.0, up.get(), 0, 0.0, qy.get(), t1, t2, &code), 99);
    EXPECT_EQ(code, 3);
    EXPECT_EQ(ag_tedges_turn_order(z, 0, 1.0, px.get(), 0, 0.0, up.get(), t1, t2, &code), 99);
    EXPECT_EQ(code, 4);
    EXPECT_EQ(ag_tedges_turn_order(z, 0, 0.0, nullptr, 0, 0.0, qy.get(), t1, t2, &code), 99);
    EXPECT_EQ(code, 1);
}

TEST(agFfxClassify, BoundaryEdgeDirectionSigns) {
    Scene s(4, 4);
    const double t[3] = {1, 0, 0};
    const double perp[3] = {0, 1, 0};
    EXPECT_EQ(ag_bedge_dir_sign(&s.F, &s.faceB, t), 2); // no edge yet
    s.bEdge(1);
    EXPECT_EQ(ag_bedge_dir_sign(&s.F, &s.faceB, t), 1);
    EXPECT_EQ(ag_bedge_dir_sign(&s.F, &s.faceA, t), 3);
    EXPECT_EQ(ag_bedge_dir_sign(&s.F, &s.faceB, perp), 5);
    s.b.revedge = 1;
    EXPECT_EQ(ag_bedge_dir_sign(&s.F, &s.faceB, t), -1);
    s.faceB.flipnorm = 1;
    EXPECT_EQ(ag_bedge_dir_sign(&s.F, &s.faceB, t), 1);
    int status = 0;
    EXPECT_EQ(ag_bedge_dir_sign_at(t, 0.5, &s.b, &status), 1);
    s.b.revedge = 0;
    EXPECT_EQ(ag_bedge_dir_sign_at(t, 0.5, &s.b, &status), -1);
    EXPECT_EQ(status, 0);
    AG_TEDGE loose{};
    loose.edge = s.edgeB.get();
    EXPECT_EQ(ag_bedge_dir_sign_at(t, 0.5, &loose, &status), 0);
    EXPECT_EQ(status, 6858);
}

// A vertex crossed along one direction: a code 0 on the arriving side
// counts as "no information" (3), so the arriving edge's crossing is made
// along it; the leaving side behind B gives the second crossing.
TEST(agFfxClassify, VertexReadsCodeZeroAsNoInformation) {
    Scene s(0, -1);
    const double nA[3] = {0, 0, 1}, nB[3] = {0, 1, 0};
    const double d[3] = {1, 0, 0};
    AG_FFX_VERTEX_CLASS R1{}, R2{};
    int status = 0;
    ag_ffx_classify_vertex(0, &s.p, &s.E, &s.p, &s.E, d, -2, 2, nA, nB, nullptr, nullptr, &R1,
                           &R2, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(R1.sign[0], 1);
    EXPECT_EQ(R1.onEdge[0], 1);
    EXPECT_EQ(R1.along[0], 1);
    EXPECT_EQ(R2.sign[0], 1);
    EXPECT_EQ(R2.onEdge[0], 1);
    EXPECT_EQ(R2.along[0], 0);
    // Without a crossing sign pair (K = 0) nothing is made for codes 0/-1.
    ag_ffx_classify_vertex(0, &s.p, &s.E, &s.p, &s.E, d, 2, 2, nA, nB, nullptr, nullptr, &R1, &R2,
                           &status);
    EXPECT_EQ(R1.sign[0], 0);
    EXPECT_EQ(R2.sign[0], 0);
    // A code outside the table is a failure with cleared results.
    s.F.code1 = 7;
    R1.sign[0] = 5;
    ag_ffx_classify_vertex(0, &s.p, &s.E, &s.p, &s.E, d, -2, 2, nA, nB, nullptr, nullptr, &R1,
                           &R2, &status);
    EXPECT_EQ(status, 6869);
    EXPECT_EQ(R1.sign[0], 0);
}

// Two branch directions d1, d2 at a vertex behind B on both sides: the
// leaving edge's place against the wedge of the branches and the turn from
// the arriving edge decide between no crossing, one pair and two pairs.
TEST(agFfxClassify, TwoBranchVertexBehindB) {
    const double s2 = std::sqrt(0.5);
    const double nA[3] = {0, 0, 1}, nB[3] = {1, 0, 0};
    const double d1[3] = {s2, -s2, 0}, d2[3] = {-s2, -s2, 0};
    struct Row {
        agccxtest::V3 leaveTo;
        int r1[2], r2[2];
    };
    // P = +x gives O = 1 ((nA x P) . d1 < 0) and L = -1; K = d1, N = -d2.
    const Row rows[] = {
        {{0, 1, 0}, {0, 0}, {0, 0}},   // turning left, outside the wedge
        {{0, -1, 0}, {1, -1}, {-1, 1}}, // turning right, outside: both pairs
        {{1, 0, 0}, {1, 0}, {-1, 0}},   // straight on: one pair
    };
    for (const Row& r : rows) {
        Scene s(-1, -1);
        auto arrive = segmentCurve({-1, 0, 0}, {0, 0, 0}, 3);
        auto leave = segmentCurve({0, 0, 0}, r.leaveTo, 3);
        AG_TEDGE q{};
        q.owner = &s.loopA;
        q.edge = leave.get();
        s.p.edge = arrive.get();
        AG_EDGE_POINT Ep = s.E, Eq = s.E;
        Ep.t = 1.0;
        Eq.t = 0.0;
        AG_FFX_VERTEX_CLASS R1{}, R2{};
        int status = 0;
        ag_ffx_classify_vertex2(0, &s.p, &Ep, &q, &Eq, d1, d2, nA, nB, nullptr, nullptr, &R1,
                                &R2, &status);
        EXPECT_EQ(status, 0);
        EXPECT_EQ(R1.sign[0], r.r1[0]) << r.leaveTo[1];
        EXPECT_EQ(R1.sign[1], r.r1[1]) << r.leaveTo[1];
        EXPECT_EQ(R2.sign[0], r.r2[0]) << r.leaveTo[1];
        EXPECT_EQ(R2.sign[1], r.r2[1]) << r.leaveTo[1];
        EXPECT_EQ(R1.onEdge[0] + R1.onEdge[1] + R2.onEdge[0] + R2.onEdge[1], 0);
    }
}

// The curvature side test between planes is decided by the first-order
// test alone: the face across the edge on one side of B or the other.
TEST(agFfxClassify, TangentSideOfPlanesByFirstOrder) {
    auto quad = [](std::initializer_list<agccxtest::V3> c) {
        agalgtest::Flat f;
        f.mu = f.mv = 1;
        f.U = {0, 1};
        f.V = {0, 1};
        for (const auto& p : c)
            f.P.insert(f.P.end(), p.begin(), p.end());
        return agalgtest::build(f);
    };
    // Face T: the half plane y <= 0 tilted up or down about the x axis.
    AG_SURFACE* up = quad({{0, 0, 0}, {2, 0, 0}, {0, -1, 0.5}, {2, -1, 0.5}});
    AG_SURFACE* down = quad({{0, 0, 0}, {2, 0, 0}, {0, -1, -0.5}, {2, -1, -0.5}});
    AG_FACE faceT{}, faceA{}, faceB{};
    const double t[3] = {1, 0, 0}, nB[3] = {0, 0, 1};
    const double uv[2] = {0.5, 0.0};
    int status = 0;
    EXPECT_EQ(ag_ffx_tangent_side2(0, t, nB, &faceB, &faceA, nullptr, uv, uv, uv, &status), 1);
    faceT.srf = up;
    const int a = ag_ffx_tangent_side2(0, t, nB, &faceB, &faceA, &faceT, uv, uv, uv, &status);
    faceT.srf = down;
    const int b = ag_ffx_tangent_side2(0, t, nB, &faceB, &faceA, &faceT, uv, uv, uv, &status);
    EXPECT_EQ(status, 0);
    EXPECT_NE(a, b);
    agalgtest::freeSrf(up);
    agalgtest::freeSrf(down);
}
