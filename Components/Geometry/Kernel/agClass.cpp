/*
 * Objects are handled here by class identifier: the first int of an object selects an
 * AG_CLASS_RECORD in ag_class_table, and calls such as ag_copy, ag_free and ag_check pass the work
 * to that record's function pointers. A class must therefore be registered before its objects can
 * be used, since an identifier without a record yields null, zero or an error code. Check and
 * compare results are plain numbers that ag_message turns into text from the record's message
 * tables, and ag_check_print follows them down into the parts of a failing object. The second half
 * builds the records of the base classes, whose operations mostly do nothing, and registers them.
 * The table, the records, the check hooks and the message buffer are shared global state without
 * locking.
 */
#include "Components/Geometry/Kernel/agClass.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agServices.h"

#include <cstdio>
#include <cstring>

// Indexed directly by class identifier. Static storage starts it out all null, and a null entry
// means that the identifier is not registered.
AG_CLASS_RECORD* ag_class_table[AG_CLASS_TABLE_SIZE];

namespace {

// Both hooks are optional; ag_check skips one that is null.
AG_CHECK_PRE_HOOK gCheckPre = nullptr;
AG_CHECK_POST_HOOK gCheckPost = nullptr;

// ag_message formats into this one buffer, so a text built there lasts only until the next such
// message is built.
char gMessage[1024];

// Objects linked in rings continue their id with next and prev.
struct RingObject {
    // This layout is laid over real objects by a cast, so a class whose objects reach
    // ag_free_chain or ag_free_ring_n must begin with id, next and prev in this order.
    int id;
    RingObject* next;
    RingObject* prev;
};

} // namespace

// Stores the pointer, not a copy, so the record must outlive its use through the table. The parent
// is written into the record itself, and an earlier record under the same identifier is silently
// replaced. Bad arguments change nothing, and as the table is returned either way, the caller
// cannot tell from the result. The bound is AG_CLASS_TABLE_SIZE whatever table is passed, so a
// private table needs that many entries.
AG_CLASS_RECORD** ag_class_register_record(AG_CLASS_RECORD** table, int id, int parent,
                                           AG_CLASS_RECORD* record) {
    if (table == nullptr || record == nullptr || id <= 0 || id >= AG_CLASS_TABLE_SIZE)
        return table;
    record->parent = parent;
    table[id] = record;
    return table;
}

AG_CLASS_RECORD* ag_class_record_of(int id) {
    // A negative identifier becomes a huge unsigned value, so this one comparison rejects both
    // ends of the range.
    if (static_cast<unsigned>(id) >= static_cast<unsigned>(AG_CLASS_TABLE_SIZE))
        return nullptr;
    return ag_class_table[id];
}

const char* ag_class_name(int id) {
    if (id == 0)
        return nullptr;
    AG_CLASS_RECORD* rec = ag_class_record_of(id);
    return rec != nullptr ? rec->name : nullptr;
}

// Linear search from 1 upwards: when two identifiers share a name the lower one is returned. 0
// means not found, which is unambiguous because registration refuses identifier 0.
int ag_class_by_name(const char* name) {
    if (name == nullptr)
        return 0;
    for (int id = 1; id < AG_CLASS_TABLE_SIZE; ++id) {
        AG_CLASS_RECORD* rec = ag_class_table[id];
        if (rec != nullptr && rec->name != nullptr && std::strcmp(rec->name, name) == 0)
            return id;
    }
    return 0;
}

// Walks the parent links from id towards the root, and a registered class counts as its own
// ancestor. With the base classes registered, AG_POB1_ID against AG_GOB_ID steps from AG_POB1 to
// AG_POB to AG_GOB and gives 1. Reaching parent 0 or an unregistered identifier gives 0.
int ag_class_is_a(int id, int ancestor) {
    if (ancestor == 0)
        return 0;
    // A parent chain longer than the table can only be a corrupt record.
    for (int steps = 0; steps < AG_CLASS_TABLE_SIZE && id != 0; ++steps) {
        AG_CLASS_RECORD* rec = ag_class_record_of(id);
        if (rec == nullptr)
            return 0;
        if (id == ancestor)
            return 1;
        id = rec->parent;
    }
    return 0;
}

// Relies on each object starting with its int identifier. A null object gives 0, the value that
// stands for no class.
int ag_class_id(const void* ob) {
    return ob != nullptr ? *static_cast<const int*>(ob) : 0;
}

int ag_ob_is_a(const void* ob, int ancestor) {
    return ob != nullptr ? ag_class_is_a(ag_class_id(ob), ancestor) : 0;
}

// Compares a registered record with what the class's own code expects: 4 no record, 1 wrong
// parent, 3 wrong size, 2 wrong or absent name, 0 agreement. The first mismatch in the order
// parent, size, name decides the code.
int ag_class_verify(int id, int parent, const char* name, int size) {
    AG_CLASS_RECORD* rec = ag_class_record_of(id);
    if (rec == nullptr)
        return 4;
    if (rec->parent != parent)
        return 1;
    if (rec->size != size)
        return 3;
    if (rec->name == nullptr || name == nullptr || std::strcmp(rec->name, name) != 0)
        return 2;
    return 0;
}

namespace {

// Common lookup of the dispatchers below. It gives null for a null object as well as for an
// unregistered class, so they need only one test before looking at the operation pointer.
AG_CLASS_RECORD* recordOf(const void* ob) {
    return ob != nullptr ? ag_class_record_of(ag_class_id(ob)) : nullptr;
}

} // namespace

// A null result may mean a null object, an unregistered class, a class without a copy operation,
// or a copy operation that itself returned null.
void* ag_copy(void* ob) {
    AG_CLASS_RECORD* rec = recordOf(ob);
    return rec != nullptr && rec->copy != nullptr ? rec->copy(ob) : nullptr;
}

void* ag_create(int id) {
    AG_CLASS_RECORD* rec = ag_class_record_of(id);
    return rec != nullptr && rec->create != nullptr ? rec->create() : nullptr;
}

// Takes the address of the object pointer and clears the pointer once the class's free operation
// has run. Without a record or a free operation nothing is released and the pointer keeps its
// value. The result is null on each path, so it can be assigned straight to a pointer.
void* ag_free(void** obp) {
    if (obp == nullptr || *obp == nullptr)
        return nullptr;
    AG_CLASS_RECORD* rec = recordOf(*obp);
    if (rec == nullptr || rec->free == nullptr)
        return nullptr;
    rec->free(obp);
    *obp = nullptr;
    return nullptr;
}

// Same job with a plain void* parameter. The argument is still the address of an object pointer,
// not the object itself.
void* ag_free_cb(void* obp) {
    return ag_free(static_cast<void**>(obp));
}

void* ag_next(void* ob) {
    AG_CLASS_RECORD* rec = recordOf(ob);
    return rec != nullptr && rec->next != nullptr ? rec->next(ob) : nullptr;
}

void* ag_prev(void* ob) {
    AG_CLASS_RECORD* rec = recordOf(ob);
    return rec != nullptr && rec->prev != nullptr ? rec->prev(ob) : nullptr;
}

void* ag_owner(void* ob) {
    AG_CLASS_RECORD* rec = recordOf(ob);
    return rec != nullptr && rec->owner != nullptr ? rec->owner(ob) : nullptr;
}

void* ag_child(void* ob, int index) {
    AG_CLASS_RECORD* rec = recordOf(ob);
    return rec != nullptr && rec->child != nullptr ? rec->child(ob, index) : nullptr;
}

// A class without this operation reports 0, just like an object that has no children.
int ag_num_children(void* ob) {
    AG_CLASS_RECORD* rec = recordOf(ob);
    return rec != nullptr && rec->num_children != nullptr ? rec->num_children(ob) : 0;
}

size_t ag_size(void* ob) {
    AG_CLASS_RECORD* rec = recordOf(ob);
    return rec != nullptr && rec->size_of != nullptr ? rec->size_of(ob) : 0;
}

int ag_draw(void* ob) {
    AG_CLASS_RECORD* rec = recordOf(ob);
    return rec != nullptr && rec->draw != nullptr ? rec->draw(ob) : 0;
}

// Replaces both hooks together; passing null for one switches it off.
void ag_set_check_hooks(AG_CHECK_PRE_HOOK pre, AG_CHECK_POST_HOOK post) {
    gCheckPre = pre;
    gCheckPost = post;
}

namespace {

// The structural failures shared by ag_check and ag_check_report: -1 null
// object, -2 class 0, -3 an identifier whose name is not registered under it.
int structuralCode(const void* ob) {
    if (ob == nullptr)
        return -1;
    int id = ag_class_id(ob);
    if (id == 0)
        return -2;
    // Takes the identifier to its name and back again. An unregistered identifier has no name, so
    // the search returns 0 and differs; a name already held by a lower identifier also fails.
    if (ag_class_by_name(ag_class_name(id)) != id)
        return -3;
    return 0;
}

} // namespace

// Runs the structural test first, so the class's own check is reached only with a non-null object
// of a registered class; -4 means that the class has no check. The hooks run on failures too, so
// they must accept a null object. The post hook receives the result but cannot change it.
int ag_check(void* ob) {
    if (gCheckPre != nullptr)
        gCheckPre(ob);
    int r = structuralCode(ob);
    if (r == 0) {
        AG_CLASS_RECORD* rec = recordOf(ob);
        r = rec != nullptr && rec->check != nullptr ? rec->check(ob) : -4;
    }
    if (gCheckPost != nullptr)
        gCheckPost(ob, r);
    return r;
}

// Prints what it finds instead of only returning a code. A null object ends at once with 100,
// while other structural failures are printed and the class's own report is still tried. Without
// such a report, -4 is printed and 100 returned.
int ag_check_report(void* ob, int level) {
    int r = structuralCode(ob);
    if (r == -1) {
        ag_print_message(ob, -1, level);
        return 100;
    }
    if (r != 0)
        ag_print_message(ob, r, level);
    AG_CLASS_RECORD* rec = recordOf(ob);
    if (rec == nullptr || rec->check_report == nullptr) {
        ag_print_message(ob, -4, level);
        return 100;
    }
    return rec->check_report(ob, level);
}

// Negative codes say why no comparison was made: -1 or -2 for the null argument, -3 for no record
// or no compare operation, -4 for different classes. Two null pointers count as equal.
int ag_compare(void* a, void* b) {
    if (a == nullptr && b == nullptr)
        return 0;
    if (a == nullptr)
        return -1;
    if (b == nullptr)
        return -2;
    AG_CLASS_RECORD* rec = recordOf(a);
    if (rec == nullptr)
        return -3;
    if (ag_class_id(a) != ag_class_id(b))
        return -4;
    if (rec->compare == nullptr)
        return -3;
    int r = rec->compare(a, b);
    // Differences are moved above 500 so that ag_message can tell them from check codes: a class
    // result of 3 becomes 503, which is read as entry 3 of the compare table. Zero and negative
    // results pass unchanged.
    return r > 0 ? r + 500 : r;
}

// The returned text is either a table entry or the shared buffer, so callers must neither free it
// nor keep it across calls.
const char* ag_message(const void* ob, int number) {
    AG_CLASS_RECORD* rec = recordOf(ob);
    if (rec == nullptr || ag_class_id(ob) == 0) {
        std::snprintf(gMessage, sizeof gMessage, "Unknown object ID.\n");
        return gMessage;
    }
    const char* name = rec->name != nullptr ? rec->name : "";
    int table = 0;
    // Numbers from 500 up select table 1, the compare messages; lower ones use table 0, the check
    // messages. 500 itself becomes 0 and gives the text for no differences.
    if (number >= 500) {
        table = 1;
        number -= 500;
    }
    if (number == 0) {
        std::snprintf(gMessage, sizeof gMessage,
                      "No errors or differences detected in %s object.\n", name);
        return gMessage;
    }
    if (rec->messages != nullptr && rec->messages[table] != nullptr &&
        rec->messages[table][0] != nullptr) {
        const char* const* entries = rec->messages[table];
        int count = -1;
        // Entry 0 is not a message but holds the highest valid number. With "0: 1 (number of ..."
        // the scan gives count 1, so number 1 returns entries[1] while 2 falls through to the
        // generic text. Negative codes such as -4 also fall through.
        if (std::sscanf(entries[0], "0: %d ", &count) == 1 && number >= 0 && number <= count)
            return entries[number];
    }
    std::snprintf(gMessage, sizeof gMessage, "No %s message for number %d.\n", name, number);
    return gMessage;
}

void ag_print_message(const void* ob, int number, int level) {
    const char* text = ag_message(ob, number);
    for (int i = 0; i < level; ++i)
        std::fputs("  ", stdout);
    std::printf("\t%s", text);
    size_t len = std::strlen(text);
    // Texts built in the buffer already end in a newline while the base class table entries do
    // not, so one is added only where it is lacking.
    if (len == 0 || text[len - 1] != '\n')
        std::fputc('\n', stdout);
}

namespace {

// Siblings may be linked in a ring whose last member leads back to the first, so the child count
// ends the walk; the null test covers a chain that is shorter than the count. Children that pass
// their check print nothing but still use up an index.
void checkPrintChildren(void* ob, int indent, const char* label, FILE* stream) {
    int count = ag_num_children(ob);
    void* child = ag_child(ob, 0);
    for (int i = 0; i < count && child != nullptr; ++i) {
        ag_check_print(child, indent, label, i, stream);
        child = ag_next(child);
    }
}

} // namespace

// Checks the object and, on failure, prints one line and then looks for the cause in its parts.
// Returns 0 when the check passes and 1 otherwise. Each part goes through ag_check again, so the
// hooks run for it too.
int ag_check_print(void* ob, int indent, const char* label, int index, FILE* stream) {
    if (stream == nullptr)
        stream = stdout;
    // Keeps the indent within the 41 characters of prefix, terminator included. Deeper levels are
    // still printed, all at indent 40.
    if (indent > 40)
        indent = 40;
    if (indent < 0)
        indent = 0;
    char prefix[41];
    std::memset(prefix, ' ', static_cast<size_t>(indent));
    prefix[indent] = '\0';

    int r = ag_check(ob);
    if (r == 0)
        return 0;
    // The text may lie in the shared message buffer, so it has to be printed before the recursion
    // below, which can overwrite it.
    const char* text = ag_message(ob, r);
    const char* name = ag_class_name(ag_class_id(ob));
    if (label == nullptr)
        label = "";
    // Indent 0 marks the top-level object: the heading uses the class name and ignores label and
    // index. Below that, a negative index means a single part printed without a number.
    if (indent == 0)
        std::fprintf(stream, "\nERROR IN %s DATA: %s\n", name != nullptr ? name : "UNKNOWN", text);
    else if (index < 0)
        std::fprintf(stream, "%s%s: %s\n", prefix, label, text);
    else
        std::fprintf(stream, "%s%s %d: %s\n", prefix, label, index, text);

    int sub = indent + 2;
    // The codes listed per class are those for which the parts are examined as well; with other
    // codes the line already printed is the whole report. A null part is acceptable here, since
    // ag_check answers -1 for it.
    switch (ag_class_id(ob)) {
    case AG_CURVE_ID:
        if (r >= 8 && r <= 10)
            checkPrintChildren(ob, sub, "Bspline", stream);
        break;
    case AG_TEDGE_ID: {
        auto* te = static_cast<AG_TEDGE*>(ob);
        if (r == 13)
            ag_check_print(te->edge, sub, "3D Edge", -1, stream);
        else if (r == 16)
            ag_check_print(te->pedge, sub, "2D Edge", -1, stream);
        break;
    }
    case AG_BOUNDARY_ID:
        if (r == 2)
            checkPrintChildren(ob, sub, "Tedge", stream);
        break;
    case AG_FACE_ID: {
        auto* face = static_cast<AG_FACE*>(ob);
        if (r == 2) {
            ag_check_print(face->srf, sub, "Surface", -1, stream);
            checkPrintChildren(ob, sub, "Boundary", stream);
        } else if (r == 11) {
            ag_check_print(face->srf, sub, "Surface", -1, stream);
        }
        break;
    }
    case AG_SHELL_ID:
        if ((r >= 2 && r <= 6) || (r >= 15 && r <= 17))
            checkPrintChildren(ob, sub, "Face", stream);
        break;
    case AG_PART_ID:
        if (r == 2)
            checkPrintChildren(ob, sub, "Shell", stream);
        break;
    case AG_ASSEMBLY_ID:
        if (r == 2)
            checkPrintChildren(ob, sub, "Part", stream);
        break;
    default:
        break;
    }
    return 1;
}

int ag_check_to_file(void* ob, FILE* stream) {
    return ag_check_print(ob, 0, nullptr, -1, stream);
}

// Returns the previous operation, and null for an unregistered class. A null op only queries, so
// an operation cannot be removed this way. The change is made in the shared record and thus
// affects existing objects of the class too. The three setters below work alike.
AG_PRINT_OP ag_set_print_op(int id, AG_PRINT_OP op) {
    AG_CLASS_RECORD* rec = ag_class_record_of(id);
    if (rec == nullptr)
        return nullptr;
    AG_PRINT_OP old = rec->print;
    if (op != nullptr)
        rec->print = op;
    return old;
}

AG_READ_OP ag_set_read_op(int id, AG_READ_OP op) {
    AG_CLASS_RECORD* rec = ag_class_record_of(id);
    if (rec == nullptr)
        return nullptr;
    AG_READ_OP old = rec->read;
    if (op != nullptr)
        rec->read = op;
    return old;
}

AG_WRITE_OP ag_set_write_op(int id, AG_WRITE_OP op) {
    AG_CLASS_RECORD* rec = ag_class_record_of(id);
    if (rec == nullptr)
        return nullptr;
    AG_WRITE_OP old = rec->write;
    if (op != nullptr)
        rec->write = op;
    return old;
}

AG_DRAW_OP ag_set_draw_op(int id, AG_DRAW_OP op) {
    AG_CLASS_RECORD* rec = ag_class_record_of(id);
    if (rec == nullptr)
        return nullptr;
    AG_DRAW_OP old = rec->draw;
    if (op != nullptr)
        rec->draw = op;
    return old;
}

// Frees the objects from *head onwards and clears *head. It serves rings and open chains alike,
// but in an open chain any objects before the head are kept and merely cut off.
int ag_free_chain(void** head) {
    if (head == nullptr || *head == nullptr)
        return 0;
    auto* ob = static_cast<RingObject*>(*head);
    // Opens the ring so that the loop ends. With A, B, C in a ring and B as head, A's next becomes
    // null and the walk frees B, C, A.
    if (ob->prev != nullptr)
        ob->prev->next = nullptr;
    while (ob != nullptr) {
        // The successor is read first because the object is gone after ag_free. The links are
        // cleared so that the class's free operation sees an object without neighbours.
        RingObject* next = ob->next;
        ob->next = nullptr;
        ob->prev = nullptr;
        void* p = ob;
        ag_free(&p);
        ob = next;
    }
    *head = nullptr;
    return 0;
}

// Frees up to n - 1 successors and then the head, so n includes the head, which is freed even for
// n of 0. For a ring H, A, B and n of 3, A goes first, then B, then H. The caller's own pointer is
// not cleared.
void ag_free_ring_n(void* head, int n) {
    if (head == nullptr)
        return;
    auto* h = static_cast<RingObject*>(head);
    for (int i = 1; i < n; ++i) {
        RingObject* s = h->next;
        // Stops early when n exceeds the ring's length, because the head is then its own
        // successor.
        if (s == nullptr || s == h)
            break;
        // Take the successor out of the ring before it is freed.
        h->next = s->next;
        if (s->next != nullptr)
            s->next->prev = h;
        // A removed object becomes a ring of one, so its free operation cannot reach the remaining
        // members through its links.
        s->next = s;
        s->prev = s;
        void* p = s;
        ag_free(&p);
    }
    h->next = h;
    h->prev = h;
    void* p = h;
    ag_free(&p);
}

// ---------------------------------------------------------------------------
// The five base classes: objects made of the identifier alone.

namespace {

struct BaseObject {
    int id;
};

// Operations that differ between the base classes only by identifier. check is defined further
// down because it needs kBaseSpecs.
template <int Id> struct BaseClass {
    static int check(void* ob);
    static int checkReport(void* ob, int level) {
        if (check(ob) != 0) {
            ag_print_message(ob, 1, level);
            return 100;
        }
        return 0;
    }
    static void* create() {
        auto* ob = static_cast<BaseObject*>(ag_alloc(sizeof(BaseObject)));
        // A failed allocation is passed on to the caller as null.
        if (ob != nullptr)
            ob->id = Id;
        return ob;
    }
    // A copy is whatever the table's record of the base makes, so that a
    // replaced record is honoured.
    static void* copy(void*) { return ag_create(Id); }
};

int compareNone(void*, void*) {
    return 0;
}
// The size given back must match the one used in create. ag_free clears the caller's pointer
// afterwards.
int freeBase(void** obp) {
    ag_dealloc(obp, sizeof(BaseObject));
    return 0;
}
int printNone(void*, int) {
    return 0;
}
int readNone(void*, void*) {
    return 0;
}
int writeNone(void*, void*) {
    return 0;
}
void* noObject(void*) {
    return nullptr;
}
void* noChild(void*, int) {
    return nullptr;
}
int noChildren(void*) {
    return 0;
}
size_t baseSize(void*) {
    return sizeof(BaseObject);
}
int drawNone(void*) {
    return 0;
}
AG_BOX* noBox(void*) {
    return nullptr;
}
int boxResetNone(void*) {
    return 0;
}
// The bases keep no box: getting and setting one succeed with nothing done.
int boxGetNone(void*, double*, double*) {
    return 0;
}
int boxSetNone(void*, const double*, const double*) {
    return 0;
}
int dimNone(void*) {
    return 0;
}
int mirrorNone(void*, const double*, const double*) {
    return 0;
}
int scaleNone(void*, const double*, double) {
    return 0;
}
int transformNone(void*, double* const*) {
    return 0;
}
int translateNone(void*, const double*) {
    return 0;
}
// From here on, -1 tells the caller that no result was produced and the output arguments were left
// untouched.
int paramOfPointNone(void*, const double*, double*) {
    return -1;
}
int domainNone(void*, double*) {
    return -1;
}
int pointOnNone(void*, const double*, double, double*) {
    return -1;
}
int classifyNone(void*, double) {
    return 0;
}
int classifyNone2(void*, double, double) {
    return 0;
}
int evalNone(double, void*, int, int, double**) {
    return -1;
}
// A bare two-parameter object evaluates to nothing, successfully.
int evalNone2(double, double, void*, int, int, double**) {
    return 0;
}
int spansNone(void*) {
    return 0;
}
// Either count pointer may be null when the caller wants only the other one.
int spansNone2(void*, int* nu, int* nv) {
    if (nu != nullptr)
        *nu = 0;
    if (nv != nullptr)
        *nv = 0;
    return 0;
}
int knotsNone(void*, double*) {
    return 0;
}
// Two-parameter knots are asked for by callers that go on to use them.
int knotsNone2(void*, double*, double*) {
    return -1;
}
void* splitNone(void*, double) {
    return nullptr;
}
void* isoNone(void*, double, int) {
    return nullptr;
}
// Two-parameter objects draw as their iso-curve net, which the surface
// algorithms provide.
int drawIsoNet(void* ob) {
    // Gives -1 while the service has not been installed.
    return ag_services.srf_iso_net_draw != nullptr ? ag_services.srf_iso_net_draw(ob) : -1;
}

// The number after "0:" is parsed by ag_message as the highest valid index, so it must be raised
// together with any message added.
const char* const kObCheck[] = {"0: 1 (number of valid AG_OB ag_check() messages)",
                                "1: The AG_OB object class record is corrupt."};
const char* const kGobCheck[] = {"0: 1 (number of valid AG_GOB ag_check() messages)",
                                 "1: The AG_GOB object class record is corrupt."};
const char* const kPobCheck[] = {"0: 1 (number of valid AG_POB ag_check() messages)",
                                 "1: The AG_POB object class record is corrupt."};
const char* const kPob1Check[] = {"0: 1 (number of valid AG_POB1 ag_check() messages)",
                                  "1: The AG_POB1 class record has been corrupted."};
const char* const kPob2Check[] = {"0: 1 (number of valid AG_POB2 ag_check() messages)",
                                  "1: The AG_POB2 class record has been corrupted."};
const char* const kObCompare[] = {"0: 0 (number of valid AG_OB ag_compare() messages)"};
const char* const kGobCompare[] = {"0: 0 (number of valid AG_GOB ag_compare() messages)"};
const char* const kPobCompare[] = {"0: 0 (number of valid AG_POB ag_compare() messages)"};
const char* const kPob1Compare[] = {"0: 0 (number of valid AG_POB1 ag_compare() messages)"};
const char* const kPob2Compare[] = {"0: 0 (number of valid AG_POB2 ag_compare() messages)"};
// Order matters: ag_message takes index 0 for check texts and index 1 for compare texts.
const char* const* const kObMessages[] = {kObCheck, kObCompare};
const char* const* const kGobMessages[] = {kGobCheck, kGobCompare};
const char* const* const kPobMessages[] = {kPobCheck, kPobCompare};
const char* const* const kPob1Messages[] = {kPob1Check, kPob1Compare};
const char* const* const kPob2Messages[] = {kPob2Check, kPob2Compare};

struct BaseSpec {
    int id;
    int parent;
    const char* name;
    AG_MESSAGE_TABLES messages;
};
// Looked up as row Id - 1, so the rows must stay in identifier order starting from 1. The parents
// put AG_POB1 and AG_POB2 side by side under AG_POB.
constexpr BaseSpec kBaseSpecs[] = {
    {AG_OB_ID, 0, "AG_OB", kObMessages},
    {AG_GOB_ID, AG_OB_ID, "AG_GOB", kGobMessages},
    {AG_POB_ID, AG_GOB_ID, "AG_POB", kPobMessages},
    {AG_POB1_ID, AG_POB_ID, "AG_POB1", kPob1Messages},
    {AG_POB2_ID, AG_POB_ID, "AG_POB2", kPob2Messages},
};

// The object itself is not examined; what is verified is the record now in ag_class_table. The
// five possible outcomes of ag_class_verify collapse to 0 or 1 because the message tables have a
// single text.
template <int Id> int BaseClass<Id>::check(void* ob) {
    const BaseSpec& spec = kBaseSpecs[Id - 1];
    (void)ob;
    return ag_class_verify(Id, spec.parent, spec.name, static_cast<int>(sizeof(BaseObject))) != 0
               ? 1
               : 0;
}

template <int Id> AG_CLASS_RECORD makeBaseRecord() {
    const BaseSpec& spec = kBaseSpecs[Id - 1];
    // Value initialisation leaves operations not set below null, which the dispatchers test for.
    // The parent also stays 0 until ag_class_register_record fills it in.
    AG_CLASS_RECORD r{};
    r.name = spec.name;
    r.size = static_cast<int>(sizeof(BaseObject));
    r.messages = spec.messages;
    r.check = BaseClass<Id>::check;
    r.check_report = BaseClass<Id>::checkReport;
    r.compare = compareNone;
    r.copy = BaseClass<Id>::copy;
    r.create = BaseClass<Id>::create;
    r.free = freeBase;
    r.print = printNone;
    r.read = readNone;
    r.write = writeNone;
    r.next = noObject;
    r.prev = noObject;
    r.owner = noObject;
    r.child = noChild;
    r.num_children = noChildren;
    r.size_of = baseSize;
    r.draw = drawNone;
    // Operations accumulate by comparing identifiers, which relies on their numeric order: AG_OB
    // stops at the common set, AG_GOB adds box and transform operations, and AG_POB and later ones
    // add the parameter operations as well.
    if (Id >= AG_GOB_ID) {
        r.box_of = noBox;
        r.box_reset = boxResetNone;
        r.box_get = boxGetNone;
        r.box_set = boxSetNone;
        r.dim = dimNone;
        r.mirror = mirrorNone;
        r.scale = scaleNone;
        r.transform = transformNone;
        r.translate = translateNone;
    }
    if (Id >= AG_POB_ID) {
        r.param_of_point = paramOfPointNone;
        r.domain = domainNone;
        r.num_params = Id == AG_POB1_ID ? 1 : Id == AG_POB2_ID ? 2 : 0;
        r.point_on = pointOnNone;
    }
    if (Id == AG_POB1_ID) {
        r.param_classify = classifyNone;
        r.eval = evalNone;
        r.num_spans = spansNone;
        r.knots = knotsNone;
        r.split = splitNone;
    }
    if (Id == AG_POB2_ID) {
        r.param_classify2 = classifyNone2;
        r.eval2 = evalNone2;
        r.num_spans2 = spansNone2;
        r.knots2 = knotsNone2;
        r.iso_curve = isoNone;
        // Overrides the drawNone set above for the two-parameter base only.
        r.draw = drawIsoNet;
    }
    return r;
}

// Modifiable on purpose of use: registration writes the parent into them and the ag_set functions
// replace their operations.
AG_CLASS_RECORD gObRecord = makeBaseRecord<AG_OB_ID>();
AG_CLASS_RECORD gGobRecord = makeBaseRecord<AG_GOB_ID>();
AG_CLASS_RECORD gPobRecord = makeBaseRecord<AG_POB_ID>();
AG_CLASS_RECORD gPob1Record = makeBaseRecord<AG_POB1_ID>();
AG_CLASS_RECORD gPob2Record = makeBaseRecord<AG_POB2_ID>();

} // namespace

// Enters the base classes with the same parents as in kBaseSpecs; a differing parent would make
// their checks fail. Calling it again puts these records back in the table but does not undo
// operations replaced inside them.
AG_CLASS_RECORD** ag_register_base_classes(AG_CLASS_RECORD** table) {
    ag_class_register_record(table, AG_OB_ID, 0, &gObRecord);
    ag_class_register_record(table, AG_GOB_ID, AG_OB_ID, &gGobRecord);
    ag_class_register_record(table, AG_POB_ID, AG_GOB_ID, &gPobRecord);
    ag_class_register_record(table, AG_POB1_ID, AG_POB_ID, &gPob1Record);
    ag_class_register_record(table, AG_POB2_ID, AG_POB_ID, &gPob2Record);
    return table;
}
