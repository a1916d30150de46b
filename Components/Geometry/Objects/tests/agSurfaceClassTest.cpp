/*
 * Runs the surface object through its generic and surface-specific operations: checking,
 * comparing, printing, streaming, transforming, evaluating, splitting, point search and freeing. A
 * test starts from a flat description of degrees, knots and control points, lets buildSurface turn
 * it into a linked node grid, calls the operation and compares the outcome with a literal code, a
 * hand-worked value or the independent deBoor evaluation. Grids are addressed by column and row
 * from their lower left corner, not from node0. The relaxed-check switch and the ag_services table
 * outlive a single surface, so a test that changes one puts it back before it ends.
 */
#include "Components/Geometry/Objects/agSurfaceClass.h"

#include "Components/Geometry/Objects/tests/agObjectsTestSupport.h"
#include "Components/Geometry/Objects/tests/agSurfaceFakes.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>

namespace {

using agobjtest::FlatSurface;

// A 3-D bilinear patch on [0, 1] x [0, 1] with four distinct corners.
FlatSurface bilinear() {
    // A direction holds nu + 2 mu - 1 knots and nu + mu control points; degree 1 with one span
    // gives 1 + 2 - 1 = 2 of each. P lists points with u running fastest, so the last triple is
    // the corner at u = 1, v = 1, and its z of 1 bends the patch out of the plane.
    FlatSurface f;
    f.uk = {0, 1};
    f.vk = {0, 1};
    f.P = {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 1};
    return f;
}

// A biquadratic single patch, clamped, with a 3 x 3 net of distinct
// points lifted in z.
FlatSurface biquadratic() {
    FlatSurface f;
    f.mu = f.mv = 2;
    // End knots are repeated mu times, not mu + 1 times, so one span of degree 2 takes 1 + 4 - 1 =
    // 4 values.
    f.uk = {0, 0, 1, 1};
    f.vk = {0, 0, 1, 1};
    for (int j = 0; j < 3; ++j)
        for (int i = 0; i < 3; ++i) {
            f.P.push_back(i);
            f.P.push_back(j);
            // The product term twists the net and the second term tilts it; the point i = 2, j = 1
            // gets z = 0.2 + 0.1 = 0.3.
            f.P.push_back(0.1 * i * j + 0.05 * i);
        }
    return f;
}

// A bicubic surface of 3 x 2 spans with distinct smooth control points.
FlatSurface bicubic() {
    FlatSurface f;
    f.mu = f.mv = 3;
    f.nu = 3;
    f.nv = 2;
    // Three spans of degree 3 need 3 + 6 - 1 = 8 u knots and two spans need 2 + 6 - 1 = 7 v knots,
    // which goes with the 6 x 5 control points filled in below.
    f.uk = {0, 0, 0, 1, 2, 3, 3, 3};
    f.vk = {0, 0, 0, 1, 2, 2, 2};
    for (int j = 0; j < 5; ++j)
        for (int i = 0; i < 6; ++i) {
            f.P.push_back(i + 0.1 * j);
            f.P.push_back(j - 0.05 * i);
            f.P.push_back(std::sin(0.7 * i) * std::cos(0.5 * j));
        }
    return f;
}

// Walks back from node0 to the corner and counts links from there, so col and row also reach the
// nodes before node0. In the bicubic grid node0 is (2, 2) and noden is (5, 4). Nothing here tests
// for null on the way: node0 must be set and the position must lie inside the grid.
AG_SNODE* srfNodeAt(AG_SURFACE* s, int col, int row) {
    AG_SNODE* nd = s->node0;
    while (nd->uprev != nullptr)
        nd = nd->uprev;
    while (nd->vprev != nullptr)
        nd = nd->vprev;
    for (int i = 0; i < col; ++i)
        nd = nd->unext;
    for (int j = 0; j < row; ++j)
        nd = nd->vnext;
    return nd;
}

// Damages one fresh surface per row of the table and expects the code of exactly that fault. The
// damage is undone before the surface is freed, so that the grid handed to ag_free is whole again.
TEST(AgSurface, CheckTable) {
    struct Case {
        const char* name;
        FlatSurface (*make)();
        std::function<void(AG_SURFACE*)> damage;
        int expected;
    };
    // Static storage lets the lambda in the table use this surface without capturing it.
    static AG_SURFACE* other = agobjtest::buildSurface(bilinear());
    // The count cases rely on node0 sitting in column mu - 1: the biquadratic grid has one node to
    // its left, while mu = 3 asks for two (16) and mu = 1 for none (17). The order cases write 2.5
    // into a cell that the whole column or row shares, which puts it ahead of the following knot
    // 2.
    const Case cases[] = {
        {"bilinear patch", bilinear, [](AG_SURFACE*) {}, 0},
        {"node of another surface", bilinear, [](AG_SURFACE* s) { s->node = other->node0; }, 58},
        // Power form is refused before anything is walked.
        {"power form without node0", bilinear,
         [](AG_SURFACE* s) {
             // Both faults are set at once. A null node0 alone gives 2, as the next case shows, so
             // getting 54 proves that the type is looked at first.
             s->stype = 101;
             s->node0 = nullptr;
         },
         54},
        {"no node0", bilinear, [](AG_SURFACE* s) { s->node0 = nullptr; }, 2},
        {"no noden", bilinear, [](AG_SURFACE* s) { s->noden = nullptr; }, 3},
        {"dim", bilinear, [](AG_SURFACE* s) { s->dim = 0; }, 4},
        {"mu", bilinear, [](AG_SURFACE* s) { s->mu = 0; }, 5},
        {"nv", bilinear, [](AG_SURFACE* s) { s->nv = 0; }, 8},
        {"ratv", bilinear, [](AG_SURFACE* s) { s->ratv = 2; }, 10},
        {"formu", bilinear, [](AG_SURFACE* s) { s->formu = -1; }, 11},
        {"stype", bilinear, [](AG_SURFACE* s) { s->stype = 256; }, 13},
        {"polev", bilinear, [](AG_SURFACE* s) { s->polev = 4; }, 15},
        {"too few u nodes left", biquadratic, [](AG_SURFACE* s) { s->mu = 3; }, 16},
        {"too many u nodes left", biquadratic, [](AG_SURFACE* s) { s->mu = 1; }, 17},
        {"too few v nodes below", biquadratic, [](AG_SURFACE* s) { s->mv = 3; }, 18},
        {"empty u domain", bilinear, [](AG_SURFACE* s) { *s->noden->u = 0.0; }, 23},
        {"bottom node with vprev", biquadratic,
         [](AG_SURFACE* s) { srfNodeAt(s, 3, 0)->vprev = srfNodeAt(s, 3, 1); }, 24},
        {"u knot run longer than mu", bicubic,
         [](AG_SURFACE* s) { srfNodeAt(s, 3, 0)->u = srfNodeAt(s, 2, 0)->u; }, 29},
        {"u knots out of order", bicubic, [](AG_SURFACE* s) { *srfNodeAt(s, 3, 0)->u = 2.5; }, 30},
        {"v knots out of order", bicubic, [](AG_SURFACE* s) { *srfNodeAt(s, 0, 3)->v = 2.5; }, 40},
        {"missing control point", biquadratic,
         [](AG_SURFACE* s) {
             static double* keep;
             keep = s->noden->Pw;
             // The node copy taken before the damage still holds this pointer, so the restore
             // below brings the point back and it is freed with the grid.
             s->noden->Pw = nullptr;
             static_cast<void>(keep);
         },
         49},
        {"coincident side points", biquadratic,
         [](AG_SURFACE* s) { ag_v_copy(srfNodeAt(s, 1, 1)->Pw, srfNodeAt(s, 2, 1)->Pw, 3); }, 50},
        {"coincident interior points", biquadratic,
         [](AG_SURFACE* s) { ag_v_copy(srfNodeAt(s, 1, 2)->Pw, srfNodeAt(s, 2, 2)->Pw, 3); }, 51},
        {"Bezier type on two spans", bicubic, [](AG_SURFACE* s) { s->stype = 103; }, 52},
        {"C2 cubic type of degree 2", biquadratic, [](AG_SURFACE* s) { s->stype = 10; }, 53},
        {"point left of node0", biquadratic,
         [](AG_SURFACE* s) {
             // Column 0 lies left of node0, where nodes carry no point. The array is static and
             // must not be given to ag_free, which is one reason why the restore has to come
             // first.
             static double spare[3];
             srfNodeAt(s, 0, 2)->Pw = spare;
         },
         56},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FlatSurface f = c.make();
        AG_SURFACE* s = agobjtest::buildSurface(f);
        // A shallow copy is enough, because the damage changes fields of the record and the grid
        // behind it stays allocated.
        AG_SURFACE saved = *s;
        const double noden = *s->noden->u;
        std::vector<AG_SNODE> nodes;
        std::vector<AG_SNODE*> where;
        // The grid is recorded while its links are still whole; after the damage a walk could stop
        // early or start from a null node0. Entries of where and nodes correspond by index.
        for (AG_SNODE* row = srfNodeAt(s, 0, 0); row != nullptr; row = row->vnext)
            for (AG_SNODE* nd = row; nd != nullptr; nd = nd->unext) {
                where.push_back(nd);
                nodes.push_back(*nd);
            }
        // Knot values live in cells outside the nodes, so the node copies do not preserve them. A
        // shared cell is simply recorded once for each node that points to it.
        std::vector<double> values;
        for (AG_SNODE* nd : where)
            values.push_back(*nd->u);
        c.damage(s);
        EXPECT_EQ(ag_check(s), c.expected);
        int reported = 0;
        {
            // The block ends the capture before the expectation that follows, so a failure message
            // is not swallowed along with the report.
            agobjtest::StdoutCapture out;
            reported = ag_check_report(s, 0);
        }
        EXPECT_EQ(reported, c.expected == 0 ? 0 : 100);
        *s = saved;
        *s->noden->u = noden;
        // The node is put back before its value, because one case redirects the u pointer: writing
        // first would go through the wrong cell. The surface record was restored even earlier,
        // since noden itself may have been nulled.
        for (size_t i = 0; i < where.size(); ++i) {
            *where[i] = nodes[i];
            *where[i]->u = values[i];
        }
        ag_free(&s);
    }
}

// The same degree and knots are used with a folded, a flat and a two-dimensional net, so the
// differing results come from the geometry alone.
TEST(AgSurface, NotG1AcrossAFold) {
    // Degree 1 in u over two spans with a crease at u = 1.
    FlatSurface f;
    f.nu = 2;
    f.uk = {0, 1, 2};
    f.vk = {0, 1};
    // The first span runs along x and the second along z. With v along y the normals are (0, 0, 1)
    // and (-1, 0, 0), at right angles across u = 1.
    f.P = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1};
    AG_SURFACE* s = agobjtest::buildSurface(f);
    EXPECT_EQ(ag_check(s), 55);
    // Relaxed checks skip the side and continuity tests.
    ag_chk_srf_relax(1);
    EXPECT_EQ(ag_check(s), 0);
    // The switch takes no surface argument, so leaving it on would also relax the checks below and
    // those of later tests.
    ag_chk_srf_relax(0);
    // A plane without the crease is continuous.
    f.P = {0, 0, 0, 1, 0, 0, 2, 0, 0, 0, 1, 0, 1, 1, 0, 2, 1, 0};
    AG_SURFACE* flat = agobjtest::buildSurface(f);
    EXPECT_EQ(ag_check(flat), 0);
    // Normals belong to surfaces in space: a planar surface of two
    // coordinates has no continuity test.
    FlatSurface g = f;
    g.dim = 2;
    g.P = {0, 0, 1, 0, 2, 0, 0, 1, 1, 1, 2, 1};
    AG_SURFACE* plane = agobjtest::buildSurface(g);
    EXPECT_EQ(ag_check(plane), 0);
    ag_free(&s);
    ag_free(&flat);
    ag_free(&plane);
}

// The copy gets a box while the original has none, and they must still compare equal in both
// directions. Afterwards b is altered one field at a time, and the code names the first difference
// found.
TEST(AgSurface, CompareIgnoresTheBoxes) {
    AG_SURFACE* a = agobjtest::buildSurface(bicubic());
    auto* b = static_cast<AG_SURFACE*>(ag_copy(a));
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(a->box, nullptr);
    ag_box_of(b);
    EXPECT_EQ(ag_compare(a, b), 0);
    EXPECT_EQ(ag_compare(b, a), 0);
    struct Case {
        const char* name;
        std::function<void(AG_SURFACE*)> change;
        std::function<void(AG_SURFACE*)> undo;
        int expected;
    };
    // The changes are made to b alone. If the copy shared points or knots with a, both sides would
    // change together and no difference would show. Since b is reused for all cases, each change
    // comes with its undo.
    const Case cases[] = {
        {"stype", [](AG_SURFACE* s) { s->stype = 2; }, [](AG_SURFACE* s) { s->stype = 0; }, 503},
        {"polev", [](AG_SURFACE* s) { s->polev = 1; }, [](AG_SURFACE* s) { s->polev = 0; }, 513},
        {"control point", [](AG_SURFACE* s) { s->noden->Pw[2] += 1.0; },
         [](AG_SURFACE* s) { s->noden->Pw[2] -= 1.0; }, 518},
        {"v knot", [](AG_SURFACE* s) { *srfNodeAt(s, 0, 3)->v += 0.25; },
         [](AG_SURFACE* s) { *srfNodeAt(s, 0, 3)->v -= 0.25; }, 520},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.change(b);
        EXPECT_EQ(ag_compare(a, b), c.expected);
        c.undo(b);
    }
    // A newly created surface has no grid, which differs from a before points or knots can be
    // compared.
    AG_SURFACE* empty = static_cast<AG_SURFACE*>(ag_create(AG_SURFACE_ID));
    EXPECT_EQ(ag_compare(a, empty), 501);
    ag_free(&a);
    ag_free(&b);
    ag_free(&empty);
}

TEST(AgSurface, PrintKinds) {
    FlatSurface f = bilinear();
    // One pole flag is set and the other left at 0, so the header shows both a singular and a
    // nonsingular wording.
    f.poleu = 2;
    AG_SURFACE* s = agobjtest::buildSurface(f);
    const std::string header = "CLASS: AG_SURFACE\n"
                               "dimension: 3\n"
                               "u degree 1  u spans 1\n"
                               "v degree 1  v spans 1\n"
                               "->ratu  0  (not rational)\n"
                               "->ratv  0  (not rational)\n"
                               "surface type: 0 (nothing special)\n"
                               "->formu 0  (open)\n"
                               "->formv 0  (open)\n"
                               "->poleu 2  (umax edge singular)\n"
                               "->polev 0  (vmin and vmax edges nonsingular)\n";
    const std::string knots = "u knot vector (multiplicity) value\n(1) 0   (1) 1   \n"
                              "v knot vector (multiplicity) value\n(1) 0   (1) 1   \n";
    {
        agobjtest::PrintCapture capture;
        EXPECT_EQ(ag_print(s, 1), 0);
        EXPECT_EQ(capture.text(), header);
    }
    {
        agobjtest::PrintCapture capture;
        EXPECT_EQ(ag_print(s, 2), 0);
        EXPECT_EQ(capture.text(), header + knots);
    }
    {
        agobjtest::PrintCapture capture;
        EXPECT_EQ(ag_print(s, 3), 0);
        // Level 3 adds the net to the output of level 2. Rows are printed from the highest v down,
        // and each point is a column of its coordinates: (1, 1) in the upper row reads 1, 1, 1.
        EXPECT_EQ(capture.text(), header + knots +
                                      "\nControl points\n\n"
                                      "(  0,  1 )  (  1,  1 )  \n"
                                      "         0           1  \n"
                                      "         1           1  \n"
                                      "         0           1  \n\n"
                                      "(  0,  0 )  (  1,  0 )  \n"
                                      "         0           1  \n"
                                      "         0           0  \n"
                                      "         0           0  \n\n");
    }
    ag_free(&s);
}

// Writes a surface, reads it back and writes it again; equal bytes on the second writing show that
// the reader lost nothing the writer stores.
TEST(AgSurface, StreamRoundTripAndRefusals) {
    for (FlatSurface (*make)() : {bilinear, biquadratic, bicubic}) {
        FlatSurface f = make();
        f.ratu = f.ratv = 1;
        std::vector<double> P;
        for (size_t i = 0; i < f.P.size(); i += 3) {
            P.insert(P.end(), f.P.begin() + static_cast<long>(i),
                     f.P.begin() + static_cast<long>(i) + 3);
            // Coordinates are regrouped into quadruples with a weight at the end. The weights run
            // 1.00, 1.03, 1.06 and so on, so a weight attached to the wrong point would show up in
            // the comparison.
            P.push_back(1.0 + 0.01 * static_cast<double>(i));
        }
        f.P = P;
        AG_SURFACE* s = agobjtest::buildSurface(f);
        ag_box_of(s);
        const agobjtest::Bytes bytes = agobjtest::bytesOf(s);
        ASSERT_FALSE(bytes.empty());
        auto* back = static_cast<AG_SURFACE*>(agobjtest::readBytes(bytes));
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(ag_compare(s, back), 0);
        EXPECT_EQ(agobjtest::bytesOf(back), bytes);
        // Knots shared in the source are shared in the copy read back.
        EXPECT_EQ(ag_check(back), ag_check(s));
        ag_free(&back);
        // Forms that read refuses are not written.
        s->formu = -1;
        EXPECT_TRUE(agobjtest::bytesOf(s).empty());
        // The valid value is restored before the surface is freed.
        s->formu = 0;
        ag_free(&s);
    }
    // u multiplicities adding up to more than nu + 2 mu - 1 are refused.
    agobjtest::ByteWriter w;
    // After the class name come dim, three zeros, mu, mv, nu, nv and four more zeros. With all
    // degrees and spans 1, the u direction has room for 1 + 2 - 1 = 2 knots, but the pairs below
    // claim 1 + 2 = 3.
    w.name("AG_SURFACE").i32(3).i32(0).i32(0).i32(0).i32(1).i32(1).i32(1).i32(1);
    w.i32(0).i32(0).i32(0).i32(0);
    w.i32(1).f64(0).i32(2).f64(1);
    agobjtest::CountingAlloc alloc;
    EXPECT_EQ(agobjtest::readBytes(w.bytes), nullptr);
    EXPECT_EQ(alloc.live(), 0);
}

// Feeds the reader truncated, absurd and inconsistent streams. The source surface is freed before
// counting starts, so what is live at the end can come only from the refused reads.
TEST(AgSurface, BadStreamsLeakNothing) {
    AG_SURFACE* s = agobjtest::buildSurface(bicubic());
    ag_box_of(s);
    const agobjtest::Bytes bytes = agobjtest::bytesOf(s);
    ag_free(&s);
    agobjtest::CountingAlloc alloc;
    // Tries each proper prefix of a good stream, so the data ends once at every possible byte,
    // including the middle of a number.
    for (size_t n = 1; n < bytes.size(); ++n)
        EXPECT_EQ(agobjtest::readBytes(bytes, static_cast<long>(n)), nullptr) << n;
    // With this value 2 * mu no longer fits in an int, so such counts have to be turned down
    // before sizes are computed from them.
    const int huge = 0x7fffffff;
    const struct {
        const char* name;
        int dim, mu, nu;
    } cases[] = {{"huge dim", huge, 1, 1},
                 {"huge degree", 3, huge, 1},
                 {"huge spans", 3, 1, huge},
                 {"negative dim", -3, 1, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        agobjtest::ByteWriter w;
        w.name("AG_SURFACE").i32(c.dim).i32(0).i32(0).i32(0).i32(c.mu).i32(1).i32(c.nu).i32(1);
        w.i32(0).i32(0).i32(0).i32(0).i32(1).f64(0).i32(1).f64(1);
        EXPECT_EQ(agobjtest::readBytes(w.bytes), nullptr);
    }
    // Large counts that the knots satisfy but the stream does not: the
    // control points run out before any node is made.
    agobjtest::ByteWriter w;
    w.name("AG_SURFACE").i32(3).i32(0).i32(0).i32(0).i32(1000).i32(1000).i32(1).i32(1);
    w.i32(0).i32(0).i32(0).i32(0);
    // The knots add up as they should: 1000 + 1000 = 1 + 2 * 1000 - 1. The net would need 1001 *
    // 1001 points of three numbers, and just two numbers follow.
    w.i32(1000).f64(0).i32(1000).f64(1);
    w.i32(1000).f64(0).i32(1000).f64(1);
    w.f64(1).f64(2);
    EXPECT_EQ(agobjtest::readBytes(w.bytes), nullptr);
    // Without the node entry of the surface algorithms nothing is built.
    auto snodeNew = ag_services.snode_new;
    // The table is shared by the whole program, so the entry goes back right after the read.
    // EXPECT is used instead of ASSERT, which would leave the test on failure before reaching that
    // line.
    ag_services.snode_new = nullptr;
    EXPECT_EQ(agobjtest::readBytes(bytes), nullptr);
    ag_services.snode_new = snodeNew;
    EXPECT_EQ(alloc.live(), 0);
    EXPECT_EQ(alloc.sizeMismatches(), 0);
}

TEST(AgSurface, BoxesAndTransforms) {
    AG_SURFACE* s = agobjtest::buildSurface(biquadratic());
    double lo[3], hi[3];
    ASSERT_EQ(ag_box_get(s, lo, hi), 0);
    EXPECT_EQ(hi[0], 2.0);
    EXPECT_EQ(ag_box_reset(s), 0);
    EXPECT_FALSE(ag_box_valid(s->box));
    // This is the point in the middle of the net, moved from x = 1 to x = 5. Because the box was
    // reset first, the next request has to compute it anew and pick up the 5.
    s->noden->Pw[0] = 5.0;
    ASSERT_EQ(ag_box_get(s, lo, hi), 0);
    EXPECT_EQ(hi[0], 5.0);
    const double V[3] = {1, 2, 3};
    EXPECT_EQ(ag_translate(s, V), 0);
    // The box is read directly, without asking for it again, so the translation must have moved it
    // along: 5 + 1 = 6. The scaling below likewise doubles it to 12.
    EXPECT_EQ(s->box->max[0], 6.0);
    EXPECT_EQ(s->node0->Pw[1], 2.0);
    const double O[3] = {0, 0, 0};
    EXPECT_EQ(ag_scale(s, O, 2.0), 0);
    EXPECT_EQ(s->box->max[0], 12.0);
    const double N[3] = {0, 0, 1};
    EXPECT_EQ(ag_mirror(s, O, N), 0);
    // Unlike translation and scaling, mirroring leaves the box to be recomputed. The z of node0
    // went 0, 3, 6 and is now -6.
    EXPECT_FALSE(ag_box_valid(s->box));
    EXPECT_EQ(s->node0->Pw[2], -6.0);
    ag_free(&s);

    // Homogeneous control points move by their weight times the vector.
    FlatSurface f = bilinear();
    f.ratu = f.ratv = -1;
    // The value -1 marks points stored already multiplied by their weight, four numbers each. The
    // second is (2, 0, 0) with weight 2, that is, the place (1, 0, 0).
    f.P = {0, 0, 0, 1, 2, 0, 0, 2, 0, 1, 0, 1, 1, 1, 1, 1};
    AG_SURFACE* h = agobjtest::buildSurface(f);
    const double W[3] = {1, 0, 0};
    EXPECT_EQ(ag_translate(h, W), 0);
    // The stored x becomes 2 + 2 * 1 = 4, which divided by the weight 2 is the place x = 2, one
    // unit further on.
    EXPECT_EQ(srfNodeAt(h, 1, 0)->Pw[0], 4.0);
    EXPECT_EQ(h->node0->Pw[0], 1.0);
    ag_free(&h);
}

TEST(AgSurface, ProjectiveMatrixMakesTheSurfaceRational) {
    AG_SURFACE* s = agobjtest::buildSurface(bilinear());
    // The last row produces the weight: the corner (1, 0, 0) gets 1 * 1 + 1 = 2, so its x ends up
    // as 1 / 2 = 0.5.
    double m[4][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 1}};
    double* rows[4] = {m[0], m[1], m[2], m[3]};
    ASSERT_EQ(ag_transform(s, rows), 0);
    EXPECT_EQ(s->ratu, 1);
    double P[3];
    ASSERT_GE(ag_srf_eval_point(1.0, 0.0, s, P), 0);
    EXPECT_NEAR(P[0], 0.5, 1e-12);
    // The row pointers refer to m, so the change is seen through rows. With the last row all zero,
    // each point would get weight 0, and the transform is refused.
    m[3][0] = 0.0;
    m[3][3] = 0.0;
    AG_SURFACE* t = agobjtest::buildSurface(bilinear());
    EXPECT_EQ(ag_transform(t, rows), -1);
    ag_free(&s);
    ag_free(&t);
}

TEST(AgSurface, EvaluationByQuadrantAtAnInteriorKnot) {
    // Degree 1 in u over [0, 2] with the kink at u = 1.
    FlatSurface f;
    f.nu = 2;
    f.uk = {0, 1, 2};
    f.vk = {0, 1};
    f.P = {0, 0, 0, 1, 0, 0, 1, 0, 1, 0, 1, 0, 1, 1, 0, 1, 1, 1};
    AG_SURFACE* s = agobjtest::buildSurface(f);
    double S[3], Su[3], Sv[3];
    double* out[3] = {S, Su, Sv};
    struct Case {
        int quadrant;
        double expectedSu[3];
    };
    // Quadrants 1 and 4 take the span to the right of the knot, where the surface runs along z; 2
    // and 3 take the left one, where it runs along x. The position is the same from either side.
    for (Case c :
         {Case{1, {0, 0, 1}}, Case{4, {0, 0, 1}}, Case{2, {1, 0, 0}}, Case{3, {1, 0, 0}}}) {
        SCOPED_TRACE(c.quadrant);
        EXPECT_EQ(ag_srf_eval_any(1.0, 0.5, s, c.quadrant, 1, out), 1);
        for (int k = 0; k < 3; ++k)
            EXPECT_NEAR(Su[k], c.expectedSu[k], 1e-12);
        EXPECT_NEAR(S[0], 1.0, 1e-12);
    }
    // The return value tells the two situations apart: 1 on the interior knot, 0 inside a span.
    EXPECT_EQ(ag_srf_eval_any(0.5, 0.5, s, 1, 1, out), 0);
    ag_free(&s);

    // A bicubic agrees with the plain de Boor everywhere, with second
    // partials in the caller's order.
    FlatSurface b = bicubic();
    AG_SURFACE* c = agobjtest::buildSurface(b);
    double D[6][3];
    double* d2[6] = {D[0], D[1], D[2], D[3], D[4], D[5]};
    // The parameters include both domain ends and interior knots. At a knot, quadrant 1 and the
    // reference both use the span that starts there, and at the upper end both fall back to the
    // last span.
    for (double u : {0.0, 0.3, 1.0, 2.7, 3.0})
        for (double v : {0.0, 0.6, 1.0, 2.0}) {
            SCOPED_TRACE(u * 10 + v);
            ASSERT_GE(ag_srf_eval_any(u, v, c, 1, 2, d2), 0);
            const auto ref = agobjtest::deBoor(b, u, v, 2);
            for (int e = 0; e < 6; ++e)
                for (int k = 0; k < 3; ++k)
                    EXPECT_NEAR(D[e][k], ref[e][k], 1e-12) << "entry " << e;
        }
    ag_free(&c);
}

TEST(AgSurface, SpansAndKnotsWithADoubleKnot) {
    FlatSurface f = bicubic();
    // The repeated 1 leaves nu at 3 but makes one span empty, so two real spans remain: [0, 1] and
    // [1, 3].
    f.uk = {0, 0, 0, 1, 1, 3, 3, 3};
    AG_SURFACE* s = agobjtest::buildSurface(f);
    int nu = 0, nv = 0;
    EXPECT_EQ(ag_srf_num_spans(s, &nu, &nv), 0);
    EXPECT_EQ(nu, 2);
    EXPECT_EQ(nv, 2);
    // The -1 entries are markers: u[3] must keep its value, which shows that nothing is written
    // past the three distinct knots.
    double u[4] = {-1, -1, -1, -1}, v[4];
    EXPECT_EQ(ag_srf_knots(s, u, v), 0);
    EXPECT_EQ(u[0], 0.0);
    EXPECT_EQ(u[1], 1.0);
    EXPECT_EQ(u[2], 3.0);
    EXPECT_EQ(u[3], -1.0);
    EXPECT_EQ(v[2], 2.0);
    double dom[4];
    EXPECT_EQ(ag_domain(s, dom), 0);
    EXPECT_EQ(dom[2], 3.0);
    EXPECT_EQ(dom[3], 2.0);
    ag_free(&s);
}

// Splits in u and then in v, and samples both pieces against an untouched twin, because A itself
// is cut down by the split.
TEST(AgSurface, SplitPiecesMatchTheSource) {
    for (int direction : {1, 2}) {
        SCOPED_TRACE(direction);
        FlatSurface f = bicubic();
        AG_SURFACE* source = agobjtest::buildSurface(f);
        AG_SURFACE* A = agobjtest::buildSurface(f);
        AG_SURFACE* B = nullptr;
        // The value lies strictly between the knots 1 and 2, which exist in both directions, so
        // new knots have to be inserted.
        const double t = 1.3;
        ASSERT_EQ(ag_srf_split_at(t, direction, &A, &B), 0);
        ASSERT_NE(A, nullptr);
        ASSERT_NE(B, nullptr);
        EXPECT_EQ(ag_check(A), 0);
        EXPECT_EQ(ag_check(B), 0);
        double da[4], db[4];
        ag_domain(A, da);
        ag_domain(B, db);
        // A domain is laid out as u min, v min, u max, v max. For direction 1 this compares entry
        // 2 of A and entry 0 of B, for direction 2 entries 3 and 1.
        EXPECT_EQ(da[direction + 1], t);
        EXPECT_EQ(db[direction - 1], t);
        // Steps of 0.125 are exact in binary, so the loop does reach 1.0 and the shared edge is
        // sampled from both pieces.
        for (double s = 0.0; s <= 1.0; s += 0.125)
            for (double r = 0.0; r <= 1.0; r += 0.125) {
                for (AG_SURFACE* piece : {A, B}) {
                    double dom[4], P[3], Q[3];
                    ag_domain(piece, dom);
                    const double u = dom[0] + s * (dom[2] - dom[0]);
                    const double v = dom[1] + r * (dom[3] - dom[1]);
                    ASSERT_GE(ag_srf_eval_point(u, v, piece, P), 0);
                    ASSERT_GE(ag_srf_eval_point(u, v, source, Q), 0);
                    EXPECT_LE(ag_v_dist(P, Q, 3), 1e-10);
                }
            }
        ag_free(&A);
        ag_free(&B);
        ag_free(&source);
    }
    // At the start everything goes to B; at the end B stays empty.
    AG_SURFACE* A = agobjtest::buildSurface(bicubic());
    AG_SURFACE* keep = A;
    AG_SURFACE* B = nullptr;
    // A value this close to the start counts as the start itself: no sliver is cut off, and the
    // very same object moves over to B.
    EXPECT_EQ(ag_srf_split_at(5e-11, 1, &A, &B), 0);
    EXPECT_EQ(A, nullptr);
    EXPECT_EQ(B, keep);
    A = B;
    EXPECT_EQ(ag_srf_split_at(2.0, 2, &A, &B), 0);
    EXPECT_EQ(A, keep);
    EXPECT_EQ(B, nullptr);
    EXPECT_EQ(ag_srf_split_at(1.0, 3, &A, &B), -1);
    EXPECT_EQ(ag_srf_split_at(1.0, 1, nullptr, &B), -2);
    void* point = agobjtest::point({1.0});
    // The cast passes an object of another class on purpose. The refusals leave A in place, and it
    // is freed below.
    EXPECT_EQ(ag_srf_split_at(1.0, 1, reinterpret_cast<AG_SURFACE**>(&point), &B), -3);
    ag_free(&point);
    ag_free(&A);
}

TEST(AgSurface, KnotSplinesCarryTheKnotVector) {
    FlatSurface f = bicubic();
    f.uk = {0, 0, 0, 1, 1, 3, 3, 3};
    AG_SURFACE* s = agobjtest::buildSurface(f);
    AG_SPLINE* bs = ag_srf_u_knot_spline(s, 0);
    ASSERT_NE(bs, nullptr);
    EXPECT_EQ(bs->dim, 3);
    EXPECT_EQ(bs->m, 3);
    EXPECT_EQ(bs->n, 3);
    std::vector<double> knots;
    std::vector<double*> cells;
    for (AG_CNODE* nd = ag_spline_first_node(bs); nd != nullptr; nd = nd->next) {
        knots.push_back(*nd->t);
        cells.push_back(nd->t);
    }
    EXPECT_EQ(knots, f.uk);
    // Indices 3 and 4 are the double knot 1. The spline must share one cell between equal knots,
    // as the surface does, while the differing neighbours 0 and 1 keep separate cells.
    EXPECT_EQ(cells[3], cells[4]);
    EXPECT_NE(cells[2], cells[3]);
    AG_SPLINE* vs = ag_srf_v_knot_spline(s, 1);
    ASSERT_NE(vs, nullptr);
    EXPECT_EQ(vs->dim, 1);
    // The second argument picks the dimension of the spline: 0 takes over that of the surface, 1
    // is used as given, and a negative value is refused.
    EXPECT_EQ(ag_srf_v_knot_spline(s, -1), nullptr);
    ag_free(&bs);
    ag_free(&vs);
    ag_free(&s);
}

TEST(AgSurface, PointOnFindsTheParameters) {
    FlatSurface f = bicubic();
    AG_SURFACE* s = agobjtest::buildSurface(f);
    // The target comes from the reference evaluation at known parameters, so the search is not
    // tested against the evaluator it relies on.
    const auto on = agobjtest::deBoor(f, 2.25, 0.75, 0)[0];
    double uv[2] = {};
    EXPECT_EQ(ag_point_on(s, on.data(), 1e-8, uv), 1);
    EXPECT_NEAR(uv[0], 2.25, 1e-6);
    EXPECT_NEAR(uv[1], 0.75, 1e-6);
    const double far[3] = {50, 50, 50};
    EXPECT_EQ(ag_point_on(s, far, 1e-8, uv), 0);
    ag_free(&s);
}

} // namespace

TEST(AgSurface, FreeGivesBackEveryPieceOfWholeAndDamagedGrids) {
    // A grid whose links are exactly its counts' grid is freed by rows; any
    // other by a walk over every link. Both give back every node, point and
    // knot record once.
    const struct {
        const char* name;
        FlatSurface (*make)();
        std::function<void(AG_SURFACE*)> change;
    } cases[] = {
        {"bilinear", bilinear, [](AG_SURFACE*) {}},
        {"biquadratic", biquadratic, [](AG_SURFACE*) {}},
        {"bicubic", bicubic, [](AG_SURFACE*) {}},
        {"current node inside", bicubic, [](AG_SURFACE* s) { s->node = srfNodeAt(s, 3, 2); }},
        {"no current node", bicubic, [](AG_SURFACE* s) { s->node = nullptr; }},
        {"a link cut", bicubic, [](AG_SURFACE* s) { srfNodeAt(s, 2, 2)->uprev = nullptr; }},
        {"a border link cut", biquadratic,
         [](AG_SURFACE* s) { srfNodeAt(s, 0, 1)->vprev = nullptr; }},
    };
    // Both cut cases remove a back link near node0. In the biquadratic grid (0, 1) loses its way
    // down, so walking left and then down from node0 ends there and misses the corner, which is
    // still reachable through (1, 0).
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        agobjtest::CountingAlloc alloc;
        AG_SURFACE* s = agobjtest::buildSurface(c.make());
        ASSERT_NE(s, nullptr);
        c.change(s);
        // Confirms that the counter sees the allocations of the build; without this, the zero
        // after freeing would prove little.
        EXPECT_GT(alloc.live(), 0);
        ag_free(&s);
        EXPECT_EQ(alloc.live(), 0);
        EXPECT_EQ(alloc.sizeMismatches(), 0);
    }
}
