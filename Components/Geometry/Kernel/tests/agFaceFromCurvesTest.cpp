#include "Components/Geometry/Kernel/agFaceFromCurves.h"
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace {

// ---------------------------------------------------------------------------
// Control-point lists (class 8) for the boundary crossings.

AG_CP_LIST* cpList(const std::vector<std::vector<double>>& pts, int dim) {
    auto* l = static_cast<AG_CP_LIST*>(ag_alloc(sizeof(AG_CP_LIST)));
    *l = AG_CP_LIST{AG_CP_LIST_ID, nullptr, nullptr, dim, 0, nullptr, nullptr, nullptr};
    for (const auto& p : pts) {
        auto* c = static_cast<AG_CPOINT*>(ag_alloc(sizeof(AG_CPOINT)));
        *c = AG_CPOINT{nullptr, l->cpn, ag_dbl_alloc(static_cast<size_t>(dim))};
        std::copy(p.begin(), p.end(), c->P);
        if (l->cpn != nullptr)
            l->cpn->next = c;
        else
            l->cp1 = c;
        l->cpn = c;
        ++l->n;
    }
    return l;
}

AG_CLASS_RECORD cpListRecord() {
    AG_CLASS_RECORD r{};
    r.name = "AG_CP_LIST";
    r.size = static_cast<int>(sizeof(AG_CP_LIST));
    r.free = [](void** ob) {
        auto* l = static_cast<AG_CP_LIST*>(*ob);
        for (AG_CPOINT* c = l->cp1; c != nullptr;) {
            AG_CPOINT* next = c->next;
            ag_dbl_free(&c->P, static_cast<size_t>(l->dim));
            ag_dealloc(&c, sizeof(AG_CPOINT));
            c = next;
        }
        ag_dealloc(ob, sizeof(AG_CP_LIST));
        return 0;
    };
    return r;
}
AG_CLASS_RECORD gCpList = cpListRecord();

// ---------------------------------------------------------------------------
// Fakes on the plane S(u, v) = (u, v, 0).

// The loop of a boundary sampled in parameter space.
std::vector<std::array<double, 2>> polygon(AG_BOUNDARY* b) {
    std::vector<std::array<double, 2>> out;
    AG_TEDGE* te = b->te0;
    do {
        auto* c = static_cast<AG_CURVE*>(te->pedge);
        double d[2];
        ag_curve_domain(c, d);
        for (int i = 0; i < 8; ++i) {
            std::array<double, 2> P{};
            ag_eval_point(d[0] + (d[1] - d[0]) * i / 8, c, P.data());
            out.push_back(P);
        }
        te = te->next;
    } while (te != b->te0);
    return out;
}

bool loopsCross(const std::vector<std::array<double, 2>>& a,
                const std::vector<std::array<double, 2>>& b) {
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j) {
            double s, t, s2, t2;
            if (ag_seg_intersect_2d(a[i].data(), a[(i + 1) % a.size()].data(), b[j].data(),
                                    b[(j + 1) % b.size()].data(), 1e-12, &s, &t, &s2, &t2) != 0)
                return true;
        }
    return false;
}

// By the signed area; a loop crossing another loop of its face cannot be
// told.
int orientation(AG_BOUNDARY* b) {
    const auto poly = polygon(b);
    if (b->owner != nullptr && b->owner->ob != nullptr) {
        AG_BOUNDARY* o = b->owner->ob;
        do {
            if (o != b && loopsCross(poly, polygon(o)))
                return -1;
            o = o->next;
        } while (o != b->owner->ob);
    }
    double area = 0;
    for (size_t i = 0; i < poly.size(); ++i) {
        const auto& p = poly[i];
        const auto& q = poly[(i + 1) % poly.size()];
        area += p[0] * q[1] - q[0] * p[1];
    }
    return area < 0 ? 1 : area > 0 ? 0 : -1;
}

void fitNothing(AG_TEDGE*, AG_TEDGE*, void*, int*) {}

AG_CURVE* mapOntoPlane(AG_SURFACE*, AG_CURVE* p, double, int* flag) {
    *flag = 0;
    AG_CURVE* c = ag_curve_copy(p, nullptr);
    ag_curve_add_coordinate(c, 0);
    return c;
}

int gStates = 0;
void* stateNew(AG_SURFACE*) {
    ++gStates;
    return &gStates;
}
void stateRelease(void*, int mode) {
    if (mode == 0)
        --gStates;
}

AG_SPLINE* projectOntoPlane(AG_SPLINE* bs, AG_SURFACE*, void*, double, double, int* flag, int*) {
    *flag = 0;
    AG_SPLINE* p = ag_spline_copy(bs, nullptr, nullptr);
    ag_spline_drop_coordinate(p, 2);
    return p;
}

// Crossings of the iso-line (u = t for dir 0, v = t for dir 1) with the
// straight parameter curves of the face's boundaries.
void isoCrossings(int dir, double t, AG_FACE* face, AG_CP_LIST** cross, AG_CP_LIST** over) {
    std::vector<double> xs;
    std::vector<std::vector<double>> ov;
    const int k = dir == 0 ? 0 : 1; // fixed coordinate
    AG_BOUNDARY* b = face->ob;
    do {
        AG_TEDGE* te = b->te0;
        do {
            auto* c = static_cast<AG_CURVE*>(te->pedge);
            const double* P = c->bs0->node0->Pw;
            const double* Q = c->bs0->noden->Pw;
            if (P[k] == t && Q[k] == t) {
                ov.push_back({std::min(P[1 - k], Q[1 - k])});
                ov.push_back({std::max(P[1 - k], Q[1 - k])});
            } else if ((P[k] - t) * (Q[k] - t) < 0 || (P[k] == t) != (Q[k] == t)) {
                // An end on the line counts once, from the segment above it.
                if (!(P[k] == t && Q[k] < t) && !(Q[k] == t && P[k] < t)) {
                    const double f = (t - P[k]) / (Q[k] - P[k]);
                    xs.push_back(P[1 - k] + f * (Q[1 - k] - P[1 - k]));
                }
            }
            te = te->next;
        } while (te != b->te0);
        b = b->next;
    } while (b != face->ob);
    std::sort(xs.begin(), xs.end());
    std::vector<std::vector<double>> pts;
    for (double x : xs)
        pts.push_back({x});
    *cross = cpList(pts, 1);
    *over = cpList(ov, 1);
}

void faceIsoU(double t, AG_FACE* f, AG_CP_LIST** c, AG_CP_LIST** o, int*) {
    isoCrossings(0, t, f, c, o);
}
void faceIsoV(double t, AG_FACE* f, AG_CP_LIST** c, AG_CP_LIST** o, int*) {
    isoCrossings(1, t, f, c, o);
}

std::vector<double> gTrimmed;
void trimToDomain(const double* lo, const double* hi, AG_SURFACE*) {
    gTrimmed = {lo[0], lo[1], hi[0], hi[1]};
}

int gPlaneFits = 0;
void planeFit(AG_SURFACE*, const double*, const double*) {
    ++gPlaneFits;
}
int gAnalytic = 0;
int analyticType(void*) {
    return gAnalytic;
}

struct FaceFixture : ::testing::Test {
    void SetUp() override {
        agtest::init();
        saved = ag_services;
        ag_services.boundary_orientation = orientation;
        ag_services.tedges_fit_surface = fitNothing;
        ag_services.curve_map_to_srf = mapOntoPlane;
        ag_services.srf_proj_state_new = stateNew;
        ag_services.srf_proj_state_release = stateRelease;
        ag_services.spline_project_to_srf = projectOntoPlane;
        ag_services.face_iso_u_crossings = faceIsoU;
        ag_services.face_iso_v_crossings = faceIsoV;
        ag_services.srf_trim_to_domain = trimToDomain;
        ag_services.plane_fit_domain = planeFit;
        ag_services.srf_analytic_type = analyticType;
        gTrimmed.clear();
        gPlaneFits = gAnalytic = gStates = 0;
    }
    void TearDown() override { ag_services = saved; }
    agtest::SurfaceClass surfaces;
    agtest::TopologyClasses topology;
    agtest::ClassOverride cpLists{AG_CP_LIST_ID, AG_GOB_ID, &gCpList};
    AG_SERVICES saved{};
};

// The plane (u, v, 0) over [0, 10]^2 with n x n bilinear patches.
AG_SURFACE* facePlane(int n) {
    std::vector<double> k, pts;
    for (int i = 0; i <= n; ++i)
        k.push_back(10.0 * i / n);
    for (int j = 0; j <= n; ++j)
        for (int i = 0; i <= n; ++i)
            pts.insert(pts.end(), {k[static_cast<size_t>(i)], k[static_cast<size_t>(j)], 0});
    return agtest::surface(1, 1, n, n, k, k, pts, 3);
}

// A closed polyline curve in the parameter plane (2-D), one spline per side.
AG_CURVE* loop2(const std::vector<std::array<double, 2>>& v) {
    AG_CURVE* c = nullptr;
    double t = 0;
    for (size_t i = 0; i < v.size(); ++i) {
        const auto& a = v[i];
        const auto& b = v[(i + 1) % v.size()];
        const double len = std::hypot(b[0] - a[0], b[1] - a[1]);
        AG_CURVE* side = ag_curve_line_on(t, t + len, a.data(), b.data(), 2);
        t += len;
        if (c == nullptr) {
            c = side;
        } else {
            ag_curve_join(c, side);
            ag_free(&side);
        }
    }
    ag_curve_form_reset(c);
    return c;
}

std::array<double, 2> startOf(AG_TEDGE* te) {
    std::array<double, 2> P{};
    ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 0, P.data());
    return P;
}

std::array<double, 2> endOf(AG_TEDGE* te) {
    std::array<double, 2> P{};
    ag_curve_end_point(static_cast<AG_CURVE*>(te->pedge), 1, P.data());
    return P;
}

int boundaries(AG_FACE* f) {
    int n = 0;
    AG_BOUNDARY* b = f->ob;
    do {
        ++n;
        b = b->next;
    } while (b != f->ob);
    return n;
}

} // namespace

TEST_F(FaceFixture, ClockwiseOuterCurveIsReversed) {
    AG_CURVE* cw = loop2({{2, 2}, {2, 8}, {8, 8}, {8, 2}});
    int status = -1;
    AG_FACE* f = ag_face_from_curves(facePlane(1), 1, &cw, 1e-6, 1e-6, 0, &status);
    ASSERT_NE(f, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(boundaries(f), 1);
    EXPECT_EQ(f->ob->btype, 0);
    EXPECT_EQ(orientation(f->ob), 0);
    // Reversed: the loop now runs (2, 2) -> (8, 2) -> ...
    EXPECT_EQ(startOf(f->ob->te0), (std::array<double, 2>{2, 2}));
    EXPECT_EQ(endOf(f->ob->te0), (std::array<double, 2>{8, 2}));
    // Every edge has its 3-D image on the plane.
    auto* e = static_cast<AG_CURVE*>(f->ob->te0->edge);
    ASSERT_NE(e, nullptr);
    EXPECT_EQ(e->dim, 3);
    EXPECT_EQ(gStates, 0); // projection states released
    ag_free(&f);
    ag_free(&cw);
}

TEST_F(FaceFixture, HolesAreReversedAndCrossingHolesRefused) {
    AG_CURVE* curves[3] = {loop2({{1, 1}, {9, 1}, {9, 9}, {1, 9}}),
                           loop2({{3, 3}, {5, 3}, {5, 5}, {3, 5}}),  // counter-clockwise
                           loop2({{6, 6}, {6, 7}, {7, 7}, {7, 6}})}; // clockwise
    int status = -1;
    AG_FACE* f = ag_face_from_curves(facePlane(2), 3, curves, 1e-6, 1e-6, 0, &status);
    EXPECT_EQ(status, 0);
    ASSERT_EQ(boundaries(f), 3);
    // Holes, last first, each linked before the outer boundary.
    AG_BOUNDARY* h1 = f->ob->next;
    AG_BOUNDARY* h2 = h1->next;
    EXPECT_EQ(h1->btype, 1);
    EXPECT_EQ(h2->btype, 1);
    EXPECT_EQ(orientation(h1), 1);
    EXPECT_EQ(orientation(h2), 1);
    EXPECT_EQ(startOf(h1->te0), (std::array<double, 2>{6, 6}));
    EXPECT_EQ(endOf(h2->te0), (std::array<double, 2>{3, 5})); // (3,3)->(3,5) after reversal
    ag_free(&f);

    // A hole crossing the outer boundary cannot be attached: status 3.
    AG_CURVE* crossing = loop2({{8, 4}, {8, 6}, {12, 6}, {12, 4}});
    AG_CURVE* two[2] = {curves[0], crossing};
    f = ag_face_from_curves(facePlane(2), 2, two, 1e-6, 1e-6, 0, &status);
    EXPECT_EQ(status, 3);
    EXPECT_EQ(boundaries(f), 1);
    ag_free(&f);
    for (AG_CURVE* c : curves)
        ag_free(&c);
    ag_free(&crossing);
}

TEST_F(FaceFixture, AttachingBoundariesFromCurves) {
    AG_FACE* f = ag_face_from_srf(facePlane(1));
    ASSERT_NE(f, nullptr);
    // A closed 3-D curve on the plane makes one closed loop (btype -2).
    AG_CURVE* square = loop2({{2, 2}, {6, 2}, {6, 6}, {2, 6}});
    ag_curve_add_coordinate(square, 0);
    int status = 0;
    AG_BOUNDARY* b = ag_boundary_from_curve(square, f, 1e-6, 1e-6, &status);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->btype, -2);
    EXPECT_EQ(b->next, b);
    EXPECT_EQ(b->te0->prev->next, b->te0);
    ag_free(&b);
    // Splines that do not join give a ring of boundaries.
    const double A[3] = {1, 1, 0}, B[3] = {2, 1, 0}, C[3] = {5, 5, 0}, D[3] = {6, 5, 0};
    AG_CURVE* apart = ag_curve_line(A, B, 3);
    AG_CURVE* other = ag_curve_line(C, D, 3);
    apart->form = -1;
    AG_SPLINE* s2 = other->bs0;
    other->bs0 = nullptr;
    other->nbs = 0;
    ag_ring_splice(apart->bs0, s2);
    apart->nbs = 2;
    apart->form = -1;
    b = ag_boundary_from_curve(apart, f, 1e-6, 1e-6, &status);
    ASSERT_NE(b, nullptr);
    EXPECT_EQ(b->next->next, b);
    EXPECT_EQ(b->btype, -1);
    b->next->next = b->next->prev = b->next;
    AG_BOUNDARY* b2 = b->next;
    b->next = b->prev = b;
    ag_free(&b);
    ag_free(&b2);
    ag_free(&apart);
    ag_free(&other);
    EXPECT_EQ(gStates, 0);

    // Outer boundary from the square (counter-clockwise) replaces the
    // domain's; a plane then has its rectangle fitted.
    gAnalytic = 1;
    EXPECT_EQ(ag_face_set_outer_from_curve(square, f, 1e-6, 1e-6, &status), 0);
    EXPECT_EQ(gPlaneFits, 1);
    EXPECT_EQ(startOf(f->ob->te0), (std::array<double, 2>{2, 2}));
    // A clockwise hole from a curve goes in; a counter-clockwise one is
    // freed with 2.
    AG_CURVE* hole = loop2({{3, 3}, {3, 4}, {4, 4}, {4, 3}});
    ag_curve_add_coordinate(hole, 0);
    EXPECT_EQ(ag_face_add_inner_from_curve(hole, f, 1e-6, 1e-6, &status), 0);
    ag_curve_reverse(hole);
    EXPECT_EQ(ag_face_add_inner_from_curve(hole, f, 1e-6, 1e-6, &status), 2);
    EXPECT_EQ(boundaries(f), 2);
    // A clockwise outer curve is refused with 2, the face unchanged.
    AG_CURVE* cw = loop2({{1, 1}, {1, 7}, {7, 7}, {7, 1}});
    ag_curve_add_coordinate(cw, 0);
    AG_BOUNDARY* before = f->ob;
    EXPECT_EQ(ag_face_set_outer_from_curve(cw, f, 1e-6, 1e-6, &status), 2);
    EXPECT_EQ(f->ob, before);
    ag_free(&cw);
    // Back to the whole domain.
    ag_face_untrim_outer(f, &status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(startOf(f->ob->te0), (std::array<double, 2>{0, 0}));
    EXPECT_EQ(boundaries(f), 2);
    ag_free(&f);
    ag_free(&square);
    ag_free(&hole);
}

TEST_F(FaceFixture, FacesWithoutBoundariesAndTwins) {
    AG_FACE* bare = ag_face_make(facePlane(1), nullptr);
    AG_CURVE* square = loop2({{2, 2}, {6, 2}, {6, 6}, {2, 6}});
    ag_curve_add_coordinate(square, 0);
    int status = 0;
    EXPECT_EQ(ag_face_add_inner_from_curve(square, bare, 1e-6, 1e-6, &status), 3);
    EXPECT_EQ(ag_face_add_inner_boundary(bare, nullptr), 3);
    ag_face_untrim_outer(bare, &status);
    EXPECT_EQ(status, 1);
    status = 0;
    EXPECT_EQ(ag_face_iso_curve(5, static_cast<AG_SURFACE*>(bare->srf), nullptr, 0, &status),
              nullptr);
    ag_face_shrink_surface(bare, 1, 1);
    EXPECT_TRUE(gTrimmed.empty());
    EXPECT_EQ(ag_face_shrink_and_reparam(bare), 0);
    // An outer boundary whose edge has a twin elsewhere is not replaced.
    AG_FACE* f = ag_face_from_srf(facePlane(1));
    AG_TEDGE* elsewhere = ag_tedge_make(nullptr, nullptr, nullptr);
    f->ob->te0->twin = elsewhere;
    EXPECT_EQ(ag_face_set_outer_from_curve(square, f, 1e-6, 1e-6, &status), 1);
    ag_face_untrim_outer(f, &status);
    EXPECT_EQ(status, 2);
    f->ob->te0->twin = nullptr;
    ag_free(&elsewhere);
    ag_free(&f);
    ag_free(&bare);
    ag_free(&square);
}

TEST_F(FaceFixture, ShrinkMarginsAndKnotSnapping) {
    AG_CURVE* c = loop2({{3, 3}, {7, 3}, {7, 5}, {3, 5}});
    int status = 0;
    AG_FACE* f = ag_face_from_curves(facePlane(5), 1, &c, 1e-6, 1e-6, 0, &status);
    ASSERT_EQ(status, 0);
    ag_face_shrink_surface(f, 1, 1);
    ASSERT_EQ(gTrimmed.size(), 4u);
    EXPECT_NEAR(gTrimmed[0], 3 - 0.08, 1e-12);
    EXPECT_NEAR(gTrimmed[1], 3 - 0.04, 1e-12);
    EXPECT_NEAR(gTrimmed[2], 7 + 0.08, 1e-12);
    EXPECT_NEAR(gTrimmed[3], 5 + 0.04, 1e-12);
    ag_face_shrink_surface(f, 0, 0);
    EXPECT_EQ(gTrimmed, (std::vector<double>{2, 2, 8, 6}));
    ag_face_shrink_surface(f, 1, 0);
    EXPECT_EQ(gTrimmed[1], 2.0);
    EXPECT_NEAR(gTrimmed[0], 2.92, 1e-12);
    // The region is under half the domain in both directions: both are
    // re-parametrised by length (the trimming fake leaves the plane as it
    // is, so the lengths are the plane's: 10).
    EXPECT_EQ(ag_face_shrink_and_reparam(f), 1);
    EXPECT_EQ(gTrimmed, (std::vector<double>{3, 3, 7, 5}));
    ag_free(&f);
    ag_free(&c);
}

TEST_F(FaceFixture, ReparamMapsTrimmingCurves) {
    // Bottom and top run along u; the sides along v. The top edge carries a
    // 3-D edge; the bottom edge runs against its parameter curve.
    AG_CURVE* c = loop2({{2, 2}, {6, 2}, {6, 6}, {2, 6}});
    int status = 0;
    AG_FACE* f = ag_face_from_curves(facePlane(1), 1, &c, 1e-6, 1e-6, 0, &status);
    ASSERT_EQ(status, 0);
    AG_TEDGE* bottom = f->ob->te0;
    AG_TEDGE* top = bottom->next->next;
    ag_free(&bottom->edge);
    bottom->revedge = 1;
    EXPECT_EQ(ag_face_reparam(f, 0, 1, 0), 1);
    auto* S = static_cast<AG_SURFACE*>(f->srf);
    EXPECT_EQ(*S->node0->u, 0.0);
    EXPECT_EQ(*S->noden->u, 1.0);
    EXPECT_NEAR(startOf(bottom)[0], 0.2, 1e-15);
    EXPECT_NEAR(endOf(bottom)[0], 0.6, 1e-15);
    EXPECT_EQ(startOf(bottom)[1], 2.0);
    double d[2];
    ag_curve_domain(static_cast<AG_CURVE*>(bottom->pedge), d);
    EXPECT_EQ(d[0], -1.0);
    EXPECT_EQ(d[1], 0.0);
    // The top edge's 3-D curve spans its chord length, and its parameter
    // curve follows.
    double ed[2], pd[2];
    ag_curve_domain(static_cast<AG_CURVE*>(top->edge), ed);
    ag_curve_domain(static_cast<AG_CURVE*>(top->pedge), pd);
    EXPECT_NEAR(ed[1] - ed[0], 4.0, 1e-12);
    EXPECT_EQ(pd[0], ed[0]);
    EXPECT_EQ(pd[1], ed[1]);
    EXPECT_EQ(ag_face_reparam(f, 2, 2, 1), 0);
    EXPECT_EQ(ag_face_reparam(nullptr, 0, 1, 1), 0);
    ag_free(&f);
    ag_free(&c);
}

TEST_F(FaceFixture, SplittingATrimmingEdgeKeepsTheLoopOrder) {
    AG_CURVE* c = loop2({{2, 2}, {6, 2}, {6, 6}, {2, 6}});
    int status = 0;
    AG_FACE* f = ag_face_from_curves(facePlane(1), 1, &c, 1e-6, 1e-6, 0, &status);
    ASSERT_EQ(status, 0);
    // Edge 2 (6,2)->(6,6) with its 3-D edge reversed: the edge runs down.
    AG_TEDGE* e1 = f->ob->te0;
    AG_TEDGE* e2 = e1->next;
    AG_TEDGE* e3 = e2->next;
    ag_curve_reverse(static_cast<AG_CURVE*>(e2->edge));
    e2->revedge = 1;
    double ed[2];
    ag_curve_domain(static_cast<AG_CURVE*>(e2->edge), ed);
    // Parameter curve of e2 on [-ed1, -ed0].
    ag_curve_reparam(static_cast<AG_CURVE*>(e2->pedge), -ed[1], -ed[0]);
    const double t = ed[0] + 1; // one unit down from (6, 6): the point (6, 5)
    AG_TEDGE* piece = ag_tedge_split(t, e2, &status);
    ASSERT_NE(piece, nullptr);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(e2->next, piece);
    EXPECT_EQ(piece->next, e3);
    EXPECT_EQ(piece->revedge, 1);
    EXPECT_EQ(endOf(e1), startOf(e2));
    EXPECT_EQ(endOf(e2), (std::array<double, 2>{6, 5}));
    EXPECT_EQ(startOf(piece), (std::array<double, 2>{6, 5}));
    EXPECT_EQ(endOf(piece), startOf(e3));
    // The new edge holds the 3-D piece before t: from (6, 6) to (6, 5).
    double P[3];
    ag_curve_end_point(static_cast<AG_CURVE*>(piece->edge), 0, P);
    EXPECT_EQ(P[1], 6.0);
    ag_curve_end_point(static_cast<AG_CURVE*>(e2->edge), 0, P);
    EXPECT_EQ(P[1], 5.0);
    // Without reversal the new edge goes in front. With a parameter-curve
    // tolerance both pieces are made to meet at the (u, v) found for the
    // edge's point (here shifted off the line to show it).
    ag_services.srf_point_uv = [](AG_SURFACE*, const double* X, double* uv, double, int*) {
        uv[0] = X[0];
        uv[1] = X[1] + 0.25;
        return 1;
    };
    e1->pe_tol = 1e-3;
    AG_TEDGE* front = ag_tedge_split(1, e1, &status);
    ASSERT_NE(front, nullptr);
    EXPECT_EQ(front->next, e1);
    EXPECT_EQ(front->pe_tol, 1e-3);
    EXPECT_EQ(endOf(front), startOf(e1));
    EXPECT_EQ(endOf(front), (std::array<double, 2>{3, 2.25}));
    // Outside the edge nothing happens.
    EXPECT_EQ(ag_tedge_split(100, e1, &status), nullptr);
    EXPECT_NE(status, 0);
    ag_free(&f);
    ag_free(&c);
}

TEST_F(FaceFixture, IsoLineEnteringTwiceGivesTwoSplines) {
    // A U-shaped face: the line v = 6 runs inside on [1, 4] and [6, 9].
    AG_CURVE* u = loop2({{1, 1}, {9, 1}, {9, 9}, {6, 9}, {6, 4}, {4, 4}, {4, 9}, {1, 9}});
    int status = 0;
    AG_FACE* f = ag_face_from_curves(facePlane(2), 1, &u, 1e-6, 1e-6, 0, &status);
    ASSERT_EQ(status, 0);
    auto* S = static_cast<AG_SURFACE*>(f->srf);
    for (int direct = 0; direct < 2; ++direct) {
        SCOPED_TRACE(direct);
        AG_CURVE* iso = direct != 0 ? ag_face_iso_v_direct(6, S, f, &status)
                                    : ag_face_iso_curve(6, S, f, 1, &status);
        ASSERT_NE(iso, nullptr);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(iso->nbs, 2);
        double P[3], Q[3];
        ag_eval_point(*iso->bs0->node0->t, iso->bs0, P);
        ag_eval_point(*iso->bs0->noden->t, iso->bs0, Q);
        EXPECT_NEAR(P[0], 1, 1e-12);
        EXPECT_NEAR(Q[0], 4, 1e-12);
        EXPECT_NEAR(Q[1], 6, 1e-12);
        AG_SPLINE* second = iso->bs0->next;
        ag_eval_point(*second->node0->t, second, P);
        ag_eval_point(*second->noden->t, second, Q);
        EXPECT_NEAR(P[0], 6, 1e-12);
        EXPECT_NEAR(Q[0], 9, 1e-12);
        ag_free(&iso);
    }
    // Along u = 5 the line meets the notch: inside on [1, 4] only.
    AG_CURVE* iso = ag_face_iso_curve(5, S, f, 0, &status);
    ASSERT_NE(iso, nullptr);
    EXPECT_EQ(iso->nbs, 1);
    double d[2];
    ag_curve_domain(iso, d);
    EXPECT_NEAR(d[0], 1, 1e-12);
    EXPECT_NEAR(d[1], 4, 1e-12);
    ag_free(&iso);
    // Outside the face there is nothing.
    EXPECT_EQ(ag_face_iso_curve(0.5, S, f, 0, &status), nullptr);
    EXPECT_EQ(ag_face_iso_u_direct(0.5, S, f, &status), nullptr);
    ag_free(&f);
    ag_free(&u);
}

TEST(FaceIntervals, OverlapsCountAsInside) {
    agtest::init();
    agtest::CountingAlloc counting;
    // Crossings at 2 (in) and 8 (out); the line runs along the boundary
    // on [8, 9].
    AG_IVL* head = nullptr;
    AG_IVL* a = ag_ivl_insert(2, -1, 1, &head, nullptr);
    ag_ivl_insert(8, 1, -1, &head, a);
    ag_ivl_merge_overlap(8, 9, &head);
    std::vector<std::array<double, 3>> got;
    auto dump = [&]() {
        got.clear();
        AG_IVL* r = head;
        do {
            got.push_back({r->t, static_cast<double>(r->before), static_cast<double>(r->after)});
            r = r->next;
        } while (r != head);
    };
    dump();
    EXPECT_EQ(got, (std::vector<std::array<double, 3>>{{2, -1, 1}, {8, 1, 0}, {9, 0, -1}}));
    // An overlap before everything, in a list of several.
    ag_ivl_merge_overlap(0.5, 1, &head);
    dump();
    EXPECT_EQ(got[0], (std::array<double, 3>{0.5, -1, 0}));
    EXPECT_EQ(got[1], (std::array<double, 3>{1, 0, -1}));
    ag_ivl_free(&head);
    EXPECT_EQ(head, nullptr);
    // An empty list takes the overlap alone.
    ag_ivl_merge_overlap(3, 4, &head);
    dump();
    EXPECT_EQ(got, (std::vector<std::array<double, 3>>{{3, -1, 0}, {4, 0, -1}}));
    ag_ivl_free(&head);
    // Cutting a line on [0, 10] with crossings 2, 8 and the overlap [8, 9]
    // keeps [2, 9].
    head = nullptr;
    a = ag_ivl_insert(2, -1, 1, &head, nullptr);
    ag_ivl_insert(8, 1, -1, &head, a);
    ag_ivl_merge_overlap(8, 9, &head);
    ag_ivl_build(nullptr, nullptr, 0, 10, &head);
    dump();
    EXPECT_EQ(got.front(), (std::array<double, 3>{0, 2, -1}));
    EXPECT_EQ(got.back(), (std::array<double, 3>{10, -1, 2}));
    const double P[2] = {0, 0}, Q[2] = {10, 0};
    AG_CURVE* line = ag_curve_line_on(0, 10, P, Q, 2);
    AG_CURVE* kept = ag_ivl_cut_curve(head, line);
    ASSERT_NE(kept, nullptr);
    EXPECT_EQ(kept->nbs, 1);
    double d[2];
    ag_curve_domain(kept, d);
    EXPECT_NEAR(d[0], 2, 1e-12);
    EXPECT_NEAR(d[1], 9, 1e-12);
    ag_free(&kept);
    ag_ivl_free(&head);
    EXPECT_EQ(counting.live(), 0);
}

TEST_F(FaceFixture, AssemblyBox) {
    AG_ASSEMBLY asm1{AG_ASSEMBLY_ID, nullptr, nullptr};
    ag_assembly_box_update(&asm1);
    EXPECT_EQ(asm1.box, nullptr);
    AG_SHELL s1{}, s2{};
    s1.box = ag_box_new(3);
    s2.box = ag_box_new(3);
    const double a0[3] = {0, 0, 0}, a1[3] = {1, 1, 1}, b0[3] = {-1, 0.5, 0}, b1[3] = {0, 2, 3};
    ag_v_copy(a0, s1.box->min, 3);
    ag_v_copy(a1, s1.box->max, 3);
    ag_v_copy(b0, s2.box->min, 3);
    ag_v_copy(b1, s2.box->max, 3);
    AG_PART p1{AG_PART_ID, nullptr, nullptr, &asm1, &s1},
        p2{AG_PART_ID, nullptr, nullptr, &asm1, &s2};
    p1.next = p1.prev = &p2;
    p2.next = p2.prev = &p1;
    asm1.part0 = &p1;
    ag_assembly_box_update(&asm1);
    ASSERT_NE(asm1.box, nullptr);
    EXPECT_EQ(asm1.box->min[0], -1.0);
    EXPECT_EQ(asm1.box->max[1], 2.0);
    EXPECT_EQ(asm1.box->max[2], 3.0);
    ag_box_free(&asm1.box, 3);
    ag_box_free(&s1.box, 3);
    ag_box_free(&s2.box, 3);
}
