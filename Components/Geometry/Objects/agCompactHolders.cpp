/*
 * Lets compact splines and surfaces be used through the generic object calls by keeping one behind
 * a small holder object. HolderClass has the operations common to both kinds and asks SplineKind
 * or SurfaceKind for the ids, the held pointer and the conversions; the two record initialisers
 * then add domain and evaluation for one or two parameters. Evaluation, domain and box come
 * straight from the compact object, whereas drawing, point projection and the stream format pass
 * through a temporary node form. A holder owns its compact object and its box, and either may be
 * null.
 */
#include "Components/Geometry/Objects/agCompactHolders.h"

#include "Components/Geometry/Kernel/agBox.h"
#include "Components/Geometry/Kernel/agClass.h"
#include "Components/Geometry/Kernel/agCompactSpline.h"
#include "Components/Geometry/Kernel/agCompactSurface.h"
#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agStream.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <cstdio>
#include <vector>

namespace {

// What differs between the two holders.
struct SplineKind {
    using Holder = AG_COMPACT_SPLINE;
    using Compact = ktAG::agCompactSpline;
    static constexpr int kId = AG_COMPACT_SPLINE_ID;
    static constexpr int kParent = AG_POB1_ID;
    static constexpr int kNodeId = AG_SPLINE_ID;
    static constexpr const char* kName = "AG_COMPACT_SPLINE";
    static Compact*& held(Holder* h) { return h->spline; }
    static void* nodeForm(const Compact* c) { return c->makeSpline(); }
    static Compact* fromNodeForm(void* ob) {
        return new Compact(static_cast<const AG_SPLINE*>(ob));
    }
    // Counts 8 bytes for a knot or a value. With span 2, degree 3 and dimh 3 there are 2 + 6 - 1 =
    // 7 knots and (2 + 3) * 3 = 15 values, so 176 bytes come on top of the object itself.
    static size_t storage(const Compact* c) {
        const size_t knots = static_cast<size_t>(c->span) + 2 * static_cast<size_t>(c->degree) - 1;
        const size_t values = (static_cast<size_t>(c->span) + static_cast<size_t>(c->degree)) *
                              static_cast<size_t>(c->dimh);
        return sizeof(Compact) + 8 * (knots + values);
    }
};

struct SurfaceKind {
    using Holder = AG_COMPACT_SURFACE;
    using Compact = ktAG::agCompactSurface;
    static constexpr int kId = AG_COMPACT_SURFACE_ID;
    static constexpr int kParent = AG_POB2_ID;
    static constexpr int kNodeId = AG_SURFACE_ID;
    static constexpr const char* kName = "AG_COMPACT_SURFACE";
    static Compact*& held(Holder* h) { return h->surface; }
    static void* nodeForm(Compact* c) { return c->makeSurface(); }
    static Compact* fromNodeForm(void* ob) {
        return new Compact(static_cast<const AG_SURFACE*>(ob));
    }
    // The knots of the two directions add up, while the values form a grid. With nu 1, mu 3, nv 2,
    // mv 3 and dimh 4 that is 6 + 7 = 13 knots and 4 * 5 * 4 = 80 values, or 744 bytes besides the
    // object.
    static size_t storage(const Compact* c) {
        const size_t nu = static_cast<size_t>(c->nu), nv = static_cast<size_t>(c->nv);
        const size_t mu = static_cast<size_t>(c->mu), mv = static_cast<size_t>(c->mv);
        const size_t knots = (nu + 2 * mu - 1) + (nv + 2 * mv - 1);
        const size_t values = (nu + mu) * (nv + mv) * static_cast<size_t>(c->dimh);
        return sizeof(Compact) + 8 * (knots + values);
    }
};

template <class K> struct HolderClass {
    using Holder = typename K::Holder;
    using Compact = typename K::Compact;

    static Holder* of(void* ob) { return static_cast<Holder*>(ob); }
    // Casts without looking at the class id, so ob has to be a holder of this kind already.
    static Compact* compact(void* ob) { return K::held(of(ob)); }
    // A dimension of 0 stands for nothing held or an empty compact object; box() relies on this to
    // give up before it touches the pointer.
    static int dim(void* ob) {
        Compact* c = compact(ob);
        return c != nullptr && !c->isEmpty() ? c->dim : 0;
    }

    // The node form lives for one operation.
    template <class F> static int withNodeForm(void* ob, int empty, F f) {
        // With nothing to work on the result is the caller's own value for empty, and -1 when the
        // node form cannot be made. The node is freed as soon as f returns, so f must not keep a
        // pointer into it.
        Compact* c = compact(ob);
        if (c == nullptr || c->isEmpty())
            return empty;
        void* node = K::nodeForm(c);
        if (node == nullptr)
            return -1;
        const int r = f(node);
        ag_free(&node);
        return r;
    }

    static int check(void*) { return 0; }
    static int checkReport(void*, int) { return 0; }
    // Gives -5 even for a holder compared with itself, so a non-zero result here does not mean
    // that a difference was found.
    static int compare(void*, void*) { return -5; }
    static void* create() {
        auto* h = static_cast<Holder*>(ag_alloc(sizeof(Holder)));
        if (h == nullptr)
            return nullptr;
        *h = Holder{};
        h->id = K::kId;
        return h;
    }
    // Duplicates the compact object through its copy constructor, so the two holders share
    // nothing. A holder with no compact object gives null. The box is left out, as box() makes one
    // when asked.
    static void* copy(void* ob) {
        Compact* c = compact(ob);
        if (c == nullptr)
            return nullptr;
        Holder* h = of(ag_create(K::kId));
        if (h != nullptr)
            K::held(h) = new Compact(*c);
        return h;
    }
    static int free(void** obp) {
        Holder* h = of(*obp);
        // The box goes first because its dimension is read from the compact object, which the next
        // line deletes.
        ag_box_free(&h->box, dim(h));
        delete K::held(h);
        K::held(h) = nullptr;
        ag_dealloc(obp, sizeof(Holder));
        return 0;
    }
    static int print(void* ob, int) {
        if (Compact* c = compact(ob))
            c->print(stdout);
        return 0;
    }
    // Writes a flag and, when it is 1, the node form behind it. A missing and an empty compact
    // object both become a lone 0, so reading either back gives a holder with a null pointer.
    static int write(void* ob, void* stream) {
        Compact* c = compact(ob);
        const int present = c != nullptr && !c->isEmpty() ? 1 : 0;
        if (ag_fwrite_ints(&present, 1, stream) != 1)
            return -1;
        if (present == 0)
            return 0;
        void* node = K::nodeForm(c);
        // The flag 1 is already in the stream at this point, so when the node form cannot be made
        // the call has to report failure: a reader would expect an object next.
        const int r = node != nullptr ? ag_write(node, stream) : -1;
        ag_free(&node);
        return r;
    }
    // Expects a freshly created holder: the held pointer is replaced at the end without deleting
    // what was there. On failure the holder is left as it was.
    static int read(void* stream, void* ob) {
        int present = 0;
        if (ag_fread_ints(&present, 1, stream) != 1)
            return -1;
        if (present == 0)
            return 0;
        void* node = ag_read(stream);
        // Only the node form of the held kind makes a compact object, and
        // one it cannot represent is refused rather than held empty.
        if (ag_class_id(node) != K::kNodeId) {
            ag_free(&node);
            return -1;
        }
        Compact* c = K::fromNodeForm(node);
        // The node is gone before the compact object is first used, so the constructor must have
        // taken its own copy of the data.
        ag_free(&node);
        if (c->isEmpty()) {
            delete c;
            return -1;
        }
        K::held(of(ob)) = c;
        return 0;
    }
    static size_t size(void* ob) {
        Holder* h = of(ob);
        Compact* c = compact(ob);
        if (c == nullptr)
            return sizeof(Holder);
        return sizeof(Holder) + K::storage(c) + ag_box_mem_size(h->box, dim(ob));
    }
    // The kept box takes the compact object's dimension (a compact surface
    // may have four coordinates).
    static AG_BOX* box(void* ob) {
        // The corners are fetched from the compact object at each call and just the storage is
        // kept, so a change made through the compact object's own interface shows up here without
        // a reset of the holder.
        Holder* h = of(ob);
        const int d = dim(ob);
        if (d < 1)
            return nullptr;
        if (h->box == nullptr && (h->box = ag_box_new(d)) == nullptr)
            return nullptr;
        std::vector<double> lo(static_cast<size_t>(d)), hi(static_cast<size_t>(d));
        compact(ob)->getBox(lo.data(), hi.data());
        agobj::storeCorners(h->box, lo.data(), hi.data(), d);
        return h->box;
    }
    // Clears the compact object's cache alone; the holder's box needs no mark, since box() refills
    // it before handing it out.
    static int boxReset(void* ob) {
        if (Compact* c = compact(ob))
            c->resetCache();
        return 0;
    }
    static int boxGet(void* ob, double* min, double* max) {
        AG_BOX* b = box(ob);
        if (b == nullptr)
            return -1;
        agobj::copyCorners(b, min, max, dim(ob));
        return 0;
    }
    // Reports success but stores nothing. A box set from outside would be overwritten by the next
    // call of box() anyway.
    static int boxSet(void*, const double*, const double*) { return 0; }
    static int mirror(void*, const double*, const double*) { return -1; }
    static int scale(void*, const double*, double) { return -1; }
    static int transform(void*, double* const*) { return -1; }
    static int translate(void*, const double*) { return -1; }
    // With nothing held the result is 0 and out stays untouched. Otherwise the node form is built
    // and freed for this one call, which counts when many points are projected; pointOn and draw
    // work the same way.
    static int paramOfPoint(void* ob, const double* P, double* out) {
        return withNodeForm(ob, 0, [&](void* node) { return ag_param_of_point(node, P, out); });
    }
    static int pointOn(void* ob, const double* P, double tol, double* out) {
        return withNodeForm(ob, 0, [&](void* node) { return ag_point_on(node, P, tol, out); });
    }
    static int draw(void* ob) {
        return withNodeForm(ob, 0, [](void* node) { return ag_draw(node); });
    }

    // Entries not assigned here keep their value-initialised state until the record initialisers
    // below fill in those that depend on the number of parameters.
    static AG_CLASS_RECORD record() {
        AG_CLASS_RECORD r{};
        r.parent = K::kParent;
        r.name = K::kName;
        r.size = static_cast<int>(sizeof(Holder));
        r.messages = nullptr;
        r.check = check;
        r.check_report = checkReport;
        r.compare = compare;
        r.copy = copy;
        r.create = create;
        r.free = free;
        r.print = print;
        r.read = read;
        r.write = write;
        r.next = agobj::noObject;
        r.prev = agobj::noObject;
        r.owner = agobj::noObject;
        r.child = agobj::noChild;
        r.num_children = agobj::noChildren;
        r.size_of = size;
        r.draw = draw;
        r.box_of = box;
        r.box_reset = boxReset;
        r.box_get = boxGet;
        r.box_set = boxSet;
        r.dim = dim;
        r.mirror = mirror;
        r.scale = scale;
        r.transform = transform;
        r.translate = translate;
        r.param_of_point = paramOfPoint;
        r.point_on = pointOn;
        return r;
    }
};

using SplineHolder = HolderClass<SplineKind>;
using SurfaceHolder = HolderClass<SurfaceKind>;

// The lambda runs once during static initialisation, so registration has to come later, or the
// table would be given a record that is not filled yet.
AG_CLASS_RECORD gCompactSplineRecord = [] {
    AG_CLASS_RECORD r = SplineHolder::record();
    r.num_params = 1;
    r.domain = [](void* ob, double* out) {
        // With nothing held the domain is 0 to 0 and the call still succeeds.
        out[0] = out[1] = 0.0;
        if (ktAG::agCompactSpline* c = SplineHolder::compact(ob); c != nullptr && !c->isEmpty())
            c->getDomain(&out[0], &out[1]);
        return 0;
    };
    r.param_classify = [](void*, double) { return 0; };
    // A side of 0 is treated like a positive one. With nothing held the result is also 0, and out
    // is left as the caller passed it.
    r.eval = [](double t, void* ob, int side, int k, double** out) {
        if (ktAG::agCompactSpline* c = SplineHolder::compact(ob); c != nullptr && !c->isEmpty())
            c->evaluate(t, side >= 0 ? 1 : 0, out, k);
        return 0;
    };
    // Reports no spans and hands out no knots, so code that walks an object span by span finds
    // nothing to do on a holder.
    r.num_spans = [](void*) { return 0; };
    r.knots = [](void*, double*) { return 0; };
    r.split = [](void*, double) -> void* { return nullptr; };
    return r;
}();

AG_CLASS_RECORD gCompactSurfaceRecord = [] {
    AG_CLASS_RECORD r = SurfaceHolder::record();
    r.num_params = 2;
    // The two directions interleave: u fills entries 0 and 2, v entries 1 and 3. A surface with u
    // from 0 to 1 and v from 2 to 5 gives 0, 2, 1, 5.
    r.domain = [](void* ob, double* out) {
        out[0] = out[1] = out[2] = out[3] = 0.0;
        if (ktAG::agCompactSurface* c = SurfaceHolder::compact(ob); c != nullptr && !c->isEmpty()) {
            c->getDomainU(&out[0], &out[2]);
            c->getDomainV(&out[1], &out[3]);
        }
        return 0;
    };
    r.param_classify2 = [](void*, double, double) { return 0; };
    r.eval2 = [](double u, double v, void* ob, int quadrant, int k, double** out) {
        ktAG::agCompactSurface* c = SurfaceHolder::compact(ob);
        // A quadrant outside 1 to 4 is treated like an empty holder: the result is 0 and nothing
        // is written to out.
        if (c == nullptr || c->isEmpty() || quadrant < 1 || quadrant > 4)
            return 0;
        // Quadrants 1 to 4: +u +v, -u +v, -u -v, +u -v.
        const int uSide = quadrant == 1 || quadrant == 4 ? 1 : 0;
        // Quadrant 2 gives uSide 0 and vSide 1, quadrant 4 the reverse.
        const int vSide = quadrant == 1 || quadrant == 2 ? 1 : 0;
        c->evaluate(u, v, uSide, vSide, out, k);
        return 0;
    };
    r.num_spans2 = [](void*, int*, int*) { return 0; };
    r.knots2 = [](void*, double*, double*) { return 0; };
    r.iso_curve = [](void*, double, int) -> void* { return nullptr; };
    return r;
}();

} // namespace

// Hands over the address of a record with static storage, which therefore stays in place while the
// program runs.
AG_CLASS_RECORD** ag_compact_spline_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_COMPACT_SPLINE_ID, AG_POB1_ID, &gCompactSplineRecord);
}

AG_CLASS_RECORD** ag_compact_surface_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_COMPACT_SURFACE_ID, AG_POB2_ID,
                                    &gCompactSurfaceRecord);
}

AG_COMPACT_SPLINE* ag_compact_spline_cast(void* ob) {
    return ag_class_id(ob) == AG_COMPACT_SPLINE_ID ? static_cast<AG_COMPACT_SPLINE*>(ob) : nullptr;
}

AG_COMPACT_SURFACE* ag_compact_surface_cast(void* ob) {
    return ag_class_id(ob) == AG_COMPACT_SURFACE_ID ? static_cast<AG_COMPACT_SURFACE*>(ob)
                                                    : nullptr;
}

// Null means either another class or a holder with nothing in it. The pointer stays the holder's
// property and is dead once the holder is freed.
ktAG::agCompactSpline* ag_compact_spline_of(void* ob) {
    AG_COMPACT_SPLINE* h = ag_compact_spline_cast(ob);
    return h != nullptr ? h->spline : nullptr;
}

ktAG::agCompactSurface* ag_compact_surface_of(void* ob) {
    AG_COMPACT_SURFACE* h = ag_compact_surface_cast(ob);
    return h != nullptr ? h->surface : nullptr;
}
