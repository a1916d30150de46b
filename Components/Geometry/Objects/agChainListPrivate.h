/*
 * Supplies the generic class operations for a list object by walking its chain and handing the
 * work to the elements through the ag_ calls, so that a list can be copied, stored, moved or
 * measured like a single object. Most walks go by the count n and also stop at a null link, which
 * keeps a damaged chain from being followed past its end. Copying and reading build the chain
 * through appendAfter, with the caller holding the last link between calls. record() gathers the
 * operations in a class record, whose two check entries differ just in the sink they give to
 * checks().
 */
#pragma once

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"

#include <vector>

// The class record of a counted, null-terminated chain of links that each
// own one object (the curve list and the surface list). Traits give the
// list and link types, the class's identity and messages, the list's two
// link fields, how a link is made and freed, and the few places where the
// two lists differ. Not for use outside this directory.

namespace agobj {

template <class Traits> struct ChainList {
    using List = typename Traits::List;
    using Link = typename Traits::Link;

    static List* as(void* ob) { return static_cast<List*>(ob); }

    // The sink decides after most faults whether the check goes on, so one pass can meet several
    // of them. A negative count or a missing link ends the check whatever the sink says, because
    // the later steps would walk by that count or dereference that pointer.
    static int checks(List* list, CheckSink& s) {
        if (!recordMatches(Traits::kId, AG_GOB_ID, Traits::kName, sizeof(List)) && s.fail(1))
            return s.result();
        if (list->n < 0) {
            s.fail(2);
            return s.result();
        }
        if (list->n == 0) {
            if (Traits::first(list) != nullptr && s.fail(3))
                return s.result();
            if (Traits::cursor(list) != nullptr)
                s.fail(4);
            return s.result();
        }
        if (Traits::first(list) == nullptr) {
            s.fail(5);
            return s.result();
        }
        if (Traits::first(list)->prev != nullptr && s.fail(7))
            return s.result();
        bool cursorSeen = false;
        Link* link = Traits::first(list);
        // With n = 3 and two links, the third pass finds link null and fails with 5. With n = 2
        // and three links, the second pass still sees a next pointer and fails with 8.
        for (int i = 1; i <= list->n; ++i) {
            if (link == nullptr) {
                s.fail(5);
                return s.result();
            }
            cursorSeen = cursorSeen || link == Traits::cursor(list);
            if (ag_check(link->ob) != 0 && s.fail(6))
                return s.result();
            if (i == list->n && link->next != nullptr && s.fail(8))
                return s.result();
            link = link->next;
        }
        // The cursor may be null; otherwise it has to be one of the n links just walked.
        if (Traits::cursor(list) != nullptr && !cursorSeen)
            s.fail(9);
        return s.result();
    }

    // Elements are compared pairwise from the first link, so the same objects in another order
    // count as different. A result of 2 means unequal elements, 3 that the chain of a ends before
    // its count and 4 that the chain of b does; when both end together the result is 3.
    static int compare(void* a, void* b) {
        List* A = as(a);
        List* B = as(b);
        if (A->n != B->n)
            return 1;
        Link* la = Traits::first(A);
        Link* lb = Traits::first(B);
        for (int i = 0; i < A->n; ++i) {
            if (la == nullptr)
                return 3;
            if (lb == nullptr)
                return 4;
            if (ag_compare(la->ob, lb->ob) != 0)
                return 2;
            la = la->next;
            lb = lb->next;
        }
        return 0;
    }

    static void* create() {
        auto* list = static_cast<List*>(ag_alloc(sizeof(List)));
        if (list == nullptr)
            return nullptr;
        *list = List{};
        list->id = Traits::kId;
        return list;
    }

    // Follows the next pointers rather than n, so links beyond a wrong count are released too.
    static int free(void** obp) {
        List* list = as(*obp);
        Link* link = Traits::first(list);
        // A chain closed into a loop is opened at its first link.
        if (link != nullptr && link->prev != nullptr)
            link->prev->next = nullptr;
        while (link != nullptr) {
            // Read before freeLink, since the link must not be touched afterwards.
            Link* next = link->next;
            Traits::freeLink(&link);
            link = next;
        }
        ag_dealloc(obp, sizeof(List));
        return 0;
    }

    // Appends after a known last link: the chain is walked once, not once
    // per element.
    static Link* appendAfter(List* list, Link* last, void* ob) {
        // The caller passes the current last link, or null for an empty list. last->next is not
        // set here, so newLink has to hook the new link behind last. When null is returned, ob is
        // still the caller's to free.
        Link* link = Traits::newLink(nullptr, last, ob);
        if (link == nullptr)
            return nullptr;
        if (Traits::first(list) == nullptr) {
            Traits::first(list) = link;
            if (Traits::kCursorOnFirstAppend)
                Traits::cursor(list) = link;
        }
        ++list->n;
        return link;
    }

    // Copies the elements themselves through ag_copy, not just their pointers. The copy's n grows
    // with the links appended, so a source chain shorter than its count gives a copy whose count
    // matches its links. The source's cursor position is not carried over.
    static void* copy(void* ob) {
        List* src = as(ob);
        auto* dst = static_cast<List*>(ag_create(Traits::kId));
        if (dst == nullptr)
            return nullptr;
        Link* last = nullptr;
        Link* link = Traits::first(src);
        for (int i = 0; i < src->n && link != nullptr; ++i, link = link->next) {
            void* dup = ag_copy(link->ob);
            Link* added = dup != nullptr ? appendAfter(dst, last, dup) : nullptr;
            if (added == nullptr) {
                // When the append fails no link owns dup yet, so freeing dst would not release it.
                // The partly built list goes too: the caller gets a finished copy or null.
                ag_free(&dup);
                ag_free(&dst);
                return nullptr;
            }
            last = added;
        }
        return dst;
    }

    // Kind 0 prints nothing and 1 the header alone. From 2 on the elements follow at a kind two
    // lower, so 3 prints the header and then the elements at kind 1. A failing element does not
    // stop the others but makes the result -1.
    static int print(void* ob, int kind) {
        List* list = as(ob);
        if (kind == 0)
            return 0;
        Traits::printHeader(list);
        if (kind == 1)
            return 0;
        int result = 0;
        Link* link = Traits::first(list);
        for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next)
            if (ag_print(link->ob, kind - 2) != 0)
                result = -1;
        return result;
    }

    // The stream holds no count: a 1 precedes an element and a 0 ends the list, so elements A and
    // B appear as 1 A 1 B 0. On failure the elements read so far stay in the list and are freed
    // with it.
    static int read(void* stream, void* ob) {
        List* list = as(ob);
        Link* last = nullptr;
        for (;;) {
            int marker = 0;
            if (ag_fread_ints(&marker, 1, stream) != 1)
                return -1;
            if (marker == 0)
                return 0;
            if (marker != 1)
                return -1;
            void* element = ag_read(stream);
            if (element == nullptr) {
                // Going on takes the next integer as a marker, so it depends on the failed read
                // having left the stream just behind the element.
                if (Traits::kSkipUnreadable)
                    continue;
                return -1;
            }
            Link* added = appendAfter(list, last, element);
            if (added == nullptr) {
                ag_free(&element);
                return -1;
            }
            last = added;
        }
    }

    static int write(void* ob, void* stream) {
        List* list = as(ob);
        const int one = 1;
        const int zero = 0;
        Link* link = Traits::first(list);
        for (int i = 0; i < list->n; ++i, link = link->next) {
            if (link == nullptr)
                return -1;
            if (ag_fwrite_ints(&one, 1, stream) != 1 || ag_write(link->ob, stream) != 0)
                return -1;
        }
        return ag_fwrite_ints(&zero, 1, stream) == 1 ? 0 : -1;
    }

    static void* child(void* ob, int index) {
        List* list = as(ob);
        const int k = wrapIndex(index, list->n);
        Link* link = Traits::first(list);
        for (int i = 0; i < k && link != nullptr; ++i)
            link = link->next;
        // A negative k skips the walk above and would otherwise yield the first element, so it is
        // refused here.
        return k >= 0 && link != nullptr ? link->ob : nullptr;
    }

    // Each element's size and one pointer per link.
    static size_t size(void* ob) {
        List* list = as(ob);
        size_t total = sizeof(List);
        Link* link = Traits::first(list);
        for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next)
            total += ag_size(link->ob) + sizeof(void*);
        return total;
    }

    // Carries on after a failing element: -1 means that at least one failed while the others were
    // still treated, and nothing is undone.
    template <class Op> static int forEach(List* list, Op op) {
        int result = 0;
        Link* link = Traits::first(list);
        for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next)
            if (op(link->ob) != 0)
                result = -1;
        return result;
    }

    // Elements of 2 and 3 coordinates give 3; an empty list gives 0.
    static int dim(void* ob) {
        int d = 0;
        forEach(as(ob), [&](void* e) {
            const int de = ag_dim(e);
            d = de > d ? de : d;
            return 0;
        });
        return d;
    }

    // The union of the elements' boxes; a coordinate that an earlier
    // element lacks comes from the first element that has it. The work
    // arrays take the largest dimension of the list, whatever it is.
    static int boxGet(void* ob, double* min, double* max) {
        List* list = as(ob);
        // A min[0] above max[0] marks an empty box. It is set first, so that is what the caller
        // finds after a -1 below.
        if (min != nullptr)
            min[0] = 1.0;
        if (max != nullptr)
            max[0] = -1.0;
        const int D = dim(list);
        if (D < 1)
            return -1;
        std::vector<double> lo(static_cast<size_t>(D)), hi(static_cast<size_t>(D));
        std::vector<double> bmin(static_cast<size_t>(D)), bmax(static_cast<size_t>(D));
        int have = 0;
        Link* link = Traits::first(list);
        for (int i = 0; i < list->n && link != nullptr; ++i, link = link->next) {
            const int d = ag_dim(link->ob);
            // An element without a dimension or a box is passed over and does not fail the union.
            if (d < 1 || ag_box_get(link->ob, bmin.data(), bmax.data()) != 0)
                continue;
            // have is the number of coordinates filled so far. After a 2-D element it is 2, so a
            // following 3-D element with z from 5 to 6 is compared in x and y, while its z is
            // taken as it is and not against the initial zeros of lo and hi.
            for (int k = 0; k < d; ++k) {
                const auto u = static_cast<size_t>(k);
                if (k >= have || bmin[u] < lo[u])
                    lo[u] = bmin[u];
                if (k >= have || bmax[u] > hi[u])
                    hi[u] = bmax[u];
            }
            have = d > have ? d : have;
        }
        if (have == 0)
            return -1;
        // Writes have values to each array, so the caller needs room for as many as dim() reports.
        for (int k = 0; k < have; ++k) {
            if (min != nullptr)
                min[k] = lo[static_cast<size_t>(k)];
            if (max != nullptr)
                max[k] = hi[static_cast<size_t>(k)];
        }
        return 0;
    }

    // Lambdas without captures convert to the plain function pointers that a record holds. The
    // inner ones capture the arguments by reference, which works because forEach has finished with
    // them before the outer call returns.
    static AG_CLASS_RECORD record() {
        AG_CLASS_RECORD r{};
        r.parent = AG_GOB_ID;
        r.name = Traits::kName;
        r.reserved = 0;
        r.size = static_cast<int>(sizeof(List));
        r.messages = Traits::kMessages;
        r.check = [](void* ob) {
            CheckSink s(ob, false, 0);
            return checks(as(ob), s);
        };
        r.check_report = [](void* ob, int level) {
            CheckSink s(ob, true, level);
            return checks(as(ob), s);
        };
        r.compare = compare;
        r.copy = copy;
        r.create = create;
        r.free = free;
        r.print = print;
        r.read = read;
        r.write = write;
        r.next = noObject;
        r.prev = noObject;
        r.owner = noObject;
        r.child = child;
        r.num_children = [](void* ob) { return as(ob)->n; };
        r.size_of = size;
        r.draw = [](void* ob) { return forEach(as(ob), [](void* e) { return ag_draw(e); }); };
        r.box_of = noBox;
        r.box_reset = failOp;
        r.box_get = boxGet;
        r.box_set = boxSetFails;
        r.dim = dim;
        r.mirror = [](void* ob, const double* P, const double* N) {
            return forEach(as(ob), [&](void* e) { return ag_mirror(e, P, N); });
        };
        r.scale = [](void* ob, const double* P, double s) {
            return forEach(as(ob), [&](void* e) { return ag_scale(e, P, s); });
        };
        r.transform = [](void* ob, double* const* rows) {
            return forEach(as(ob), [&](void* e) { return ag_transform(e, rows); });
        };
        r.translate = [](void* ob, const double* V) {
            return forEach(as(ob), [&](void* e) { return ag_translate(e, V); });
        };
        return r;
    }
};

} // namespace agobj
