#pragma once

#include "Components/Base/Utility/ktLinearBox.h"
#include "Components/Base/Utility/ktLinearMatrix.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/Geometry/Kernel/agRecords.h"

#include <cstddef>
#include <cstdint>
#include <cstdio>

/// A tensor-product B-spline surface held in one contiguous block of
/// doubles (u knots, v knots, then the control grid with u fastest and the
/// weight after the coordinates), evaluated through the pooled surface
/// evaluators with remembered spans; it detects and collapses edges that
/// shrink to a point and converts to and from AG_SURFACE (through the
/// service table's surface allocation). Three coordinates with or without a
/// weight, or four without one; other shapes leave it empty. An empty
/// compact surface evaluates to nothing.
/// Threads: not safe for concurrent use (span hints and caches are written
/// by queries).

namespace ktAG {

class agCompactSurfaceEval;

class agCompactSurface : public kt::ReferenceCount {
public:
    using LineCallback = void (*)(const char* line, void* data);

    agCompactSurface() = default;
    agCompactSurface(int nu, int nv, int mu, int mv, int formu, int formv, int dim, bool rational);
    explicit agCompactSurface(const AG_SURFACE* srf);
    agCompactSurface(const agCompactSurface& other);
    agCompactSurface& operator=(const agCompactSurface& other) {
        assign(other);
        return *this;
    }
    ~agCompactSurface() override;

    void init(int nu, int nv, int mu, int mv, int formu, int formv, int dim, bool rational);
    void clear();
    void assign(const agCompactSurface& other);
    void setSurface(const AG_SURFACE* srf);
    agCompactSurface& assignSurface(const AG_SURFACE* srf);
    /// A new AG_SURFACE owned by the caller; null when empty or when no
    /// surface allocation service is installed.
    AG_SURFACE* makeSurface();
    void extractPatch(int a, int b, agCompactSurface& target) const;
    void raiseDegree(int minMu, int minMv);

    int getDomainU(double* start, double* end) const;
    int getDomainV(double* start, double* end) const;
    void getBox(double* min, double* max);
    size_t storageSize() const;
    int uKnotCount() const { return nu + 2 * mu + 1; }
    int vKnotCount() const { return nv + 2 * mv + 1; }
    double* cv(int i, int j) { return cvs + static_cast<size_t>(j) * rowStride + i * dimh; }
    const double* cv(int i, int j) const {
        return cvs + static_cast<size_t>(j) * rowStride + i * dimh;
    }
    double uKnot(int i) const { return uKnots[i]; }
    double vKnot(int j) const { return vKnots[j]; }
    bool isEmpty() const { return data == nullptr; }
    int countSpansU() const;
    int countSpansV() const;
    void patchBox(int i, int j, ktLinear::Box3d& box) const;
    bool isAtDegenerateEdge(double u, double v);
    bool isOnUSeam(double u) const;
    bool isOnVSeam(double v) const;
    void dump(LineCallback callback, void* cbData) const;
    void print(FILE* stream) const;

    /// Span of t in one direction: the walk of the compact spline; only the
    /// left side (side 0) snaps to the previous non-empty span.
    static int findSpan(double& t, int side, int n, int form, double a, double b,
                        const double* knots, int hint);
    void loadSpan(double u, double v, int uSide, int vSide, agCompactSurfaceEval* eval) const;
    void evaluateWith(agCompactSurfaceEval* eval, double u, double v, int uSide, int vSide,
                      double** outputs, int k) const;
    void evaluate(double u, double v, int uSide, int vSide, double** outputs, int k);
    void evaluatePoint(double u, double v, double* S);
    void evaluateFirst(double u, double v, double* S, double* Su, double* Sv);
    void evaluateSecond(double u, double v, double* S, double* Su, double* Sv, double* Suu,
                        double* Suv, double* Svv);
    void evaluatePointWith(agCompactSurfaceEval* eval, double u, double v, double* S) const;
    void evaluateFirstWith(agCompactSurfaceEval* eval, double u, double v, double* S, double* Su,
                           double* Sv) const;
    void evaluateSecondWith(agCompactSurfaceEval* eval, double u, double v, double* S, double* Su,
                            double* Sv, double* Suu, double* Suv, double* Svv) const;
    /// 0 first-order normal, 1 second-order (at degenerate points), -1 none.
    int normalWith(agCompactSurfaceEval* eval, double u, double v, double* P, double* Su,
                   double* Sv, double* N);
    int normalWith(agCompactSurfaceEval* eval, double u, double v, double* N);
    int normalWith(agCompactSurfaceEval* eval, double u, double v, double* P, double* N);
    int normal(double u, double v, double* P, double* Su, double* Sv, double* N);
    int normal(double u, double v, double* N);
    int normal(double u, double v, double* P, double* N);

    void resetCache();
    void testWeights(double tol);
    void reparametrize(double u0, double u1, double v0, double v1);
    void transform(const ktLinear::Matrix3d& matrix);
    void decideEdges();
    void detectPoles(double tol, bool relative, int* outPoleu, int* outPolev);
    bool collapsePoles(double tol);
    void parameterAspect(double* uFactor, double* vFactor) const;

    int32_t nu = 0;
    int32_t nv = 0;
    int32_t mu = 0;
    int32_t mv = 0;
    int32_t formu = 0;
    int32_t formv = 0;
    int32_t dim = 0;
    int32_t dimh = 0;
    bool inputRat = false;
    bool reallyRat = false;
    bool ratDecided = false;
    int32_t poleu = 0;
    int32_t polev = 0;
    bool edgesDecided = false;
    bool uStartDegenerate = false;
    bool uEndDegenerate = false;
    bool vStartDegenerate = false;
    bool vEndDegenerate = false;
    bool boxValid = false;
    double boxMin[4] = {0, 0, 0, 0};
    double boxMax[4] = {0, 0, 0, 0};
    int32_t uCvCount = 0;
    int32_t vCvCount = 0;
    int32_t rowStride = 0;
    int32_t uOrder = 0;
    int32_t vOrder = 0;
    int32_t uFirstKnot = 0;
    int32_t uLastKnot = 0;
    int32_t vFirstKnot = 0;
    int32_t vLastKnot = 0;
    int32_t uSpanHint = 0;
    int32_t vSpanHint = 0;
    double* data = nullptr;
    double* uKnots = nullptr;
    double* vKnots = nullptr;
    double* cvs = nullptr;

private:
    int evalWidth() const { return reallyRat ? dimh : dim; }
    double polygonU(int j) const; // along u, row j
    double polygonV(int i) const; // along v, column i
};

agCompactSurfaceEval* acquireSurfaceEvalFor(const agCompactSurface* srf);

} // namespace ktAG
