/*
 * Feeds NaN values, null pointers, empty rings and degenerate curves to the surface, face, loop
 * and intersection functions and checks the result each gives. The cases sit in one table of
 * lambdas that build their own input, make the calls, free what they built and return whether the
 * results were as expected. One loop runs them in order, naming the family and case if one fails.
 * The allocation count is checked once after the loop, so a case that forgets to free something
 * fails the test there, without its name.
 */
#include "Components/Geometry/Kernel/agFaceFromCurves.h"
#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agLoops.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agXss.h"
#include "Components/Geometry/Kernel/tests/agTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const double kSurfaceNan = std::nan("");

// Makes a segment in the plane z = 0; the caller frees it.
AG_SPLINE* badLine3(double x0, double y0, double x1, double y1) {
    const double P[3] = {x0, y0, 0}, Q[3] = {x1, y1, 0};
    return ag_spline_line(P, Q, 3);
}

// A bilinear unit square in the plane z = 0, where (0.5, 0.5) maps to (0.5, 0.5, 0). The cases
// hand it straight to a face and free just the face, so the face has to own it.
AG_SURFACE* unitPlaneSurface() {
    return agtest::surface(1, 1, 1, 1, {0, 1}, {0, 1}, {0, 0, 0, 1, 0, 0, 0, 1, 0, 1, 1, 0}, 3);
}

// Walks the node columns along unext and each column along vnext until null. Nodes without a
// control point are skipped, and just the first dim numbers of the others are tested, so a weight
// stored behind them is not looked at.
bool finiteNet(AG_SURFACE* s) {
    for (AG_SNODE* col = s->node0; col != nullptr; col = col->unext)
        for (AG_SNODE* n = col; n != nullptr; n = n->vnext)
            for (int c = 0; n->Pw != nullptr && c < s->dim; ++c)
                if (!std::isfinite(n->Pw[c]))
                    return false;
    return true;
}

} // namespace

// Surfaces, faces and the intersection records turn away bad input with
// their failure results and leave nothing allocated.
TEST(AgSurfaceBadInput, EveryEntryGivesItsFailureResult) {
    agtest::init();
    agtest::SurfaceClass surfaces;
    agtest::TopologyClasses topology;
    agtest::CountingAlloc alloc;
    // One NaN coordinate is enough to spoil a vector or a parameter pair; the others stay ordinary
    // numbers.
    const double nan3[3] = {kSurfaceNan, 0, 0}, uvNan[2] = {kSurfaceNan, 0.5}, uv[2] = {0.5, 0.5};
    const double T[3] = {1, 0, 0};
    const agtest::BadInputCase cases[] = {
        {"surfaces from curves", "NaN range of a ruled surface",
         [] {
             AG_SPLINE* a = badLine3(0, 0, 1, 0);
             AG_SPLINE* b = badLine3(0, 1, 1, 1);
             // Comparisons with NaN are false, so a test such as start >= end would not catch this
             // range by itself. The result is kept in ok so that the inputs can be freed before
             // returning.
             const bool ok = ag_srf_ruled(a, b, kSurfaceNan, 1, 1) == nullptr;
             ag_free(&a);
             ag_free(&b);
             return ok;
         }},
        {"surfaces from curves", "NaN extrusion vector",
         [&] {
             AG_SPLINE* a = badLine3(0, 0, 1, 0);
             // The second call has a finite vector but equal range ends, 2 and 2, so it is the
             // empty range that must be refused.
             const bool ok = ag_srf_extrude(a, nan3, 1, 0, 1) == nullptr &&
                             ag_srf_extrude(a, T, 1, 2, 2) == nullptr;
             ag_free(&a);
             return ok;
         }},
        {"surfaces from curves", "zero weight keeps the net finite",
         [] {
             // Each control point has four numbers, the last being its weight, and the middle
             // weight is 0. Dividing by it would give infinities or NaN. Unlike its neighbours
             // this case expects a surface, with finite control points.
             AG_SPLINE* a =
                 agtest::spline(2, 1, {0, 0, 1, 1}, {0, 0, 0, 1, 1, 1, 0, 0, 2, 0, 0, 1}, 3, true);
             AG_SPLINE* b =
                 agtest::spline(2, 1, {0, 0, 1, 1}, {0, 1, 0, 1, 1, 2, 0, 0, 2, 1, 0, 1}, 3, true);
             AG_SURFACE* s = ag_srf_ruled(a, b, 0, 1, 1);
             const bool ok = s != nullptr && finiteNet(s);
             ag_free(&s);
             ag_free(&a);
             ag_free(&b);
             return ok;
         }},
        {"surfaces from curves", "coincident loft sections",
         [] {
             AG_SPLINE* a = badLine3(0, 0, 1, 0);
             AG_SPLINE* b = badLine3(0, 0, 1, 0);
             // Links the two splines by hand into a ring of two, the form in which the loft takes
             // its sections. They coincide, so there is no distance between them to spread v over;
             // the second call fails for having one section.
             a->next = a->prev = b;
             b->next = b->prev = a;
             const bool ok =
                 ag_srf_loft_sections(2, a) == nullptr && ag_srf_loft_sections(1, a) == nullptr;
             // Each spline becomes a ring of its own again before it is freed, so neither keeps a
             // link to the other.
             a->next = a->prev = a;
             b->next = b->prev = b;
             ag_free(&a);
             ag_free(&b);
             return ok;
         }},
        {"surfaces from curves", "zero-length spline in a loft",
         [] {
             AG_SPLINE* a = badLine3(0, 0, 1, 0);
             // Both control points are (2, 2, 0), so the length is 0 and no fractions of it can be
             // formed to match breakpoints by.
             AG_SPLINE* b = agtest::spline(1, 1, {0, 1}, {2, 2, 0, 2, 2, 0}, 3);
             a->next = a->prev = b;
             b->next = b->prev = a;
             AG_SPLINE_LIST list{3, 2, a};
             int flag = 0;
             const bool ok = ag_splines_compatible_by_length(&list, 0.05, &flag) == nullptr;
             a->next = a->prev = a;
             b->next = b->prev = b;
             ag_free(&a);
             ag_free(&b);
             return ok;
         }},
        {"faces", "NaN iso parameter and reparametrisation range",
         [] {
             AG_FACE* f = ag_face_from_srf(unitPlaneSurface());
             int status = 0;
             // The curve functions refuse with null, while the reparametrisation is expected to
             // answer 0.
             const bool ok = ag_face_iso_curve(kSurfaceNan, static_cast<AG_SURFACE*>(f->srf), f, 0,
                                               &status) == nullptr &&
                             ag_face_iso_u_direct(kSurfaceNan, static_cast<AG_SURFACE*>(f->srf), f,
                                                  &status) == nullptr &&
                             ag_face_reparam(f, kSurfaceNan, 1, 0) == 0;
             ag_free(&f);
             return ok;
         }},
        {"faces", "NaN split parameter",
         [] {
             AG_FACE* f = ag_face_from_srf(unitPlaneSurface());
             int status = 0;
             const bool ok =
                 ag_tedge_split(kSurfaceNan, f->ob->te0, &status) == nullptr && status != 0;
             ag_free(&f);
             return ok;
         }},
        {"faces", "faces without boundaries",
         [] {
             AG_FACE* f = ag_face_make(unitPlaneSurface(), nullptr);
             AG_RING_ITEM* faces = nullptr;
             ag_ring_add_unique(f, &faces);
             ag_faces_delete_connected(&faces); // frees f
             ag_ring_free(&faces);
             // A second face is needed because the first is already gone.
             AG_FACE* g = ag_face_make(unitPlaneSurface(), nullptr);
             const bool ok =
                 ag_face_add_inner_boundary(g, nullptr) == 3 && ag_face_shrink_and_reparam(g) == 0;
             ag_free(&g);
             return ok;
         }},
        {"face/face records", "NaN (u, v) in the face frame",
         [&] {
             AG_FACE* f = ag_face_make(unitPlaneSurface(), nullptr);
             double P[3], N[3];
             int status = 0;
             // A result of 0 is not enough for the wedge test: status must be set as well. Just
             // the third parameter pair holds the NaN.
             const bool ok = ag_face_point_normal(uvNan[0], uvNan[1], f, P, N) < 0 &&
                             ag_ffx_wedge_test(0, T, T, T, f, f, f, uv, uv, uvNan, &status) == 0 &&
                             status != 0;
             ag_free(&f);
             return ok;
         }},
        {"face/face records", "null and one-member rings",
         [] {
             // A record made of nulls and zeros still forms a ring of one, and freeing the ring
             // must reset the caller's pointer, which is checked below.
             AG_FFX_POINT* one =
                 ag_ffx_point_new(nullptr, 0, 0, nullptr, nullptr, 0, 0, nullptr, nullptr, nullptr,
                                  nullptr, 0, 0, nullptr, nullptr, 0, 0, 0, 0);
             ag_ffx_point_ring_free(&one);
             AG_EDGE_NODE* list = nullptr;
             int status = 0;
             AG_EDGE_POINT* none = nullptr;
             ag_edge_points_merge(nullptr, &none, &list, &status);
             return one == nullptr && list == nullptr &&
                    ag_edge_list_find(nullptr, &list) == nullptr &&
                    ag_edge_point_at(nullptr, 0) == nullptr &&
                    ag_edge_partner_match(nullptr, nullptr, &list) == nullptr &&
                    ag_pair_map_find(nullptr, nullptr, nullptr) == nullptr;
         }},
        {"loops", "null and one-member rings",
         [] {
             int status = 0;
             // A new node is its own ring. Removing it must hand the same node back without
             // freeing it, since the following calls and the release below still use it.
             AG_LOOP_NODE* one = ag_loop_node_new(nullptr, nullptr, 1, nullptr, nullptr);
             const bool ok = one->next == one &&
                             ag_loop_node_remove(one, 0, nullptr, nullptr) == one &&
                             ag_loop_tree_make_faces(nullptr, one, 0, 0, &status) == nullptr &&
                             ag_loop_ring_after_largest(one, nullptr) == one;
             ag_dealloc(&one, sizeof(AG_LOOP_NODE));
             AG_RING_ITEM* items = nullptr;
             // Starts at -1 so that the 0 expected below shows the call stored its answer even for
             // a null ring.
             int result = -1;
             ag_ring_check_loops(nullptr, nullptr, &result);
             ag_ring_drop_loop_duplicates(&items);
             ag_ring_free_edge_loops(&items);
             ag_chain_build(nullptr);
             AG_CHAIN_NODE* chains = nullptr;
             ag_chain_list_free(&chains, 1);
             ag_chain_queue_segments(nullptr, nullptr);
             return ok && result == 0 && items == nullptr &&
                    ag_chain_vertex_unique(nullptr, nullptr, 1, nullptr);
         }},
        {"intersection records", "null rings and records",
         [] {
             // The braces zero the record, so its pointers are null when it is freed.
             AG_SSX_WORK work{};
             ag_ssx_work_free(&work);
             ag_ve_free(nullptr);
             // These calls give nothing to compare; they pass by returning normally on null.
             AG_XSS_HEADER* h = nullptr;
             ag_xss_header_free(&h);
             ag_cnorm_holder_init(nullptr);
             ag_cnorm_boxes_init(nullptr);
             AG_IVL* ivl = nullptr;
             ag_ivl_free(&ivl);
             return work.spans == nullptr && ag_ivl_cut_curve(nullptr, nullptr) == nullptr;
         }},
    };
    for (const agtest::BadInputCase& c : cases) {
        SCOPED_TRACE(testing::Message() << c.family << ": " << c.name);
        // A failed expectation does not end the loop, so the remaining cases still run.
        EXPECT_TRUE(c.failsCleanly());
    }
    EXPECT_EQ(alloc.live(), 0);
}
