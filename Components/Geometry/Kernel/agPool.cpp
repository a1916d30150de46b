/*
 * Keeps released boxes, one-span splines and one-patch surfaces in buckets keyed by size, so that
 * a later request of the same size can reuse the memory. With pools enabled, a release through
 * ag_box_release, ag_spline_free or ag_srf_free takes the lock and passes the object to its put
 * function, which frees whatever does not fit a bucket. The constructors look in the bucket first,
 * reset the fields that the put left neutral, and allocate only when the bucket gives nothing. The
 * put functions and ag_box_pool_take do not lock, so their caller must hold the lock; the clear
 * functions take it themselves.
 */
#include "Components/Geometry/Kernel/agPool.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"
#include "Components/Geometry/Kernel/agSpline.h"

namespace {

constexpr int kBoxCap = 660;
// Also the limit of each surface bucket; objects released beyond it are freed.
constexpr int kSplineCap = 10;
constexpr int kMaxDeg = 32;
// Numbers stored per control point: three coordinates and a weight make 4.
constexpr int kMaxWidth = 4;

// A bucket of boxes is a plain stack of records; splines are chained through
// their next field and surfaces through their box field while pooled.
struct BoxBucket {
    AG_BOX* items[kBoxCap];
    int count;
};
BoxBucket gBoxes[5];
bool gBoxPoolOn = false;

struct SplineBucket {
    AG_SPLINE* head; // chained through next
    int count;
};
SplineBucket gSplines[kMaxDeg + 1][kMaxWidth + 1];
bool gSplinePoolOn = false;

struct SrfBucket {
    AG_SURFACE* head; // chained through the box field
    int count;
};
SrfBucket (*gSrfs)[kMaxDeg + 1][kMaxWidth + 1] = nullptr; // [mu][mv][w], made on first use
bool gSrfPoolOn = false;

// Holds the lock for the enclosing block, so an early return releases it too. Copying is barred
// because a copy would unlock a second time.
struct Locked {
    Locked() { ag_lock(); }
    ~Locked() { ag_unlock(); }
    Locked(const Locked&) = delete;
    Locked& operator=(const Locked&) = delete;
};

void clearBoxes() {
    ag_box_pool_clear();
}
void clearSplines() {
    ag_spline_pool_clear();
}
void clearSrfs() {
    ag_srf_pool_clear();
}

// Bucket key of a spline. A plain 4-D spline and a rational 3-D one both store 4 numbers per
// point, so they share a bucket and can replace each other.
int splineWidth(const AG_SPLINE* bs) {
    return bs->dim + (bs->rat != 0 ? 1 : 0);
}
int srfWidth(const AG_SURFACE* s) {
    return s->dim + ((s->ratu != 0 || s->ratv != 0) ? 1 : 0);
}

} // namespace

// A dimension outside 0..4, a pool that is off and an empty bucket all fall through to a new box.
AG_BOX* ag_box_pool_take(int n) {
    if (n >= 0 && n <= 4 && gBoxPoolOn && gBoxes[n].count > 0) {
        AG_BOX* b = gBoxes[n].items[--gBoxes[n].count];
        // A min above its max is a range no computed box can have, so bounds left by the previous
        // owner cannot pass for valid ones.
        b->min[0] = 1;
        b->max[0] = -1;
        return b;
    }
    return ag_box_new(n);
}

AG_BOX* ag_box_new_pooled(int n) {
    if (!ag_pools_enabled())
        return ag_box_new(n);
    Locked lock;
    return ag_box_pool_take(n);
}

// Takes over the box: once it is stored, *box is null and the bucket owns it.
void ag_box_pool_put(int n, AG_BOX** box) {
    if (box == nullptr || *box == nullptr)
        return;
    if (!gBoxPoolOn) {
        for (auto& b : gBoxes)
            b.count = 0;
        // Registered whenever the pool goes from off to on. ag_box_pool_clear turns it off again,
        // so the next release registers anew.
        ag_add_cleanup(clearBoxes);
        gBoxPoolOn = true;
    }
    AG_BOX* b = *box;
    // ag_box_pool_take writes to min and max without a test, so a box lacking either must not be
    // stored.
    if (n >= 0 && n <= 4 && gBoxes[n].count < kBoxCap && b->min != nullptr && b->max != nullptr) {
        gBoxes[n].items[gBoxes[n].count++] = b;
        *box = nullptr;
        return;
    }
    ag_box_free(box, n);
}

void ag_box_release(AG_BOX** box, int n) {
    if (box == nullptr || *box == nullptr)
        return;
    if (!ag_pools_enabled()) {
        ag_box_free(box, n);
        return;
    }
    Locked lock;
    ag_box_pool_put(n, box);
}

void ag_box_pool_clear() {
    Locked lock;
    if (!gBoxPoolOn)
        return;
    for (int n = 0; n <= 4; ++n) {
        for (int i = 0; i < gBoxes[n].count; ++i)
            ag_box_free(&gBoxes[n].items[i], n);
        gBoxes[n].count = 0;
    }
    gBoxPoolOn = false;
}

int ag_box_pool_count(int n) {
    return n >= 0 && n <= 4 && gBoxPoolOn ? gBoxes[n].count : 0;
}

// Makes a one-span spline on [0, 1] whose equal knots are one shared number: nodes before node0
// point at its knot, nodes after noden at that one's. A later write through the two end nodes
// therefore moves the whole knot vector.
AG_SPLINE* ag_spline_bezier_alloc(int dim, int ctype, int m, int rational, int withKnots) {
    AG_SPLINE* bs =
        ag_spline_alloc_knots(dim, nullptr, nullptr, ctype, m, 1, rational ? -1 : 0, 0, withKnots);
    if (bs == nullptr)
        return nullptr;
    if (bs->node0->t == nullptr) {
        if (ag_cnode_set_knot(bs->node0, 0.0) == nullptr ||
            ag_cnode_set_knot(bs->noden, 1.0) == nullptr) {
            ag_free(&bs);
            return nullptr;
        }
    } else {
        *bs->node0->t = 0.0;
        *bs->noden->t = 1.0;
    }
    for (AG_CNODE* nd = bs->node0->prev; nd != nullptr; nd = nd->prev) {
        // A knot of the node's own is freed before the pointer is redirected; one already shared
        // must stay, since node0 still uses it.
        if (nd->t != nullptr && nd->t != bs->node0->t)
            ag_dbl_free(&nd->t, 1);
        nd->t = bs->node0->t;
    }
    for (AG_CNODE* nd = bs->noden->next; nd != nullptr; nd = nd->next) {
        if (nd->t != nullptr && nd->t != bs->noden->t)
            ag_dbl_free(&nd->t, 1);
        nd->t = bs->noden->t;
    }
    bs->node = bs->node0;
    return bs;
}

AG_SPLINE* ag_spline_new_bezier(int m, int rational, int ctype, int dim) {
    const int width = dim + (rational ? 1 : 0);
    AG_SPLINE* bs = nullptr;
    if (ag_pools_enabled() && m >= 0 && m <= kMaxDeg && width >= 0 && width <= kMaxWidth) {
        // The lock ends with this block, before ag_box_new_pooled further down takes it for
        // itself.
        Locked lock;
        SplineBucket& b = gSplines[m][width];
        if (gSplinePoolOn && b.count > 0) {
            bs = b.head;
            b.head = bs->next;
            b.count--;
        }
    }
    if (bs != nullptr) {
        // The next field still held the bucket's chain; the spline leaves as a ring of one.
        bs->next = bs->prev = bs;
        bs->rat = rational ? AG_RAT_HOMOGENEOUS : 0;
        bs->dim = dim;
        bs->ctype = ctype;
        bs->form = 0;
        bs->box = ag_box_new_pooled(dim);
        bs->attr = nullptr;
    } else {
        // A new allocation needs degree 1 or more; degree 0 can only come out of a bucket.
        if (m < 1)
            return nullptr;
        bs = ag_spline_bezier_alloc(dim, ctype, m, rational, 0);
        if (bs == nullptr)
            return nullptr;
    }
    *bs->node0->t = 0.0;
    if (m > 0)
        *bs->noden->t = 1.0;
    bs->node = bs->node0;
    return bs;
}

AG_SPLINE* ag_spline_pool_take(int m, int w) {
    if (!ag_pools_enabled() || m < 0 || m > kMaxDeg || w < 0 || w > kMaxWidth)
        return nullptr;
    Locked lock;
    SplineBucket& b = gSplines[m][w];
    if (!gSplinePoolOn || b.count == 0)
        return nullptr;
    AG_SPLINE* bs = b.head;
    b.head = bs->next;
    b.count--;
    bs->next = bs->prev = nullptr;
    return bs;
}

void ag_spline_pool_put(AG_SPLINE** bsp) {
    if (bsp == nullptr || *bsp == nullptr)
        return;
    // Buckets are emptied before first use, and the flag is set only after the clean-up is
    // registered.
    if (!gSplinePoolOn) {
        for (auto& row : gSplines)
            for (auto& b : row)
                b = SplineBucket{nullptr, 0};
        ag_add_cleanup(clearSplines);
        gSplinePoolOn = true;
    }
    AG_SPLINE* bs = *bsp;
    const int width = splineWidth(bs);
    bs->next = bs->prev = nullptr;
    // Only whole one-span splines come back out as one-span splines.
    bool oneSpan =
        bs->n == 1 && bs->node0 != nullptr && bs->noden != nullptr && bs->node0->next == bs->noden;
    if (oneSpan && bs->m >= 0 && bs->m <= kMaxDeg && width >= 0 && width <= kMaxWidth &&
        gSplines[bs->m][width].count < kSplineCap) {
        ag_attr_free_all(&bs->attr);
        // The box must go while dim is still the true dimension, since that picks its bucket. A
        // rational 3-D spline gives back a box of dimension 3 and is then stored with dim 4 and
        // rat 0, which still makes a width of 4.
        ag_box_pool_put(bs->dim, &bs->box);
        bs->rat = 0;
        bs->ctype = 0;
        bs->form = 0;
        bs->dim = width;
        SplineBucket& b = gSplines[bs->m][width];
        bs->next = b.head;
        b.head = bs;
        b.count++;
        *bsp = nullptr;
        return;
    }
    ag_free(bsp);
}

// Returns null on every path, so a caller can assign the result to its own pointer.
AG_SPLINE* ag_spline_free(AG_SPLINE** bsp) {
    if (bsp == nullptr || *bsp == nullptr)
        return nullptr;
    if (ag_pools_enabled()) {
        Locked lock;
        ag_spline_pool_put(bsp);
        return nullptr;
    }
    (*bsp)->next = (*bsp)->prev = nullptr;
    ag_free(bsp);
    return nullptr;
}

void ag_spline_pool_clear() {
    Locked lock;
    if (!gSplinePoolOn)
        return;
    for (auto& row : gSplines)
        for (auto& b : row) {
            while (b.head != nullptr) {
                AG_SPLINE* bs = b.head;
                // The link has to be read before the spline is freed.
                b.head = bs->next;
                bs->next = bs->prev = nullptr;
                ag_box_free(&bs->box, bs->dim);
                ag_free(&bs);
            }
            b.count = 0;
        }
    gSplinePoolOn = false;
}

int ag_spline_pool_count(int m, int w) {
    if (!gSplinePoolOn || m < 0 || m > kMaxDeg || w < 0 || w > kMaxWidth)
        return 0;
    return gSplines[m][w].count;
}

AG_SURFACE* ag_srf_new_bezier(int mu, int mv, int ratu, int ratv, int dim) {
    const int width = dim + ((ratu != 0 || ratv != 0) ? 1 : 0);
    AG_SURFACE* s = nullptr;
    if (ag_pools_enabled() && gSrfs != nullptr && mu >= 0 && mu <= kMaxDeg && mv >= 0 &&
        mv <= kMaxDeg && width >= 0 && width <= kMaxWidth) {
        Locked lock;
        SrfBucket& b = gSrfs[mu][mv][width];
        if (gSrfPoolOn && b.count > 0) {
            s = b.head;
            // While a surface is pooled its box field holds the next surface, not a box. The field
            // must be given a real box before the surface is handed out, as happens below.
            b.head = reinterpret_cast<AG_SURFACE*>(s->box);
            b.count--;
        }
    }
    if (s != nullptr) {
        s->box = ag_box_new_pooled(dim);
        s->ratu = ratu;
        s->ratv = ratv;
        s->dim = dim;
        s->attr = nullptr;
    } else {
        if (ag_services.srf_patch_alloc == nullptr)
            return nullptr;
        s = ag_services.srf_patch_alloc(dim, 0, mu, mv, ratu, ratv);
        if (s == nullptr)
            return nullptr;
    }
    if (s->node0 != nullptr && s->node0->u != nullptr && s->node0->v != nullptr) {
        *s->node0->u = 0.0;
        *s->node0->v = 0.0;
    }
    if (s->noden != nullptr && s->noden->u != nullptr && s->noden->v != nullptr) {
        *s->noden->u = 1.0;
        *s->noden->v = 1.0;
    }
    return s;
}

void ag_srf_pool_put(AG_SURFACE** srf) {
    if (srf == nullptr || *srf == nullptr)
        return;
    if (!gSrfPoolOn) {
        if (gSrfs == nullptr) {
            gSrfs = static_cast<SrfBucket(*)[kMaxDeg + 1][kMaxWidth + 1]>(
                ag_alloc(sizeof(SrfBucket) * (kMaxDeg + 1) * (kMaxDeg + 1) * (kMaxWidth + 1)));
            // Without a table nothing can be stored, so this surface goes to the free service and
            // the pool stays off; the next release tries the allocation again.
            if (gSrfs == nullptr) {
                if (ag_services.srf_free_direct != nullptr)
                    ag_services.srf_free_direct(srf);
                return;
            }
        }
        for (int a = 0; a <= kMaxDeg; ++a)
            for (int b = 0; b <= kMaxDeg; ++b)
                for (int w = 0; w <= kMaxWidth; ++w)
                    gSrfs[a][b][w] = SrfBucket{nullptr, 0};
        ag_add_cleanup(clearSrfs);
        gSrfPoolOn = true;
    }
    AG_SURFACE* s = *srf;
    const int width = srfWidth(s);
    if (s->nu == 1 && s->nv == 1 && s->mu >= 0 && s->mu <= kMaxDeg && s->mv >= 0 &&
        s->mv <= kMaxDeg && width >= 0 && width <= kMaxWidth &&
        gSrfs[s->mu][s->mv][width].count < kSplineCap) {
        ag_attr_free_all(&s->attr);
        // The real box must leave first, because the field becomes the chain link a few steps
        // later.
        ag_box_pool_put(s->dim, &s->box);
        s->ratu = s->ratv = s->stype = s->formu = s->formv = s->poleu = s->polev = 0;
        s->dim = width;
        SrfBucket& b = gSrfs[s->mu][s->mv][width];
        s->box = reinterpret_cast<AG_BOX*>(b.head);
        b.head = s;
        b.count++;
        *srf = nullptr;
        return;
    }
    if (ag_services.srf_free_direct != nullptr)
        ag_services.srf_free_direct(srf);
}

void ag_srf_free(AG_SURFACE** srf) {
    if (srf == nullptr || *srf == nullptr)
        return;
    if (ag_pools_enabled()) {
        Locked lock;
        ag_srf_pool_put(srf);
        return;
    }
    if (ag_services.srf_free_direct != nullptr)
        ag_services.srf_free_direct(srf);
}

void ag_srf_pool_clear() {
    Locked lock;
    if (!gSrfPoolOn || gSrfs == nullptr)
        return;
    for (int a = 0; a <= kMaxDeg; ++a)
        for (int b = 0; b <= kMaxDeg; ++b)
            for (int w = 0; w <= kMaxWidth; ++w) {
                SrfBucket& bucket = gSrfs[a][b][w];
                while (bucket.head != nullptr) {
                    AG_SURFACE* s = bucket.head;
                    bucket.head = reinterpret_cast<AG_SURFACE*>(s->box);
                    // The field still points at another pooled surface, which the free service
                    // must not take for a box.
                    s->box = nullptr;
                    if (ag_services.srf_free_direct != nullptr)
                        ag_services.srf_free_direct(&s);
                }
                bucket.count = 0;
            }
    // The size has to match the one given to ag_alloc when the table was made.
    ag_dealloc(&gSrfs, sizeof(SrfBucket) * (kMaxDeg + 1) * (kMaxDeg + 1) * (kMaxWidth + 1));
    gSrfPoolOn = false;
}

int ag_srf_pool_count(int mu, int mv, int w) {
    if (!gSrfPoolOn || gSrfs == nullptr || mu < 0 || mu > kMaxDeg || mv < 0 || mv > kMaxDeg ||
        w < 0 || w > kMaxWidth)
        return 0;
    return gSrfs[mu][mv][w].count;
}
