#include "Components/Geometry/Kernel/agCompactSplineEval.h"
#include "Components/Geometry/Kernel/agCompactSurfaceEval.h"

#include "Components/Geometry/Kernel/agCompactSpline.h"
#include "Components/Geometry/Kernel/agLibrary.h"

#include <algorithm>
#include <cmath>

namespace ktAG {

ktDynArray splineEvalPool = {nullptr, 0, 0, nullptr};
ktDynArray surfaceEvalPool = {nullptr, 0, 0, nullptr};

namespace {

// Releases the pools at exit, with the idle evaluators in them.
struct PoolStorage {
    ~PoolStorage() {
        if (splineEvalPool.type != nullptr) {
            auto** e = static_cast<agCompactSplineEval**>(splineEvalPool.data);
            for (int32_t i = 0; i < splineEvalPool.size; ++i)
                delete e[i];
            dynArrayDestroy(&splineEvalPool);
        }
        if (surfaceEvalPool.type != nullptr) {
            auto** e = static_cast<agCompactSurfaceEval**>(surfaceEvalPool.data);
            for (int32_t i = 0; i < surfaceEvalPool.size; ++i)
                delete e[i];
            dynArrayDestroy(&surfaceEvalPool);
        }
    }
} gPoolStorage;

void ready(ktDynArray* pool) {
    if (pool->type == nullptr)
        dynArrayInitEmpty(pool, &ktDynArrayPointerType);
}

template <class T> T* take(ktDynArray* pool) {
    if (ag_pools_enabled() == 0)
        return new T();
    ag_lock();
    ready(pool);
    T* e = nullptr;
    if (pool->size > 0) {
        e = static_cast<T**>(pool->data)[pool->size - 1];
        dynArrayPopBack(pool);
    }
    ag_unlock();
    return e != nullptr ? e : new T();
}

template <class T> void give(ktDynArray* pool, T* e) {
    if (e == nullptr)
        return;
    if (ag_pools_enabled() == 0) {
        delete e;
        return;
    }
    ag_lock();
    ready(pool);
    dynArrayPushPointer(pool, e);
    ag_unlock();
}

} // namespace

// ---------------------------------------------------------------------------
// Spline evaluator

agCompactSplineEval::~agCompactSplineEval() {
    delete[] buffer;
    delete[] rows;
}

void agCompactSplineEval::reserve(int r, int d, int dh) {
    if (capacity >= r && dim == d && dimh == dh && buffer != nullptr)
        return;
    delete[] buffer;
    delete[] rows;
    buffer = nullptr;
    rows = nullptr;
    if (r < 1 || dh < 1) {
        capacity = 0;
        dim = d;
        dimh = dh;
        knots = rowBase = nullptr;
        return;
    }
    buffer = new double[static_cast<size_t>(r) * (dh + 2)];
    rows = new double*[static_cast<size_t>(r)];
    knots = buffer + (r - 1);
    rowBase = buffer + 2 * r;
    for (int i = 0; i < r; ++i)
        rows[i] = rowBase + static_cast<size_t>(i) * dh;
    capacity = r;
    dim = d;
    dimh = dh;
}

void agCompactSplineEval::setup(int deg, int d, int dh) {
    reserve(deg + 1, d, dh);
    degree = deg;
    rational = d < dh;
    span = 0;
}

void agCompactSplineEval::compute(int k, double** outputs) {
    const int m = degree;
    const int a = k < 0 ? 0 : (k > m ? m : k);
    const double* K = knots;
    double** R = rows;
    const int w = dimh;
    for (int r = 0; r < m; ++r)
        for (int l = 0; l <= m - 1 - r; ++l) {
            const double x = K[l + r - m + 1], y = K[l + 1];
            const double alpha = std::fabs(y - x) > AG_EPS ? (t - x) / (y - x) : 1.0;
            double* Rl = R[l];
            const double* Rn = R[l + 1];
            for (int c = 0; c < w; ++c)
                Rl[c] = alpha * Rn[c] + (1 - alpha) * Rl[c];
        }
    for (int r = 1; r <= a; ++r) {
        const double f = m - r + 1;
        for (int l = a; l >= r; --l) {
            const double x = K[l - r + 1];
            const double c = std::fabs(x - t) > AG_EPS ? f / (x - t) : 0.0;
            double* Rl = R[l];
            const double* Rp = R[l - 1];
            for (int j = 0; j < w; ++j)
                Rl[j] = c * (Rl[j] - Rp[j]);
        }
    }
    if (rational) {
        const double wt = R[0][dim];
        if (wt != 0.0) {
            for (int c = 0; c < dim; ++c)
                R[0][c] /= wt;
            for (int i = 1; i <= a; ++i) {
                for (int j = 1; j <= i; ++j) {
                    const double f = ag_binomial(i, j) * R[j][dim];
                    for (int c = 0; c < dim; ++c)
                        R[i][c] -= f * R[i - j][c];
                }
                for (int c = 0; c < dim; ++c)
                    R[i][c] /= wt;
            }
        }
    }
    for (int i = 0; i <= k; ++i) {
        double* out = outputs[i];
        if (out == nullptr)
            continue;
        if (i > a) {
            for (int c = 0; c < dim; ++c)
                out[c] = 0.0;
            continue;
        }
        const double* src = R[i];
        for (int c = 0; c < dim; ++c)
            out[c] = src[c];
    }
}

agCompactSplineEval* acquireSplineEval(int degree, int dim, int dimh) {
    agCompactSplineEval* e = take<agCompactSplineEval>(&splineEvalPool);
    e->setup(degree, dim, dimh);
    return e;
}

void releaseSplineEval(agCompactSplineEval* eval) {
    give(&splineEvalPool, eval);
}

agCompactSplineEval* acquireSplineEvalFor(const agCompactSpline* spline) {
    if (spline == nullptr)
        return nullptr;
    return acquireSplineEval(spline->degree, spline->dim,
                             spline->inputRat && !spline->reallyRat ? spline->dim : spline->dimh);
}

agCompactSplineEval* acquireSplineEvalForSpline(const AG_SPLINE* bs) {
    if (bs == nullptr)
        return nullptr;
    return acquireSplineEval(bs->m, bs->dim, bs->rat != 0 ? bs->dim + 1 : bs->dim);
}

// ---------------------------------------------------------------------------
// Surface evaluator

agCompactSurfaceEval::~agCompactSurfaceEval() {
    delete[] buffer;
    delete[] rows;
}

void agCompactSurfaceEval::reserve(int side) {
    if (capacity >= side)
        return;
    delete[] buffer;
    delete[] rows;
    capacity = side;
    buffer = new double[4 * static_cast<size_t>(side) * (side + 1)]();
    rows = new double*[static_cast<size_t>(side)];
    uKnots = buffer + (side - 1);
    vKnots = buffer + (3 * side - 1);
    grid = buffer + 4 * side;
    rowStride = 4 * side;
    elementStride = 4;
    for (int i = 0; i < side; ++i)
        rows[i] = grid + static_cast<size_t>(i) * rowStride;
}

bool agCompactSurfaceEval::setup(int m, int n, int d, int dh) {
    const bool ok = (d == 3 && (dh == 3 || dh == 4)) || (d == 4 && dh == 4);
    if (!ok || m < 1 || n < 1)
        return false;
    reserve(std::max(m + 1, n + 1));
    dim = d;
    rational = d < dh;
    mu = m;
    mv = n;
    dimh = dh;
    uSpan = vSpan = 0;
    return true;
}

namespace {

// The tensor computation on W doubles per element (3: coordinates only;
// 4: with the weight or a fourth coordinate).
template <int W> void surfaceCompute(agCompactSurfaceEval& ev, int k, double** outputs) {
    const int m = ev.mu, n = ev.mv;
    const int ku = std::min(m, k), kv = std::min(n, k);
    const double* U = ev.uKnots;
    const double* V = ev.vKnots;
    const double u = ev.u, v = ev.v;
    double** rows = ev.rows;
    const int es = ev.elementStride;
    auto el = [&](int a, int b) { return rows[a] + b * es; };
    auto blend = [](double* dst, const double* src, double alpha) {
        for (int c = 0; c < W; ++c)
            dst[c] = alpha * src[c] + (1 - alpha) * dst[c];
    };
    // u triangle on whole rows.
    for (int r = 0; r < m; ++r)
        for (int l = 0; l <= m - 1 - r; ++l) {
            const double x = U[l + r - m + 1], y = U[l + 1];
            const double alpha = std::fabs(y - x) < AG_TINY ? 1.0 : (u - x) / (y - x);
            for (int b = 0; b <= n; ++b)
                blend(el(l, b), el(l + 1, b), alpha);
        }
    // v triangle on rows 0..ku.
    for (int r = 0; r < n; ++r)
        for (int e = 0; e <= n - 1 - r; ++e) {
            const double x = V[e + r - n + 1], y = V[e + 1];
            const double alpha = std::fabs(y - x) < AG_TINY ? 1.0 : (v - x) / (y - x);
            for (int a = 0; a <= ku; ++a)
                blend(el(a, e), el(a, e + 1), alpha);
        }
    // u differences.
    for (int r = 1; r <= ku; ++r) {
        const double f = m - r + 1;
        for (int l = ku; l >= r; --l) {
            const double x = U[l - r + 1];
            const double c = std::fabs(x - u) < AG_TINY ? 0.0 : f / (x - u);
            for (int b = 0; b <= std::min(n, k - l); ++b) {
                double* d = el(l, b);
                const double* p = el(l - 1, b);
                for (int j = 0; j < W; ++j)
                    d[j] = c * (d[j] - p[j]);
            }
        }
    }
    for (int l = m + 1; l <= k; ++l)
        for (int b = 0; b <= k - l; ++b)
            std::fill(el(l, b), el(l, b) + 4, 0.0);
    // v differences.
    for (int r = 1; r <= kv; ++r) {
        const double f = n - r + 1;
        for (int e = kv; e >= r; --e) {
            const double x = V[e - r + 1];
            const double c = std::fabs(x - v) < AG_TINY ? 0.0 : f / (x - v);
            for (int a = 0; a <= std::min(m, k - e); ++a) {
                double* d = el(a, e);
                const double* p = el(a, e - 1);
                for (int j = 0; j < W; ++j)
                    d[j] = c * (d[j] - p[j]);
            }
        }
    }
    for (int e = n + 1; e <= k; ++e)
        for (int a = 0; a <= k - e; ++a)
            std::fill(el(a, e), el(a, e) + 4, 0.0);
    const int top = std::min(k, 4);
    if (ev.rational) {
        const double w = el(0, 0)[3];
        if (w != 0.0) {
            for (int s = 0; s <= top; ++s)
                for (int j = 0; j <= s; ++j) {
                    const int i = s - j;
                    double* S = el(i, j);
                    for (int p = 0; p <= i; ++p)
                        for (int q = 0; q <= j; ++q) {
                            if (p == 0 && q == 0)
                                continue;
                            const double f = ag_binomial(i, p) * ag_binomial(j, q) * el(p, q)[3];
                            const double* T = el(i - p, j - q);
                            for (int c = 0; c < 3; ++c)
                                S[c] -= f * T[c];
                        }
                    for (int c = 0; c < 3; ++c)
                        S[c] /= w;
                }
        }
    }
    const int width = ev.dim == 3 ? 3 : 4;
    for (int s = 0; s <= k; ++s)
        for (int j = 0; j <= s; ++j) {
            double* out = outputs[s * (s + 1) / 2 + j];
            if (out == nullptr)
                continue;
            const int i = s - j;
            const double* src = el(i, j);
            for (int c = 0; c < width; ++c)
                out[c] = ev.rational && s > 4 ? 0.0 : src[c];
        }
}

} // namespace

void agCompactSurfaceEval::compute(int k, double** outputs) {
    if (k < 0 || capacity < 1)
        return;
    if (k >= capacity) {
        // Grow keeping the loaded knots and grid.
        const int old = capacity;
        double* oldU = uKnots;
        double* oldV = vKnots;
        double** oldRows = rows;
        double* oldBuffer = buffer;
        buffer = nullptr;
        rows = nullptr;
        capacity = 0;
        reserve(k + 1);
        for (int i = 1 - old; i <= old; ++i) {
            uKnots[i] = oldU[i];
            vKnots[i] = oldV[i];
        }
        for (int a = 0; a < old; ++a)
            std::copy(oldRows[a], oldRows[a] + 4 * old, rows[a]);
        delete[] oldBuffer;
        delete[] oldRows;
    }
    if (rational || dim == 4)
        surfaceCompute<4>(*this, k, outputs);
    else
        surfaceCompute<3>(*this, k, outputs);
}

agCompactSurfaceEval* acquireSurfaceEval(int mu, int mv, int dim, int dimh) {
    agCompactSurfaceEval* e = take<agCompactSurfaceEval>(&surfaceEvalPool);
    if (!e->setup(mu, mv, dim, dimh)) {
        give(&surfaceEvalPool, e);
        return nullptr;
    }
    return e;
}

void releaseSurfaceEval(agCompactSurfaceEval* eval) {
    give(&surfaceEvalPool, eval);
}

agCompactSurfaceEval* acquireSurfaceEvalForSurface(const AG_SURFACE* srf) {
    if (srf == nullptr)
        return nullptr;
    return acquireSurfaceEval(srf->mu, srf->mv, srf->dim, srf->ratu != 0 ? srf->dim + 1 : srf->dim);
}

} // namespace ktAG
