/*
 * Intersects two surfaces with SISL in two stages, first finding the intersection curves and then
 * marching each one into a spline. It returns how many were marched and can measure how far they
 * stray, using the caller's deviation function.
 */
#include "bench/geometry/BenchSislSsx.h"

#include <cmath>
#include <cstdlib>
#include <sisl.h>

namespace GeometryBench {

int sislSurfacePairCurves(SISLSurf* a, SISLSurf* b, double* dev,
                          const std::function<double(const double* point)>& deviation) {
    int jpt = 0, jcrv = 0, stat = 0;
    double *par1 = nullptr, *par2 = nullptr;
    SISLIntcurve** wcurve = nullptr;
    s1859(a, b, 1e-9, 1e-6, &jpt, &par1, &par2, &jcrv, &wcurve, &stat);
    int made = 0;
    double worst = 0;
    for (int i = 0; i < jcrv; ++i) {
        int st = 0;
        s1310(a, b, wcurve[i], 1e-6, 0, 1, 0, &st);
        SISLCurve* g = wcurve[i]->pgeom;
        // A curve that cannot be marched is left out of both the count and the deviation.
        if (st < 0 || g == nullptr)
            continue;
        ++made;
        // Without dev the sampling is skipped and deviation is never called.
        if (dev == nullptr)
            continue;
        // The domain of a SISL curve runs from knot ik - 1 to knot in, with ik the order and in
        // the number of vertices.
        const double t0 = g->et[g->ik - 1], t1 = g->et[g->in];
        int left = 0;
        for (int k = 0; k <= 1000; ++k) {
            double X[3];
            int s2 = 0;
            s1227(g, 0, t0 + (t1 - t0) * k / 1000, &left, X, &s2);
            worst = std::fmax(worst, deviation(X));
        }
    }
    // This is the maximum over the curves together, and 0 when none was made.
    if (dev != nullptr)
        *dev = worst;
    std::free(par1);
    std::free(par2);
    if (wcurve != nullptr)
        freeIntcrvlist(wcurve, jcrv);
    return made;
}

} // namespace GeometryBench
