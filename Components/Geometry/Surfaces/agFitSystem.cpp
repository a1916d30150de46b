// Assembly of the bordered least-squares system row by row, and its solve.

#include "Components/Geometry/Kernel/agGeneric.h"
#include "Components/Geometry/Kernel/agSort.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Surfaces/agFit.h"
#include "Components/Geometry/Surfaces/agFitPrivate.h"
#include "Components/Geometry/Surfaces/agSpMat.h"

#include <cmath>
#include <cstring>

namespace {

// Sorted order of the current row's entries, grown to the longest row.
int* gFitScratch = nullptr;
// Capacity of gFitScratch in ints, 0 while there is none; the release needs it to give the block
// back with its size.
int gFitScratchSize = 0;
// Least-squares rows ended since start-up; the interrupt hook is polled on
// every hundredth.
long gFitLsqRows = 0;

// Systems of up to 25 free columns keep the normal block dense.
constexpr int kFitDenseCap = 50;

// Growing throws the old contents away, so the scratch holds nothing from one row to the next.
// Null when the allocation fails, with the size back at 0 so that a later call tries again.
int* fitScratch(int n) {
    if (n <= gFitScratchSize)
        return gFitScratch;
    ag_fit_scratch_release();
    gFitScratch = ag_fit_alloc<int>(static_cast<size_t>(n));
    gFitScratchSize = gFitScratch != nullptr ? n : 0;
    return gFitScratch;
}

// Undoes bufpos only for the columns the row used, so the cost follows the row's length and not
// the system's width. It must run before nbuf is zeroed, or stale positions would leak into the
// next row.
void fitRowClear(AG_FIT_SYS* sys) {
    for (int i = 0; i < sys->nbuf; ++i)
        sys->bufpos[sys->bufcol[i]] = -1;
    sys->nbuf = 0;
    std::memset(sys->b, 0, sizeof(double) * static_cast<size_t>(sys->len));
    // Ending a row converts prow to kind 1, so it is put back to kind 2 here before new entries
    // are collected.
    if (sys->prow != nullptr) {
        ag_spmat_clear(sys->prow);
        sys->prow->kind = 2;
        sys->prow->nrows = 1;
    }
}

// Drops insignificant entries; returns the row status 0, 1 or 2.
int fitRowJudge(AG_FIT_SYS* sys) {
    // Status 0 is a usable row, 1 an empty row with a zero right-hand side, and 2 a row that
    // cannot be met: nothing on the left but something on the right, or a number that is not
    // finite.
    double sumA = 0, sumB = 0;
    bool finite = true;
    for (int i = 0; i < sys->nbuf; ++i) {
        sumA += std::fabs(sys->bufval[i]);
        finite = finite && std::isfinite(sys->bufval[i]);
    }
    for (int k = 0; k < sys->len; ++k) {
        sumB += std::fabs(sys->b[k]);
        finite = finite && std::isfinite(sys->b[k]);
    }
    // A row carrying a NaN or an infinity cannot be met: it is refused
    // rather than spread through the whole solution.
    if (!finite)
        return 2;
    // Relative to the row's own size, with an absolute floor of ag_eps so
    // that a row of nothing but rounding-level coefficients counts as empty.
    const double t = 100 * ag_eps * (sumA + sumB / (100.0 * sys->len)) + ag_eps;
    // Compacts in place; kept never passes i, so no unread entry is overwritten. As an example of
    // the threshold, sumA = 1, sumB = 300 and len = 3 give 100 * ag_eps * (1 + 1) + ag_eps, that
    // is 201 * ag_eps.
    int kept = 0;
    for (int i = 0; i < sys->nbuf; ++i) {
        if (std::fabs(sys->bufval[i]) <= t) {
            sys->bufpos[sys->bufcol[i]] = -1;
            continue;
        }
        sys->bufcol[kept] = sys->bufcol[i];
        sys->bufval[kept] = sys->bufval[i];
        sys->bufpos[sys->bufcol[kept]] = kept;
        ++kept;
    }
    sys->nbuf = kept;
    if (kept == 0)
        return sumB > ag_eps ? 2 : 1;
    return 0;
}

// A non-null answer from the hook means stop; the row functions report it as status 911.
bool fitPollStop() {
    return ag_interrupt_check() != nullptr;
}

// The control points have just changed, so boxes computed from the old ones no longer hold.
void fitResetBoxes(AG_FIT* fit) {
    for (int b = 0; b < fit->nblocks; ++b)
        if (fit->blocks[b]->obj != nullptr)
            ag_box_reset(fit->blocks[b]->obj);
}

// After a solve the first ncols rows of rhs hold the solution. Unknowns tied together share a
// column and so receive the same value, while fixed and parameter unknowns have negative marks and
// are passed over.
void fitWriteBack(AG_FIT* fit) {
    AG_FIT_SYS* sys = fit->sys;
    for (int u = 0; u < fit->nunknowns; ++u) {
        const int c = fit->mark[u];
        if (c < 0)
            continue;
        double* v = ag_fit_value(u, fit);
        if (v != nullptr)
            std::memcpy(v, sys->rhs[c], sizeof(double) * static_cast<size_t>(fit->len));
    }
}

// Meaningful only after the conversion to kind 1, where a row without entries is a null list.
bool fitRowEmpty(const AG_SPMAT* m, int i) {
    return m->rows[i] == nullptr;
}

// The constraints alone when they are exactly as many as the unknowns and
// nothing else reached the system.
bool fitSquareCase(AG_FIT_SYS* sys) {
    // Constraint rows start at row n, so nrows - n is their number. With as many constraints as
    // unknowns they fix the solution alone: for n = 3 the bordered system of 6 rows shrinks to 3.
    const int n = sys->ncols;
    if (sys->nrows - n != n)
        return false;
    for (int i = 0; i < n; ++i) {
        if (!fitRowEmpty(sys->mat, i))
            return false;
        if (sys->pmat != nullptr && !fitRowEmpty(sys->pmat, i))
            return false;
        double s = 0;
        for (int k = 0; k < sys->len; ++k)
            s += std::fabs(sys->rhs[i][k]);
        // Written as a negated comparison so that a NaN also rules the shortcut out.
        if (!(s < ag_eps))
            return false;
    }
    // The rows are moved, not copied, and the source is set to null so that each list keeps one
    // owner. The right-hand side pointers are swapped, which keeps every row of the shared block
    // reachable; ag_fit_sys_reset puts them back in order.
    for (int i = 0; i < n; ++i) {
        sys->mat->rows[i] = sys->mat->rows[n + i];
        sys->mat->rows[n + i] = nullptr;
        double* t = sys->rhs[i];
        sys->rhs[i] = sys->rhs[n + i];
        sys->rhs[n + i] = t;
        if (sys->pmat != nullptr) {
            sys->pmat->rows[i] = sys->pmat->rows[n + i];
            sys->pmat->rows[n + i] = nullptr;
        }
    }
    sys->nrows = n;
    sys->mat->nrows = n;
    return true;
}

// Shared path of the two plain solves. It uses the system up: the matrix is converted and rhs is
// overwritten by the solution, so ag_fit_sys_reset must come before new rows are collected.
void fitSolveWith(AG_FIT* fit, bool diag, int* status) {
    ag_fit_status(status, 1);
    if (fit == nullptr || fit->sys == nullptr)
        return;
    AG_FIT_SYS* sys = fit->sys;
    // During assembly the matrix is kept open to its full capacity; only the rows really filled
    // take part in the solve.
    sys->mat->nrows = sys->nrows;
    if (ag_spmat_convert(sys->mat, 1) != 0)
        return;
    // The row functions fill just the lower triangle, and mirroring completes the symmetric
    // matrix, including the constraints' border. The square case holds the bare constraints, which
    // are not symmetric, and must not be mirrored.
    if (!fitSquareCase(sys))
        ag_spmat_mirror_lower(sys->mat);
    int st = 1;
    if (diag)
        ag_spmat_solve_diag(sys->mat, sys->rhs, sys->len, &st);
    else
        ag_spmat_solve(sys->mat, sys->rhs, sys->len, &st);
    if (st != 0)
        return;
    // Checked before anything is written back, so a solution that is not finite leaves the fit's
    // values as they were.
    for (int c = 0; c < sys->ncols; ++c)
        for (int k = 0; k < sys->len; ++k)
            if (!std::isfinite(sys->rhs[c][k]))
                return;
    fitWriteBack(fit);
    fitResetBoxes(fit);
    ag_fit_status(status, 0);
}

// Each array is given back with the count it was allocated with, and empty lists were allocated as
// one element. The per-parameter lists go first, because their sizes are read from ndep.
void fitDepReleaseRows(AG_FIT_DEP* dep) {
    if (dep->ndep == nullptr)
        return;
    for (int k = 0; k < dep->nparams; ++k) {
        const size_t n = static_cast<size_t>(dep->ndep[k] > 0 ? dep->ndep[k] : 1);
        ag_fit_dealloc(&dep->coef[k], n);
        ag_fit_dealloc(&dep->target[k], n);
    }
    const size_t np = static_cast<size_t>(dep->nparams > 0 ? dep->nparams : 1);
    ag_fit_dealloc(&dep->ndep, np);
    ag_fit_dealloc(&dep->coef, np);
    ag_fit_dealloc(&dep->target, np);
}

// Sizes come from total and ngroups, so both are zeroed only after the arrays are released.
void fitDepReleaseValues(AG_FIT_DEP* dep) {
    ag_fit_dealloc(&dep->values, static_cast<size_t>(dep->total > 0 ? dep->total : 1));
    const size_t g = static_cast<size_t>(dep->ngroups > 0 ? dep->ngroups : 1);
    ag_fit_dealloc(&dep->gsize, g);
    ag_fit_dealloc(&dep->goff, g);
    dep->total = 0;
    dep->ngroups = 0;
}

// Regrouping discards the current parameter values and starts all of them at 0. Sizes 2 and 3 give
// offsets 0 and 2 and a total of 5.
bool fitDepGroups(AG_FIT_DEP* dep, int count, const int* sizes, int uniform) {
    fitDepReleaseValues(dep);
    dep->ngroups = count;
    const size_t g = static_cast<size_t>(count > 0 ? count : 1);
    dep->gsize = ag_fit_alloc<int>(g);
    dep->goff = ag_fit_alloc<int>(g);
    if (dep->gsize == nullptr || dep->goff == nullptr)
        return false;
    int total = 0;
    for (int i = 0; i < count; ++i) {
        dep->gsize[i] = sizes != nullptr ? sizes[i] : uniform;
        dep->goff[i] = total;
        total += dep->gsize[i];
    }
    // In a vector system a group is one parameter with len coordinates, so the storage is count
    // times len whatever the group sizes say.
    dep->total = dep->vector == 1 ? count * dep->len : total;
    dep->values = ag_fit_alloc<double>(static_cast<size_t>(dep->total > 0 ? dep->total : 1));
    if (dep->values == nullptr)
        return false;
    std::memset(dep->values, 0,
                sizeof(double) * static_cast<size_t>(dep->total > 0 ? dep->total : 1));
    return true;
}

} // namespace

void ag_fit_scratch_release() {
    if (gFitScratch != nullptr)
        ag_fit_dealloc(&gFitScratch, static_cast<size_t>(gFitScratchSize));
    gFitScratchSize = 0;
}

// Setting the row count back to 0 also restarts the rhythm in which the interrupt hook is polled.
void ag_fit_reset_process_state() {
    ag_fit_scratch_release();
    gFitLsqRows = 0;
    ag_sampler_reset_nesting();
}

long ag_fit_lsq_row_count() {
    return gFitLsqRows;
}

// Turns marks into column numbers: -2 is a free unknown and gets the next column, while a mark m
// >= 0 ties the unknown to unknown m. Marks -2, -1, 0, -2 become 0, -1, 0, 1 with two columns. Run
// it once per marking, because a second pass would read the column numbers as ties.
void ag_fit_number_unknowns(AG_FIT* fit, int* status) {
    ag_fit_status(status, 1);
    if (fit == nullptr || fit->mark == nullptr)
        return;
    int cols = 0;
    for (int u = 0; u < fit->nunknowns; ++u) {
        const int m = fit->mark[u];
        if (m == -2)
            fit->mark[u] = cols++;
        else if (m >= 0) {
            // A tie must point to an earlier unknown, whose mark is already final; the copy then
            // also passes on a fixed or parameter mark. A tie to itself or to a later unknown is
            // refused.
            if (m >= u)
                return;
            fit->mark[u] = fit->mark[m];
        }
    }
    fit->ncols = cols;
    ag_fit_status(status, 0);
}

// Also used on a half-built system, so it depends on cap, ncols and len having been set before the
// arrays were allocated. The right-hand sides are released through rhsBlock, since the rhs
// pointers may have been swapped by a solve.
void ag_fit_sys_free(AG_FIT_SYS** psys, int* status) {
    ag_fit_status(status, 0);
    if (psys == nullptr || *psys == nullptr)
        return;
    AG_FIT_SYS* sys = *psys;
    const size_t cap = static_cast<size_t>(sys->cap > 0 ? sys->cap : 1);
    const size_t n = static_cast<size_t>(sys->ncols > 0 ? sys->ncols : 1);
    ag_spmat_free(sys->mat);
    ag_spmat_free(sys->pmat);
    ag_spmat_free(sys->prow);
    ag_fit_dealloc(&sys->rhs, cap);
    ag_fit_dealloc(&sys->rhsBlock, cap * static_cast<size_t>(sys->len > 0 ? sys->len : 1));
    ag_fit_dealloc(&sys->bufcol, n);
    ag_fit_dealloc(&sys->bufval, n);
    ag_fit_dealloc(&sys->bufpos, n);
    ag_fit_dealloc(&sys->b, static_cast<size_t>(sys->len > 0 ? sys->len : 1));
    ag_fit_dealloc(psys, 1);
}

void ag_fit_sys_create(AG_FIT* fit, int* status) {
    ag_fit_status(status, 1);
    // An existing system is refused rather than replaced; free it first.
    if (fit == nullptr || fit->mark == nullptr || fit->sys != nullptr)
        return;
    int st = 1;
    ag_fit_number_unknowns(fit, &st);
    if (st != 0 || fit->ncols < 1)
        return;
    auto* sys = ag_fit_alloc<AG_FIT_SYS>(1);
    if (sys == nullptr)
        return;
    std::memset(sys, 0, sizeof(AG_FIT_SYS));
    fit->sys = sys;
    const int n = fit->ncols;
    sys->len = fit->len;
    sys->ncols = n;
    // n rows for the normal equations and up to n more for constraints. With 4 columns, rows 0 to
    // 3 are normal rows and rows 4 to 7 can take constraints.
    sys->cap = 2 * n;
    sys->nrows = n;
    const size_t cap = static_cast<size_t>(sys->cap);
    sys->mat = ag_spmat_create(sys->cap, sys->cap <= kFitDenseCap ? 7 : 2);
    sys->rhs = ag_fit_alloc<double*>(cap);
    sys->rhsBlock = ag_fit_alloc<double>(cap * static_cast<size_t>(sys->len));
    sys->bufcol = ag_fit_alloc<int>(static_cast<size_t>(n));
    sys->bufval = ag_fit_alloc<double>(static_cast<size_t>(n));
    sys->bufpos = ag_fit_alloc<int>(static_cast<size_t>(n));
    sys->b = ag_fit_alloc<double>(static_cast<size_t>(sys->len));
    if (sys->mat == nullptr || sys->rhs == nullptr || sys->rhsBlock == nullptr ||
        sys->bufcol == nullptr || sys->bufval == nullptr || sys->bufpos == nullptr ||
        sys->b == nullptr) {
        ag_fit_sys_free(&fit->sys, nullptr);
        return;
    }
    // -1 means that the column is not in the current row. fitRowClear resets only the columns a
    // row has used, so the whole array needs this first fill.
    for (int i = 0; i < n; ++i)
        sys->bufpos[i] = -1;
    if (fit->nparams > 0) {
        ag_fit_sys_add_params(fit, &st);
        if (st != 0) {
            ag_fit_sys_free(&fit->sys, nullptr);
            return;
        }
    }
    // Sets the right-hand side pointers and zeroes the block, so no row may be added before it. It
    // runs after the parameter matrices exist so that they are prepared too.
    ag_fit_sys_reset(sys, &st);
    ag_fit_status(status, st);
}

void ag_fit_sys_add_params(AG_FIT* fit, int* status) {
    ag_fit_status(status, 1);
    // An existing prow shows that the matrices are already there, and a second call is refused.
    if (fit == nullptr || fit->sys == nullptr || fit->sys->prow != nullptr)
        return;
    AG_FIT_SYS* sys = fit->sys;
    // pmat holds the parameter coefficients of every system row, next to the numeric right-hand
    // sides; prow holds those of the row being built.
    sys->pmat = ag_spmat_create(sys->cap, 1);
    sys->prow = ag_spmat_create(fit->nparams > 0 ? fit->nparams : 1, 2);
    if (sys->pmat == nullptr || sys->prow == nullptr)
        return;
    sys->pmat->nrows = sys->cap;
    sys->prow->block = 25;
    sys->prow->nrows = 1;
    ag_fit_status(status, 0);
}

void ag_fit_sys_reset(AG_FIT_SYS* sys, int* status) {
    ag_fit_status(status, 1);
    if (sys == nullptr)
        return;
    if (sys->mat->kind == 1 || sys->mat->dense == nullptr) {
        // A solved system of kind 7 was turned into lists: make it trees
        // again (the dense block is gone, so the normal rows stay sparse).
        ag_spmat_clear(sys->mat);
        sys->mat->kind = 2;
    } else {
        ag_spmat_clear(sys->mat);
    }
    sys->mat->nrows = sys->cap;
    if (sys->pmat != nullptr) {
        ag_spmat_clear(sys->pmat);
        sys->pmat->nrows = sys->cap;
    }
    // Rebuilt each time because the square case of a solve swaps these pointers.
    for (int i = 0; i < sys->cap; ++i)
        sys->rhs[i] = sys->rhsBlock + static_cast<size_t>(i) * static_cast<size_t>(sys->len);
    std::memset(sys->rhsBlock, 0,
                sizeof(double) * static_cast<size_t>(sys->cap) * static_cast<size_t>(sys->len));
    // Constraints are counted from here, so the first one goes into row ncols.
    sys->nrows = sys->ncols;
    fitRowClear(sys);
    ag_fit_status(status, 0);
}

void ag_fit_reset(AG_FIT* fit, int* status) {
    ag_fit_sys_reset(fit != nullptr ? fit->sys : nullptr, status);
}

// Adds x times an unknown to the row being built; the mark decides where the term goes. Repeated
// calls add up until the row is ended or reset. A zero coefficient returns before any check of the
// arguments.
void ag_fit_row_add(int* status, AG_FIT* fit, int unknown, double x) {
    ag_fit_status(status, 0);
    if (x == 0)
        return;
    if (fit == nullptr || fit->sys == nullptr || unknown < 0 || unknown >= fit->nunknowns) {
        ag_fit_status(status, 1);
        return;
    }
    AG_FIT_SYS* sys = fit->sys;
    const int m = fit->mark[unknown];
    if (m == -1) {
        // A fixed unknown is a known number and moves to the right-hand side: coefficient 2 on the
        // value 3 takes 6 from b.
        const double* v = ag_fit_value(unknown, fit);
        for (int k = 0; k < sys->len; ++k)
            sys->b[k] -= x * v[k];
    } else if (m <= -3) {
        // Undoes the coding of parameter marks: -3 is parameter 0 and -5 is parameter 2.
        ag_fit_row_add_param(sys, x, -m - 3, status);
    } else if (m >= 0 && m < sys->ncols) {
        // Unknowns tied to one column add into a single entry. This keeps the row's columns
        // distinct, so the buffers of ncols entries are long enough and the sorting needs no care
        // for duplicates.
        int pos = sys->bufpos[m];
        if (pos < 0) {
            pos = sys->nbuf++;
            sys->bufcol[pos] = m;
            sys->bufval[pos] = 0;
            sys->bufpos[m] = pos;
        }
        sys->bufval[pos] += x;
    } else {
        ag_fit_status(status, 1);
    }
}

void ag_fit_row_add_at(AG_FIT* fit, double x, int block, const int* index, int* status) {
    const int u = ag_fit_unknown(fit, block, index);
    if (u < 0) {
        ag_fit_status(status, 1);
        return;
    }
    ag_fit_row_add(status, fit, u, x);
}

// Adds x times the dot product of values with the control point. In a scalar system every
// coordinate is its own unknown; a vector system has one unknown per control point, and only
// values[0] is used.
void ag_fit_row_add_cp(AG_FIT* fit, double x, const double* values, int block, const int* index,
                       int* status) {
    const int u = ag_fit_cp_unknown(fit, block, index);
    if (u < 0 || values == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    const int per = fit->vector != 0 ? 1 : fit->blocks[block]->dim;
    ag_fit_status(status, 0);
    for (int i = 0; i < per; ++i)
        ag_fit_row_add(status, fit, u + i, x * values[i]);
}

// Subtracts, because parameter terms are kept on the right-hand side like fixed values: a
// coefficient 2 on the left is stored as -2.
void ag_fit_row_add_param(AG_FIT_SYS* sys, double x, int k, int* status) {
    if (sys == nullptr || sys->prow == nullptr || k < 0 || k >= sys->prow->n) {
        ag_fit_status(status, 1);
        return;
    }
    double* v = ag_spmat_ref(sys->prow, 0, k);
    if (v == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    *v -= x;
    ag_fit_status(status, 0);
}

void ag_fit_rhs_add(AG_FIT* fit, const double* v) {
    if (fit == nullptr || fit->sys == nullptr || v == nullptr)
        return;
    for (int k = 0; k < fit->sys->len; ++k)
        fit->sys->b[k] += v[k];
}

// Touches only the first component, which suits a scalar system; ag_fit_rhs_add fills all len
// components.
void ag_fit_rhs_add_scalar(AG_FIT* fit, double x) {
    if (fit == nullptr || fit->sys == nullptr)
        return;
    fit->sys->b[0] += x;
}

// Ends the current row as an exact constraint, stored below the normal rows. Status 1 or 2 comes
// from the row's judgement, and 3 means that all cap rows are taken.
void ag_fit_row_hard(AG_FIT_SYS* sys, int* status) {
    if (sys == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    int st = fitRowJudge(sys);
    if (st == 0) {
        if (sys->nrows < sys->cap) {
            const int r = sys->nrows++;
            for (int i = 0; i < sys->nbuf; ++i) {
                double* v = ag_spmat_ref(sys->mat, r, sys->bufcol[i]);
                if (v != nullptr)
                    *v = sys->bufval[i];
            }
            std::memcpy(sys->rhs[r], sys->b, sizeof(double) * static_cast<size_t>(sys->len));
            if (sys->prow != nullptr) {
                // The parameter part must be in kind 1 like pmat before it is copied into the
                // constraint's row.
                ag_spmat_convert(sys->prow, 1);
                ag_spmat_row_copy_from(sys->prow, 0, sys->pmat, r);
            }
        } else {
            st = 3;
        }
    }
    // The buffer is emptied whatever the outcome, so a refused row cannot mix with the next one.
    fitRowClear(sys);
    // Stop replaces the row's own status, but a row that was accepted stays in the system.
    if (fitPollStop())
        st = 911;
    ag_fit_status(status, st);
}

void ag_fit_end_hard(AG_FIT* fit, int* status) {
    ag_fit_row_hard(fit != nullptr ? fit->sys : nullptr, status);
}

namespace {

// Ascending order of a row's columns (all distinct), by insertion for the
// usual short rows.
int* fitRowOrder(AG_FIT_SYS* sys, int* local, int localSize) {
    // Returns positions, not columns: columns 7, 2, 5 give the order 1, 2, 0. Ascending order
    // makes each pair (order[i], order[j]) with j <= i fall in the lower triangle. Null only when
    // the scratch for a long row could not be had.
    const int n = sys->nbuf;
    if (n > localSize) {
        int* order = fitScratch(n);
        if (order != nullptr)
            ag_sort_index_int(sys->bufcol, order, n);
        return order;
    }
    for (int i = 0; i < n; ++i) {
        int j = i;
        while (j > 0 && sys->bufcol[local[j - 1]] > sys->bufcol[i]) {
            local[j] = local[j - 1];
            --j;
        }
        local[j] = i;
    }
    return local;
}

// The cache slot holding the entries of a row's n columns (colAt(i), in
// ascending order), found or made; null when the row is too long to cache
// or an entry could not be had.
template <class ColAt>
double* const* fitRowCacheEntriesOf(AG_FIT_SYS* sys, int n, ColAt&& colAt,
                                    AG_FIT_ROW_CACHE* cache) {
    // A slot is recognised by its columns alone and holds pointers into one matrix. A cache
    // therefore belongs to a single system and must not be carried over a reset or a solve, which
    // rebuild the entries.
    if (cache == nullptr || n > AG_FIT_ROW_CACHE::kMaxCols)
        return nullptr;
    auto holds = [&](int s) {
        if (cache->ncols[s] != n)
            return false;
        int i = 0;
        while (i < n && cache->cols[s][i] == colAt(i))
            ++i;
        return i == n;
    };
    // The rows of one span come in runs: the slot of the last row first.
    if (cache->lastSlot >= 0 && holds(cache->lastSlot))
        return cache->entry[cache->lastSlot];
    for (int s = 0; s < AG_FIT_ROW_CACHE::kSlots; ++s) {
        if (holds(s)) {
            cache->lastSlot = s;
            return cache->entry[s];
        }
    }
    // Slots are replaced in turn. The count stays at -1 while the slot is refilled, so a slot
    // abandoned halfway is never taken for a match.
    const int s = cache->nextSlot;
    cache->ncols[s] = -1;
    int k = 0;
    for (int i = 0; i < n; ++i) {
        const int f = colAt(i);
        cache->cols[s][i] = f;
        // Pointers are stored row by row through the lower triangle, the order in which the
        // summing loops read them: four columns give ten, with the pair (i, j) at i(i + 1)/2 + j.
        for (int j = 0; j <= i; ++j) {
            double* v = ag_spmat_ref(sys->mat, f, colAt(j));
            if (v == nullptr)
                return nullptr;
            cache->entry[s][k++] = v;
        }
    }
    cache->ncols[s] = n;
    cache->nextSlot = (s + 1) % AG_FIT_ROW_CACHE::kSlots;
    cache->lastSlot = s;
    return cache->entry[s];
}

double* const* fitRowCacheEntries(AG_FIT_SYS* sys, const int* order, AG_FIT_ROW_CACHE* cache) {
    return fitRowCacheEntriesOf(
        sys, sys->nbuf, [&](int i) { return sys->bufcol[order[i]]; }, cache);
}

} // namespace

// Ends the current row as a least-squares term w(a.x - b)^2 by adding 2w a a^T to the matrix and
// 2w a b to the right-hand side. Coefficients 1 and 3 with b = 5 and w = 0.5 add 1, 3 and 9 to the
// lower triangle and 5 and 15 on the right. Constraint rows are not touched.
void ag_fit_row_lsq_cached(AG_FIT_SYS* sys, double w, int* status, AG_FIT_ROW_CACHE* cache) {
    if (sys == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    int st = std::isfinite(w) ? fitRowJudge(sys) : 2;
    if (st == 0) {
        int local[16];
        int* order = fitRowOrder(sys, local, 16);
        if (order == nullptr) {
            // The row is dropped here as well, since the normal clearing further down is not
            // reached.
            fitRowClear(sys);
            ag_fit_status(status, 1);
            return;
        }
        if (sys->prow != nullptr)
            ag_spmat_convert(sys->prow, 1);
        double* const* entries = fitRowCacheEntries(sys, order, cache);
        int k = 0;
        for (int i = 0; i < sys->nbuf; ++i) {
            const int f = sys->bufcol[order[i]];
            const double g = 2 * w * sys->bufval[order[i]];
            // Only the lower triangle and the diagonal are summed; the solve mirrors the rest.
            for (int j = 0; j <= i; ++j) {
                double* v = entries != nullptr ? entries[k++]
                                               : ag_spmat_ref(sys->mat, f, sys->bufcol[order[j]]);
                if (v != nullptr)
                    *v += g * sys->bufval[order[j]];
            }
            for (int c = 0; c < sys->len; ++c)
                sys->rhs[f][c] += g * sys->b[c];
            // The parameter coefficients are a further part of the right-hand side and are scaled
            // by the same factor g.
            if (sys->prow != nullptr)
                ag_spmat_row_axpy_from(g, sys->prow, 0, sys->pmat, f);
        }
    }
    fitRowClear(sys);
    // Only accepted rows are counted and polled for. Status 911 comes after the row has been
    // added, so the sums remain consistent.
    if (st == 0 && ++gFitLsqRows % 100 == 0 && fitPollStop())
        st = 911;
    ag_fit_status(status, st);
}

namespace {

// The sums of a row of four columns in three coordinates, written out:
// each entry and right-hand side gets the one product the general loop
// of fitRowLsqTerms would add to it.
void fitRowSumsCubic3(AG_FIT_SYS* sys, double* const* entries, const int* cols, const double* vals,
                      const double* b, double w) {
    // The columns must be in the ascending order the entries were cached in, because p0 to p9
    // follow the lower triangle row by row. Each product is formed as g times v, as in the general
    // loop, so that the rounding is the same too.
    const double v0 = vals[0], v1 = vals[1], v2 = vals[2], v3 = vals[3];
    const double g0 = 2 * w * v0, g1 = 2 * w * v1, g2 = 2 * w * v2, g3 = 2 * w * v3;
    const double p0 = g0 * v0;
    const double p1 = g1 * v0, p2 = g1 * v1;
    const double p3 = g2 * v0, p4 = g2 * v1, p5 = g2 * v2;
    const double p6 = g3 * v0, p7 = g3 * v1, p8 = g3 * v2, p9 = g3 * v3;
    *entries[0] += p0;
    *entries[1] += p1;
    *entries[2] += p2;
    *entries[3] += p3;
    *entries[4] += p4;
    *entries[5] += p5;
    *entries[6] += p6;
    *entries[7] += p7;
    *entries[8] += p8;
    *entries[9] += p9;
    const double b0 = b[0], b1 = b[1], b2 = b[2];
    double* r0 = sys->rhs[cols[0]];
    double* r1 = sys->rhs[cols[1]];
    double* r2 = sys->rhs[cols[2]];
    double* r3 = sys->rhs[cols[3]];
    r0[0] += g0 * b0;
    r0[1] += g0 * b1;
    r0[2] += g0 * b2;
    r1[0] += g1 * b0;
    r1[1] += g1 * b1;
    r1[2] += g1 * b2;
    r2[0] += g2 * b0;
    r2[1] += g2 * b1;
    r2[2] += g2 * b2;
    r3[0] += g3 * b0;
    r3[1] += g3 * b1;
    r3[2] += g3 * b2;
}

// ag_fit_row_lsq_terms for a system of length L (0: its own length).
template <int L>
void fitRowLsqTerms(AG_FIT_SYS* sys, int n, const int* cols, const double* vals, const double* b,
                    double w, int* status, AG_FIT_ROW_CACHE* cache) {
    // With L fixed, the compiler knows the length of the inner loops; L = 0 reads it from the
    // system.
    const int len = L > 0 ? L : sys->len;
    constexpr int kMax = AG_FIT_ROW_CACHE::kMaxCols;
    int st = std::isfinite(w) ? 0 : 2;
    int kept = 0;
    // Room for kMaxCols terms, so a caller must not pass a row in which more than that many
    // remain.
    int keptCol[kMax];
    double keptVal[kMax];
    if (st == 0) {
        double sumA = 0, sumB = 0;
        bool finite = true;
        for (int i = 0; i < n; ++i) {
            sumA += std::fabs(vals[i]);
            finite = finite && std::isfinite(vals[i]);
        }
        for (int k = 0; k < len; ++k) {
            sumB += std::fabs(b[k]);
            finite = finite && std::isfinite(b[k]);
        }
        if (!finite) {
            st = 2;
        } else {
            const double t = 100 * ag_eps * (sumA + sumB / (100.0 * len)) + ag_eps;
            // Kept in ascending column order (the columns are distinct).
            for (int i = 0; i < n; ++i) {
                if (std::fabs(vals[i]) <= t)
                    continue;
                int j = kept++;
                while (j > 0 && keptCol[j - 1] > cols[i]) {
                    keptCol[j] = keptCol[j - 1];
                    keptVal[j] = keptVal[j - 1];
                    --j;
                }
                keptCol[j] = cols[i];
                keptVal[j] = vals[i];
            }
            if (kept == 0)
                st = sumB > ag_eps ? 2 : 1;
        }
    }
    if (st == 0) {
        // Without a usable cache slot the entries are looked up one at a time; the sums do not
        // change.
        double* const* entries = fitRowCacheEntriesOf(
            sys, kept, [&](int i) { return keptCol[i]; }, cache);
        // The written-out sums need the cached pointers as well as exactly four remaining terms; a
        // cubic row that lost a term goes through the general loop.
        if (L == 3 && kept == 4 && entries != nullptr) {
            fitRowSumsCubic3(sys, entries, keptCol, keptVal, b, w);
        } else {
            int k = 0;
            for (int i = 0; i < kept; ++i) {
                const int f = keptCol[i];
                const double g = 2 * w * keptVal[i];
                for (int j = 0; j <= i; ++j) {
                    double* v =
                        entries != nullptr ? entries[k++] : ag_spmat_ref(sys->mat, f, keptCol[j]);
                    if (v != nullptr)
                        *v += g * keptVal[j];
                }
                double* r = sys->rhs[f];
                for (int c = 0; c < len; ++c)
                    r[c] += g * b[c];
            }
        }
    }
    if (st == 0 && ++gFitLsqRows % 100 == 0 && fitPollStop())
        st = 911;
    ag_fit_status(status, st);
}

} // namespace

// Takes matrix columns, not unknown numbers, so fixed values must already be moved into b. It
// neither reads nor clears the row buffer and passes over the parameter matrices, so rows with
// parameter terms belong to ag_fit_row_lsq_cached.
void ag_fit_row_lsq_terms(AG_FIT_SYS* sys, int n, const int* cols, const double* vals,
                          const double* b, double w, int* status, AG_FIT_ROW_CACHE* cache) {
    // The steps of ag_fit_row_lsq_cached on the row's own arrays: the same
    // sums in the same order, so the same system bit for bit.
    if (sys->len == 3)
        fitRowLsqTerms<3>(sys, n, cols, vals, b, w, status, cache);
    else if (sys->len == 2)
        fitRowLsqTerms<2>(sys, n, cols, vals, b, w, status, cache);
    else
        fitRowLsqTerms<0>(sys, n, cols, vals, b, w, status, cache);
}

// Returns false with the sums and status untouched whenever the row is not the plain case, and the
// caller can then send it through the general path. On true the row has been added and status is
// set, possibly to 911.
bool ag_fit_row_lsq_cubic3(AG_FIT_SYS* sys, int col0, const double* vals, const double* P, double w,
                           int* status, AG_FIT_ROW_CACHE* cache) {
    // fitRowLsqTerms<3> for the usual row, whose four terms all stay: the
    // same judgement and sums. b is the buffer's 0 plus the point.
    const double b[3] = {0.0 + P[0], 0.0 + P[1], 0.0 + P[2]};
    if (!std::isfinite(w))
        return false;
    double sumA = 0, sumB = 0;
    bool finite = true;
    for (int i = 0; i < 4; ++i) {
        sumA += std::fabs(vals[i]);
        finite = finite && std::isfinite(vals[i]);
    }
    for (int k = 0; k < 3; ++k) {
        sumB += std::fabs(b[k]);
        finite = finite && std::isfinite(b[k]);
    }
    if (!finite)
        return false;
    const double t = 100 * ag_eps * (sumA + sumB / (100.0 * 3)) + ag_eps;
    for (int i = 0; i < 4; ++i)
        if (std::fabs(vals[i]) <= t)
            return false;
    // Consecutive columns are already ascending, so no sorting is needed before the cache lookup.
    const int cols[4] = {col0, col0 + 1, col0 + 2, col0 + 3};
    double* const* entries = fitRowCacheEntriesOf(
        sys, 4, [&](int i) { return cols[i]; }, cache);
    if (entries == nullptr)
        return false;
    fitRowSumsCubic3(sys, entries, cols, vals, b, w);
    int st = 0;
    if (++gFitLsqRows % 100 == 0 && fitPollStop())
        st = 911;
    ag_fit_status(status, st);
    return true;
}

void ag_fit_row_lsq(AG_FIT_SYS* sys, double w, int* status) {
    ag_fit_row_lsq_cached(sys, w, status, nullptr);
}

void ag_fit_end_lsq(AG_FIT* fit, double w, int* status) {
    ag_fit_row_lsq(fit != nullptr ? fit->sys : nullptr, w, status);
}

// Throws away a row that was started but not ended; the rows already in the system stay.
void ag_fit_row_reset(AG_FIT_SYS* sys, int* status) {
    ag_fit_status(status, 1);
    if (sys == nullptr)
        return;
    fitRowClear(sys);
    ag_fit_status(status, 0);
}

namespace {

// Adds one equation on a combination of control points: a single row in a vector system, otherwise
// one row per coordinate, so a 3-D block gives three. A null w makes the rows constraints, and a
// null rhs means zero.
void fitComboRows(AG_FIT* fit, int count, const double* coefs, const int* blocks,
                  const int* const* indices, const double* rhs, const double* w, int* status) {
    ag_fit_status(status, 1);
    if (fit == nullptr || fit->sys == nullptr || count < 1 || coefs == nullptr ||
        blocks == nullptr || indices == nullptr)
        return;
    const int rows = fit->vector != 0 ? 1 : fit->blocks[blocks[0]]->dim;
    int worst = 0;
    for (int c = 0; c < rows; ++c) {
        int st = 0;
        for (int i = 0; i < count; ++i) {
            const int u = ag_fit_cp_unknown(fit, blocks[i], indices[i]);
            // The terms added so far are dropped, or they would end up in the next row. Rows
            // already finished for earlier coordinates stay in the system.
            if (u < 0 || (fit->vector == 0 && c >= fit->blocks[blocks[i]]->dim)) {
                ag_fit_row_reset(fit->sys, nullptr);
                ag_fit_status(status, 1);
                return;
            }
            ag_fit_row_add(&st, fit, fit->vector != 0 ? u : u + c, coefs[i]);
        }
        if (rhs != nullptr) {
            if (fit->vector != 0)
                ag_fit_rhs_add(fit, rhs);
            else
                ag_fit_rhs_add_scalar(fit, rhs[c]);
        }
        if (w != nullptr)
            ag_fit_end_lsq(fit, *w, &st);
        else
            ag_fit_end_hard(fit, &st);
        // The highest status wins, so a stop request outranks every row status.
        if (st > worst)
            worst = st;
        // Only least-squares rows end early on a stop; constraints are still added for all
        // coordinates.
        if (w != nullptr && st == 911)
            break;
    }
    ag_fit_status(status, worst);
}

} // namespace

void ag_fit_combo_lsq(AG_FIT* fit, int count, const double* coefs, const int* blocks,
                      const int* const* indices, const double* rhs, double w, int* status) {
    fitComboRows(fit, count, coefs, blocks, indices, rhs, &w, status);
}

void ag_fit_combo_hard(AG_FIT* fit, int count, const double* coefs, const int* blocks,
                       const int* const* indices, const double* rhs, int* status) {
    fitComboRows(fit, count, coefs, blocks, indices, rhs, nullptr, status);
}

// Adds for each unknown with a column the weak equation that it keeps its present value. This
// holds back changes and gives unknowns that no other row reaches an equation of their own.
// Unknowns tied to one column each add a row, so their weights add up.
void ag_fit_damp_block(AG_FIT* fit, int block, double w, int* status) {
    ag_fit_status(status, 0);
    if (w == 0)
        return;
    if (fit == nullptr || fit->sys == nullptr || block < 0 || block >= fit->nblocks) {
        ag_fit_status(status, 1);
        return;
    }
    int worst = 0;
    for (int i = 0; i < fit->size[block]; ++i) {
        const int u = fit->start[block] + i;
        if (fit->mark[u] < 0)
            continue;
        int st = 0;
        ag_fit_row_add(&st, fit, u, 1);
        ag_fit_rhs_add(fit, ag_fit_value(u, fit));
        ag_fit_end_lsq(fit, w, &st);
        if (st > worst)
            worst = st;
        if (st == 911)
            break;
    }
    ag_fit_status(status, worst);
}

void ag_fit_solve(AG_FIT* fit, int* status) {
    fitSolveWith(fit, false, status);
}

void ag_fit_solve_diag(AG_FIT* fit, int* status) {
    fitSolveWith(fit, true, status);
}

// Solves with the parameters left open: each unknown becomes a constant part plus coefficients
// times the parameters. The constants go into the fit, the coefficients into *pdep, which the
// caller frees with ag_fit_dep_free.
void ag_fit_solve_params(AG_FIT* fit, AG_FIT_DEP** pdep, int* status) {
    ag_fit_status(status, 1);
    if (pdep != nullptr)
        *pdep = nullptr;
    if (fit == nullptr || fit->sys == nullptr)
        return;
    AG_FIT_SYS* sys = fit->sys;
    sys->mat->nrows = sys->nrows;
    if (ag_spmat_convert(sys->mat, 1) != 0)
        return;
    ag_spmat_mirror_lower(sys->mat);
    int st = 1;
    if (sys->pmat != nullptr) {
        // Trimmed like the main matrix, so that both have the same rows in the solve.
        sys->pmat->nrows = sys->nrows;
        ag_spmat_solve2(sys->mat, sys->rhs, sys->len, sys->pmat, &st);
    } else {
        ag_spmat_solve(sys->mat, sys->rhs, sys->len, &st);
    }
    if (st != 0)
        return;
    fitWriteBack(fit);
    // The solved values belong to all parameters being zero, so the parameter unknowns are set to
    // zero to match.
    for (int u = 0; u < fit->nunknowns; ++u)
        if (fit->mark[u] <= -3) {
            double* v = ag_fit_value(u, fit);
            std::memset(v, 0, sizeof(double) * static_cast<size_t>(fit->len));
        }
    fitResetBoxes(fit);
    // The solve itself has succeeded. When there are no parameters or the caller wants no
    // dependency record, the return below reports success with *pdep null.
    ag_fit_status(status, 0);
    int np = fit->nparams;
    // A parameter column used in the matrix may lie beyond nparams, so the count is raised to the
    // highest column found.
    if (sys->pmat != nullptr)
        for (int c = 0; c < sys->ncols; ++c)
            for (const AG_SPENTRY* e = sys->pmat->rows[c]; e != nullptr; e = e->next)
                if (e->col + 1 > np)
                    np = e->col + 1;
    if (np == 0 || pdep == nullptr || sys->pmat == nullptr)
        return;
    AG_FIT_DEP* dep = ag_fit_dep_new();
    if (dep == nullptr) {
        ag_fit_status(status, 1);
        return;
    }
    dep->vector = fit->vector;
    dep->len = fit->len;
    dep->nparams = np;
    const size_t nps = static_cast<size_t>(np);
    dep->ndep = ag_fit_alloc<int>(nps);
    dep->coef = ag_fit_alloc<double*>(nps);
    dep->target = ag_fit_alloc<double**>(nps);
    bool ok = dep->ndep != nullptr && dep->coef != nullptr && dep->target != nullptr;
    if (ok) {
        std::memset(dep->ndep, 0, sizeof(int) * nps);
        std::memset(dep->coef, 0, sizeof(double*) * nps);
        std::memset(dep->target, 0, sizeof(double**) * nps);
    }
    for (int k = 0; ok && k < np; ++k) {
        int cnt = 0;
        // The first pass counts the dependent unknowns, the second allocates for that count and
        // fills the lists. The walk goes over unknowns rather than columns, so every member of a
        // tied set is listed.
        for (int pass = 0; pass < 2 && ok; ++pass) {
            if (pass == 1) {
                dep->ndep[k] = cnt;
                const size_t n = static_cast<size_t>(cnt > 0 ? cnt : 1);
                dep->coef[k] = ag_fit_alloc<double>(n);
                dep->target[k] = ag_fit_alloc<double*>(n);
                ok = dep->coef[k] != nullptr && dep->target[k] != nullptr;
                cnt = 0;
            }
            for (int u = 0; ok && u < fit->nunknowns; ++u) {
                const int c = fit->mark[u];
                if (c < 0)
                    continue;
                const double* s = ag_spmat_at(sys->pmat, c, k);
                // Coefficients at the rounding level of the elimination
                // are noise, not dependencies.
                if (s == nullptr || std::fabs(*s) < 1e-10 ||
                    !(std::fabs(*s) > 1.0000000000000001e-11))
                    continue;
                if (pass == 1) {
                    dep->coef[k][cnt] = *s;
                    // Points straight into the fit's values, so the record must not be used after
                    // the fit's storage is gone.
                    dep->target[k][cnt] = ag_fit_value(u, fit);
                }
                ++cnt;
            }
        }
    }
    if (!ok) {
        ag_fit_dep_free(&dep, nullptr);
        ag_fit_status(status, 1);
        return;
    }
    int ignored = 0;
    // Size 0 asks for the default grouping and also creates the zeroed values, without which get,
    // set and apply refuse to work.
    ag_fit_dep_set_uniform(dep, 0, &ignored);
    *pdep = dep;
}

AG_FIT_DEP* ag_fit_dep_new() {
    auto* dep = ag_fit_alloc<AG_FIT_DEP>(1);
    if (dep == nullptr)
        return nullptr;
    // Null pointers and zero counts let ag_fit_dep_free take a record that was never filled. The
    // vector field stays -1 until the solver sets it.
    std::memset(dep, 0, sizeof(AG_FIT_DEP));
    dep->vector = -1;
    return dep;
}

// Returns the record's len, or 0 on failure, and sets all parameter values back to zero. In a
// vector system the only size allowed is len itself, one parameter per group.
int ag_fit_dep_set_uniform(AG_FIT_DEP* dep, int size, int* status) {
    ag_fit_status(status, 1);
    if (dep == nullptr || size < 0)
        return 0;
    if (size == 0)
        size = dep->vector == 1 ? dep->len : 1;
    if (dep->vector == 1 && size != dep->len)
        return 0;
    // Parameters left over by the division belong to no group: 7 parameters in groups of 3 make 2
    // groups, and the last parameter cannot be reached through them.
    const int groups = dep->vector == 1 ? dep->nparams : dep->nparams / size;
    if (!fitDepGroups(dep, groups, nullptr, dep->vector == 1 ? 1 : size))
        return 0;
    ag_fit_status(status, 0);
    return dep->len;
}

// For scalar systems only. All sizes are checked before the old grouping is given up, so a refused
// list leaves the record as it was.
void ag_fit_dep_set_sizes(AG_FIT_DEP* dep, int count, const int* sizes, int* status) {
    ag_fit_status(status, 1);
    if (dep == nullptr || dep->vector == 1 || count < 0 || sizes == nullptr)
        return;
    int total = 0;
    for (int i = 0; i < count; ++i) {
        if (sizes[i] < 1)
            return;
        total += sizes[i];
    }
    if (total > dep->nparams)
        return;
    if (fitDepGroups(dep, count, sizes, 1))
        ag_fit_status(status, 0);
}

namespace {

// Offset and count of a group's numbers in ->values.
bool fitDepGroupSpan(const AG_FIT_DEP* dep, int group, int* off, int* n) {
    // Besides the range of the group this checks that a grouping has been made at all, since
    // values is null before that.
    if (dep == nullptr || dep->values == nullptr || group < 0 || group >= dep->ngroups)
        return false;
    if (dep->vector == 1) {
        *off = group * dep->len;
        *n = dep->len;
    } else {
        *off = dep->goff[group];
        *n = dep->gsize[group];
    }
    return true;
}

} // namespace

void ag_fit_dep_get(const AG_FIT_DEP* dep, int group, double* out, int* status) {
    int off = 0, n = 0;
    if (out == nullptr || !fitDepGroupSpan(dep, group, &off, &n)) {
        ag_fit_status(status, 1);
        return;
    }
    std::memcpy(out, dep->values + off, sizeof(double) * static_cast<size_t>(n));
    ag_fit_status(status, 0);
}

// Moves the parameters of a group by delta and shifts every dependent value by coefficient times
// delta, without a new solve: a coefficient of 0.5 and a delta of 4 move the target by 2. The
// relation is linear, so successive calls add up.
void ag_fit_dep_apply(AG_FIT_DEP* dep, int group, const double* delta, int* status) {
    int off = 0, n = 0;
    if (delta == nullptr || !fitDepGroupSpan(dep, group, &off, &n)) {
        ag_fit_status(status, 1);
        return;
    }
    for (int j = 0; j < n; ++j)
        dep->values[off + j] += delta[j];
    if (dep->vector == 1) {
        // One coefficient serves all coordinates of a vector unknown, whereas in the scalar case
        // below every number in the group is a parameter with its own list.
        for (int i = 0; i < dep->ndep[group]; ++i)
            for (int j = 0; j < n; ++j)
                dep->target[group][i][j] += dep->coef[group][i] * delta[j];
    } else {
        for (int j = 0; j < n; ++j) {
            const int col = off + j;
            if (col >= dep->nparams)
                continue;
            for (int i = 0; i < dep->ndep[col]; ++i)
                *dep->target[col][i] += dep->coef[col][i] * delta[j];
        }
    }
    ag_fit_status(status, 0);
}

// Turns the wanted values into differences in the caller's array and applies them: holding 3 and
// wanting 5 gives a delta of 2. The array is then refilled with the stored values, so it must be
// writable.
void ag_fit_dep_set(AG_FIT_DEP* dep, int group, double* values, int* status) {
    int off = 0, n = 0;
    if (values == nullptr || !fitDepGroupSpan(dep, group, &off, &n)) {
        ag_fit_status(status, 1);
        return;
    }
    for (int j = 0; j < n; ++j)
        values[j] -= dep->values[off + j];
    ag_fit_dep_apply(dep, group, values, status);
    for (int j = 0; j < n; ++j)
        values[j] = dep->values[off + j];
}

void ag_fit_dep_free(AG_FIT_DEP** pdep, int* status) {
    ag_fit_status(status, 0);
    if (pdep == nullptr || *pdep == nullptr)
        return;
    // Both releases read their counts from the record, so the record itself goes last.
    fitDepReleaseRows(*pdep);
    fitDepReleaseValues(*pdep);
    ag_fit_dealloc(pdep, 1);
}
