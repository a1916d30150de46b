#pragma once

/// The square matrix of the fitting system and the elimination that solves
/// it for many right-hand sides at once.
///
/// Rows are either dense arrays or sparse rows of (column, value) entries.
/// Sparse entries come from a pool of fixed-size blocks owned by the matrix;
/// a sparse row is a height-balanced search tree on the column while entries
/// arrive in any order (kinds 2 and 7) and a sorted singly linked list for
/// elimination (kind 1). Storage kinds:
///   1  sparse list rows           2  sparse tree rows
///   3  dense n x n block          4  dense packed lower triangle
///   5  dense rows made on first write
///   6  dense lower-triangle rows made on first write
///   7  rows 0..n/2-1 a dense packed lower triangle, the rest tree rows
///      (the normal-equation block of a small system and its constraints).
/// Memory comes from the library's allocation hooks. A matrix belongs to
/// one fitting system and is used by one thread.

struct AG_SPENTRY {
    int height;       ///< subtree height in tree rows, 1 for a leaf
    AG_SPENTRY* left; ///< left child in tree rows; free-list link while free
    AG_SPENTRY* next; ///< right child in tree rows, next entry in list rows
    int col;
    double value;
};

/// One block of pooled entries.
struct AG_SPPOOL {
    int slots;            ///< entries in this block
    AG_SPENTRY* freeList; ///< head of the free list (first block only)
    AG_SPPOOL* nextBlock; ///< the block linked after this one
    AG_SPENTRY* entries;  ///< the block's entries, right after its header
};

struct AG_SPMAT {
    int kind;
    int nrows;         ///< rows in use; the solvers work on the leading nrows x nrows
    int n;             ///< row slots and largest column count
    AG_SPENTRY** rows; ///< sparse rows (null for dense rows)
    double** drows;    ///< dense rows (pointers into `dense` or own arrays)
    double* dense;     ///< dense storage of kinds 3, 4 and 7
    AG_SPPOOL* pool;   ///< first pool block, or null
    int block;         ///< entries per new pool block; 0 means n
};

AG_SPMAT* ag_spmat_create(int n, int kind);
void ag_spmat_free(AG_SPMAT* m);
void ag_spmat_clear(AG_SPMAT* m);
/// Pointer to the value at (i, j) or null when absent; creates nothing.
double* ag_spmat_at(AG_SPMAT* m, int i, int j);
/// Pointer to the value at (i, j), made (zero) when absent; null when (i,
/// j) lies outside the matrix or above the diagonal of a triangular row.
double* ag_spmat_ref(AG_SPMAT* m, int i, int j);
AG_SPENTRY* ag_spmat_find(int col, int i, AG_SPMAT* m);
/// The entry of that column in the tree row, inserted with value 0 when
/// absent (the flag is then 1).
AG_SPENTRY* ag_sprow_insert(AG_SPENTRY** root, int col, AG_SPMAT* m, int* changed);
AG_SPENTRY* ag_spmat_node_new(AG_SPMAT* m);
void ag_spmat_node_release(AG_SPMAT* m, AG_SPENTRY* e);
void ag_spmat_row_clear(AG_SPMAT* m, int i);
void ag_spmat_row_pop(AG_SPMAT* m, int i);
/// List row l += x * list row k (nothing when |x| < ag_eps).
void ag_spmat_row_axpy(AG_SPMAT* m, double x, int k, int l);
void ag_spmat_row_axpy_from(double x, AG_SPMAT* A, int k, AG_SPMAT* B, int l);
void ag_spmat_row_copy_from(AG_SPMAT* A, int k, AG_SPMAT* B, int l);
AG_SPENTRY* ag_sprow_tree_to_list(AG_SPENTRY* root);
/// A balanced tree of the sorted list (count 0: counted here).
AG_SPENTRY* ag_sprow_list_to_tree(AG_SPENTRY* list, int count);
void ag_sprow_tree_height(AG_SPENTRY* e, int* changed);
void ag_sprow_tree_rebalance(AG_SPENTRY** root);
AG_SPENTRY* ag_sprow_list_find(AG_SPENTRY* row, int col);
AG_SPENTRY* ag_sprow_tree_find(AG_SPENTRY* row, int col);
void ag_spmat_copy(AG_SPMAT* src, AG_SPMAT* dst);
/// Changes the storage kind in place; -1 when it cannot.
int ag_spmat_convert(AG_SPMAT* m, int kind);
/// Completes list rows holding a lower triangle to the symmetric matrix.
void ag_spmat_mirror_lower(AG_SPMAT* m);
double ag_sprow_pivot_ratio(AG_SPENTRY* row, int j);
/// Solves A X = B in place (rhs: nrows vectors of d doubles) with scaled row
/// pivoting; the matrix is consumed. Status 1 when singular or interrupted.
void ag_spmat_solve(AG_SPMAT* A, double** rhs, int d, int* status);
void ag_spmat_solve_diag(AG_SPMAT* A, double** rhs, int d, int* status);
/// ag_spmat_solve that repeats every row operation on C (C becomes A^-1 C).
void ag_spmat_solve2(AG_SPMAT* A, double** rhs, int d, AG_SPMAT* C, int* status);
