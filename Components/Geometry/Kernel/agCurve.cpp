/*
 * Implements the curve class: a ring of B-splines reached from bs0, with nbs as its length. Form
 * is worked out on demand, -2 meaning not yet known, and decides whether the curve has a usable
 * domain and whether parameters wrap around. The box is cached as well, and bs remembers the piece
 * last evaluated, so even queries may write to the curve. The static functions near the end adapt
 * these operations to the class record, through which the generic ag_ calls reach a curve and,
 * from there, its pieces.
 */
#include "Components/Geometry/Kernel/agCurve.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agPredicates.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agStream.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <cmath>
#include <vector>

namespace {

// In a ring the last piece is the one before bs0. If that link is null the pieces are walked
// instead, nbs - 1 steps from the first, so 3 pieces take 2 steps; a chain that ends early gives
// null.
AG_SPLINE* lastOf(AG_CURVE* c) {
    if (c->bs0 == nullptr)
        return nullptr;
    if (c->nbs <= 1)
        return c->bs0;
    if (c->bs0->prev != nullptr)
        return c->bs0->prev;
    AG_SPLINE* s = c->bs0;
    for (int i = 0; i < c->nbs - 1 && s != nullptr; ++i)
        s = s->next;
    return s;
}

double firstKnot(const AG_SPLINE* bs) {
    return ag_knot(bs->node0);
}
double lastKnot(const AG_SPLINE* bs) {
    return ag_knot(bs->noden);
}

} // namespace

// Computes the form on first use and stores it. The stored value is returned rather than the
// result of ag_curve_form_compute, since that function returns 0 for a broken curve while storing
// -1.
int ag_curve_form(AG_CURVE* curve) {
    if (curve == nullptr)
        return -1;
    if (curve->form == -2)
        ag_curve_form_compute(curve);
    return curve->form;
}

// Needed after a change to the pieces that may open or close the curve, since a known form is not
// worked out again by ag_curve_form.
void ag_curve_form_reset(AG_CURVE* curve) {
    if (curve != nullptr)
        curve->form = -2;
}

void ag_curve_set_form(AG_CURVE* curve, int form) {
    if (curve != nullptr)
        curve->form = form;
}

int ag_spline_form(AG_SPLINE* bs) {
    if (bs == nullptr)
        return 0;
    if (bs->form == -2)
        ag_spline_form_compute(bs);
    return bs->form;
}

void ag_spline_form_reset(AG_SPLINE* bs) {
    if (bs != nullptr)
        bs->form = -2;
}

void ag_spline_set_form(AG_SPLINE* bs, int form) {
    if (bs != nullptr)
        bs->form = form;
}

// Stores and returns the form of one spline. A known form is kept, except for the low-degree
// Bezier case below.
int ag_spline_form_compute(AG_SPLINE* bs) {
    if (bs == nullptr)
        return 0;
    // This test comes before the look at the stored form, so a Bezier spline of degree 2 or less
    // without its own evaluator becomes 0 even if another form had been set.
    if (ag_spline_is_bezier(bs) && bs->m <= 2 && !ag_spline_has_custom_eval(bs)) {
        bs->form = 0;
        return 0;
    }
    if (bs->form != -2)
        return bs->form;
    // d is the point tolerance and c the parameter tolerance. Both start at the library values and
    // shrink for small splines: a box diagonal of 0.01 gives d = 0.01 * AG_TOL_PT, but not less
    // than AG_EPS. Without a valid box both stay unscaled.
    double d = AG_TOL_PT, c = AG_TOL_T;
    AG_BOX* box = ag_box_of(bs);
    if (box != nullptr && ag_box_valid(box)) {
        double D = std::sqrt(ag_box_diag2(box, bs->dim));
        // When the whole spline fits inside the point tolerance, ends that coincide prove nothing
        // about closure, so it counts as open.
        if (D < d) {
            bs->form = 0;
            return 0;
        }
        if (D < 1)
            d *= D;
        if (d < AG_EPS)
            d = AG_EPS;
        double L = lastKnot(bs) - firstKnot(bs);
        if (L < 1)
            c *= L;
        if (c < AG_EPS)
            c = AG_EPS;
    }
    bs->form = ag_form_classify(bs, c, d);
    return bs->form;
}

// Checks that neighbouring pieces meet in space and in parameter, then decides between open and
// closed. A gap stores -1 but returns 0, so read curve->form, or call ag_curve_form, to notice it.
// With a form already known, the run can only downgrade it to -1.
int ag_curve_form_compute(AG_CURVE* curve) {
    if (curve == nullptr)
        return -1;
    if (curve->form >= 2)
        return 2;
    if (curve->bs0 == nullptr || curve->dim < 1)
        return curve->form;
    const int entry = curve->form;
    // e and g are squared tolerances, for points and for parameters, because they are compared
    // with squared distances. Scaling therefore uses squared lengths too: a box diagonal of 0.1
    // gives D = 0.01 and e = 0.01 * AG_TOL_PT2, a tenth of the plain tolerance once the root is
    // taken.
    double e = AG_TOL_PT2, g = AG_TINY;
    bool tiny = false;
    const int dim = curve->dim;
    // Four points in one block. The first two hold the box corners and are reused below for the
    // points at a joint; the last two hold the curve's own ends.
    std::vector<double> work(4 * static_cast<size_t>(dim));
    double* lo = work.data();
    double* hi = lo + dim;
    if (ag_box_get(curve, lo, hi) == 0) {
        double D = ag_v_dist2(lo, hi, dim);
        if (D < 1 && D < e)
            tiny = true;
        else if (D < 1)
            e *= D;
        if (e < AG_EPS2)
            e = AG_EPS2;
    }
    AG_SPLINE* last = lastOf(curve);
    if (last == nullptr)
        return curve->form;
    // The parameter span is measured from the first knot of the first piece to the last knot of
    // the last one, then squared to match g.
    double G = lastKnot(last) - firstKnot(curve->bs0);
    G *= G;
    if (G < 1)
        g *= G;
    if (g < AG_EPS2)
        g = AG_EPS2;
    double* E = lo;
    double* B = hi;
    AG_SPLINE* S = curve->bs0;
    for (int i = 0; i < curve->nbs && S != nullptr; ++i) {
        ag_spline_form_compute(S);
        AG_SPLINE* next = S->next;
        // Stops at the last piece: the way from its end back to the start is not a joint that must
        // hold, and is judged separately for closure.
        if (next == nullptr || next == curve->bs0 || i == curve->nbs - 1)
            break;
        if (S->dim != dim || next->dim != dim)
            break;
        ag_spline_end_point(S, 1, E);
        ag_spline_end_point(next, 0, B);
        // Squaring the difference makes an overlap count as much as a gap. Pieces [0,1] and
        // [1.5,2] touching in space still break the curve, because 0.5 * 0.5 exceeds g.
        double gap = firstKnot(next) - lastKnot(S);
        if (ag_v_dist2(B, E, dim) > e || gap * gap > g) {
            curve->form = -1;
            return 0;
        }
        S = next;
    }
    int result;
    // A single piece passes on its spline's form. With several pieces the result is 1 when the two
    // ends coincide within e and 0 otherwise; a curve smaller than the tolerance is taken as open.
    if (curve->nbs == 1 || curve->bs0 == last) {
        result = ag_spline_form(curve->bs0);
    } else if (tiny) {
        result = 0;
    } else {
        double* Pstart = work.data() + 2 * dim;
        double* Pend = Pstart + dim;
        ag_spline_end_point(curve->bs0, 0, Pstart);
        ag_spline_end_point(last, 1, Pend);
        result = ag_v_dist2(Pstart, Pend, dim) <= e ? 1 : 0;
    }
    // A form set earlier is not overwritten by the computed one, though the computed one is still
    // returned.
    if (entry == -2)
        curve->form = result;
    return result;
}

// Recounts by walking from bs0 until the ring closes or a link is null, and stores the count in
// nbs. Other functions trust nbs as their loop limit, so call this after pieces were linked in or
// out by hand.
int ag_curve_count_splines(AG_CURVE* curve) {
    if (curve == nullptr)
        return 0;
    int count = 0;
    AG_SPLINE* s = curve->bs0;
    while (s != nullptr) {
        ++count;
        s = s->next;
        if (s == curve->bs0)
            break;
    }
    curve->nbs = count;
    return count;
}

AG_CURVE* ag_curve_new(int dim) {
    auto* c = static_cast<AG_CURVE*>(ag_create(AG_CURVE_ID));
    if (c == nullptr)
        return nullptr;
    c->dim = dim;
    c->form = -2;
    return c;
}

void* ag_curve_free(AG_CURVE** curve) {
    return ag_free(curve);
}

int ag_curve_box_reset(AG_CURVE* curve) {
    return ag_box_reset(curve);
}

// ---------------------------------------------------------------------------
// Check and compare.

namespace {

// State of one check run. It serves two modes: the quick one stops at the first fault, the report
// prints each fault it meets and goes on.
struct CurveCheck {
    AG_CURVE* curve;
    bool report;
    int level;
    int first = 0;
    // Returns true when the check should stop. That is why conditions below read "fault &&
    // run.fail(n)": in report mode the return is not taken and the next test runs. The numbers are
    // indices into kCurveCheck.
    bool fail(int message) {
        if (first == 0)
            first = message;
        if (report)
            ag_print_message(curve, message, level);
        return !report;
    }
};

// Tests the header fields first, then walks the pieces. Since a report continues after a fault,
// each later step must cope with what an earlier one found wrong. The run may compute the form and
// move c->bs.
void checkCurve(CurveCheck& run) {
    AG_CURVE* c = run.curve;
    if (ag_class_verify(AG_CURVE_ID, AG_POB1_ID, "AG_CURVE", static_cast<int>(sizeof(AG_CURVE))) &&
        run.fail(1))
        return;
    bool haveBs0 = c->bs0 != nullptr;
    if (!haveBs0 && run.fail(2))
        return;
    if (c->nbs <= 0 && run.fail(3))
        return;
    if ((c->form < -2 || c->form > 2) && run.fail(4))
        return;
    // In report mode a missing bs0 does not stop the run above, and nothing below works without a
    // first piece.
    if (!haveBs0)
        return;
    // Parameter continuity is demanded only where joints exist and the form does not already say
    // the curve is broken.
    bool continuity = c->nbs >= 2 && ag_curve_form(c) >= 0;
    if (c->bs0->prev == nullptr) {
        if (run.fail(5))
            return;
    } else if (c->bs0->prev->next != c->bs0) {
        if (run.fail(6))
            return;
    }
    double tol = AG_TOL_T;
    if (continuity) {
        double d[2];
        if (ag_curve_domain_op(c, d) != 0) {
            continuity = false;
            if (run.fail(7))
                return;
        } else {
            // The tolerance grows with the domain but does not shrink below AG_TOL_T: a length of
            // 50 allows 50 * AG_TOL_T, a length of 0.1 still AG_TOL_T.
            double L = d[1] - d[0];
            tol = AG_TOL_T * (L >= 1 ? L : 1);
        }
    }
    AG_SPLINE* last = lastOf(c);
    AG_SPLINE* s = c->bs0;
    AG_SPLINE* prev = nullptr;
    int steps = 0;
    for (; steps < c->nbs; ++steps) {
        if (s == nullptr) {
            if (run.fail(13))
                return;
            break;
        }
        if (ag_check(s) != 0) {
            if (s == c->bs0) {
                if (run.fail(8))
                    return;
            } else if (s == last) {
                if (run.fail(9))
                    return;
            } else {
                // Leaves bs on the faulty piece so that the caller can find it. The first and last
                // pieces have their own numbers and need no pointer in the quick mode.
                c->bs = s;
                if (run.fail(10))
                    return;
            }
            if (run.report && (s == c->bs0 || s == last)) {
                c->bs = s;
                ag_print_message(c, 10, run.level);
            }
        }
        if (ag_dim(s) != c->dim) {
            c->bs = s;
            if (run.fail(11))
                return;
        }
        // Written as a negated "<=" so that a NaN knot, for which each comparison is false, is
        // reported as a fault too.
        if (continuity && prev != nullptr && !(std::fabs(firstKnot(s) - lastKnot(prev)) <= tol) &&
            run.fail(12))
            return;
        prev = s;
        s = s->next;
    }
    // After nbs steps the walk must be back at the start. With nbs 2 in a ring of 3 it stands on
    // the third piece and gives 13. The steps test avoids a second report when the walk already
    // ended at a null link.
    if (steps == c->nbs && s != c->bs0 && run.fail(13))
        return;
    // A null bs is allowed; a set one must be among the nbs pieces, since evaluation starts its
    // search from it.
    if (c->bs != nullptr) {
        bool found = false;
        AG_SPLINE* q = c->bs0;
        for (int i = 0; i < c->nbs && q != nullptr; ++i, q = q->next)
            if (q == c->bs) {
                found = true;
                break;
            }
        if (!found && run.fail(14))
            return;
    }
}

} // namespace

int ag_curve_check(AG_CURVE* curve) {
    CurveCheck run{curve, false, 0};
    checkCurve(run);
    return run.first;
}

int ag_curve_check_report(AG_CURVE* curve, int level) {
    CurveCheck run{curve, true, level};
    checkCurve(run);
    return run.first != 0 ? 100 : 0;
}

// Returns 0 for equal curves, otherwise an index into kCurveCompare. Neither pointer may be null.
// Comparing forms may compute them on both curves.
int ag_curve_compare(AG_CURVE* a, AG_CURVE* b) {
    if (a->dim != b->dim)
        return 1;
    if (ag_curve_form(a) != ag_curve_form(b))
        return 2;
    if (a->nbs != b->nbs)
        return 3;
    if (a->nbs < 0)
        return 4;
    AG_SPLINE* p = a->bs0;
    AG_SPLINE* q = b->bs0;
    for (int i = 0; i < a->nbs; ++i) {
        if (p == nullptr || q == nullptr)
            return 8;
        if (ag_compare(p, q) != 0) {
            // The first position is tested before the last, so curves of one piece report 5. For a
            // piece in between, bs of both curves is set to the differing pair.
            if (i == 0)
                return 5;
            if (i == a->nbs - 1)
                return 6;
            a->bs = p;
            b->bs = q;
            return 7;
        }
        p = p->next;
        q = q->next;
    }
    return 0;
}

// Deep copy: pieces and box are duplicated, the form is carried over as it stands, -2 included. A
// curve without pieces or dimension gives null, and so does any failed step, after the partial
// copy is freed.
AG_CURVE* ag_curve_copy_entry(AG_CURVE* src) {
    if (src == nullptr || src->nbs <= 0 || src->dim <= 0)
        return nullptr;
    AG_CURVE* c = static_cast<AG_CURVE*>(ag_create(AG_CURVE_ID));
    if (c == nullptr)
        return nullptr;
    c->dim = src->dim;
    c->form = src->form;
    if (src->box != nullptr) {
        c->box = ag_box_new(src->dim);
        if (c->box == nullptr) {
            ag_free(&c);
            return nullptr;
        }
        ag_box_copy(src->box, c->box, src->dim);
    }
    AG_SPLINE* s = src->bs0;
    for (int i = 0; i < src->nbs; ++i) {
        AG_SPLINE* copy = s != nullptr ? static_cast<AG_SPLINE*>(ag_copy(s)) : nullptr;
        if (copy == nullptr) {
            ag_free(&c);
            return nullptr;
        }
        if (c->bs0 == nullptr) {
            c->bs0 = copy;
            // The first piece forms a ring of one, so the append below needs no special case.
            copy->next = copy->prev = copy;
        } else {
            // Appends before bs0. With A and B linked and C new, last is B, and the four links
            // give B to C to A, with A's prev now C.
            AG_SPLINE* last = c->bs0->prev;
            copy->prev = last;
            copy->next = c->bs0;
            last->next = copy;
            c->bs0->prev = copy;
        }
        c->nbs = i + 1;
        s = s->next;
    }
    c->bs = c->bs0;
    return c;
}

// Writes the start and end parameter into out. A curve with a gap has no single domain and gives
// -1, as does one of several pieces whose first has no back link.
int ag_curve_domain_op(AG_CURVE* c, double* out) {
    if (c == nullptr || out == nullptr)
        return -1;
    if (ag_curve_form(c) < 0 || c->nbs <= 0 || c->bs0 == nullptr)
        return -1;
    if (c->nbs == 1)
        return ag_domain(c->bs0, out);
    if (c->bs0->prev == nullptr)
        return -1;
    AG_SPLINE* last = lastOf(c);
    if (last == nullptr || c->bs0->node0 == nullptr || last->noden == nullptr)
        return -1;
    out[0] = firstKnot(c->bs0);
    out[1] = lastKnot(last);
    return 0;
}

// Picks the piece holding t, settles which side of a joint is meant, and evaluates there. side < 0
// takes the piece ending at t, otherwise the one starting at t. Returns -1 on failure, 1 when t
// lies at a joint approached from that side, and 0 elsewhere; a curve of one piece returns what
// ag_eval gives.
int ag_curve_eval_sided(double t, AG_CURVE* c, int side, int nd, double** out) {
    double d[2];
    if (ag_curve_domain_op(c, d) != 0 || std::isnan(t))
        return -1;
    const double t0 = d[0], t1 = d[1];
    const int form = ag_curve_form(c);
    // A closed curve takes any finite t and brings it into the domain. An open one keeps t, and
    // values beyond the ends go to the first or last piece.
    if (form > 0)
        ag_wrap_param(t0, t1, &t);
    AG_SPLINE* S;
    AG_SPLINE* F = c->bs0;
    AG_SPLINE* Lst = lastOf(c);
    const bool several = c->nbs > 1 && F != Lst;
    if (!several) {
        S = F;
    } else if (t < lastKnot(F)) {
        S = F;
    } else if (t >= firstKnot(Lst)) {
        // With two pieces this is reached only when t falls in a tiny parameter gap between them,
        // too small to break the curve; the first piece then serves.
        S = Lst;
    } else if (c->nbs == 2) {
        S = F;
    } else {
        // Starts from the piece used last time, which makes runs of nearby parameters cheap. With
        // pieces [0,1], [1,2], [2,3], [3,4], bs on [1,2] and t = 2.5, one step forward lands on
        // [2,3]. The step limits keep inconsistent knots from looping forever.
        S = c->bs;
        if (S == nullptr || S == F)
            S = F->next;
        else if (S == Lst)
            S = Lst->prev;
        for (int guard = 0; guard <= c->nbs && S != nullptr && t >= lastKnot(S) && S != Lst;
             ++guard)
            S = S->next;
        for (int guard = 0; guard <= c->nbs && S != nullptr && t < firstKnot(S) && S != F; ++guard)
            S = S->prev;
        if (S == nullptr)
            return -1;
    }
    double s0 = firstKnot(S), s1 = lastKnot(S);
    if (several) {
        // A t within f of a piece's end counts as lying on the joint. Continuing the example, t =
        // 2 is first placed on [2,3]; side -1 then moves it back to [1,2]. Comparing both
        // distances makes the nearer end decide when a piece is shorter than f.
        double f = std::fabs(t1 - t0) * AG_TOL_T;
        if (side < 0 && std::fabs(t - s0) <= f && std::fabs(t - s0) <= std::fabs(t - s1)) {
            // On a closed curve the start seen from the left is the end of the last piece, so t
            // itself must jump to t1; the mirrored case below jumps from t1 to t0.
            if (form >= 1 && std::fabs(t - t0) <= f) {
                t = t1;
                S = Lst;
            } else if (S != F) {
                S = S->prev;
            }
        } else if (side >= 0 && std::fabs(t - s1) <= f && std::fabs(t - s1) <= std::fabs(t - s0)) {
            if (form >= 1 && std::fabs(t - t1) <= f) {
                t = t0;
                // Moves on only if the next piece really starts here, so that t is not evaluated
                // outside its knots.
                S = F;
            } else if (S != Lst && std::fabs(t - firstKnot(S->next)) <= f) {
                S = S->next;
            }
        }
        // The piece may have changed, and the joint test after evaluation needs the ends of the
        // one used.
        s0 = firstKnot(S);
        s1 = lastKnot(S);
    }
    // Remembered as the starting point of the next search. This write is why evaluating one curve
    // from two threads would clash.
    c->bs = S;
    int r = ag_eval(t, S, side, nd, out);
    if (several && r == 0) {
        double f = std::fabs(t1 - t0) * AG_TOL_T;
        if (side < 0) {
            // The outer end of an open curve is no joint, so it is answered with 0 even when t
            // lies exactly on it.
            if (form == 0 && S == Lst)
                return 0;
            return s1 - t <= f ? 1 : 0;
        }
        if (form == 0 && S == F)
            return 0;
        return t - s0 <= f ? 1 : 0;
    }
    return r;
}

// Fills out with the knots of all pieces in order and returns how many there are, or -1 if a piece
// gives none. The caller provides the room.
int ag_curve_knots(AG_CURVE* c, double* out) {
    if (c == nullptr || out == nullptr || c->bs0 == nullptr)
        return 0;
    int total = 0;
    AG_SPLINE* s = c->bs0;
    for (int i = 0; i < c->nbs && s != nullptr; ++i, s = s->next) {
        int count = ag_knots(s, out + total);
        if (count <= 0)
            return -1;
        // Advancing by one less makes the next piece overwrite the shared joint knot. Pieces of 3
        // and 4 knots move total to 2 and then 5, and the return value is 6.
        total += count - 1;
    }
    return total > 0 ? total + 1 : total;
}

// ---------------------------------------------------------------------------
// Print and streams.

int ag_curve_print(AG_CURVE* c, int level) {
    // Level 0 prints nothing, level 1 the fields alone, and higher levels add the box and each
    // piece at one level less. A piece that fails to print turns the result into -1 but does not
    // stop the others.
    if (level == 0)
        return 0;
    char b1[17], b2[17], b3[17];
    ag_printf("curve pointer: %s\n", ag_pointer_text(c, b1));
    ag_printf("->dim          %d\n", c->dim);
    ag_printf("->form         %d\n", c->form);
    ag_printf("->nbs          %d\n", c->nbs);
    ag_printf("->bs0          %s\n", ag_pointer_text(c->bs0, b2));
    ag_printf("->bs           %s\n", ag_pointer_text(c->bs, b3));
    if (level == 1)
        return 0;
    if (c->box != nullptr)
        ag_box_print(c->box, c->dim);
    void* child = ag_child(c, 0);
    if (child == nullptr)
        return -1;
    int result = 0;
    for (int i = 0; i < c->nbs; ++i) {
        if (child == nullptr)
            return -1;
        if (ag_print(child, level - 1) != 0)
            result = -1;
        child = ag_next(child);
    }
    return result;
}

int ag_curve_write(AG_CURVE* c, void* stream) {
    if (c->dim <= 0 || c->nbs < 0 || c->bs0 == nullptr)
        return -1;
    // An unknown form is settled before writing. A form outside -1 to 2 refuses the curve before
    // anything reaches the stream.
    int form = c->form;
    if (form == -2)
        form = ag_curve_form(c);
    if (form < -1 || form > 2)
        return -1;
    // The order is dimension, form, piece count, then the pieces, then the box; ag_curve_read
    // depends on exactly this sequence.
    int head[3] = {c->dim, form, c->nbs};
    if (ag_fwrite_ints(head, 3, stream) != 3)
        return -1;
    AG_SPLINE* s = c->bs0;
    for (int i = 0; i < c->nbs; ++i) {
        if (s == nullptr || ag_write(s, stream) != 0)
            return -1;
        s = s->next;
    }
    return ag_box_write(c->box, c->dim, stream);
}

// Fills an empty curve made by the caller. After a failure the pieces read so far remain linked to
// c and go when c is freed.
int ag_curve_read(void* stream, AG_CURVE* c) {
    int head[3];
    if (ag_fread_ints(head, 3, stream) != 3)
        return -1;
    const int dim = head[0], form = head[1], nbs = head[2];
    if (dim <= 0 || form < -2 || form > 2 || nbs <= 0)
        return -1;
    c->dim = dim;
    c->form = form;
    for (int i = 0; i < nbs; ++i) {
        void* ob = ag_read(stream);
        if (ob == nullptr)
            return -1;
        // The object is not yet in the ring, so it has to be freed here or it would be lost.
        if (ag_class_id(ob) != AG_SPLINE_ID || static_cast<AG_SPLINE*>(ob)->dim != dim) {
            ag_free(&ob);
            return -1;
        }
        auto* s = static_cast<AG_SPLINE*>(ob);
        if (c->bs0 == nullptr) {
            c->bs0 = s;
            s->next = s->prev = s;
        } else {
            AG_SPLINE* last = c->bs0->prev;
            s->prev = last;
            s->next = c->bs0;
            last->next = s;
            c->bs0->prev = s;
        }
        // Kept in step with the ring, so the curve is consistent even if the next piece fails to
        // read.
        c->nbs = i + 1;
    }
    c->bs = c->bs0;
    return ag_box_read_owned(stream, dim, &c->box);
}

// ---------------------------------------------------------------------------
// The class record.

namespace {

AG_CURVE* C(void* ob) {
    return static_cast<AG_CURVE*>(ob);
}

void* curveCreate() {
    auto* c = static_cast<AG_CURVE*>(ag_alloc(sizeof(AG_CURVE)));
    if (c == nullptr)
        return nullptr;
    *c = AG_CURVE{};
    c->id = AG_CURVE_ID;
    c->form = -2;
    return c;
}

// The box goes first, while c->dim can still be read. The pieces follow, and the curve's own
// memory last.
int curveFree(void** obp) {
    AG_CURVE* c = C(*obp);
    ag_box_free(&c->box, c->dim);
    AG_SPLINE* s = c->bs0;
    // Cuts the ring open behind the last piece. Without this the loop below would come back to a
    // first piece that is already freed.
    if (s != nullptr && s->prev != nullptr)
        s->prev->next = nullptr;
    for (int guard = 0; s != nullptr; ++guard) {
        // The successor is saved and both links are cleared before the piece is freed, so that its
        // neighbours are not reachable from it.
        AG_SPLINE* next = s->next;
        s->next = s->prev = nullptr;
        ag_free(&s);
        s = next;
    }
    ag_dealloc(obp, sizeof(AG_CURVE));
    return 0;
}

// Index 0 is the first piece, positive values step forward and negative ones back, so -1 is the
// last. In a ring the index wraps: with 3 pieces, 3 is the first again.
void* curveChild(void* ob, int index) {
    AG_SPLINE* s = C(ob)->bs0;
    if (index <= 0) {
        for (int i = 0; i < -index && s != nullptr; ++i)
            s = s->prev;
    } else {
        for (int i = 0; i < index && s != nullptr; ++i)
            s = s->next;
    }
    return s;
}

size_t curveSize(void* ob) {
    AG_CURVE* c = C(ob);
    size_t size = sizeof(AG_CURVE);
    void* child = ag_child(c, 0);
    for (int i = 0; i < c->nbs && child != nullptr; ++i) {
        size += ag_size(child);
        child = ag_next(child);
    }
    return size + ag_box_mem_size(c->box, c->dim);
}

int curveDraw(void* ob) {
    AG_CURVE* c = C(ob);
    void* first = ag_child(c, 0);
    void* child = first;
    int result = 0;
    while (child != nullptr) {
        if (ag_draw(child) != 0)
            result = -1;
        child = ag_next(child);
        if (child == first)
            break;
    }
    return result;
}

// Returns the cached box, or rebuilds it from the pieces. The box stays the curve's property. Null
// means no dimension, no memory, or no piece with a usable box of the same dimension.
AG_BOX* curveBox(void* ob) {
    AG_CURVE* c = C(ob);
    if (c->dim <= 0)
        return nullptr;
    if (ag_box_valid(c->box))
        return c->box;
    if (c->box == nullptr) {
        c->box = ag_box_new(c->dim);
        if (c->box == nullptr)
            return nullptr;
    }
    bool any = false;
    AG_SPLINE* s = c->bs0;
    for (int i = 0; i < c->nbs && s != nullptr; ++i, s = s->next) {
        AG_BOX* b = ag_box_of(s);
        if (b == nullptr || s->dim != c->dim)
            continue;
        // The first box found is copied instead of united, since a fresh or reset box holds values
        // that must not enter the union.
        if (!any)
            ag_box_copy(b, c->box, c->dim);
        else
            ag_box_union(c->box, b, c->box, c->dim);
        any = true;
    }
    return any ? c->box : nullptr;
}

int curveBoxReset(void* ob) {
    AG_CURVE* c = C(ob);
    // A minimum above the maximum marks the box as invalid while its memory is kept; the next
    // curveBox call rebuilds it.
    if (c->box != nullptr) {
        c->box->min[0] = 1;
        c->box->max[0] = -1;
    }
    return 0;
}

int curveBoxGet(void* ob, double* min, double* max) {
    AG_BOX* b = curveBox(ob);
    if (b == nullptr)
        return -1;
    if (min != nullptr)
        ag_v_copy(b->min, min, C(ob)->dim);
    if (max != nullptr)
        ag_v_copy(b->max, max, C(ob)->dim);
    return 0;
}

// Either corner may be null and then keeps its old value. The box is stored as given, without a
// comparison with the pieces.
int curveBoxSet(void* ob, const double* min, const double* max) {
    AG_CURVE* c = C(ob);
    if (c->box == nullptr) {
        c->box = ag_box_new(c->dim);
        if (c->box == nullptr)
            return -1;
    }
    if (min != nullptr)
        ag_v_copy(min, c->box->min, c->dim);
    if (max != nullptr)
        ag_v_copy(max, c->box->max, c->dim);
    return 0;
}

int curveDim(void* ob) {
    return C(ob)->dim;
}

// Goes on after a failure so that the remaining pieces get the same change; the result is -1 if
// any of them failed.
template <class F> int eachSpline(AG_CURVE* c, F&& f) {
    int result = 0;
    AG_SPLINE* s = c->bs0;
    for (int i = 0; i < c->nbs && s != nullptr; ++i, s = s->next)
        if (f(s) != 0)
            result = -1;
    return result;
}

int curveMirror(void* ob, const double* P, const double* N) {
    int r = eachSpline(C(ob), [&](AG_SPLINE* s) { return ag_mirror(s, P, N); });
    // The image of an axis-aligned box under a mirror or a general transform need not be
    // axis-aligned: a unit square turned by 45 degrees needs a box about 1.414 wide. So the box is
    // rebuilt from the pieces, while scaling and translation can update it in place.
    curveBoxReset(ob);
    return r;
}

int curveScale(void* ob, const double* P, double f) {
    AG_CURVE* c = C(ob);
    int r = eachSpline(c, [&](AG_SPLINE* s) { return ag_scale(s, P, f); });
    if (c->box != nullptr)
        ag_box_scale(c->box, P, f, c->dim);
    return r;
}

int curveTransform(void* ob, double* const* rows) {
    int r = eachSpline(C(ob), [&](AG_SPLINE* s) { return ag_transform(s, rows); });
    curveBoxReset(ob);
    return r;
}

int curveTranslate(void* ob, const double* V) {
    AG_CURVE* c = C(ob);
    int r = eachSpline(c, [&](AG_SPLINE* s) { return ag_translate(s, V); });
    if (c->box != nullptr)
        ag_box_translate(c->box, V, c->dim);
    return r;
}

// One piece is asked directly. Several are merged into a temporary spline first, so that a single
// search covers the whole curve.
int curveParamOfPoint(void* ob, const double* P, double* t) {
    AG_CURVE* c = C(ob);
    if (c->nbs <= 0 || c->bs0 == nullptr)
        return -1;
    if (c->nbs == 1)
        return ag_param_of_point(c->bs0, P, t);
    AG_CURVE* copy = ag_curve_copy_entry(c);
    AG_SPLINE* single = copy != nullptr ? ag_curve_to_spline(copy) : nullptr;
    ag_free(&copy);
    if (single == nullptr)
        return -1;
    int r = ag_param_of_point(single, P, t);
    // The merged result may be a ring of splines, so the whole chain is released.
    ag_free_chain(&single);
    return r;
}

int curveDomain(void* ob, double* out) {
    return ag_curve_domain_op(C(ob), out);
}

// Returns 0 when the point is not on the curve, -1 for an empty curve, otherwise the first
// non-zero answer of a piece, with t as that piece left it.
int curvePointOn(void* ob, const double* P, double tol, double* t) {
    AG_CURVE* c = C(ob);
    if (c->nbs <= 0 || c->bs0 == nullptr)
        return -1;
    AG_BOX* box = curveBox(ob);
    // Cheap rejection before the costly search. The box test takes a squared distance, hence tol *
    // tol.
    if (box != nullptr && !ag_box_near_point(box, P, tol * tol, c->dim))
        return 0;
    AG_SPLINE* s = c->bs0;
    for (int i = 0; i < c->nbs && s != nullptr; ++i, s = s->next) {
        int r = ag_point_on(s, P, tol, t);
        if (r != 0)
            return r;
    }
    return 0;
}

// Returns 0 outside, 1 inside, 2 at an end and 3 just beyond an end but within tolerance. For
// [0,10], f is 10 * AG_TOL_T: t = -f/2 gives 3, t = f/2 gives 2, t = 5 gives 1 and t = 10 + 2f
// gives 0. A closed curve has no ends and gives 1 for each t.
int curveClassify(void* ob, double t) {
    AG_CURVE* c = C(ob);
    if (ag_curve_form(c) > 0)
        return 1;
    double d[2];
    if (ag_curve_domain_op(c, d) != 0)
        return 0;
    double a = d[0], b = d[1];
    double f = std::fabs(a - b) * AG_TOL_T;
    if (t < a - f || t > b + f)
        return 0;
    if (t < a)
        return 3;
    if (t <= a + f)
        return 2;
    if (t < b - f)
        return 1;
    if (t <= b)
        return 2;
    return 3;
}

int curveEval(double t, void* ob, int side, int k, double** out) {
    return ag_curve_eval_sided(t, C(ob), side, k, out);
}

int curveSpans(void* ob) {
    AG_CURVE* c = C(ob);
    int total = 0;
    AG_SPLINE* s = c->bs0;
    for (int i = 0; i < c->nbs && s != nullptr; ++i, s = s->next)
        total += ag_num_spans(s);
    return total;
}

int curveKnots(void* ob, double* out) {
    return ag_curve_knots(C(ob), out);
}

void* curveSplit(void* ob, double t) {
    return ag_curve_split(C(ob), t);
}

// The position of a text is the fault number used in checkCurve, and entry 0 states the count. A
// new fault needs its text at the matching index and a new count.
const char* const kCurveCheck[] = {
    "0: 14 (number of valid AG_CURVE ag_check() messages)",
    "1: AG_CURVE object class record is corrupt.",
    "2: ->bs0 is NULL.",
    "3: ->nbs < 1.",
    "4: ->form < -2 or ->form > 2.",
    "5: ->bs0->prev is NULL.",
    "6: ->bs0->prev->next != ->bs0.",
    "7: Unable to determine curve's domain.",
    "8: ->bs0 is a corrupt bspline.",
    "9: ->bs0->prev is a corrupt bspline.",
    "10: ->bs is a corrupt bspline.",
    "11: ->dim != ->bs->dim.",
    "12: Neighboring bsplines not continuously parametrized.",
    "13: Curve does not contain a loop of ->nbs bsplines.",
    "14: ->bs does not point to a bspline in curve's loop.",
};
const char* const kCurveCompare[] = {
    "0: 9 (number of valid AG_CURVE ag_compare() messages)",
    "1: Different ->dim values.",
    "2: Different ->form values.",
    "3: Different ->nbs values.",
    "4: Curves have negative ->nbs values.",
    "5: Different ->bs0 bsplines.",
    "6: Different ->bs0->prev bsplines.",
    "7: Different -bs bsplines.",
    "8: Curves do not have loops of ->nbs bsplines.",
    "9: Curves have different bounding boxes",
};
// The check texts come first and the comparison texts second.
const char* const* const kCurveMessages[] = {kCurveCheck, kCurveCompare};

AG_CLASS_RECORD makeCurveRecord() {
    // Starts zeroed, so an operation that is not assigned below stays null.
    AG_CLASS_RECORD r{};
    r.name = "AG_CURVE";
    r.size = static_cast<int>(sizeof(AG_CURVE));
    r.messages = kCurveMessages;
    r.check = [](void* ob) { return ag_curve_check(C(ob)); };
    r.check_report = [](void* ob, int level) { return ag_curve_check_report(C(ob), level); };
    r.compare = [](void* a, void* b) { return ag_curve_compare(C(a), C(b)); };
    r.copy = [](void* ob) -> void* { return ag_curve_copy_entry(C(ob)); };
    r.create = curveCreate;
    r.free = curveFree;
    r.print = [](void* ob, int level) { return ag_curve_print(C(ob), level); };
    r.read = [](void* stream, void* ob) { return ag_curve_read(stream, C(ob)); };
    r.write = [](void* ob, void* stream) { return ag_curve_write(C(ob), stream); };
    // A curve has no siblings or owner of its own: the ring links belong to its pieces, which are
    // reached through child.
    r.next = [](void*) -> void* { return nullptr; };
    r.prev = [](void*) -> void* { return nullptr; };
    r.owner = [](void*) -> void* { return nullptr; };
    r.child = curveChild;
    r.num_children = [](void* ob) { return C(ob)->nbs; };
    r.size_of = curveSize;
    r.draw = curveDraw;
    r.box_of = curveBox;
    r.box_reset = curveBoxReset;
    r.box_get = curveBoxGet;
    r.box_set = curveBoxSet;
    r.dim = curveDim;
    r.mirror = curveMirror;
    r.scale = curveScale;
    r.transform = curveTransform;
    r.translate = curveTranslate;
    r.param_of_point = curveParamOfPoint;
    r.domain = curveDomain;
    r.num_params = 1;
    r.point_on = curvePointOn;
    r.param_classify = curveClassify;
    r.eval = curveEval;
    r.num_spans = curveSpans;
    r.knots = curveKnots;
    r.split = curveSplit;
    return r;
}

// Has static storage because ag_curve_register passes its address to the class table, which must
// be able to use it for the whole run.
AG_CLASS_RECORD gCurveRecord = makeCurveRecord();

} // namespace

AG_CLASS_RECORD** ag_curve_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_CURVE_ID, AG_POB1_ID, &gCurveRecord);
}
