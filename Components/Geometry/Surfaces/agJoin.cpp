/*
 * Joins two geometry objects into one and shrinks a list of objects by joining its members pair by
 * pair. A dispatcher picks the routine from the class ids of both operands. The curve, face and
 * shell routines convert the operands to working objects, join those within the shared tolerance,
 * and hand back the result through an out pointer with 0, or a negative code. The list routine
 * calls the dispatcher until a pass joins nothing, then replaces the caller's pointer. Results
 * pass an optional object check whose switch is shared with the conversions.
 */
#include "Components/Geometry/Surfaces/agJoin.h"

#include "Components/Geometry/Kernel/agChecks.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agConvert.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agList.h"
#include "Components/Geometry/Projection/agShellSew.h"

#include <cmath>
#include <vector>

namespace {

bool agJoinIsCurveLike(int id) {
    return id == AG_SPLINE_ID || id == AG_CURVE_ID || id == AG_TEDGE_ID || id == AG_BOUNDARY_ID;
}

// The join tolerance; a tolerance that is not positive joins nothing.
double agJoinTol() {
    // An infinite tolerance also becomes 0, since otherwise any two points would count as meeting;
    // NaN already fails the comparison with zero.
    const double t = ag_tol2_fine;
    return (t > 0.0 && std::isfinite(t)) ? t : 0.0;
}

// Frees the result and answers -99 when it fails the object check while
// checking is on.
int agJoinChecked(void** out) {
    // A null result also answers 0, so 0 from here does not prove that an object exists.
    if (ag_join_check_enabled() == 0 || *out == nullptr)
        return 0;
    if (ag_check(*out) != 0) {
        ag_free(out);
        return -99;
    }
    return 0;
}

// With a tolerance of 0 even identical points do not meet, because the first test fails before any
// comparison.
bool agJoinMeet(const double* p, const double* q, double tol) {
    return tol > 0.0 && ag_v_eq_tol(p, q, tol, 3) != 0;
}

// Moves the end point (0 start, 1 end) of a curve onto P when its spline is
// clamped there, so that the curve passes through P.
void agJoinSnapEnd(AG_CURVE* c, int end, const double* P) {
    // The splines form a ring, so the one before the first is the last.
    AG_SPLINE* bs = end == 0 ? c->bs0 : (c->bs0 != nullptr ? c->bs0->prev : nullptr);
    if (bs == nullptr || bs->node0 == nullptr || ag_spline_end_clamped(bs, end) == 0)
        return;
    AG_CNODE* n = bs->node0;
    if (end == 1) {
        n = bs->noden;
        // Steps forward from noden to the last node that carries a control point, in at most m + 2
        // steps; for m = 3 that is 5.
        for (int g = 0; g < bs->m + 2 && n->next != nullptr && n->next->Pw != nullptr; ++g)
            n = n->next;
    }
    if (n->Pw == nullptr)
        return;
    // For a rational spline the stored coordinates are already multiplied by the weight, so P must
    // be too: with weight 2, (1, 2, 3) is stored as (2, 4, 6). The weight itself stays as it was.
    const double w = bs->rat == -1 ? n->Pw[3] : 1.0;
    for (int i = 0; i < 3; ++i)
        n->Pw[i] = P[i] * w;
    // The boxes of both the spline and its curve depend on the control point just moved.
    ag_box_reset(bs);
    ag_box_reset(c);
}

} // namespace

// Because the counter is shared, this switches off checking for the conversions as well. The loop
// gives up after 1024 steps.
void ag_join_check_disable() {
    // The flag is the conversions' check switch, a nesting counter: take it
    // down to zero.
    for (int guard = 0; ag_conv_check_on() != 0 && guard < 1024; ++guard)
        ag_conv_check(0);
}

int ag_join_check_enabled() {
    return ag_conv_check_on();
}

// Answers -1 for a null out, -2 for a null operand and -3 for an unsupported pair. Other codes
// come from the chosen routine and can coincide with these: -3 from ag_join_curves means that both
// operands are the same object.
int ag_join_objects(void* a, void* b, void** out) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (a == nullptr || b == nullptr)
        return -2;
    const int ia = ag_class_id(a), ib = ag_class_id(b);
    if (agJoinIsCurveLike(ia) && agJoinIsCurveLike(ib))
        return ag_join_curves(a, b, out);
    if (ia == AG_SURFACE_ID && ib == AG_SURFACE_ID)
        return ag_join_surfaces(a, b, out);
    // The operands are swapped so that the surface becomes the single face to add and the face
    // becomes the shell that receives it.
    if (ia == AG_FACE_ID && ib == AG_SURFACE_ID)
        return ag_join_face(b, a, out);
    if ((ia == AG_SURFACE_ID || ia == AG_FACE_ID) && (ib == AG_FACE_ID || ib == AG_SHELL_ID))
        return ag_join_face(a, b, out);
    if (ia == AG_SHELL_ID && (ib == AG_SURFACE_ID || ib == AG_FACE_ID || ib == AG_SHELL_ID))
        return ag_join_shells(a, b, out);
    return -3;
}

// Reverses the working curves as needed until the end of A meets the start of B, then appends B to
// A. Answers -6 when no ends meet or the curves do not qualify.
int ag_join_curves(void* a, void* b, void** out) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (a == nullptr || b == nullptr)
        return -2;
    // A curve paired with itself would meet at both ends and come out as a closed path running
    // forth and back.
    if (a == b)
        return -3;
    AG_CURVE* A = nullptr;
    AG_CURVE* B = nullptr;
    if (ag_to_curve(a, &A) != 0 || A == nullptr) {
        ag_free(&A);
        return -4;
    }
    if (ag_to_curve(b, &B) != 0 || B == nullptr) {
        ag_free(&A);
        ag_free(&B);
        return -5;
    }
    const double tol = agJoinTol();
    int code = -6;
    // Only three-dimensional curves of form 0 qualify. A closed result gets form 1 below, so it is
    // not joined again.
    if (A->dim == 3 && B->dim == 3 && ag_curve_form(A) == 0 && ag_curve_form(B) == 0) {
        double sA[3], eA[3], sB[3], eB[3];
        ag_curve_end_point(A, 0, sA);
        ag_curve_end_point(A, 1, eA);
        ag_curve_end_point(B, 0, sB);
        ag_curve_end_point(B, 1, eB);
        bool join = true;
        // The starts meet. If the ends meet too, B is reversed and A keeps its direction;
        // otherwise A is reversed. On a line, A from 0 to 1 and B from 0 to 2 become 1 to 0
        // followed by 0 to 2.
        if (agJoinMeet(sA, sB, tol)) {
            if (agJoinMeet(eA, eB, tol))
                ag_curve_reverse_keep_start(B);
            else
                ag_curve_reverse_keep_start(A);
        } else if (agJoinMeet(sA, eB, tol) && !agJoinMeet(eA, sB, tol)) {
            // B leads into A, so both are turned: A from 1 to 2 and B from 0 to 1 become 2 to 1
            // followed by 1 to 0. If the end of A also meets the start of B, the order already
            // fits and this branch is passed over.
            ag_curve_reverse_keep_start(A);
            ag_curve_reverse_keep_start(B);
        } else if (agJoinMeet(eA, eB, tol)) {
            ag_curve_reverse_keep_start(B);
        } else if (!agJoinMeet(eA, sB, tol)) {
            join = false;
        }
        // The end points are read again because a reversal exchanges them.
        if (join) {
            // Both pairs of ends meeting (after the reversals) close the curve.
            ag_curve_end_point(A, 0, sA);
            ag_curve_end_point(A, 1, eA);
            ag_curve_end_point(B, 0, sB);
            ag_curve_end_point(B, 1, eB);
            const bool closed = agJoinMeet(sA, eB, tol) && agJoinMeet(eA, sB, tol);
            // The ends met within the tolerance: make the joint exact (and
            // the closure), moving only the second curve's end points.
            agJoinSnapEnd(B, 0, eA);
            if (closed)
                agJoinSnapEnd(B, 1, sA);
            ag_curve_join(A, B);
            // The result is a copy, so both working curves can be released below whatever the
            // outcome.
            auto* joined = static_cast<AG_CURVE*>(ag_copy(A));
            if (joined != nullptr) {
                if (closed)
                    ag_curve_set_form(joined, 1);
                *out = joined;
                code = agJoinChecked(out);
            } else {
                code = -6;
            }
        }
    }
    ag_free(&A);
    ag_free(&B);
    return code;
}

int ag_join_surfaces(void* a, void* b, void** out) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (a == nullptr || b == nullptr)
        return -2;
    if (ag_class_id(a) != AG_SURFACE_ID)
        return -3;
    if (ag_class_id(b) != AG_SURFACE_ID)
        return -4;
    return -5;
}

// Converts a to a face and b to a shell, then adds the face to that shell, which becomes the
// result.
int ag_join_face(void* a, void* b, void** out) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (a == nullptr || b == nullptr)
        return -2;
    AG_FACE* face = nullptr;
    if (ag_to_face(a, &face) != 0 || face == nullptr) {
        ag_free(&face);
        return -3;
    }
    AG_SHELL* shell = nullptr;
    if (ag_to_shell(b, &shell) != 0 || shell == nullptr) {
        ag_free(&shell);
        ag_free(&face);
        return -4;
    }
    const double t = agJoinTol();
    int status = 0;
    int n = ag_shell_add_face_oriented(shell, face, 2.0 * t, t, 0, 10, &status);
    // Zero added without an error status may be a matter of orientation, so the face is tried once
    // more with u and v swapped. A reported error is not retried.
    if (n == 0 && status == 0) {
        ag_face_swap_uv(face);
        n = ag_shell_add_face_oriented(shell, face, 2.0 * t, t, 0, 10, &status);
    }
    if (n == 0 || status != 0) {
        // A face that already has an owner must not be freed separately here.
        if (face->owner == nullptr)
            ag_free(&face);
        ag_free(&shell);
        return -5;
    }
    *out = shell;
    return agJoinChecked(out);
}

// Joins the working shell B into A, and A is handed back.
int ag_join_shells(void* a, void* b, void** out) {
    if (out == nullptr)
        return -1;
    *out = nullptr;
    if (a == nullptr || b == nullptr)
        return -2;
    AG_SHELL* A = nullptr;
    if (ag_to_shell(a, &A) != 0 || A == nullptr) {
        ag_free(&A);
        return -3;
    }
    AG_SHELL* B = nullptr;
    if (ag_to_shell(b, &B) != 0 || B == nullptr) {
        ag_free(&A);
        ag_free(&B);
        return -4;
    }
    const double t = agJoinTol();
    int status = 0;
    int n = ag_shells_join(A, B, 2.0 * t, &status);
    // As with faces, a fruitless attempt without an error gets one retry, here with B flipped.
    if (n <= 0 && status == 0) {
        ag_shell_flip(B);
        n = ag_shells_join(A, B, 2.0 * t, &status);
    }
    ag_free(&B);
    if (n <= 0 || status != 0) {
        ag_free(&A);
        return -5;
    }
    *out = A;
    return agJoinChecked(out);
}

// Answers 0 when a single object remains, which then replaces *obj, and 1 when two or more remain.
// The original container may be freed, so callers must use only *obj afterwards. Fewer than two
// members gives -3 and leaves *obj alone.
int ag_join_list(void** obj) {
    if (obj == nullptr || *obj == nullptr)
        return -1;
    const int id = ag_class_id(*obj);
    if (id != AG_LIST_ID && id != AG_CRVS_LIST_ID)
        return -2;
    AG_LIST* list = nullptr;
    bool ownList = false; // a working list made here from a curve list
    if (id == AG_LIST_ID) {
        list = static_cast<AG_LIST*>(*obj);
        // A list that holds itself cannot be joined (nor converted).
        AG_LIST_LINK* k = list->link0;
        for (int i = 0; i < list->length && k != nullptr; ++i, k = k->next)
            if (k->ob == list)
                return -2;
    } else {
        auto* crvs = static_cast<AG_CRVS_LIST*>(*obj);
        list = static_cast<AG_LIST*>(ag_create(AG_LIST_ID));
        if (list == nullptr)
            return -2;
        ownList = true;
        int guard = 0;
        // Walks the ring of curves once, with a cap on the steps. Members are copied, so the
        // caller's curve list stays intact if building the working list fails.
        for (AG_LINK* k = crvs->crvs0; k != nullptr && guard < (1 << 24); ++guard) {
            void* copy = ag_copy(k->ob);
            if (copy == nullptr || ag_list_add(list, copy, 1) == nullptr) {
                ag_free(&copy);
                ag_free(&list);
                return -2;
            }
            k = k->next;
            if (k == crvs->crvs0)
                break;
        }
    }
    if (list->length < 2) {
        if (ownList)
            ag_free(&list);
        return -3;
    }

    // Pairwise passes: each join takes two members out and puts one back at
    // the end, so at most length - 1 joins happen; a pass that joins nothing
    // ends the work.
    const int start = list->length;
    // The scan restarts after each join so that the new piece is tried against the members left.
    // With a, b, c where a meets b, the list becomes c, ab, and the next pass tries c with ab.
    for (int joins = 0; joins < start && list->length >= 2;) {
        bool joined = false;
        AG_LIST_LINK* s = list->link0;
        for (int i = 0; i < list->length && !joined; ++i) {
            AG_LIST_LINK* p = s->next;
            for (int j = i + 1; j < list->length; ++j, p = p->next) {
                void* out = nullptr;
                if (ag_join_objects(s->ob, p->ob, &out) != 0 || out == nullptr) {
                    ag_free(&out);
                    continue;
                }
                // The current link is set to the last one so that the result goes to the end.
                // Adding before removing means that a failed add leaves both members in the list.
                list->link = list->link0->prev;
                if (ag_list_add(list, out, 1) == nullptr) {
                    ag_free(&out);
                    break;
                }
                // ag_list_remove works on the current link, so the link is set anew before each
                // removal.
                list->link = p;
                ag_list_remove(list);
                list->link = s;
                ag_list_remove(list);
                joined = true;
                break;
            }
            if (!joined)
                s = s->next;
        }
        if (!joined)
            break;
        ++joins;
    }
    list->link = list->link0;

    int code = 1;
    if (list->length == 0) {
        ag_free(&list);
        if (!ownList)
            *obj = nullptr;
        return -4;
    }
    if (list->length == 1) {
        AG_LIST_LINK* only = list->link0;
        void* ob = only->ob;
        // Ownership is given up first, so that removing the link and freeing the list leave the
        // object alive for the caller.
        only->owned = 0;
        list->link = only;
        ag_list_remove(list);
        ag_free(&list);
        // With a working list, *obj still points to the original curve list, which is released
        // here; otherwise the list just freed was *obj itself.
        if (ownList) {
            void* old = *obj;
            ag_free(&old);
        }
        *obj = ob;
        code = 0;
    } else {
        // A curve list is replaced by a general list here, so the class of *obj changes even if
        // nothing was joined.
        if (ownList) {
            void* old = *obj;
            ag_free(&old);
        }
        *obj = list;
    }
    // A failed check overrides 0 or 1 with -99, and the object behind *obj has then been freed.
    const int checked = agJoinChecked(obj);
    return checked != 0 ? checked : code;
}

void ag_join_register_services() {
    // Calls through this entry follow the contract of ag_join_list, including the replacement of
    // *list.
    ag_services.list_join_all = [](void** list) -> int { return ag_join_list(list); };
}
