#pragma once

#include "Components/Geometry/Kernel/agRecords.h"

#include <cstddef>
#include <cstdio>

/// Class records and the generic object operations of the geometry library.
///
/// One statically defined class record per object class holds the class's
/// parent, name, object size, its check and compare message tables and its
/// operation entries, grouped by level: object entries for every class,
/// geometric entries from `AG_GOB` down, parametric entries from `AG_POB`
/// down, and the one- and two-parameter entries. A 64-entry class table maps
/// class identifiers to records; start-up fills it (agLibrary.h). The generic
/// dispatchers below read an object's identifier, look the record up and
/// call the entry; a null object or an unregistered class gives the
/// dispatcher's null result.
/// Threads: the table is written at start-up only; `ag_message` returns text
/// in one shared buffer, so lookups are made from one thread at a time.

/// Check table then compare table; each table's entry 0 names the count.
using AG_MESSAGE_TABLES = const char* const* const*;

struct AG_CLASS_RECORD {
    int parent;
    const char* name;
    int reserved;
    int size; ///< byte size of the class's object record
    AG_MESSAGE_TABLES messages;

    // Object entries.
    int (*check)(void* ob);
    int (*check_report)(void* ob, int level);
    int (*compare)(void* a, void* b);
    void* (*copy)(void* ob);
    void* (*create)();
    int (*free)(void** obp);
    int (*print)(void* ob, int detail);
    int (*read)(void* stream, void* ob);
    int (*write)(void* ob, void* stream);
    void* (*next)(void* ob);
    void* (*prev)(void* ob);
    void* (*owner)(void* ob);
    void* (*child)(void* ob, int index);
    int (*num_children)(void* ob);
    size_t (*size_of)(void* ob);
    int (*draw)(void* ob);
    void* object_reserved[2];

    // Geometric entries.
    AG_BOX* (*box_of)(void* ob);
    int (*box_reset)(void* ob);
    int (*box_get)(void* ob, double* min, double* max);
    int (*box_set)(void* ob, const double* min, const double* max);
    int (*dim)(void* ob);
    int (*mirror)(void* ob, const double* P, const double* N);
    int (*scale)(void* ob, const double* P, double s);
    int (*transform)(void* ob, double* const* rows);
    int (*translate)(void* ob, const double* V);
    void* geometric_reserved[4];

    // Parametric entries.
    int (*param_of_point)(void* ob, const double* P, double* out);
    int (*domain)(void* ob, double* out);
    int num_params;
    int (*point_on)(void* ob, const double* P, double tol, double* out);
    void* parametric_reserved[3];

    // One- and two-parameter entries: a one-parameter record fills the first
    // form of each slot, a two-parameter record the second.
    int (*param_classify)(void* ob, double t);
    int (*param_classify2)(void* ob, double u, double v);
    int (*eval)(double t, void* ob, int side, int k, double** out);
    int (*eval2)(double u, double v, void* ob, int quadrant, int k, double** out);
    int (*num_spans)(void* ob);
    int (*num_spans2)(void* ob, int* nu, int* nv);
    int (*knots)(void* ob, double* out);
    int (*knots2)(void* ob, double* u, double* v);
    void* span_reserved;
    void* (*split)(void* ob, double t);
    void* (*iso_curve)(void* ob, double value, int direction);
    void* tail_reserved[2];
};

/// The class table: 64 records indexed by class identifier.
extern AG_CLASS_RECORD* ag_class_table[AG_CLASS_TABLE_SIZE];

/// A class's registration function: writes the class's parent into its
/// record, stores the record in the table and returns the table.
using AG_CLASS_REGISTER = AG_CLASS_RECORD** (*)(AG_CLASS_RECORD** table);

/// Writes parent into record and stores it in table at id (1..63).
AG_CLASS_RECORD** ag_class_register_record(AG_CLASS_RECORD** table, int id, int parent,
                                           AG_CLASS_RECORD* record);

// Registry.
AG_CLASS_RECORD* ag_class_record_of(int id);
const char* ag_class_name(int id);
int ag_class_by_name(const char* name);
int ag_class_is_a(int id, int ancestor);
int ag_class_id(const void* ob);
int ag_class_verify(int id, int parent, const char* name, int size);
/// ag_class_is_a on an object (0 for a null object).
int ag_ob_is_a(const void* ob, int ancestor);

// Generic object operations.
void* ag_copy(void* ob);
void* ag_create(int id);
/// Frees the object *obp through its class record and clears the pointer.
/// Always returns null; a null address, a null object or an unregistered
/// class leave everything as it was.
void* ag_free(void** obp);
template <class T> inline void* ag_free(T** obp) {
    if (obp == nullptr)
        return nullptr;
    void* ob = *obp;
    ag_free(&ob);
    *obp = static_cast<T*>(ob);
    return nullptr;
}
void* ag_free_cb(void* obp);
void* ag_next(void* ob);
void* ag_prev(void* ob);
void* ag_owner(void* ob);
void* ag_child(void* ob, int index);
int ag_num_children(void* ob);
size_t ag_size(void* ob);
int ag_draw(void* ob);

// Checks and comparison.
using AG_CHECK_PRE_HOOK = void (*)(void* ob);
using AG_CHECK_POST_HOOK = void (*)(void* ob, int result);
void ag_set_check_hooks(AG_CHECK_PRE_HOOK pre, AG_CHECK_POST_HOOK post);
int ag_check(void* ob);
int ag_check_report(void* ob, int level);
int ag_compare(void* a, void* b);
/// Checks the object and prints the failed message with its trail of
/// sub-objects to stream (standard output when null). 0 when it passes.
int ag_check_print(void* ob, int indent, const char* label, int index, FILE* stream);
int ag_check_to_file(void* ob, FILE* stream);

// Messages.
const char* ag_message(const void* ob, int number);
void ag_print_message(const void* ob, int number, int level);

// Entry replacement; each returns the current entry (null without record).
using AG_PRINT_OP = int (*)(void* ob, int detail);
using AG_READ_OP = int (*)(void* stream, void* ob);
using AG_WRITE_OP = int (*)(void* ob, void* stream);
using AG_DRAW_OP = int (*)(void* ob);
AG_PRINT_OP ag_set_print_op(int id, AG_PRINT_OP op);
AG_READ_OP ag_set_read_op(int id, AG_READ_OP op);
AG_WRITE_OP ag_set_write_op(int id, AG_WRITE_OP op);
AG_DRAW_OP ag_set_draw_op(int id, AG_DRAW_OP op);

// Chains and rings of objects linked through next and prev after the id.
int ag_free_chain(void** head);
template <class T> inline int ag_free_chain(T** head) {
    if (head == nullptr)
        return 0;
    void* h = *head;
    int r = ag_free_chain(&h);
    *head = static_cast<T*>(h);
    return r;
}
void ag_free_ring_n(void* head, int n);

/// Records of the five base classes, registered by start-up.
AG_CLASS_RECORD** ag_register_base_classes(AG_CLASS_RECORD** table);
