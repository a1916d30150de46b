/*
 * Supplies the class record through which generic calls such as ag_check, ag_copy and ag_free act
 * on an assembly. Most operations gather the part ring with agtopo::ringMembers and pass the same
 * generic call on to each part. The box is worked out on demand by assemblyBox, while geometric
 * changes either move it along or mark it stale. Writing and reading must keep the same order:
 * part count, parts, box.
 */
#include "Components/Geometry/Objects/agAssembly.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"
#include "Components/Geometry/Objects/agTopologyPrivate.h"

#include <initializer_list>

namespace {

using agobj::CheckSink;

// Entry 0 gives the number of messages, so the later positions equal the codes passed to s.fail in
// assemblyChecks.
const char* const kAssemblyCheck[] = {
    "0: 3 (number of valid AG_ASSEMBLY ag_check() messages)",
    "1: The AG_ASSEMBLY object class record is corrupt.",
    "2: The AG_ASSEMBLY contains a bad part.",
    "3: The AG_ASSEMBLY has a bad bounding box.",
};
const char* const kAssemblyCompare[] = {
    "0: 3 (number of valid AG_ASSEMBLY ag_compare() messages)",
    "1: The AG_ASSEMBLYs have different numbers of parts",
    "2: The AG_ASSEMBLYs have different parts",
    "3: The AG_ASSEMBLYs have different bounding boxes.",
};
const char* const* const kAssemblyMessages[] = {kAssemblyCheck, kAssemblyCompare};

AG_ASSEMBLY* asAssembly(void* ob) {
    return static_cast<AG_ASSEMBLY*>(ob);
}

// Makes the box on first use and refreshes it when it is not valid. Null comes back only when no
// box could be allocated; a box that could not be filled may still be invalid, which is why
// box_get tests it again.
AG_BOX* assemblyBox(void* ob) {
    AG_ASSEMBLY* a = asAssembly(ob);
    if (a->box == nullptr && (a->box = ag_box_new(3)) == nullptr)
        return nullptr;
    if (!ag_box_valid(a->box))
        ag_assembly_set_box(a);
    return a->box;
}

// Serves both the plain check and the report. Where s.fail returns true the checks end at once,
// otherwise they go on to the next kind of fault.
int assemblyChecks(AG_ASSEMBLY* a, CheckSink& s) {
    if (!agobj::recordMatches(AG_ASSEMBLY_ID, AG_GOB_ID, "AG_ASSEMBLY", sizeof(AG_ASSEMBLY)) &&
        s.fail(1))
        return s.result();
    for (AG_PART* part : agtopo::ringMembers(a->part0))
        if (ag_check(part) != 0) {
            if (s.fail(2))
                return s.result();
            // One bad part settles message 2, so the remaining parts are not checked.
            break;
        }
    // This may allocate or refresh the box, so even a check can change the object.
    if (ag_box_check(assemblyBox(a), 3) != 0)
        s.fail(3);
    return s.result();
}

// Both callers pass a part they have just obtained from ag_copy or ag_read, so it has no other
// assembly to leave first.
void assemblyAdopt(AG_ASSEMBLY* a, AG_PART* part) {
    part->owner = a;
    agring::append(&a->part0, part);
}

void* assemblyCopy(void* ob) {
    AG_ASSEMBLY* src = asAssembly(ob);
    auto* copy = static_cast<AG_ASSEMBLY*>(ag_create(AG_ASSEMBLY_ID));
    if (copy == nullptr)
        return nullptr;
    if (src->box != nullptr) {
        // Going through assemblyBox refreshes a stale source box before it is copied. A source
        // without a box gives a copy without one.
        AG_BOX* box = assemblyBox(src);
        if (box == nullptr || (copy->box = ag_box_new(3)) == nullptr) {
            ag_free(&copy);
            return nullptr;
        }
        ag_box_copy(box, copy->box, 3);
    }
    for (AG_PART* part : agtopo::ringMembers(src->part0)) {
        auto* c = static_cast<AG_PART*>(ag_copy(part));
        if (c == nullptr) {
            // The parts adopted so far belong to the copy, so freeing it releases them too.
            ag_free(&copy);
            return nullptr;
        }
        assemblyAdopt(copy, c);
    }
    return copy;
}

int assemblyFree(void** obp) {
    AG_ASSEMBLY* a = asAssembly(*obp);
    // The parts have to be gathered before the loop starts, because each one loses its links
    // inside it.
    for (AG_PART* part : agtopo::ringMembers(a->part0)) {
        // With links and owner cleared, freeing a part cannot reach its neighbours or the
        // half-released assembly through them.
        part->next = part->prev = nullptr;
        part->owner = nullptr;
        ag_free(&part);
    }
    a->part0 = nullptr;
    ag_box_free(&a->box, 3);
    ag_dealloc(obp, sizeof(AG_ASSEMBLY));
    return 0;
}

// Kind 0 prints nothing, 1 prints the pointers, and higher values add the box and the parts. Parts
// get kind - 2, so 3 here means 1 for each part. A failing part turns the result to -1 but does
// not stop the rest.
int assemblyPrint(void* ob, int kind) {
    AG_ASSEMBLY* a = asAssembly(ob);
    if (kind == 0)
        return 0;
    ag_printf("assembly pointer: %s\n", agobj::PtrText(a).c_str());
    ag_printf("->part0           %s\n", agobj::PtrText(a->part0).c_str());
    ag_printf("->box             %s\n", agobj::PtrText(a->box).c_str());
    if (kind == 1)
        return 0;
    int result = 0;
    if (a->box != nullptr && ag_box_print(a->box, 3) != 0)
        result = -1;
    const auto parts = agtopo::ringMembers(a->part0);
    ag_printf("Assembly has %d parts.\n", static_cast<int>(parts.size()));
    for (AG_PART* part : parts)
        if (ag_print(part, kind - 2) != 0)
            result = -1;
    return result;
}

int assemblyWrite(void* ob, void* stream) {
    AG_ASSEMBLY* a = asAssembly(ob);
    bool broken = false;
    const auto parts = agtopo::ringMembers(a->part0, &broken);
    const int n = static_cast<int>(parts.size());
    // A broken ring is refused before anything is written, since the count would not describe a
    // whole assembly.
    if (broken || ag_fwrite_ints(&n, 1, stream) != 1)
        return -1;
    for (AG_PART* part : parts)
        if (ag_write(part, stream) != 0)
            return -1;
    return ag_box_write(a->box, 3, stream);
}

// Fills an assembly that already exists. A count of 0 is accepted. On failure the parts read so
// far stay in the ring and are left for whoever frees the assembly.
int assemblyRead(void* stream, void* ob) {
    AG_ASSEMBLY* a = asAssembly(ob);
    int n = 0;
    if (ag_fread_ints(&n, 1, stream) != 1 || n < 0)
        return -1;
    for (int i = 0; i < n; ++i) {
        void* part = ag_read(stream);
        // The class must be tested before the cast, as the stream may hold an object of another
        // kind; such an object is freed here because nothing else owns it.
        if (ag_class_id(part) != AG_PART_ID) {
            ag_free(&part);
            return -1;
        }
        assemblyAdopt(a, static_cast<AG_PART*>(part));
    }
    return ag_box_read_owned(stream, 3, &a->box);
}

// Applies op to each part even after one has failed, and returns -1 if any did. An empty assembly
// also gives -1, and so does a broken ring, though the parts that could be reached have been
// changed by then.
template <class Op> int assemblyForEach(AG_ASSEMBLY* a, Op op) {
    if (a->part0 == nullptr)
        return -1;
    bool broken = false;
    int result = 0;
    for (AG_PART* part : agtopo::ringMembers(a->part0, &broken))
        if (op(part) != 0)
            result = -1;
    return broken ? -1 : result;
}

// Built once by a lambda called on the spot. It has static lifetime because ag_assembly_register
// hands out its address.
AG_CLASS_RECORD gAssemblyRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_ASSEMBLY";
    r.size = static_cast<int>(sizeof(AG_ASSEMBLY));
    r.messages = kAssemblyMessages;
    r.check = [](void* ob) {
        CheckSink s(ob, false, 0);
        return assemblyChecks(asAssembly(ob), s);
    };
    r.check_report = [](void* ob, int level) {
        CheckSink s(ob, true, level);
        return assemblyChecks(asAssembly(ob), s);
    };
    // Parts are matched by position from part0, so the same parts in a different ring order can
    // compare as different.
    r.compare = [](void* a, void* b) {
        const auto pa = agtopo::ringMembers(asAssembly(a)->part0);
        const auto pb = agtopo::ringMembers(asAssembly(b)->part0);
        if (pa.size() != pb.size())
            return 1;
        for (size_t i = 0; i < pa.size(); ++i)
            if (ag_compare(pa[i], pb[i]) != 0)
                return 2;
        return 0;
    };
    r.copy = assemblyCopy;
    r.create = []() -> void* {
        auto* a = static_cast<AG_ASSEMBLY*>(ag_alloc(sizeof(AG_ASSEMBLY)));
        if (a != nullptr) {
            *a = AG_ASSEMBLY{};
            // The id must follow the reset above, which would otherwise wipe it.
            a->id = AG_ASSEMBLY_ID;
        }
        return a;
    };
    r.free = assemblyFree;
    r.print = assemblyPrint;
    r.read = assemblyRead;
    r.write = assemblyWrite;
    r.next = agobj::noObject;
    r.prev = agobj::noObject;
    r.owner = agobj::noObject;
    // Positive indexes follow next and negative ones prev, wrapping around a closed ring. With
    // three parts, 3 gives part0 again and -1 gives the last part.
    r.child = [](void* ob, int index) -> void* {
        AG_PART* p = asAssembly(ob)->part0;
        for (int i = 0; p != nullptr && i < index; ++i)
            p = p->next;
        for (int i = 0; p != nullptr && i > index; --i)
            p = p->prev;
        return p;
    };
    r.num_children = [](void* ob) {
        return static_cast<int>(agtopo::ringMembers(asAssembly(ob)->part0).size());
    };
    r.size_of = [](void* ob) {
        AG_ASSEMBLY* a = asAssembly(ob);
        size_t size = sizeof(AG_ASSEMBLY) + ag_box_mem_size(a->box, 3);
        for (AG_PART* part : agtopo::ringMembers(a->part0))
            size += ag_size(part);
        return size;
    };
    r.draw = [](void* ob) {
        return assemblyForEach(asAssembly(ob), [](AG_PART* p) { return ag_draw(p); });
    };
    r.box_of = assemblyBox;
    r.box_reset = [](void* ob) {
        agobj::markBoxStale(asAssembly(ob)->box);
        return 0;
    };
    r.box_get = [](void* ob, double* min, double* max) {
        AG_BOX* box = assemblyBox(ob);
        if (!ag_box_valid(box))
            return -1;
        agobj::copyCorners(box, min, max, 3);
        return 0;
    };
    r.box_set = [](void* ob, const double* min, const double* max) {
        AG_ASSEMBLY* a = asAssembly(ob);
        if (a->box == nullptr && (a->box = ag_box_new(3)) == nullptr)
            return -1;
        agobj::storeCorners(a->box, min, max, 3);
        return 0;
    };
    r.dim = [](void*) { return 3; };
    r.mirror = [](void* ob, const double* P, const double* N) {
        const int res =
            assemblyForEach(asAssembly(ob), [&](AG_PART* p) { return ag_mirror(p, P, N); });
        // A mirrored or transformed box need not line up with the axes any more, so it is marked
        // for rebuilding, even when some part failed.
        agobj::markBoxStale(asAssembly(ob)->box);
        return res;
    };
    r.transform = [](void* ob, double* const* rows) {
        const int res =
            assemblyForEach(asAssembly(ob), [&](AG_PART* p) { return ag_transform(p, rows); });
        agobj::markBoxStale(asAssembly(ob)->box);
        return res;
    };
    r.scale = [](void* ob, const double* P, double s) {
        AG_ASSEMBLY* a = asAssembly(ob);
        const int res = assemblyForEach(a, [&](AG_PART* p) { return ag_scale(p, P, s); });
        // Scaling and translation keep a box aligned with the axes, so a valid one is moved along
        // with the parts. An invalid one is left for assemblyBox to rebuild.
        if (ag_box_valid(a->box))
            ag_box_scale(a->box, P, s, 3);
        return res;
    };
    r.translate = [](void* ob, const double* V) {
        AG_ASSEMBLY* a = asAssembly(ob);
        const int res = assemblyForEach(a, [&](AG_PART* p) { return ag_translate(p, V); });
        if (ag_box_valid(a->box))
            ag_box_translate(a->box, V, 3);
        return res;
    };
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_assembly_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_ASSEMBLY_ID, AG_GOB_ID, &gAssemblyRecord);
}
