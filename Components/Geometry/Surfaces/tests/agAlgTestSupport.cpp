/*
 * Gives the surface tests a B-spline evaluator on plain arrays to compare with the kernel, and
 * converts between those arrays and kernel surfaces. An evaluation pads the knots, picks a span
 * per direction for the quadrant, takes the basis derivatives there, sums them with the control
 * points in homogeneous form and divides out the weight. The allocation counter keeps its state in
 * file-wide variables because the hooks are plain functions, so only one counter may be alive at a
 * time.
 */
#include "Components/Geometry/Surfaces/tests/agAlgTestSupport.h"

#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"
#include "Components/Geometry/Surfaces/agSrfBuild.h"

#include <gtest/gtest.h>

#include <Eigen/Core>
#include <algorithm>
#include <array>
#include <cmath>
#include <execinfo.h>
#include <map>
#include <unordered_map>
#include <unsupported/Eigen/Polynomials>

namespace agalgtest {

namespace {

class AlgorithmsEnvironment : public testing::Environment {
public:
    void SetUp() override {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
    }
};

// The variable exists for its initialiser, which registers the environment during static
// initialisation. GoogleTest owns the object, so nothing here deletes it.
[[maybe_unused]] testing::Environment* const gEnvironment =
    testing::AddGlobalTestEnvironment(new AlgorithmsEnvironment);

using AlgTestSupportTable = std::vector<std::vector<double>>;

// Span index in the extended knot vector K (n + 2m + 1 values) holding t
// from above (side > 0) or below.
int refSpan(const std::vector<double>& K, int m, int n, double t, int side) {
    // The domain runs from K[m] to K[m + n], so these are its first and last spans, empty ones
    // included. For m = 3, n = 2 they are 3 and 4.
    const int lo = m, hi = m + n - 1;
    // Scanning down finds the last non-empty span starting at or before t, so the domain's end
    // still lands in a real span. With K = {0, 0, 1, 2, 2}, m = 1, n = 2, t = 1 this side gives 2,
    // the other 1.
    if (side > 0) {
        for (int i = hi; i >= lo; --i)
            if (K[static_cast<size_t>(i)] <= t &&
                K[static_cast<size_t>(i)] < K[static_cast<size_t>(i + 1)])
                return i;
        return lo;
    }
    for (int i = lo; i <= hi; ++i)
        if (t <= K[static_cast<size_t>(i + 1)] &&
            K[static_cast<size_t>(i)] < K[static_cast<size_t>(i + 1)])
            return i;
    return hi;
}

// Derivatives 0..k of the m + 1 basis functions of span i at t.
AlgTestSupportTable refBasis(const std::vector<double>& K, int m, int i, double t, int k) {
    auto Kv = [&](int j) { return K[static_cast<size_t>(j)]; };
    // Entries on and above the diagonal hold basis values, column j for degree j; entries below it
    // hold the knot differences those values were divided by. The derivative pass reads both
    // halves.
    AlgTestSupportTable ndu(static_cast<size_t>(m + 1),
                            std::vector<double>(static_cast<size_t>(m + 1)));
    std::vector<double> left(static_cast<size_t>(m + 1)), right(static_cast<size_t>(m + 1));
    ndu[0][0] = 1.0;
    for (int j = 1; j <= m; ++j) {
        left[static_cast<size_t>(j)] = t - Kv(i + 1 - j);
        right[static_cast<size_t>(j)] = Kv(i + j) - t;
        double saved = 0.0;
        for (int r = 0; r < j; ++r) {
            ndu[static_cast<size_t>(j)][static_cast<size_t>(r)] =
                right[static_cast<size_t>(r + 1)] + left[static_cast<size_t>(j - r)];
            // The divisor is K[i + r + 1] - K[i + 1 - j + r], as t cancels out. It covers the
            // whole of span i, so it is positive as long as that span is non-empty, which is why
            // refSpan skips empty ones.
            const double temp = ndu[static_cast<size_t>(r)][static_cast<size_t>(j - 1)] /
                                ndu[static_cast<size_t>(j)][static_cast<size_t>(r)];
            ndu[static_cast<size_t>(r)][static_cast<size_t>(j)] =
                saved + right[static_cast<size_t>(r + 1)] * temp;
            saved = left[static_cast<size_t>(j - r)] * temp;
        }
        ndu[static_cast<size_t>(j)][static_cast<size_t>(j)] = saved;
    }
    AlgTestSupportTable ders(static_cast<size_t>(k + 1),
                             std::vector<double>(static_cast<size_t>(m + 1), 0.0));
    for (int j = 0; j <= m; ++j)
        ders[0][static_cast<size_t>(j)] = ndu[static_cast<size_t>(j)][static_cast<size_t>(m)];
    // Two rows are enough: the coefficients of derivative order kk depend only on those of order
    // kk - 1, so the rows swap roles after each order.
    AlgTestSupportTable a(2, std::vector<double>(static_cast<size_t>(m + 1)));
    for (int r = 0; r <= m; ++r) {
        int s1 = 0, s2 = 1;
        a[0][0] = 1.0;
        for (int kk = 1; kk <= k && kk <= m; ++kk) {
            double d = 0.0;
            const int rk = r - kk, pk = m - kk;
            auto& A1 = a[static_cast<size_t>(s1)];
            auto& A2 = a[static_cast<size_t>(s2)];
            if (r >= kk) {
                A2[0] = A1[0] / ndu[static_cast<size_t>(pk + 1)][static_cast<size_t>(rk)];
                d = A2[0] * ndu[static_cast<size_t>(rk)][static_cast<size_t>(pk)];
            }
            // These bounds keep rk + j within 0..pk, the functions of degree pk on the span. For m
            // = 3, r = 0, kk = 3 they give j1 = 3 and j2 = 2, so the loop is skipped.
            const int j1 = rk >= -1 ? 1 : -rk;
            const int j2 = r - 1 <= pk ? kk - 1 : m - r;
            for (int j = j1; j <= j2; ++j) {
                A2[static_cast<size_t>(j)] =
                    (A1[static_cast<size_t>(j)] - A1[static_cast<size_t>(j - 1)]) /
                    ndu[static_cast<size_t>(pk + 1)][static_cast<size_t>(rk + j)];
                d += A2[static_cast<size_t>(j)] *
                     ndu[static_cast<size_t>(rk + j)][static_cast<size_t>(pk)];
            }
            if (r <= pk) {
                A2[static_cast<size_t>(kk)] =
                    -A1[static_cast<size_t>(kk - 1)] /
                    ndu[static_cast<size_t>(pk + 1)][static_cast<size_t>(r)];
                d += A2[static_cast<size_t>(kk)] *
                     ndu[static_cast<size_t>(r)][static_cast<size_t>(pk)];
            }
            ders[static_cast<size_t>(kk)][static_cast<size_t>(r)] = d;
            std::swap(s1, s2);
        }
    }
    // The table so far lacks the factor m! / (m - kk)!, which f builds up: 3, 6, 6 for m = 3.
    double f = m;
    for (int kk = 1; kk <= k && kk <= m; ++kk) {
        for (int j = 0; j <= m; ++j)
            ders[static_cast<size_t>(kk)][static_cast<size_t>(j)] *= f;
        f *= (m - kk);
    }
    return ders;
}

// Repeats each end knot once. For m >= 1 the basis code does not read the added values; they shift
// the indices so that span i uses control points i - m to i. K must not be empty.
std::vector<double> refExtend(const std::vector<double>& K) {
    std::vector<double> out;
    out.push_back(K.front());
    out.insert(out.end(), K.begin(), K.end());
    out.push_back(K.back());
    return out;
}

std::unordered_map<void*, size_t>* gBlocks = nullptr;
long gCalls = 0, gMismatch = 0, gFailAt = 0;

// The call stack of each allocation while sites are recorded: the return
// addresses below the hook, as many as kSiteDepth.
constexpr int kSiteDepth = 9;
using AllocSite = std::vector<void*>;
std::vector<AllocSite>* gSites = nullptr;

void* countAlloc(size_t bytes) {
    ++gCalls;
    if (gSites != nullptr) {
        void* frames[kSiteDepth + 1];
        const int n = backtrace(frames, kSiteDepth + 1);
        gSites->emplace_back(frames + std::min(n, 1), frames + n);
    }
    // The failure happens once: after failAt(3) two allocations succeed, the third returns null
    // and the countdown rests at 0.
    if (gFailAt > 0 && --gFailAt == 0)
        return nullptr;
    // malloc(0) may return null, which callers would take for a failure, so at least one byte is
    // requested.
    void* p = std::malloc(bytes == 0 ? 1 : bytes);
    if (p != nullptr && gBlocks != nullptr)
        (*gBlocks)[p] = bytes;
    return p;
}

void countFree(void** p, size_t bytes) {
    if (p == nullptr || *p == nullptr)
        return;
    if (gBlocks != nullptr) {
        auto it = gBlocks->find(*p);
        if (it != gBlocks->end() && it->second != bytes)
            ++gMismatch;
        if (it != gBlocks->end())
            gBlocks->erase(it);
    }
    std::free(*p);
    *p = nullptr;
}

AG_ALLOC_HOOK gSavedAlloc = nullptr;
AG_FREE_HOOK gSavedFree = nullptr;

} // namespace

Flat randomFlat(std::mt19937& rng, int dim, int mu, int mv, int nu, int nv, bool rational,
                bool doubleKnot) {
    std::uniform_real_distribution<double> coord(-1.0, 1.0), weight(0.5, 2.0);
    Flat f;
    f.dim = dim;
    f.mu = mu;
    f.mv = mv;
    f.nu = nu;
    f.nv = nv;
    f.rational = rational;
    // Each interior knot moves at most 0.15 of the even spacing, so neighbours stay at least 0.7
    // of it apart: for lo = -1, hi = 2, n = 3 they lie within 0.15 of 0 and 1.
    auto knots = [&](int m, int n, double lo, double hi) {
        std::vector<double> inner;
        std::uniform_real_distribution<double> pos(0.0, 1.0);
        // Interior knots kept apart so every span is clearly non-empty.
        for (int i = 1; i < n; ++i)
            inner.push_back(lo + (hi - lo) * (i + 0.3 * (pos(rng) - 0.5)) / n);
        if (doubleKnot && n >= 3 && m >= 3)
            inner[1] = inner[0];
        std::vector<double> K(static_cast<size_t>(m), lo);
        K.insert(K.end(), inner.begin(), inner.end());
        K.insert(K.end(), static_cast<size_t>(m), hi);
        return K;
    };
    f.U = knots(mu, nu, -1.0, 2.0);
    f.V = knots(mv, nv, 0.5, 3.0);
    if (doubleKnot && nu >= 3 && mu >= 2)
        f.nu = nu; // the double knot keeps the span count (one span is empty)
    f.P.resize(static_cast<size_t>(f.cu() * f.cv() * f.width()));
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i) {
            double* p = f.at(i, j);
            for (int g = 0; g < dim; ++g)
                p[g] = coord(rng);
            if (rational)
                p[dim] = weight(rng);
        }
    return f;
}

namespace {

// The spans a quadrant picks at (u, v) in the extended knots KU, KV.
std::pair<int, int> algTestSupportSpans(const Flat& f, const std::vector<double>& KU,
                                        const std::vector<double>& KV, double u, double v,
                                        int quadrant) {
    // Quadrant 1 takes both parameters from above, 2 takes u from below, 3 takes both from below
    // and 4 takes v from below.
    const int su = quadrant == 1 || quadrant == 4 ? 1 : -1;
    const int sv = quadrant == 1 || quadrant == 2 ? 1 : -1;
    return {refSpan(KU, f.mu, f.nu, u, su), refSpan(KV, f.mv, f.nv, v, sv)};
}

// de Boor at (u, v) in the spans iu, iv of the extended knots KU, KV.
AlgTestSupportTable deBoorInSpans(const Flat& f, const std::vector<double>& KU,
                                  const std::vector<double>& KV, int iu, int iv, double u,
                                  double v, int k);

} // namespace

std::vector<std::vector<double>> deBoor(const Flat& f, double u, double v, int k, int quadrant) {
    const std::vector<double> KU = refExtend(f.U), KV = refExtend(f.V);
    const auto [iu, iv] = algTestSupportSpans(f, KU, KV, u, v, quadrant);
    return deBoorInSpans(f, KU, KV, iu, iv, u, v, k);
}

std::array<std::vector<std::vector<double>>, 4> deBoorQuadrants(const Flat& f, double u,
                                                                double v, int k) {
    const std::vector<double> KU = refExtend(f.U), KV = refExtend(f.V);
    std::array<std::vector<std::vector<double>>, 4> out;
    std::pair<int, int> spans[4];
    for (int q = 0; q < 4; ++q) {
        spans[q] = algTestSupportSpans(f, KU, KV, u, v, q + 1);
        // Looks for an earlier quadrant with the same spans and copies its result. With u on an
        // interior knot and v off the knots, 4 repeats 1 and 3 repeats 2, leaving two evaluations.
        int same = 0;
        while (same < q && spans[same] != spans[q])
            ++same;
        out[size_t(q)] = same < q ? out[size_t(same)]
                                  : deBoorInSpans(f, KU, KV, spans[q].first, spans[q].second,
                                                  u, v, k);
    }
    return out;
}

namespace {

AlgTestSupportTable deBoorInSpans(const Flat& f, const std::vector<double>& KU,
                                  const std::vector<double>& KV, int iu, int iv, double u,
                                  double v, int k) {
    const AlgTestSupportTable Nu = refBasis(KU, f.mu, iu, u, k), Nv = refBasis(KV, f.mv, iv, v, k);
    const int G = f.dim + 1;
    // Homogeneous partials A[a][b] (weight last; 1 when polynomial).
    std::vector<AlgTestSupportTable> A(
        static_cast<size_t>(k + 1),
        AlgTestSupportTable(static_cast<size_t>(k + 1),
                            std::vector<double>(static_cast<size_t>(G), 0.0)));
    for (int a = 0; a <= k; ++a)
        for (int b = 0; a + b <= k; ++b)
            for (int r = 0; r <= f.mu; ++r)
                for (int q = 0; q <= f.mv; ++q) {
                    const double c = Nu[static_cast<size_t>(a)][static_cast<size_t>(r)] *
                                     Nv[static_cast<size_t>(b)][static_cast<size_t>(q)];
                    const double* P = f.at(iu - f.mu + r, iv - f.mv + q);
                    const double w = f.rational ? P[f.dim] : 1.0;
                    auto& out = A[static_cast<size_t>(a)][static_cast<size_t>(b)];
                    for (int g = 0; g < f.dim; ++g)
                        out[static_cast<size_t>(g)] += c * P[g] * w;
                    out[static_cast<size_t>(f.dim)] += c * w;
                }
    // S starts as the homogeneous partials and is turned into plain ones in place. Going up by
    // total order matters: each step reads only entries of lower order, which are already
    // finished.
    std::vector<AlgTestSupportTable> S = A;
    // Must not be zero, as the results are divided by it. Without weights it is the sum of the
    // basis functions, 1 up to rounding.
    const double w0 = A[0][0][static_cast<size_t>(f.dim)];
    AlgTestSupportTable out(static_cast<size_t>((k + 1) * (k + 2) / 2),
                            std::vector<double>(static_cast<size_t>(f.dim)));
    for (int tot = 0; tot <= k; ++tot)
        for (int j = 0; j <= tot; ++j) {
            const int i = tot - j;
            auto& T = S[static_cast<size_t>(i)][static_cast<size_t>(j)];
            for (int p = 0; p <= i; ++p)
                for (int q = 0; q <= j; ++q) {
                    if (p == 0 && q == 0)
                        continue;
                    // Leibniz rule for A = w S, solved for the highest partial of S. In first
                    // order it reads Su = (Au - wu S) / w0.
                    const double c = ag_binomial(i, p) * ag_binomial(j, q) *
                                     A[static_cast<size_t>(p)][static_cast<size_t>(q)]
                                      [static_cast<size_t>(f.dim)];
                    for (int g = 0; g < f.dim; ++g)
                        T[static_cast<size_t>(g)] -=
                            c * S[static_cast<size_t>(i - p)][static_cast<size_t>(j - q)]
                                 [static_cast<size_t>(g)];
                }
            for (int g = 0; g < f.dim; ++g)
                T[static_cast<size_t>(g)] /= w0;
            // Order tot starts at slot tot (tot + 1) / 2, so Suv, with tot = 2 and j = 1, goes to
            // slot 4.
            for (int g = 0; g < f.dim; ++g)
                out[static_cast<size_t>(tot * (tot + 1) / 2 + j)][static_cast<size_t>(g)] =
                    T[static_cast<size_t>(g)];
        }
    return out;
}

} // namespace

AG_SURFACE* build(const Flat& f) {
    std::vector<double> P, W;
    for (int j = 0; j < f.cv(); ++j)
        for (int i = 0; i < f.cu(); ++i) {
            const double* p = f.at(i, j);
            P.insert(P.end(), p, p + f.dim);
            if (f.rational)
                W.push_back(p[f.dim]);
        }
    const int rat = f.rational ? 1 : 0;
    return ag_srf_from_full_knots(f.dim, 0, f.mu, f.mv, f.nu, f.nv, rat, rat, P.data(),
                                  f.rational ? W.data() : nullptr, 0, 0, f.U.data(), f.V.data());
}

Flat flatten(AG_SURFACE* srf) {
    Flat f;
    f.dim = srf->dim;
    f.mu = srf->mu;
    f.mv = srf->mv;
    f.nu = srf->nu;
    f.nv = srf->nv;
    f.rational = srf->ratu != 0 || srf->ratv != 0;
    // A flag of -1 marks points stored already multiplied by their weight; these are divided below
    // so that Flat gets plain coordinates.
    const bool homog = srf->ratu == -1 || srf->ratv == -1;
    // The knots start before node0, which carries the first control point, so the walk first steps
    // back to the earliest node. For mu = 3, nu = 1 there are 6 knots but 4 points in u.
    AG_SNODE* c = srf->node0;
    while (c->uprev != nullptr)
        c = c->uprev;
    while (c->vprev != nullptr)
        c = c->vprev;
    for (AG_SNODE* nd = c; nd != nullptr; nd = nd->unext)
        f.U.push_back(*nd->u);
    for (AG_SNODE* nd = c; nd != nullptr; nd = nd->vnext)
        f.V.push_back(*nd->v);
    for (AG_SNODE* r = srf->node0; r != nullptr; r = r->vnext)
        for (AG_SNODE* nd = r; nd != nullptr; nd = nd->unext) {
            const double w = f.rational ? nd->Pw[f.dim] : 1.0;
            for (int g = 0; g < f.dim; ++g)
                f.P.push_back(homog ? nd->Pw[g] / w : nd->Pw[g]);
            if (f.rational)
                f.P.push_back(w);
        }
    return f;
}

std::vector<std::vector<double>> evalAny(AG_SURFACE* srf, double u, double v, int k, int quadrant) {
    const size_t count = static_cast<size_t>((k + 1) * (k + 2) / 2);
    AlgTestSupportTable out(count, std::vector<double>(static_cast<size_t>(srf->dim), 0.0));
    std::vector<double*> ptrs(count);
    for (size_t i = 0; i < count; ++i)
        ptrs[i] = out[i].data();
    // A negative status gives an empty list, so callers must check the size before indexing a
    // partial.
    if (ag_srf_eval_any(u, v, srf, quadrant, k, ptrs.data()) < 0)
        return {};
    return out;
}

bool near(const std::vector<double>& a, const std::vector<double>& b, double tol) {
    if (a.size() != b.size())
        return false;
    // Written as a negated <= so that a NaN coordinate counts as a difference. The tolerance
    // scales with b, the reference: tol = 1e-9 allows 2e-7 at b = 200.
    for (size_t i = 0; i < a.size(); ++i)
        if (!(std::fabs(a[i] - b[i]) <= tol * std::max(1.0, std::fabs(b[i]))))
            return false;
    return true;
}

// The pools are cleared while the former hooks are still in place, and the table exists before the
// counting hooks go in, so the first hooked call can use it.
AllocCounter::AllocCounter() {
    ag_box_pool_clear();
    ag_spline_pool_clear();
    ag_srf_pool_clear();
    ag_set_lock_hooks(nullptr, nullptr);
    ag_get_alloc_hooks(&gSavedAlloc, &gSavedFree);
    gBlocks = new std::unordered_map<void*, size_t>();
    gCalls = gMismatch = gFailAt = 0;
    ag_set_alloc_hooks(countAlloc, countFree);
}

// The former hooks come back before the table is deleted. Blocks still live at this point are not
// freed, only forgotten.
AllocCounter::~AllocCounter() {
    ag_set_alloc_hooks(gSavedAlloc, gSavedFree);
    delete gBlocks;
    gBlocks = nullptr;
    delete gSites;
    gSites = nullptr;
    gFailAt = 0;
}

// Starts the numbering afresh from 1. The list grows through operator new and not through the
// hook, so recording does not add to the counts.
void AllocCounter::recordSites() {
    delete gSites;
    gSites = new std::vector<AllocSite>();
}

std::vector<long> AllocCounter::distinctFailures(int window) const {
    std::vector<long> out;
    if (gSites == nullptr)
        return out;
    // Per run of call stacks: how often it came so far, and where last.
    std::map<std::vector<AllocSite>, std::pair<int, size_t>> seen;
    std::vector<bool> chosen(gSites->size(), false);
    const std::vector<AllocSite>& sites = *gSites;
    for (size_t i = 0; i < sites.size(); ++i) {
        // Near the start the run is cut at 0: with window = 3, i = 1 covers 0..1 and i = 5 covers
        // 3..5.
        const size_t first = i + 1 >= size_t(window) ? i + 1 - size_t(window) : 0;
        auto& [count, last] =
            seen[std::vector<AllocSite>(sites.begin() + long(first), sites.begin() + long(i) + 1)];
        if (++count <= 2)
            chosen[i] = true;
        last = i;
    }
    // Adds the last occurrence of each run. One call stack seen ten times with window = 1 gives 1,
    // 2 and 10; the flags absorb repeats when a run came only once or twice.
    for (const auto& entry : seen)
        chosen[entry.second.second] = true;
    for (size_t i = 0; i < chosen.size(); ++i)
        if (chosen[i])
            out.push_back(long(i) + 1);
    return out;
}

long AllocCounter::live() const {
    return static_cast<long>(gBlocks->size());
}

long AllocCounter::calls() const {
    return gCalls;
}

long AllocCounter::sizeMismatches() const {
    return gMismatch;
}

void AllocCounter::failAt(long n) {
    gFailAt = n;
}

// ag_free gets the address of a local void pointer, so the caller's own pointer has to be cleared
// separately.
void freeSrf(AG_SURFACE*& srf) {
    void* ob = srf;
    ag_free(&ob);
    srf = nullptr;
}

// Coefficients go in by rising power, as Eigen expects: {2, -3, 1} gives the roots 1 and 2. The
// last one must be non-zero, since the companion matrix is scaled by it.
std::vector<std::complex<double>> eigenPolynomialRoots(const std::vector<double>& c) {
    Eigen::VectorXd coeffs(static_cast<Eigen::Index>(c.size()));
    for (size_t i = 0; i < c.size(); ++i)
        coeffs[static_cast<Eigen::Index>(i)] = c[i];
    Eigen::PolynomialSolver<double, Eigen::Dynamic> solver(coeffs);
    return {solver.roots().begin(), solver.roots().end()};
}

} // namespace agalgtest
