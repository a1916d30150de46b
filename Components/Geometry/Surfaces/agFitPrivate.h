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
