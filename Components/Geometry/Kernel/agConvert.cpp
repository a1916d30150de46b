/*
 * Dispatches on an object's class id to build a new object of the wanted kind, working on copies.
 * The conversions lean on each other: a shell made from a surface or face goes through ag_to_face,
 * and a B-spline made from another class goes through ag_to_curve. A list with one member is
 * unwrapped by recursion. New curves pass through finishCurve for form, corner splitting and
 * check, while faces, shells and surfaces go straight to the structural check. Several steps call
 * ag_services entries, which may be null and are tested before use.
 */
#include "Components/Geometry/Kernel/agConvert.h"

#include "Components/Geometry/Kernel/agChecks.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agTopology.h"

#include <vector>

namespace {

// Members of a list of either kind (general list or curve list).
std::vector<void*> membersOf(void* ob) {
    // An object of another class gives an empty vector. The general list is bounded by its length
    // as well as by a null link, the curve list by a null link alone.
    std::vector<void*> out;
    if (ag_class_id(ob) == AG_LIST_ID) {
        auto* l = static_cast<AG_LIST*>(ob);
        AG_LIST_LINK* k = l->link0;
        for (int i = 0; i < l->length && k != nullptr; ++i, k = k->next)
            out.push_back(k->ob);
    } else if (ag_class_id(ob) == AG_CRVS_LIST_ID) {
        auto* l = static_cast<AG_CRVS_LIST*>(ob);
        for (AG_LINK* k = l->crvs0; k != nullptr; k = k->next)
            out.push_back(k->ob);
    }
    return out;
}

// The structural check of a conversion's result: -99 (result freed) when
// it fails while the conversion check is on.
template <class T> int checked(T** out) {
    // With the check switched off even a null result returns 0, so callers must test the output as
    // well as the code.
    if (ag_conv_check_on() == 0)
        return 0;
    if (*out == nullptr || ag_check(*out) != 0) {
        ag_free(out);
        return -99;
    }
    return 0;
}

// Form, corners and check of a new curve.
int finishCurve(AG_CURVE* c, AG_CURVE** out) {
    // A null curve gives 0 and leaves *out null, the "nothing to convert" answer.
    if (c == nullptr)
        return 0;
    // A copied curve carries its source's form, so it is reset to force a fresh look at the
    // joints. A negative form, such as the -1 stored when neighbouring pieces do not meet, refuses
    // the curve with -9.
    ag_curve_form_reset(c);
    if (ag_curve_form(c) < 0) {
        ag_free(&c);
        return -9;
    }
    ag_curve_split_at_corners(c);
    *out = c;
    return checked(out);
}

// Returns a new curve running in the direction of te: revedge set means the edge runs the other
// way, so the copy is reversed and the shared edge stays as it is.
AG_CURVE* tedgeCurve(AG_TEDGE* te) {
    void* edge = ag_tedge_edge(te);
    if (edge == nullptr)
        return nullptr;
    AG_CURVE* c = ag_curve_copy(static_cast<AG_CURVE*>(edge), nullptr);
    if (c != nullptr && te->revedge != 0)
        ag_curve_reverse(c);
    return c;
}

// Walks the ring from te0 and joins the used edges end to end in ring order. -6 means no ring or a
// broken one, -5 no usable edge or a failed copy.
int boundaryCurve(AG_BOUNDARY* b, AG_CURVE** out) {
    if (b->te0 == nullptr)
        return -6;
    AG_CURVE* result = nullptr;
    AG_TEDGE* te = b->te0;
    do {
        AG_TEDGE* twin = te->twin;
        // An edge whose twin belongs to this same boundary is skipped on both passes, so it does
        // not appear in the outline twice. An entry with neither twin nor edge has no curve to
        // give and is skipped too.
        const bool used =
            (twin != nullptr && twin->owner != b) || (twin == nullptr && te->edge != nullptr);
        if (used) {
            AG_CURVE* piece = tedgeCurve(te);
            if (piece == nullptr) {
                ag_free(&result);
                return -5;
            }
            if (result == nullptr) {
                result = piece;
            } else {
                ag_curve_join(result, piece);
                ag_free(&piece);
            }
        }
        te = te->next;
        // A null link means the ring is open, so the partial curve is dropped.
        if (te == nullptr) {
            ag_free(&result);
            return -6;
        }
    } while (te != b->te0);
    if (result == nullptr)
        return -5;
    return finishCurve(result, out);
}

} // namespace

int ag_to_curve(void* ob, AG_CURVE** out) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (ob == nullptr)
        return -2;
    switch (ag_class_id(ob)) {
    case AG_LIST_ID: {
        auto members = membersOf(ob);
        // One member is converted directly. Any other count, zero included, is joined on a copy
        // first, because list_join_all works through the pointer it is given and the caller's list
        // must stay unchanged.
        if (members.size() == 1)
            return ag_to_curve(members[0], out);
        void* copy = ag_copy(ob);
        if (copy == nullptr || ag_services.list_join_all == nullptr) {
            ag_free(&copy);
            return -3;
        }
        const int r = ag_services.list_join_all(&copy);
        if (r != 0) {
            ag_free(&copy);
            return -3;
        }
        const int s = ag_to_curve(copy, out);
        ag_free(&copy);
        return s;
    }
    case AG_SPLINE_ID: {
        AG_SPLINE* c = ag_spline_copy(static_cast<AG_SPLINE*>(ob), nullptr, nullptr);
        return finishCurve(ag_curve_from_spline(c), out);
    }
    case AG_CURVE_ID:
        return finishCurve(ag_curve_copy(static_cast<AG_CURVE*>(ob), nullptr), out);
    case AG_CRVS_LIST_ID: {
        auto members = membersOf(ob);
        // Unlike a general list, a curve list is not joined: with zero or several members the
        // answer is 0 and a null output.
        if (members.size() != 1)
            return 0;
        return finishCurve(ag_curve_copy(static_cast<AG_CURVE*>(members[0]), nullptr), out);
    }
    case AG_TEDGE_ID:
        return finishCurve(tedgeCurve(static_cast<AG_TEDGE*>(ob)), out);
    case AG_BOUNDARY_ID:
        return boundaryCurve(static_cast<AG_BOUNDARY*>(ob), out);
    default:
        return -3;
    }
}

int ag_to_face(void* ob, AG_FACE** out) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (ob == nullptr)
        return -2;
    switch (ag_class_id(ob)) {
    case AG_LIST_ID: {
        auto members = membersOf(ob);
        if (members.size() != 1)
            return -8;
        // A member that converts with 0 but yields no face is turned into -8, so a list never
        // reports success without a face.
        const int r = ag_to_face(members[0], out);
        return *out == nullptr && r == 0 ? -8 : r;
    }
    case AG_SURFACE_ID: {
        void* copy = ag_copy(ob);
        // On success the face keeps the surface copy; it is freed here only when no face was made.
        AG_FACE* f = copy != nullptr ? ag_face_from_srf(static_cast<AG_SURFACE*>(copy)) : nullptr;
        if (f == nullptr) {
            ag_free(&copy);
            return -4;
        }
        *out = f;
        return checked(out);
    }
    case AG_FACE_ID:
        *out = ag_face_copy(static_cast<AG_FACE*>(ob), 1);
        if (*out == nullptr)
            return -5;
        return checked(out);
    case AG_SHELL_ID: {
        auto* s = static_cast<AG_SHELL*>(ob);
        // Only a shell of exactly one face qualifies, seen by the face being its own successor in
        // the ring.
        if (s->face0 == nullptr || s->face0->next != s->face0)
            return -7;
        if (ag_class_id(s->face0) != AG_FACE_ID)
            return -6;
        *out = ag_face_copy(s->face0, 1);
        if (*out == nullptr)
            return -5;
        return checked(out);
    }
    default:
        return -3;
    }
}

int ag_to_shell(void* ob, AG_SHELL** out) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (ob == nullptr)
        return -2;
    switch (ag_class_id(ob)) {
    case AG_LIST_ID: {
        auto members = membersOf(ob);
        if (members.size() != 1)
            return -3;
        const int r = ag_to_shell(members[0], out);
        if (r != 0)
            return r;
        return checked(out);
    }
    case AG_SURFACE_ID:
    case AG_FACE_ID: {
        AG_FACE* f = nullptr;
        // The codes of ag_to_face are not passed on: each of them, or a null face, becomes -4.
        if (ag_to_face(ob, &f) != 0 || f == nullptr)
            return -4;
        // The new shell takes over f, which is freed here only if the service is absent or fails.
        AG_SHELL* s =
            ag_services.shell_from_face != nullptr ? ag_services.shell_from_face(f) : nullptr;
        if (s == nullptr) {
            ag_free(&f);
            return -3;
        }
        *out = s;
        return checked(out);
    }
    case AG_SHELL_ID:
        *out = ag_shell_copy(static_cast<AG_SHELL*>(ob));
        if (*out == nullptr)
            return -6;
        return checked(out);
    default:
        return -3;
    }
}

int ag_to_surface(void* ob, AG_SURFACE** out) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (ob == nullptr)
        return -2;
    AG_FACE* face = nullptr;
    switch (ag_class_id(ob)) {
    case AG_LIST_ID: {
        auto members = membersOf(ob);
        if (members.size() != 1)
            return -3;
        const int r = ag_to_surface(members[0], out);
        if (r != 0)
            return r;
        return checked(out);
    }
    case AG_SURFACE_ID:
        *out = static_cast<AG_SURFACE*>(ag_copy(ob));
        break;
    case AG_SHELL_ID: {
        auto* s = static_cast<AG_SHELL*>(ob);
        if (s->face0 == nullptr || s->face0->next != s->face0)
            return -4;
        if (ag_class_id(s->face0) != AG_FACE_ID)
            return -5;
        face = s->face0;
        break;
    }
    case AG_FACE_ID:
        face = static_cast<AG_FACE*>(ob);
        break;
    default:
        return -3;
    }
    if (face != nullptr) {
        // A trimmed face has no surface equal to it, so the service must confirm that the face
        // covers its whole surface.
        if (ag_services.face_is_whole_srf == nullptr || ag_services.face_is_whole_srf(face) == 0)
            return -3;
        *out = static_cast<AG_SURFACE*>(ag_copy(face->srf));
        // Exchanging u and v reverses the surface normal, which carries the face's flipped
        // orientation over to a bare surface that has no flag for it.
        if (*out != nullptr && face->flipnorm != 0 && ag_services.srf_swap_uv != nullptr)
            ag_services.srf_swap_uv(*out);
    }
    if (*out != nullptr)
        ag_box_of(*out);
    return checked(out);
}

int ag_to_spline(void* ob, AG_SPLINE** out) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (ob == nullptr)
        return -2;
    if (ag_class_id(ob) == AG_SPLINE_ID) {
        *out = ag_spline_copy(static_cast<AG_SPLINE*>(ob), nullptr, nullptr);
    } else {
        AG_CURVE* c = nullptr;
        if (ag_to_curve(ob, &c) != 0)
            return -3;
        // The intermediate curve can be freed because ag_curve_to_spline works on its own copy of
        // the pieces.
        if (c != nullptr) {
            *out = ag_curve_to_spline(c);
            ag_free(&c);
        }
    }
    if (ag_conv_check_on() == 0)
        return 0;
    if (*out == nullptr)
        return -99;
    const int fault = ag_check(*out);
    if (fault == 0)
        return 0;
    // Fault 31 is the one fault that keeps the result: the caller gets the spline together with
    // the code 1.
    if (fault == 31)
        return 1;
    ag_free(out);
    return -99;
}
