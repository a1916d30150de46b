#include "Components/Geometry/Surfaces/agSrfEval.h"

#include "Components/Geometry/Kernel/agAttr.h"
#include "Components/Geometry/Kernel/agFfx.h"
#include "Components/Geometry/Kernel/agLibrary.h"
#include "Components/Geometry/Kernel/agTolerance.h"
#include "Components/Geometry/Kernel/agVector.h"
#include "Components/Geometry/Surfaces/agSrfPrivate.h"

#include <cmath>
#include <cstdint>
#include <cstring>

using namespace agalg;

namespace {

AG_SRF_CUSTOM_EVAL_HOOK gSrfCustomEval = nullptr;
bool gSrfEvalGeneral = false;

// Entries are four doubles wide whatever the surface's width, so rows can
// be indexed without knowing it.
constexpr int kEntry = 4;
// Highest order a grid evaluation accepts: 33 x 34 / 2 = 561 list entries.
constexpr int kMaxGridOrder = 32;
constexpr size_t kStackBlock = 65536;

inline double* entryAt(double** rows, int i, int j) {
    return rows[i] + kEntry * j;
}

bool srfHasCustomEval(AG_SURFACE* srf) {
    return srf->attr != nullptr && ag_attr_find(&srf->attr, AG_ATTR_SRF_CUSTOM_EVAL) != nullptr;
}

// p = a q + b p over an entry of GC values (0: G read at run time). The
// widths 3 and 4 go two values at a time, lane by lane the same products
// and sum as one at a time, so with the same bits.
template <int GC> inline void srfBlendEntry(double* p, const double* q, double a, double b, int G) {
    if constexpr (GC == 3 || GC == 4) {
        using V2 = double __attribute__((vector_size(16)));
        V2 pv, qv;
        std::memcpy(&pv, p, sizeof pv);
        std::memcpy(&qv, q, sizeof qv);
        const V2 r = a * qv + b * pv;
        std::memcpy(p, &r, sizeof r);
        if constexpr (GC == 3) {
            p[2] = a * q[2] + b * p[2];
        } else {
            std::memcpy(&pv, p + 2, sizeof pv);
            std::memcpy(&qv, q + 2, sizeof qv);
            const V2 r2 = a * qv + b * pv;
            std::memcpy(p + 2, &r2, sizeof r2);
        }
    } else {
        for (int g = 0; g < G; ++g)
            p[g] = a * q[g] + b * p[g];
    }
}

// The patch kernel for GC values per entry (0: the surface's width, read at
// run time) and degrees MU, MV (0: the surface's, read at run time). Every
// path performs the same operations in the same order, so the written-out
// widths and degrees give the general path's bits; bicubic patches, the
// common case, get their loops laid out by the compiler.
template <int GC, int MU = 0, int MV = 0>
void srfEvalKernel(double u, double v, int ku, int kv, const AG_SURFACE* srf, double** list,
                   AG_SRF_EVAL_WORK* work) {
    const int G = GC != 0 ? GC : srfWidth(srf);
    const int mu = MU != 0 ? MU : srf->mu, mv = MV != 0 ? MV : srf->mv;
    const int K = ku > kv ? ku : kv;
    const int cu = mu < ku ? mu : ku, cv = mv < kv ? mv : kv;
    const double* A = work->uknots;
    const double* B = work->vknots;
    double** rows = work->rows;
    const double tiny = ag_tol_tiny;

    // de Boor in u over every column: rows[i] ends as the control point of
    // level mu - i, so rows[0] is the value at u and rows[0..mu] are the
    // control points of the same piece over knots u (mu times), A[mu]...
    for (int r = 0; r < mu; ++r)
        for (int i = 0; i < mu - r; ++i) {
            const double d = A[mu + i] - A[r + i];
            const double a = (d > -tiny && d < tiny) ? 1.0 : (u - A[r + i]) / d;
            const double b = 1.0 - a;
            double* p = rows[i];
            const double* q = rows[i + 1];
            for (int j = 0; j <= mv; ++j, p += kEntry, q += kEntry)
                srfBlendEntry<GC>(p, q, a, b, G);
        }
    // de Boor in v along the rows that derivatives need.
    for (int i = 0; i <= cu; ++i) {
        double* row = rows[i];
        for (int r = 0; r < mv; ++r)
            for (int j = 0; j < mv - r; ++j) {
                const double d = B[mv + j] - B[r + j];
                const double a = (d > -tiny && d < tiny) ? 1.0 : (v - B[r + j]) / d;
                const double b = 1.0 - a;
                srfBlendEntry<GC>(row + kEntry * j, row + kEntry * (j + 1), a, b, G);
            }
    }
    // u derivatives by differencing the clamped control points; with the
    // patch loaded reversed the denominators are negative and the result is
    // still the derivative along increasing u.
    for (int l = 1; l <= cu; ++l)
        for (int i = cu; i >= l; --i) {
            const double den = A[mu + i - l] - u;
            const double f = (den > -tiny && den < tiny) ? 0.0 : (mu - l + 1) / den;
            const int jmax = cv < K - i ? cv : K - i;
            for (int j = 0; j <= jmax; ++j) {
                double* p = entryAt(rows, i, j);
                const double* q = entryAt(rows, i - 1, j);
                for (int g = 0; g < G; ++g)
                    p[g] = f * (p[g] - q[g]);
            }
        }
    for (int i = mu + 1; i <= ku; ++i) {
        const int jmax = kv < K - i ? kv : K - i;
        for (int j = 0; j <= jmax; ++j) {
            double* p = entryAt(rows, i, j);
            for (int g = 0; g < G; ++g)
                p[g] = 0.0;
        }
    }
    for (int l = 1; l <= cv; ++l)
        for (int j = cv; j >= l; --j) {
            const double den = B[mv + j - l] - v;
            const double f = (den > -tiny && den < tiny) ? 0.0 : (mv - l + 1) / den;
            const int imax = cu < K - j ? cu : K - j;
            for (int i = 0; i <= imax; ++i) {
                double* p = entryAt(rows, i, j);
                const double* q = entryAt(rows, i, j - 1);
                for (int g = 0; g < G; ++g)
                    p[g] = f * (p[g] - q[g]);
            }
        }
    for (int j = mv + 1; j <= kv; ++j) {
        const int imax = ku < K - j ? ku : K - j;
        for (int i = 0; i <= imax && i <= mu; ++i) {
            double* p = entryAt(rows, i, j);
            for (int g = 0; g < G; ++g)
                p[g] = 0.0;
        }
    }
    if (srfRational(srf))
        ag_srf_rational_derivs(ku, kv, rows, srf->dim);
    const int dim = srf->dim;
    int at = 0;
    for (int j = 0; j <= kv; ++j) {
        const int imax = ku < K - j ? ku : K - j;
        for (int i = 0; i <= imax; ++i) {
            double* out = list[at++];
            if (out == nullptr)
                continue;
            const double* p = entryAt(rows, i, j);
            for (int g = 0; g < dim; ++g)
                out[g] = p[g];
        }
    }
}

// Runs f with a work record for n = max(mu, mv, ku, kv) + 1; each block
// lives in this frame up to 64 KiB and otherwise in a scratch block. -1
// without calling f when a block cannot be had.
template <class F> __attribute__((noinline)) int srfWithWork(int n, F&& f) {
    const size_t un = static_cast<size_t>(n);
    const size_t knotBytes = sizeof(double) * 2 * un;
    const size_t listBytes = sizeof(double*) * (un * (un + 1) / 2);
    const size_t rowPtrBytes = sizeof(double*) * un;
    const size_t rowBytes = sizeof(double) * kEntry * un * un + sizeof(double);
    AG_WORK_BLOCK* chain = nullptr;
    bool failed = false;
    auto block = [&](size_t bytes, void* stack) -> void* {
        if (stack != nullptr)
            return stack;
        void* p = ag_work_alloc(&chain, bytes);
        if (p == nullptr)
            failed = true;
        return p;
    };
#define AG_SRF_BLOCK(bytes)                                                                        \
    block((bytes), (bytes) <= kStackBlock ? __builtin_alloca(bytes) : nullptr)
    auto* uk = static_cast<double*>(AG_SRF_BLOCK(knotBytes));
    auto* vk = static_cast<double*>(AG_SRF_BLOCK(knotBytes));
    auto* lst = static_cast<double**>(AG_SRF_BLOCK(listBytes));
    auto* rowPtrs = static_cast<double**>(AG_SRF_BLOCK(rowPtrBytes));
    auto* raw = static_cast<double*>(AG_SRF_BLOCK(rowBytes));
#undef AG_SRF_BLOCK
    int r = -1;
    if (!failed) {
        // Rows start on an 8-byte boundary.
        auto addr = reinterpret_cast<std::uintptr_t>(raw);
        addr = (addr + 7u) & ~static_cast<std::uintptr_t>(7u);
        double* base = reinterpret_cast<double*>(addr);
        for (int i = 0; i < n; ++i)
            rowPtrs[i] = base + static_cast<size_t>(i) * kEntry * un;
        AG_SRF_EVAL_WORK work{uk, vk, rowPtrs, lst, n};
        r = f(work);
    }
    ag_work_free_all(&chain);
    return r;
}

// Ordinary degrees and orders work in this fixed frame, without the
// scratch bookkeeping of the general path.
constexpr int kSmallWork = 8;

template <class F> int srfWithSmallWork(int n, F&& f) {
    double uk[2 * kSmallWork], vk[2 * kSmallWork];
    double* lst[kSmallWork * (kSmallWork + 1) / 2];
    double* rowPtrs[kSmallWork];
    alignas(8) double raw[kEntry * kSmallWork * kSmallWork];
    for (int i = 0; i < n; ++i)
        rowPtrs[i] = raw + static_cast<size_t>(i) * kEntry * static_cast<size_t>(n);
    AG_SRF_EVAL_WORK work{uk, vk, rowPtrs, lst, n};
    return f(work);
}

int srfWorkSize(const AG_SURFACE* srf, int ku, int kv) {
    int n = srf->mu;
    if (srf->mv > n)
        n = srf->mv;
    if (ku > n)
        n = ku;
    if (kv > n)
        n = kv;
    return n + 1;
}

// Output list of a derivative grid: entry (iu, jv) is jv steps along vnext
// and iu along unext from the head; missing entries are skipped.
void srfGridToList(AG_DERIV_NODE* grid, int ku, int kv, double** list) {
    const int K = ku > kv ? ku : kv;
    int at = 0;
    AG_DERIV_NODE* col = grid;
    for (int j = 0; j <= kv; ++j) {
        const int imax = ku < K - j ? ku : K - j;
        AG_DERIV_NODE* nd = col;
        for (int i = 0; i <= imax; ++i) {
            list[at++] = nd != nullptr ? nd->value : nullptr;
            if (nd != nullptr)
                nd = nd->unext;
        }
        if (col != nullptr)
            col = col->vnext;
    }
}

bool srfOrdersOk(int ku, int kv) {
    return ku >= 0 && kv >= 0 && ku <= kMaxGridOrder && kv <= kMaxGridOrder;
}

// The patch node must have its neighbours; a broken grid is refused
// before any point is read.
bool srfPatchReady(const AG_SURFACE* srf) {
    return srf->node != nullptr && srf->node->u != nullptr && srf->node->v != nullptr &&
           srf->node->unext != nullptr && srf->node->vnext != nullptr;
}

} // namespace

AG_SRF_CUSTOM_EVAL_HOOK ag_srf_set_custom_eval_hook(AG_SRF_CUSTOM_EVAL_HOOK hook) {
    AG_SRF_CUSTOM_EVAL_HOOK old = gSrfCustomEval;
    gSrfCustomEval = hook;
    return old;
}

void ag_srf_eval_pin_general(int on) {
    gSrfEvalGeneral = on != 0;
}

int ag_srf_find_patch(double u, double v, AG_SURFACE* srf) {
    if (!srfUsable(srf))
        return 0;
    const double umin = *srf->node0->u, vmin = *srf->node0->v;
    const double umax = *srf->noden->u, vmax = *srf->noden->v;
    AG_SNODE* nd = srf->node;
    if (nd == nullptr)
        nd = srf->node0;
    if (nd->unext == nullptr || nd->vnext == nullptr || nd->u == nullptr || nd->v == nullptr ||
        nd->u == srf->noden->u || nd->v == srf->noden->v || nd->u == nd->unext->u ||
        nd->v == nd->vnext->v)
        nd = srf->node0;
    if (nd->unext == nullptr || nd->vnext == nullptr)
        return 0;

    bool foundU = false;
    const double a = *nd->u, b = *nd->unext->u;
    if (a <= u && u <= b) {
        foundU = true;
    } else if (u > b) {
        if (b < umax) {
            // The first knot at or past u closes the patch: a u on an
            // interior knot approached from the left stays left of it.
            AG_SNODE* p = nd->unext;
            while (p->unext != nullptr) {
                p = p->unext;
                const double t = *p->u;
                if (t >= u) {
                    foundU = true;
                    break;
                }
                if (t >= umax)
                    break;
            }
            nd = p->uprev;
        }
    } else if (u < a) {
        if (a > umin) {
            AG_SNODE* p = nd;
            while (p->uprev != nullptr) {
                p = p->uprev;
                const double t = *p->u;
                if (t <= u) {
                    foundU = true;
                    break;
                }
                if (t <= umin)
                    break;
            }
            nd = p;
        }
    }

    bool foundV = false;
    const double c = *nd->v, d = *nd->vnext->v;
    if (c <= v && v <= d) {
        foundV = true;
    } else if (v > d) {
        if (d < vmax) {
            AG_SNODE* p = nd->vnext;
            while (p->vnext != nullptr) {
                p = p->vnext;
                const double t = *p->v;
                if (t >= v) {
                    foundV = true;
                    break;
                }
                if (t >= vmax)
                    break;
            }
            nd = p->vprev;
        }
    } else if (v < c) {
        if (c > vmin) {
            AG_SNODE* p = nd;
            while (p->vprev != nullptr) {
                p = p->vprev;
                const double t = *p->v;
                if (t <= v) {
                    foundV = true;
                    break;
                }
                if (t <= vmin)
                    break;
            }
            nd = p;
        }
    }
    srf->node = nd;
    return foundU && foundV ? 1 : 0;
}

int ag_srf_locate_patch(AG_SURFACE* srf, double* u, double* v) {
    if (!srfUsable(srf) || u == nullptr || v == nullptr)
        return 0;
    if (!finite2(*u, *v))
        return -1;
    if (srf->formu > 0)
        ag_wrap_param(*srf->node0->u, *srf->noden->u, u);
    if (srf->formv > 0)
        ag_wrap_param(*srf->node0->v, *srf->noden->v, v);
    return ag_srf_find_patch(*u, *v, srf);
}

namespace {

// The (mu + 1) x (mv + 1) control points of a patch from its first column
// `col` into the work rows, as ag_srf_patch_load copies them: G values a
// point, the coordinates multiplied by the weight first when Weighted; MU
// and MV above 0 are the degrees known to the compiler (the same copies).
template <int G, bool Weighted, int MU = 0, int MV = 0>
int patchLoadPoints(AG_SNODE* col, int muRun, int mvRun, bool revU, bool revV, double** rows) {
    const int mu = MU != 0 ? MU : muRun, mv = MV != 0 ? MV : mvRun;
    // The walk's links chosen once: a side picked per point by a branch is
    // mispredicted whenever evaluations cross a patch's middle.
    AG_SNODE* AG_SNODE::*const alongU = revU ? &AG_SNODE::uprev : &AG_SNODE::unext;
    AG_SNODE* AG_SNODE::*const alongV = revV ? &AG_SNODE::vprev : &AG_SNODE::vnext;
    for (int i = 0; i <= mu; ++i) {
        if (col == nullptr)
            return -1;
        AG_SNODE* p = col;
        double* e = rows[i];
        for (int j = 0; j <= mv; ++j, e += kEntry) {
            if (p == nullptr || p->Pw == nullptr)
                return -1;
            const double* P = p->Pw;
            if (Weighted) {
                const double w = P[G - 1];
                for (int g = 0; g < G - 1; ++g)
                    e[g] = P[g] * w;
                e[G - 1] = w;
            } else {
                for (int g = 0; g < G; ++g)
                    e[g] = P[g];
            }
            p = p->*alongV;
        }
        col = col->*alongU;
    }
    return 0;
}

} // namespace

int ag_srf_patch_load(AG_SURFACE* srf, double u, double v, double* A, double* B, double** rows) {
    AG_SNODE* nd = srf->node;
    const int mu = srf->mu, mv = srf->mv, dim = srf->dim;
    const double ua = *nd->u, ub = *nd->unext->u;
    const double va = *nd->v, vb = *nd->vnext->v;
    const bool revU = !(u - ua < ub - u);
    const bool revV = !(v - va < vb - v);
    AG_SNODE* AG_SNODE::*const alongU = revU ? &AG_SNODE::uprev : &AG_SNODE::unext;
    AG_SNODE* AG_SNODE::*const alongV = revV ? &AG_SNODE::vprev : &AG_SNODE::vnext;
    // Knots: from mu - 1 nodes before the patch node to mu after it.
    AG_SNODE* k = stepU(nd, revU ? mu : -(mu - 1));
    for (int i = 0; i < 2 * mu; ++i) {
        if (k == nullptr || k->u == nullptr)
            return -1;
        A[i] = *k->u;
        k = k->*alongU;
    }
    k = stepV(nd, revV ? mv : -(mv - 1));
    for (int j = 0; j < 2 * mv; ++j) {
        if (k == nullptr || k->v == nullptr)
            return -1;
        B[j] = *k->v;
        k = k->*alongV;
    }
    AG_SNODE* col = stepV(stepU(nd, revU ? mu : 0), revV ? mv : 0);
    const bool rational = srfRational(srf);
    const bool weighted = rational && !srfHomogeneous(srf);
    // The common widths with the copy unrolled; the same values.
    if (dim == 3 && !rational && mu == 3 && mv == 3)
        return patchLoadPoints<3, false, 3, 3>(col, mu, mv, revU, revV, rows);
    if (dim == 3 && weighted && mu == 3 && mv == 3)
        return patchLoadPoints<4, true, 3, 3>(col, mu, mv, revU, revV, rows);
    if (dim == 3 && !rational)
        return patchLoadPoints<3, false>(col, mu, mv, revU, revV, rows);
    if (dim == 3 && weighted)
        return patchLoadPoints<4, true>(col, mu, mv, revU, revV, rows);
    if ((dim == 3 && rational) || (dim == 4 && !rational))
        return patchLoadPoints<4, false>(col, mu, mv, revU, revV, rows);
    for (int i = 0; i <= mu; ++i) {
        if (col == nullptr)
            return -1;
        AG_SNODE* p = col;
        for (int j = 0; j <= mv; ++j) {
            if (p == nullptr || p->Pw == nullptr)
                return -1;
            double* e = rows[i] + kEntry * j;
            const double* P = p->Pw;
            if (weighted) {
                const double w = P[dim];
                for (int g = 0; g < dim; ++g)
                    e[g] = P[g] * w;
                e[dim] = w;
            } else {
                const int G = rational ? dim + 1 : dim;
                for (int g = 0; g < G; ++g)
                    e[g] = P[g];
            }
            p = p->*alongV;
        }
        col = col->*alongU;
    }
    return 0;
}

void ag_srf_rational_derivs(int ku, int kv, double** rows, int dim) {
    const int K = ku > kv ? ku : kv;
    const double w = rows[0][dim];
    if (w == 0.0)
        return;
    // Entries in order of increasing l (v order), then k: every S(k - i,
    // l - j) the sum reads is already converted.
    for (int l = 0; l <= kv; ++l) {
        const int kmax = ku < K - l ? ku : K - l;
        for (int k = 0; k <= kmax; ++k) {
            double* S = entryAt(rows, k, l);
            for (int j = 0; j <= l; ++j)
                for (int i = 0; i <= k; ++i) {
                    if (i == 0 && j == 0)
                        continue;
                    const double c =
                        ag_binomial(k, i) * ag_binomial(l, j) * entryAt(rows, i, j)[dim];
                    if (c == 0.0)
                        continue;
                    const double* T = entryAt(rows, k - i, l - j);
                    for (int g = 0; g < dim; ++g)
                        S[g] -= c * T[g];
                }
            for (int g = 0; g < dim; ++g)
                S[g] /= w;
        }
    }
}

int ag_srf_patch_eval_core(double u, double v, int ku, int kv, AG_SURFACE* srf, double** list,
                           AG_SRF_EVAL_WORK* work) {
    if (srfHasCustomEval(srf))
        return gSrfCustomEval != nullptr ? gSrfCustomEval(u, v, ku, kv, srf, list) : -1;
    if (ag_srf_patch_load(srf, u, v, work->uknots, work->vknots, work->rows) != 0)
        return -1;
    const int G = srfWidth(srf);
    const bool bicubic = srf->mu == 3 && srf->mv == 3;
    if (gSrfEvalGeneral)
        srfEvalKernel<0>(u, v, ku, kv, srf, list, work);
    else if (G == 3 && bicubic)
        srfEvalKernel<3, 3, 3>(u, v, ku, kv, srf, list, work);
    else if (G == 4 && bicubic)
        srfEvalKernel<4, 3, 3>(u, v, ku, kv, srf, list, work);
    else if (G == 3)
        srfEvalKernel<3>(u, v, ku, kv, srf, list, work);
    else if (G == 4)
        srfEvalKernel<4>(u, v, ku, kv, srf, list, work);
    else
        srfEvalKernel<0>(u, v, ku, kv, srf, list, work);
    return 0;
}

int ag_srf_patch_eval(double u, double v, int ku, int kv, AG_SURFACE* srf, double** list) {
    if (!srfUsable(srf) || list == nullptr || !srfOrdersOk(ku, kv) || !finite2(u, v))
        return -1;
    if (srfHasCustomEval(srf))
        return gSrfCustomEval != nullptr ? gSrfCustomEval(u, v, ku, kv, srf, list) : -1;
    if (srfWidth(srf) > kEntry || !srfPatchReady(srf))
        return -1;
    const int n = srfWorkSize(srf, ku, kv);
    auto run = [&](AG_SRF_EVAL_WORK& w) {
        return ag_srf_patch_eval_core(u, v, ku, kv, srf, list, &w);
    };
    return n <= kSmallWork ? srfWithSmallWork(n, run) : srfWithWork(n, run);
}

int ag_srf_patch_eval_list(double u, double v, int ku, AG_SURFACE* srf, AG_SRF_EVAL_WORK* work,
                           AG_DERIV_NODE* grid, int kv) {
    srfGridToList(grid, ku, kv, work->list);
    return ag_srf_patch_eval_core(u, v, ku, kv, srf, work->list, work);
}

void ag_srf_patch_eval_grid(double u, double v, int ku, int kv, AG_SURFACE* srf,
                            AG_DERIV_NODE* grid) {
    if (!srfUsable(srf) || grid == nullptr || !srfOrdersOk(ku, kv) || !finite2(u, v))
        return;
    if (!srfHasCustomEval(srf) && (srfWidth(srf) > kEntry || !srfPatchReady(srf)))
        return;
    const int n = srfWorkSize(srf, ku, kv);
    auto run = [&](AG_SRF_EVAL_WORK& w) {
        return ag_srf_patch_eval_list(u, v, ku, srf, &w, grid, kv);
    };
    (void)(n <= kSmallWork ? srfWithSmallWork(n, run) : srfWithWork(n, run));
}

void ag_srf_patch_point_deriv(double u, double v, AG_SURFACE* srf, double* P, double* Su,
                              double* Sv) {
    double* list[4] = {P, Su, Sv, nullptr};
    (void)ag_srf_patch_eval(u, v, 1, 1, srf, list);
}

int ag_srf_has_custom_eval(AG_SURFACE* srf) {
    return srf != nullptr && srfHasCustomEval(srf) ? 1 : 0;
}

int ag_srf_is_bilinear_plane(AG_SURFACE* srf) {
    if (srf == nullptr || srf->id != AG_SURFACE_ID)
        return 0;
    return (srf->stype == 1 || srf->stype == 21) && !srfHasCustomEval(srf) && srf->nu == 1 &&
                   srf->nv == 1 && srf->mu == 1 && srf->mv == 1 && srf->ratu == 0 && srf->ratv == 0
               ? 1
               : 0;
}

int ag_srf_bilinear_point(double u, double v, AG_SURFACE* srf, double* P) {
    if (!srfUsable(srf) || P == nullptr || !finite2(u, v))
        return 0;
    AG_SNODE* n00 = srf->node0;
    AG_SNODE* n10 = n00->unext;
    AG_SNODE* n01 = n00->vnext;
    if (n10 == nullptr || n01 == nullptr || n10->vnext == nullptr)
        return 0;
    AG_SNODE* n11 = n10->vnext;
    if (n00->Pw == nullptr || n10->Pw == nullptr || n01->Pw == nullptr || n11->Pw == nullptr ||
        n10->u == nullptr || n01->v == nullptr)
        return 0;
    const double du = *n10->u - *n00->u, dv = *n01->v - *n00->v;
    if (!(du > 0.0) || !(dv > 0.0))
        return 0;
    const double s = (u - *n00->u) / du, t = (v - *n00->v) / dv;
    const double a = (1.0 - s) * (1.0 - t), b = s * (1.0 - t), c = (1.0 - s) * t, d = s * t;
    for (int g = 0; g < srf->dim; ++g)
        P[g] = a * n00->Pw[g] + b * n10->Pw[g] + c * n01->Pw[g] + d * n11->Pw[g];
    const double tol = ag_tol_param;
    return s >= -tol && s <= 1.0 + tol && t >= -tol && t <= 1.0 + tol ? 1 : 0;
}

int ag_srf_point(double u, double v, AG_SURFACE* srf, double* P) {
    if (!srfUsable(srf) || P == nullptr)
        return 0;
    if (!finite2(u, v))
        return -1;
    if (ag_srf_is_bilinear_plane(srf))
        return ag_srf_bilinear_point(u, v, srf, P);
    const int found = ag_srf_locate_patch(srf, &u, &v);
    double* list[1] = {P};
    // The checks ag_srf_patch_eval would repeat are settled here (a usable
    // surface, finite parameters, order 0) for the common surface, which
    // goes straight to the patch kernel.
    if (!srfHasCustomEval(srf) && srfWidth(srf) <= kEntry && srfPatchReady(srf) &&
        srfWorkSize(srf, 0, 0) <= kSmallWork) {
        const int r = srfWithSmallWork(srfWorkSize(srf, 0, 0), [&](AG_SRF_EVAL_WORK& w) {
            return ag_srf_patch_eval_core(u, v, 0, 0, srf, list, &w);
        });
        return r != 0 ? -1 : found;
    }
    if (ag_srf_patch_eval(u, v, 0, 0, srf, list) != 0)
        return -1;
    return found;
}

int ag_srf_point_deriv(double u, double v, AG_SURFACE* srf, double* P, double* Su, double* Sv) {
    if (!srfUsable(srf))
        return 0;
    const int found = ag_srf_locate_patch(srf, &u, &v);
    if (found < 0)
        return -1;
    double* list[3] = {P, Su, Sv};
    return ag_srf_patch_eval(u, v, 1, 1, srf, list) != 0 ? -1 : found;
}

int ag_srf_point_deriv2(double u, double v, AG_SURFACE* srf, double* P, double* Su, double* Sv,
                        double* Suu, double* Suv, double* Svv) {
    if (!srfUsable(srf))
        return 0;
    const int found = ag_srf_locate_patch(srf, &u, &v);
    if (found < 0)
        return -1;
    double* list[6] = {P, Su, Suu, Sv, Suv, Svv};
    return ag_srf_patch_eval(u, v, 2, 2, srf, list) != 0 ? -1 : found;
}

int ag_srf_eval_derivs(double u, double v, int ku, int kv, AG_SURFACE* srf, AG_DERIV_NODE* grid) {
    if (!srfUsable(srf))
        return 0;
    if (grid == nullptr || !srfOrdersOk(ku, kv))
        return -1;
    const int found = ag_srf_locate_patch(srf, &u, &v);
    if (found < 0)
        return -1;
    double* list[(kMaxGridOrder + 1) * (kMaxGridOrder + 2) / 2];
    srfGridToList(grid, ku, kv, list);
    return ag_srf_patch_eval(u, v, ku, kv, srf, list) != 0 ? -1 : found;
}
