/*
 * Links derivative entries into triangular grids over storage the caller owns, and finds a value
 * again by walking those links. The builders for separate entries write each link by hand; the
 * record builders share one linking routine and differ in how (i, j) maps to an array position. A
 * record's entries point into that same record, so a byte copy of it still refers to the original
 * and has to be initialised again.
 */
#include "Components/Geometry/Projection/agDerivGrid.h"

namespace {

// Links a triangular grid of total order k whose entries (i, j) sit at
// index(i, j) in e and whose vectors are vec(i, j).
template <class Index, class Vec>
AG_DERIV_NODE* derivTriangleLink(AG_DERIV_NODE* e, int k, Index index, Vec vec) {
    for (int i = 0; i <= k; ++i)
        for (int j = 0; i + j <= k; ++j) {
            AG_DERIV_NODE* n = &e[index(i, j)];
            // Entries on the rim, where i + j = k, get null forward links; the test also keeps
            // index() from naming an entry past the triangle.
            n->unext = i + j < k ? &e[index(i + 1, j)] : nullptr;
            n->vnext = i + j < k ? &e[index(i, j + 1)] : nullptr;
            n->uprev = i > 0 ? &e[index(i - 1, j)] : nullptr;
            n->vprev = j > 0 ? &e[index(i, j - 1)] : nullptr;
            n->value = vec(i, j);
        }
    return &e[index(0, 0)];
}

// Position of (i, j) when entries go by total order, u-heavier first.
int derivByOrder(int i, int j) {
    // Lower orders take t(t + 1)/2 places. (1, 1) has t = 2 and lands at 3 + 1 = 4, right after S,
    // Su, Sv and Suu.
    const int t = i + j;
    return t * (t + 1) / 2 + j;
}

// k has to match the record: order k fills (k + 1)(k + 2)/2 entries, which is 10 for order 3.
template <class Rec> AG_DERIV_NODE* derivRecInit(Rec* rec, int k) {
    if (rec == nullptr)
        return nullptr;
    return derivTriangleLink(rec->e, k, derivByOrder,
                             [rec](int i, int j) { return rec->d[derivByOrder(i, j)]; });
}

} // namespace

AG_DERIV_NODE* ag_deriv_grid1_init(AG_DERIV_NODE* S, AG_DERIV_NODE* Su, AG_DERIV_NODE* Sv,
                                   double* P, double* Pu, double* Pv) {
    if (S == nullptr || Su == nullptr || Sv == nullptr)
        return nullptr;
    *S = AG_DERIV_NODE{Su, nullptr, Sv, nullptr, P};
    *Su = AG_DERIV_NODE{nullptr, S, nullptr, nullptr, Pu};
    *Sv = AG_DERIV_NODE{nullptr, nullptr, nullptr, S, Pv};
    return S;
}

AG_DERIV_NODE* ag_deriv_grid2_init(AG_DERIV_NODE* S, AG_DERIV_NODE* Su, AG_DERIV_NODE* Sv,
                                   AG_DERIV_NODE* Suu, AG_DERIV_NODE* Suv, AG_DERIV_NODE* Svv,
                                   double* P, double* Pu, double* Pv, double* Puu, double* Puv,
                                   double* Pvv) {
    // Only the entries must exist. A null vector is accepted and stored as the entry's value.
    if (S == nullptr || Su == nullptr || Sv == nullptr || Suu == nullptr || Suv == nullptr ||
        Svv == nullptr)
        return nullptr;
    *S = AG_DERIV_NODE{Su, nullptr, Sv, nullptr, P};
    *Su = AG_DERIV_NODE{Suu, S, Suv, nullptr, Pu};
    *Sv = AG_DERIV_NODE{Suv, nullptr, Svv, S, Pv};
    *Suu = AG_DERIV_NODE{nullptr, Su, nullptr, nullptr, Puu};
    *Suv = AG_DERIV_NODE{nullptr, Sv, nullptr, Su, Puv};
    *Svv = AG_DERIV_NODE{nullptr, nullptr, nullptr, Sv, Pvv};
    return S;
}

AG_DERIV_NODE* ag_deriv_rec1_init(AG_DERIV_REC1* rec) {
    return derivRecInit(rec, 1);
}

AG_DERIV_NODE* ag_deriv_rec2_init(AG_DERIV_REC2* rec) {
    return derivRecInit(rec, 2);
}

AG_DERIV_NODE* ag_deriv_rec3_init(AG_DERIV_REC3* rec) {
    return derivRecInit(rec, 3);
}

AG_DERIV_NODE* ag_deriv_rec4_init(AG_DERIV_REC4* rec) {
    return derivRecInit(rec, 4);
}

AG_DERIV_NODE* ag_deriv_rec5_init(AG_DERIV_REC5* rec) {
    if (rec == nullptr)
        return nullptr;
    AG_DERIV_NODE* e = &rec->e[0][0];
    // The array has 36 entries but the triangle of order 5 uses 21, so the others are cleared to
    // keep null links and values.
    for (int i = 0; i < 6; ++i)
        for (int j = 0; j < 6; ++j)
            rec->e[i][j] = AG_DERIV_NODE{};
    return derivTriangleLink(
        e, 5, [](int i, int j) { return i * 6 + j; }, [rec](int i, int j) { return rec->d[i][j]; });
}

// Walks v first, then u, and stops at the first null link. Null comes back for a null grid, for an
// entry outside the triangle, and for an entry whose vector is null.
double* ag_deriv_grid_value(AG_DERIV_NODE* grid, int i, int j) {
    AG_DERIV_NODE* n = grid;
    for (; j > 0 && n != nullptr; --j)
        n = n->vnext;
    for (; i > 0 && n != nullptr; --i)
        n = n->unext;
    return n != nullptr ? n->value : nullptr;
}
