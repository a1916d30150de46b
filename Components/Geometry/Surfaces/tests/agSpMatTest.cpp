/*
 * Checks the sparse matrix AG_SPMAT from entry storage through to solving, with Eigen and LAPACK
 * as independent references. A test typically creates a matrix of one storage kind, writes entries
 * through ag_spmat_ref, then solves or converts it and reads the result back. Row entries are
 * linked either as column-sorted lists or as balanced trees, and the tree form reuses the next
 * pointer as its right child. The solvers overwrite the right-hand side with the solution and
 * report 0 or 1 in a status. Each test starts that status at a value the expected outcome must
 * replace. Random data comes from fixed seeds.
 */
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Surfaces/agSpMat.h"
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include <gtest/gtest.h>

#include <Eigen/Dense>
#include <Eigen/Sparse>
#include <Eigen/SparseLU>
#include <algorithm>
#include <cmath>
#include <lapacke.h>
#include <random>
#include <vector>

namespace {

// Owns one matrix, so it is freed even when a failing ASSERT returns early from a test. Copying is
// deleted because two holders would free the same matrix twice.
struct SpMatHolder {
    AG_SPMAT* m;
    explicit SpMatHolder(AG_SPMAT* p) : m(p) {}
    ~SpMatHolder() { ag_spmat_free(m); }
    SpMatHolder(const SpMatHolder&) = delete;
    SpMatHolder& operator=(const SpMatHolder&) = delete;
};

// Right-hand sides as the solvers want them: row pointers into one block.
struct SpRhs {
    // The block starts at zero, and some tests use it that way. The rows point into this object's
    // own data, so a copied SpRhs would still point at the source's block.
    std::vector<double> data;
    std::vector<double*> rows;
    // Row i starts at offset i * d; with d = 3, row 2 starts at data[6]. d must be at least 1, or
    // there is no element to point at.
    SpRhs(int n, int d) : data(static_cast<size_t>(n * d)), rows(static_cast<size_t>(n)) {
        for (int i = 0; i < n; ++i)
            rows[static_cast<size_t>(i)] = &data[static_cast<size_t>(i * d)];
    }
};

int spPoolBlocks(const AG_SPMAT* m) {
    int k = 0;
    for (const AG_SPPOOL* b = m->pool; b != nullptr; b = b->nextBlock)
        ++k;
    return k;
}

// Follows next alone, so it lists a whole row only in list form. On the five-entry tree built
// further down it would return 2, 4, 5 and miss the left children.
std::vector<int> spListCols(const AG_SPENTRY* e) {
    std::vector<int> cols;
    for (; e != nullptr; e = e->next)
        cols.push_back(e->col);
    return cols;
}

// Writes the nonzeros only, leaving zeros as absent entries. The result of ag_spmat_ref is
// dereferenced unchecked, so the nonzeros must fit the storage kind: a triangular kind needs a
// matrix that is zero above the diagonal.
void spFill(AG_SPMAT* m, const Eigen::MatrixXd& A) {
    m->nrows = static_cast<int>(A.rows());
    for (int i = 0; i < A.rows(); ++i)
        for (int j = 0; j < A.cols(); ++j)
            if (A(i, j) != 0.0)
                *ag_spmat_ref(m, i, j) = A(i, j);
}

// A random sparse n x n matrix with a strong enough diagonal to be regular
// but with rows that need exchanges: a quarter of the diagonal is zero.
Eigen::MatrixXd spRandomMatrix(std::mt19937& rng, int n) {
    std::uniform_real_distribution<double> val(-1, 1);
    std::uniform_int_distribution<int> col(0, n - 1);
    Eigen::MatrixXd A = Eigen::MatrixXd::Zero(n, n);
    for (int i = 0; i < n; ++i) {
        // The entry right of the diagonal, wrapping round in the last row, starts between 0.5 and
        // 2.5. It gives rows with a zero diagonal something to pivot on.
        A(i, (i + 1) % n) = 1.5 + val(rng);
        if (i % 4 != 0)
            A(i, i) = 3 + val(rng);
        // Columns may repeat or hit entries already set, hence the addition. A row therefore holds
        // at most five nonzeros, and a diagonal left at zero above can still be filled here.
        for (int k = 0; k < 3; ++k)
            A(i, col(rng)) += val(rng);
    }
    return A;
}

} // namespace

TEST(SpMat, RandomSystemsAgreeWithSparseLuAndDgesv) {
    std::mt19937 rng(7);
    std::uniform_real_distribution<double> val(-1, 1);
    const int d = 3;
    // These kinds take a full matrix. Kinds 4, 6 and 7 are filled only with lower-triangle data in
    // the tests below.
    for (int kind : {1, 2, 3, 5}) {
        for (int n : {5, 40, 130}) {
            SCOPED_TRACE(testing::Message() << "kind " << kind << " n " << n);
            const Eigen::MatrixXd A = spRandomMatrix(rng, n);
            Eigen::MatrixXd B(n, d);
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < d; ++k)
                    B(i, k) = val(rng);
            Eigen::SparseMatrix<double> S = A.sparseView();
            Eigen::SparseLU<Eigen::SparseMatrix<double>> lu;
            lu.compute(S);
            ASSERT_EQ(lu.info(), Eigen::Success);
            const Eigen::MatrixXd X = lu.solve(B);
            // LAPACK on the same system, column-major copies.
            std::vector<double> a(A.data(), A.data() + n * n), b(B.data(), B.data() + n * d);
            std::vector<lapack_int> piv(static_cast<size_t>(n));
            ASSERT_EQ(LAPACKE_dgesv(LAPACK_COL_MAJOR, n, d, a.data(), n, piv.data(), b.data(), n),
                      0);

            SpMatHolder h(ag_spmat_create(n, kind));
            ASSERT_NE(h.m, nullptr);
            spFill(h.m, A);
            SpRhs rhs(n, d);
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < d; ++k)
                    rhs.rows[static_cast<size_t>(i)][k] = B(i, k);
            int status = -1;
            ag_spmat_solve(h.m, rhs.rows.data(), d, &status);
            ASSERT_EQ(status, 0);
            // The tolerance is relative to the largest solution entry, so one bound serves systems
            // of different size and conditioning.
            const double scale = X.cwiseAbs().maxCoeff();
            for (int i = 0; i < n; ++i)
                for (int k = 0; k < d; ++k) {
                    const double ours = rhs.rows[static_cast<size_t>(i)][k];
                    EXPECT_NEAR(ours, X(i, k), 1e-10 * scale);
                    // b is column-major while our rows are row-major: for n = 5, i = 3, k = 2 the
                    // LAPACK value is b[13].
                    EXPECT_NEAR(ours, b[static_cast<size_t>(k * n + i)], 1e-10 * scale);
                }
        }
    }
}

TEST(SpMat, BorderedSystemFromDenseBlockAndTreeRows) {
    // The fitting system's shape: a symmetric normal block stored as a dense
    // lower triangle with constraint rows below it as trees, completed to
    // the symmetric matrix and solved; compared with a dense LU of the full
    // matrix.
    std::mt19937 rng(11);
    std::uniform_real_distribution<double> val(-1, 1);
    // Kind 7 keeps the first half of its capacity as dense rows, so a capacity of 2 * n = 16 makes
    // rows 0 to 7 dense and puts the constraints in tree rows 8 to 10.
    const int n = 8, c = 3, cap = 2 * n;
    Eigen::MatrixXd J(12, n);
    for (int i = 0; i < J.rows(); ++i)
        for (int j = 0; j < n; ++j)
            J(i, j) = val(rng);
    const Eigen::MatrixXd N = J.transpose() * J;
    Eigen::MatrixXd C(c, n);
    for (int i = 0; i < c; ++i)
        for (int j = 0; j < n; ++j)
            C(i, j) = (j + i) % 3 == 0 ? 0.0 : val(rng);
    // The lower right c x c corner stays zero, so the constraint rows start with no diagonal
    // entry, and the full matrix is symmetric but indefinite.
    Eigen::MatrixXd Full = Eigen::MatrixXd::Zero(n + c, n + c);
    Full.topLeftCorner(n, n) = N;
    Full.bottomLeftCorner(c, n) = C;
    Full.topRightCorner(n, c) = C.transpose();
    Eigen::VectorXd b(n + c);
    for (int i = 0; i < n + c; ++i)
        b(i) = val(rng);
    const Eigen::VectorXd x = Full.partialPivLu().solve(b);

    SpMatHolder h(ag_spmat_create(cap, 7));
    ASSERT_NE(h.m, nullptr);
    // Constraint rows arrive in a scrambled column order.
    for (int r = 0; r < c; ++r)
        for (int j : {5, 1, 7, 0, 3, 6, 2, 4})
            if (C(r, j) != 0)
                *ag_spmat_ref(h.m, n + r, j) = C(r, j);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j <= i; ++j)
            *ag_spmat_ref(h.m, i, j) = N(i, j);
    EXPECT_EQ(ag_spmat_ref(h.m, 2, 5), nullptr); // above the dense triangle
    // Capacity is 16 but the system has only 11 rows, so the row count is set by hand before
    // conversion and mirroring.
    h.m->nrows = n + c;
    ASSERT_EQ(ag_spmat_convert(h.m, 1), 0);
    ag_spmat_mirror_lower(h.m);
    for (int i = 0; i < n + c; ++i) {
        const std::vector<int> cols = spListCols(h.m->rows[i]);
        EXPECT_TRUE(std::is_sorted(cols.begin(), cols.end()));
        for (int j = 0; j < n + c; ++j) {
            const double* v = ag_spmat_at(h.m, i, j);
            // Exact equality is right because values are moved, not computed. It also needs N(i,
            // j) and N(j, i) to agree to the last bit, since only the lower one was stored.
            EXPECT_EQ(v != nullptr ? *v : 0.0, Full(i, j)) << i << "," << j;
        }
    }
    SpRhs rhs(n + c, 1);
    for (int i = 0; i < n + c; ++i)
        rhs.rows[static_cast<size_t>(i)][0] = b(i);
    int status = -1;
    ag_spmat_solve(h.m, rhs.rows.data(), 1, &status);
    ASSERT_EQ(status, 0);
    for (int i = 0; i < n + c; ++i)
        EXPECT_NEAR(rhs.rows[static_cast<size_t>(i)][0], x(i), 1e-10 * x.cwiseAbs().maxCoeff());
}

// Pins down which row becomes the pivot. Candidates are compared by leading entry over the row's
// largest entry, and the chosen row is divided by its pivot, which is then no longer stored. Row
// 0's first remaining entry thus reveals the choice: exchanging the rows of the first case gives
// (4, 1), leaving 1/4 = 0.25 in column 1.
TEST(SpMat, PivotChoice) {
    struct Case {
        const char* name;
        Eigen::MatrixXd A;
        int firstCol; // column of row 0's first entry after elimination
        double firstValue;
    };
    Eigen::MatrixXd zeroLead(2, 2), ties(3, 3), scaled(2, 2);
    zeroLead << 0, 2, 4, 1;
    ties << 2, 4, 0, 1, 0, 2, 0, 1, 1;
    scaled << 1, 100, 0.5, 0.6;
    // The expected values tell the candidates apart. In the tie, row 0 leaves 4/2 = 2 in column 1,
    // while row 1 would leave its first entry in column 2. In the scaled case, 0.5/0.6 beats 1/100
    // and leaves 0.6/0.5 = 1.2, where row 0 would leave 100.
    const std::vector<Case> cases = {
        // A zero in column 0 of row 0: the rows are exchanged.
        {"zero leading entry", zeroLead, 1, 0.25},
        // Equal ratios 1/2: the earlier row keeps the pivot.
        {"equal ratios", ties, 1, 2.0},
        // 1 against 100 loses to 0.5 against 0.6.
        {"scaled ratio", scaled, 1, 1.2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int n = static_cast<int>(c.A.rows());
        SpMatHolder h(ag_spmat_create(n, 2));
        spFill(h.m, c.A);
        SpRhs rhs(n, 1);
        for (int i = 0; i < n; ++i)
            rhs.rows[static_cast<size_t>(i)][0] = i + 1.0;
        int status = -1;
        ag_spmat_solve(h.m, rhs.rows.data(), 1, &status);
        ASSERT_EQ(status, 0);
        ASSERT_NE(h.m->rows[0], nullptr);
        EXPECT_EQ(h.m->rows[0]->col, c.firstCol);
        EXPECT_DOUBLE_EQ(h.m->rows[0]->value, c.firstValue);
        Eigen::VectorXd x(n), b(n);
        for (int i = 0; i < n; ++i) {
            x(i) = rhs.rows[static_cast<size_t>(i)][0];
            b(i) = i + 1.0;
        }
        // The right-hand side was overwritten, so b is rebuilt as 1, 2, ... and the residual is
        // taken against the untouched dense matrix.
        EXPECT_LT((c.A * x - b).norm(), 1e-12);
    }
}

TEST(SpMat, SingularAndEmptyRowsFail) {
    Eigen::MatrixXd empty(3, 3), dependent(2, 2);
    empty << 1, 2, 0, 0, 0, 0, 3, 0, 1;
    dependent << 1, 2, 2, 4;
    // In the second matrix row 1 is twice row 0, so elimination gives 4 - 2 * 2 = 0 exactly and no
    // pivot remains. The right-hand side is zero, which x = 0 would satisfy, so the failure must
    // come from the matrix.
    for (const Eigen::MatrixXd& A : {empty, dependent}) {
        for (int diag = 0; diag < 2; ++diag) {
            const int n = static_cast<int>(A.rows());
            SpMatHolder h(ag_spmat_create(n, 1));
            spFill(h.m, A);
            SpRhs rhs(n, 1);
            int status = 0;
            if (diag != 0)
                ag_spmat_solve_diag(h.m, rhs.rows.data(), 1, &status);
            else
                ag_spmat_solve(h.m, rhs.rows.data(), 1, &status);
            EXPECT_EQ(status, 1);
        }
    }
}

TEST(SpMat, DiagonalFirstSolveAndCarriedMatrix) {
    std::mt19937 rng(3);
    const int n = 30;
    // Adding 6 makes every row strictly diagonally dominant: with no random hit on the diagonal it
    // is at least 6 against less than 2.5 + 3 = 5.5 beside it, and each hit lowers both bounds by
    // 1. Elimination preserves this, so diagonal pivots cannot vanish.
    const Eigen::MatrixXd A = spRandomMatrix(rng, n) + 6 * Eigen::MatrixXd::Identity(n, n);
    const Eigen::MatrixXd inv = A.inverse();
    {
        SpMatHolder h(ag_spmat_create(n, 2));
        spFill(h.m, A);
        SpRhs rhs(n, 1);
        for (int i = 0; i < n; ++i)
            rhs.rows[static_cast<size_t>(i)][0] = 1;
        int status = -1;
        ag_spmat_solve_diag(h.m, rhs.rows.data(), 1, &status);
        ASSERT_EQ(status, 0);
        const Eigen::VectorXd x = inv * Eigen::VectorXd::Ones(n);
        for (int i = 0; i < n; ++i)
            EXPECT_NEAR(rhs.rows[static_cast<size_t>(i)][0], x(i), 1e-10);
    }
    // The carried matrix starts as the identity and ends as the inverse.
    SpMatHolder h(ag_spmat_create(n, 2));
    spFill(h.m, A);
    SpMatHolder c(ag_spmat_create(n, 2));
    spFill(c.m, Eigen::MatrixXd::Identity(n, n));
    SpRhs rhs(n, 2);
    int status = -1;
    ag_spmat_solve2(h.m, rhs.rows.data(), 2, c.m, &status);
    ASSERT_EQ(status, 0);
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            const double* v = ag_spmat_at(c.m, i, j);
            EXPECT_NEAR(v != nullptr ? *v : 0.0, inv(i, j), 1e-10);
        }
}

namespace {
// A non-null return asks the solver to stop; the address of a static is a convenient pointer that
// stays valid.
void* spStopAlways() {
    static int token;
    return &token;
}
} // namespace

TEST(SpMat, InterruptStopsLargeSolves) {
    std::mt19937 rng(5);
    const int n = 120;
    const Eigen::MatrixXd A = spRandomMatrix(rng, n);
    SpMatHolder h(ag_spmat_create(n, 1));
    spFill(h.m, A);
    SpRhs rhs(n, 1);
    AG_INTERRUPT_HOOK old = ag_set_interrupt_hook(spStopAlways);
    int status = 0;
    ag_spmat_solve(h.m, rhs.rows.data(), 1, &status);
    // The hook outlives this test unless put back, and would then stop later solves. Restoring it
    // before the check keeps that independent of the outcome.
    ag_set_interrupt_hook(old);
    EXPECT_EQ(status, 1);
}

// Converting the dense triangle drops entries whose magnitude is at most ag_eps2, whatever their
// sign, so row 1 ends up empty while 2 * ag_eps2 survives unchanged. Tree row 4 is filled in
// column order 2, 0 and must come out sorted.
TEST(SpMat, DenseTriangleConversionDropsRoundingFloor) {
    const int n = 6; // three dense rows, three tree rows
    SpMatHolder h(ag_spmat_create(n, 7));
    h.m->nrows = n;
    const double eps2 = ag_eps2;
    *ag_spmat_ref(h.m, 0, 0) = 2;
    *ag_spmat_ref(h.m, 1, 0) = eps2;     // dropped
    *ag_spmat_ref(h.m, 1, 1) = -eps2;    // dropped
    *ag_spmat_ref(h.m, 2, 0) = 2 * eps2; // kept
    *ag_spmat_ref(h.m, 2, 2) = -1;
    *ag_spmat_ref(h.m, 4, 2) = 7;
    *ag_spmat_ref(h.m, 4, 0) = 5;
    ASSERT_EQ(ag_spmat_convert(h.m, 1), 0);
    EXPECT_EQ(h.m->kind, 1);
    EXPECT_EQ(spListCols(h.m->rows[0]), std::vector<int>({0}));
    EXPECT_EQ(spListCols(h.m->rows[1]), std::vector<int>());
    EXPECT_EQ(spListCols(h.m->rows[2]), std::vector<int>({0, 2}));
    EXPECT_EQ(h.m->rows[2]->value, 2 * eps2);
    EXPECT_EQ(spListCols(h.m->rows[4]), std::vector<int>({0, 2}));
    EXPECT_EQ(*ag_spmat_at(h.m, 4, 2), 7);
}

// Ascending inserts force left rotations: adding 3 lifts 2 to the root, and adding 5 lifts 4 above
// 3 and 5. A leaf has height 1, so the result has height 3.
TEST(SpMat, TreeRowsBalanceBySingleRotations) {
    SpMatHolder h(ag_spmat_create(8, 2));
    AG_SPENTRY* root = nullptr;
    for (int c = 1; c <= 5; ++c) {
        int changed = 0;
        AG_SPENTRY* e = ag_sprow_insert(&root, c, h.m, &changed);
        ASSERT_NE(e, nullptr);
        e->value = 10.0 * c;
        EXPECT_EQ(changed, 1);
    }
    // Starts at 1 so the insert must clear it: column 3 exists already, and its entry comes back
    // with the value 30 intact.
    int changed = 1;
    EXPECT_EQ(ag_sprow_insert(&root, 3, h.m, &changed)->value, 30);
    EXPECT_EQ(changed, 0);
    ASSERT_NE(root, nullptr);
    EXPECT_EQ(root->col, 2);
    EXPECT_EQ(root->height, 3);
    EXPECT_EQ(root->left->col, 1);
    EXPECT_EQ(root->next->col, 4);
    EXPECT_EQ(root->next->left->col, 3);
    EXPECT_EQ(root->next->next->col, 5);
    AG_SPENTRY* list = ag_sprow_tree_to_list(root);
    EXPECT_EQ(spListCols(list), std::vector<int>({1, 2, 3, 4, 5}));
    // Back to a tree: middle entry at the root; two entries put the second
    // on top.
    AG_SPENTRY* tree = ag_sprow_list_to_tree(list, 0);
    EXPECT_EQ(tree->col, 3);
    EXPECT_EQ(tree->height, 3);
    EXPECT_EQ(tree->left->col, 2);
    EXPECT_EQ(tree->left->left->col, 1);
    EXPECT_EQ(tree->next->col, 5);
    EXPECT_EQ(tree->next->left->col, 4);
    // The tree was built outside the matrix, though from its pool, and has to be hung into row 0
    // before lookup. ag_spmat_find takes the column first, then the row.
    h.m->rows[0] = tree;
    EXPECT_EQ(ag_spmat_find(4, 0, h.m)->value, 40);
    EXPECT_EQ(ag_spmat_find(6, 0, h.m), nullptr);
}

TEST(SpMat, ClearingKeepsThePool) {
    SpMatHolder h(ag_spmat_create(20, 2));
    auto fill = [&] {
        h.m->nrows = 20;
        for (int i = 0; i < 20; ++i)
            for (int j = 0; j < 20; j += 3)
                *ag_spmat_ref(h.m, i, (j * 7 + i) % 20) = 1;
    };
    fill();
    const int blocks = spPoolBlocks(h.m);
    // More than one block is needed for the test to show that clearing makes the whole chain
    // reusable, not just its first block.
    EXPECT_GT(blocks, 1);
    for (int round = 0; round < 3; ++round) {
        ag_spmat_clear(h.m);
        EXPECT_EQ(ag_spmat_at(h.m, 3, 3), nullptr);
        fill();
        EXPECT_EQ(spPoolBlocks(h.m), blocks);
    }
}

TEST(SpMat, ConversionsKeepValues) {
    std::mt19937 rng(9);
    const int n = 10;
    Eigen::MatrixXd A = spRandomMatrix(rng, n);
    // Kinds 4 and 6 are tested with the lower triangle alone, whether as source or as target; the
    // zeros above it are skipped by spFill.
    Eigen::MatrixXd L = A.triangularView<Eigen::Lower>();
    struct Case {
        int from, to;
        bool lower;
    };
    for (const Case& c :
         {Case{1, 2, false}, Case{2, 1, false}, Case{3, 1, false}, Case{5, 2, false},
          Case{2, 3, false}, Case{4, 1, true}, Case{6, 2, true}, Case{1, 6, true}}) {
        SCOPED_TRACE(testing::Message() << c.from << " -> " << c.to);
        const Eigen::MatrixXd& M = c.lower ? L : A;
        SpMatHolder h(ag_spmat_create(n, c.from));
        spFill(h.m, M);
        ASSERT_EQ(ag_spmat_convert(h.m, c.to), 0);
        EXPECT_EQ(h.m->kind, c.to);
        EXPECT_EQ(h.m->nrows, n);
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < n; ++j) {
                const double* v = ag_spmat_at(h.m, i, j);
                EXPECT_EQ(v != nullptr ? *v : 0.0, M(i, j));
            }
    }
    // Valid kinds run from 1 to 7, so the values just outside are refused.
    EXPECT_EQ(ag_spmat_create(4, 0), nullptr);
    EXPECT_EQ(ag_spmat_create(4, 8), nullptr);
    SpMatHolder h(ag_spmat_create(4, 1));
    // With capacity 4 the last row is 3. Both accessors return null for row 4, including the one
    // that otherwise creates entries.
    EXPECT_EQ(ag_spmat_at(h.m, 4, 0), nullptr);
    EXPECT_EQ(ag_spmat_ref(h.m, 4, 0), nullptr);
    EXPECT_EQ(ag_spmat_at(h.m, 1, 1), nullptr); // absent entries are not made
    EXPECT_EQ(h.m->rows[1], nullptr);
}
