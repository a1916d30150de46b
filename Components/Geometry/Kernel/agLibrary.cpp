/*
 * Holds the state that the rest of the geometry code leans on: numeric constants, binomial tables,
 * the class start-up order and the replaceable hooks. ag_library_init sets constants and tables
 * first, then registers classes, then installs the stream defaults. Memory goes through ag_alloc
 * and ag_dealloc to the installed hook pair, with pieces of spline blocks caught on the way back;
 * double arrays, row tables, clean-up entries and default work blocks are built on these two.
 * Hooks and lists are plain globals, changed here without locking.
 */
#include "Components/Geometry/Kernel/agLibrary.h"

#include "Components/Geometry/Kernel/agCurve.h"
#include "Components/Geometry/Kernel/agSpline.h"
#include "Components/Geometry/Kernel/agSplineBlockPrivate.h"
#include "Components/Geometry/Kernel/agStream.h"
#include "Components/Geometry/Kernel/agTolerance.h"

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

double AG_EPS = 0.0;
double AG_EPS2 = 0.0;
double AG_EPS10 = 0.0;
double AG_SQRT_EPS = 0.0;
double AG_TOL_PT = 0.0;
double AG_TOL_PT2 = 0.0;
double AG_TOL_PT10 = 0.0;
double AG_TOL_T = 0.0;
double AG_SIN_ANG = 0.0;
double AG_COS_ANG = 0.0;
double AG_SIN_ANG2 = 0.0;
double AG_TINY = 0.0;

// Null until start-up; ag_binomial and binomialRolling test row 65, the last one filled, to learn
// whether the rows exist.
double* ag_binomial_rows[66];

AG_CLASS_REGISTER ag_class_registrars[AG_CLASS_TABLE_SIZE];

const int ag_class_registration_order[30] = {
    AG_LIST_ID,           AG_POINT_ID,     AG_CP_LIST_ID,    AG_CPL_LIST_ID,
    AG_SP_ARRAY_ID,       AG_SPLINE_ID,    AG_CURVE_ID,      AG_CRVS_LIST_ID,
    AG_XCC_HEADER_ID,     AG_MESH_ID,      AG_MESHVERTEX_ID, AG_MESHEDGE_ID,
    AG_MESHFACE_ID,       AG_TRIBEZIER_ID, AG_SURFACE_ID,    AG_COMPACT_SURFACE_ID,
    AG_COMPACT_SPLINE_ID, AG_SRFS_LIST_ID, AG_XCS_HEADER_ID, AG_XSS_3D_HEADER_ID,
    AG_XSS_HEADER_ID,     AG_TEDGE_ID,     AG_BOUNDARY_ID,   AG_FACE_ID,
    AG_SHELL_ID,          AG_PART_ID,      AG_ASSEMBLY_ID,   AG_XFF_HEADER_ID,
    AG_PLATE_ID,          AG_TSS_MESH_ID,
};

namespace {

// Binomial rows 0..65 live in one block of 66 x 67 / 2 doubles.
double gBinomialBlock[66 * 67 / 2];
// Cache of C(n, k) for odd n in 7..51 and k in 3..25; 0 marks an empty cell.
double gBinomialCache[23][23];

int gStarted = 0;

// Singly linked with a tail pointer, so that callbacks run in the order they were added.
struct CleanupEntry {
    void (*callback)();
    CleanupEntry* next;
};
CleanupEntry* gCleanupHead = nullptr;
CleanupEntry* gCleanupTail = nullptr;

void* allocDefault(size_t bytes) {
    return std::malloc(bytes);
}

AG_ALLOC_HOOK gAlloc = allocDefault;
AG_FREE_HOOK gFree = ag_free_default;
AG_STATUS_HOOK gStatus = ag_status_default;
// A lock that does nothing still counts as a lock: being non-null, it leaves the recycling pools
// switched on from the start.
AG_LOCK_HOOK gLock = ag_lock_noop;
AG_LOCK_HOOK gUnlock = ag_lock_noop;
AG_BEZIER_HOOK gBezier = nullptr;
AG_INTERRUPT_HOOK gInterrupt = nullptr;

// Row n starts at n(n + 1)/2 in the block: row 3 begins at index 6 and holds 1, 3, 3, 1. Each row
// is summed from the one before, so they must be built in rising order.
void buildBinomialRows() {
    double* p = gBinomialBlock;
    for (int n = 0; n <= 65; ++n) {
        ag_binomial_rows[n] = p;
        p[0] = 1.0;
        p[n] = 1.0;
        for (int k = 1; k < n; ++k)
            p[k] = ag_binomial_rows[n - 1][k - 1] + ag_binomial_rows[n - 1][k];
        p += n + 1;
    }
}

// Pascal's rule carried row by row over columns 0..k only. Every value of
// the triangle is the same sum of the same two neighbours however it is
// reached, so this gives exactly the recursive definition's doubles, in
// O(n k) steps instead of exponentially many.
double binomialRolling(int n, int k) {
    if (n > 2100) {
        // Far beyond any degree the library forms: the plain product, which
        // overflows to infinity where the triangle would.
        long double c = 1.0L;
        for (int i = 1; i <= k; ++i)
            c = c * static_cast<long double>(n - k + i) / static_cast<long double>(i);
        return static_cast<double>(c);
    }
    constexpr int kFixed = 128;
    double fixed[kFixed + 1];
    double* row = fixed;
    if (k > kFixed) {
        row = static_cast<double*>(std::malloc(sizeof(double) * (static_cast<size_t>(k) + 1)));
        if (row == nullptr)
            return std::nan("");
    }
    // Start from the stored rows when they exist.
    int start = 0;
    // With the rows built, the caller comes here only for n above 65, so starting at row 65 never
    // overshoots n. Columns past 65 are 0 in that row.
    if (ag_binomial_rows[65] != nullptr) {
        start = 65;
        for (int j = 0; j <= k; ++j)
            row[j] = j <= 65 ? ag_binomial_rows[65][j] : 0.0;
    } else {
        row[0] = 1.0;
        for (int j = 1; j <= k; ++j)
            row[j] = 0.0;
    }
    for (int r = start + 1; r <= n; ++r) {
        int top = r < k ? r : k;
        // Downwards, so that row[j - 1] still belongs to the previous row: 1, 2, 1 becomes 1, 3,
        // 3, 1. Going up would add values already replaced.
        for (int j = top; j >= 1; --j)
            row[j] = row[j - 1] + row[j];
    }
    double result = row[k];
    if (row != fixed)
        std::free(row);
    return result;
}

} // namespace

double ag_binomial(int n, int k) {
    if (k < 0 || k > n)
        return 0.0;
    // C(n, k) = C(n, n - k), so the smaller half suffices: C(7, 5) becomes C(7, 2) = 7 x 6 / 2 =
    // 21.
    if (k > n / 2)
        k = n - k;
    if (k == 0)
        return 1.0;
    if (k == 1)
        return n;
    if (k == 2)
        return static_cast<double>(n) * (n - 1) / 2;
    if (n <= 65 && ag_binomial_rows[65] != nullptr && (n % 2 == 0 || n > 52))
        return ag_binomial_rows[n][k];
    if (n % 2 == 0 || n > 52)
        return binomialRolling(n, k);
    // Odd n from 7 to 51 (k >= 3 and k <= n / 2 here): through the cache.
    double& cell = gBinomialCache[(n - 7) / 2][k - 3];
    // No coefficient in this range is 0, so 0 can mark an empty cell. Both terms have an even n -
    // 1 and bypass the cache, which ends the recursion after one level: C(7, 3) = C(6, 2) + C(6,
    // 3) = 15 + 20 = 35.
    if (cell == 0.0)
        cell = ag_binomial(n - 1, k - 1) + ag_binomial(n - 1, k);
    return cell;
}

int ag_library_started() {
    return gStarted;
}

int ag_library_init() {
    if (gStarted)
        return 0;
    // Set before the work, so a repeated call returns 0 at once; clean-up does not clear it.
    gStarted = 1;

    buildBinomialRows();
    // Fills the cells of gBinomialCache that can be asked for, so that later calls only read them.
    for (int k = 0; k <= 51; ++k)
        for (int n = 0; n <= 51; ++n)
            (void)ag_binomial(n, k);

    AG_EPS = std::ldexp(1.0, -52);
    AG_EPS2 = AG_EPS * AG_EPS;
    AG_EPS10 = 10.0 * AG_EPS;
    AG_SQRT_EPS = std::sqrt(AG_EPS);
    AG_TOL_T = 1e-10;
    AG_TINY = 1.0000000000000001e-20;
    ag_tol_derive_point(ag_tol_fine * 0.001);
    const double halfDegree = 0.008726646259971648;
    AG_SIN_ANG = std::sin(halfDegree);
    AG_COS_ANG = std::cos(halfDegree);
    AG_SIN_ANG2 = AG_SIN_ANG * AG_SIN_ANG;

    // Cleared before any registration, so slots that nobody fills stay null.
    for (auto& entry : ag_class_table)
        entry = nullptr;
    ag_register_base_classes(ag_class_table);
    for (int id : ag_class_registration_order) {
        if (id == AG_SPLINE_ID)
            ag_spline_register(ag_class_table);
        else if (id == AG_CURVE_ID)
            ag_curve_register(ag_class_table);
        else if (ag_class_registrars[id] != nullptr)
            ag_class_registrars[id](ag_class_table);
    }

    ag_stream_install_defaults();
    return 0;
}

// Appends to the clean-up list; -1 means no memory, and the callback is not recorded. A callback
// added twice runs twice, and a null one is stored but skipped later.
int ag_add_cleanup(void (*callback)()) {
    auto* entry = static_cast<CleanupEntry*>(ag_alloc(sizeof(CleanupEntry)));
    if (entry == nullptr)
        return -1;
    entry->callback = callback;
    entry->next = nullptr;
    if (gCleanupTail != nullptr)
        gCleanupTail->next = entry;
    else
        gCleanupHead = entry;
    gCleanupTail = entry;
    return 0;
}

int ag_library_cleanup() {
    CleanupEntry* entry = gCleanupHead;
    // The list is detached before any callback runs, so one that calls ag_add_cleanup starts a
    // fresh list, left for the next clean-up call.
    gCleanupHead = nullptr;
    gCleanupTail = nullptr;
    while (entry != nullptr) {
        CleanupEntry* next = entry->next;
        if (entry->callback != nullptr)
            entry->callback();
        ag_dealloc(&entry, sizeof(CleanupEntry));
        entry = next;
    }
    return 0;
}

void* ag_alloc(size_t bytes) {
    return gAlloc(bytes);
}

// bytes has to match the size asked for, as both the block lookup and the free hook receive it.
// The pointer is null afterwards on either path.
void ag_dealloc(void** p, size_t bytes) {
    if (p == nullptr || *p == nullptr)
        return;
    // A piece of a spline's block goes back to its block, whatever hook is
    // installed now.
    if (agPrivate::splineBlocksExist() && agPrivate::splineBlockGiveBack(*p, bytes)) {
        *p = nullptr;
        return;
    }
    gFree(p, bytes);
    *p = nullptr;
}

bool agPrivate::allocHooksAreDefault() {
    return gAlloc == allocDefault && gFree == ag_free_default;
}

void ag_free_default(void** p, size_t) {
    if (p == nullptr || *p == nullptr)
        return;
    std::free(*p);
    *p = nullptr;
}

// Writes the routine number, or 1 when that is 0, so a report through this hook never leaves a
// status of 0.
void ag_status_default(int routine, int, int, int, int* status) {
    if (status != nullptr)
        *status = routine != 0 ? routine : 1;
}

void ag_lock_noop() {}

void ag_print_default(const char* text) {
    if (text != nullptr)
        std::fputs(text, stdout);
}

// The hooks change as a pair: if either is null, both defaults return. Memory obtained before a
// switch and freed after it goes to the new free hook, spline-block pieces excepted, so the new
// pair must be able to release it.
void ag_set_alloc_hooks(AG_ALLOC_HOOK alloc, AG_FREE_HOOK free) {
    if (alloc != nullptr && free != nullptr) {
        gAlloc = alloc;
        gFree = free;
    } else {
        gAlloc = allocDefault;
        gFree = ag_free_default;
    }
}

void ag_get_alloc_hooks(AG_ALLOC_HOOK* alloc, AG_FREE_HOOK* free) {
    if (alloc != nullptr)
        *alloc = gAlloc;
    if (free != nullptr)
        *free = gFree;
}

void ag_set_status_hook(AG_STATUS_HOOK hook) {
    gStatus = hook != nullptr ? hook : ag_status_default;
}

AG_STATUS_HOOK ag_get_status_hook() {
    return gStatus;
}

void ag_status(int routine, int position, int code, int level, int* status) {
    gStatus(routine, position, code, level, status);
}

// A null lock clears both hooks, which also turns the recycling pools off, since ag_pools_enabled
// looks at gLock. A lock without an unlock gets the do-nothing one.
void ag_set_lock_hooks(AG_LOCK_HOOK lock, AG_LOCK_HOOK unlock) {
    if (lock != nullptr) {
        gLock = lock;
        gUnlock = unlock != nullptr ? unlock : ag_lock_noop;
    } else {
        gLock = nullptr;
        gUnlock = nullptr;
    }
}

int ag_pools_enabled() {
    return gLock != nullptr ? 1 : 0;
}

void ag_lock() {
    if (gLock != nullptr)
        gLock();
}

void ag_unlock() {
    if (gUnlock != nullptr)
        gUnlock();
}

AG_BEZIER_HOOK ag_set_bezier_hook(AG_BEZIER_HOOK hook) {
    AG_BEZIER_HOOK old = gBezier;
    gBezier = hook;
    return old;
}

int ag_bezier_out(int count, double* points) {
    if (gBezier == nullptr)
        return -1;
    return gBezier(count, points);
}

AG_INTERRUPT_HOOK ag_set_interrupt_hook(AG_INTERRUPT_HOOK hook) {
    AG_INTERRUPT_HOOK old = gInterrupt;
    gInterrupt = hook;
    return old;
}

void* ag_interrupt_check() {
    return gInterrupt != nullptr ? gInterrupt() : nullptr;
}

// Null for n = 0 too, and for counts whose byte size would overflow size_t.
double* ag_dbl_alloc(size_t n) {
    if (n == 0 || n > SIZE_MAX / sizeof(double))
        return nullptr;
    return static_cast<double*>(ag_alloc(n * sizeof(double)));
}

void ag_dbl_free(double** p, size_t n) {
    ag_dealloc(p, n * sizeof(double));
}

// Two allocations: the row pointers and one block for the values. With count 3 and step 4 the rows
// start at offsets 0, 4 and 8. rows[0] is the block itself, and ag_dbl_rows_free relies on that,
// so callers must not reorder the pointers.
double** ag_dbl_rows_alloc(int count, int step) {
    if (count < 1 || step < 1)
        return nullptr;
    size_t total = static_cast<size_t>(count) * static_cast<size_t>(step);
    auto** rows = static_cast<double**>(ag_alloc(sizeof(double*) * static_cast<size_t>(count)));
    if (rows == nullptr)
        return nullptr;
    double* block = ag_dbl_alloc(total);
    if (block == nullptr) {
        ag_dealloc(&rows, sizeof(double*) * static_cast<size_t>(count));
        return nullptr;
    }
    for (int i = 0; i < count; ++i)
        rows[i] = block + static_cast<size_t>(i) * static_cast<size_t>(step);
    return rows;
}

void ag_dbl_rows_free(double*** rows, int count, int step) {
    if (rows == nullptr || *rows == nullptr)
        return;
    if (count < 1) {
        *rows = nullptr;
        return;
    }
    double* block = (*rows)[0];
    ag_dbl_free(&block, static_cast<size_t>(count) * static_cast<size_t>(step > 0 ? step : 0));
    ag_dealloc(rows, sizeof(double*) * static_cast<size_t>(count));
}

struct AG_WORK_BLOCK {
    AG_WORK_BLOCK* next;
    // Kept because the free hook needs the size, while the caller hands over only the list head.
    size_t bytes;
    // The caller's memory follows, aligned for doubles.
    alignas(16) unsigned char data[1];
};

namespace {

// Pushes the block on the front of the caller's list and returns the address after the header. The
// size check keeps header plus bytes from wrapping round to a small number.
void* workAllocDefault(AG_WORK_BLOCK** head, size_t bytes) {
    if (head == nullptr || bytes > SIZE_MAX - sizeof(AG_WORK_BLOCK))
        return nullptr;
    auto* block = static_cast<AG_WORK_BLOCK*>(ag_alloc(sizeof(AG_WORK_BLOCK) + bytes));
    if (block == nullptr)
        return nullptr;
    block->bytes = bytes;
    block->next = *head;
    *head = block;
    return block->data;
}

void workFreeAllDefault(AG_WORK_BLOCK** head) {
    if (head == nullptr)
        return;
    AG_WORK_BLOCK* block = *head;
    *head = nullptr;
    while (block != nullptr) {
        AG_WORK_BLOCK* next = block->next;
        ag_dealloc(&block, sizeof(AG_WORK_BLOCK) + block->bytes);
        block = next;
    }
}

AG_WORK_ALLOC_HOOK gWorkAlloc = workAllocDefault;
AG_WORK_FREE_HOOK gWorkFree = workFreeAllDefault;

} // namespace

void* ag_work_alloc(AG_WORK_BLOCK** head, size_t bytes) {
    return gWorkAlloc(head, bytes);
}

void ag_work_free_all(AG_WORK_BLOCK** head) {
    gWorkFree(head);
}

// Switch only while no chain is live: the default release walks AG_WORK_BLOCK headers, which
// another allocator need not have written.
void ag_set_work_hooks(AG_WORK_ALLOC_HOOK alloc, AG_WORK_FREE_HOOK free) {
    if (alloc != nullptr && free != nullptr) {
        gWorkAlloc = alloc;
        gWorkFree = free;
    } else {
        gWorkAlloc = workAllocDefault;
        gWorkFree = workFreeAllDefault;
    }
}
