/*
 * Implements the class operations for a surface/surface intersection result made up of whole
 * objects: two referenced surfaces, the curve lists x_crvs and x_crvs_ov, and the points in x_pts.
 * The surfaces are borrowed, while the lists and points belong to the header and are copied and
 * freed with it. Most of the work is passed on to the generic calls on these parts, and checking
 * and comparing derive their codes from a part's place in an array. The static record at the end
 * ties the functions to the class.
 */
#include "Components/Geometry/Objects/agIntersectionHeaders.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <initializer_list>

namespace {

using agobj::CheckSink;

const char* const kXss3dCheck[] = {
    "0: 7 (number of valid AG_XSS_3D_HEADER ag_check() messages)",
    "1: The AG_XSS_3D_HEADER object class record is corrupt.",
    "2: ->srfA is bad",
    "3: ->srfB is bad",
    "4: ->x_crvs is bad",
    "5: ->x_pts is bad",
    "6: ->x_crvs_ov is bad",
    "7: ->ftol < 0.0",
};
const char* const kXss3dCompare[] = {
    "0: 6 (number of valid AG_XSS_3D_HEADER ag_compare() messages)",
    "1: different ->srfA values",
    "2: different ->srfB values",
    "3: different ->x_crvs values",
    "4: different ->x_xpts values",
    "5: different ->x_crvs_ov values",
    "6: different ->ftol values",
};
const char* const* const kXss3dMessages[] = {kXss3dCheck, kXss3dCompare};

AG_XSS_3D_HEADER* asXss3d(void* ob) {
    return static_cast<AG_XSS_3D_HEADER*>(ob);
}

int xss3dChecks(AG_XSS_3D_HEADER* h, CheckSink& s) {
    if (!agobj::recordMatches(AG_XSS_3D_HEADER_ID, AG_OB_ID, "AG_XSS_3D_HEADER",
                              sizeof(AG_XSS_3D_HEADER)) &&
        s.fail(1))
        return s.result();
    // Index i reports code 2 + i, so x_pts at index 3 reports 5. Parts that are null are skipped,
    // and a true answer from the sink ends the check.
    void* parts[] = {h->srfA, h->srfB, h->x_crvs, h->x_pts, h->x_crvs_ov};
    for (int i = 0; i < 5; ++i)
        if (parts[i] != nullptr && ag_check(parts[i]) != 0 && s.fail(2 + i))
            return s.result();
    if (h->ftol < 0.0)
        s.fail(7);
    return s.result();
}

int xss3dCompare(void* a, void* b) {
    AG_XSS_3D_HEADER* A = asXss3d(a);
    AG_XSS_3D_HEADER* B = asXss3d(b);
    // Both arrays must list the parts in the same order, because index i returns code 1 + i: a
    // difference in x_crvs_ov at index 4 returns 5.
    void* pa[] = {A->srfA, A->srfB, A->x_crvs, A->x_pts, A->x_crvs_ov};
    void* pb[] = {B->srfA, B->srfB, B->x_crvs, B->x_pts, B->x_crvs_ov};
    for (int i = 0; i < 5; ++i)
        if (pa[i] != nullptr && ag_compare(pa[i], pb[i]) != 0)
            return 1 + i;
    // The tolerances are compared exactly, and only after no part has shown a difference.
    return A->ftol != B->ftol ? 6 : 0;
}

// The copy shares the surfaces with its source but gets its own curve lists and points through
// ag_copy. Returns null on failure, never a partly filled header.
void* xss3dCopy(void* ob) {
    AG_XSS_3D_HEADER* src = asXss3d(ob);
    auto* h = static_cast<AG_XSS_3D_HEADER*>(ag_create(AG_XSS_3D_HEADER_ID));
    if (h == nullptr)
        return nullptr;
    h->ftol = src->ftol;
    h->srfA = src->srfA;
    h->srfB = src->srfB;
    h->x_crvs = static_cast<AG_CRVS_LIST*>(ag_copy(src->x_crvs));
    h->x_pts = ag_copy(src->x_pts);
    h->x_crvs_ov = static_cast<AG_CRVS_LIST*>(ag_copy(src->x_crvs_ov));
    // A null result counts as a failure only where the source had something to copy. A part that
    // is null in both is simply absent.
    if ((src->x_crvs != nullptr && h->x_crvs == nullptr) ||
        (src->x_pts != nullptr && h->x_pts == nullptr) ||
        (src->x_crvs_ov != nullptr && h->x_crvs_ov == nullptr)) {
        // Freeing the new header releases the parts that were copied before the failure, and the
        // shared surfaces stay untouched.
        ag_free(&h);
        return nullptr;
    }
    return h;
}

// A kind of 0 prints nothing and 1 stops after the summary. Beyond that each part is printed two
// levels lower, so kind 3 prints the parts with kind 1.
int xss3dPrint(void* ob, int kind) {
    AG_XSS_3D_HEADER* h = asXss3d(ob);
    if (kind == 0)
        return 0;
    ag_printf("ssx header ponter:  %s\n", agobj::PtrText(h).c_str());
    ag_printf("->ftol              %g\n", h->ftol);
    ag_printf("->srfA              %s\n", agobj::PtrText(h->srfA).c_str());
    ag_printf("->srfB              %s\n", agobj::PtrText(h->srfB).c_str());
    ag_printf("->x_crvs            %s  ( %d curves )\n", agobj::PtrText(h->x_crvs).c_str(),
              ag_num_children(h->x_crvs));
    ag_printf("->x_pts             %s  ( %d points )\n", agobj::PtrText(h->x_pts).c_str(),
              ag_num_children(h->x_pts));
    ag_printf("->x_crvs_ov         %s  ( %d curves )\n", agobj::PtrText(h->x_crvs_ov).c_str(),
              ag_num_children(h->x_crvs_ov));
    if (kind == 1)
        return 0;
    // The casts give all elements of the braced list the same type, void*, without which the loop
    // would not compile.
    for (void* part : {h->srfA, h->srfB, static_cast<void*>(h->x_crvs), h->x_pts,
                       static_cast<void*>(h->x_crvs_ov)})
        ag_print(part, kind - 2);
    return 0;
}

// A curve list's storage: the list, its elements and a link record each.
size_t xss3dListSize(AG_CRVS_LIST* list) {
    if (list == nullptr)
        return 0;
    size_t size = sizeof(AG_CRVS_LIST);
    AG_LINK* link = list->crvs0;
    // The walk ends after n links or at a null link, whichever comes first. The count also stops
    // it when the links close into a ring.
    for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next)
        size += ag_size(link->ob) + sizeof(AG_LINK);
    return size;
}

AG_CLASS_RECORD gXss3dRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_OB_ID;
    r.name = "AG_XSS_3D_HEADER";
    r.size = static_cast<int>(sizeof(AG_XSS_3D_HEADER));
    r.messages = kXss3dMessages;
    r.check = [](void* ob) {
        CheckSink s(ob, false, 0);
        return xss3dChecks(asXss3d(ob), s);
    };
    r.check_report = [](void* ob, int level) {
        CheckSink s(ob, true, level);
        return xss3dChecks(asXss3d(ob), s);
    };
    r.compare = xss3dCompare;
    r.copy = xss3dCopy;
    r.create = []() -> void* {
        auto* h = static_cast<AG_XSS_3D_HEADER*>(ag_alloc(sizeof(AG_XSS_3D_HEADER)));
        // All parts start out empty, so a copy that fails midway can be freed without touching
        // stray pointers.
        if (h != nullptr) {
            *h = AG_XSS_3D_HEADER{};
            h->id = AG_XSS_3D_HEADER_ID;
        }
        return h;
    };
    r.free = [](void** obp) {
        AG_XSS_3D_HEADER* h = asXss3d(*obp);
        // The surfaces belong to others and are only forgotten here. The three owned parts are
        // then freed before the header that holds their pointers.
        h->srfA = h->srfB = nullptr;
        ag_free(&h->x_crvs);
        ag_free(&h->x_pts);
        ag_free(&h->x_crvs_ov);
        ag_dealloc(obp, sizeof(AG_XSS_3D_HEADER));
        return 0;
    };
    r.print = xss3dPrint;
    r.read = agobj::notStreamed;
    r.write = agobj::notStreamed;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    // Children are the curves of x_crvs alone. This entry and num_children must use the same list,
    // or an index below the count could miss.
    r.child = [](void* ob, int index) { return ag_child(asXss3d(ob)->x_crvs, index); };
    r.num_children = [](void* ob) {
        AG_CRVS_LIST* l = asXss3d(ob)->x_crvs;
        return l != nullptr ? l->n : 0;
    };
    // Sums the header, both curve lists and the points. The borrowed surfaces are left out, and a
    // null list adds 0.
    r.size_of = [](void* ob) {
        AG_XSS_3D_HEADER* h = asXss3d(ob);
        return sizeof(AG_XSS_3D_HEADER) + xss3dListSize(h->x_crvs_ov) + xss3dListSize(h->x_crvs) +
               ag_size(h->x_pts);
    };
    // Tries every part that is present even after one has failed, and returns -1 if any of them
    // did.
    r.draw = [](void* ob) {
        AG_XSS_3D_HEADER* h = asXss3d(ob);
        int result = 0;
        for (void* part :
             {static_cast<void*>(h->x_crvs), h->x_pts, static_cast<void*>(h->x_crvs_ov)})
            if (part != nullptr && ag_draw(part) != 0)
                result = -1;
        return result;
    };
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_xss_3d_header_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_XSS_3D_HEADER_ID, AG_OB_ID, &gXss3dRecord);
}
