#pragma once

#include "Application/Guides/TpBSplineDataProvider.h"

/// The three French-curve templates: closed cubic outlines (the last
/// control point repeats the first) in curve units centred on their
/// origin, with their template pictures.
/// Ownership: the French-curve guide. Threads: UI thread.
class TpFrenchCurve1DataProvider : public TpBSplineDataProvider {
public:
    int dimension() const override { return 2; }
    int degree() const override { return 3; }
    int controlPointCount() const override;
    bool isRational() const override { return true; }
    const double* controlPoints() const override;
    ktString::IString imageName() const override;
    float texturePixelsPerUnit() const override { return 30.55355f; }
};

class TpFrenchCurve2DataProvider : public TpBSplineDataProvider {
public:
    int dimension() const override { return 2; }
    int degree() const override { return 3; }
    int controlPointCount() const override;
    bool isRational() const override { return true; }
    const double* controlPoints() const override;
    ktString::IString imageName() const override;
    float texturePixelsPerUnit() const override { return 18.0f; }
};

class TpFrenchCurve3DataProvider : public TpBSplineDataProvider {
public:
    int dimension() const override { return 2; }
    int degree() const override { return 3; }
    int controlPointCount() const override;
    bool isRational() const override { return true; }
    const double* controlPoints() const override;
    ktString::IString imageName() const override;
    float texturePixelsPerUnit() const override { return 14.938154f; }
};
