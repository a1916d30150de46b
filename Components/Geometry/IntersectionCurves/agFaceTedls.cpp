/*
 * Turns a curve lying on a face into new trimming edges, one for each stretch that runs inside the
 * face. The entry points bring their input to pairs of a (u, v) curve and a 3-D curve; each pair
 * is crossed with the face's trimming edges, and the resulting ring of crossings, ordered along
 * the curve, is then cut into pieces front to back. Crossings must be classified before they are
 * cut, since only gaps marked as inside yield edges. Curves are handed down by pointer and
 * consumed on the way, so the entry points work on copies of the caller's curves. The remaining
 * functions chain the new 3-D edges and relate (u, v) curves and points to a domain side or a
 * face's boundary.
 */
#include "Components/Geometry/IntersectionCurves/agFaceTedls.h"

#include "Components/Geometry/IntersectionCurves/agBxingCross.h"
#include "Components/Geometry/IntersectionCurves/agFaceSplitHelpers.h"
#include "Components/Geometry/IntersectionCurves/agTedl.h"
#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agProject.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSurface.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Projection/agFacePoint.h"
#include "Components/Geometry/Projection/agUvCurveImage.h"
#include "Components/Geometry/Projection/agUvParity.h"
#include "Components/Geometry/Surfaces/agSrfOrient.h"
#include "Components/Geometry/Surfaces/agTopologyBuild.h"

#include <algorithm>
#include <cmath>

namespace {

// A null face gives a null surface, so callers can fetch the surface first and test face and
// surface together afterwards.
AG_SURFACE* ftedlSurface(AG_FACE* f) {
    return f != nullptr ? static_cast<AG_SURFACE*>(f->srf) : nullptr;
}

// The 3-D curve over the (u, v) curve's image; null on failure.
AG_CURVE* ftedlFit3d(AG_SURFACE* srf, AG_CURVE* pc, double tol) {
    // An empty result and a status of 1 both count as failure, and whatever curve came back is
    // freed here, so the caller owns a usable curve or nothing.
    int st = 0;
    AG_CURVE* c = ag_uv_curve_to_srf(srf, pc, tol, &st);
    if (c == nullptr || c->nbs == 0 || st == 1) {
        if (c != nullptr)
            ag_free(&c);
        return nullptr;
    }
    return c;
}

void ftedlFreeCurve(AG_CURVE** c) {
    if (c != nullptr && *c != nullptr)
        ag_free(c);
}

// The part of *c between a and b; *c keeps what lies after b (null when
// nothing does). Null when nothing lies between.
AG_CURVE* ftedlCut(AG_CURVE** c, double a, double b) {
    // Works from the front of the curve and throws away what lies before a, so successive calls
    // must come with rising parameters. With *c on [0, 10], a cut from 2 to 5 drops [0, 2],
    // returns [2, 5] and leaves [5, 10] in *c. A stretch that the caller skips is dropped by the
    // next call.
    if (*c == nullptr)
        return nullptr;
    double d[2];
    if (ag_curve_domain(*c, d) != 0)
        return nullptr;
    if (a > d[0] + ag_tol_param) {
        AG_CURVE* before = ag_curve_split(*c, a);
        // Nothing before a cut inside the curve: the split failed (storage
        // ran out), and what is left is not what follows b either.
        if (before == *c || (before == nullptr && a < d[1] - ag_tol_param)) {
            ag_free(c);
            return nullptr;
        }
        if (before != nullptr)
            ag_free(&before);
    }
    // The first split may have moved the start of *c, so the domain is read again before b is
    // compared with it.
    if (ag_curve_domain(*c, d) != 0)
        return nullptr;
    // When b reaches the end within the parameter tolerance, the whole remainder is handed over
    // without a split, which avoids a sliver behind b. *c becomes null so that the piece has one
    // owner.
    if (b >= d[1] - ag_tol_param) {
        AG_CURVE* piece = *c;
        *c = nullptr;
        return piece;
    }
    AG_CURVE* piece = ag_curve_split(*c, b);
    // The split may hand back the curve itself; *c is then cleared, or the caller would free the
    // same curve twice.
    if (piece == *c) {
        *c = nullptr;
        return piece;
    }
    if (piece == nullptr && b > d[0] + ag_tol_param)
        ag_free(c); // the split failed: nothing certain is left
    return piece;
}

// A ring entry without a trimming edge is an end inside the face. It is recorded as a null edge
// with the missing-parameter value, so the edge pointer has to be tested before the parameter is
// used.
void ftedlRecordEnd(const AG_BXING* r, AG_TEDGE** ote, double* t) {
    if (r->tedge == nullptr) {
        *ote = nullptr;
        *t = AG_BXING_MISSING;
    } else {
        *ote = r->tedge;
        *t = r->te;
    }
}

} // namespace

// Collects the crossings of every trimming edge of every loop into one ring, then makes sure the
// ring begins at the curve's start and finishes at its end. A curve that crosses nothing still
// gets its two markers, and the single gap between them can become a piece. B may be null; the
// caller owns the ring and keeps A and B.
AG_BXING* ag_face_xcrv_bxings(AG_FACE* face, AG_CURVE* A, AG_CURVE* B, double tol) {
    if (face == nullptr || A == nullptr)
        return nullptr;
    AG_SURFACE* srf = ftedlSurface(face);
    AG_BXING* ring = nullptr;
    for (AG_BOUNDARY* b : agring::members(face->ob, 1u << 16))
        for (AG_TEDGE* te : agring::members(b->te0, 1u << 20)) {
            // Each edge's crossings are merged into the common ring straight away, with A, the
            // surface and tol at hand for comparing entries from different edges.
            AG_BXING* r = ag_tedge_xcurve_crossings(A, B, te, tol);
            ag_bxing_rings_merge(&r, &ring, A, srf, tol);
        }
    double da[2], db[2];
    if (ag_curve_domain(A, da) != 0)
        return ring;
    // Without a usable 3-D curve the markers take A's parameters for the 3-D side too, so t3 and
    // tp agree at both ends.
    if (B == nullptr || ag_curve_domain(B, db) != 0) {
        db[0] = da[0];
        db[1] = da[1];
    }
    // Builds an entry for one curve end that belongs to no trimming edge. Without B, the 3-D point
    // is simply (u, v, 0), which matches the flat curve that ag_face_pcurve_tedls builds.
    auto marker = [&](int end) {
        double uv[2] = {0, 0}, P[3] = {0, 0, 0};
        const double ta = da[end], tb = db[end];
        ag_curve_end_point(A, end, uv);
        if (B != nullptr)
            ag_curve_end_point(B, end, P);
        else {
            P[0] = uv[0];
            P[1] = uv[1];
        }
        return ag_bxing_new(nullptr, face, nullptr, tb, P, ta, uv, AG_BXING_MISSING, nullptr,
                            AG_BXING_MISSING, nullptr, AG_BXING_MISSING, nullptr,
                            AG_BXING_MISSING, AG_BXING_MISSING, end == 0 ? -3 : 1,
                            end == 0 ? 1 : 3, 1);
    };
    // A crossing within ag_sqrt_eps of the curve's start serves as the start itself. A separate
    // marker there would create a gap of almost no length.
    if (ring != nullptr && std::fabs(ring->tp - da[0]) <= ag_sqrt_eps) {
        ring->from = -2;
    } else if (ring != nullptr && ring->from == 5) {
        ring->from = -3;
    } else {
        AG_BXING* m = marker(0);
        if (m != nullptr) {
            if (ring == nullptr) {
                ring = m;
            } else {
                // Linking the marker between the old last entry and the old head, then making it
                // the head, keeps the ring ordered along the curve.
                m->next = ring;
                m->prev = ring->prev;
                ring->prev->next = m;
                ring->prev = m;
                ring = m;
            }
        }
    }
    // The last entry counts as the curve's end only if it differs from the head. With a single
    // entry in the ring an end marker is added instead, because one entry alone has no gap to the
    // next.
    AG_BXING* last = ring != nullptr ? ring->prev : nullptr;
    if (last != nullptr && last != ring && std::fabs(last->tp - da[1]) <= ag_sqrt_eps) {
        last->to = 2;
    } else if (last != nullptr && last != ring && last->to == 5) {
        last->to = 3;
    } else if (ring != nullptr) {
        AG_BXING* m = marker(1);
        if (m != nullptr) {
            m->next = ring;
            m->prev = ring->prev;
            ring->prev->next = m;
            ring->prev = m;
        }
    }
    // Classification has to follow the markers, since the stretches before the first crossing and
    // after the last one are gaps only once the markers are linked in.
    ag_bxing_ring_classify(ring, A, face);
    return ring;
}

// Walks the gaps between neighbouring entries and builds one trimming edge per inside gap. *status
// is only raised to 1, not reset, so it can gather failures over several calls; a failed piece is
// skipped and the walk goes on. The unnamed int argument has no effect.
AG_TEDL* ag_bxings_to_tedls(AG_BXING** ring, AG_FACE* face, AG_CURVE** A, AG_CURVE** B,
                            double tol, int, int* status) {
    int dummy = 0;
    if (status == nullptr)
        status = &dummy;
    AG_TEDL* out = nullptr;
    AG_SURFACE* srf = ftedlSurface(face);
    if (ring != nullptr && *ring != nullptr && A != nullptr && *A != nullptr && srf != nullptr) {
        AG_BXING* head = *ring;
        // The walk stops at the last entry, because the link from there back to the head is no
        // stretch of the curve. It also stops once A is used up.
        for (AG_BXING* r = head; r->next != head && *A != nullptr; r = r->next) {
            AG_BXING* s = r->next;
            if (r->to != 1)
                continue;
            // Nothing between the two parameters means there is no piece to build, and this is not
            // reported as a failure.
            AG_CURVE* PA = ftedlCut(A, r->tp, s->tp);
            if (PA == nullptr)
                continue;
            bool moved = false;
            for (int e = 0; e < 2; ++e) {
                AG_BXING* x = e == 0 ? r : s;
                if (x->tedge == nullptr)
                    continue;
                // The crossing is settled on its trimming edge first, then the piece's end is
                // pulled to the crossing's (u, v) on that edge. The order matters because the
                // first call may change the point used by the second.
                ag_bxing_snap_tedge_end(x, tol);
                moved = ag_curve_snap_end(PA, e, ag_eps10, x->uvpe) != 0 || moved;
            }
            AG_CURVE* PB = nullptr;
            // The matching stretch of B is used only if the (u, v) piece kept its ends. After a
            // move, the 3-D form is fitted anew from PA; B then stays uncut, and the next cut
            // drops its unused front.
            if (B != nullptr && *B != nullptr && !moved)
                PB = ftedlCut(B, r->t3, s->t3);
            if (PB == nullptr)
                PB = ftedlFit3d(srf, PA, tol);
            if (PB == nullptr) {
                *status = 1;
                ag_free(&PA);
                continue;
            }
            // Both forms of the piece must end on the same place of the trimming edge, so the 3-D
            // end is put exactly (tolerance 0) onto the surface point of the (u, v) end. Ends
            // inside the face are left as they were cut.
            for (int e = 0; e < 2; ++e) {
                AG_BXING* x = e == 0 ? r : s;
                if (x->tedge == nullptr)
                    continue;
                ag_curve_snap_end(PA, e, ag_eps10, x->uvpe);
                double S[3];
                if (ag_srf_eval_point(x->uvpe[0], x->uvpe[1], srf, S) >= 0)
                    ag_curve_snap_end(PB, e, 0, S);
            }
            // The 3-D piece takes the parameter range of the (u, v) piece, so both run over the
            // same interval. A piece between crossings at 2 and 5 gets [2, 5], whatever range B
            // had.
            ag_curve_reparam(PB, r->tp, s->tp);
            AG_TEDGE* te = ag_tedge_new(nullptr, nullptr, nullptr, PB, tol, 0, -1, 0, PA, tol,
                                        nullptr);
            // On failure the two pieces still belong to this function and have to be freed here.
            if (te == nullptr) {
                ag_free(&PA);
                ag_free(&PB);
                *status = 1;
                continue;
            }
            // Passing the head and its predecessor inserts the record at the tail, so the records
            // keep the order of the pieces along the curve.
            AG_TEDL* rec = out != nullptr ? ag_tedl_new(out, out->prev, 0, 0, te, 1, 1, 0, 0)
                                          : ag_tedl_new(nullptr, nullptr, 0, 0, te, 1, 1, 0, 0);
            if (rec == nullptr)
                continue;
            if (out == nullptr)
                out = rec;
            rec->eonf0 = rec->eonf1 = 1;
            ftedlRecordEnd(r, &rec->ote0, &rec->t0);
            ftedlRecordEnd(s, &rec->ote1, &rec->t1);
        }
    }
    // What is left of both curves lies outside the face or behind the last piece. A curve whose
    // remainder was handed out whole is already null here.
    if (A != nullptr)
        ftedlFreeCurve(A);
    if (B != nullptr)
        ftedlFreeCurve(B);
    // The ring can go now: the records hold the edge pointers and parameters themselves and do not
    // refer to its entries.
    if (ring != nullptr)
        ag_bxing_ring_free(ring);
    return out;
}

// Treats the (u, v) plane itself as the space of the edges: the 3-D form is the same curve with a
// third coordinate of 0, not its image on the surface. The caller keeps pcurve.
AG_TEDL* ag_face_pcurve_tedls(AG_FACE* face, AG_CURVE* pcurve, double tol, int* status) {
    if (face == nullptr || pcurve == nullptr)
        return nullptr;
    AG_CURVE* A = ag_curve_copy(pcurve, nullptr);
    AG_CURVE* B = ag_curve_copy(pcurve, nullptr);
    if (A == nullptr || B == nullptr) {
        ftedlFreeCurve(&A);
        ftedlFreeCurve(&B);
        return nullptr;
    }
    // B keeps A's parameters, so cutting both at equal values gives matching pieces. The crossing
    // search gets no 3-D curve, and its markers then use A's parameters and points for both.
    ag_curve_add_coordinate(B, 0);
    AG_BXING* ring = ag_face_xcrv_bxings(face, A, nullptr, tol);
    return ag_bxings_to_tedls(&ring, face, &A, &B, tol, 0, status);
}

AG_TEDL* ag_face_pcrv_ring_tedls(AG_PCRV_PAIR* pairs, double tol, int, int* status,
                                 AG_FACE* face) {
    AG_TEDL* out = nullptr;
    if (pairs == nullptr)
        return nullptr;
    AG_PCRV_PAIR* p = pairs;
    do {
        // Both curves are taken out of the node before use, because the cutting step frees or
        // hands on everything it gets. The nulls left behind keep the caller's later release of
        // the ring from touching them again.
        AG_CURVE* A = p->pcurve;
        AG_CURVE* B = p->curve;
        p->pcurve = nullptr;
        p->curve = nullptr;
        AG_BXING* ring = ag_face_xcrv_bxings(face, A, B, tol);
        // The records of each pair are appended to the common ring, so the result follows the
        // order of the pairs.
        agring::splice(&out, ag_bxings_to_tedls(&ring, face, &A, &B, tol, 0, status));
        p = p->next;
    } while (p != pairs && p != nullptr);
    return out;
}

// Accepts the (u, v) curve, the 3-D curve or both, and supplies the missing form before cutting.
// The caller's curves are only copied. A null result with status 0 means that no new edge arose,
// while status 1 reports a failure.
AG_TEDL* ag_face_xcurve_tedls(AG_FACE* face, AG_CURVE* pcurve, AG_CURVE* curve, double tol,
                              int keep3d, int* status) {
    int dummy = 0;
    if (status == nullptr)
        status = &dummy;
    *status = 0;
    AG_SURFACE* srf = ftedlSurface(face);
    if ((pcurve == nullptr && curve == nullptr) || face == nullptr || srf == nullptr) {
        *status = 1;
        return nullptr;
    }
    // The tolerance is raised to the point tolerance at least, and quartered when the 3-D curve
    // has to be fitted. A tol of 0.01 thus becomes 0.0025, both for the fit and for the crossings
    // that follow.
    tol = std::max(tol, ag_tol_point);
    if (curve == nullptr)
        tol *= 0.25;
    AG_PCRV_PAIR* pairs = nullptr;
    if (pcurve != nullptr) {
        AG_CURVE* A = ag_curve_copy(pcurve, nullptr);
        AG_CURVE* B = nullptr;
        if (curve != nullptr) {
            B = ag_curve_copy(curve, nullptr);
        } else {
            // A (u, v) curve running along a side of the surface's domain gives no new edges. This
            // is a normal outcome, so the status stays 0. The test is made only when no 3-D curve
            // was given.
            if (ag_pcurve_domain_side(pcurve, srf) != 0) {
                ftedlFreeCurve(&A);
                return nullptr;
            }
            B = ftedlFit3d(srf, pcurve, tol);
            if (B == nullptr) {
                ftedlFreeCurve(&A);
                *status = 1;
                return nullptr;
            }
        }
        ag_pcrv_ring_append(&pairs, A, B);
    } else {
        // With only a 3-D curve, its (u, v) forms come from projection onto the surface, which can
        // fill the ring with several pairs.
        AG_CURVE* C = ag_curve_copy(curve, nullptr);
        if (C != nullptr)
            ag_crv_to_srf_pcurves(C, srf, keep3d, tol, &pairs);
    }
    if (pairs == nullptr)
        return nullptr;
    AG_TEDL* out = ag_face_pcrv_ring_tedls(pairs, tol, 0, status, face);
    ag_pcrv_ring_free(&pairs, 0);
    return out;
}

// Breaks the 3-D curve into one curve per spline and projects them together as a list, where
// ag_face_xcurve_tedls projects the curve as a whole. A failed projection gives up all edges, and
// its status is passed on.
AG_TEDL* ag_face_curve_tedls(AG_FACE* face, AG_CURVE* curve, double tol, int keep3d,
                             int* status) {
    int dummy = 0;
    if (status == nullptr)
        status = &dummy;
    *status = 0;
    AG_SURFACE* srf = ftedlSurface(face);
    if (face == nullptr || curve == nullptr || srf == nullptr || curve->bs0 == nullptr)
        return nullptr;
    AG_CRVS_LIST* list = ag_crvs_list_new(nullptr);
    if (list == nullptr)
        return nullptr;
    AG_SPLINE* bs = curve->bs0;
    for (int i = 0; i < curve->nbs && bs != nullptr; ++i, bs = bs->next) {
        AG_CURVE* c = ag_curve_new(3);
        AG_SPLINE* cp = ag_spline_copy(bs, nullptr, nullptr);
        if (c == nullptr || cp == nullptr)
            break;
        // The copy must carry no links of its own before it becomes the single spline of a new
        // curve.
        cp->next = cp->prev = nullptr;
        ag_curve_append_spline(c, cp);
        ag_crvs_list_append(list, c);
    }
    AG_PCRV_PAIR* pairs = nullptr;
    *status = ag_crvs_to_srf_pcurves(list, srf, keep3d, tol, &pairs);
    ag_free(&list);
    if (*status != 0) {
        // On this path no curve has been taken out of the pairs, so they are released along with
        // the nodes. After the cutting step below, only the nodes remain to be freed.
        ag_pcrv_ring_free(&pairs, 1);
        return nullptr;
    }
    if (pairs == nullptr)
        return nullptr;
    AG_TEDL* out = ag_face_pcrv_ring_tedls(pairs, tol, 0, status, face);
    ag_pcrv_ring_free(&pairs, 0);
    return out;
}

// Runs the 3-D curve against each face in turn. A failure on one face does not stop the others,
// and edges already in *out stay there.
int ag_shell_curve_tedls(AG_CURVE* curve, AG_SHELL* shell, double tol, AG_TEDL** out) {
    if (shell == nullptr || out == nullptr)
        return 0;
    int failed = 0;
    for (AG_FACE* f : agring::members(shell->face0, 1u << 20)) {
        int st = 0;
        agring::splice(out, ag_face_xcurve_tedls(f, nullptr, curve, tol, 0, &st));
        if (st != 0)
            failed = 1;
    }
    return failed;
}

int ag_shell_curve_edge_chains(AG_CURVE* curve, AG_SHELL* shell, double tol,
                               AG_CRVS_LIST** list) {
    if (list == nullptr || *list != nullptr)
        return -1;
    AG_TEDL* ring = nullptr;
    const int r = ag_shell_curve_tedls(curve, shell, tol, &ring);
    *list = ag_tedl_ring_edge_chains(ring, tol);
    // The chains are built from copies of the edges, so the records can be freed without harming
    // *list.
    ag_tedl_ring_free(&ring);
    return r;
}

// Takes the edges in ring order and attaches a copy of each to the first chain it fits. Curves are
// not reversed: an end has to meet a start. Two chains already in the list are not joined to each
// other later, so the ring's order influences how many chains result.
AG_CRVS_LIST* ag_tedl_ring_edge_chains(AG_TEDL* ring, double tol) {
    if (ring == nullptr)
        return nullptr;
    AG_CRVS_LIST* list = nullptr;
    AG_TEDL* rec = ring;
    do {
        auto* e = rec->te != nullptr ? static_cast<AG_CURVE*>(ag_tedge_edge(rec->te)) : nullptr;
        AG_CURVE* C = e != nullptr ? ag_curve_copy(e, nullptr) : nullptr;
        if (C != nullptr) {
            if (list == nullptr) {
                list = ag_crvs_list_new(nullptr);
                if (list == nullptr) {
                    ag_free(&C);
                    return nullptr;
                }
                ag_crvs_list_append(list, C);
            } else {
                double cs[3], ce[3];
                ag_curve_end_point(C, 0, cs);
                ag_curve_end_point(C, 1, ce);
                bool placed = false;
                AG_LINK* l = list->crvs0;
                for (int i = 0; i < list->n && l != nullptr && !placed; ++i, l = l->next) {
                    auto* L = static_cast<AG_CURVE*>(l->ob);
                    double ls[3], le[3];
                    if (L == nullptr || ag_curve_end_point(L, 0, ls) < 0 ||
                        ag_curve_end_point(L, 1, le) < 0)
                        continue;
                    // The new curve continues chain L. Its start is first put exactly on the
                    // chain's end, so the join leaves no gap of up to tol; the emptied C is then
                    // freed and L stays in the list.
                    if (ag_v_eq_tol(le, cs, tol, 3) != 0) {
                        ag_curve_snap_end(C, 0, 0, le);
                        ag_curve_join(L, C);
                        ag_free(&C);
                        placed = true;
                    } else if (ag_v_eq_tol(ls, ce, tol, 3) != 0) {
                        ag_curve_snap_end(C, 1, 0, ls);
                        ag_curve_join(C, L);
                        ag_free(&L);
                        l->ob = C;
                        placed = true;
                    }
                }
                if (!placed)
                    ag_crvs_list_append(list, C);
            }
        }
        rec = rec->next;
    } while (rec != ring && rec != nullptr);
    return list;
}

// Picks a candidate side first, then checks that the curve stays on it. The domain comes as u0,
// v0, u1, v1, so side numbers 1 to 4 index it directly in side[]. Failure to evaluate counts as
// not on a side.
int ag_pcurve_domain_side(AG_CURVE* pcurve, AG_SURFACE* srf) {
    double d[4], cd[2];
    if (pcurve == nullptr || srf == nullptr || ag_domain(srf, d) != 0 ||
        ag_curve_domain(pcurve, cd) != 0)
        return 0;
    const double e = ag_sqrt_eps;
    const double side[5] = {0, d[0], d[1], d[2], d[3]};
    int which = 0;
    AG_BOX* box = ag_box_of(pcurve);
    if (box != nullptr) {
        // A box thinner than twice the tolerance in u can only lie along a side of constant u. On
        // a domain from 0 to 1, a box with u from 1 to 1 has its middle at 1 and selects side 3.
        if (box->max[0] - box->min[0] < 2 * e) {
            const double m = 0.5 * (box->max[0] + box->min[0]);
            if (std::fabs(m - d[0]) <= e)
                which = 1;
            else if (std::fabs(m - d[2]) <= e)
                which = 3;
        }
        if (which == 0 && box->max[1] - box->min[1] < 2 * e) {
            const double m = 0.5 * (box->max[1] + box->min[1]);
            if (std::fabs(m - d[1]) <= e)
                which = 2;
            else if (std::fabs(m - d[3]) <= e)
                which = 4;
        }
    }
    // If the box settled nothing, the curve's middle point chooses the side. Near a corner the
    // first match in the order 1 to 4 wins.
    if (which == 0) {
        double q[2];
        if (ag_eval_point(0.5 * (cd[0] + cd[1]), pcurve, q) < 0)
            return 0;
        if (std::fabs(q[0] - d[0]) <= e)
            which = 1;
        else if (std::fabs(q[1] - d[1]) <= e)
            which = 2;
        else if (std::fabs(q[0] - d[2]) <= e)
            which = 3;
        else if (std::fabs(q[1] - d[3]) <= e)
            which = 4;
        else
            return 0;
    }
    // k is the coordinate that must stay constant: u for sides 1 and 3, v for sides 2 and 4.
    const int k = (which == 1 || which == 3) ? 0 : 1;
    const double value = side[which];
    double S[2];
    if (ag_curve_end_point(pcurve, 0, S) < 0 || std::fabs(S[k] - value) > e)
        return 0;
    AG_SPLINE* bs = pcurve->bs0;
    for (int i = 0; i < pcurve->nbs && bs != nullptr; ++i, bs = bs->next) {
        const int m = std::max(1, bs->m);
        for (AG_CNODE* n = bs->node0; n != nullptr && n != bs->noden; n = n->next) {
            if (n->next == nullptr || n->t == nullptr || n->next->t == nullptr)
                break;
            const double a = *n->t, b = *n->next->t;
            if (!(b > a))
                continue;
            // Each span is sampled at m + 1 even steps including its end; the start was covered by
            // the span before or by the check of the curve's start. With m = 3 on [0, 1] the
            // samples are at 0.25, 0.5, 0.75 and 1. Spans of no length are skipped above.
            for (int j = 1; j <= m + 1; ++j) {
                double q[2];
                if (ag_spline_point_at(a + (b - a) * j / (m + 1), bs, q) < 0 ||
                    std::fabs(q[k] - value) > e)
                    return 0;
            }
        }
    }
    return which;
}

// Projects the point onto every trimming curve and keeps the nearest hit; on a tie the first one
// found stays. Without any hit the distance is 1e300 and the edge null, so callers can compare the
// result with a tolerance directly. A null face or uv returns before the outputs are written.
double ag_face_closest_bpoint(double* point, AG_FACE* face, const double* uv, int end,
                              AG_TEDGE** edge, AG_BOUNDARY** boundary, double* param) {
    double best = 1e300;
    AG_TEDGE* bestTe = nullptr;
    AG_BOUNDARY* bestB = nullptr;
    double bestT = 0, bestP[2] = {0, 0};
    if (face == nullptr || uv == nullptr)
        return best;
    for (AG_BOUNDARY* b : agring::members(face->ob, 1u << 16)) {
        for (AG_TEDGE* te : agring::members(b->te0, 1u << 20)) {
            auto* pe = static_cast<AG_CURVE*>(te->pedge);
            double t = ag_curve_end_param(pe, 0), q[2];
            if (pe != nullptr && ag_crv_project_point(pe, uv, 0, &t) == 0 &&
                ag_eval_point(t, pe, q) >= 0) {
                const double dist = ag_v_dist(q, uv, 2);
                if (dist < best) {
                    best = dist;
                    bestTe = te;
                    bestB = b;
                    bestT = t;
                    bestP[0] = q[0];
                    bestP[1] = q[1];
                }
            }
        }
    }
    // A corner belongs to two edges, and end decides which one is reported. On an edge over [0,
    // 10] the margin is 0.001 unless ag_tol_param is larger: a hit at 9.9995 moves to the next
    // edge's start for end 1, but to 10 on the same edge for end -1. The neighbour is in the same
    // loop, so the boundary found stays valid.
    if (bestTe != nullptr && end != 0) {
        auto* pe = static_cast<AG_CURVE*>(bestTe->pedge);
        const double s = ag_curve_end_param(pe, 0), e = ag_curve_end_param(pe, 1);
        const double f = std::max(ag_tol_param, 0.0001 * (e - s));
        AG_TEDGE* te = bestTe;
        double t = bestT;
        bool moved = false;
        if (bestT < s + f) {
            if (end == 1) {
                t = s;
            } else {
                te = bestTe->prev;
                t = ag_curve_end_param(static_cast<AG_CURVE*>(te->pedge), 1);
            }
            moved = true;
        } else if (bestT > e - f) {
            if (end == -1) {
                t = e;
            } else {
                te = bestTe->next;
                t = ag_curve_end_param(static_cast<AG_CURVE*>(te->pedge), 0);
            }
            moved = true;
        }
        double q[2];
        // The move takes effect only if the new point can be evaluated; point, parameter, edge and
        // distance change together or not at all.
        if (moved && te != nullptr && ag_eval_point(t, te->pedge, q) >= 0) {
            bestTe = te;
            bestT = t;
            bestP[0] = q[0];
            bestP[1] = q[1];
            best = ag_v_dist(q, uv, 2);
        }
    }
    if (point != nullptr) {
        point[0] = bestP[0];
        point[1] = bestP[1];
    }
    if (edge != nullptr)
        *edge = bestTe;
    if (boundary != nullptr)
        *boundary = bestB;
    if (param != nullptr)
        *param = bestT;
    return best;
}

namespace {

// The face of the shell on which (u, v) of face A's surface lands at P:
// the same surface point within the point tolerance, inside the face.
AG_FACE* ftedlShellFaceAt(AG_SHELL* shell, double u, double v, const double* P) {
    // The same (u, v) is evaluated on every face's surface, so a match needs a face whose surface
    // has the same parametrisation there, not merely one passing through P. The step limit ends
    // the walk on a ring that does not close.
    AG_FACE* f = shell->face0;
    for (int k = 0; f != nullptr && k < (1 << 16); ++k) {
        double Q[3];
        int tangential = 0;
        if (f->srf != nullptr && f->ob != nullptr &&
            ag_srf_eval_point(u, v, f->srf, Q) >= 0 && ag_v_dist(P, Q, 3) <= ag_tol_point &&
            ag_face_uv_inside(u, v, f->ob, &tangential) == 1)
            return f;
        f = f->next;
        if (f == shell->face0)
            break;
    }
    return nullptr;
}

} // namespace

// Finds the shell's face under an inner point of face A, then locates the curve's middle, start
// and end on that face's boundary. All three must lie on one loop. The outputs get neutral values
// first and results only after every test has passed, so a return of 0 leaves a null face and a
// count of 0.
int ag_shell_pcurve_on_boundary(AG_FACE* faceA, AG_CURVE* pcurve, AG_SHELL* shell,
                                AG_FACE** faceOut, int* count, AG_TEDGE** startEdge,
                                AG_TEDGE** endEdge, double* startParam, double* endParam,
                                int* direction) {
    AG_FACE* dummyF = nullptr;
    AG_TEDGE *dummyS = nullptr, *dummyE = nullptr;
    int dummyN = 0, dummyD = 0;
    double dummyT0 = 0, dummyT1 = 0;
    faceOut = faceOut != nullptr ? faceOut : &dummyF;
    count = count != nullptr ? count : &dummyN;
    startEdge = startEdge != nullptr ? startEdge : &dummyS;
    endEdge = endEdge != nullptr ? endEdge : &dummyE;
    startParam = startParam != nullptr ? startParam : &dummyT0;
    endParam = endParam != nullptr ? endParam : &dummyT1;
    direction = direction != nullptr ? direction : &dummyD;
    *faceOut = nullptr;
    *count = 0;
    *startEdge = *endEdge = nullptr;
    *startParam = *endParam = 0;
    *direction = 1;
    AG_SURFACE* srf = ftedlSurface(faceA);
    double cd[2], du[2], dv[2];
    if (srf == nullptr || pcurve == nullptr || shell == nullptr || pcurve->dim != 2 ||
        ag_curve_domain(pcurve, cd) != 0 || ag_srf_domain(srf, du, dv) != 0)
        return 0;
    // A point well inside face A, and the shell's face holding it.
    double u = 0, v = 0, P[3];
    int tangential = 0;
    if (ag_face_interior_uv(faceA, &u, &v, ag_tol_point2, &tangential) != 1 ||
        ag_srf_eval_point(u, v, srf, P) < 0)
        return 0;
    // An inner point too close to the border of the surface's domain is rejected before it is
    // looked up in the shell.
    if (!(u > du[0] + ag_tol_param && u < du[1] - ag_tol_param && v > dv[0] + ag_tol_param &&
          v < dv[1] - ag_tol_param))
        return 0;
    AG_FACE* F = ftedlShellFaceAt(shell, u, v, P);
    if (F == nullptr)
        return 0;
    // The allowed distance in (u, v) scales with the domain: for a u range of 1 and a v range of 2
    // it is 0.0003.
    const double d = 0.0001 * (du[1] - du[0]) + 0.0001 * (dv[1] - dv[0]);
    // An inner point of the curve must lie on F's boundary; the nearest
    // edge's direction there gives the way the curve runs along the loop.
    double S[2], E[2], M[2], Md[2];
    const double tm = cd[0] + 0.399721 * (cd[1] - cd[0]);
    if (ag_eval_point(cd[0], pcurve, S) < 0 || ag_eval_point(cd[1], pcurve, E) < 0 ||
        ag_eval_deriv(tm, pcurve, M, Md) < 0)
        return 0;
    AG_TEDGE* te = nullptr;
    AG_BOUNDARY* loop = nullptr;
    double tp = 0;
    // Written as a negated comparison, so a distance that is not a number fails too.
    if (!(ag_face_closest_bpoint(nullptr, F, M, 0, &te, &loop, &tp) <= d) || te == nullptr)
        return 0;
    double Q[2], Qd[2];
    if (ag_eval_deriv(tp, te->pedge, Q, Qd) < 0)
        return 0;
    // A negative dot product of the two tangents means that the curve runs against the loop.
    const int dir = Md[0] * Qd[0] + Md[1] * Qd[1] < 0 ? -1 : 1;
    AG_TEDGE *te0 = nullptr, *te1 = nullptr;
    AG_BOUNDARY *loop0 = nullptr, *loop1 = nullptr;
    double t0 = 0, t1 = 0;
    // The start is searched with dir and the end with -dir, so an end at a corner goes to the edge
    // the curve runs along and not to one it only touches. A curve covering just one edge from
    // corner to corner therefore gets that edge for both ends and a count of 1.
    if (!(ag_face_closest_bpoint(nullptr, F, S, dir, &te0, &loop0, &t0) <= d) ||
        !(ag_face_closest_bpoint(nullptr, F, E, -dir, &te1, &loop1, &t1) <= d) ||
        te0 == nullptr || te1 == nullptr || loop0 != loop || loop1 != loop)
        return 0;
    // Edges from the start edge to the end edge along the curve's way.
    int n = 1;
    // Steps along the loop in the curve's direction. The limit on n stops the walk if the end edge
    // is not reached.
    for (AG_TEDGE* x = te0; x != te1; x = dir > 0 ? x->next : x->prev) {
        if (x == nullptr || n > (1 << 20))
            return 0;
        ++n;
    }
    *faceOut = F;
    *count = n;
    *startEdge = te0;
    *endEdge = te1;
    *startParam = t0;
    *endParam = t1;
    *direction = dir;
    return 1;
}
