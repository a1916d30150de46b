// Conic arcs and conic recognition.
//  - BM_ConicArc: one-span conic arcs from start, tangent apex, end and a
//    shape factor (rho 0.3, 0.5 and 0.7: ellipse, parabola, hyperbola) by
//    ag_conic_arc_rho beside SISL's s1011 on the same points. Each round
//    makes and frees 64 arcs on each side, the library first, SISL right
//    after it: one by one (held 0: each arc freed before the next is made,
//    as intersection and fitting code makes its temporary arcs), or all 64
//    made, then all freed (held 1: the one-span pool keeps ten records, so
//    54 arcs of each round are new records). Before timing, 101 points
//    sampled on each pair of arcs (the same fraction of each domain) must
//    agree within 1e-12, for an arc from a new record and one from a record
//    given back; the run aborts otherwise.
//  - BM_ConicRecognition: the description of an elliptic span (type,
//    centre, foci, vertices and semi-axes through ag_spline_span_conic_desc)
//    beside two references, 64 per round each: a plain closed-form
//    evaluation of the same span at three parameters (ratio_vs_points, the
//    cheapest complete look at it), and the same description worked out in
//    closed form by another road (ratio_vs_desc: the centre on the line
//    from the apex through the chord's middle, two conjugate semi-diameters,
//    the principal axes as their singular directions). Before timing, the
//    description must put the three points at the major axis's sum of
//    distances from the foci and agree with the closed form's within 1e-12.
// Counters: lib_ops_s, ref_ops_s (points_ops_s, desc_ops_s) and ratio
// (reference time / library time; above 1 the library is faster). Measured (release, loaded
// machine): arc 0.27-0.30, recognition 0.05-0.07. The arc's time went into making and freeing the
// spline's node list; the recognition works out the conic from the span's control points (type,
// centre, axes and foci) where the three-point reference only evaluates. Now an arc takes a
// one-span record that an arc before it gave back to the pool (the pool ag_spline_free already put
// them in, which nothing took them from), and the describers compute in place (no record zeroed
// that is not used, no library calls for three-component copies, crosses and normalisations; the
// same bits, which a test pins). Two runs on one processor (core 11, load 7-11), the build before
// beside the build after: arc one by one 0.28-0.29 -> 1.58-1.65, held 0.36 (the 54 new records of a
// round each take the ten allocations of a node list of four nodes, three points and two knots
// where s1011's curve takes four: malloc and free are 40% of that row's instructions on both
// sides); recognition 0.073-0.075 -> 0.089 of the three points and 1.06 of
// the closed-form description. The three-point row cannot come near 1: the
// description's classification record and its two axis directions are a
// chain of seven square roots and nine divisions, each waiting on the one
// before, where the three points are three independent divisions.
// first_us and sisl_first_us: the first round of each side for a row in
// this process, timed before the arcs are compared (a failed comparison
// aborts the run before any figure is printed); only the process's first
// row meets empty pools. Two more runs on one processor (core 11, load
// 11-14), the main branch's build beside this one: arc one by one
// 0.27-0.28 -> 1.56-1.63, held 0.32 -> 0.36; the process's first round one
// by one 0.17-0.18 -> 0.31-0.48, held (the row alone) 0.34-0.54 -> 0.37;
// recognition 0.049-0.053 -> 0.089 of the three points, 0.61-0.63 -> 1.06
// of the closed-form description.
// Now a new arc takes its four nodes, three points and two knot records
// from a page block that the arcs made one after another share (each piece
// still given back one by one, the block going with its arcs' last piece),
// and a list still laid out as the block carved it goes back in one step:
// the same arcs bit for bit. Four runs on processor 14 (load 3.8-16), the
// main branch's build beside this one: held 0.34-0.35 -> 0.97-1.01, one by
// one 1.60-1.74 -> 1.54-1.66 (unchanged: those arcs come from the pool);
// instructions per held arc made and freed 3,014 -> 978 (s1011 1,144). What
// is left is the spline's header, a record of its own made through the
// class table's create (which callers may replace): its allocation, free
// and the block registry's look-up for it are 27% of ours. The process's
// first held round makes the pages (first ratio 0.24-0.25 on that row).

#include "Components/Geometry/Kernel/agKernel.h"
#include "Components/Geometry/Objects/agObjects.h"
#include "Components/Geometry/Projection/agConicArc.h"
#include "Components/Geometry/Projection/agConicSpan.h"
#include "Components/Geometry/Surfaces/agAlgorithms.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <sisl.h>

namespace {

constexpr int kConicsPerRound = 64;

void conicBenchStart() {
    static const bool started = [] {
        ag_objects_install();
        ag_library_init();
        ag_algorithms_register_services();
        return true;
    }();
    (void)started;
}

const double kConicP0[3] = {1.0, 0.0, 0.25};
const double kConicTop[3] = {1.5, 1.2, 0.5};
const double kConicP2[3] = {0.0, 2.0, -0.25};

void conicCounters(benchmark::State& state, double libSec, double refSec) {
    const double ops = double(state.iterations()) * kConicsPerRound;
    state.counters["lib_ops_s"] = ops / libSec;
    state.counters["ref_ops_s"] = ops / refSec;
    state.counters["ratio"] = refSec / libSec;
}

void conicFirstCounters(benchmark::State& state, double lib, double sisl) {
    state.counters["first_us"] = 1e6 * lib;
    state.counters["sisl_first_us"] = 1e6 * sisl;
    state.counters["first_ratio"] = sisl / lib;
}

void conicCompare(AG_SPLINE* ours, SISLCurve* theirs) {
    double dom[2];
    ag_domain(ours, dom);
    const double s0 = theirs->et[theirs->ik - 1], s1 = theirs->et[theirs->in];
    for (int k = 0; k <= 100; ++k) {
        const double f = k / 100.0;
        double a[3], b[3];
        ag_eval_point(dom[0] + f * (dom[1] - dom[0]), ours, a);
        int left = 0, status = 0;
        s1221(theirs, 0, s0 + f * (s1 - s0), &left, b, &status);
        for (int g = 0; g < 3; ++g)
            if (status < 0 || std::fabs(a[g] - b[g]) > 1e-12 * (1 + std::fabs(b[g]))) {
                std::fprintf(stderr, "conic arcs disagree at %g: %.17g against %.17g (%d)\n", f,
                             a[g], b[g], status);
                std::abort();
            }
    }
}

void BM_ConicArc(benchmark::State& state) {
    conicBenchStart();
    const double rho = double(state.range(0)) / 10.0;
    const bool held = state.range(1) != 0;
    double P0[3], T[3], P2[3];
    for (int g = 0; g < 3; ++g) {
        P0[g] = kConicP0[g];
        T[g] = kConicTop[g];
        P2[g] = kConicP2[g];
    }
    // One round of each side: the arcs made and freed one by one, or all
    // made, then all freed.
    AG_SPLINE* ours[kConicsPerRound];
    SISLCurve* theirs[kConicsPerRound];
    auto ourRound = [&] {
        if (held) {
            for (auto& arc : ours)
                arc = ag_conic_arc_rho(P0, T, P2, rho, 3);
            benchmark::DoNotOptimize(ours);
            for (auto& arc : ours)
                ag_spline_free(&arc);
            return;
        }
        for (int k = 0; k < kConicsPerRound; ++k) {
            AG_SPLINE* arc = ag_conic_arc_rho(P0, T, P2, rho, 3);
            benchmark::DoNotOptimize(arc);
            ag_spline_free(&arc);
        }
    };
    auto theirRound = [&] {
        if (held) {
            for (auto& arc : theirs) {
                int status = 0;
                arc = nullptr;
                s1011(P0, T, P2, rho, 3, &arc, &status);
            }
            benchmark::DoNotOptimize(theirs);
            for (SISLCurve* arc : theirs)
                freeCurve(arc);
            return;
        }
        for (int k = 0; k < kConicsPerRound; ++k) {
            SISLCurve* arc = nullptr;
            int status = 0;
            s1011(P0, T, P2, rho, 3, &arc, &status);
            benchmark::DoNotOptimize(arc);
            freeCurve(arc);
        }
    };
    using Clock = std::chrono::steady_clock;
    // The first round of each side for a row in this process, where a user
    // meets it (nothing pooled yet when the row runs alone), recorded once
    // so every repetition prints the same figures.
    static double firstLib[10][2], firstSisl[10][2];
    static bool firstTaken[10][2];
    const int rhoAt = static_cast<int>(state.range(0)) % 10, heldAt = held ? 1 : 0;
    if (!firstTaken[rhoAt][heldAt]) {
        firstTaken[rhoAt][heldAt] = true;
        auto f0 = Clock::now();
        ourRound();
        auto f1 = Clock::now();
        theirRound();
        auto f2 = Clock::now();
        firstLib[rhoAt][heldAt] = std::chrono::duration<double>(f1 - f0).count();
        firstSisl[rhoAt][heldAt] = std::chrono::duration<double>(f2 - f1).count();
    }
    // Twice: the second arc is made from the record the first gave back.
    for (int pass = 0; pass < 2; ++pass) {
        AG_SPLINE* arc = ag_conic_arc_rho(P0, T, P2, rho, 3);
        SISLCurve* their = nullptr;
        int status = 0;
        s1011(P0, T, P2, rho, 3, &their, &status);
        if (arc == nullptr || their == nullptr || status < 0) {
            std::fprintf(stderr, "conic arc failed (SISL status %d)\n", status);
            std::abort();
        }
        conicCompare(arc, their);
        ag_spline_free(&arc);
        freeCurve(their);
    }
    double libSec = 0, refSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        ourRound();
        auto t1 = Clock::now();
        theirRound();
        auto t2 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
    }
    conicCounters(state, libSec, refSec);
    conicFirstCounters(state, firstLib[rhoAt][heldAt], firstSisl[rhoAt][heldAt]);
}
BENCHMARK(BM_ConicArc)
    ->ArgNames({"rho10", "held"})
    ->ArgsProduct({{3, 5, 7}, {0, 1}})
    ->Repetitions(3);

// The rational quadratic at t from its three points and middle weight.
void conicPlainPoint(const double* P, double w, double t, double* out) {
    const double b0 = (1 - t) * (1 - t), b1 = 2 * t * (1 - t) * w, b2 = t * t;
    const double den = b0 + b1 + b2;
    for (int g = 0; g < 3; ++g)
        out[g] = (b0 * P[g] + b1 * P[4 + g] + b2 * P[8 + g]) / den;
}

// The ellipse of the rational quadratic with points P0, P1, P2 (slots of
// four doubles) and middle weight w < 1 in closed form, by another road than
// the library's: the centre on the line from the apex through the chord's
// middle, two conjugate semi-diameters (to the shoulder point, and along the
// chord), and the principal axes as the singular directions of those two.
struct PlainEllipse {
    double centre[3], focus1[3], focus2[3], vertex1[3], vertex2[3], normal[3], a, b;
};

double plainDot(const double* x, const double* y) {
    return x[0] * y[0] + x[1] * y[1] + x[2] * y[2];
}

bool plainEllipse(const double* P, double w, PlainEllipse& E) {
    const double *P0 = P, *P1 = P + 4, *P2 = P + 8;
    const double w2 = w * w;
    if (!(w > 0) || !(w < 1))
        return false;
    double M[3], C[3], a1[3], a2[3], m[3];
    for (int g = 0; g < 3; ++g) {
        M[g] = 0.5 * (P0[g] + P2[g]);
        C[g] = (M[g] - w2 * P1[g]) / (1 - w2);
        a1[g] = (M[g] + w * P1[g]) / (1 + w) - C[g];
        m[g] = M[g] - C[g];
    }
    // M - C = cos(s) a1 and P2 - M = sin(s) a2 at the end parameter s.
    const double c = plainDot(m, a1) / plainDot(a1, a1);
    const double sn = std::sqrt(1 - c * c);
    for (int g = 0; g < 3; ++g)
        a2[g] = (P2[g] - M[g]) / sn;
    const double g11 = plainDot(a1, a1), g12 = plainDot(a1, a2), g22 = plainDot(a2, a2);
    const double half = 0.5 * (g11 + g22), root = std::hypot(0.5 * (g11 - g22), g12);
    const double l1 = half + root, l2 = half - root;
    if (!(l2 > 0))
        return false;
    E.a = std::sqrt(l1);
    E.b = std::sqrt(l2);
    // Eigenvectors of the 2 x 2 Gram matrix, taken through a1 and a2.
    auto axis = [&](double l, double* out) {
        double x = g12, y = l - g11;
        if (std::fabs(l - g22) > std::fabs(y)) {
            x = l - g22;
            y = g12;
        }
        for (int g = 0; g < 3; ++g)
            out[g] = x * a1[g] + y * a2[g];
        const double len = std::sqrt(plainDot(out, out));
        for (int g = 0; g < 3; ++g)
            out[g] /= len;
    };
    double h[3], k[3], d2[3];
    axis(l1, h);
    axis(l2, k);
    for (int g = 0; g < 3; ++g)
        d2[g] = P2[g] - C[g];
    const double toward = plainDot(d2, h) > 0 ? 1.0 : -1.0;
    const double e = std::sqrt(l1 - l2);
    double f[3], q[3];
    for (int g = 0; g < 3; ++g) {
        f[g] = P0[g] - P1[g];
        q[g] = P2[g] - P1[g];
    }
    E.normal[0] = q[1] * f[2] - q[2] * f[1];
    E.normal[1] = q[2] * f[0] - q[0] * f[2];
    E.normal[2] = q[0] * f[1] - q[1] * f[0];
    const double nl = std::sqrt(plainDot(E.normal, E.normal));
    for (int g = 0; g < 3; ++g) {
        E.normal[g] /= nl;
        E.centre[g] = C[g];
        E.vertex1[g] = C[g] + toward * E.a * h[g];
        E.vertex2[g] = C[g] + E.b * k[g];
        E.focus1[g] = C[g] + toward * e * h[g];
        E.focus2[g] = C[g] - toward * e * h[g];
    }
    return true;
}

// The library's description against the plain one within tol (the minor
// axis's end up to its sign, which each side picks its own way).
bool conicDescAgrees(const AG_CONIC_DESC& desc, const PlainEllipse& E, double tol) {
    auto near = [tol](const double* x, const double* y) {
        for (int g = 0; g < 3; ++g)
            if (!(std::fabs(x[g] - y[g]) <= tol * (1 + std::fabs(y[g]))))
                return false;
        return true;
    };
    const auto& D = desc.ellipse;
    double mirrored[3];
    for (int g = 0; g < 3; ++g)
        mirrored[g] = 2 * E.centre[g] - E.vertex2[g];
    return desc.type == AG_CTYPE_ELLIPSE && near(D.centre, E.centre) && near(D.focus1, E.focus1) &&
           near(D.focus2, E.focus2) && near(D.vertex1, E.vertex1) &&
           (near(D.vertex2, E.vertex2) || near(D.vertex2, mirrored)) &&
           near(desc.normal, E.normal) && std::fabs(D.a - E.a) <= tol * (1 + E.a) &&
           std::fabs(D.b - E.b) <= tol * (1 + E.b);
}

void BM_ConicRecognition(benchmark::State& state) {
    conicBenchStart();
    AG_SPLINE* arc = ag_conic_arc_rho(kConicP0, kConicTop, kConicP2, 0.3, 3);
    if (arc == nullptr || ag_spline_span_conic_type(arc) != AG_CTYPE_ELLIPSE) {
        std::fprintf(stderr, "the elliptic span was not recognised\n");
        std::abort();
    }
    double plain[12];
    AG_CNODE* n = arc->node0;
    for (int j = 0; j < 3; ++j, n = n->next)
        for (int g = 0; g < 4; ++g)
            plain[4 * j + g] = n->Pw[g];
    const double w = plain[7];
    // The description must hold the span: each of the reference's three
    // points has distances to the two foci adding up to the major axis.
    {
        AG_CONIC_DESC desc;
        ag_spline_span_conic_desc(arc, &desc, nullptr);
        for (double t : {0.0, 0.5, 1.0}) {
            double P[3];
            conicPlainPoint(plain, w, t, P);
            const double sum =
                ag_v_dist(P, desc.ellipse.focus1, 3) + ag_v_dist(P, desc.ellipse.focus2, 3);
            if (desc.type != AG_CTYPE_ELLIPSE || !(std::fabs(sum - 2 * desc.ellipse.a) <= 1e-9)) {
                std::fprintf(stderr, "the ellipse's description misses its point at %g\n", t);
                std::abort();
            }
        }
        // And it must be the plain closed form's ellipse, every point of it.
        PlainEllipse E;
        if (!plainEllipse(plain, w, E) || !conicDescAgrees(desc, E, 1e-12)) {
            std::fprintf(stderr, "the ellipse's description differs from the closed form's\n");
            std::abort();
        }
    }
    using Clock = std::chrono::steady_clock;
    double libSec = 0, refSec = 0, descSec = 0;
    for (auto _ : state) {
        auto t0 = Clock::now();
        for (int k = 0; k < kConicsPerRound; ++k) {
            AG_CONIC_DESC desc;
            benchmark::DoNotOptimize(ag_spline_span_conic_desc(arc, &desc, nullptr));
            benchmark::DoNotOptimize(desc);
        }
        auto t1 = Clock::now();
        for (int k = 0; k < kConicsPerRound; ++k) {
            double out[9];
            conicPlainPoint(plain, w, 0.0, out);
            conicPlainPoint(plain, w, 0.5, out + 3);
            conicPlainPoint(plain, w, 1.0, out + 6);
            benchmark::DoNotOptimize(out);
        }
        auto t2 = Clock::now();
        for (int k = 0; k < kConicsPerRound; ++k) {
            // The span's data are read anew for each description, as the
            // library reads the spline's.
            benchmark::DoNotOptimize(plain);
            PlainEllipse E;
            benchmark::DoNotOptimize(plainEllipse(plain, w, E));
            benchmark::DoNotOptimize(E);
        }
        auto t3 = Clock::now();
        libSec += std::chrono::duration<double>(t1 - t0).count();
        refSec += std::chrono::duration<double>(t2 - t1).count();
        descSec += std::chrono::duration<double>(t3 - t2).count();
    }
    ag_spline_free(&arc);
    const double ops = double(state.iterations()) * kConicsPerRound;
    state.counters["lib_ops_s"] = ops / libSec;
    state.counters["points_ops_s"] = ops / refSec;
    state.counters["desc_ops_s"] = ops / descSec;
    state.counters["ratio_vs_points"] = refSec / libSec;
    state.counters["ratio_vs_desc"] = descSec / libSec;
}
BENCHMARK(BM_ConicRecognition)->Repetitions(3);

} // namespace
