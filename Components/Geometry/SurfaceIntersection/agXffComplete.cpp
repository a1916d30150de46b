/*
 * Finishes the curve pieces found between two faces: it ties their ends to the recorded crossings,
 * sets their direction, and adds stretches of boundary that lie on both faces but are not listed
 * yet. Pieces are held in two parallel rings, one per face, whose members correspond in order. For
 * a missing stretch, a crossing with negative codeA is paired with the next positive one along the
 * same boundary, the part between them is checked and built, and the new pair is matched, oriented
 * and appended. Matching must come before orienting, because reversing swaps the end data that
 * matching relies on.
 */
#include "Components/Geometry/SurfaceIntersection/agXffComplete.h"

#include "Components/Geometry/IntersectionCurves/agPcrvPair.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompat.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfProject.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <algorithm>
#include <cmath>

namespace {

// The 3-D edge of an edge pair: the A tedge's, else the B tedge's.
AG_CURVE* xffCompleteEdge(AG_TEDL* a, AG_TEDL* b) {
    // Either tedge may be the one that holds the 3-D edge. Pairs built by ag_ffx_overlap_tedl keep
    // it on the A tedge only.
    if (a != nullptr && a->te != nullptr && a->te->edge != nullptr)
        return static_cast<AG_CURVE*>(a->te->edge);
    if (b != nullptr && b->te != nullptr && b->te->edge != nullptr)
        return static_cast<AG_CURVE*>(b->te->edge);
    return nullptr;
}

// A tedge's 3-D edge: its own or its twin's.
AG_CURVE* xffCompleteTedgeCurve(AG_TEDGE* te) {
    if (te == nullptr)
        return nullptr;
    if (te->edge != nullptr)
        return static_cast<AG_CURVE*>(te->edge);
    return te->twin != nullptr ? static_cast<AG_CURVE*>(te->twin->edge) : nullptr;
}

// Unit tangent at t (from the right, or from the left with left set).
bool xffCompleteTangent(AG_CURVE* c, double t, bool left, double* T) {
    double P[3];
    // At the end of a curve the derivative is taken from the left, so that it comes from the
    // curve's last span.
    const int r = left ? ag_eval_deriv_left(t, c, P, T) : ag_eval_deriv(t, c, P, T);
    const double len = ag_v_len(T, 3);
    // Written as a negated comparison so that a NaN length is rejected along with zero. T may
    // already be overwritten when this returns false.
    if (r != 0 || !(len > 0))
        return false;
    ag_v_scale(1.0 / len, T, T, 3);
    return true;
}

bool xffCompleteDomain(AG_CURVE* c, double* s, double* e) {
    double dom[2];
    if (c == nullptr || ag_domain(c, dom) != 0)
        return false;
    *s = dom[0];
    *e = dom[1];
    return true;
}

// The start (end 0) or end (end 1) crossing of an edge pair.
AG_FFX_CROSS* xffCompleteEndCross(AG_FFX_PAIR* pair, AG_TEDL* a, AG_TEDL* b, int end) {
    // The start looks for a crossing with negative codeA and the end for a positive one, each with
    // the vertex id stored for that end. The ids must therefore still follow the direction of the
    // 3-D edge, which stops being so once the tedl is reversed.
    AG_CURVE* c = xffCompleteEdge(a, b);
    double s, e, T[3];
    if (c == nullptr || !xffCompleteDomain(c, &s, &e))
        return nullptr;
    if (!xffCompleteTangent(c, end == 0 ? s : e, end != 0, T))
        return nullptr;
    return ag_ffx_find_cross(end == 0 ? a->V_id0 : a->V_id1, end == 0 ? -1 : 1, T, pair->records,
                             AG_FFX_ANG_SIN);
}

// Sets the control point of a spline's first (last) node to P.
void xffCompleteSetEnd(AG_SPLINE* bs, int last, const double* P, int dim) {
    if (bs == nullptr)
        return;
    AG_CNODE* n = last != 0 ? bs->noden : bs->node0;
    if (n == nullptr || n->Pw == nullptr)
        return;
    // Rational control points store coordinates multiplied by the weight, which sits after the
    // last coordinate. For weight 2 and a target of 3 the stored value is 6, and the weight itself
    // is unchanged.
    const double w = bs->rat != 0 ? n->Pw[bs->dim] : 1.0;
    for (int i = 0; i < dim && i < bs->dim; ++i)
        n->Pw[i] = P[i] * w;
    // The control points have changed, so the spline's recorded form is reset as well.
    ag_spline_form_reset(bs);
}

// The splines of a curve form a ring, so the one before the first is the last. For a single spline
// it is that spline itself.
AG_SPLINE* xffCompleteLast(AG_CURVE* c) {
    return c->bs0 != nullptr ? c->bs0->prev : nullptr;
}

double xffCompleteFirstKnot(AG_SPLINE* bs) {
    return *bs->node0->t;
}

double xffCompleteLastKnot(AG_SPLINE* bs) {
    return *bs->noden->t;
}

// The part of curve c between parameters ta and tb, running from ta to tb;
// null when it cannot be cut.
AG_CURVE* xffCompletePart(AG_CURVE* c, double ta, double tb) {
    // Rejects intervals no longer than 1e-10, and NaN parameters too, since the comparison is
    // negated.
    if (c == nullptr || !(std::fabs(ta - tb) > 1e-10))
        return nullptr;
    AG_CURVE* part = ag_curve_extract(c, std::min(ta, tb), std::max(ta, tb));
    if (part == nullptr || part->bs0 == nullptr) {
        ag_curve_free(&part);
        return nullptr;
    }
    // Extraction needs ascending parameters, so a descending request is cut and then turned round.
    // For ta 5 and tb 2 the part from 2 to 5 is cut and reversed, and so starts at the point of
    // parameter 5.
    if (tb < ta) {
        ag_curve_reverse(part);
        ag_curve_shift_param(part);
    }
    return part;
}

} // namespace

// Returns the first crossing with the same vertex id and sign of codeA whose direction agrees with
// the tangent. A codeA of 0 never matches. Both vectors are expected to be of unit length: with
// angtol 0.01 their dot product must exceed 0.99, so an opposite direction fails too.
AG_FFX_CROSS* ag_ffx_find_cross(int vid, int sign, const double* tangent, AG_FFX_CROSS* ring,
                                double angtol) {
    if (ring == nullptr || tangent == nullptr || sign == 0)
        return nullptr;
    for (AG_FFX_CROSS* c : agring::members(ring)) {
        if (c->idA != vid || c->codeA == 0 || (c->codeA < 0) != (sign < 0))
            continue;
        if (ag_v_dot(c->dir, tangent, 3) > 1 - angtol)
            return c;
    }
    return nullptr;
}

// Copies the boundary tedge, its parameter and the on-edge flag from the matching crossing to each
// end, with A's values going to listA and B's to listB. An end without a matching crossing keeps
// what it had.
void ag_ffx_match_ends(AG_FFX_PAIR* pair, AG_TEDL* listA, AG_TEDL* listB) {
    if (pair == nullptr || pair->records == nullptr || listA == nullptr || listB == nullptr)
        return;
    for (const auto& [a, b] : agring::pairedMembers(listA, listB)) {
        if (AG_FFX_CROSS* c = xffCompleteEndCross(pair, a, b, 0)) {
            a->ote0 = c->edgeA;
            a->t0 = c->paramA;
            b->ote0 = c->edgeB;
            b->t0 = c->paramB;
            a->eonf0 = c->i0;
            b->eonf0 = c->i1;
        }
        if (AG_FFX_CROSS* c = xffCompleteEndCross(pair, a, b, 1)) {
            a->ote1 = c->edgeA;
            a->t1 = c->paramA;
            b->ote1 = c->edgeB;
            b->t1 = c->paramB;
            a->eonf1 = c->i0;
            b->eonf1 = c->i1;
        }
    }
}

// Turns a piece round on its own face only. The parameter curve is reversed and revedge toggled,
// while the 3-D edge is left alone because the twin tedge may use it too. The end data is swapped
// to follow, and a second call swaps it back.
void ag_tedl_reverse(AG_TEDL* d) {
    if (d == nullptr)
        return;
    if (d->te != nullptr) {
        if (d->te->pedge != nullptr)
            ag_curve_reverse(static_cast<AG_CURVE*>(d->te->pedge));
        d->te->revedge = d->te->revedge != 0 ? 0 : 1;
    }
    std::swap(d->t0, d->t1);
    std::swap(d->V_id0, d->V_id1);
    std::swap(d->eonf0, d->eonf1);
    std::swap(d->ff_tan0, d->ff_tan1);
    std::swap(d->ote0, d->ote1);
}

void ag_ffx_orient_by_cross(AG_FFX_PAIR* pair, AG_TEDL* listA, AG_TEDL* listB) {
    if (pair == nullptr || listA == nullptr || listB == nullptr)
        return;
    auto* faceA = static_cast<AG_FACE*>(pair->keyA);
    auto* faceB = static_cast<AG_FACE*>(pair->keyB);
    for (const auto& [a, b] : agring::pairedMembers(listA, listB)) {
        // The crossing is found before either tedl is reversed. Reversal swaps the vertex ids but
        // not the 3-D edge, so a later search would compare the wrong ends.
        AG_FFX_CROSS* c = xffCompleteEndCross(pair, a, b, 0);
        if (c == nullptr)
            c = xffCompleteEndCross(pair, a, b, 1);
        if (c != nullptr) {
            if (c->flagA != 0)
                ag_tedl_reverse(a);
            if (c->flagB != 0)
                ag_tedl_reverse(b);
        } else {
            // Without a crossing the face normals decide. The two tests are opposite, so with
            // neither face flipped only B is reversed.
            if (faceA->flipnorm != 0)
                ag_tedl_reverse(a);
            if (faceB->flipnorm == 0)
                ag_tedl_reverse(b);
        }
    }
}

// Finds the nearest crossing with positive codeA on one tedge, going up or down in parameter from
// t. The key selects A's side of the records with 0 and B's with 1. From t 2 with candidates at 1,
// 3 and 5, direction 1 gives 3 and direction -1 gives 1.
AG_FFX_CROSS* ag_ffx_next_on_tedge(AG_FFX_PAIR* pair, AG_FFX_CROSS* exclude, int key, double t,
                                   AG_TEDGE* tedge, int dir) {
    if (pair == nullptr || (key != 0 && key != 1) || (dir != 1 && dir != -1))
        return nullptr;
    AG_FFX_CROSS* best = nullptr;
    double bestT = 0;
    for (AG_FFX_CROSS* c : agring::members(pair->records)) {
        if (c == exclude || c->codeA <= 0)
            continue;
        const int on = key == 0 ? c->i0 : c->i1;
        AG_TEDGE* te = key == 0 ? c->edgeA : c->edgeB;
        const double ct = key == 0 ? c->paramA : c->paramB;
        if (on == 0 || te != tedge)
            continue;
        // The margin of 1e-10 keeps out crossings at the same parameter as t, which would bound a
        // stretch of no length.
        if (dir == 1 ? !(ct > t + 1e-10) : !(ct < t - 1e-10))
            continue;
        if (best == nullptr || (dir == 1 ? ct < bestT : ct > bestT)) {
            best = c;
            bestT = ct;
        }
    }
    return best;
}

// Finds the crossing where the shared stretch that begins at cross ends, or null if cross does not
// begin one. It first works out which way to walk along the boundary. It may also overwrite
// cross->dir with the signed unit tangent, which the later end matching compares against.
AG_FFX_CROSS* ag_ffx_partner(AG_FFX_CROSS* cross, AG_FFX_PAIR* pair) {
    if (cross == nullptr || pair == nullptr || cross->codeA >= 0)
        return nullptr;
    auto* faceA = static_cast<AG_FACE*>(pair->keyA);
    auto* faceB = static_cast<AG_FACE*>(pair->keyB);
    AG_CURVE* cA = cross->i0 != 0 ? xffCompleteTedgeCurve(cross->edgeA) : nullptr;
    if (cA != nullptr) {
        double T[3];
        if (!xffCompleteTangent(cA, cross->paramA, false, T))
            return nullptr;
        // A's boundary is followed with increasing parameter when revedge and flipnorm are both
        // set or both clear, and backwards otherwise.
        const int d = (cross->edgeA->revedge != 0) == (faceA->flipnorm != 0) ? 1 : -1;
        ag_v_scale(d, T, cross->dir, 3);
        return ag_ffx_next_on_tedge(pair, cross, 0, cross->paramA, cross->edgeA, d);
    }
    // B's boundary is used only when A's side has no usable edge. Its direction also depends on
    // how the two faces lie to each other, so both normals are needed.
    AG_CURVE* cB = cross->i1 != 0 ? xffCompleteTedgeCurve(cross->edgeB) : nullptr;
    if (cB == nullptr)
        return nullptr;
    double nA[3], nB[3], P[3], T[3];
    if (ag_srf_point_unit_normal(cross->uvA[0], cross->uvA[1],
                                 static_cast<AG_SURFACE*>(faceA->srf), P, nA) < 0 ||
        ag_srf_point_unit_normal(cross->uvB[0], cross->uvB[1],
                                 static_cast<AG_SURFACE*>(faceB->srf), P, nB) < 0 ||
        !xffCompleteTangent(cB, cross->paramB, false, T))
        return nullptr;
    // Turns the surface normals into face normals, so that the sign of their dot product compares
    // the faces and not the surfaces.
    if (faceA->flipnorm != 0)
        ag_v_negate(nA, nA, 3);
    if (faceB->flipnorm != 0)
        ag_v_negate(nB, nB, 3);
    const double x = ag_v_dot(nA, nB, 3);
    int d;
    if (std::fabs(x) > AG_FFX_ANG_SIN) {
        // With B neither flipped nor reversed, a dot product of -0.9 gives d 1 and one of 0.9
        // gives -1. Setting just one of flipnorm and revedge inverts that choice.
        d = (x < 0) == ((faceB->flipnorm != 0) == (cross->edgeB->revedge != 0)) ? 1 : -1;
        ag_v_scale(d, T, cross->dir, 3);
    } else {
        // For nearly perpendicular normals the sign of the dot product is not reliable. The
        // direction already stored in the crossing decides instead, and it is left as it is.
        d = ag_v_dot(T, cross->dir, 3) > 0 ? 1 : -1;
    }
    return ag_ffx_next_on_tedge(pair, cross, 1, cross->paramB, cross->edgeB, d);
}

// Tells whether a listed piece already runs along the stretch between two crossings. A single
// point of the shared boundary is tested against each listed edge. The answer is 0 when the
// crossings share no tedge or the point cannot be evaluated.
int ag_ffx_piece_covered(AG_FFX_CROSS* partner, AG_FFX_CROSS* start, AG_TEDL* listA,
                         AG_TEDL* listB, double tol) {
    if (listA == nullptr || listB == nullptr || partner == nullptr || start == nullptr)
        return 0;
    AG_CURVE* edge = nullptr;
    double ts = 0, tp = 0;
    if (start->i0 != 0 && partner->i0 != 0 && start->edgeA == partner->edgeA) {
        edge = xffCompleteTedgeCurve(start->edgeA);
        ts = start->paramA;
        tp = partner->paramA;
    } else if (start->i1 != 0 && partner->i1 != 0 && start->edgeB == partner->edgeB) {
        edge = xffCompleteTedgeCurve(start->edgeB);
        ts = start->paramB;
        tp = partner->paramB;
    }
    double P[3];
    // The test point lies 63 percent of the way from start to partner: for parameters 0 and 10 it
    // is taken at 6.3. The order of the two parameters does not matter.
    if (edge == nullptr || ag_eval_point(0.37 * ts + 0.63 * tp, edge, P) != 0)
        return 0;
    for (const auto& [a, b] : agring::pairedMembers(listA, listB)) {
        AG_CURVE* c = xffCompleteEdge(a, b);
        double t = 0, Q[3];
        int flag = 0;
        // Here a non-zero return from the closest-point search means success, while the evaluators
        // report success with 0.
        if (c != nullptr && ag_curve_closest_param(c, P, &t, &flag) != 0 &&
            ag_eval_point(t, c, Q) == 0 && ag_v_dist(P, Q, 3) < tol)
            return 1;
    }
    return 0;
}

namespace {

// The part of an old tedge's parameter curve between two parameters of its
// 3-D edge, as one B-spline curve running from ts to tp on [ts, tp] order.
AG_CURVE* xffCompletePcurvePart(AG_TEDGE* te, double ts, double tp) {
    auto* pc = static_cast<AG_CURVE*>(te->pedge);
    if (pc == nullptr)
        return nullptr;
    // The parameter curve of a reversed tedge runs in the negated parameter of its 3-D edge. With
    // revedge set, the range from 2 to 5 is cut from -2 to -5.
    const double a = te->revedge != 0 ? -ts : ts;
    const double b = te->revedge != 0 ? -tp : tp;
    AG_CURVE* part = xffCompletePart(pc, a, b);
    if (part == nullptr)
        return nullptr;
    // Several splines are merged into one and wrapped in a new curve, because callers are promised
    // a single B-spline.
    if (part->nbs > 1) {
        AG_SPLINE* one = ag_curve_to_spline(part);
        ag_curve_free(&part);
        if (one == nullptr)
            return nullptr;
        part = ag_curve_new(2);
        if (part == nullptr) {
            ag_free(&one);
            return nullptr;
        }
        part->bs0 = part->bs = one;
        part->nbs = 1;
    }
    return part;
}

// The piece's image in the surface's parameter plane as one B-spline
// curve, null when it cannot be had or does not cover the piece.
AG_CURVE* xffCompleteProject(AG_CURVE* piece, AG_SURFACE* srf, double tol) {
    AG_CURVE* copy = ag_curve_copy(piece, nullptr);
    AG_PCRV_PAIR* ring = nullptr;
    if (copy == nullptr || ag_crv_to_srf_pcurves(copy, srf, 0, tol, &ring) != 0 ||
        ring == nullptr) {
        ag_pcrv_ring_free(&ring, 1);
        return nullptr;
    }
    AG_CURVE* joined = nullptr;
    // The projection may give several images. They are joined in ring order, starting from a copy
    // so that the ring can be freed as a whole afterwards.
    for (AG_PCRV_PAIR* p : agring::members(ring)) {
        if (p->pcurve == nullptr)
            continue;
        if (joined == nullptr)
            joined = ag_curve_copy(p->pcurve, nullptr);
        else
            (void)ag_curve_join(joined, p->pcurve);
    }
    ag_pcrv_ring_free(&ring, 1);
    if (joined == nullptr)
        return nullptr;
    AG_SPLINE* one = ag_curve_to_spline(joined);
    ag_curve_free(&joined);
    if (one == nullptr || ag_spline_form(one) == -1) {
        if (one != nullptr)
            ag_free(&one);
        return nullptr;
    }
    AG_CURVE* out = ag_curve_new(2);
    if (out == nullptr) {
        ag_free(&one);
        return nullptr;
    }
    out->bs0 = out->bs = one;
    out->nbs = 1;
    double ps, pe, s, e;
    if (!xffCompleteDomain(piece, &ps, &pe) || !xffCompleteDomain(out, &s, &e)) {
        // Without both domains there is nothing to set the image on.
        ag_curve_free(&out);
        return nullptr;
    }
    // Only the lengths of the two domains are compared, with an absolute and a relative allowance:
    // for a piece of length 2 it is about 2.1e-9. An image of matching length keeps its own
    // parameters.
    if (std::fabs((e - s) - (pe - ps)) > 1e-10 + 1e-9 * std::fabs(pe - ps)) {
        // Parameters that do not run with the piece's: the image is put on
        // the piece's domain when it covers it, else rejected.
        if (!(e > s)) {
            ag_curve_free(&out);
            return nullptr;
        }
        ag_curve_reparam(out, ps, pe);
    }
    return out;
}

// Whether the piece of boundary lies on the other surface within tol: at
// 15 inner parameters its point is projected onto the surface from the
// image's (u, v). Two crossings of one side with the other surface bound
// a shared stretch only when the side stays on it between them; a side
// that leaves the surface and comes back is no shared boundary.
bool xffCompleteOnSurface(AG_CURVE* piece, AG_CURVE* image, AG_SURFACE* srf, double tol) {
    double ps, pe, s, e;
    if (!xffCompleteDomain(piece, &ps, &pe) || !xffCompleteDomain(image, &s, &e))
        return false;
    for (int k = 1; k < 16; ++k) {
        // The ends are left out, at fractions 0 and 1, since the caller sets them to the
        // crossings. The same fraction is used on both domains, so the image only has to supply a
        // starting point near the right place.
        const double f = k / 16.0;
        double P[3], uv[2] = {0, 0}, Q[3];
        if (ag_eval_point(ps + f * (pe - ps), piece, P) != 0 ||
            ag_eval_point(s + f * (e - s), image, uv) != 0)
            return false;
        (void)ag_srf_project_local(srf, P, &uv[0], &uv[1], Q, 0.01 * tol);
        // The point is evaluated again from the final u and v, so the test does not depend on what
        // the projection returned. The negated comparison also rejects a NaN distance.
        if (ag_srf_point(uv[0], uv[1], srf, Q) < 0 || !(ag_v_dist(P, Q, 3) <= tol))
            return false;
    }
    return true;
}

} // namespace

// Builds the pair of pieces for the boundary stretch from s to p. The status is only read on entry
// and not set here, so a stretch that cannot be built shows as null outputs.
void ag_ffx_overlap_tedl(AG_FFX_PAIR* pair, double tol, AG_TEDL** outA, AG_TEDL** outB,
                         int* status, AG_FFX_CROSS* p, AG_FFX_CROSS* s) {
    if (outA != nullptr)
        *outA = nullptr;
    if (outB != nullptr)
        *outB = nullptr;
    if (pair == nullptr || outA == nullptr || outB == nullptr || p == nullptr || s == nullptr ||
        (status != nullptr && *status != 0))
        return;
    auto* faceA = static_cast<AG_FACE*>(pair->keyA);
    auto* faceB = static_cast<AG_FACE*>(pair->keyB);
    const bool onA = s->i0 != 0 && p->i0 != 0 && s->edgeA == p->edgeA &&
                     xffCompleteTedgeCurve(s->edgeA) != nullptr;
    const bool onB = s->i1 != 0 && p->i1 != 0 && s->edgeB == p->edgeB &&
                     xffCompleteTedgeCurve(s->edgeB) != nullptr;
    if (!onA && !onB)
        return;
    // When both faces have the stretch on their boundary, the edge with the smaller e_tol is
    // copied. Equal tolerances choose B.
    const bool useA = onA && (!onB || s->edgeB->e_tol > s->edgeA->e_tol);
    AG_TEDGE* old = useA ? s->edgeA : s->edgeB;
    const double ts = useA ? s->paramA : s->paramB;
    const double tp = useA ? p->paramA : p->paramB;
    AG_CURVE* piece = xffCompletePart(xffCompleteTedgeCurve(old), ts, tp);
    if (piece == nullptr)
        return;
    ag_spline_set_domain(xffCompleteFirstKnot(piece->bs0), xffCompleteLastKnot(piece->bs0),
                         piece->bs0);
    if (piece->nbs > 1) {
        AG_SPLINE* last = xffCompleteLast(piece);
        ag_spline_set_domain(xffCompleteFirstKnot(last), xffCompleteLastKnot(last), last);
    }
    // The ends are moved exactly onto the crossing points, so that pieces meeting at a crossing
    // share the same end point.
    xffCompleteSetEnd(piece->bs0, 0, s->point, 3);
    xffCompleteSetEnd(xffCompleteLast(piece), 1, p->point, 3);
    ag_curve_form_reset(piece);
    double ps, pe;
    if (!xffCompleteDomain(piece, &ps, &pe)) {
        ag_curve_free(&piece);
        return;
    }
    // The face that owns the boundary already has a parameter curve to cut from, so only the other
    // face needs a projection.
    AG_CURVE* own = xffCompletePcurvePart(old, ts, tp);
    AG_CURVE* other = xffCompleteProject(
        piece, static_cast<AG_SURFACE*>((useA ? faceB : faceA)->srf), tol);
    if (own == nullptr || other == nullptr) {
        ag_curve_free(&own);
        ag_curve_free(&other);
        ag_curve_free(&piece);
        return;
    }
    // The old boundary is only as exact as its own e_tol, so the larger of the two tolerances is
    // used.
    if (!xffCompleteOnSurface(piece, other, static_cast<AG_SURFACE*>((useA ? faceB : faceA)->srf),
                              std::max(tol, old->e_tol))) {
        ag_curve_free(&own);
        ag_curve_free(&other);
        ag_curve_free(&piece);
        return;
    }
    // From here on the curves are named by face and no longer by origin, so that each gets the uv
    // ends of its own surface.
    AG_CURVE* pa = useA ? own : other;
    AG_CURVE* pb = useA ? other : own;
    ag_curve_reparam(own, ps, pe);
    xffCompleteSetEnd(pa->bs0, 0, s->uvA, 2);
    xffCompleteSetEnd(xffCompleteLast(pa), 1, p->uvA, 2);
    xffCompleteSetEnd(pb->bs0, 0, s->uvB, 2);
    xffCompleteSetEnd(xffCompleteLast(pb), 1, p->uvB, 2);
    ag_curve_form_reset(pa);
    ag_curve_form_reset(pb);
    AG_TEDGE* TA = ag_tedge_new(nullptr, nullptr, nullptr, piece, tol, 0, 2, 0, pa, tol, nullptr);
    if (TA == nullptr) {
        ag_curve_free(&piece);
        ag_curve_free(&pa);
        ag_curve_free(&pb);
        return;
    }
    // The second tedge gets no 3-D edge of its own. It names TA as its twin and reaches the shared
    // piece through it.
    AG_TEDGE* TB = ag_tedge_new(nullptr, nullptr, nullptr, nullptr, tol, 0, 2, 0, pb, tol, TA);
    if (TB == nullptr) {
        ag_curve_free(&pb);
        ag_free(&TA);
        return;
    }
    *outA = ag_tedl_new(nullptr, nullptr, s->idA, p->idA, TA, s->codeB, p->codeB, 3, 0);
    *outB = ag_tedl_new(nullptr, nullptr, s->idA, p->idA, TB, s->codeB, p->codeB, 3, 0);
    if (*outA == nullptr || *outB == nullptr) {
        if (*outA == nullptr)
            ag_free(&TA);
        if (*outB == nullptr)
            ag_free(&TB);
        ag_tedl_free(outA);
        ag_tedl_free(outB);
    }
}

// Adds the shared boundary stretches that the lists do not hold yet and returns how many were
// added. If a status stops the loop, pieces appended before that stay in the lists and are
// counted.
int ag_ffx_overlap_edges(AG_FFX_PAIR* pair, double tol, AG_TEDL** listA, AG_TEDL** listB,
                         int* status) {
    if (pair == nullptr || listA == nullptr || listB == nullptr)
        return 0;
    int count = 0;
    for (AG_FFX_CROSS* s : agring::members(pair->records)) {
        if (s->codeA >= 0)
            continue;
        AG_FFX_CROSS* p = ag_ffx_partner(s, pair);
        // The lists are read afresh for each crossing, so a stretch appended earlier in this loop
        // also counts as covered and is not added twice.
        if (p == nullptr || ag_ffx_piece_covered(p, s, *listA, *listB, tol) == 1)
            continue;
        AG_TEDL *a = nullptr, *b = nullptr;
        ag_ffx_overlap_tedl(pair, tol, &a, &b, status, p, s);
        if (status != nullptr && *status != 0) {
            ag_tedl_free(&a);
            ag_tedl_free(&b);
            break;
        }
        if (a == nullptr || b == nullptr)
            continue;
        // The ends are matched while the vertex ids still follow the 3-D edge. Orienting first
        // could swap them and spoil the match.
        ag_ffx_match_ends(pair, a, b);
        ag_ffx_orient_by_cross(pair, a, b);
        agring::append(listA, a);
        agring::append(listB, b);
        ++count;
    }
    return count;
}
