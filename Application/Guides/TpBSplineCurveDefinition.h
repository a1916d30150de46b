#pragma once

#include "Application/Guides/TpCurveDefinition.h"

#include "Components/Base/Utility/ktString.h"

struct AG_SPLINE;
class TpBSplineDataProvider;

/// A curve definition over a B-spline outline from a shape provider, kept
/// by the geometry library: every scale, turn and mirror step is applied
/// to the spline in place. The definition starts the geometry library and
/// stops it again when it goes. A new shape keeps the on-screen height
/// and the rotation of the one before and its own mirror state.
/// Ownership: the French-curve guide; providers are not owned.
/// Threads: UI thread (the geometry library is not reentrant).
class TpBSplineCurveDefinition : public TpCurveDefinition {
public:
    TpBSplineCurveDefinition();
    ~TpBSplineCurveDefinition() override;
    TpBSplineCurveDefinition(const TpBSplineCurveDefinition&) = delete;
    TpBSplineCurveDefinition& operator=(const TpBSplineCurveDefinition&) = delete;

    /// Makes the provider's outline the current one.
    void setShape(TpBSplineDataProvider* provider);

    float texturePixelsPerUnit() const override { return texturePixelsPerUnit_; }
    bool setScale(float scale) override;
    bool setRotation(float radians) override;
    bool resetScale() override { return setScale(12.0f); }
    bool resetRotation() override { return setRotation(0.0f); }
    void flip() override;
    bool isFlipped() const override;
    bool snapPoint(float& x, float& y, float offset) override;
    void samplePoints(std::vector<CurvePoint>& points, float offset, bool coarse) override;
    void handleOffsets(int margin, CurvePoint& at90, CurvePoint& at180, CurvePoint& at0,
                       CurvePoint& at270) const override;

    bool setPosition(float x, float y);
    bool resetPosition() { return setPosition(0.0f, 0.0f); }
    /// The transformed outline, still owned by the definition.
    AG_SPLINE* spline() const { return spline_; }
    ktString::IString imageName() const { return imageName_; }
    /// The untransformed outline's box, centred on the origin (curve units).
    float width() const { return width_; }
    float height() const { return height_; }

private:
    void mirror();

    float x_ = 0.0f, y_ = 0.0f;
    AG_SPLINE* spline_ = nullptr;
    float width_ = -1.0f, height_ = -1.0f;
    ktString::IString imageName_;
    float texturePixelsPerUnit_ = 0.0f;
    TpBSplineDataProvider* provider_ = nullptr;
};
