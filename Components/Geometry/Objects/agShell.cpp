/*
 * Implements the operations of a shell, a ring of faces starting at face0 that the shell owns and
 * frees. Geometric operations are passed on to each face, after which the shell's own box is
 * either moved along or marked stale and rebuilt from the faces on the next request. Edges of the
 * faces are paired through their twin pointers, and the outer flag has to agree with whether some
 * are unpaired. Writing turns the twins into positions in a list of all edges, so reading must
 * rebuild the faces in the same order before it can link them.
 */
#include "Components/Geometry/Objects/agShell.h"

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agTopology.h"
#include "Components/Geometry/Objects/agObjectsPrivate.h"
#include "Components/Geometry/Objects/agTopologyPrivate.h"

#include <initializer_list>

namespace {

using agobj::CheckSink;

const char* const kShellCheck[] = {
    "0: 17 (number of valid AG_SHELL ag_check() messages)",
    "1: The AG_SHELL object class record is corrupt.",
    "2: The shell has a bad face.",
    "3: The shell has a face with a NULL ->prev.",
    "4: The shell has a face with a NULL ->next.",
    "5: The shell has a face with face->prev->next != face.",
    "6: The shell has a face with face->next->prev != face.",
    "7: The shell has a face with face->owner != shell.",
    "8: The shell's ->outer flag is < -1.",
    "9: The shell's ->outer flag is > 1",
    "10: The ->outer flag is > 0 and there are unpaired tedges.",
    "11: The ->outer flag is < 0 and there are unpaired tedges.",
    "12: The ->outer flag is 0 but there are no unpaired tedges.",
    "13: The shell's bounding box may be incorrectly set.",
    "14: The shell's faces have inconsistant normals.",
    "15: The shell has a face with a bad boundary.",
    "16: The shell has a boundary with a bad tedge.",
    "17: The shell has a bad face, but the problem is subtle.",
};
const char* const kShellCompare[] = {
    "0: 4 (number of valid AG_SHELL ag_compare() messages)",
    "1: Shells have different ->outer flags",
    "2: Shells have different numbers of faces",
    "3: Shells have different faces",
    "4: Shells have different bounding boxes",
};
const char* const* const kShellMessages[] = {kShellCheck, kShellCompare};

AG_SHELL* asShell(void* ob) {
    return static_cast<AG_SHELL*>(ob);
}

// The cause of a bad face, from its boundaries and their edges.
int shellFaceCause(AG_FACE* face, int faceResult) {
    // Only the face result 2 leads to a search through the boundaries; any other result is
    // reported as a plain bad face.
    if (faceResult != 2)
        return 2;
    for (AG_BOUNDARY* b : agtopo::ringMembers(face->ob)) {
        const int br = ag_check(b);
        if (br == 0)
            continue;
        // Likewise only the boundary result 2 leads on to the edges. If all edges of such a
        // boundary pass, the search moves to the next boundary, and 17 is returned when none gives
        // a cause.
        if (br != 2)
            return 15;
        for (AG_TEDGE* te : agtopo::ringMembers(b->te0)) {
            const int tr = ag_check(te);
            if (tr == 9)
                return 14;
            if (tr != 0)
                return 16;
        }
    }
    return 17;
}

// The shell's outer flag is 1, -1 or 0. The shell classification of the
// topology algorithms may leave 2 when it cannot decide (and flipping a
// shell negates it): such a shell fails here with 9 until it is decided.
int shellChecks(AG_SHELL* shell, CheckSink& s) {
    if (!agobj::recordMatches(AG_SHELL_ID, AG_GOB_ID, "AG_SHELL", sizeof(AG_SHELL)) && s.fail(1))
        return s.result();
    bool unpaired = false;
    for (AG_FACE* face : agtopo::ringMembers(shell->face0)) {
        // The ring links and the owner are tested only for a face that passes its own check, so a
        // bad face yields one message, the cause found for it.
        if (const int fr = ag_check(face); fr != 0) {
            if (s.fail(shellFaceCause(face, fr)))
                return s.result();
        } else {
            // Each row pairs a fault with its message number. The null tests inside rows 5 and 6
            // keep a missing link from being followed, as all rows are evaluated before the first
            // is reported. A single face linked to itself passes.
            const int tests[][2] = {{face->prev == nullptr, 3},
                                    {face->next == nullptr, 4},
                                    {face->prev != nullptr && face->prev->next != face, 5},
                                    {face->next != nullptr && face->next->prev != face, 6},
                                    {face->owner != shell, 7}};
            for (const auto& t : tests)
                if (t[0] != 0 && s.fail(t[1]))
                    return s.result();
        }
        // One edge that has an edge record but no twin is enough, so later faces are not searched
        // once it is found. Entries without an edge record do not count as unpaired.
        if (!unpaired)
            for (AG_TEDGE* te : agtopo::faceTedges(face))
                unpaired = unpaired || (te->edge != nullptr && te->twin == nullptr);
    }
    // The flag must be 0 exactly when unpaired edges exist. A flag of 1 with an unpaired edge
    // gives 10, -1 gives 11, and 0 with every edge paired gives 12.
    if (shell->outer < -1 && s.fail(8))
        return s.result();
    if (shell->outer > 1 && s.fail(9))
        return s.result();
    if (unpaired && shell->outer > 0 && s.fail(10))
        return s.result();
    if (unpaired && shell->outer < 0 && s.fail(11))
        return s.result();
    if (!unpaired && shell->outer == 0 && s.fail(12))
        return s.result();
    if (ag_box_check(shell->box, 3) != 0)
        s.fail(13);
    return s.result();
}

int shellCheck(void* ob) {
    CheckSink s(ob, false, 0);
    return shellChecks(asShell(ob), s);
}

int shellCheckReport(void* ob, int level) {
    CheckSink s(ob, true, level);
    return shellChecks(asShell(ob), s);
}

int shellCompare(void* a, void* b) {
    AG_SHELL* A = asShell(a);
    AG_SHELL* B = asShell(b);
    if (A->outer != B->outer)
        return 1;
    // Faces are compared by position from face0, so two shells with the same faces but a different
    // starting face can compare as different.
    const auto fa = agtopo::ringMembers(A->face0), fb = agtopo::ringMembers(B->face0);
    if (fa.size() != fb.size())
        return 2;
    for (size_t i = 0; i < fa.size(); ++i)
        if (ag_compare(fa[i], fb[i]) != 0)
            return 3;
    return 0;
}

void* shellCreate() {
    auto* sh = static_cast<AG_SHELL*>(ag_alloc(sizeof(AG_SHELL)));
    if (sh == nullptr)
        return nullptr;
    *sh = AG_SHELL{};
    sh->id = AG_SHELL_ID;
    return sh;
}

int shellFree(void** obp) {
    AG_SHELL* shell = asShell(*obp);
    ag_box_free(&shell->box, 3);
    auto* part = static_cast<AG_PART*>(shell->owner);
    // The owner is used as a part only if its class number says so; otherwise no part is updated.
    if (ag_class_id(part) != AG_PART_ID)
        part = nullptr;
    // A shell alone in its ring leaves the part without shells. Otherwise its neighbours are
    // joined, and if the part's ring started here it now starts at the next shell, so the part
    // never keeps a pointer to the freed one.
    if (shell->next == shell || shell->next == nullptr || shell->prev == nullptr) {
        if (part != nullptr && part->oshell == shell)
            part->oshell = nullptr;
    } else {
        shell->prev->next = shell->next;
        shell->next->prev = shell->prev;
        if (part != nullptr && part->oshell == shell)
            part->oshell = shell->next;
    }
    shell->next = shell->prev = nullptr;
    for (AG_FACE* face : agtopo::ringMembers(shell->face0)) {
        // The face is cut from its ring and its owner before it is freed, so its own release finds
        // no neighbours or shell to update. The loop runs over a list collected beforehand and
        // does not need the links.
        face->next = face->prev = nullptr;
        face->owner = nullptr;
        ag_free(&face);
    }
    shell->face0 = nullptr;
    ag_dealloc(obp, sizeof(AG_SHELL));
    return 0;
}

int shellPrint(void* ob, int kind) {
    AG_SHELL* shell = asShell(ob);
    if (kind == 0)
        return 0;
    ag_printf("->owner %s  ->prev %s  ->next %s\n", agobj::PtrText(shell->owner).c_str(),
              agobj::PtrText(shell->prev).c_str(), agobj::PtrText(shell->next).c_str());
    ag_printf("->outer %d\n", shell->outer);
    const auto faces = agtopo::ringMembers(shell->face0);
    const int n = static_cast<int>(faces.size());
    ag_printf("Shell has %d face%s", n, n == 1 ? ".\n" : "s.\n");
    if (kind == 1)
        return 0;
    int result = 0;
    if (shell->box != nullptr && ag_box_print(shell->box, 3) != 0)
        result = -1;
    for (int i = 0; i < n; ++i) {
        ag_printf("\nShell Face %d of %d: ", i + 1, n);
        // Faces are printed two levels lower, so kind 3 prints them with kind 1. A face that fails
        // sets the result to -1, but the rest are still printed.
        if (ag_print(faces[static_cast<size_t>(i)], kind - 2) != 0)
            result = -1;
    }
    return result;
}

// The order, faces from face0 and then the edges within each face, serves as the numbering of the
// stored twins. Writing and reading both rely on it, so a change here would make existing streams
// link the wrong edges.
std::vector<AG_TEDGE*> shellTedges(AG_SHELL* shell) {
    std::vector<AG_TEDGE*> out;
    for (AG_FACE* face : agtopo::ringMembers(shell->face0))
        for (AG_TEDGE* te : agtopo::faceTedges(face))
            out.push_back(te);
    return out;
}

// The stream holds a 1 before each face and a 0 after the last, then the edge count, the twin
// positions, the outer flag and the box. Two faces give 1, face, 1, face, 0. A flag outside -1 to
// 1 is refused before anything is written, as reading would reject it.
int shellWrite(void* ob, void* stream) {
    AG_SHELL* shell = asShell(ob);
    if (shell->outer < -1 || shell->outer > 1)
        return -1;
    const int one = 1, zero = 0;
    bool broken = false;
    for (AG_FACE* face : agtopo::ringMembers(shell->face0, &broken))
        if (ag_fwrite_ints(&one, 1, stream) != 1 || ag_write(face, stream) != 0)
            return -1;
    // A broken ring is known only after the walk, so the call can fail with faces already in the
    // stream.
    if (broken || ag_fwrite_ints(&zero, 1, stream) != 1)
        return -1;
    const std::vector<AG_TEDGE*> edges = shellTedges(shell);
    std::vector<int> twins = agtopo::twinIndexes(edges);
    const int count = static_cast<int>(edges.size());
    if (ag_fwrite_ints(&count, 1, stream) != 1 ||
        (count > 0 && ag_fwrite_ints(twins.data(), count, stream) != count) ||
        ag_fwrite_ints(&shell->outer, 1, stream) != 1)
        return -1;
    return ag_box_write(shell->box, 3, stream);
}

// Expects at least one face and one edge. On failure the faces read so far stay in the shell's
// ring, to be released with it.
int shellRead(void* stream, void* ob) {
    AG_SHELL* shell = asShell(ob);
    shell->next = shell->prev = shell;
    int marker = 0;
    if (ag_fread_ints(&marker, 1, stream) != 1 || marker != 1)
        return -1;
    while (marker == 1) {
        void* f = ag_read(stream);
        // The class is tested before the cast, and an object of another class is freed here
        // because nothing else holds it.
        if (ag_class_id(f) != AG_FACE_ID) {
            ag_free(&f);
            return -1;
        }
        auto* face = static_cast<AG_FACE*>(f);
        // The face joins the shell before the next marker is read, so a failure from here on does
        // not leak it.
        face->owner = shell;
        agring::append(&shell->face0, face);
        if (ag_fread_ints(&marker, 1, stream) != 1 || (marker != 0 && marker != 1))
            return -1;
    }
    int count = 0;
    if (ag_fread_ints(&count, 1, stream) != 1 || count <= 0)
        return -1;
    const std::vector<AG_TEDGE*> edges = shellTedges(shell);
    // The positions are only meaningful if the rebuilt list has the length it had when written.
    if (static_cast<int>(edges.size()) != count)
        return -1;
    std::vector<int> indexes(static_cast<size_t>(count));
    if (ag_fread_ints(indexes.data(), count, stream) != count || !agtopo::linkTwins(edges, indexes))
        return -1;
    int outer = 0;
    if (ag_fread_ints(&outer, 1, stream) != 1 || outer < -1 || outer > 1)
        return -1;
    shell->outer = outer;
    return ag_box_read_owned(stream, 3, &shell->box);
}

// Returns the stored box while it is valid and otherwise rebuilds it in the same record. Faces
// without a valid box or not of dimension 3 are left out; if none remains the result is null,
// though the record stays with the shell.
AG_BOX* shellBox(void* ob) {
    AG_SHELL* shell = asShell(ob);
    if (ag_box_valid(shell->box))
        return shell->box;
    if (shell->box == nullptr && (shell->box = ag_box_new(3)) == nullptr)
        return nullptr;
    bool have = false;
    for (AG_FACE* face : agtopo::ringMembers(shell->face0)) {
        AG_BOX* fb = ag_box_of(face);
        if (!ag_box_valid(fb) || ag_dim(face) != 3)
            continue;
        // The first box is copied, not merged, because the old corners are out of date and would
        // widen the result.
        if (!have)
            ag_box_copy(fb, shell->box, 3);
        else
            ag_box_union(shell->box, fb, shell->box, 3);
        have = true;
    }
    return have ? shell->box : nullptr;
}

// Goes on after a failing face, so the other faces still get the operation. The result is -1 if a
// face failed or the ring is broken, which means that a failed call may have changed part of the
// shell.
template <class Op> int shellForEach(AG_SHELL* shell, Op op) {
    bool broken = false;
    int result = 0;
    for (AG_FACE* face : agtopo::ringMembers(shell->face0, &broken))
        if (op(face) != 0)
            result = -1;
    return broken ? -1 : result;
}

AG_CLASS_RECORD gShellRecord = [] {
    AG_CLASS_RECORD r{};
    r.parent = AG_GOB_ID;
    r.name = "AG_SHELL";
    r.size = static_cast<int>(sizeof(AG_SHELL));
    r.messages = kShellMessages;
    r.check = shellCheck;
    r.check_report = shellCheckReport;
    r.compare = shellCompare;
    r.copy = [](void* ob) -> void* { return ag_shell_copy(asShell(ob)); };
    r.create = shellCreate;
    r.free = shellFree;
    r.print = shellPrint;
    r.read = shellRead;
    r.write = shellWrite;
    r.next = [](void* ob) -> void* { return asShell(ob)->next; };
    r.prev = [](void* ob) -> void* { return asShell(ob)->prev; };
    r.owner = [](void* ob) -> void* { return asShell(ob)->owner; };
    // Index 0 is face0, positive indexes follow next and negative ones prev. There is no upper
    // limit: in a closed ring of three faces, index 4 gives the same face as index 1, and -1 gives
    // the last.
    r.child = [](void* ob, int index) -> void* {
        AG_FACE* f = asShell(ob)->face0;
        for (int i = 0; f != nullptr && i < index; ++i)
            f = f->next;
        for (int i = 0; f != nullptr && i > index; --i)
            f = f->prev;
        return f;
    };
    r.num_children = [](void* ob) {
        return static_cast<int>(agtopo::ringMembers(asShell(ob)->face0).size());
    };
    r.size_of = [](void* ob) {
        AG_SHELL* shell = asShell(ob);
        size_t size = sizeof(AG_SHELL) + ag_box_mem_size(shell->box, 3);
        for (AG_FACE* face : agtopo::ringMembers(shell->face0))
            size += ag_size(face);
        return size;
    };
    r.draw = [](void* ob) {
        return shellForEach(asShell(ob), [](AG_FACE* f) { return ag_draw(f); });
    };
    r.box_of = shellBox;
    r.box_reset = [](void* ob) {
        agobj::markBoxStale(asShell(ob)->box);
        return 0;
    };
    r.box_get = [](void* ob, double* min, double* max) {
        AG_BOX* box = shellBox(ob);
        const int d = ag_dim(asShell(ob)->face0);
        if (box == nullptr || d < 1)
            return -1;
        // The shell's box has three coordinates, so at most three are copied whatever the
        // dimension of the first face.
        agobj::copyCorners(box, min, max, d < 3 ? d : 3);
        return 0;
    };
    r.box_set = [](void* ob, const double* min, const double* max) {
        AG_SHELL* shell = asShell(ob);
        if (shell->box == nullptr && (shell->box = ag_box_new(3)) == nullptr)
            return -1;
        agobj::storeCorners(shell->box, min, max, 3);
        return 0;
    };
    r.dim = [](void* ob) { return ag_dim(asShell(ob)->face0); };
    r.mirror = [](void* ob, const double* P, const double* N) {
        const int res = shellForEach(asShell(ob), [&](AG_FACE* f) { return ag_mirror(f, P, N); });
        // The reflected corners need not be the new minimum and maximum, so the box is rebuilt
        // from the faces when next asked for. The same holds for a general transform.
        agobj::markBoxStale(asShell(ob)->box);
        return res;
    };
    r.transform = [](void* ob, double* const* rows) {
        const int res =
            shellForEach(asShell(ob), [&](AG_FACE* f) { return ag_transform(f, rows); });
        agobj::markBoxStale(asShell(ob)->box);
        return res;
    };
    r.scale = [](void* ob, const double* P, double s) {
        AG_SHELL* shell = asShell(ob);
        const int res = shellForEach(shell, [&](AG_FACE* f) { return ag_scale(f, P, s); });
        // Scaling about a point keeps a box parallel to the axes, so a valid 3-D box is scaled
        // directly, which saves a rebuild. Translation below does the same.
        if (ag_box_valid(shell->box) && ag_dim(shell->face0) == 3)
            ag_box_scale(shell->box, P, s, 3);
        else
            agobj::markBoxStale(shell->box);
        return res;
    };
    r.translate = [](void* ob, const double* V) {
        AG_SHELL* shell = asShell(ob);
        const int res = shellForEach(shell, [&](AG_FACE* f) { return ag_translate(f, V); });
        if (ag_box_valid(shell->box) && ag_dim(shell->face0) == 3)
            ag_box_translate(shell->box, V, 3);
        else
            agobj::markBoxStale(shell->box);
        return res;
    };
    return r;
}();

} // namespace

AG_CLASS_RECORD** ag_shell_register(AG_CLASS_RECORD** table) {
    return ag_class_register_record(table, AG_SHELL_ID, AG_GOB_ID, &gShellRecord);
}
