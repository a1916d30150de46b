/*
 * Gives a surface an evaluator of its own: a record kept as an attribute, whose function table
 * takes the place of the control net when points are sampled. Records are counted; the first one
 * made installs the library hooks and the last one freed takes them out. Iso curves and splits
 * normally start from the control net, then get an evaluator and have their control points reset
 * from it. The sampling functions gather value ranges over points, lines and grids, and the
 * sampled box, the pole test and the frame are built on them.
 */
#include "Components/Geometry/Surfaces/agSrfCustomEval.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSplineClass.h"
#include "Components/Geometry/Kernel/agSrfFromCurves.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Objects/agSurfaceClass.h"
#include "Components/Geometry/Kernel/agSurfacePrivate.h"
#include "Components/Geometry/Projection/agSrfPoles.h"
#include "Components/Geometry/Surfaces/agSrfCopy.h"
#include "Components/Geometry/Surfaces/agSrfElevate.h"
#include "Components/Geometry/Surfaces/agSrfEval.h"
#include "Components/Geometry/Surfaces/agSrfGeneric.h"
#include "Components/Geometry/Surfaces/agSrfIso.h"
#include "Components/Geometry/Surfaces/agSrfNormals.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"
#include "Components/Geometry/Surfaces/agSlab.h"

#include <cmath>
#include <vector>

namespace {

// customOf accepts a value under the attribute key only with this tag, and freeing a record sets
// the tag to 0.
constexpr unsigned long long kCustomTag = 0x43757374536f4576ULL;
constexpr size_t kCustomRecordSize = sizeof(AG_SRF_CUSTOM_EVAL);

// Records alive; the library's hooks stay in place while any exists, so a
// foreign key-38 value outside that time meets the library's refusal.
long gCustomLive = 0;

AG_SRF_CUSTOM_EVAL* customOf(AG_SURFACE* srf) {
    if (srf == nullptr || srf->attr == nullptr)
        return nullptr;
    auto* r = static_cast<AG_SRF_CUSTOM_EVAL*>(ag_attr_find(&srf->attr, AG_ATTR_SRF_CUSTOM_EVAL));
    return r != nullptr && r->tag == kCustomTag ? r : nullptr;
}

int customHookEval(double u, double v, int ku, int kv, AG_SURFACE* srf, double** list) {
    // ag_srf_custom_eval returns 0 for a surface without a record too, having written nothing, so
    // the second test turns that case into a refusal.
    return ag_srf_custom_eval(u, v, ku, kv, srf, list) == 0 && customOf(srf) != nullptr ? 0 : -1;
}

void customHookCopy(AG_SURFACE* src, AG_SURFACE* dst) {
    ag_srf_custom_eval_copy(src, dst, 0);
}

void customHookFree(void** value) {
    auto* r = static_cast<AG_SRF_CUSTOM_EVAL*>(*value);
    if (r != nullptr && r->tag == kCustomTag) {
        ag_srf_custom_eval_free(&r);
        *value = nullptr;
        return;
    }
    // Not ours: released as a plain block of the record's size is all
    // that can be done without its size; such values are not made here.
    ag_dealloc(value, kCustomRecordSize);
}

void customInstall() {
    ag_srf_set_custom_eval_hook(customHookEval);
    ag_srf_set_custom_copy_hook(customHookCopy);
    ag_services.srf_custom_eval_free = customHookFree;
    ag_services.srf_custom_box = ag_srf_custom_box;
}

void customUninstall() {
    ag_srf_set_custom_eval_hook(nullptr);
    ag_srf_set_custom_copy_hook(nullptr);
    ag_services.srf_custom_eval_free = nullptr;
    ag_services.srf_custom_box = nullptr;
}

// The surface point (and nothing else) of a sample.
bool customPoint(AG_SURFACE* srf, double u, double v, double* P) {
    double* list[1] = {P};
    return ag_srf_custom_eval(u, v, 0, 0, srf, list) == 0;
}

// The surface point as a sample value.
int samplePointFn(AG_SURFACE* srf, double u, double v, void*, double* out) {
    if (customOf(srf) != nullptr)
        return customPoint(srf, u, v, out) ? 1 : 0;
    return ag_srf_point(u, v, srf, out) >= 0 ? 1 : 0;
}

// A sampling of surface points into a fresh box.
AG_SRF_SAMPLING pointSampling() {
    AG_SRF_SAMPLING b{};
    b.n = 3;
    b.first = 1;
    return b;
}

void enlarge(AG_SRF_SAMPLING& b, double e) {
    for (int g = 0; g < b.n; ++g) {
        b.lo[g] -= e;
        b.hi[g] += e;
    }
}

} // namespace

AG_SRF_CUSTOM_EVAL* ag_srf_custom_eval_new(void* owner, double value, int flag,
                                           AG_SRF_CUSTOM_EVAL* tableOwner, void* data,
                                           AG_SRF_CUSTOM_EVAL_FN eval, AG_SRF_CUSTOM_BOX_FN box,
                                           AG_SRF_CUSTOM_FREE_FN free) {
    // Without an eval function nothing is made. A null tableOwner makes the new record its own
    // owner, which is what later lets ag_srf_custom_eval_free call the release function for it.
    if (eval == nullptr)
        return nullptr;
    auto* r = static_cast<AG_SRF_CUSTOM_EVAL*>(ag_alloc(kCustomRecordSize));
    auto* t = static_cast<AG_SRF_CUSTOM_TABLE*>(ag_alloc(sizeof(AG_SRF_CUSTOM_TABLE)));
    if (r == nullptr || t == nullptr) {
        ag_dealloc(&r, kCustomRecordSize);
        ag_dealloc(&t, sizeof(AG_SRF_CUSTOM_TABLE));
        return nullptr;
    }
    *t = AG_SRF_CUSTOM_TABLE{nullptr, eval, nullptr, nullptr, box, nullptr, free};
    *r = AG_SRF_CUSTOM_EVAL{kCustomTag, owner, value, flag, tableOwner != nullptr ? tableOwner : r,
                            data,       t};
    if (gCustomLive++ == 0)
        customInstall();
    return r;
}

int ag_srf_custom_eval_attach(AG_SURFACE* srf, AG_SRF_CUSTOM_EVAL* rec) {
    if (rec == nullptr)
        return 0;
    // Takes over rec whether or not it succeeds: a failed attachment frees it, so the caller must
    // not touch it after a result of 0.
    if (srf == nullptr ||
        ag_attr_set(&srf->attr, rec, AG_ATTR_SRF_CUSTOM_EVAL, kCustomRecordSize, 1) == 0) {
        ag_srf_custom_eval_free(&rec);
        return 0;
    }
    rec->owner = srf;
    return 1;
}

AG_SRF_CUSTOM_EVAL* ag_srf_custom_eval_record(AG_SURFACE* srf) {
    return customOf(srf);
}

int ag_srf_custom_eval(double u, double v, int ku, int kv, AG_SURFACE* srf, double** list) {
    AG_SRF_CUSTOM_EVAL* r = customOf(srf);
    if (r == nullptr)
        return 0;
    // The result is 0 for success or for no record, and -1 for refused arguments or a failing
    // function. A caller that must tell the first two apart asks customOf.
    if (r->table == nullptr || r->table->eval == nullptr || list == nullptr || ku < 0 || kv < 0 ||
        !std::isfinite(u) || !std::isfinite(v))
        return -1;
    return r->table->eval(u, v, ku, kv, srf, list) == 0 ? 0 : -1;
}

int ag_srf_custom_eval_copy(AG_SURFACE* srf, AG_SURFACE* target, int flag) {
    AG_SRF_CUSTOM_EVAL* r = customOf(srf);
    if (r == nullptr || target == nullptr)
        return 1;
    // The target loses all its attributes, not just an old evaluator, before the table's copy
    // function or the general duplicate takes over.
    ag_attr_free_all(&target->attr);
    if (r->table != nullptr && r->table->copy != nullptr)
        return r->table->copy(srf, target, flag);
    // The constructor fills only the eval, box and free slots. The whole table is copied over them
    // afterwards, so the iso and frame functions come along. data is shared by pointer, not
    // duplicated.
    AG_SRF_CUSTOM_EVAL* d =
        ag_srf_custom_eval_new(target, r->value, r->flag, r->tableOwner, r->data, r->table->eval,
                               r->table->box, r->table->free);
    if (d == nullptr)
        return 1;
    *d->table = *r->table;
    // The table owner is copied as it stands: a duplicate of a record that
    // owns its table names the original, so its release runs once.
    d->tableOwner = r->tableOwner;
    ag_srf_custom_eval_attach(target, d);
    return 0;
}

int ag_srf_custom_eval_free(AG_SRF_CUSTOM_EVAL** rec) {
    if (rec == nullptr || *rec == nullptr)
        return 0;
    AG_SRF_CUSTOM_EVAL* r = *rec;
    // Duplicates fail the first test and so leave the data they share to the record they name. The
    // local r keeps the block reachable even if the function changes *rec.
    if (r->tableOwner == r && r->table != nullptr && r->table->free != nullptr)
        r->table->free(rec);
    r->tag = 0;
    ag_dealloc(&r->table, sizeof(AG_SRF_CUSTOM_TABLE));
    ag_dealloc(&r, kCustomRecordSize);
    *rec = nullptr;
    // Balances the count raised by ag_srf_custom_eval_new. Taking the hooks out sooner would cut
    // off records still attached to surfaces.
    if (--gCustomLive == 0)
        customUninstall();
    return 0;
}

int ag_srf_custom_box_sampled(AG_SURFACE* srf, int patchOnly, AG_BOX* box) {
    if (srf == nullptr || box == nullptr || srf->dim != 3 || srf->node0 == nullptr)
        return 0;
    AG_SRF_SAMPLING all = pointSampling();
    std::vector<double> us, vs;
    if (patchOnly != 0 && srf->node != nullptr && srf->node->unext != nullptr &&
        srf->node->vnext != nullptr) {
        // The current patch runs from the knots of its node to those of the next node each way.
        // With no next node, or with patchOnly zero, the patches between all distinct knots are
        // covered.
        us = {*srf->node->u, *srf->node->unext->u};
        vs = {*srf->node->v, *srf->node->vnext->v};
    } else {
        us = agsrf::distinctKnots(srf, 0);
        vs = agsrf::distinctKnots(srf, 1);
    }
    for (size_t i = 0; i + 1 < us.size(); ++i)
        for (size_t j = 0; j + 1 < vs.size(); ++j) {
            if (!(us[i + 1] > us[i]) || !(vs[j + 1] > vs[j]))
                continue;
            const double r[4] = {us[i], vs[j], us[i + 1], vs[j + 1]};
            // Each patch gets a fresh range because ag_srf_sample_rect measures how far the range
            // grows and widens it accordingly; in a merged range the growth from one patch could
            // go unseen. A patch with a failed sample is left out whole.
            AG_SRF_SAMPLING b = pointSampling();
            ag_srf_sample_rect(srf, r, ag_tol_point, &b);
            if (b.failed != 0 || b.first != 0)
                continue;
            ag_srf_sample_add(&all, b.lo);
            ag_srf_sample_add(&all, b.hi);
        }
    // With no usable patch the caller's box keeps what it held, and the result is 0 as well.
    if (all.first == 0)
        for (int g = 0; g < 3; ++g) {
            box->min[g] = all.lo[g];
            box->max[g] = all.hi[g];
        }
    return 0;
}

int ag_srf_custom_box(AG_SURFACE* srf, int patchOnly, AG_BOX* box) {
    AG_SRF_CUSTOM_EVAL* r = customOf(srf);
    if (r != nullptr && r->table != nullptr && r->table->box != nullptr)
        return r->table->box(srf, patchOnly, box);
    return ag_srf_custom_box_sampled(srf, patchOnly, box);
}

int ag_srf_custom_poles(AG_SURFACE* srf) {
    if (srf == nullptr || srf->dim != 3 || customOf(srf) == nullptr)
        return 0;
    double d[4];
    if (ag_domain(srf, d) != 0)
        return 0;
    double f = 10.0 * ag_tol_point;
    AG_BOX* box = ag_box_new(3);
    if (box != nullptr) {
        ag_srf_custom_box_sampled(srf, 0, box);
        double L = 0.0;
        for (int g = 0; g < 3; ++g)
            L = std::fmax(L, box->max[g] - box->min[g]);
        // The limit is ten point tolerances up to an extent of 10 and grows with the surface from
        // there without a jump: an extent of 25 gives 25 tolerances.
        if (L > 10.0)
            f = L * ag_tol_point;
        ag_box_free(&box, 3);
    }
    srf->poleu = srf->polev = 0;
    // Side: start corner and end corner of its line.
    const double lines[4][4] = {{d[0], d[1], d[2], d[1]},
                                {d[2], d[1], d[2], d[3]},
                                {d[0], d[3], d[2], d[3]},
                                {d[0], d[1], d[0], d[3]}};
    for (int side = 0; side < 4; ++side) {
        const double* l = lines[side];
        double C[3];
        if (!customPoint(srf, l[0], l[1], C))
            continue;
        // The distance to the start corner along the side, 10 steps, the
        // corner itself left out; a sample past f ends the test.
        AG_SRF_SAMPLING b{};
        b.n = 1;
        b.fn = ag_srf_fn_distance;
        b.data = C;
        b.first = 1;
        b.check = 1;
        b.hiFlag[0] = 1;
        b.hiBound[0] = f;
        const double r[4] = {l[0], l[1], l[2], l[3]};
        // Line code 6 takes the straight path between the corners, and ends = 1 drops the first
        // point, whose distance would be 0. A return of 0 means that no distance passed f.
        const bool collapsed = ag_srf_sample_line(srf, 6, r, 10, 1, &b) == 0 && b.failed == 0;
        if (!collapsed)
            continue;
        // polev stands for the sides of constant v and poleu for those of constant u: 1 is the
        // lower side, 2 the upper, 3 both. The upper u side is tested before the lower one, so
        // poleu goes from 2 to 3 where polev goes from 1 to 3.
        if (side == 0)
            srf->polev = 1;
        else if (side == 1)
            srf->poleu = 2;
        else if (side == 2)
            srf->polev = srf->polev == 1 ? 3 : 2;
        else
            srf->poleu = srf->poleu == 2 ? 3 : 1;
    }
    return 0;
}

int ag_srf_custom_refresh(AG_SURFACE* srf) {
    if (srf == nullptr || customOf(srf) == nullptr || srf->dim != 3)
        return -1;
    const bool rational = srf->ratu != 0 || srf->ratv != 0;
    // Each control point is replaced by the surface point at its node's own knots. A failing
    // evaluation ends the walk with -1, the points before it already replaced.
    for (AG_SNODE* c = srf->node0; c != nullptr; c = c->unext)
        for (AG_SNODE* n = c; n != nullptr; n = n->vnext) {
            if (n->Pw == nullptr)
                continue;
            double P[3];
            if (!customPoint(srf, *n->u, *n->v, P))
                return -1;
            // The samples stand as plain points of weight 1.
            const bool homogeneous = srf->ratu < 0 || srf->ratv < 0;
            // The stored weight stays as it is. With a code below 0 the coordinates are stored
            // multiplied by it, so P = 4 with w = 0.5 is stored as 2.
            const double w = rational ? n->Pw[3] : 1.0;
            for (int g = 0; g < 3; ++g)
                n->Pw[g] = homogeneous ? P[g] * w : P[g];
        }
    // The old forms, box and poles belonged to the former net. The poles are judged through the
    // evaluator, not from the control points.
    ag_srf_set_forms(srf);
    ag_box_reset(srf);
    ag_srf_custom_poles(srf);
    srf->stype = 0;
    return 0;
}

namespace {

AG_ISO_CUSTOM_DATA* isoDataOf(AG_SPLINE* bs) {
    // The eval pointer identifies the kind of record, and only then is data cast; a curve with
    // some other evaluator gives null.
    AG_CUSTOM_EVAL* r = ag_spline_custom_eval_record(bs);
    return r != nullptr && r->ops != nullptr && r->ops->eval == ag_iso_custom_eval
               ? static_cast<AG_ISO_CUSTOM_DATA*>(r->data)
               : nullptr;
}

void isoCustomFree(AG_CUSTOM_EVAL* rec) {
    if (rec != nullptr && rec->data != nullptr)
        ag_dealloc(&rec->data, sizeof(AG_ISO_CUSTOM_DATA));
}

// A duplicate of srf's record attached to target (slot 2 is not used).
bool customDuplicate(AG_SRF_CUSTOM_EVAL* r, AG_SURFACE* target) {
    // Unlike ag_srf_custom_eval_copy this leaves the target's other attributes alone, does not
    // call the table's copy function and reports a failed attachment.
    AG_SRF_CUSTOM_EVAL* d =
        ag_srf_custom_eval_new(target, r->value, r->flag, r->tableOwner, r->data, r->table->eval,
                               r->table->box, r->table->free);
    if (d == nullptr)
        return false;
    *d->table = *r->table;
    d->tableOwner = r->tableOwner;
    return ag_srf_custom_eval_attach(target, d) == 1;
}

} // namespace

int ag_iso_custom_eval(double t, int nd, AG_SPLINE* bs, double** out) {
    AG_ISO_CUSTOM_DATA* d = isoDataOf(bs);
    if (d == nullptr)
        return 2;
    // With dir non-zero t runs along u at v = x and nd counts u derivatives; with dir 0 the roles
    // change. The parameter held fixed gets derivative order 0.
    const int r = d->dir != 0 ? ag_srf_custom_eval(t, d->x, nd, 0, d->srf, out)
                              : ag_srf_custom_eval(d->x, t, 0, nd, d->srf, out);
    return r == 0 ? 0 : 1;
}

AG_SPLINE* ag_srf_custom_iso(AG_SURFACE* srf, AG_SPLINE* curve, int dir, double x) {
    AG_SRF_CUSTOM_EVAL* r = customOf(srf);
    if (r == nullptr || r->table == nullptr || !std::isfinite(x))
        return nullptr;
    if (r->table->iso != nullptr)
        return r->table->iso(srf, curve, dir, x);
    // A given curve is reused and only loses its attributes; otherwise the iso curve of the
    // control net is the starting shape. Either way the points are reset from the evaluator below.
    AG_SPLINE* bs = curve;
    if (bs == nullptr)
        bs = dir != 0 ? ag_srf_iso_v(x, srf, nullptr) : ag_srf_iso_u(x, srf, nullptr);
    else
        ag_attr_free_all(&bs->attr);
    if (bs == nullptr)
        return nullptr;
    auto fail = [&]() -> AG_SPLINE* {
        if (curve == nullptr)
            ag_free(&bs);
        return nullptr;
    };
    auto* data = static_cast<AG_ISO_CUSTOM_DATA*>(ag_alloc(sizeof(AG_ISO_CUSTOM_DATA)));
    if (data == nullptr)
        return fail();
    data->dir = dir;
    data->x = x;
    // The curve refers to the surface and does not copy it, so srf must live as long as the curve
    // is evaluated.
    data->srf = srf;
    AG_CUSTOM_EVAL* rec =
        ag_custom_eval_new(bs, 0.0, 1, nullptr, data, ag_iso_custom_eval, isoCustomFree);
    if (rec == nullptr) {
        ag_dealloc(&data, sizeof(AG_ISO_CUSTOM_DATA));
        return fail();
    }
    if (ag_spline_attach_custom_eval(bs, rec) == 0) {
        ag_custom_eval_free(&rec);
        return fail();
    }
    // This evaluates through the record, so it has to come after the attachment.
    if (ag_spline_points_from_eval(bs) != 0)
        return fail();
    ag_spline_box_reset(bs);
    ag_box_of(bs);
    return bs;
}

namespace {

// The split of a net of several patches, as the one-patch split leaves
// it: srf keeps the part from x on, other (overwritten, whatever its
// shape) receives the part before x. The knot goes in at full
// multiplicity and each part is trimmed to its own domain. 1, or 0 when
// x is not inside the domain (within the knot tolerance) or a step fails,
// with nothing changed.
int customSplitPatches(AG_SURFACE* srf, int dir, double x, AG_SURFACE* other) {
    AG_SURFACE* before = srf;
    AG_SURFACE* after = nullptr;
    if (ag_srf_split_at(x, dir == 0 ? 1 : 2, &before, &after) != 0 || before == nullptr ||
        after == nullptr) {
        if (after != nullptr && after != srf)
            ag_free(&after);
        return 0;
    }
    // srf holds the part before x and after the rest: the parts change
    // places, and other takes the part before x (its own contents go).
    ag_srf_exchange(srf, after);
    ag_srf_exchange(other, after);
    ag_free(&after);
    return 1;
}

} // namespace

int ag_srf_custom_split(AG_SURFACE* srf, int dir, double x, AG_SURFACE* other) {
    AG_SRF_CUSTOM_EVAL* r = customOf(srf);
    if (r == nullptr || other == nullptr || other == srf || r->table == nullptr)
        return 1;
    // The net is split as plain control data: with the record hidden the
    // split never evaluates through it.
    AG_ATTR* hidden = srf->attr;
    srf->attr = nullptr;
    const int done = srf->nu == 1 && srf->nv == 1
                         ? (dir == 0 ? ag_srf_bezier_split_u(srf, x, other)
                                     : ag_srf_bezier_split_v(srf, x, other))
                         : customSplitPatches(srf, dir, x, other);
    // Put back whether or not the split worked; the refresh at the end finds srf's evaluator
    // through this list.
    srf->attr = hidden;
    if (done != 1)
        return 1;
    // Only a split that took replaces other's attributes.
    ag_attr_free_all(&other->attr);
    // From here the net is already split, so a failure gives -1, while 1 means that no split took
    // place. The refresh then replaces the control points of both parts by evaluated ones.
    if (!customDuplicate(r, other))
        return -1;
    return ag_srf_custom_refresh(srf) == 0 && ag_srf_custom_refresh(other) == 0 ? 0 : -1;
}

// ---------------------------------------------------------------------------
// Sampled values of functions over surfaces and the sampled frame.

void ag_srf_sample_add(AG_SRF_SAMPLING* b, const double* value) {
    for (int g = 0; g < b->n; ++g) {
        if (b->first != 0 || value[g] < b->lo[g])
            b->lo[g] = value[g];
        if (b->first != 0 || value[g] > b->hi[g])
            b->hi[g] = value[g];
    }
    b->first = 0;
}

int ag_srf_sample_point(AG_SURFACE* srf, double u, double v, AG_SRF_SAMPLING* b) {
    double value[3] = {0, 0, 0};
    const int got = b->fn != nullptr ? b->fn(srf, u, v, b->data, value)
                                     : samplePointFn(srf, u, v, nullptr, value);
    if (got == 0) {
        // A failed sample is only noted and does not stop the sampling, so callers have to look at
        // failed afterwards.
        b->failed = 1;
        return 0;
    }
    ag_srf_sample_add(b, value);
    if (b->check == 0)
        return 0;
    // The test runs on the range gathered so far, so once a bound is passed each later sample that
    // succeeds reports it too.
    for (int g = 0; g < b->n; ++g)
        if ((b->loFlag[g] != 0 && b->lo[g] < b->loBound[g]) ||
            (b->hiFlag[g] != 0 && b->hi[g] > b->hiBound[g]))
            return 1;
    return 0;
}

int ag_srf_sample_line(AG_SURFACE* srf, int line, const double* r, int k, int ends,
                       AG_SRF_SAMPLING* b) {
    if (k < 1)
        return 0;
    for (int i = 0; i <= k; ++i) {
        // ends says which end points to leave out: 1 the first, 0 the last, 3 both, 2 none.
        if ((i == 0 && (ends == 1 || ends == 3)) || (i == k && (ends == 0 || ends == 3)))
            continue;
        const double s = double(i) / k;
        double u = r[0] + s * (r[2] - r[0]), v = r[1] + s * (r[3] - r[1]);
        switch (line) {
        case 0:
            v = r[1];
            break;
        case 1:
            u = r[2];
            break;
        case 2:
            v = r[3];
            break;
        case 3:
            u = r[0];
            break;
        case 4:
            v = 0.5 * (r[1] + r[3]);
            break;
        case 5:
            u = 0.5 * (r[0] + r[2]);
            break;
        default:
            break; // the straight line between the corners
        }
        if (ag_srf_sample_point(srf, u, v, b) != 0)
            return 1;
    }
    return 0;
}

int ag_srf_sample_grid(AG_SURFACE* srf, const double* r, int k, AG_SRF_SAMPLING* b,
                       double* growth) {
    double lo[3] = {0, 0, 0}, hi[3] = {0, 0, 0};
    const bool saved = k >= 2 && b->first == 0;
    if (saved)
        for (int g = 0; g < b->n; ++g) {
            lo[g] = b->lo[g];
            hi[g] = b->hi[g];
        }
    if (growth != nullptr)
        *growth = 0;
    if (k < 1)
        return 0;
    // For k = 4 the 9 even positions are skipped and 16 of 25 points sampled; for k = 8 it is 56
    // of 81. This relies on the coarser positions having been sampled before.
    for (int i = 0; i <= k; ++i)
        for (int j = 0; j <= k; ++j) {
            // The even positions belong to the grid of k / 2.
            if (k > 2 && i % 2 == 0 && j % 2 == 0)
                continue;
            if (ag_srf_sample_point(srf, r[0] + (r[2] - r[0]) * i / k, r[1] + (r[3] - r[1]) * j / k,
                                    b) != 0)
                return 1;
        }
    if (saved && growth != nullptr)
        for (int g = 0; g < b->n; ++g)
            *growth = std::fmax(*growth, std::fmax(lo[g] - b->lo[g], b->hi[g] - hi[g]));
    return 0;
}

int ag_srf_sample_rect(AG_SURFACE* srf, const double* r, double tol, AG_SRF_SAMPLING* b) {
    // The centre and the four sides come first. Sides 0 and 2 include the corners and sides 1 and
    // 3 leave them out, so no corner is sampled twice. With 6 steps each side also hits its
    // middle, which completes the 9 points that the grid of 4 skips.
    if (ag_srf_sample_point(srf, 0.5 * (r[0] + r[2]), 0.5 * (r[1] + r[3]), b) != 0 ||
        ag_srf_sample_line(srf, 0, r, 6, 2, b) != 0 ||
        ag_srf_sample_line(srf, 2, r, 6, 2, b) != 0 ||
        ag_srf_sample_line(srf, 1, r, 6, 3, b) != 0 || ag_srf_sample_line(srf, 3, r, 6, 3, b) != 0)
        return 1;
    double growth = 0.0;
    for (int k : {4, 8}) {
        if (ag_srf_sample_grid(srf, r, k, b, &growth) != 0)
            return 1;
        // A pass that moves the limits by at most half of tol settles the range. With tol 0.01, a
        // growth of 0.004 widens it by 0.004 and a growth of 0 by 0.001.
        if (growth <= 0.5 * tol) {
            enlarge(*b, std::fmax(growth, 0.1 * tol));
            return 0;
        }
    }
    // The range was still growing at the finest grid, so the margin is twice the last growth.
    enlarge(*b, 2.0 * growth);
    return 0;
}

int ag_srf_fn_local_coords(AG_SURFACE* srf, double u, double v, void* data, double* out) {
    const auto* f = static_cast<const AG_SRF_LOCAL_FRAME*>(data);
    double S[3];
    if (samplePointFn(srf, u, v, nullptr, S) == 0)
        return 0;
    const double d[3] = {S[0] - f->origin[0], S[1] - f->origin[1], S[2] - f->origin[2]};
    // a and b are the dual axes set up in ag_srf_custom_frame, so these products are coefficients
    // along the frame's directions even when those are not at right angles.
    out[0] = ag_v_dot(f->a, d, 3);
    out[1] = ag_v_dot(f->b, d, 3);
    out[2] = ag_v_dot(f->normal, d, 3);
    return 1;
}

int ag_srf_fn_normal_angle(AG_SURFACE* srf, double u, double v, void* data, double* out) {
    const auto* n = static_cast<const double*>(data);
    double S[3], Su[3], Sv[3], N[3];
    // A point without a normal counts as turned by a right angle, cosine 0, and not as a failed
    // sample, so a bound on the angle stops the sampling there.
    if (ag_srf_point_frame(u, v, srf, S, Su, Sv, N) < 0) {
        out[0] = 0;
        out[1] = 1;
        return 1;
    }
    const double c = ag_v_dot(n, N, 3);
    out[0] = c;
    out[1] = std::fmax(0.0, 1 - c * c);
    return 1;
}

int ag_srf_fn_distance(AG_SURFACE* srf, double u, double v, void* data, double* out) {
    const auto* P = static_cast<const double*>(data);
    double S[3];
    if (samplePointFn(srf, u, v, nullptr, S) == 0) {
        out[0] = 0;
        return 0;
    }
    out[0] = ag_v_dist(S, P, 3);
    return 1;
}

int ag_srf_custom_frame(AG_SURFACE* srf, AG_SLAB* slab) {
    AG_SRF_CUSTOM_EVAL* r = customOf(srf);
    if (r != nullptr && r->table != nullptr && r->table->frame != nullptr)
        return r->table->frame(srf, slab);
    double d[4];
    if (srf == nullptr || slab == nullptr || srf->dim != 3 || ag_domain(srf, d) != 0)
        return 2;
    const double rect[4] = {d[0], d[1], d[2], d[3]};
    const double uc = 0.5 * (d[0] + d[2]), vc = 0.5 * (d[1] + d[3]);
    double S[3], Su[3], Sv[3];
    double* list[3] = {S, Su, Sv};
    if (ag_srf_eval(uc, vc, srf, 1, 1, list) < 0)
        return 2;
    const double small = 0.001 * ag_tol_point;
    const double lu = ag_v_len(Su, 3), lv = ag_v_len(Sv, 3);
    if (lu < small || lv < small)
        return 2;
    AG_SRF_LOCAL_FRAME f{};
    double x[3], y[3], n[3];
    ag_v_scale(1 / lu, Su, x, 3);
    ag_v_scale(1 / lv, Sv, y, 3);
    ag_v_cross(x, y, n);
    const double ln = ag_v_len(n, 3);
    if (ln < small)
        return 2;
    ag_v_scale(1 / ln, n, n, 3);
    // Dual axes: a . x = 1, a . y = 0; b . y = 1, b . x = 0.
    double ny[3], nx[3];
    ag_v_cross(n, y, ny);
    ag_v_cross(n, x, nx);
    // The scaling makes each dual axis give 1 on its own direction. For x = (1, 0, 0) and y =
    // (0.6, 0.8, 0) it gives a = (1, -0.75, 0) and b = (0, 1.25, 0), so d = x + y = (1.6, 0.8, 0)
    // yields the coefficients 1 and 1.
    ag_v_scale(1 / ag_v_dot(ny, x, 3), ny, f.a, 3);
    ag_v_scale(1 / ag_v_dot(nx, y, 3), nx, f.b, 3);
    ag_v_copy(S, f.origin, 3);
    ag_v_copy(n, f.normal, 3);
    // The tolerance is coarse, a tenth of the largest box extent: an extent of 20 gives tol 2, so
    // a growth of up to 1 settles the range and at least 0.2 is added.
    double tol = ag_tol_point;
    if (AG_BOX* box = ag_box_of(srf); box != nullptr)
        for (int g = 0; g < 3; ++g)
            tol = std::fmax(tol, 0.1 * (box->max[g] - box->min[g]));
    AG_SRF_SAMPLING local{};
    local.n = 3;
    local.fn = ag_srf_fn_local_coords;
    local.data = &f;
    local.first = 1;
    ag_srf_sample_rect(srf, rect, tol, &local);
    if (local.first != 0 || local.failed != 0)
        return 2;
    AG_SRF_SAMPLING turn{};
    turn.n = 2;
    turn.fn = ag_srf_fn_normal_angle;
    turn.data = n;
    turn.first = 1;
    turn.check = 1;
    // Both bounds are needed: a normal turned right round has squared sine 0 and would pass the
    // second, while its cosine of -1 fails the first. 0.25 is the squared sine of 30 degrees.
    turn.loFlag[0] = 1;
    turn.loBound[0] = 0.8660254037844386; // 30 degrees
    turn.hiFlag[1] = 1;
    turn.hiBound[1] = 0.25;
    const bool stopped = ag_srf_sample_rect(srf, rect, 0.001, &turn) != 0;
    // The origin is the corner with the lowest dir1 and dir2 coefficients, halfway through the
    // thickness. ext1 and ext2 reach on from there, and half extends to either side along the
    // normal.
    for (int g = 0; g < 3; ++g)
        slab->origin[g] = S[g] + local.lo[0] * x[g] + local.lo[1] * y[g] +
                          0.5 * (local.lo[2] + local.hi[2]) * n[g];
    ag_v_copy(x, slab->dir1, 3);
    ag_v_copy(y, slab->dir2, 3);
    ag_v_copy(n, slab->normal, 3);
    slab->ext1 = local.hi[0] - local.lo[0];
    slab->ext2 = local.hi[1] - local.lo[1];
    slab->half = 0.5 * (local.hi[2] - local.lo[2]);
    // The range is widened after sampling and may exceed 1, so it is capped. A stopped test stores
    // 1, the largest squared sine.
    slab->cone = stopped ? 1.0 : std::fmin(1.0, turn.hi[1]);
    return 0;
}
