#pragma once

#include "Components/Geometry/Kernel/agLibrary.h"

#include <cstddef>
#include <cstdint>

/// Helpers shared by the fitting system's sources.

/// Reports a status where the caller asked for one.
inline void ag_fit_status(int* status, int value) {
    if (status != nullptr)
        *status = value;
}

/// n records of T from the allocation hook (null when n is 0 or too big).
template <class T> T* ag_fit_alloc(size_t n) {
    if (n == 0 || n > SIZE_MAX / sizeof(T))
        return nullptr;
    return static_cast<T*>(ag_alloc(n * sizeof(T)));
}

/// Gives back n records of T and clears the pointer.
template <class T> void ag_fit_dealloc(T** p, size_t n) {
    if (p == nullptr || *p == nullptr)
        return;
    ag_dealloc(p, n * sizeof(T));
}

/// Frees the process-wide index scratch array of row sorting.
void ag_fit_scratch_release();

/// Basis coefficients of the block at the parameter for the derivative
/// request: the control-point indices (mixed radix) and their coefficients,
/// at most cap of them. Returns the count, or -1.
int ag_fit_basis_terms(const struct AG_FIT_BLOCK* block, const double* param, const int* deriv,
                       int* cps, double* coefs, int cap);

/// Where the normal-equation entries of the last few least-squares rows
/// live, so that a run of rows over the same columns (the data of one
/// span) adds into them without searching the matrix rows again, and the
/// span the last row's parameter fell in. Entries of the matrix stay where
/// they are while rows are added (tree rows only relink them), so the
/// cache holds for one batch of rows during which nothing else changes the
/// system's matrix; the caller owns it and drops it after the batch.
struct AG_FIT_ROW_CACHE {
    static constexpr int kSlots = 4;
    static constexpr int kMaxCols = 8;
    int ncols[kSlots] = {-1, -1, -1, -1};
    int cols[kSlots][kMaxCols] = {};
    double* entry[kSlots][kMaxCols * (kMaxCols + 1) / 2] = {};
    int nextSlot = 0;
    int lastSlot = -1; ///< the slot the last row used, tried first
    int spanHint = -1;
};

/// ag_fit_row_lsq with the entries found through the cache (may be null).
void ag_fit_row_lsq_cached(struct AG_FIT_SYS* sys, double w, int* status, AG_FIT_ROW_CACHE* cache);
/// ag_fit_row_lsq_cached for a row held in the caller's arrays instead of
/// the system's row buffer (which must be empty, with no parameter row):
/// n distinct columns (at most AG_FIT_ROW_CACHE::kMaxCols) with their
/// coefficients, and the right-hand side b of the system's length.
void ag_fit_row_lsq_terms(struct AG_FIT_SYS* sys, int n, const int* cols, const double* vals,
                          const double* b, double w, int* status, AG_FIT_ROW_CACHE* cache);
/// ag_fit_row_lsq_terms for the usual row of a cubic in three coordinates:
/// the four columns col0 .. col0 + 3 with the coefficients vals (none
/// zero) and the right-hand side P. False, with nothing added (the cache
/// may hold the row's entries), when the row is not that usual one (a
/// coefficient the judgement drops, a value not finite, an entry that
/// cannot be had): the caller then hands it to ag_fit_row_lsq_terms.
bool ag_fit_row_lsq_cubic3(struct AG_FIT_SYS* sys, int col0, const double* vals, const double* P,
                           double w, int* status, AG_FIT_ROW_CACHE* cache);
/// ag_fit_point_lsq with the entries found through the cache (may be null).
void ag_fit_point_lsq_cached(struct AG_FIT* fit, double x, const double* value, int block,
                             const double* param, const int* deriv, double w, int* status,
                             AG_FIT_ROW_CACHE* cache);
