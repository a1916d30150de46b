/*
 * Stores square matrices in seven interchangeable layouts and solves linear systems with them by
 * sparse elimination. Kind 1 keeps rows as column-sorted lists, 2 as search trees, 3 and 4 as one
 * dense block (full or packed lower triangle), 5 and 6 as dense rows allocated on first write, and
 * 7 mixes a packed half with tree rows. Entries are filled in through ag_spmat_ref, and the
 * solvers convert to kind 1 before eliminating. Sparse entries come from a pool owned by their
 * matrix, so they must return to that same pool. nrows, which starts at 0, sets how many rows
 * copying and solving use.
 */
#include "Components/Geometry/Surfaces/agSpMat.h"

#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"

#include <cmath>
#include <cstring>

namespace {

bool spmatDenseKind(int kind) {
    return kind >= 3 && kind <= 6;
}

bool spmatTriangularKind(int kind) {
    return kind == 4 || kind == 6 || kind == 7;
}

// Rows of kind 7 below n/2 are dense; the others are sparse trees.
bool spmatRowIsDense(const AG_SPMAT* m, int i) {
    return spmatDenseKind(m->kind) || (m->kind == 7 && i < m->n / 2);
}

// Also the offset at which packed row i begins: rows 0 to 2 take 1 + 2 + 3 = 6 values, so row 3
// starts at 6.
size_t spmatPackedSize(int rows) {
    return static_cast<size_t>(rows) * static_cast<size_t>(rows + 1) / 2;
}

// Recomputes the size of the shared block from kind and n, so both must still be what they were at
// allocation when the block is released. Kinds 5 and 6 own their rows separately and give 0 here.
size_t spmatDenseBytes(const AG_SPMAT* m) {
    const size_t n = static_cast<size_t>(m->n);
    switch (m->kind) {
    case 3:
        return n * n * sizeof(double);
    case 4:
        return spmatPackedSize(m->n) * sizeof(double);
    case 7:
        return spmatPackedSize(m->n / 2) * sizeof(double);
    default:
        return 0;
    }
}

// Length of dense row i of a kind 5 or 6 matrix.
size_t spmatOwnRowLength(const AG_SPMAT* m, int i) {
    return static_cast<size_t>(m->kind == 6 ? i + 1 : m->n);
}

// Recurses to the left and loops to the right. The right link is read first because releasing an
// entry overwrites its links.
void spmatReleaseSubtree(AG_SPMAT* m, AG_SPENTRY* e, bool list) {
    while (e != nullptr) {
        AG_SPENTRY* right = e->next;
        if (!list)
            spmatReleaseSubtree(m, e->left, false);
        ag_spmat_node_release(m, e);
        e = right;
    }
}

int spmatSubtreeHeight(const AG_SPENTRY* e) {
    return e != nullptr ? e->height : 0;
}

// Recursive insertion that works on the address of the link, so a rotation lower down updates the
// parent directly. changed says whether the subtree's height changed and stops the height updates
// going up as soon as it did not; inserted says whether an entry was made. An existing column is
// returned untouched.
AG_SPENTRY* spmatTreeInsert(AG_SPENTRY** root, int col, AG_SPMAT* m, int* changed, int* inserted) {
    AG_SPENTRY* at = *root;
    if (at == nullptr) {
        AG_SPENTRY* e = ag_spmat_node_new(m);
        if (e == nullptr) {
            *changed = 0;
            return nullptr;
        }
        e->height = 1;
        e->left = e->next = nullptr;
        e->col = col;
        e->value = 0;
        *root = e;
        *changed = 1;
        *inserted = 1;
        return e;
    }
    if (col == at->col) {
        *changed = 0;
        return at;
    }
    AG_SPENTRY* e =
        spmatTreeInsert(col < at->col ? &at->left : &at->next, col, m, changed, inserted);
    if (*changed != 0) {
        ag_sprow_tree_height(at, changed);
        if (*changed != 0)
            ag_sprow_tree_rebalance(root);
    }
    return e;
}

// In-order chaining of a tree into a list; returns the head and leaves the
// last entry in *tail.
AG_SPENTRY* spmatChainTree(AG_SPENTRY* e, AG_SPENTRY** tail) {
    if (e == nullptr) {
        *tail = nullptr;
        return nullptr;
    }
    // The left subtree is chained first and its tail joined to this entry, which keeps ascending
    // column order while reusing the entries.
    AG_SPENTRY* leftTail = nullptr;
    AG_SPENTRY* head = spmatChainTree(e->left, &leftTail);
    AG_SPENTRY* rightTail = nullptr;
    AG_SPENTRY* right = spmatChainTree(e->next, &rightTail);
    e->left = nullptr;
    e->next = right;
    if (leftTail != nullptr)
        leftTail->next = e;
    else
        head = e;
    *tail = rightTail != nullptr ? rightTail : e;
    return head;
}

// Builds a tree of the first c entries of the list at *cursor, advancing it.
AG_SPENTRY* spmatBuildTree(AG_SPENTRY** cursor, int c) {
    // Takes the middle entry as root: five entries with columns 1 to 5 give root 3, with 2 over 1
    // on the left and 5 over 4 on the right. The list must hold at least c entries.
    if (c <= 0)
        return nullptr;
    const int leftCount = c / 2;
    AG_SPENTRY* left = spmatBuildTree(cursor, leftCount);
    // After the left part is built the cursor stands on the root; it has to move on before the
    // root's next link is reused as the right child.
    AG_SPENTRY* root = *cursor;
    *cursor = root->next;
    root->left = left;
    root->next = spmatBuildTree(cursor, c - leftCount - 1);
    int ignored = 0;
    root->height = 0;
    ag_sprow_tree_height(root, &ignored);
    return root;
}

// The list entry of that column, made in order when absent.
AG_SPENTRY* spmatListRef(AG_SPMAT* m, AG_SPENTRY** head, int col) {
    // Walking the links rather than the entries makes insertion at the head the same as anywhere
    // else.
    AG_SPENTRY** link = head;
    while (*link != nullptr && (*link)->col < col)
        link = &(*link)->next;
    if (*link != nullptr && (*link)->col == col)
        return *link;
    AG_SPENTRY* e = ag_spmat_node_new(m);
    if (e == nullptr)
        return nullptr;
    e->height = 1;
    e->left = nullptr;
    e->col = col;
    e->value = 0;
    e->next = *link;
    *link = e;
    return e;
}

// Swaps the contents, not the pointers, so a caller's pointer keeps addressing the converted
// matrix.
void spmatExchange(AG_SPMAT* a, AG_SPMAT* b) {
    AG_SPMAT t = *a;
    *a = *b;
    *b = t;
}

// The list rows of l += x * (list row src), merged in column order.
void spmatListAxpy(AG_SPMAT* target, AG_SPENTRY** dst, double x, const AG_SPENTRY* src) {
    // Multiples below ag_eps leave the row as it is, which avoids fill-in of negligible entries.
    if (std::fabs(x) < ag_eps)
        return;
    // Both lists ascend, so link only moves forward and the merge is linear. Adding 2 x {2: 3, 4:
    // 5} to {1: 2, 4: 1} gives {1: 2, 2: 6, 4: 11}. A sum that cancels to 0 stays stored.
    AG_SPENTRY** link = dst;
    for (; src != nullptr; src = src->next) {
        while (*link != nullptr && (*link)->col < src->col)
            link = &(*link)->next;
        if (*link != nullptr && (*link)->col == src->col) {
            (*link)->value += x * src->value;
        } else {
            AG_SPENTRY* e = ag_spmat_node_new(target);
            if (e == nullptr)
                return;
            e->height = 1;
            e->left = nullptr;
            e->col = src->col;
            e->value = x * src->value;
            e->next = *link;
            *link = e;
        }
        link = &(*link)->next;
    }
}

bool spmatStopRequested() {
    return ag_interrupt_check() != nullptr;
}

// Exchanges pointers, including those in rhs: afterwards solution i is found through rhs[i], not
// through a row pointer the caller saved earlier.
void spmatSwapRows(AG_SPMAT* A, double** rhs, int a, int b) {
    if (a == b)
        return;
    AG_SPENTRY* t = A->rows[a];
    A->rows[a] = A->rows[b];
    A->rows[b] = t;
    if (rhs != nullptr) {
        double* r = rhs[a];
        rhs[a] = rhs[b];
        rhs[b] = r;
    }
}

void spmatScaleRow(AG_SPENTRY* e, double f) {
    for (; e != nullptr; e = e->next)
        e->value *= f;
}

// The elimination shared by the three solvers. diag selects the
// diagonal-first pivoting; C (or null) receives every row operation.
void spmatEliminate(AG_SPMAT* A, double** rhs, int d, AG_SPMAT* C, bool diag, int* status) {
    *status = 1;
    if (A == nullptr || rhs == nullptr || A->nrows < 0 || A->nrows > A->n)
        return;
    // Everything below relies on sorted list rows, so both matrices change layout in place and
    // stay kind 1 afterwards.
    if (ag_spmat_convert(A, 1) != 0)
        return;
    if (C != nullptr && (ag_spmat_convert(C, 1) != 0 || C->n < A->nrows))
        return;
    const int N = A->nrows;
    // Before step j, rows j and beyond hold no column below j, since leading entries are popped as
    // they are eliminated. Looking at the first entry is therefore enough to know whether a row
    // takes part. The pivot itself is popped too, leaving finished rows with an implied unit
    // diagonal.
    for (int j = 0; j < N; ++j) {
        // With a second matrix each column costs more, so the interrupt is polled every time
        // instead of every 100 columns. A stop leaves the status at 1 and the matrices partly
        // eliminated.
        const bool poll = C != nullptr || (j + 1) % 100 == 0;
        if (poll && spmatStopRequested())
            return;
        int best = j;
        // Diagonal-first pivoting keeps row j whenever its entry in column j is nonzero, and
        // otherwise takes the first row below that has one. The pivot is then tested by absolute
        // size, unlike the relative test of the other branch.
        if (diag) {
            auto usable = [&](int r) {
                const AG_SPENTRY* e = A->rows[r];
                return e != nullptr && e->col == j && e->value != 0.0;
            };
            if (!usable(j))
                for (int r = j + 1; r < N; ++r)
                    if (usable(r)) {
                        best = r;
                        break;
                    }
            const AG_SPENTRY* p = A->rows[best];
            if (p == nullptr || p->col != j || !(std::fabs(p->value) > ag_eps))
                return;
        } else {
            // Picks the row whose leading entry is largest relative to its own row, so badly
            // scaled rows do not win by size alone: {1, 100} scores 0.01 and {1, 1} scores 1.
            double bestRatio = -1;
            for (int r = j; r < N; ++r) {
                const double q = ag_sprow_pivot_ratio(A->rows[r], j);
                if (q > bestRatio) {
                    bestRatio = q;
                    best = r;
                }
            }
            if (!(bestRatio > ag_eps))
                return;
        }
        spmatSwapRows(A, rhs, j, best);
        if (C != nullptr)
            spmatSwapRows(C, nullptr, j, best);
        // The factor must be read before the pop, which hands the pivot's entry back to the pool.
        const double f = 1.0 / A->rows[j]->value;
        ag_spmat_row_pop(A, j);
        spmatScaleRow(A->rows[j], f);
        for (int k = 0; k < d; ++k)
            rhs[j][k] *= f;
        if (C != nullptr)
            spmatScaleRow(C->rows[j], f);
        for (int l = j + 1; l < N; ++l) {
            AG_SPENTRY* first = A->rows[l];
            if (first == nullptr || first->col != j)
                continue;
            // As with the pivot, the value is saved before its entry is released.
            const double mult = first->value;
            ag_spmat_row_pop(A, l);
            // In this mode a negligible multiplier is skipped for the right-hand side as well as
            // for the row.
            if (diag && std::fabs(mult) < ag_eps)
                continue;
            for (int k = 0; k < d; ++k)
                rhs[l][k] -= mult * rhs[j][k];
            // Row j no longer contains its pivot, so this update cannot bring column j back into
            // row l.
            ag_spmat_row_axpy(A, -mult, j, l);
            if (C != nullptr)
                ag_spmat_row_axpy(C, -mult, j, l);
        }
    }
    // Runs upward so that rhs[e->col] is already final, as the remaining columns of row i lie to
    // its right. Columns at or beyond N have no unknown here and are skipped. C receives the same
    // operations and ends as the inverse of A applied to the original C, apart from the multiples
    // below ag_eps that the row update ignores.
    for (int i = N - 1; i >= 0; --i)
        for (const AG_SPENTRY* e = A->rows[i]; e != nullptr; e = e->next) {
            if (e->col >= N)
                continue;
            for (int k = 0; k < d; ++k)
                rhs[i][k] -= e->value * rhs[e->col][k];
            if (C != nullptr)
                ag_spmat_row_axpy(C, -e->value, e->col, i);
        }
    *status = 0;
}

} // namespace

// Returns a zeroed matrix whose rows are empty; nrows is left at 0 for the caller to set.
AG_SPMAT* ag_spmat_create(int n, int kind) {
    if (kind < 1 || kind > 7 || n < 0)
        return nullptr;
    auto* m = static_cast<AG_SPMAT*>(ag_alloc(sizeof(AG_SPMAT)));
    if (m == nullptr)
        return nullptr;
    // Zeroing first lets ag_spmat_free take a half-built matrix when a later allocation fails.
    std::memset(m, 0, sizeof(AG_SPMAT));
    m->kind = kind;
    m->n = n;
    // At least one slot is requested, so n = 0 still gets valid arrays; ag_spmat_free repeats the
    // same rule to pass matching sizes.
    const size_t slots = static_cast<size_t>(n > 0 ? n : 1);
    m->rows = static_cast<AG_SPENTRY**>(ag_alloc(slots * sizeof(AG_SPENTRY*)));
    m->drows = static_cast<double**>(ag_alloc(slots * sizeof(double*)));
    if (m->rows == nullptr || m->drows == nullptr) {
        ag_spmat_free(m);
        return nullptr;
    }
    std::memset(m->rows, 0, slots * sizeof(AG_SPENTRY*));
    std::memset(m->drows, 0, slots * sizeof(double*));
    const size_t bytes = spmatDenseBytes(m);
    if (bytes > 0) {
        m->dense = static_cast<double*>(ag_alloc(bytes));
        if (m->dense == nullptr) {
            ag_spmat_free(m);
            return nullptr;
        }
        std::memset(m->dense, 0, bytes);
        // For kind 7 just the first n/2 rows point into the block; the others keep a null dense
        // pointer and use trees.
        const int denseRows = kind == 7 ? n / 2 : n;
        for (int i = 0; i < denseRows; ++i)
            m->drows[i] = kind == 3 ? m->dense + static_cast<size_t>(i) * static_cast<size_t>(n)
                                    : m->dense + spmatPackedSize(i);
    }
    return m;
}

// Row buffers go before the array that points to them. Sparse entries need no walk, because they
// live inside the pool blocks.
void ag_spmat_free(AG_SPMAT* m) {
    if (m == nullptr)
        return;
    const size_t slots = static_cast<size_t>(m->n > 0 ? m->n : 1);
    if (m->drows != nullptr && (m->kind == 5 || m->kind == 6))
        for (int i = 0; i < m->n; ++i)
            if (m->drows[i] != nullptr)
                ag_dealloc(&m->drows[i], spmatOwnRowLength(m, i) * sizeof(double));
    if (m->dense != nullptr)
        ag_dealloc(&m->dense, spmatDenseBytes(m));
    for (AG_SPPOOL* b = m->pool; b != nullptr;) {
        AG_SPPOOL* next = b->nextBlock;
        const size_t bytes = sizeof(AG_SPPOOL) + static_cast<size_t>(b->slots) * sizeof(AG_SPENTRY);
        ag_dealloc(&b, bytes);
        b = next;
    }
    if (m->rows != nullptr)
        ag_dealloc(&m->rows, slots * sizeof(AG_SPENTRY*));
    if (m->drows != nullptr)
        ag_dealloc(&m->drows, slots * sizeof(double*));
    ag_dealloc(&m, sizeof(AG_SPMAT));
}

// Empties the values but keeps the storage: sparse entries return to the pool and dense rows are
// zeroed. nrows is not touched.
void ag_spmat_clear(AG_SPMAT* m) {
    if (m == nullptr)
        return;
    for (int i = 0; i < m->n; ++i) {
        if (m->rows[i] != nullptr)
            ag_spmat_row_clear(m, i);
        if (m->kind == 5 || m->kind == 6)
            if (m->drows[i] != nullptr)
                std::memset(m->drows[i], 0, spmatOwnRowLength(m, i) * sizeof(double));
    }
    if (m->dense != nullptr)
        std::memset(m->dense, 0, spmatDenseBytes(m));
}

// The sorted order lets the search stop at the first larger column.
AG_SPENTRY* ag_sprow_list_find(AG_SPENTRY* row, int col) {
    for (; row != nullptr && row->col <= col; row = row->next)
        if (row->col == col)
            return row;
    return nullptr;
}

AG_SPENTRY* ag_sprow_tree_find(AG_SPENTRY* row, int col) {
    while (row != nullptr && row->col != col)
        row = col < row->col ? row->left : row->next;
    return row;
}

AG_SPENTRY* ag_spmat_find(int col, int i, AG_SPMAT* m) {
    if (m == nullptr || i < 0 || i >= m->n)
        return nullptr;
    return m->kind == 1 ? ag_sprow_list_find(m->rows[i], col) : ag_sprow_tree_find(m->rows[i], col);
}

// Null can mean a bad index, an absent entry, an unallocated row or a place above the diagonal of
// a triangular layout, so readers treat it as zero. In kind 7 the diagonal limit applies to the
// dense rows alone.
double* ag_spmat_at(AG_SPMAT* m, int i, int j) {
    if (m == nullptr || i < 0 || i >= m->n || j < 0 || j >= m->n)
        return nullptr;
    if (spmatRowIsDense(m, i)) {
        if (spmatTriangularKind(m->kind) && j > i)
            return nullptr;
        return m->drows[i] != nullptr ? m->drows[i] + j : nullptr;
    }
    AG_SPENTRY* e = ag_spmat_find(j, i, m);
    return e != nullptr ? &e->value : nullptr;
}

// Makes the entry, or the dense row, with value 0 when it is absent. For sparse rows the pointer
// stays good through later insertions, since these relink entries without moving them.
double* ag_spmat_ref(AG_SPMAT* m, int i, int j) {
    if (m == nullptr || i < 0 || i >= m->n || j < 0 || j >= m->n)
        return nullptr;
    if (spmatRowIsDense(m, i)) {
        if (spmatTriangularKind(m->kind) && j > i)
            return nullptr;
        // Reached by kinds 5 and 6 only: in the other dense layouts the row pointers are set at
        // creation.
        if (m->drows[i] == nullptr) {
            const size_t len = spmatOwnRowLength(m, i);
            m->drows[i] = ag_dbl_alloc(len);
            if (m->drows[i] == nullptr)
                return nullptr;
            std::memset(m->drows[i], 0, len * sizeof(double));
        }
        return m->drows[i] + j;
    }
    AG_SPENTRY* e = nullptr;
    if (m->kind == 1) {
        e = spmatListRef(m, &m->rows[i], j);
    } else {
        int changed = 0;
        e = ag_sprow_insert(&m->rows[i], j, m, &changed);
    }
    return e != nullptr ? &e->value : nullptr;
}

// Reports through changed whether an entry was added; the height flag used during the recursion
// stays internal.
AG_SPENTRY* ag_sprow_insert(AG_SPENTRY** root, int col, AG_SPMAT* m, int* changed) {
    int heightChanged = 0, inserted = 0;
    AG_SPENTRY* e = spmatTreeInsert(root, col, m, &heightChanged, &inserted);
    if (changed != nullptr)
        *changed = inserted;
    return e;
}

// Entries are taken from one free list, kept in the first pool block and chained through left.
AG_SPENTRY* ag_spmat_node_new(AG_SPMAT* m) {
    if (m == nullptr)
        return nullptr;
    if (m->pool == nullptr || m->pool->freeList == nullptr) {
        // The block size is m->block when set, otherwise n, and at least 1.
        const int count = m->block > 0 ? m->block : (m->n > 0 ? m->n : 1);
        const size_t bytes = sizeof(AG_SPPOOL) + static_cast<size_t>(count) * sizeof(AG_SPENTRY);
        auto* b = static_cast<AG_SPPOOL*>(ag_alloc(bytes));
        if (b == nullptr)
            return nullptr;
        b->slots = count;
        b->freeList = nullptr;
        // The entries follow the header within the same allocation, which is why the release size
        // adds both.
        b->entries = reinterpret_cast<AG_SPENTRY*>(b + 1);
        for (int k = 0; k < count; ++k) {
            b->entries[k].left = k + 1 < count ? &b->entries[k + 1] : nullptr;
            b->entries[k].next = nullptr;
        }
        if (m->pool == nullptr) {
            b->nextBlock = nullptr;
            m->pool = b;
        } else {
            // A new block goes second in the chain, so the block holding the free list stays
            // first.
            b->nextBlock = m->pool->nextBlock;
            m->pool->nextBlock = b;
        }
        // Nothing is lost by this assignment: a block is added only when the free list is empty.
        m->pool->freeList = b->entries;
    }
    AG_SPENTRY* e = m->pool->freeList;
    m->pool->freeList = e->left;
    e->left = e->next = nullptr;
    e->height = 1;
    e->col = 0;
    e->value = 0;
    return e;
}

// Puts the entry at the front of the free list. Both links are overwritten, so callers read what
// they need from it beforehand.
void ag_spmat_node_release(AG_SPMAT* m, AG_SPENTRY* e) {
    if (m == nullptr || e == nullptr || m->pool == nullptr)
        return;
    e->next = nullptr;
    e->left = m->pool->freeList;
    m->pool->freeList = e;
}

void ag_spmat_row_clear(AG_SPMAT* m, int i) {
    if (m == nullptr || i < 0 || i >= m->n)
        return;
    // Tree rows have both children; a list row only `next` links, so a
    // subtree walk covers both.
    spmatReleaseSubtree(m, m->rows[i], m->kind == 1);
    m->rows[i] = nullptr;
}

// For list rows: the rest of the row is taken from next alone, which would drop the left part of a
// tree.
void ag_spmat_row_pop(AG_SPMAT* m, int i) {
    if (m == nullptr || i < 0 || i >= m->n || m->rows[i] == nullptr)
        return;
    AG_SPENTRY* e = m->rows[i];
    m->rows[i] = e->next;
    ag_spmat_node_release(m, e);
}

// Expects list rows, as it merges along next.
void ag_spmat_row_axpy(AG_SPMAT* m, double x, int k, int l) {
    if (m == nullptr || k < 0 || l < 0 || k >= m->n || l >= m->n)
        return;
    spmatListAxpy(m, &m->rows[l], x, m->rows[k]);
}

// New entries come from B's pool, since B's row will own them.
void ag_spmat_row_axpy_from(double x, AG_SPMAT* A, int k, AG_SPMAT* B, int l) {
    if (A == nullptr || B == nullptr || k < 0 || k >= A->n || l < 0 || l >= B->n)
        return;
    spmatListAxpy(B, &B->rows[l], x, A->rows[k]);
}

void ag_spmat_row_copy_from(AG_SPMAT* A, int k, AG_SPMAT* B, int l) {
    if (A == nullptr || B == nullptr || k < 0 || k >= A->n || l < 0 || l >= B->n)
        return;
    // Row l is released before row k is read, so copying a row onto itself would empty it.
    ag_spmat_row_clear(B, l);
    AG_SPENTRY** link = &B->rows[l];
    for (const AG_SPENTRY* s = A->rows[k]; s != nullptr; s = s->next) {
        AG_SPENTRY* e = ag_spmat_node_new(B);
        if (e == nullptr)
            return;
        e->col = s->col;
        e->value = s->value;
        *link = e;
        // Appending at the tail keeps the source's column order, and new entries arrive with a
        // null next, so the list is terminated at every step.
        link = &e->next;
    }
}

AG_SPENTRY* ag_sprow_tree_to_list(AG_SPENTRY* root) {
    AG_SPENTRY* tail = nullptr;
    return spmatChainTree(root, &tail);
}

// A count of 0 or less asks for the list to be counted here; a positive one must not exceed its
// length.
AG_SPENTRY* ag_sprow_list_to_tree(AG_SPENTRY* list, int count) {
    if (count <= 0) {
        count = 0;
        for (const AG_SPENTRY* e = list; e != nullptr; e = e->next)
            ++count;
    }
    AG_SPENTRY* cursor = list;
    return spmatBuildTree(&cursor, count);
}

// Relies on the children's heights being current, so updates go from the bottom up.
void ag_sprow_tree_height(AG_SPENTRY* e, int* changed) {
    const int lh = spmatSubtreeHeight(e->left), rh = spmatSubtreeHeight(e->next);
    const int h = 1 + (lh > rh ? lh : rh);
    *changed = h != e->height ? 1 : 0;
    e->height = h;
}

// A single rotation when one side is more than one level higher. The subtree that changes parent
// lies between a and b in column order, so searches still work.
void ag_sprow_tree_rebalance(AG_SPENTRY** root) {
    AG_SPENTRY* a = *root;
    if (a == nullptr)
        return;
    const int lh = spmatSubtreeHeight(a->left), rh = spmatSubtreeHeight(a->next);
    int ignored = 0;
    if (rh > lh + 1) {
        AG_SPENTRY* b = a->next;
        a->next = b->left;
        b->left = a;
        // a is now a child of b, so its height has to be settled first.
        ag_sprow_tree_height(a, &ignored);
        ag_sprow_tree_height(b, &ignored);
        *root = b;
    } else if (lh > rh + 1) {
        AG_SPENTRY* b = a->left;
        a->left = b->next;
        b->next = a;
        ag_sprow_tree_height(a, &ignored);
        ag_sprow_tree_height(b, &ignored);
        *root = b;
    }
}

// Copies the nonzero values entry by entry between two layouts, leaving dst empty with nrows 0
// when it is too small. If either side is triangular, the part above the diagonal is not carried
// over.
void ag_spmat_copy(AG_SPMAT* src, AG_SPMAT* dst) {
    if (src == nullptr || dst == nullptr)
        return;
    ag_spmat_clear(dst);
    if (dst->n < src->nrows) {
        dst->nrows = 0;
        return;
    }
    dst->nrows = src->nrows;
    const bool triangular = spmatTriangularKind(src->kind) || spmatTriangularKind(dst->kind);
    const bool mixed = src->kind == 7 || dst->kind == 7;
    const int half = (mixed ? (src->kind == 7 ? src->n : dst->n) : 0) / 2;
    for (int i = 0; i < src->nrows; ++i) {
        int top = src->nrows - 1;
        if (triangular)
            top = i;
        // With kind 7 on either side, rows from n/2 on are copied up to column n/2 - 1. For n =
        // 10, row 3 copies columns 3 to 0 and row 7 columns 4 to 0.
        if (mixed && i >= half)
            top = half - 1;
        // Going from right to left makes each insertion into a list row land at its head, so no
        // walk is needed.
        for (int j = top; j >= 0; --j) {
            const double* v = ag_spmat_at(src, i, j);
            if (v == nullptr || *v == 0.0)
                continue;
            double* w = ag_spmat_ref(dst, i, j);
            if (w != nullptr)
                *w = *v;
        }
    }
}

// Changes the layout under the same matrix pointer. Between lists and trees the entries are just
// relinked, so addresses of their values survive; the general route rebuilds the storage and
// invalidates them.
int ag_spmat_convert(AG_SPMAT* m, int kind) {
    if (m == nullptr || kind < 1 || kind > 7)
        return -1;
    if (m->kind == kind)
        return 0;
    if ((m->kind == 1 || m->kind == 2) && (kind == 1 || kind == 2)) {
        for (int i = 0; i < m->nrows; ++i)
            m->rows[i] = kind == 1 ? ag_sprow_tree_to_list(m->rows[i])
                                   : ag_sprow_list_to_tree(m->rows[i], 0);
        m->kind = kind;
        return 0;
    }
    if (m->kind == 7 && kind == 1) {
        const int half = m->n / 2;
        // These pointers lead into the shared block released below.
        for (int i = 0; i < half; ++i)
            m->drows[i] = nullptr;
        m->kind = 2;
        for (int i = 0; i < m->n; ++i)
            m->rows[i] = ag_sprow_tree_to_list(m->rows[i]);
        m->kind = 1;
        for (int i = 0; i < half; ++i) {
            const double* row = m->dense + spmatPackedSize(i);
            // Descending columns with insertion at the head give an ascending list.
            for (int j = i; j >= 0; --j) {
                // Values at the rounding floor are dropped so that cancelled
                // sums do not become fill-in of the elimination.
                if (!(std::fabs(row[j]) > ag_eps2))
                    continue;
                AG_SPENTRY* e = ag_spmat_node_new(m);
                if (e == nullptr)
                    return -1;
                e->col = j;
                e->value = row[j];
                e->next = m->rows[i];
                m->rows[i] = e;
            }
        }
        // The block's size is derived from kind, so kind 7 is restored for the moment it takes to
        // compute it.
        m->kind = 7;
        const size_t bytes = spmatDenseBytes(m);
        m->kind = 1;
        ag_dealloc(&m->dense, bytes);
        return 0;
    }
    AG_SPMAT* fresh = ag_spmat_create(m->n, kind);
    if (fresh == nullptr)
        return -1;
    fresh->block = m->block;
    ag_spmat_copy(m, fresh);
    // After the exchange fresh holds the old storage together with its old kind, which is what the
    // release needs to get the sizes right.
    spmatExchange(m, fresh);
    ag_spmat_free(fresh);
    return 0;
}

// Completes a symmetric matrix from its lower triangle: each entry (i, j) left of the diagonal is
// appended to row j as (j, i). The rows must hold nothing right of the diagonal on entry.
void ag_spmat_mirror_lower(AG_SPMAT* m) {
    if (m == nullptr || m->kind != 1)
        return;
    const size_t slots = static_cast<size_t>(m->n > 0 ? m->n : 1);
    auto** tails = static_cast<AG_SPENTRY**>(ag_alloc(slots * sizeof(AG_SPENTRY*)));
    if (tails == nullptr)
        return;
    std::memset(tails, 0, slots * sizeof(AG_SPENTRY*));
    // Rows are taken in ascending order, so copies reach row j with growing columns and can go
    // straight to its tail. With entries (1, 0) and (2, 0), row 0 receives column 1 and then
    // column 2.
    for (int i = 0; i < m->nrows; ++i) {
        AG_SPENTRY* last = nullptr;
        AG_SPENTRY* e = m->rows[i];
        for (; e != nullptr && e->col < i; e = e->next) {
            const int j = e->col;
            AG_SPENTRY* copy = ag_spmat_node_new(m);
            if (copy != nullptr) {
                copy->col = i;
                copy->value = e->value;
                if (tails[j] != nullptr)
                    tails[j]->next = copy;
                else
                    m->rows[j] = copy;
                tails[j] = copy;
            }
            last = e;
        }
        // The tail is the diagonal entry when there is one, else the last entry before it, or null
        // for an empty row, whose first copy then becomes the head.
        tails[i] = e != nullptr ? e : last;
    }
    ag_dealloc(&tails, slots * sizeof(AG_SPENTRY*));
}

// Size of the leading entry relative to the largest in the row, between 0 and 1; 0 when the row
// does not start in column j. {4: 2, 7: -8} gives 2/8 = 0.25 for j = 4.
double ag_sprow_pivot_ratio(AG_SPENTRY* row, int j) {
    if (row == nullptr || row->col != j)
        return 0;
    double big = 0;
    for (const AG_SPENTRY* e = row; e != nullptr; e = e->next)
        if (std::fabs(e->value) > big)
            big = std::fabs(e->value);
    return big > 0 ? std::fabs(row->value) / big : 0;
}

// Solves for d right-hand sides at once, using scaled pivoting. The solution replaces rhs, and A
// is left as the eliminated upper part, so it cannot be solved again.
void ag_spmat_solve(AG_SPMAT* A, double** rhs, int d, int* status) {
    int st = 1;
    spmatEliminate(A, rhs, d, nullptr, false, &st);
    if (status != nullptr)
        *status = st;
}

// Prefers the diagonal as pivot, which preserves the row order as long as the diagonal entries are
// nonzero.
void ag_spmat_solve_diag(AG_SPMAT* A, double** rhs, int d, int* status) {
    int st = 1;
    spmatEliminate(A, rhs, d, nullptr, true, &st);
    if (status != nullptr)
        *status = st;
}

// Carries C through the same row operations; starting from the identity it ends as the inverse. C
// must have at least as many rows as A uses.
void ag_spmat_solve2(AG_SPMAT* A, double** rhs, int d, AG_SPMAT* C, int* status) {
    int st = 1;
    spmatEliminate(A, rhs, d, C, false, &st);
    if (status != nullptr)
        *status = st;
}
