/*
 * Checks the text that the surface intersection dump routines print, character for character. Each
 * test fills records on the stack, joins them into the circular rings the dumps walk, calls a dump
 * and compares what was printed with a literal. Printing is diverted through a print hook into one
 * shared string, which the capture object clears, hands out and finally detaches. Records start
 * zeroed, so a field that a test does not set shows as 0 or as absent in the expected text. Output
 * gathers until it is taken, so a comparison covers everything printed since the previous take.
 */
#include "Components/Geometry/SurfaceIntersection/agSsxDump.h"
#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Kernel/agStream.h"
#include "Components/Geometry/SurfaceIntersection/agBispanNode.h"
#include "Components/Geometry/SurfaceIntersection/agVeData.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace {

// Lives at namespace scope because the hook is a plain function that receives only the text and so
// has nowhere else to find its target.
std::string ssxDumpTestText;

// Appends rather than assigns, so the result is the same whether a dump prints a record in one
// call or in many small pieces.
void ssxDumpTestSink(const char* text) {
    ssxDumpTestText += text;
}

// Captures what the dumps print while it lives.
class SsxDumpTestCapture {
public:
    // The previous hook is saved while the sink is installed, then leftovers from an earlier test
    // are dropped. Two captures alive at once would share the same string.
    SsxDumpTestCapture() : old_(ag_set_print_hook(ssxDumpTestSink)) { ssxDumpTestText.clear(); }
    // Runs on every way out of a test, including the early return of a failed ASSERT, so later
    // tests do not inherit the sink.
    ~SsxDumpTestCapture() { ag_set_print_hook(old_); }
    // A copy would put the old hook back twice, the first time while the other object is still
    // capturing.
    SsxDumpTestCapture(const SsxDumpTestCapture&) = delete;
    SsxDumpTestCapture& operator=(const SsxDumpTestCapture&) = delete;
    // Swapping with an empty string both returns the text and resets the buffer, so consecutive
    // dumps in one test can be compared separately.
    std::string take() {
        std::string s;
        s.swap(ssxDumpTestText);
        return s;
    }

private:
    AG_PRINT_HOOK old_;
};

// Makes a ring of one: the record is its own neighbour in both directions, so a walk that ends on
// returning to its first record visits it once.
template <class T> void ssxDumpTestLone(T* r) {
    r->next = r->prev = r;
}

// Makes a ring of two, where next and prev of each record both lead to the other. Which one counts
// as first depends only on the pointer the owner holds.
template <class T> void ssxDumpTestLink(T* a, T* b) {
    a->next = a->prev = b;
    b->next = b->prev = a;
}

// Only its address matters: it makes side A of a test point count as present. Side B keeps a null
// patch, which is why the expected text stops after the span B heading.
AG_SNODE ssxDumpTestNode{};

// A point on the side A bispan only.
AG_SSX_POINT ssxDumpTestPoint(int V_id, int s_e_i) {
    AG_SSX_POINT p{};
    ssxDumpTestLone(&p);
    p.V_id = V_id;
    p.s_e_i = s_e_i;
    p.V[0] = 1;
    p.V[1] = 2;
    p.V[2] = 3;
    p.dV[1] = 1;
    p.sideA.patch = &ssxDumpTestNode;
    p.sideA.pV[0] = 0.5;
    p.sideA.pV[1] = 0.25;
    p.sideA.dpV[0] = 1;
    p.sideA.lhs = 1;
    p.sideA.rhs = -1;
    return p;
}

// Expected text for a point built by ssxDumpTestPoint. Only the label, V_id and s_e_i vary; the
// other numbers repeat the constants set there, so both functions must be changed together.
std::string ssxDumpTestPointText(const char* label, int V_id, int s_e_i) {
    char head[96];
    // The size limit cuts an overlong label instead of overrunning the buffer; the cut would then
    // show up as a text mismatch.
    std::snprintf(head, sizeof head, "\n   span/span data  %s\n   V_id %d   ss_tan 0   s_e_i %d\n",
                  label, V_id, s_e_i);
    return std::string(head) + "   V :  1\n 2\n 3\n\n"
                               "   dV:  0\n 1\n 0\n\n"
                               "   m_seg? 0\n"
                               "   point data span A :\n"
                               "      pV :  0.5\n 0.25\n\n"
                               "      dpV:  1\n 0\n\n"
                               "      sing: 0  pc_on_s: 0  udir: 0  vdir: 0  lhs: 1  rhs: -1\n"
                               "   point data span B :\n";
}

} // namespace

TEST(SsxDump, ValuesAndPoints) {
    SsxDumpTestCapture cap;
    // Covers both number styles: 0.1 stays short and -2.5e-7 turns into -2.5e-07. The first value
    // follows the label after two spaces, later ones start a new line with one space, and a blank
    // line ends the list.
    const double v[2] = {0.1, -2.5e-7};
    ag_ssx_dump_values("x", v, 2);
    EXPECT_EQ(cap.take(), "x:  0.1\n -2.5e-07\n\n");
    // One third comes out with 15 significant digits, and a single value gets neither label nor
    // line end.
    ag_ssx_dump_value(1.0 / 3);
    EXPECT_EQ(cap.take(), "0.333333333333333");
    AG_SSX_POINT p = ssxDumpTestPoint(7, -1);
    ag_ssx_dump_point(&p, "1");
    EXPECT_EQ(cap.take(), ssxDumpTestPointText("1", 7, -1));
    ag_ssx_dump_point(nullptr, "1");
    EXPECT_EQ(cap.take(), "    ssxd is null\n");
    ag_ssx_dump_point_ring(nullptr);
    EXPECT_EQ(cap.take(), "  ssxd loop is null\n");
}

TEST(SsxDump, SegmentHeaders) {
    SsxDumpTestCapture cap;
    AG_XSS_HEADER h{};
    h.eps = 1e-6;
    h.ftol = 5e-5;
    // Without segments the dump stops after the title and one message; eps and ftol are left out
    // although they are set.
    ag_ssx_dump_segments(&h, "pair 3");
    EXPECT_EQ(cap.take(), "Surface/surface inters. segment data for pair 3\nno point segments\n");

    AG_SSX_POINT a = ssxDumpTestPoint(4, -1), b = ssxDumpTestPoint(5, 1);
    ssxDumpTestLink(&a, &b);
    AG_PSEG s{};
    ssxDumpTestLone(&s);
    s.ssxd0 = &a;
    s.ssxd1 = &b;
    // Setting only the first and last of the four side values, 1 and -2, makes the expected line
    // read 1 0 0 -2, so a swapped order would be noticed.
    s.lhsA = 1;
    s.rhsB = -2;
    h.pseg0 = &s;
    ag_ssx_dump_segments(&h, "pair 3");
    EXPECT_EQ(cap.take(), "Surface/surface inters. segment data for pair 3\n"
                          "eps  = 1e-06 ftol = 5e-05\n"
                          "point segments:\n"
                          "\n   point segment # 1   lhsA, rhsA, lhsB, rhsB: 1  0  0  -2\n" +
                              ssxDumpTestPointText("1", 4, -1) + ssxDumpTestPointText("2", 5, 1));
}

TEST(SsxDump, UnfinishedSegments) {
    SsxDumpTestCapture cap;
    struct Case {
        const char* name;
        int id0, sei0, id1, sei1;
        bool unfinished;
    };
    // Equal ids at both ends (3 and 3) make a segment closed. With different ids it is finished
    // only if it runs from s_e_i -2 to s_e_i 2; the same pair reversed, or -1 with 1, is reported
    // as unfinished.
    const Case cases[] = {
        {"closed", 3, -1, 3, 1, false},
        {"a start and an end", 3, -2, 4, 2, false},
        {"an end and a start", 3, 2, 4, -2, true},
        {"open ends", 3, -1, 4, 1, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        AG_SSX_POINT a = ssxDumpTestPoint(k.id0, k.sei0), b = ssxDumpTestPoint(k.id1, k.sei1);
        ssxDumpTestLink(&a, &b);
        AG_PSEG s{};
        ssxDumpTestLone(&s);
        s.ssxd0 = &a;
        s.ssxd1 = &b;
        AG_XSS_HEADER h{};
        h.pseg0 = &s;
        ag_ssx_dump_unfinished(&h);
        // Exactly one branch runs and takes the text, so each case starts with an empty buffer.
        if (k.unfinished)
            EXPECT_EQ(cap.take(), "\npoint segment # 1 is unfinished:\n" +
                                      ssxDumpTestPointText("ssxd0", k.id0, k.sei0) +
                                      ssxDumpTestPointText("ssxd1", k.id1, k.sei1) +
                                      "\nTotal of 1 unfinished point segments\n");
        else
            EXPECT_EQ(cap.take(), "  No unfinished point segments\n");
    }
    // A missing end counts too; a header without segments prints nothing.
    AG_SSX_POINT a = ssxDumpTestPoint(3, -1);
    // The first segment has no ssxd1 and is reported by number without point data. The second has
    // the same point at both ends, so it counts as closed and the total stays 1.
    AG_PSEG s1{}, s2{};
    ssxDumpTestLink(&s1, &s2);
    s1.ssxd0 = &a;
    s2.ssxd0 = s2.ssxd1 = &a;
    AG_XSS_HEADER h{};
    h.pseg0 = &s1;
    ag_ssx_dump_unfinished(&h);
    EXPECT_EQ(cap.take(), "\npoint segment 1 has null end xssd\n"
                          "\nTotal of 1 unfinished point segments\n");
    // With no segments at all, even the line saying that none are unfinished is left out.
    h.pseg0 = nullptr;
    ag_ssx_dump_unfinished(&h);
    EXPECT_EQ(cap.take(), "");
}

TEST(SsxDump, CommonNormalAndInactivePoints) {
    SsxDumpTestCapture cap;
    AG_CNORM c{};
    ssxDumpTestLone(&c);
    c.V_id = 9;
    c.samedir = 1;
    c.dist = 0.5;
    // The nonzero entries sit in different slots with different values, so exchanged vectors or
    // components change the text. The z values 1 and 1.5 also agree with the distance of 0.5.
    c.Va[2] = 1;
    c.Vb[2] = 1.5;
    c.Na[2] = 1;
    c.Nb[2] = -1;
    c.pVa[0] = 0.25;
    c.pVb[1] = 0.75;
    c.uva[0] = 1;
    c.uvb[1] = 2;
    // Each box prints its lower corner and then its upper one under a blank label: (0, 0.1) and
    // then (0.5, 0.6) for uvboxa.
    double amin[2] = {0, 0.1}, amax[2] = {0.5, 0.6}, bmin[2] = {0.2, 0.3}, bmax[2] = {0.7, 0.8};
    AG_BOX ba{amin, amax}, bb{bmin, bmax};
    c.uvboxa = &ba;
    c.uvboxb = &bb;
    ag_ssx_dump_cnorm_ring(&c);
    EXPECT_EQ(cap.take(), "\n  common normal points\n"
                          "    common normal data  1\n"
                          "      V_id 9      samedir 1      dist :  0.5\n\n"
                          "        Va :  0\n 0\n 1\n\n"
                          "        Vb :  0\n 0\n 1.5\n\n"
                          "        Na :  0\n 0\n 1\n\n"
                          "        Nb :  0\n 0\n -1\n\n"
                          "       pVa :  0.25\n 0\n\n"
                          "       pVb :  0\n 0.75\n\n"
                          "       uva :  1\n 0\n\n"
                          "       uvb :  0\n 2\n\n"
                          "       uvboxa :  0\n 0.1\n\n"
                          "              :  0.5\n 0.6\n\n"
                          "       uvboxb :  0.2\n 0.3\n\n"
                          "              :  0.7\n 0.8\n\n");

    AG_INACTIVE_PT q{};
    ssxDumpTestLone(&q);
    q.V_id = 2;
    q.type = 3;
    q.dist = 1e-9;
    // Side A and side B get opposite corner and edge settings, and only singB is set, so a mix-up
    // of the sides cannot pass.
    q.cornerA = 1;
    q.edgeA = -1;
    q.cornerB = -1;
    q.edgeB = 2;
    q.singB = 1;
    q.Va[0] = 4;
    q.Vb[0] = 4;
    q.pVa[1] = 1;
    q.pVb[0] = 0.5;
    ag_ssx_dump_inactive_ring(&q);
    EXPECT_EQ(cap.take(), "\n  inactive points\n"
                          "    inactive point data  1\n"
                          "      V_id = 2  type = 3\n"
                          "      dist :  1e-09\n\n"
                          "      cornerA = 1  edgeA = -1  singA = 0\n"
                          "      cornerB = -1  edgeB = 2  singB = 1\n"
                          "      Va :  4\n 0\n 0\n\n"
                          "      Vb :  4\n 0\n 0\n\n"
                          "     pVa :  0\n 1\n\n"
                          "     pVb :  0.5\n 0\n\n");
    // Both messages are taken together, which also checks that each null ring prints a single
    // line.
    ag_ssx_dump_cnorm_ring(nullptr);
    ag_ssx_dump_inactive_ring(nullptr);
    EXPECT_EQ(cap.take(), "  cnorm loop is null\n  inactive point loop is null\n");
}

TEST(SsxDump, WorkingRecord) {
    SsxDumpTestCapture cap;
    AG_SSX_WORK w{};
    ag_ssx_dump_data(&w, "run");
    EXPECT_EQ(cap.take(), "Surface bispan intersection data for run\n"
                          "no undistributed ssxds\n"
                          "no nodeA nodes\n");
    struct Case {
        int state;
        bool ring;
        const char* text;
    };
    // With a null ring, the holder's state alone picks the message: -1, 0 and 1 give three
    // different lines. Without a holder, as in the dump above, no such line appears.
    const Case cases[] = {
        {-1, false, "no global common normal points; not special case\n"},
        {0, false, "special case global cnorms not yet computed\n"},
        {1, false, "no special case global cnorms were found\n"},
    };
    for (const Case& k : cases) {
        AG_CNORM_HOLDER g{k.state, nullptr};
        w.holder = &g;
        ag_ssx_dump_data(&w, "run");
        EXPECT_EQ(cap.take(), std::string("Surface bispan intersection data for run\n"
                                          "no undistributed ssxds\n") +
                                  k.text + "no nodeA nodes\n");
    }
    // A span-A record with one pair holding one point.
    AG_SSX_POINT p = ssxDumpTestPoint(6, 0);
    AG_SSX_SPAB pair{};
    ssxDumpTestLone(&pair);
    pair.points = &p;
    // Two span records in one ring: the first carries a pair, the second none, so the numbering
    // and the message for an empty record are both exercised.
    AG_SSX_SPANA node{}, empty{};
    ssxDumpTestLink(&node, &empty);
    node.pairs = &pair;
    // The last holder went out of scope with the loop, so this pointer must be cleared before the
    // next dump reads it.
    w.holder = nullptr;
    w.spans = &node;
    ag_ssx_dump_data(&w, "run");
    EXPECT_EQ(cap.take(), "Surface bispan intersection data for run\n"
                          "no undistributed ssxds\n"
                          "srf/srf spanA/span  1\n  node A\n"
                          "  spanA/spanB  1  for node B\n"
                          "\n  intersection points\n" +
                              ssxDumpTestPointText("1", 6, 0) +
                              "  cnorm loop is null\n"
                              "  inactive point loop is null\n"
                              "srf/srf spanA/span  2\n  node A\n  no nodeB nodes\n");
    ag_ssx_dump_spab(nullptr, "1");
    ag_ssx_dump_spana(nullptr, "1");
    EXPECT_EQ(cap.take(), "  spAspB is null\n spAspd is null\n");
}

TEST(SsxDump, PointsOnCurvesAndSurfaces) {
    SsxDumpTestCapture cap;
    // Here at_knot stays 0, so the text shows t, T and dT. The surface case below sets it in vside
    // and gets s, S and dS instead.
    AG_POINT_ON_CURVE c{};
    c.perp = 1;
    c.t = 0.5;
    c.T[0] = 1;
    c.dT = 0.01;
    ag_ssx_dump_poncrv(&c);
    EXPECT_EQ(cap.take(), "             at_knot: 0\n"
                          "             perp: 1\n"
                          "             t::  0.5\n\n"
                          "             T:  1\n 0\n 0\n\n"
                          "             dT:  0.01\n\n");
    AG_POINT_ON_SURFACE s{};
    // With vflag set, the expected text has a value for v and none for u.
    s.vflag = 1;
    s.v = 2;
    s.vside.at_knot = 1;
    s.vside.s = 1;
    ag_ssx_dump_ponsrf(&s);
    EXPECT_EQ(cap.take(), "          at_u_knot: 0\n"
                          "          at_v_knot: 1\n"
                          "          v::  2\n\n"
                          "          point on curve data at v-knot:\n"
                          "             at_knot: 1\n"
                          "             s::  1\n\n"
                          "             S:  0\n 0\n 0\n\n"
                          "             dS:  0\n\n"
                          "             perp: 0\n"
                          "          perp: 0\n");
    ag_ssx_dump_poncrv(nullptr);
    ag_ssx_dump_ponsrf(nullptr);
    ag_ssx_dump_ccxd_ring(nullptr);
    EXPECT_EQ(cap.take(), "          NULL point on curve\n"
                          "\n          NULL point on surface\n"
                          "          NULL c/c intersection\n");
    AG_CCXD x{};
    ssxDumpTestLone(&x);
    x.s = 0.25;
    x.parallel = 1;
    ag_ssx_dump_ccxd_ring(&x);
    // The record prints its own address and those of its neighbours, so this part is formatted at
    // run time with the same %p. In a ring of one all three are equal.
    char ptrs[160];
    std::snprintf(ptrs, sizeof ptrs,
                  "\n          ccxd: %p\n          next: %p\n          prev: %p\n",
                  static_cast<void*>(&x), static_cast<void*>(&x), static_cast<void*>(&x));
    EXPECT_EQ(cap.take(), std::string(ptrs) + "          s:  0.25\n\n"
                                              "          t:  0\n\n"
                                              "          A:  0\n 0\n 0\n\n"
                                              "          B:  0\n 0\n 0\n\n"
                                              "          dist::  0\n\n"
                                              "          at_s_knot: 0\n"
                                              "          at_t_knot: 0\n"
                                              "          md_A_to_B: 0\n"
                                              "          md_B_to_A: 0\n"
                                              "          parallel: 1\n"
                                              "          from: 0\n"
                                              "          to: 0\n");
}

TEST(SsxDump, VertexEdgeCacheSummaryMatchesTheVerboseWalk) {
    SsxDumpTestCapture cap;
    double kUA = 0, kVA = 1, kUB = 2, kVB = 3, kVB2 = 4;
    AG_VE_NODE ua{}, va{}, ub{};
    AG_VE_VB vb{}, vb2{};
    ssxDumpTestLone(&ua);
    ssxDumpTestLone(&va);
    ssxDumpTestLone(&ub);
    // The cache is nested rings: ua leads to va, va to ub, and ub to this ring of two, each
    // through child.
    ssxDumpTestLink(&vb, &vb2);
    ua.knot = &kUA;
    va.knot = &kVA;
    ub.knot = &kUB;
    vb.knot = &kVB;
    vb2.knot = &kVB2;
    ua.child = &va;
    va.child = &ub;
    ub.child = &vb;
    AG_POINT_ON_SURFACE onSrf{};
    AG_POINT_ON_CURVE onCrv{};
    AG_CCXD x1{}, x2{};
    ssxDumpTestLink(&x1, &x2);
    // VAonSB computed and present; VBonSA present but not computed (not
    // counted); VAonEB[1] computed; EAxEB[1][0] computed with two records.
    vb.VAonSB = &onSrf;
    vb.VBonSA = &onSrf;
    vb.VAonEB[1] = &onCrv;
    vb.EAxEB[1][0] = &x1;
    // Each slot is two bits wide: index [1] shifts by 2, and [1][0], the third slot, by 4. VBonSA
    // gets no bit, so its pointer is ignored although it is set.
    vb.state = (1 << AG_VE_Q_VASB) | (1 << (AG_VE_Q_VAEB + 2)) | (1 << (AG_VE_Q_EAEB + 4));
    AG_VE_DATA ve{&ua, &vb};
    // onSrf is reachable through two fields but counts once, since only VAonSB is marked. The byte
    // total is built from sizeof, so it follows the record layouts: three nodes, two VB records,
    // one curve point, one surface point and two ccxd records.
    const std::string summary =
        "\n***** SUMMARY OF VE DATA MEMORY ******\n"
        "   number of uA's: 1\n"
        "   number of vA's: 1\n"
        "   number of uB's: 1\n"
        "   number of vB's: 2\n"
        "   number of poncrv's: 1\n"
        "   number of ponsrf's: 1\n"
        "   number of ccxeps's: 2\n"
        "   total bytes allocated for VE data: " +
        std::to_string(3 * sizeof(AG_VE_NODE) + 2 * sizeof(AG_VE_VB) + sizeof(AG_POINT_ON_CURVE) +
                       sizeof(AG_POINT_ON_SURFACE) + 2 * sizeof(AG_CCXD)) +
        "\n";
    ag_ssx_dump_ve(&ve, 0);
    EXPECT_EQ(cap.take(), summary);
    ag_ssx_dump_ve(&ve, 1);
    const std::string verbose = cap.take();
    // Must stop the test here: if the walk were shorter than the summary, the unsigned difference
    // below would wrap and substr would throw.
    ASSERT_GE(verbose.size(), summary.size());
    EXPECT_EQ(verbose.substr(verbose.size() - summary.size()), summary);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test
    // that leaves the node address after it unchecked.
    EXPECT_EQ(verbose.rfind("\nV/E data structure\n\nRoot UA node: ", 0), 0u);
    // Fragments are searched for instead of comparing the whole walk, because its text contains
    // addresses. They cover each nesting level and each computed entry.
    for (const char* part :
         {"******** UA RECORD #1 *********\nknot::  0\n\n", "  ******** VA RECORD #1 *********\n",
          "    ******** UB RECORD #1 *********\n    knot: 2.000000\n",
          "      ******** VB RECORD #2 *********\n", "      q_VASB, q_VBSA: 1 0\n",
          "      VAonSB: \n", "      q_VAEB: 0 1\n", "      VAonEB[1]: \n",
          "      q_EAEB[1][0]: 1\n      EAxEB[1][0]: \n", "      All q_ExE's = 0\n"}) {
        SCOPED_TRACE(part);
        EXPECT_NE(verbose.find(part), std::string::npos);
    }
    // A pointer whose state bits are unset must not be printed, even though vb.VBonSA is filled.
    EXPECT_EQ(verbose.find("VBonSA: "), std::string::npos);
}

TEST(SsxDump, EmptyTreesPrintTheirTitles) {
    SsxDumpTestCapture cap;
    AG_SSX_WORK w{};
    // Both trees are null here, and the two titles still appear.
    ag_ssx_dump_leaves(&w);
    EXPECT_EQ(cap.take(), "\nLooping over treeA's leaves\n\nLooping over treeB's leaves\n");
}

TEST(SsxDump, LeafWalkWithEdgeContacts) {
    SsxDumpTestCapture cap;
    double u0 = 0.5, v0 = 1.25, u1 = 2, v1 = 0;
    AG_SNODE cA{}, cB{};
    cA.u = &u0;
    cA.v = &v0;
    cB.u = &u1;
    cB.v = &v1;
    // Each leaf also serves as the root of its tree, so the walk over either tree finds exactly
    // one leaf.
    AG_BISPAN_NODE leafA{}, leafB{};
    leafA.corner = &cA;
    leafB.corner = &cB;
    AG_XCSD x{};
    ssxDumpTestLone(&x);
    x.t = 0.25;
    x.uv[0] = 2.5;
    // The negative value lands on the one line of this record that is expected without a trailing
    // blank; since the comparison is exact, such blanks matter.
    x.C[1] = -1;
    x.at_u_knot = 1;
    x.to = -2;
    AG_LEAF_PAIR pA{}, pB{};
    pA.tnode = &leafB;
    // The slot number is the edge number in the text: slot 2 prints as edge 2. The pair seen from
    // the other tree has no rings, so only its corner is printed.
    pA.rings[2] = &x;
    pB.tnode = &leafA;
    leafA.pairs = &pA;
    leafB.pairs = &pB;
    AG_SSX_WORK w{};
    w.treeA = &leafA;
    w.treeB = &leafB;
    ag_ssx_dump_leaves(&w);
    EXPECT_EQ(cap.take(), "\nLooping over treeA's leaves\n"
                          "\n  nodeA: u = 5.00000000000000e-01 , v = 1.25000000000000e+00 \n"
                          "\n    tnodeB: u = 2.00000000000000e+00 , v = 0.00000000000000e+00 \n"
                          "\n      edge 2 of nodeA vs tnodeB\n"
                          "\n"
                          "        t: 2.50000000000000e-01 \n"
                          "        u: 2.50000000000000e+00 \n"
                          "        v: 0.00000000000000e+00 \n"
                          "        C[0]: 0.00000000000000e+00 \n"
                          "        C[1]: -1.00000000000000e+00\n"
                          "        C[2]: 0.00000000000000e+00 \n"
                          "        S[0]: 0.00000000000000e+00 \n"
                          "        S[1]: 0.00000000000000e+00 \n"
                          "        S[2]: 0.00000000000000e+00 \n"
                          "        dist: 0.00000000000000e+00 \n"
                          "        atkn .. t: 0, u: 1, v: 0\n"
                          "        md .. CSu: 0, CSv: 0, SC: 0\n"
                          "        parallel: 0, from: 0, to: -2\n"
                          "\nLooping over treeB's leaves\n"
                          "\n  nodeB: u = 2.00000000000000e+00 , v = 0.00000000000000e+00 \n"
                          "\n    tnodeA: u = 5.00000000000000e-01 , v = 1.25000000000000e+00 \n");
}
