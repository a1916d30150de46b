/*
 * Builds and edits trimmed faces: curves become trimming edges that pair a 3-D curve with its
 * curve in the surface's parameter space, and those edges are chained into boundary loops and hung
 * on a face's ring, outer boundary first and holes after it. A loop is made and fitted to the
 * surface first, then tested for its turning direction, and joins the face only if that suits its
 * role; until then the caller owns it. Shrinking and re-parametrisation change the surface and
 * then carry the trimming curves along, so that edge, parameter curve and surface keep matching
 * parameters. Iso-curves run the other way: crossings with the boundaries become a sorted interval
 * list, or plain pairs, that selects the parts inside the face. Many steps go through hooks in
 * ag_services, which may be null and are tested before use. A separate routine gathers the boxes
 * of an assembly's parts.
 */
#include "Components/Geometry/Kernel/agFaceFromCurves.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agCurveEdit.h"
#include "Components/Geometry/Kernel/agFrames.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agLocate.h"
#include "Components/Geometry/Kernel/agPool.h"
#include "Components/Geometry/Kernel/agRingPrivate.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineEdit.h"
#include "Components/Geometry/Kernel/agSplineEval.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agSurfacePrivate.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Kernel/agVector.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// A null status counts as no failure, so callers that pass none run on and must judge by the
// returned pointer.
bool failed(const int* status) {
    return status != nullptr && *status != 0;
}

void setFaceStatus(int* status, int value) {
    if (status != nullptr)
        *status = value;
}

AG_SURFACE* surfaceOf(AG_FACE* face) {
    return face != nullptr ? static_cast<AG_SURFACE*>(face->srf) : nullptr;
}

// Frees a boundary, alone or as a whole ring of boundaries.
void freeBoundaries(AG_BOUNDARY** ring) {
    agring::freeRing(ring, [](AG_BOUNDARY** b) { ag_free(b); });
}

void freeTedges(AG_TEDGE** ring) {
    agring::freeRing(ring, [](AG_TEDGE** te) { ag_free(te); });
}

// The projection state of a surface, released when it goes out of scope.
class ProjState {
public:
    // The state is null when the hook is absent or the surface is null, so users test get() or
    // leave the fit to report the failure.
    explicit ProjState(AG_SURFACE* srf)
        : state_(ag_services.srf_proj_state_new != nullptr && srf != nullptr
                     ? ag_services.srf_proj_state_new(srf)
                     : nullptr) {}
    ~ProjState() {
        if (state_ != nullptr && ag_services.srf_proj_state_release != nullptr)
            ag_services.srf_proj_state_release(state_, 0);
    }
    // Copying is barred because two holders of one state would release it twice.
    ProjState(const ProjState&) = delete;
    ProjState& operator=(const ProjState&) = delete;
    void* get() const { return state_; }

private:
    void* state_;
};

// Fits the chain first..last to the surface; false on failure.
bool fit(AG_TEDGE* first, AG_TEDGE* last, void* state, int* status) {
    // A missing hook is a failure too, but it leaves the caller's status as it was.
    if (ag_services.tedges_fit_surface == nullptr)
        return false;
    // The hook writes to a local code, so a successful fit does not overwrite what the caller's
    // status already holds.
    int st = 0;
    ag_services.tedges_fit_surface(first, last, state, &st);
    if (st != 0)
        setFaceStatus(status, st);
    return st == 0;
}

// The splines form a ring, so the one before bs0 is the last.
AG_SPLINE* lastFaceSpline(AG_CURVE* c) {
    return c != nullptr && c->bs0 != nullptr ? c->bs0->prev : nullptr;
}

// Tells whether another loop shares an edge of this one. A twin inside the same boundary does not
// count. Callers refuse to replace such a boundary, because freeing it would leave the other
// loop's twin links pointing at freed edges.
bool twinOnOtherBoundary(AG_BOUNDARY* b) {
    for (AG_TEDGE* te : agring::members(b != nullptr ? b->te0 : nullptr))
        if (te->twin != nullptr && te->twin->owner != b)
            return true;
    return false;
}

// Gives -1 when the hook is absent, which callers treat as undecided. An outer boundary is refused
// for 1 and a hole for 0.
int orientation(AG_BOUNDARY* b) {
    return ag_services.boundary_orientation != nullptr ? ag_services.boundary_orientation(b) : -1;
}

// Puts b in the place of the face's outer boundary (or makes it the ring),
// frees the old one and fits a plane's rectangle to the new loop.
void replaceOuter(AG_FACE* face, AG_BOUNDARY* b) {
    AG_BOUNDARY* old = face->ob;
    // b has to leave any ring it is in first, or its old neighbours would still link to it.
    if (b->next != b)
        agring::unlink(b);
    if (old != nullptr) {
        // The new boundary goes in before the old one comes out, so the holes stay linked in the
        // same ring: old, h1, h2 becomes b, h1, h2.
        agring::linkBefore(b, old);
        agring::unlink(old);
        // The owner is cleared first, so that freeing the old loop does not find the face through
        // it.
        old->owner = nullptr;
        ag_free(&old);
    }
    face->ob = b;
    b->owner = face;
    b->btype = 0;
    for (AG_TEDGE* te : agring::members(b->te0))
        te->owner = b;
    AG_SURFACE* srf = surfaceOf(face);
    // Runs after the loop is in place, since the plane's rectangle is taken from the new loop's
    // parameter box.
    if (srf != nullptr && ag_services.srf_analytic_type != nullptr &&
        ag_services.plane_fit_domain != nullptr && ag_services.srf_analytic_type(srf) == 1) {
        if (AG_BOX* box = ag_boundary_param_box(b))
            ag_services.plane_fit_domain(srf, box->min, box->max);
    }
}

// Links a hole last in the face's ring (just before the outer boundary).
void linkHole(AG_FACE* face, AG_BOUNDARY* b) {
    // Needs a face that already has an outer boundary; the callers check this.
    if (b->next != b)
        agring::unlink(b);
    agring::linkBefore(b, face->ob);
    b->owner = face;
    b->btype = 1;
}

} // namespace

// ---------------------------------------------------------------------------
// Assemblies

void ag_assembly_box_update(AG_ASSEMBLY* assembly) {
    // Joins the boxes of the parts' outer shells. Parts without a shell or a valid box are
    // skipped, and when no part supplies one the assembly's present box stays as it is.
    if (assembly == nullptr || assembly->part0 == nullptr)
        return;
    bool any = false;
    for (AG_PART* p : agring::members(assembly->part0)) {
        AG_SHELL* s = p->oshell;
        AG_BOX* box = s != nullptr ? ag_box_of(s) : nullptr;
        if (box == nullptr && s != nullptr)
            box = s->box;
        if (box == nullptr || !ag_box_valid(box))
            continue;
        if (assembly->box == nullptr && (assembly->box = ag_box_new(3)) == nullptr)
            return;
        // The first valid box overwrites the old contents and later ones are united with it, so
        // the assembly's box can shrink as well as grow.
        if (any)
            ag_box_union(assembly->box, box, assembly->box, 3);
        else
            ag_box_copy(box, assembly->box, 3);
        any = true;
    }
}

// ---------------------------------------------------------------------------
// Boundaries from curves

AG_BOUNDARY* ag_boundary_from_curve(AG_CURVE* C, AG_FACE* F, double etol, double ptol,
                                    int* status) {
    // Projects each spline of C to the surface and pairs it with a copy of the original, so C
    // itself is left alone. A curve of form -1 yields a ring of one-edge boundaries, otherwise one
    // boundary holds the whole chain; callers that need a single loop test b->next != b. The
    // result is not linked into the face.
    AG_SURFACE* srf = surfaceOf(F);
    if (C == nullptr || srf == nullptr || C->bs0 == nullptr || failed(status) ||
        ag_services.spline_project_to_srf == nullptr)
        return nullptr;
    ProjState state(srf);
    if (state.get() == nullptr)
        return nullptr;
    const bool joined = ag_curve_form(C) != -1;
    AG_TEDGE* ring = nullptr;
    AG_BOUNDARY* loose = nullptr;
    // Frees whatever has been built so far. One of the two rings is empty, because a joined curve
    // fills ring and a loose one fills loose.
    auto fail = [&]() -> AG_BOUNDARY* {
        freeTedges(&ring);
        freeBoundaries(&loose);
        return nullptr;
    };
    AG_SPLINE* bs = C->bs0;
    for (int i = 0; i < C->nbs && bs != nullptr; ++i, bs = bs->next) {
        int flag = 0, st = 0;
        AG_SPLINE* p =
            ag_services.spline_project_to_srf(bs, srf, state.get(), etol, ptol, &flag, &st);
        if (st != 0 || flag < 0 || p == nullptr) {
            // st can be 0 here, when the projection gave a negative flag or no spline, so a null
            // result may come with a zero status.
            setFaceStatus(status, st);
            if (p != nullptr)
                ag_spline_free(&p);
            return fail();
        }
        AG_CURVE* edge = ag_curve_from_spline(ag_spline_copy(bs, nullptr, nullptr));
        AG_CURVE* pcurve = ag_curve_from_spline(p);
        if (edge == nullptr || pcurve == nullptr) {
            ag_free(&edge);
            ag_free(&pcurve);
            return fail();
        }
        // The form is taken from the single spline, not from C: a spline closed in itself makes a
        // closed edge even inside a longer chain.
        edge->form = ag_spline_form(edge->bs0);
        pcurve->form = ag_spline_form(p);
        AG_TEDGE* te = ag_tedge_make(nullptr, edge, pcurve);
        if (te == nullptr) {
            ag_free(&edge);
            ag_free(&pcurve);
            return fail();
        }
        te->e_tol = etol;
        // A zero pe_tol says that the projection raised no flag. ag_tedge_split relies on this and
        // recomputes the surface point at a split only when pe_tol is above AG_EPS.
        te->pe_tol = flag != 0 ? ptol : 0;
        if (!joined) {
            AG_BOUNDARY* b = ag_boundary_make(F, -1, te);
            if (b == nullptr) {
                ag_free(&te);
                return fail();
            }
            agring::append(&loose, b);
            continue;
        }
        // Splines are projected one by one, so neighbouring ends may differ slightly and are
        // averaged to meet. This has to come before the append, after which ring->prev would be
        // the new edge itself.
        if (ring != nullptr)
            ag_splines_average_join(lastFaceSpline(static_cast<AG_CURVE*>(ring->prev->pedge)),
                                    pcurve->bs0);
        agring::append(&ring, te);
        // The edge is already in the ring, so a failed fit frees it together with the others.
        if (!fit(te, te, state.get(), status))
            return fail();
    }
    if (!joined)
        return loose;
    if (ring == nullptr)
        return nullptr;
    // The loop counts as open in parameter space unless the test below proves otherwise. A curve
    // closed in 3-D may still run once round a periodic surface and end a full period away from
    // its start.
    int btype = -1;
    if (ag_curve_form(C) >= 1) {
        // The loop closes in parameter space when its ends lie within a
        // quarter of the domain's ranges.
        double S[2], E[2], d[4];
        auto* first = static_cast<AG_CURVE*>(ring->pedge);
        auto* last = static_cast<AG_CURVE*>(ring->prev->pedge);
        // The domain is laid out as u min, v min, u max, v max. For u from 0 to 8 the limit is 2:
        // ends at 0.01 and 0.02 close the loop, while ends at 0 and 8 leave it at btype -1.
        if (ag_domain(srf, d) == 0 && ag_curve_end_point(first, 0, S) >= 0 &&
            ag_curve_end_point(last, 1, E) >= 0 && std::fabs(S[0] - E[0]) < (d[2] - d[0]) / 4 &&
            std::fabs(S[1] - E[1]) < (d[3] - d[1]) / 4) {
            // The ends are merely near each other, so they are averaged to make the loop meet
            // exactly before it is marked with -2.
            ag_splines_average_join(lastFaceSpline(last), first->bs0);
            btype = -2;
        }
    }
    AG_BOUNDARY* b = ag_boundary_make(F, btype, ring);
    if (b == nullptr)
        return fail();
    return b;
}

AG_BOUNDARY* ag_boundary_from_curves(AG_FACE* F, AG_CURVE* C3, AG_CURVE* C2, double etol,
                                     double ptol, int* failedFlag) {
    // Cuts a 3-D curve and its parameter curve into matching pieces, makes an edge of each pair
    // and fits the whole loop at once. Both curves must have the same parametrisation, since they
    // are cut at the same values.
    auto fail = [failedFlag]() -> AG_BOUNDARY* {
        if (failedFlag != nullptr)
            *failedFlag = 1;
        return nullptr;
    };
    if (failedFlag != nullptr)
        *failedFlag = 0;
    if (F == nullptr || C3 == nullptr || C2 == nullptr || C3->nbs < 1 || C2->nbs < 1 ||
        ag_curve_form(C3) == -2 || ag_curve_form(C2) == -2)
        return fail();
    // The cutting eats the copies and leaves the inputs whole, which ag_face_from_curves needs
    // when it reverses the same pair and tries again.
    AG_CURVE* c3 = ag_curve_copy(C3, nullptr);
    AG_CURVE* c2 = ag_curve_copy(C2, nullptr);
    AG_BOUNDARY* b = ag_boundary_make(F, 0, nullptr);
    if (c3 == nullptr || c2 == nullptr || b == nullptr) {
        ag_free(&c3);
        ag_free(&c2);
        ag_free(&b);
        return fail();
    }
    // Pieces come off at the end knot of the 3-D curve's first spline.
    while (c3 != nullptr) {
        AG_CURVE* p3 = nullptr;
        AG_CURVE* p2 = nullptr;
        if (c3->nbs > 1) {
            // ag_curve_split returns the part before k and leaves the rest in its argument. For
            // splines on [0,1], [1,2] and [2,3] the cuts fall at 1 and then 2; the last spline is
            // taken whole without a cut.
            const double k = *c3->bs0->noden->t;
            p3 = ag_curve_split(c3, k);
            p2 = c2 != nullptr ? ag_curve_split(c2, k) : nullptr;
        }
        // No separate piece means that the remainder is the last one. Clearing c3 then ends the
        // loop and hands the curve over to the edge.
        if (p3 == nullptr || p3 == c3) {
            p3 = c3;
            c3 = nullptr;
        }
        if (p2 == nullptr || p2 == c2) {
            p2 = c2;
            c2 = nullptr;
        }
        AG_TEDGE* te = ag_tedge_make(b, p3, p2);
        if (te == nullptr) {
            ag_free(&p3);
            ag_free(&p2);
            break;
        }
        te->e_tol = etol;
        te->pe_tol = ptol;
        ag_boundary_append_tedge(b, te);
    }
    // Either may still hold a rest that was not handed to an edge.
    ag_free(&c3);
    ag_free(&c2);
    ProjState state(surfaceOf(F));
    int st = 0;
    // te0->prev is the last edge of the ring, so this fits the full loop, unlike the edge-by-edge
    // fit in ag_boundary_from_curve.
    if (b->te0 == nullptr || !fit(b->te0, b->te0->prev, state.get(), &st)) {
        ag_free(&b);
        return fail();
    }
    b->owner = F;
    return b;
}

// ---------------------------------------------------------------------------
// Attaching boundaries

int ag_face_set_outer_boundary(AG_FACE* face, AG_BOUNDARY* b) {
    // Returns 0 when b now belongs to the face, 1 when it is refused or its direction cannot be
    // told, and 2 when it turns the wrong way. On a non-zero result b is still the caller's to
    // free, though its owner may already point to the face.
    if (face == nullptr || b == nullptr || twinOnOtherBoundary(face->ob))
        return 1;
    // Set before the orientation test, because that hook is given nothing but b and can reach the
    // face only through it.
    b->owner = face;
    const int o = orientation(b);
    if (o < 0)
        return 1;
    if (o == 1)
        return 2;
    replaceOuter(face, b);
    return 0;
}

int ag_face_set_outer_from_curve(AG_CURVE* C, AG_FACE* face, double etol, double ptol,
                                 int* status) {
    if (face == nullptr || twinOnOtherBoundary(face->ob))
        return 1;
    AG_BOUNDARY* b = ag_boundary_from_curve(C, face, etol, ptol, status);
    // More than one boundary means that the curve was not joined, and loose pieces cannot bound a
    // face, so the whole ring is freed.
    if (b == nullptr || b->next != b) {
        freeBoundaries(&b);
        return 1;
    }
    const int r = ag_face_set_outer_boundary(face, b);
    // On refusal the boundary was not taken over and has to be freed here.
    if (r != 0)
        ag_free(&b);
    return r;
}

int ag_face_add_inner_boundary(AG_FACE* face, AG_BOUNDARY* b) {
    // Result codes match those of the outer boundary, with 3 added for a face that has no outer
    // boundary to hang a hole on. A refused b stays with the caller.
    if (face == nullptr || b == nullptr || face->ob == nullptr)
        return 3;
    b->owner = face;
    const int o = orientation(b);
    if (o < 0)
        return 1;
    if (o == 0)
        return 2;
    linkHole(face, b);
    return 0;
}

int ag_face_add_inner_from_curve(AG_CURVE* C, AG_FACE* face, double etol, double ptol,
                                 int* status) {
    if (face == nullptr || face->ob == nullptr)
        return 3;
    AG_BOUNDARY* b = ag_boundary_from_curve(C, face, etol, ptol, status);
    if (b == nullptr || b->next != b) {
        freeBoundaries(&b);
        return 1;
    }
    b->owner = face;
    // Stricter than ag_face_add_inner_boundary: an undecided direction (-1) also gives 2 here and
    // not 1.
    if (orientation(b) != 1) {
        ag_free(&b);
        return 2;
    }
    linkHole(face, b);
    return 0;
}

void ag_face_untrim_outer(AG_FACE* face, int* status) {
    // Replaces the outer boundary by the one the hook makes from the surface's domain and keeps
    // the holes. Status 1 means no proper outer boundary, 2 one shared with another loop. A
    // missing surface or hook returns with face and status untouched.
    if (face == nullptr || face->ob == nullptr || face->ob->owner != face) {
        setFaceStatus(status, 1);
        return;
    }
    if (twinOnOtherBoundary(face->ob)) {
        setFaceStatus(status, 2);
        return;
    }
    AG_SURFACE* srf = surfaceOf(face);
    if (srf == nullptr || ag_services.srf_domain_boundary == nullptr)
        return;
    AG_BOUNDARY* b = ag_services.srf_domain_boundary(srf, 1);
    if (b != nullptr)
        replaceOuter(face, b);
}

namespace {

// A parameter-space curve made 2-D, with its 3-D image on the surface.
struct MappedCurve {
    // Both curves belong to this object and are freed with it; the boundaries made from them hold
    // copies.
    AG_CURVE* p2 = nullptr;
    AG_CURVE* p3 = nullptr;
    ~MappedCurve() {
        ag_free(&p2);
        ag_free(&p3);
    }
    bool make(AG_SURFACE* S, AG_CURVE* c, double etol) {
        p2 = ag_curve_copy(c, nullptr);
        if (p2 == nullptr || ag_services.curve_map_to_srf == nullptr)
            return false;
        // The third coordinate is dropped before the mapping, so that the mapped curve and the
        // edge's parameter curve come from the same 2-D data.
        if (p2->dim == 3)
            ag_curve_drop_coordinate(p2, 2);
        int flag = 0;
        p3 = ag_services.curve_map_to_srf(S, p2, etol, &flag);
        return p3 != nullptr && flag == 0;
    }
    // The two are reversed together because ag_boundary_from_curves cuts them at common parameter
    // values.
    void reverse() {
        ag_curve_reverse(p2);
        ag_curve_reverse(p3);
    }
};

} // namespace

AG_FACE* ag_face_from_curves(AG_SURFACE* S, int k, AG_CURVE* const* curves, double etol,
                             double ptol, int shrink, int* status) {
    // Returns the face even when a loop fails and reports the reason in status: 1 for a curve that
    // cannot be mapped, 2 or 4 for an outer or inner loop that cannot be built, 3 for a loop the
    // face refuses. curves[0] is the outer loop. With no curves the face keeps the boundary it was
    // made with.
    setFaceStatus(status, 0);
    AG_FACE* face = ag_face_from_srf(S);
    if (face == nullptr || k < 1 || curves == nullptr)
        return face;
    auto attach = [&](AG_CURVE* c, bool outer) {
        MappedCurve m;
        if (!m.make(S, c, etol))
            return 1;
        // If the outer loop turns the wrong way, pass 0 gets 2 back, both curves are reversed, and
        // pass 1 builds a fresh boundary from them. Refusal for another reason is not retried.
        for (int pass = 0; pass < 2; ++pass) {
            int bad = 0;
            AG_BOUNDARY* b = ag_boundary_from_curves(face, m.p3, m.p2, etol, ptol, &bad);
            if (b == nullptr)
                return outer ? 2 : 4;
            const int r =
                outer ? ag_face_set_outer_boundary(face, b) : ag_face_add_inner_boundary(face, b);
            if (r == 0)
                return 0;
            ag_free(&b);
            // A loop turning the wrong way is reversed and tried once more.
            if (r != 2 || pass == 1)
                return 3;
            m.reverse();
        }
        return 3;
    };
    int st = attach(curves[0], true);
    // Holes go in from last to first and each is linked at the end of the ring, so three curves
    // give the order curves[0], curves[2], curves[1]. The first failure stops the loop.
    for (int i = k - 1; i >= 1 && st == 0; --i)
        st = attach(curves[i], false);
    setFaceStatus(status, st);
    // Shrinking is tried even after a failed loop, on whatever boundary the face has by then.
    if (shrink != 0)
        ag_face_shrink_and_reparam(face);
    return face;
}

// ---------------------------------------------------------------------------
// Shrinking and re-parametrisation

namespace {

// The outer boundary's parameter rectangle, clamped to the surface domain.
bool outerRect(AG_FACE* face, double* lo, double* hi, double* d) {
    // d receives the full domain. False also covers a rectangle without width or height, so
    // callers may divide by or scale with its sides.
    AG_SURFACE* srf = surfaceOf(face);
    if (face == nullptr || face->ob == nullptr || srf == nullptr || ag_domain(srf, d) != 0)
        return false;
    AG_BOX* box = ag_boundary_param_box(face->ob);
    if (box == nullptr)
        return false;
    for (int k = 0; k < 2; ++k) {
        // The loop's box may stick out of the domain: -0.1 to 0.6 on a domain of 0 to 1 becomes 0
        // to 0.6.
        lo[k] = std::max(box->min[k], d[k]);
        hi[k] = std::min(box->max[k], d[k + 2]);
    }
    return hi[0] > lo[0] && hi[1] > lo[1];
}

void trim(AG_FACE* face, const double* lo, const double* hi) {
    if (ag_services.srf_trim_to_domain != nullptr)
        ag_services.srf_trim_to_domain(lo, hi, surfaceOf(face));
}

// Maps coordinate k of every control point of a 2-D curve by x -> p + q x.
void mapCoordinate(AG_CURVE* c, int k, double p, double q) {
    AG_SPLINE* bs = c->bs0;
    for (int i = 0; i < c->nbs && bs != nullptr; ++i, bs = bs->next) {
        for (AG_CNODE* nd = bs->node0; nd != nullptr; nd = nd->next) {
            if (nd->Pw == nullptr)
                continue;
            // Homogeneous points store w times x, so the shift p must be weighted as well. With p
            // = 1, q = 2, w = 0.5 and x = 3 the stored 1.5 becomes 0.5 + 3 = 3.5, which is 0.5
            // times 7, the mapped x.
            const double w = bs->rat == AG_RAT_HOMOGENEOUS ? nd->Pw[bs->dim] : 1.0;
            nd->Pw[k] = p * w + q * nd->Pw[k];
        }
        // The boxes describe the old coordinates and are dropped, for the spline here and for the
        // curve after the loop.
        ag_box_reset(bs);
    }
    ag_curve_box_reset(c);
}

// A single straight non-rational segment running along direction k.
bool straightAlong(AG_CURVE* c, int k) {
    if (c == nullptr || c->nbs != 1 || c->bs0 == nullptr)
        return false;
    AG_SPLINE* bs = c->bs0;
    if (bs->m != 1 || bs->n != 1 || bs->rat != 0)
        return false;
    const double* P = bs->node0->Pw;
    const double* Q = bs->noden->Pw;
    // The comparison is exact on purpose of use: a line that drifts even slightly in the other
    // direction does not count as running along k.
    return P[1 - k] == Q[1 - k] && P[k] != Q[k];
}

void setDomain(AG_CURVE* c, double a, double b, bool reversed) {
    // The parameter curve of a reversed edge runs over the negated interval: an edge on 2 to 5
    // gives -5 to -2. ag_tedge_split relies on this sign rule.
    if (reversed)
        ag_curve_reparam(c, -b, -a);
    else
        ag_curve_reparam(c, a, b);
}

} // namespace

// Trims the surface to the outer boundary's rectangle, enlarged a little. The margins are
// switches, not amounts: non-zero adds a fixed share, zero widens to knots. The boundaries are not
// changed.
void ag_face_shrink_surface(AG_FACE* face, int uMargin, int vMargin) {
    double lo[2], hi[2], d[4];
    if (!outerRect(face, lo, hi, d))
        return;
    AG_SURFACE* srf = surfaceOf(face);
    for (int k = 0; k < 2; ++k) {
        if ((k == 0 ? uMargin : vMargin) != 0) {
            // Two percent of the side is added at both ends, within the domain: 0.4 to 0.9 becomes
            // 0.39 to 0.91.
            const double w = hi[k] - lo[k];
            lo[k] = std::max(lo[k] - 0.02 * w, d[k]);
            hi[k] = std::min(hi[k] + 0.02 * w, d[k + 2]);
        } else {
            // Outwards to the nearest knots.
            const std::vector<double> ks = agsrf::distinctKnots(srf, k);
            // Starts from the domain's ends and closes in. With knots 0, 0.25, 0.5, 0.75, 1 and a
            // rectangle from 0.3 to 0.6 the result is 0.25 to 0.75. The knots must ascend, since
            // the last one not above lo wins.
            double a = ks.front(), b = ks.back();
            for (double x : ks) {
                if (x <= lo[k])
                    a = x;
                if (x >= hi[k] && x < b)
                    b = x;
            }
            lo[k] = a;
            hi[k] = b;
        }
    }
    trim(face, lo, hi);
}

// Trims first and then rescales if the surface lost much of its domain. The result is 1 only when
// the rescaling was reached; 0 may still mean that the surface was trimmed.
int ag_face_shrink_and_reparam(AG_FACE* face) {
    double lo[2], hi[2], d[4];
    if (!outerRect(face, lo, hi, d))
        return 0;
    trim(face, lo, hi);
    // d still holds the domain from before the trim. Cutting u from 0..10 to 0..4 passes the test,
    // as 4 is below 5; keeping half or more in both directions leaves the parameters alone.
    if (!(hi[0] - lo[0] < (d[2] - d[0]) / 2 || hi[1] - lo[1] < (d[3] - d[1]) / 2))
        return 0;
    AG_SURFACE* srf = surfaceOf(face);
    // Both lengths are measured on the trimmed surface. Used as the new domain lengths, they bring
    // the parameters close to distance along the surface.
    const double Lu = ag_srf_mean_iso_length(srf, 0, 4);
    const double Lv = ag_srf_mean_iso_length(srf, 1, 4);
    if (!(Lu > 0) || !(Lv > 0))
        return 0;
    ag_face_reparam(face, 0, Lu, 0);
    ag_face_reparam(face, 0, Lv, 1);
    return 1;
}

// Maps the surface's u range (direction 0) or v range (any other value) linearly to a..b and
// brings the trimming curves along. Returns 0 with nothing changed for bad input or a range below
// AG_TOL_T, which would also spoil the division for q.
int ag_face_reparam(AG_FACE* face, double a, double b, int direction) {
    AG_SURFACE* srf = surfaceOf(face);
    double d[4];
    if (srf == nullptr || ag_domain(srf, d) != 0 || !std::isfinite(a) || !std::isfinite(b) ||
        !(b > a))
        return 0;
    const int k = direction == 0 ? 0 : 1;
    const double x0 = d[k], x1 = d[k + 2];
    if (x1 - x0 < AG_TOL_T)
        return 0;
    auto reparam = k == 0 ? ag_services.srf_reparam_u : ag_services.srf_reparam_v;
    if (reparam != nullptr)
        reparam(srf, a, b);
    else
        agsrf::mapKnots(srf, k, a, b);
    // Mapping 2..4 to 0..10 gives q = 5 and p = -10, so the old value 3 becomes 5. x0 and x1 were
    // read before the knots changed.
    const double q = (b - a) / (x1 - x0), p = a - x0 * q;
    for (AG_BOUNDARY* bd : agring::members(face->ob)) {
        for (AG_TEDGE* te : agring::members(bd->te0)) {
            auto* pc = static_cast<AG_CURVE*>(te->pedge);
            if (pc == nullptr)
                continue;
            mapCoordinate(pc, k, p, q);
            auto* edge = static_cast<AG_CURVE*>(ag_tedge_edge(te));
            if (edge != nullptr && edge->bs0 != nullptr) {
                // Each spline of the 3-D edge spans its approximate chord
                // length, from the edge's start on.
                double s = *edge->bs0->node0->t;
                // With the start at 2 and chords 3 and 1 the splines get [2,5] and [5,6]; a
                // reversed parameter curve then gets -6 to -2.
                AG_SPLINE* bs = edge->bs0;
                for (int i = 0; i < edge->nbs && bs != nullptr; ++i, bs = bs->next) {
                    const double L = ag_spline_chord_length(bs);
                    if (L > 0) {
                        ag_spline_reparam(bs, s, s + L);
                        s += L;
                    } else {
                        // A spline without length cannot take an interval of its chord length, so
                        // it keeps its range and the next one starts at its end.
                        s = *bs->noden->t;
                    }
                }
                ag_curve_box_reset(edge);
                // The parameter curve follows the edge's new range, so that one value names the
                // same place on both, up to sign.
                double ed[2];
                if (ag_curve_domain(edge, ed) == 0)
                    setDomain(pc, ed[0], ed[1], te->revedge != 0);
            } else if (straightAlong(pc, k)) {
                // Without a 3-D edge, a straight side along the changed direction takes the
                // surface's new range, so its parameter again follows the coordinate.
                setDomain(pc, a, b, te->revedge != 0);
            }
        }
        // A minimum above the maximum marks the box as empty, since its old extent was measured in
        // the old parameters.
        if (bd->box != nullptr)
            for (int c = 0; c < 2; ++c) {
                bd->box->min[c] = 1;
                bd->box->max[c] = -1;
            }
    }
    ag_box_reset(face);
    return 1;
}

// ---------------------------------------------------------------------------
// Splitting a trimming edge

AG_TEDGE* ag_tedge_split(double t, AG_TEDGE* te, int* status) {
    // Cuts a trimming edge at t of its 3-D curve. te keeps the edge after t, and the returned
    // piece gets the edge before t and is linked beside te in the loop. On failure the result is
    // null.
    if (failed(status))
        return nullptr;
    auto* E = te != nullptr ? static_cast<AG_CURVE*>(te->edge) : nullptr;
    auto* pc = te != nullptr ? static_cast<AG_CURVE*>(te->pedge) : nullptr;
    if (E == nullptr || pc == nullptr || !std::isfinite(t)) {
        setFaceStatus(status, 1);
        return nullptr;
    }
    // Determined on the uncut edge, because both halves inherit the value further down.
    if (te->gcon == -1 && ag_services.tedge_gcon != nullptr)
        te->gcon = ag_services.tedge_gcon(te, status);
    // For a reversed edge on 2..5 the parameter curve runs over -5..-2, so a cut at t = 3 falls at
    // s = -3.
    const double s = te->revedge != 0 ? -t : t;
    AG_CURVE* eBefore = ag_curve_split(E, t);
    // Getting nothing back, or the curve itself, means that no cut was made.
    if (eBefore == nullptr || eBefore == E) {
        setFaceStatus(status, 1);
        return nullptr;
    }
    AG_CURVE* pBefore = ag_curve_split(pc, s);
    if (pBefore == nullptr || pBefore == pc) {
        // Put the edge back together.
        ag_curve_join(eBefore, E);
        // The joined curve sits in eBefore, but te->edge points to E. Swapping the contents keeps
        // that address valid, and the emptied curve is then freed.
        AG_CURVE tmp = *E;
        *E = *eBefore;
        *eBefore = tmp;
        ag_free(&eBefore);
        setFaceStatus(status, 1);
        return nullptr;
    }
    if (te->pe_tol > AG_EPS) {
        // Both parameter curves meet exactly at the (u, v) of the edge's
        // point at the split.
        AG_SURFACE* srf = surfaceOf(ag_tedge_face(te));
        double X[3], uv[2];
        // uv starts as the parameter curve's own point at the cut, which the hook receives along
        // with the edge's point X. If it finds no answer, the two ends stay where the cut left
        // them. X has room for three coordinates, hence the test on E->dim.
        if (srf != nullptr && ag_services.srf_point_uv != nullptr && E->dim <= 3 &&
            ag_eval_point(t, E, X) >= 0 && ag_curve_end_point(pc, 0, uv) >= 0) {
            int st = 0;
            if (ag_services.srf_point_uv(srf, X, uv, 0.01 * AG_TOL_PT, &st) != 0 && st == 0) {
                AG_SPLINE* last = lastFaceSpline(pBefore);
                // The last control point lies m - 1 nodes past the end knot: two further for a
                // cubic, none for a line.
                AG_CNODE* lastCp = ag_cnode_step(last->noden, last->m - 1);
                AG_SPLINE* first = pc->bs0;
                *last->noden->t = s;
                *first->node0->t = s;
                for (AG_SPLINE* bs : {last, first}) {
                    AG_CNODE* nd = bs == last ? lastCp : first->node0;
                    // Homogeneous points store coordinates times weight, and in 2-D the weight is
                    // the third value.
                    const double w = bs->rat == AG_RAT_HOMOGENEOUS ? nd->Pw[2] : 1.0;
                    nd->Pw[0] = uv[0] * w;
                    nd->Pw[1] = uv[1] * w;
                    ag_box_reset(bs);
                }
                ag_curve_box_reset(pBefore);
                ag_curve_box_reset(pc);
            }
        }
    }
    // The parameter curve is added below, since which half it is depends on the direction.
    AG_TEDGE* piece = ag_tedge_make(te->owner, eBefore, nullptr);
    if (piece == nullptr) {
        ag_free(&eBefore);
        ag_free(&pBefore);
        setFaceStatus(status, 1);
        return nullptr;
    }
    piece->e_tol = te->e_tol;
    piece->revedge = te->revedge;
    piece->gcon = te->gcon;
    piece->mono = te->mono;
    piece->pe_tol = te->pe_tol;
    // In a forward edge the piece before t comes first in the loop. In a reversed one the loop
    // runs from the edge's end to its start: with the cut at 3, pBefore on -5..-3 matches the edge
    // on 3..5 and stays with te, while the piece for 2..3 takes pc and follows te. The boundary's
    // te0 is not moved.
    if (te->revedge == 0) {
        piece->pedge = pBefore;
        agring::linkBefore(piece, te);
    } else {
        // The parameter piece before -t covers the edge after t.
        piece->pedge = pc;
        te->pedge = pBefore;
        agring::linkAfter(piece, te);
    }
    return piece;
}

// ---------------------------------------------------------------------------
// Parameter-interval lists

AG_IVL* ag_ivl_insert(double t, int before, int after, AG_IVL** head, AG_IVL* rec) {
    // Adds a record after rec or, when rec is null, at the front, moving *head. It does not sort,
    // so callers must pick the place. The values before and after describe the two sides of t: 1
    // inside, -1 outside, 0 on an overlap, 2 beyond the domain's end.
    if (head == nullptr)
        return nullptr;
    auto* r = static_cast<AG_IVL*>(ag_alloc(sizeof(AG_IVL)));
    if (r == nullptr)
        return nullptr;
    *r = AG_IVL{t, before, after, nullptr, nullptr};
    if (rec != nullptr) {
        agring::linkAfter(r, rec);
    } else {
        agring::linkBefore(r, *head);
        *head = r;
    }
    return r;
}

void ag_ivl_free(AG_IVL** head) {
    agring::freePlainRing(head);
}

// Marks a..b as an overlap in an ascending list. Inside records at 1 and 4, the overlap 2..3 gives
// 1 (-1,1), 2 (1,0), 3 (0,1), 4 (1,-1), so ag_ivl_cut_curve keeps 1..4 in one piece.
void ag_ivl_merge_overlap(double a, double b, AG_IVL** head) {
    if (head == nullptr)
        return;
    if (*head == nullptr) {
        AG_IVL* A = ag_ivl_insert(a, -1, 0, head, nullptr);
        ag_ivl_insert(b, 0, -1, head, A);
        return;
    }
    const std::vector<AG_IVL*> all = agring::members(*head);
    AG_IVL* atA = nullptr;
    for (AG_IVL* r : all)
        if (std::fabs(r->t - a) < AG_TOL_T) {
            atA = r;
            break;
        }
    if (atA != nullptr) {
        // An existing record at a keeps its left side; just what follows it becomes overlap.
        atA->after = 0;
    } else {
        // Ends as the last record below a, which relies on ascending order.
        AG_IVL* follows = nullptr;
        for (AG_IVL* r : all)
            if (r->t < a)
                follows = r;
        // S is the state just left of a. It comes from the record in front; before the first
        // record, or after the last of several, the curve is outside.
        int S = -1;
        if (follows == nullptr)
            S = -1;
        else if (all.size() == 1)
            S = follows->after;
        else if (follows == all.back())
            S = -1;
        else
            S = follows->after;
        atA = ag_ivl_insert(a, S, 0, head, follows);
        if (atA == nullptr)
            return;
    }
    // The list is a ring, so coming back to the head means that no record follows, and the state
    // after b is then outside.
    AG_IVL* next = atA->next != *head ? atA->next : nullptr;
    if (next != nullptr && std::fabs(next->t - b) < AG_TOL_T)
        next->before = 0;
    else
        ag_ivl_insert(b, 0, next != nullptr ? next->before : -1, head, atA);
}

// Turns crossings and overlaps into one list that spans t0..t1. Crossings must ascend and
// alternate between entering and leaving, with the curve outside before the first. Crossings at
// 0.2 and 0.7 on 0..1 give 0 (2,-1), 0.2 (-1,1), 0.7 (1,-1), 1 (-1,2).
void ag_ivl_build(const AG_CP_LIST* crossings, const AG_CP_LIST* overlaps, double t0, double t1,
                  AG_IVL** head) {
    if (head == nullptr)
        return;
    AG_IVL* last = *head != nullptr ? (*head)->prev : nullptr;
    int k = 0;
    for (AG_CPOINT* p = crossings != nullptr ? crossings->cp1 : nullptr; p != nullptr;
         p = p->next, ++k) {
        const bool entering = k % 2 == 0;
        last = ag_ivl_insert(p->P[0], entering ? -1 : 1, entering ? 1 : -1, head, last);
        if (last == nullptr)
            return;
        // Stopping at cpn ends the walk even if the last point links onward.
        if (crossings != nullptr && p == crossings->cpn)
            break;
    }
    // Overlap points are read in pairs, start then end. They come after the crossings because
    // merging takes its neighbouring states from them.
    for (AG_CPOINT* p = overlaps != nullptr ? overlaps->cp1 : nullptr;
         p != nullptr && p->next != nullptr; p = p->next->next) {
        ag_ivl_merge_overlap(p->P[0], p->next->P[0], head);
        if (p->next == overlaps->cpn)
            break;
    }
    // The ends of the curve's domain.
    if (*head == nullptr || (*head)->t > t0 + AG_TOL_T) {
        ag_ivl_insert(t0, 2, -1, head, nullptr);
    } else {
        (*head)->t = t0;
        (*head)->before = 2;
    }
    // With no crossings or overlaps the tail is the t0 record itself, and the list says outside
    // throughout.
    AG_IVL* tail = (*head)->prev;
    if (tail->t < t1 - AG_TOL_T) {
        ag_ivl_insert(t1, -1, 2, head, tail);
    } else {
        // A record within tolerance of the end is moved onto it, which avoids a sliver between the
        // two.
        tail->t = t1;
        tail->after = 2;
    }
}

// Takes over the curve, walks the list once and joins the parts marked inside or overlapping.
// Pieces for the face are kept, the rest is freed, and null comes back when nothing lies inside.
AG_CURVE* ag_ivl_cut_curve(AG_IVL* head, AG_CURVE* curve) {
    AG_CURVE* result = nullptr;
    auto append = [&result](AG_CURVE* piece) {
        if (result == nullptr) {
            result = piece;
            return;
        }
        // Without re-parametrisation: the pieces keep their parameters.
        result->form = -1;
        ag_curve_join(result, piece);
        // Joining moved the splines into result, so what is freed here is the emptied curve.
        ag_free(&piece);
    };
    bool inside = false;
    for (AG_IVL* r : agring::members(head)) {
        if (curve == nullptr)
            break;
        if (!inside) {
            if (r->after == 1 || r->after == 0) {
                // At the domain's start there is nothing in front to cut off.
                if (r->before != 2) {
                    AG_CURVE* before = ag_curve_split(curve, r->t);
                    if (before != nullptr && before != curve)
                        ag_free(&before);
                }
                inside = true;
            }
        } else if (r->after == -1 || r->after == 2) {
            // At the domain's end the remainder is the piece. If a cut yields no separate piece,
            // the remainder is taken as well and the walk ends.
            AG_CURVE* piece = r->after == 2 ? nullptr : ag_curve_split(curve, r->t);
            if (piece == nullptr || piece == curve) {
                piece = curve;
                curve = nullptr;
            }
            append(piece);
            inside = false;
        }
        if (r->after == 2)
            break;
    }
    // Frees what is left after the last exit, such as 0.7..1 when the curve leaves the face at
    // 0.7.
    ag_free(&curve);
    // The form was forced to -1 for joining and has to be worked out again from the finished
    // curve.
    if (result != nullptr)
        ag_curve_form_reset(result);
    return result;
}

// ---------------------------------------------------------------------------
// Iso-curves inside faces

namespace {

void crossingsOf(int direction, double t, AG_FACE* face, AG_CP_LIST** c, AG_CP_LIST** o,
                 int* status) {
    auto f = direction == 0 ? ag_services.face_iso_u_crossings : ag_services.face_iso_v_crossings;
    // Both lists stay null here, so a caller without a status goes on as if there were no
    // crossings.
    if (f == nullptr) {
        setFaceStatus(status, 1);
        return;
    }
    f(t, face, c, o, status);
}

// The homogeneous de Boor point at t of ncp points (width values apart) over
// the reduced knot vector R (ncp + m - 1 values, clamped ends without the
// outer pair).
void deBoor(const std::vector<double>& R, int m, const std::vector<double>& P, int width, double t,
            double* out) {
    const int ncp = static_cast<int>(P.size()) / width;
    int k = m; // the span [R[k - 1], R[k]] in reduced indices
    // Stops at the last span, so t at the end of the domain is evaluated there and not past it.
    while (k < ncp - 1 && !(t < R[static_cast<size_t>(k)]))
        ++k;
    // Copies the m + 1 points that act on the span, k - m to k; the net stays unchanged.
    std::vector<double> d(P.begin() + (k - m) * width, P.begin() + (k + 1) * width);
    // j runs downwards because each blend needs the left neighbour from the previous round. For m
    // = 1, R = {0, 2} and t = 0.5, a is 0.25 and the result is 0.75 of the first point plus 0.25
    // of the second.
    for (int r = 1; r <= m; ++r)
        for (int j = m; j >= r; --j) {
            const int i = k - m + j;
            const double lo = R[static_cast<size_t>(i - 1)];
            const double hi = R[static_cast<size_t>(i + m - r)];
            // A zero-width interval at repeated knots keeps the left point and avoids dividing by
            // zero.
            const double a = hi > lo ? (t - lo) / (hi - lo) : 0.0;
            for (int c = 0; c < width; ++c)
                d[static_cast<size_t>(j * width + c)] =
                    (1 - a) * d[static_cast<size_t>((j - 1) * width + c)] +
                    a * d[static_cast<size_t>(j * width + c)];
        }
    std::copy(d.begin() + m * width, d.begin() + (m + 1) * width, out);
}

// The iso-curve at u = t (dir 0) or v = t (dir 1) as one spline: the net's
// rows blended across by de Boor's recursion (a knot of full multiplicity
// gives the net's own control points).
AG_SPLINE* isoFromNet(AG_SURFACE* srf, int dir, double t) {
    // Blending is done with weighted coordinates and the weight as last value, whatever form the
    // net stores. Polynomial nets get weight 1 and drop it at the end.
    const int d = srf->dim;
    const bool rational = srf->ratu != 0 || srf->ratv != 0;
    const bool homog = srf->ratu == AG_RAT_HOMOGENEOUS || srf->ratv == AG_RAT_HOMOGENEOUS;
    const int width = d + 1;
    const int mAcross = dir == 0 ? srf->mu : srf->mv, mAlong = dir == 0 ? srf->mv : srf->mu;
    const int nAlong = dir == 0 ? srf->nv : srf->nu;
    const int nAcross = dir == 0 ? srf->nu : srf->nv;
    const int ncpAcross = nAcross + mAcross, ncpAlong = nAlong + mAlong;
    // Reduced knot vectors of both directions.
    auto reduced = [srf](int k, int m) {
        std::vector<double> R;
        // Steps back up to m - 1 nodes from node0 to pick up the leading knots, then runs to the
        // end of the list, which gives the layout deBoor expects.
        AG_SNODE* n = srf->node0;
        for (int i = 0; i < m - 1 && (k == 0 ? n->uprev : n->vprev) != nullptr; ++i)
            n = k == 0 ? n->uprev : n->vprev;
        for (; n != nullptr; n = k == 0 ? n->unext : n->vnext)
            R.push_back(k == 0 ? *n->u : *n->v);
        return R;
    };
    const std::vector<double> RA = reduced(dir, mAcross), RL = reduced(1 - dir, mAlong);
    std::vector<double> knots = RL;
    std::vector<double> pts;
    for (int j = 0; j < ncpAlong; ++j) {
        std::vector<double> row;
        for (int i = 0; i < ncpAcross; ++i) {
            AG_SNODE* n = srf->node0;
            for (int a = 0; a < i; ++a)
                n = dir == 0 ? n->unext : n->vnext;
            for (int b = 0; b < j; ++b)
                n = dir == 0 ? n->vnext : n->unext;
            const double w = rational ? n->Pw[d] : 1.0;
            // Blending rational points needs coordinates times weight, so plain ones are
            // multiplied first and homogeneous ones are taken as stored.
            for (int c = 0; c < d; ++c)
                row.push_back(rational && !homog ? n->Pw[c] * w : n->Pw[c]);
            row.push_back(w);
        }
        // Room for seven coordinates and a weight, which is why isoDirect refuses a dimension
        // above 7.
        double H[8];
        deBoor(RA, mAcross, row, width, t, H);
        // A zero weight keeps the blended coordinates as they are.
        for (int c = 0; c < d; ++c)
            pts.push_back(H[d] != 0 ? H[c] / H[d] : H[c]);
        if (rational)
            pts.push_back(H[d]);
    }
    int st = 0;
    return ag_spline_from_data(mAlong, nAlong, knots.data(), rational ? width : d, pts.data(), d,
                               rational ? 1 : 0, &st);
}

AG_CURVE* isoDirect(int dir, double t, AG_SURFACE* srf, AG_FACE* face, int* status) {
    // Computes the iso-curve from the control net and extracts the parts between paired crossings,
    // without the interval list that ag_face_iso_curve uses. Null means bad input, t outside the
    // knots by more than AG_TOL_T, a failure or no part inside.
    if (srf == nullptr || face == nullptr || failed(status) || !std::isfinite(t) ||
        srf->node0 == nullptr || srf->dim < 1 || srf->dim > 7)
        return nullptr;
    const std::vector<double> across = agsrf::distinctKnots(srf, dir);
    const std::vector<double> along = agsrf::distinctKnots(srf, 1 - dir);
    if (across.size() < 2 || along.size() < 2 || t < across.front() - AG_TOL_T ||
        t > across.back() + AG_TOL_T)
        return nullptr;
    // t on a knot counts as that knot.
    for (double k : across)
        if (std::fabs(t - k) < AG_TOL_T)
            t = k;
    if (ag_services.srf_find_patch != nullptr) {
        if (dir == 0)
            ag_services.srf_find_patch(t, along.front(), srf);
        else
            ag_services.srf_find_patch(along.front(), t, srf);
    }
    AG_CP_LIST* cross = nullptr;
    AG_CP_LIST* over = nullptr;
    crossingsOf(dir, t, face, &cross, &over, status);
    std::vector<double> xs;
    for (AG_CPOINT* p = cross != nullptr ? cross->cp1 : nullptr; p != nullptr; p = p->next) {
        // Clamping keeps a crossing that lies just outside the domain usable for the extraction.
        xs.push_back(std::clamp(p->P[0], along.front(), along.back()));
        if (p == cross->cpn)
            break;
    }
    ag_free(&cross);
    // The pieces here are bounded by crossings alone; overlaps are not merged in as they are in
    // ag_face_iso_curve.
    ag_free(&over);
    if (failed(status))
        return nullptr;
    AG_SPLINE* iso = nullptr;
    AG_CURVE* result = nullptr;
    // Crossings at 0.2, 0.4, 0.6 and 0.8 give the pieces 0.2..0.4 and 0.6..0.8. An unpaired last
    // crossing is ignored, and pairs closer than AG_TOL_T are skipped.
    for (size_t i = 0; i + 1 < xs.size(); i += 2) {
        double a = xs[i], b = xs[i + 1];
        if (b - a < AG_TOL_T)
            continue;
        // Ends close to a knot are moved onto it, so that the extracted piece does not begin or
        // end with a sliver of a span.
        for (double k : along) {
            if (std::fabs(a - k) < AG_TOL_T)
                a = k;
            if (std::fabs(b - k) < AG_TOL_T)
                b = k;
        }
        // The full iso-curve is built when the first usable pair turns up and serves the later
        // ones too.
        if (iso == nullptr && (iso = isoFromNet(srf, dir, t)) == nullptr)
            break;
        AG_SPLINE* piece = ag_spline_extract(a, b, iso);
        if (piece == nullptr)
            continue;
        // A curve holds its splines in a ring, so the piece becomes a ring of one before it is
        // handed over.
        piece->next = piece->prev = piece;
        if (result == nullptr) {
            result = ag_curve_from_spline(piece);
        } else {
            // Form -1 makes the join leave the parameters alone, so the pieces keep their places
            // on the iso-curve.
            result->form = -1;
            AG_CURVE* one = ag_curve_from_spline(piece);
            ag_curve_join(result, one);
            ag_free(&one);
        }
    }
    if (iso != nullptr)
        ag_spline_free(&iso);
    if (result != nullptr)
        ag_curve_form_reset(result);
    return result;
}

} // namespace

// Takes the full iso-curve from the surface hook and keeps the parts inside the face, overlaps
// with the boundary included. The result belongs to the caller; it is null on failure and also
// when no part lies inside.
AG_CURVE* ag_face_iso_curve(double t, AG_SURFACE* srf, AG_FACE* face, int direction, int* status) {
    if (srf == nullptr || face == nullptr || failed(status) || !std::isfinite(t))
        return nullptr;
    auto isoOf = direction == 0 ? ag_services.srf_iso_u : ag_services.srf_iso_v;
    if (isoOf == nullptr)
        return nullptr;
    AG_SPLINE* iso = isoOf(t, srf, nullptr);
    if (iso == nullptr)
        return nullptr;
    AG_CURVE* curve = ag_curve_from_spline(iso);
    if (curve == nullptr) {
        ag_spline_free(&iso);
        return nullptr;
    }
    double dom[2];
    ag_curve_domain(curve, dom);
    AG_CP_LIST* cross = nullptr;
    AG_CP_LIST* over = nullptr;
    crossingsOf(direction, t, face, &cross, &over, status);
    AG_CURVE* result = nullptr;
    if (!failed(status)) {
        AG_IVL* list = nullptr;
        ag_ivl_build(cross, over, dom[0], dom[1], &list);
        result = ag_ivl_cut_curve(list, curve);
        // ag_ivl_cut_curve has used up the curve, so the pointer is cleared to keep the release
        // below from freeing it again. After failed crossings it is still set and is freed there.
        curve = nullptr;
        ag_ivl_free(&list);
    }
    ag_free(&curve);
    ag_free(&cross);
    ag_free(&over);
    return result;
}

AG_CURVE* ag_face_iso_u_direct(double t, AG_SURFACE* srf, AG_FACE* face, int* status) {
    return isoDirect(0, t, srf, face, status);
}

AG_CURVE* ag_face_iso_v_direct(double t, AG_SURFACE* srf, AG_FACE* face, int* status) {
    return isoDirect(1, t, srf, face, status);
}
