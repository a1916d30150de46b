#pragma once

#include "Components/Geometry/Kernel/agClass.h"

#include <cstddef>

/// Start-up, hooks, numeric constants and memory helpers of the geometry
/// library.
///
/// The library keeps its process-wide state in plain globals: the class
/// table, the numeric constants and binomial tables, and replaceable hooks
/// through which it allocates, reports status, prints, streams, guards its
/// recycling pools and emits Bezier polygons. `ag_library_init` fills them
/// once; nothing of the library may be used before it.
/// Threads: one thread at a time uses the library; the lock hooks guard only
/// the recycling pools.

// Numeric constants, set by start-up (0 before it).
extern double AG_EPS;      ///< 2^-52
extern double AG_EPS2;     ///< 2^-104
extern double AG_EPS10;    ///< 10 x 2^-52
extern double AG_SQRT_EPS; ///< sqrt(2^-52)
extern double AG_TOL_PT;   ///< point tolerance, 0.001 x the fine distance tolerance
extern double AG_TOL_PT2;
extern double AG_TOL_PT10;
extern double AG_TOL_T; ///< parameter tolerance
extern double AG_SIN_ANG;
extern double AG_COS_ANG;
extern double AG_SIN_ANG2;
extern double AG_TINY;

/// Binomial coefficients C(n, 0..n) for n = 0..65, rows in one block.
extern double* ag_binomial_rows[66];

/// C(n, k) as a double, 0 when k < 0 or k > n.
double ag_binomial(int n, int k);

// Start-up and clean-up.
int ag_library_init();
int ag_library_cleanup();
int ag_add_cleanup(void (*callback)());
/// 1 once start-up has run.
int ag_library_started();

// Hooks.
using AG_ALLOC_HOOK = void* (*)(size_t bytes);
using AG_FREE_HOOK = void (*)(void** p, size_t bytes);
using AG_STATUS_HOOK = void (*)(int routine, int position, int code, int level, int* status);
using AG_LOCK_HOOK = void (*)();
using AG_BEZIER_HOOK = int (*)(int count, double* points);
using AG_INTERRUPT_HOOK = void* (*)();

void* ag_alloc(size_t bytes);            ///< through the allocation hook
void ag_dealloc(void** p, size_t bytes); ///< through the free hook
template <class T> inline void ag_dealloc(T** p, size_t bytes) {
    if (p == nullptr)
        return;
    void* q = *p;
    ag_dealloc(&q, bytes);
    *p = static_cast<T*>(q);
}
void ag_free_default(void** p, size_t bytes);
void ag_status_default(int routine, int position, int code, int level, int* status);
void ag_lock_noop();
void ag_print_default(const char* text);

void ag_set_alloc_hooks(AG_ALLOC_HOOK alloc, AG_FREE_HOOK free);
void ag_get_alloc_hooks(AG_ALLOC_HOOK* alloc, AG_FREE_HOOK* free);
void ag_set_status_hook(AG_STATUS_HOOK hook);
AG_STATUS_HOOK ag_get_status_hook();
/// Reports through the status hook.
void ag_status(int routine, int position, int code, int level, int* status);
void ag_set_lock_hooks(AG_LOCK_HOOK lock, AG_LOCK_HOOK unlock);
/// 1 while the recycling pools are in use (a lock hook is installed).
int ag_pools_enabled();
void ag_lock();
void ag_unlock();
AG_BEZIER_HOOK ag_set_bezier_hook(AG_BEZIER_HOOK hook);
int ag_bezier_out(int count, double* points);
AG_INTERRUPT_HOOK ag_set_interrupt_hook(AG_INTERRUPT_HOOK hook);
void* ag_interrupt_check();

// Arrays of doubles.
double* ag_dbl_alloc(size_t n);
void ag_dbl_free(double** p, size_t n);
/// ag_dbl_free of a node's point or knot record; the field is left null.
inline void ag_dbl_free(AG_CNODE_FIELD<double>* p, size_t n) {
    if (p == nullptr || p->ptr == nullptr)
        return;
    double* q = *p;
    ag_dbl_free(&q, n);
    *p = q;
}
/// count pointers to consecutive rows of step doubles inside one block.
double** ag_dbl_rows_alloc(int count, int step);
void ag_dbl_rows_free(double*** rows, int count, int step);

// Work blocks: large scratch memory chained on a caller's list head and
// released all at once.
struct AG_WORK_BLOCK;
using AG_WORK_ALLOC_HOOK = void* (*)(AG_WORK_BLOCK** head, size_t bytes);
using AG_WORK_FREE_HOOK = void (*)(AG_WORK_BLOCK** head);
void* ag_work_alloc(AG_WORK_BLOCK** head, size_t bytes);
void ag_work_free_all(AG_WORK_BLOCK** head);
void ag_set_work_hooks(AG_WORK_ALLOC_HOOK alloc, AG_WORK_FREE_HOOK free);

/// Registration table that the object-classes library provides and the
/// program fills: one registration function per class identifier, called by
/// start-up in the library's order. Empty entries register nothing.
extern AG_CLASS_REGISTER ag_class_registrars[AG_CLASS_TABLE_SIZE];
/// The order in which start-up registers the classes after the base ones.
extern const int ag_class_registration_order[30];
