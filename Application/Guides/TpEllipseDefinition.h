#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>
#include <vector>

/// The geometry of the ellipse guide in view pixels of the canvas window
/// (y down): an axis-aligned ellipse given by its centre (cx, cy), the
/// width vertex (wx, cy) and the height vertex (cx, hy), turned about its
/// rotation centre by `rotation` degrees. It places the handles, sizes the
/// guide image, outlines the ellipse and projects pen points onto it.
///
/// Local coordinates come from window ones by turning by +rotation about
/// the rotation centre; window ones from local ones by turning by
/// −rotation. Semi-axes: a = |wx − cx|, b = |cy − hy|.
///
/// Ownership: the ellipse tool, from its first show. Threads: UI thread.
class TpEllipseDefinition {
public:
    struct Point {
        float x = 0.0f, y = 0.0f;
    };

    TpEllipseDefinition();
    virtual ~TpEllipseDefinition();

    float uniformScale() const { return uniformScale_; }
    float verticalScale() const { return verticalScale_; }
    float rotation() const { return rotation_; }
    Point rotationCentre() const { return {rotCx_, rotCy_}; }
    Point widthVertex() const { return {wx_, cy_}; }
    Point heightVertex() const { return {cx_, hy_}; }
    Point oppositeWidthVertex() const { return {oppWx_, oppWy_}; }
    Point oppositeHeightVertex() const { return {oppHx_, oppHy_}; }
    Point centre() const { return {cx_, cy_}; }
    float semiAxisA() const;
    float semiAxisB() const;
    void imagePosition(int32_t& x, int32_t& y) const {
        x = imageX_;
        y = imageY_;
    }
    int32_t imageWidth() const { return imageWidth_; }
    int32_t imageHeight() const { return imageHeight_; }
    float baseSemiAxisX() const { return baseX_; }
    float baseSemiAxisY() const { return baseY_; }

    void setUniformScale(float s) { uniformScale_ = s; }
    void setVerticalScale(float s) { verticalScale_ = s; }
    void setRotation(float degrees) { rotation_ = degrees; }
    void setRotationCentre(Point p) {
        rotCx_ = p.x;
        rotCy_ = p.y;
    }
    /// Stores wx and cy.
    void setWidthVertex(Point p) {
        wx_ = p.x;
        cy_ = p.y;
    }
    /// Stores cx and hy.
    void setHeightVertex(Point p) {
        cx_ = p.x;
        hy_ = p.y;
    }
    void setOppositeWidthVertex(Point p) {
        oppWx_ = p.x;
        oppWy_ = p.y;
    }
    void setOppositeHeightVertex(Point p) {
        oppHx_ = p.x;
        oppHy_ = p.y;
    }
    void setBaseSemiAxisX(float v) { baseX_ = v; }
    void setBaseSemiAxisY(float v) { baseY_ = v; }

    /// Projects a window point along the ray from the centre onto the
    /// ellipse (every point of a ray lands on one ellipse point). The
    /// centre itself, which has no direction, lands on the width vertex.
    virtual void snapPoint(float& x, float& y) const;
    /// The guide's polygon in image coordinates (x, y pairs): from 0 to 360
    /// degrees, 1-degree steps near the vertices and 2-degree steps
    /// elsewhere; the last point repeats the first.
    virtual void outline(std::vector<float>& points) const;
    /// The four handle points `offset` beyond the vertices, turned with the
    /// ellipse: height vertex, width vertex, opposite width vertex,
    /// opposite height vertex.
    virtual void handlePoints(float offset, Point out[4]);
    virtual const ktString::IString& imageName() const { return imageName_; }
    /// The turned bounding box plus 20 %, stored and returned.
    virtual void computeImageSize(int32_t& width, int32_t& height);

    /// Rotation centre := centre; the opposite vertices follow the
    /// vertices.
    void refreshDerived();
    /// Image position := truncated centre less half the image.
    void updateImagePosition();
    /// Both semi-axes become s times the base ones (about the rotation
    /// centre); the vertical one only.
    void scaleUniform(float s);
    void scaleVertical(float s);
    /// The geometry before a handle's drag step, to undo a refused step.
    void save();
    void restore();
    /// An image of three times the turned bounding box is allowed by the
    /// paint core.
    bool fitsImageLimits() const;
    /// Back to the start geometry when the stored image size is not allowed
    /// (always on a new definition, whose size is still 0 x 0).
    void resetIfTooLarge();

    /// Turns a point by the angle (degrees) about a centre; an angle of
    /// exactly 0 leaves it as it is.
    static Point turned(Point p, float degrees, Point about);

private:
    void boundingHalves(float& halfWidth, float& halfHeight) const;

    float wx_ = 400.0f, cy_ = 500.0f, cx_ = 700.0f, hy_ = 600.0f;
    float rotCx_ = 700.0f, rotCy_ = 500.0f;
    float savedWx_ = 0.0f, savedCy_ = 0.0f, savedCx_ = 0.0f, savedHy_ = 0.0f;
    float savedRotCx_ = 0.0f, savedRotCy_ = 0.0f;
    float rotation_ = 0.0f, savedRotation_ = 0.0f;
    float oppWx_ = 1000.0f, oppWy_ = 500.0f;
    float oppHx_ = 700.0f, oppHy_ = 400.0f;
    float uniformScale_ = 1.0f, verticalScale_ = 1.0f;
    float baseX_ = 0.0f, baseY_ = 0.0f;
    int32_t imageWidth_ = 0, imageHeight_ = 0;
    int32_t imageX_ = 0, imageY_ = 0;
    int32_t savedImageX_ = 0, savedImageY_ = 0;
    ktString::IString imageName_;
};
