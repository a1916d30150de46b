#pragma once

#include "Components/Base/Utility/ktString.h"

/// One fixed outline a curve guide can show: a B-spline given by its
/// control points as homogeneous (x, y, w) data, the template picture drawn
/// under it and the picture's pixels per curve unit, and whether the user
/// has mirrored this outline (kept while another outline is shown).
/// Ownership: the French-curve guide. Threads: UI thread.
class TpBSplineDataProvider {
public:
    virtual ~TpBSplineDataProvider();

    virtual int dimension() const = 0;
    virtual int degree() const = 0;
    virtual int controlPointCount() const = 0;
    virtual bool isRational() const = 0;
    /// controlPointCount() points of three doubles each.
    virtual const double* controlPoints() const = 0;
    virtual ktString::IString imageName() const = 0;
    virtual float texturePixelsPerUnit() const = 0;

    void setFlipped(bool flipped) { flipped_ = flipped; }
    bool isFlipped() const { return flipped_; }

private:
    bool flipped_ = false;
};
