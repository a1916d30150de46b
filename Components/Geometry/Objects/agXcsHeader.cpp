/*
 * Implements the class operations for a curve/surface intersection result: a header that refers to
 * one curve and one surface and owns a ring of data points. Each point holds a curve parameter,
 * surface parameters, the two positions and the distance between them. The functions are gathered
 * in one static class record, which the register function enters in the class table for the
 * generic calls to use. The curve and surface are borrowed, so a copy shares them and freeing the
 * header leaves them alone, while the points are duplicated and released with their header.
 */
#include "Components/Geometry/Objects/agIntersectionHeaders.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"
#include "Components/Geometry/Objects/agTopologyPrivate.h"

#include <initializer_list>

#include <cmath>

namespace {

using agobj::CheckSink;

const char* const kXcsCheck[] = {
    "0: 5 (number of valid AG_XCS_HEADER ag_check() messages)",
    "1: The AG_XCS_HEADER object class record is corrupt.",
    "2: ->crv is bad",
    "3: ->srf is bad",
    "4: ->eps < 0.0",
    "5: |->C - ->S| != ->dist",
};
// The index is the value xcsCompare returns. Codes 9 to 17 are computed there from a row number,
// so these lines and those rows must keep the same order.
const char* const kXcsCompare[] = {
    "0: 18 (number of valid AG_XCS_HEADER ag_compare() messages)",
    "1: different ->crv values",
    "2: different ->srf values",
    "3: different numbers of data points",
    "4: data points have different ->t values",
    "5: data points have different ->uv[0] values",
    "6: data points have different ->uv[1] values",
    "7: data points have different ->C values",
    "8: data points have different ->S values",
    "9: data points have different ->at_t_knot values",
    "10: data points have different ->at_u_knot values",
    "11: data points have different ->at_v_knot values",
    "12: data points have different ->md_C_to_su values",
    "13: data points have different ->md_C_to_su values",
    "14: data points have different ->md_S_to_C values",
    "15: data points have different ->parallel values",
    "16: data points have different ->from values",
    "17: data points have different ->to values",
    "18: different ->eps values",
};
const char* const* const kXcsMessages[] = {kXcsCheck, kXcsCompare};

AG_XCS_HEADER* asXcs(void* ob) {
    return static_cast<AG_XCS_HEADER*>(ob);
}

// A failed test hands its code to the sink, and the sink's answer decides what follows: true ends
// the check at once, false lets the later tests run. This lets the same function serve both check
// entries of the record.
int xcsChecks(AG_XCS_HEADER* h, CheckSink& s) {
    if (!agobj::recordMatches(AG_XCS_HEADER_ID, AG_OB_ID, "AG_XCS_HEADER", sizeof(AG_XCS_HEADER)) &&
        s.fail(1))
        return s.result();
    // A header without a curve or surface passes, because the null test comes before ag_check.
    if (h->crv != nullptr && ag_check(h->crv) != 0 && s.fail(2))
        return s.result();
    if (h->srf != nullptr && ag_check(h->srf) != 0 && s.fail(3))
        return s.result();
    if (h->eps < 0.0 && s.fail(4))
        return s.result();
    // The test works on squares and so needs no square root: a dist of 0.5 must go with a squared
    // distance of 0.25. The tolerance is on the squares too, so with a dist of 0 the two positions
    // may be about 1.5e-8 apart.
    for (AG_XCSD* p : agtopo::ringMembers(h->xcsd0))
        if (std::fabs(p->dist * p->dist - ag_v_dist2(p->C, p->S, 3)) > 2.220446049250313e-16) {
            s.fail(5);
            // One bad point is enough, so code 5 is raised at most once per check.
            break;
        }
    return s.result();
}

// Returns 0 for a match, otherwise the code of the first difference found. Points are paired by
// position from each ring's head, so equal rings that start at different points do not match.
int xcsCompare(void* a, void* b) {
    AG_XCS_HEADER* A = asXcs(a);
    AG_XCS_HEADER* B = asXcs(b);
    if (ag_compare(A->crv, B->crv) != 0)
        return 1;
    if (ag_compare(A->srf, B->srf) != 0)
        return 2;
    const auto pa = agtopo::ringMembers(A->xcsd0), pb = agtopo::ringMembers(B->xcsd0);
    // Equal counts are required before the loop, which uses one index for both lists.
    if (pa.size() != pb.size())
        return 3;
    for (size_t i = 0; i < pa.size(); ++i) {
        const AG_XCSD* p = pa[i];
        const AG_XCSD* q = pb[i];
        if (std::fabs(p->t - q->t) > 1e-10)
            return 4;
        if (std::fabs(p->uv[0] - q->uv[0]) > 1e-10)
            return 5;
        if (std::fabs(p->uv[1] - q->uv[1]) > 1e-10)
            return 6;
        // The limit applies to the squared distance, so positions may differ by 1e-6. Points 2e-6
        // apart give 4e-12 and return 7.
        if (ag_v_dist2(p->C, q->C, 3) > 1e-12)
            return 7;
        if (ag_v_dist2(p->S, q->S, 3) > 1e-12)
            return 8;
        // Row k stands for code 9 + k: a different md_S_to_C is in row 5 and returns 14. The loop
        // bound below must follow the number of rows.
        const int ints[][2] = {{p->at_t_knot, q->at_t_knot},
                               {p->at_u_knot, q->at_u_knot},
                               {p->at_v_knot, q->at_v_knot},
                               {p->md_C_to_su, q->md_C_to_su},
                               {p->md_C_to_sv, q->md_C_to_sv},
                               {p->md_S_to_C, q->md_S_to_C},
                               {p->parallel, q->parallel},
                               {p->from, q->from},
                               {p->to, q->to}};
        for (int k = 0; k < 9; ++k)
            if (ints[k][0] != ints[k][1])
                return 9 + k;
    }
    // The header's own tolerance is compared last and exactly, so 18 means that the curve, surface
    // and points all matched.
    return A->eps != B->eps ? 18 : 0;
}

// Builds a new header with its own points but the same curve and surface pointers. Returns null if
// the header or any of its points cannot be allocated.
void* xcsCopy(void* ob) {
    AG_XCS_HEADER* src = asXcs(ob);
    auto* h = static_cast<AG_XCS_HEADER*>(ag_create(AG_XCS_HEADER_ID));
    if (h == nullptr)
        return nullptr;
    h->eps = src->eps;
    h->crv = src->crv;
    h->srf = src->srf;
    for (AG_XCSD* p : agtopo::ringMembers(src->xcsd0)) {
        // The head's prev is the last point of the ring, so each new point is added at the end and
        // the source order is kept. For the first point there is no ring yet and null is passed.
        auto* q = static_cast<AG_XCSD*>(ag_ring_alloc(
            nullptr, h->xcsd0 != nullptr ? h->xcsd0->prev : nullptr, sizeof(AG_XCSD)));
        if (q == nullptr) {
            // Points copied so far already hang on the new header, so freeing it releases them as
            // well.
            ag_free(&h);
            return nullptr;
        }
        // The structure assignment below overwrites the links with those of the source ring. They
        // are saved first and put back afterwards, or the copy would point into the source.
        AG_XCSD* next = q->next;
        AG_XCSD* prev = q->prev;
        *q = *p;
        q->next = next;
        q->prev = prev;
        // Only the first copied point becomes the head. Later passes and the cleanup above depend
        // on it being set here.
        if (h->xcsd0 == nullptr)
            h->xcsd0 = q;
    }
    return h;
}

int xcsFree(void** obp) {
    AG_XCS_HEADER* h = asXcs(*obp);
    // The curve and surface belong to others, so their pointers are dropped without freeing them.
    h->crv = nullptr;
    h->srf = nullptr;
    // The ring is gathered once, before the first point is released, so the loop never reads a
    // link from freed memory. The points go before the header because the header holds their head.
    for (AG_XCSD* p : agtopo::ringMembers(h->xcsd0))
        ag_dealloc(&p, sizeof(AG_XCSD));
    h->xcsd0 = nullptr;
    ag_dealloc(obp, sizeof(AG_XCS_HEADER));
    return 0;
}

// A kind of 0 prints nothing, 1 stops after the summary line and 2 adds the points. Any other kind
// also prints the curve and surface two levels lower, so 3 prints them with kind 1.
int xcsPrint(void* ob, int kind) {
    AG_XCS_HEADER* h = asXcs(ob);
    if (kind == 0)
        return 0;
    const auto points = agtopo::ringMembers(h->xcsd0);
    ag_printf("eps = %g  crv = %s  srf = %s  %d intersection points.\n", h->eps,
              agobj::PtrText(h->crv).c_str(), agobj::PtrText(h->srf).c_str(),
              static_cast<int>(points.size()));
    if (kind == 1)
        return 0;
    for (AG_XCSD* p : points) {
        ag_printf("\nC = crv(%g%s) = (%g  %g  %g)\n", p->t, p->at_t_knot ? "(knot)" : "", p->C[0],
                  p->C[1], p->C[2]);
        ag_printf("S = srf(%g%s  %g%s) = (%g  %g  %g)\n", p->uv[0], p->at_u_knot ? "(knot)" : "",
                  p->uv[1], p->at_v_knot ? "(knot)" : "", p->S[0], p->S[1], p->S[2]);
        ag_printf("|C - S| = %g\n", p->dist);
        if (p->parallel)
            ag_print_text("The curve's tangent is perpidicular to the surface's normal.\n");
        // The side codes are 0 within, 1 above and -1 below the surface, while -2 means that the
        // curve ends there. Any other code gives an empty text.
        const char* from = p->from == 0    ? "within surface"
                           : p->from == 1  ? "above surface"
                           : p->from == -2 ? "left end of curve"
                           : p->from == -1 ? "below surface"
                                           : "";
        // These texts carry the full stop and newline of the sentence, since the format that
        // prints them ends without one.
        const char* to = p->to == 0    ? "within surface.\n"
                         : p->to == 1  ? "above surface.\n"
                         : p->to == -2 ? "right end of curve.\n"
                         : p->to == -1 ? "below surface.\n"
                                       : "";
        ag_printf("Curve is from %s, to %s", from, to);
    }
    if (kind != 2) {
        ag_print(h->crv, kind - 2);
        ag_print(h->srf, kind - 2);
    }
    return 0;
}

int xcsDraw(void* ob) {
    AG_XCS_HEADER* h = asXcs(ob);
    const auto points = agtopo::ringMembers(h->xcsd0);
    // Only neighbours in list order are joined, and the last point is never joined to the first.
    // The test for a growing parameter skips pairs that run backwards along the curve.
    for (size_t i = 0; i < points.size(); ++i) {
        AG_XCSD* p = points[i];
        agobj::drawPointAt(p->C, 3);
        // With a distance of 0 both positions coincide and one marker is enough.
        if (p->dist > 0.0)
            agobj::drawPointAt(p->S, 3);
        // Between a point going into the surface and the next coming out
        // of it, the curve runs inside the surface.
        if (i + 1 < points.size() && p->to == 0 && points[i + 1]->from == 0 &&
            points[i + 1]->t > p->t && h->crv != nullptr) {
            // The piece is a temporary object made for this drawing and is freed right after it.
            void* piece = ag_sub_piece(h->crv, p->t, points[i + 1]->t);
            ag_draw(piece);
            ag_free(&piece);
        }
    }
    return 0;
}

// Filled once during static initialisation. The class table receives its address, so it must live
// as long as the table is in use.
AG_CLASS_RECORD gXcsRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_OB_ID;
    r.name = "AG_XCS_HEADER";
    r.size = static_cast<int>(sizeof(AG_XCS_HEADER));
    r.messages = kXcsMessages;
    // This entry and check_report run the same tests and differ only in the flag and level given
    // to the sink.
    r.check = [](void* ob) {
        CheckSink s(ob, false, 0);
        return xcsChecks(asXcs(ob), s);
    };
    r.check_report = [](void* ob, int level) {
        CheckSink s(ob, true, level);
        return xcsChecks(asXcs(ob), s);
    };
    r.compare = xcsCompare;
    r.copy = xcsCopy;
    r.create = []() -> void* {
        auto* h = static_cast<AG_XCS_HEADER*>(ag_alloc(sizeof(AG_XCS_HEADER)));
        // The new header starts with an empty ring, which xcsCopy relies on to recognise its first
        // point.
        if (h != nullptr) {
            *h = AG_XCS_HEADER{};
            h->id = AG_XCS_HEADER_ID;
        }
        return h;
    };
    r.free = xcsFree;
    r.print = xcsPrint;
    r.read = agobj::notStreamed;
    r.write = agobj::notStreamed;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    r.child = agobj::noChild;
    r.num_children = [](void* ob) {
        return static_cast<int>(agtopo::ringMembers(asXcs(ob)->xcsd0).size());
    };
    // Counts the header and its points. The borrowed curve and surface are left out.
    r.size_of = [](void* ob) {
        return sizeof(AG_XCS_HEADER) +
               agtopo::ringMembers(asXcs(ob)->xcsd0).size() * sizeof(AG_XCSD);
    };
    r.draw = xcsDraw;
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_xcs_header_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_XCS_HEADER_ID, AG_OB_ID, &gXcsRecord);
}
