#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include "Components/Geometry/Kernel/agCircle.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Projection/agTrimServices.h"
#include "Components/Geometry/Projection/tests/agTrimTestSupport.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

using namespace agtrimtest;

namespace {

AG_TEDGE* bareTedge(AG_TEDGE* P, AG_TEDGE* Q, AG_TEDGE* twin = nullptr) {
    return ag_tedge_new(P, Q, nullptr, nullptr, 0, 0, -1, 0, nullptr, 0, twin);
}

AG_CURVE* pcurveOf(AG_TEDGE* te) {
    return static_cast<AG_CURVE*>(te->pedge);
}

} // namespace

// Ring insertion of the constructors: P alone appends at the end of P's
// ring, Q alone inserts after Q, both null make a ring of one, a twin links
// both ways; children get their owner; freeing a ring clears the head.
TEST(agTopologyBuild, ConstructorsLinkIntoRings) {
    agalgtest::AllocCounter counter;
    const long before = counter.live();
    AG_TEDGE* a = bareTedge(nullptr, nullptr);
    EXPECT_EQ(a->next, a);
    EXPECT_EQ(a->prev, a);
    AG_TEDGE* b = bareTedge(a, nullptr);
    AG_TEDGE* c = bareTedge(a, nullptr);
    EXPECT_EQ(a->next, b);
    EXPECT_EQ(b->next, c);
    EXPECT_EQ(c->next, a);
    EXPECT_EQ(a->prev, c);
    AG_TEDGE* d = bareTedge(nullptr, a, b);
    EXPECT_EQ(a->next, d);
    EXPECT_EQ(d->next, b);
    EXPECT_EQ(b->twin, d);
    EXPECT_EQ(d->twin, b);
    AG_BOUNDARY* bd = ag_boundary_new(nullptr, nullptr, nullptr, 1, a);
    for (AG_TEDGE* te : {a, b, c, d})
        EXPECT_EQ(te->owner, bd);
    AG_FACE* f = ag_face_new(nullptr, nullptr, nullptr, nullptr, 0, 0, bd);
    AG_SHELL* s = ag_shell_new(nullptr, nullptr, nullptr, 1, f);
    AG_PART* p = ag_part_new(nullptr, nullptr, nullptr, s);
    AG_PART* p2 = ag_part_new(p, nullptr, nullptr, nullptr);
    EXPECT_EQ(bd->owner, f);
    EXPECT_EQ(f->owner, s);
    EXPECT_EQ(s->owner, p);
    EXPECT_EQ(p->next, p2);
    EXPECT_EQ(p2->next, p);
    void* head = p;
    ag_ring_free_all(&head);
    EXPECT_EQ(head, nullptr);
    EXPECT_EQ(counter.live(), before);
}

// The rectangle boundary: four straight sides in order; a surface closed
// in v makes side 2 the twin of side 0 without an edge of its own, running
// on the reversed domain with revedge 1; without edges nothing is shifted.
TEST(agTopologyBuild, RectBoundaryOfClosedSurface) {
    AG_SURFACE* srf = planePatch(0, 2, 0, 1);
    srf->formv = 1;
    for (int withEdges : {1, 0}) {
        SCOPED_TRACE(withEdges);
        AG_BOUNDARY* b = ag_srf_rect_boundary(srf, withEdges);
        ASSERT_NE(b, nullptr);
        EXPECT_EQ(b->btype, 0);
        AG_TEDGE* side[4] = {b->te0, b->te0->next, b->te0->next->next, b->te0->prev};
        EXPECT_EQ(side[3]->next, b->te0);
        EXPECT_EQ(side[2]->twin, side[0]);
        EXPECT_EQ(side[0]->twin, side[2]);
        EXPECT_EQ(side[2]->edge, nullptr);
        EXPECT_EQ(side[0]->edge != nullptr, withEdges != 0);
        EXPECT_EQ(side[1]->twin, nullptr);
        double dom[2];
        ag_curve_domain(pcurveOf(side[2]), dom);
        EXPECT_EQ(dom[1], withEdges != 0 ? 0.0 : 2.0);
        EXPECT_EQ(side[2]->revedge, withEdges != 0 ? 1 : -1);
        for (int i = 0; i < 4; ++i) {
            EXPECT_EQ(side[i]->mono, 1);
            EXPECT_EQ(side[i]->gcon, -1);
            EXPECT_EQ(ag_tedge_iso_side(side[i], srf), i);
        }
        int other = 7;
        EXPECT_EQ(ag_boundary_count_twins(b, &other), 2);
        EXPECT_EQ(other, 0);
        freeOb(b);
    }
    freeOb(srf);
}

// The natural-rectangle test and untrimmed faces: the rectangle passes;
// five tedges, a degree-2 pedge and a diagonal edge fail.
TEST(agTopologyBuild, NaturalBoundaries) {
    AG_SURFACE* srf = planePatch(0, 1, 0, 1);
    AG_FACE* face = faceOf(srf, ag_srf_rect_boundary(srf, 1));
    EXPECT_EQ(ag_boundary_is_natural(face->ob, srf), 1);
    EXPECT_EQ(ag_face_is_untrimmed(face), 1);
    EXPECT_EQ(ag_services.face_is_whole_srf(face), 1);
    // A fifth tedge.
    AG_TEDGE* extra = bareTedge(face->ob->te0, nullptr);
    const double A[2] = {0, 0}, B[2] = {0, 0};
    extra->pedge = ag_curve_line_on(0, 1, A, B, 2);
    extra->owner = face->ob;
    EXPECT_EQ(ag_boundary_is_natural(face->ob, srf), 0);
    void* x = extra;
    extra->prev->next = extra->next;
    extra->next->prev = extra->prev;
    extra->next = extra->prev = extra;
    ag_ring_free_all(&x);
    EXPECT_EQ(ag_boundary_is_natural(face->ob, srf), 1);
    // A degree-2 parameter curve on side 0.
    AG_TEDGE* s0 = face->ob->te0;
    AG_CURVE* keep = pcurveOf(s0);
    const double knots[] = {0, 0, 1, 1};
    const double ctl[] = {0, 0, 0.5, 0, 1, 0};
    int status = 0;
    s0->pedge = ag_curve_from_spline(ag_spline_from_data(2, 1, knots, 2, ctl, 2, 0, &status));
    EXPECT_EQ(ag_boundary_is_natural(face->ob, srf), 0);
    freeOb(s0->pedge);
    s0->pedge = keep;
    // A 3-D edge joining diagonal corners.
    AG_CURVE* edge = static_cast<AG_CURVE*>(s0->edge);
    const double P[3] = {0, 0, 0}, Q[3] = {1, 1, 0};
    s0->edge = ag_curve_line(P, Q, 3);
    EXPECT_EQ(ag_boundary_is_natural(face->ob, srf), 0);
    freeOb(s0->edge);
    s0->edge = edge;
    EXPECT_EQ(ag_face_is_untrimmed(face), 1);
    freeOb(face);
}

// Open edges: a tedge along a collapsed side without a twin is not open;
// the shell sums its faces; the point-on-edge query finds an end.
TEST(agTopologyBuild, OpenEdgesAndPointOnEdge) {
    AG_SURFACE* srf = planePatch(0, 1, 0, 1);
    AG_FACE* face = faceOf(srf, ag_srf_rect_boundary(srf, 1));
    EXPECT_EQ(ag_face_count_open(face, 0), 4);
    EXPECT_EQ(ag_face_count_open(face, 1), 1);
    srf->polev = 1; // side 0 (v = V0) collapses
    EXPECT_EQ(ag_face_count_open(face, 0), 3);
    AG_SHELL* shell = ag_shell_new(nullptr, nullptr, nullptr, 0, face);
    EXPECT_EQ(ag_shell_count_open(shell, 0), 3);
    EXPECT_EQ(ag_shell_count_open(shell, 1), 1);
    const double corner[3] = {1, 0, 0}, middle[3] = {1, 0.5, 0}, off[3] = {2, 2, 2};
    AG_TEDGE* te = nullptr;
    double t = -1;
    int err = 0;
    EXPECT_EQ(ag_face_point_on_edge(corner, face, &te, &t, &err), 2);
    EXPECT_EQ(te, face->ob->te0);
    EXPECT_EQ(ag_face_point_on_edge(middle, face, &te, &t, &err), 1);
    EXPECT_EQ(te, face->ob->te0->next);
    EXPECT_NEAR(t, 0.5, 1e-12);
    EXPECT_EQ(ag_face_point_on_edge(off, face, &te, &t, &err), 0);
    EXPECT_EQ(err, 0);
    freeOb(shell);
}

// Continuity resets by mode, and edge normalisation: an untwinned reversed
// edge is turned round; curves start at 0; the mono flag is set.
TEST(agTopologyBuild, ResetGconAndNormaliseEdges) {
    AG_SURFACE* srf = planePatch(0, 1, 0, 1);
    srf->formv = 1;
    AG_FACE* face = faceOf(srf, ag_srf_rect_boundary(srf, 1));
    AG_TEDGE* s[4] = {face->ob->te0, face->ob->te0->next, face->ob->te0->next->next,
                      face->ob->te0->prev};
    const struct {
        int mode;
        int before[4];
        int after[4];
    } rows[] = {
        {1, {2, 2, -2, 2}, {2, -1, -2, -1}},
        {2, {2, 2, -2, 2}, {-1, -1, -2, -1}},
        {0, {2, 2, -2, 2}, {-1, -1, -1, -1}},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(r.mode);
        for (int i = 0; i < 4; ++i)
            s[i]->gcon = r.before[i];
        ag_face_reset_gcon(face, r.mode);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(s[i]->gcon, r.after[i]) << i;
    }
    // Side 1 runs against its edge and has no twin; its edge is shifted.
    AG_CURVE* e1 = static_cast<AG_CURVE*>(s[1]->edge);
    ag_curve_reverse(e1);
    ag_curve_chain_params(5.0, e1);
    s[1]->revedge = 1;
    s[1]->mono = 0;
    int err = -1;
    ag_services.face_normalize_edges(face, &err);
    EXPECT_EQ(err, 0);
    EXPECT_EQ(s[1]->revedge, 0);
    EXPECT_EQ(s[1]->mono, 1);
    double dom[2], P[3];
    ag_curve_domain(e1, dom);
    EXPECT_EQ(dom[0], 0.0);
    ag_curve_end_point(e1, 0, P);
    EXPECT_NEAR(P[1], 0.0, 1e-15); // runs with the tedge again: up the side u = 1
    ag_curve_domain(pcurveOf(s[2]), dom);
    EXPECT_EQ(dom[1], 0.0); // the twin of side 0 ends at 0
    freeOb(face);
}

// The service entries the kernel calls reach the trimming code, each
// with its caller's argument order.
TEST(agTopologyBuild, ServiceEntries) {
    AG_SURFACE* srf = planePatch(0, 1, 0, 1);
    AG_BOUNDARY* b = ag_services.srf_domain_boundary(srf, 1);
    ASSERT_NE(b, nullptr);
    AG_FACE* face = faceOf(srf, b);
    EXPECT_EQ(ag_boundary_twin_count(b, nullptr), 0);
    EXPECT_EQ(ag_services.tedge_iso_side(b->te0->next, srf), 1);
    AG_CP_LIST* cross = nullptr;
    AG_CP_LIST* along = nullptr;
    int status = -1;
    ag_services.face_iso_u_crossings(0.25, face, &cross, &along, &status);
    EXPECT_EQ(listValues(cross), (std::vector<double>{0.0, 1.0}));
    EXPECT_EQ(status, 0);
    freeOb(cross);
    cross = nullptr;
    ag_services.face_iso_v_crossings(1.0, face, &cross, &along, &status);
    EXPECT_EQ(listValues(along), (std::vector<double>{0.0, 1.0}));
    freeOb(cross);
    freeOb(along);
    AG_BOUNDARY* inner = polygonBoundary({{0.2, 0.2}, {0.4, 0.2}, {0.4, 0.4}}, 0);
    EXPECT_EQ(ag_services.boundary_inside(inner, b, &status), 1);
    freeOb(inner);
    AG_TEDGE* te = face->ob->te0;
    te->mono = 0;
    ag_tedge_make_mono(te, te, srf, &status);
    EXPECT_EQ(te->mono, 1);
    ag_services.face_reset_gcon(face, 0);
    EXPECT_EQ(te->gcon, -1);
    freeOb(face);
}
