#pragma once

#include "Components/Base/Utility/ktLinearMatrix.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/Geometry/Kernel/agRecords.h"

#include <cstdint>
#include <cstdio>

/// A B-spline curve held in one contiguous block of doubles (full knot
/// vector knots[-m .. n + m], control points with their weight after the
/// coordinates, then a cached box), for fast repeated evaluation: the span
/// search starts at the last span found and evaluation goes through the
/// pooled evaluators. It converts to and from AG_SPLINE; editing (trim,
/// degree raising, reversal) goes through that conversion. An empty compact
/// spline evaluates to nothing.
/// Threads: not safe for concurrent use (the span hint and the box cache
/// are written by queries).

/// Makes an AG_SPLINE's knot structure valid after knots were written node
/// by node: merges values closer than max(AG_TOL_T, scale x 1e-10), gives
/// the domain ends their own records, splits runs longer than the degree
/// and separates distinct values closer than 1e-10.
void ag_spline_normalize_knots(AG_SPLINE* bs);
void ag_spline_unshare_knots(AG_SPLINE* bs);
double ag_spline_knot_scale(const AG_SPLINE* bs);
void ag_spline_fix_knot_spacing(AG_SPLINE* bs);

namespace ktAG {

class agCompactSplineEval;

class agCompactSpline : public kt::ReferenceCount {
public:
    using LineCallback = void (*)(const char* line, void* data);

    agCompactSpline() = default;
    agCompactSpline(int span, int degree, int form, int dim, bool rational);
    explicit agCompactSpline(const AG_SPLINE* bs);
    agCompactSpline(const agCompactSpline& other);
    agCompactSpline& operator=(const agCompactSpline& other) {
        assign(other);
        return *this;
    }
    ~agCompactSpline() override;

    void init(int span, int degree, int form, int dim, bool rational);
    void clear();
    void assign(const agCompactSpline& other);
    void setSpline(const AG_SPLINE* bs);
    agCompactSpline& assignSpline(const AG_SPLINE* bs);
    /// A new AG_SPLINE owned by the caller; null when empty.
    AG_SPLINE* makeSpline() const;

    int getDomain(double* start, double* end) const;
    void getBox(double* min, double* max);
    int getCvCount() const { return cvCount; }
    int knotCount() const { return span + 2 * degree + 1; }
    double* cv(int j) { return cvs + static_cast<size_t>(j) * dimh; }
    const double* cv(int j) const { return cvs + static_cast<size_t>(j) * dimh; }
    double knot(int i) const { return knots[i]; }
    double* knotAddress(int i) { return knots + i; }
    bool isEmpty() const { return data == nullptr; }
    bool hasRepeatedKnot() const;
    bool isClamped() const;
    int countSpans() const;
    bool isCoordinateConstant(int c, double tol) const;
    int coordinateMonotonicity(int c) const;
    void dump(LineCallback callback, void* cbData) const;
    void print(FILE* stream) const;

    /// The span holding t (right-continuous; side 0 takes the span ending
    /// at a knot, non-zero the span starting there); closed splines wrap t.
    static int findSpan(double& t, int side, int n, int form, double a, double b,
                        const double* knots, int hint);
    void loadSpan(double t, int side, agCompactSplineEval* eval) const;
    void evaluateWith(agCompactSplineEval* eval, double t, int side, double** outputs, int k) const;
    void evaluate(double t, int side, double** outputs, int k);
    void evaluatePoint(double t, double* P);
    void evaluateFirst(double t, double* P, double* D1);
    void evaluateSecond(double t, double* P, double* D1, double* D2);
    void evaluatePointWith(agCompactSplineEval* eval, double t, double* P) const;
    void evaluateFirstWith(agCompactSplineEval* eval, double t, double* P, double* D1) const;
    void evaluateSecondWith(agCompactSplineEval* eval, double t, double* P, double* D1,
                            double* D2) const;
    /// The point at t moved by distance along unit(N x C'(t)), N the
    /// second three-vector of frame; a false side negates the distance.
    void offsetPoint(double t, double distance, const double* frame, bool side, double* out);

    void resetCache();
    void testWeights(double tol);
    void dropWeights();
    void reparametrize(double a, double b);
    void transform(const ktLinear::Matrix3d& matrix);
    bool trimToDomain(double a, double b, bool& changed);
    void raiseDegree(int k);
    void reverse();

    int32_t span = 0;
    int32_t degree = 0;
    int32_t form = 0;
    int32_t dim = 0;
    int32_t dimh = 0;
    bool inputRat = false;
    bool reallyRat = false;
    bool ratDecided = false;
    bool boxValid = false;
    double* boxMin = nullptr;
    double* boxMax = nullptr;
    int32_t spanHint = 0;
    int32_t cvCount = 0;
    int32_t order = 0;
    int32_t firstKnot = 0;
    int32_t lastKnot = 0;
    double* data = nullptr;
    double* knots = nullptr;
    double* cvs = nullptr;

private:
    int evalWidth() const { return reallyRat ? dimh : dim; }
};

} // namespace ktAG
