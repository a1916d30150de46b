/*
 * Works out an ellipse from two vertices that share its centre, together with its handle points,
 * polygon, snapping and picture box. Moving a vertex leaves the derived values stale until
 * refreshDerived and updateImagePosition renew them. computeImageSize sets the size on which
 * outline and updateImagePosition centre the picture. A drag step is tried between save and
 * restore, with fitsImageLimits deciding whether it stays.
 */
#include "Application/Guides/TpEllipseDefinition.h"

#include "Application/Guides/TpGuidePainter.h"

#include "Components/PaintCore/Manager/PaintManager.h"

#include <cmath>
#include <numbers>

namespace {

constexpr double kDegreesToRadians = std::numbers::pi / 180.0;

// Denser outline steps within 10 degrees of each vertex.
bool nearVertex(int d) {
    return d < 10 || (d > 80 && d < 100) || (d > 170 && d < 190) || (d > 260 && d < 280) || d > 350;
}

} // namespace

TpEllipseDefinition::TpEllipseDefinition() : imageName_(u"ellipse.png") {}

TpEllipseDefinition::~TpEllipseDefinition() = default;

float TpEllipseDefinition::semiAxisA() const {
    return std::fabs(wx_ - cx_);
}

float TpEllipseDefinition::semiAxisB() const {
    return std::fabs(cy_ - hy_);
}

TpEllipseDefinition::Point TpEllipseDefinition::turned(Point p, float degrees, Point about) {
    if (degrees == 0.0f)
        return p;
    const double t = double(degrees) * kDegreesToRadians;
    const double dx = double(p.x) - about.x, dy = double(p.y) - about.y;
    return {float(std::cos(t) * dx - std::sin(t) * dy + about.x),
            float(std::sin(t) * dx + std::cos(t) * dy + about.y)};
}

// Needed after a vertex has moved, because scaling and turning work from the rotation centre.
void TpEllipseDefinition::refreshDerived() {
    rotCx_ = cx_;
    rotCy_ = cy_;
    oppWx_ = cx_ + (cx_ - wx_);
    oppWy_ = cy_;
    oppHx_ = cx_;
    oppHy_ = cy_ - std::fabs(cy_ - hy_);
}

void TpEllipseDefinition::updateImagePosition() {
    imageX_ = int32_t(cx_) - (imageWidth_ >> 1);
    imageY_ = int32_t(cy_) - (imageHeight_ >> 1);
}

// The factor applies to the base semi-axes, so the steps of one drag do not multiply up. The base
// values are signed: centre (700, 500), base (300, -100) and factor 2 put wx at 100 and hy at 700.
void TpEllipseDefinition::scaleUniform(float s) {
    uniformScale_ = s;
    wx_ = rotCx_ - s * baseX_;
    hy_ = rotCy_ - s * baseY_;
}

void TpEllipseDefinition::scaleVertical(float s) {
    verticalScale_ = s;
    hy_ = rotCy_ - s * baseY_;
}

// The opposite vertices are left out because handlePoints derives them again.
void TpEllipseDefinition::save() {
    savedWx_ = wx_;
    savedCy_ = cy_;
    savedCx_ = cx_;
    savedHy_ = hy_;
    savedRotCx_ = rotCx_;
    savedRotCy_ = rotCy_;
    savedImageX_ = imageX_;
    savedImageY_ = imageY_;
    savedRotation_ = rotation_;
}

void TpEllipseDefinition::restore() {
    wx_ = savedWx_;
    cy_ = savedCy_;
    cx_ = savedCx_;
    hy_ = savedHy_;
    rotCx_ = savedRotCx_;
    rotCy_ = savedRotCy_;
    imageX_ = savedImageX_;
    imageY_ = savedImageY_;
    rotation_ = savedRotation_;
}

void TpEllipseDefinition::snapPoint(float& x, float& y) const {
    const Point local = turned({x, y}, rotation_, rotationCentre());
    const double dx = double(local.x) - cx_, dy = double(local.y) - cy_;
    const double a = semiAxisA(), b = semiAxisB();
    double t = 0.0;
    if (dx == 0.0 && dy == 0.0) {
        // The centre has no direction: it goes to the width vertex.
        t = std::numbers::pi;
    } else {
        const double phi = std::atan(dy / dx);
        // t is not the ray's angle: (a cos t, b sin t) lies on the ray when tan t = tan(phi) * a /
        // b. With a = 300, b = 100 and a local offset of (100, 100), tan t is 3 and the result
        // lies about (94.9, 94.9) from the centre.
        t = std::atan(std::tan(phi) * a / b);
        // The arctangent covers only the right half, so a point left of the centre needs half a
        // turn more.
        if (dy < 0.0 && dx < 0.0)
            t += std::numbers::pi;
        else if (dx < 0.0)
            t += std::numbers::pi;
        else if (dy < 0.0)
            t += 2.0 * std::numbers::pi;
    }
    const double theta = -double(rotation_) * kDegreesToRadians;
    // Half the image plus its corner gives the truncated centre, so the point agrees with the
    // placed picture.
    x = float(a * std::cos(t) * std::cos(theta) - b * std::sin(t) * std::sin(theta) +
              double(imageWidth_ >> 1) + imageX_);
    y = float(a * std::cos(t) * std::sin(theta) + b * std::sin(t) * std::cos(theta) +
              double(imageHeight_ >> 1) + imageY_);
}

void TpEllipseDefinition::outline(std::vector<float>& points) const {
    points.clear();
    const double theta = -double(rotation_) * kDegreesToRadians;
    const double a = semiAxisA(), b = semiAxisB();
    const int halfW = imageWidth_ / 2, halfH = imageHeight_ / 2;
    // The last stretch runs in single steps, so d meets 360 exactly and the polygon closes.
    for (int d = 0; d <= 360; d += nearVertex(d) ? 1 : 2) {
        const double r = d * kDegreesToRadians;
        points.push_back(
            float(a * std::cos(r) * std::cos(theta) - b * std::sin(r) * std::sin(theta) + halfW));
        points.push_back(
            float(a * std::cos(r) * std::sin(theta) + b * std::sin(r) * std::cos(theta) + halfH));
    }
}

void TpEllipseDefinition::handlePoints(float offset, Point out[4]) {
    refreshDerived();
    const Point c = rotationCentre();
    const float angle = -rotation_;
    out[0] = turned({cx_, hy_ + offset}, angle, c);
    out[1] = turned({wx_ - offset, cy_}, angle, c);
    out[2] = turned({oppWx_ + offset, cy_}, angle, c);
    out[3] = turned({cx_, oppHy_ - offset}, angle, c);
}

// Two corners of the local box are enough, as the other two mirror them through the centre. The
// corner with the smaller y offset has the larger x offset. With a = 300, b = 100 and rotation 30
// the offsets are about (309.8, -63.4) and (209.8, -236.6), so the halves are 309.8 and 236.6.
void TpEllipseDefinition::boundingHalves(float& halfWidth, float& halfHeight) const {
    const float a = semiAxisA(), b = semiAxisB();
    const Point c = centre();
    const Point p1 = turned({cx_ + a, hy_}, -rotation_, c);
    const Point p2 = turned({cx_ + a, cy_ - b}, -rotation_, c);
    if (std::fabs(p2.y - cy_) < std::fabs(p1.y - cy_)) {
        halfWidth = std::fabs(p2.x - cx_);
        halfHeight = std::fabs(p1.y - cy_);
    } else {
        halfWidth = std::fabs(p1.x - cx_);
        halfHeight = std::fabs(p2.y - cy_);
    }
}

void TpEllipseDefinition::computeImageSize(int32_t& width, int32_t& height) {
    float hw = 0.0f, hh = 0.0f;
    boundingHalves(hw, hh);
    int32_t w = int32_t(2.0f * hw), h = int32_t(2.0f * hh);
    w += int32_t(float(w) * 0.2f);
    h += int32_t(float(h) * 0.2f);
    imageWidth_ = width = w;
    imageHeight_ = height = h;
}

// Measures the box without the 20 % margin and stores nothing, so a refused step leaves the image
// size alone.
bool TpEllipseDefinition::fitsImageLimits() const {
    float hw = 0.0f, hh = 0.0f;
    boundingHalves(hw, hh);
    const int32_t w = int32_t(2.0f * hw), h = int32_t(2.0f * hh);
    return guidePaintManager().isImageSizeAllowed(3 * w, 3 * h);
}

void TpEllipseDefinition::resetIfTooLarge() {
    if (guidePaintManager().isImageSizeAllowed(imageWidth_, imageHeight_))
        return;
    wx_ = 400.0f;
    cy_ = 500.0f;
    cx_ = 700.0f;
    hy_ = 600.0f;
    oppWx_ = 1000.0f;
    oppWy_ = 500.0f;
    rotCx_ = 700.0f;
    rotCy_ = 500.0f;
    oppHx_ = 700.0f;
    oppHy_ = 400.0f;
    // Centre less vertex, 700 - 400 and 500 - 600, with the signs scaleUniform expects.
    baseX_ = 300.0f;
    baseY_ = -100.0f;
}
