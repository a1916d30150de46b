#pragma once

#include <cstdint>

#include "Components/PaintCore/Memory/Resource.h"

/// A reference-counted function of one variable: the radial profile of a
/// brush (coverage from the stamp centre at 0 to its rim at 1) and the
/// per-segment ramps of strokes. Functions are immutable once built, except
/// the polynomials a stroke updates in place.
///
/// Every concrete kind has its own class id (a fixed constant per kind);
/// two functions of different kinds are never equal.
/// Ownership: reference counted (Resource); clone hands out a function
/// nobody holds yet. Threads: the painting thread.
class GenericFunction : public Resource {
public:
    /// Class ids of the kinds.
    enum ClassId : int32_t {
        kPoly1D = 1,
        kSolidProfile = 2,
        kSplineProfile = 3,
        kLinearProfile = 4,
    };

    explicit GenericFunction(int32_t classId) : classId_(classId) {}
    ~GenericFunction() override;

    /// The value at x, x taken as a float.
    virtual float value(double x) const { return value(float(x)); }
    virtual float value(float x) const = 0;
    /// A new function equal to this one, with no reference held.
    virtual GenericFunction* clone() const = 0;
    /// Same kind and same defining values.
    virtual bool equals(const GenericFunction* other) const = 0;
    virtual bool differs(const GenericFunction* other) const { return !equals(other); }
    /// True only for the solid kind.
    virtual bool isSolid() const { return false; }

    int32_t classId() const { return classId_; }

private:
    int32_t classId_;
};
