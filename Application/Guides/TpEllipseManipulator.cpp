#include "Application/Guides/TpEllipseManipulator.h"

#include "Application/Guides/GuideFrame.h"

#include "Application/Shell/TpDrawImageText.h"

#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <cmath>
#include <numbers>

namespace {

// The picture turned about its centre and cut back to its own size, so
// that the handle keeps its box and hit area.
ilImageRef turnedHandlePicture(const ilImageRef& picture, float libraryDegrees) {
    auto* source = dynamic_cast<ilDKMemoryImg*>(picture.get());
    if (!source)
        return {};
    const int32_t w = source->getWidth(), h = source->getHeight();
    float ox = 0.0f, oy = 0.0f;
    ilImageRef turned(transformImage(source, 1.0f, 1.0f,
                                     float(libraryDegrees * std::numbers::pi / 180.0),
                                     float(w) / 2.0f, float(h) / 2.0f, ox, oy));
    if (!turned)
        return {};
    const int32_t tw = turned->getWidth(), th = turned->getHeight();
    if (tw == w && th == h)
        return turned;
    ilImageRef cut(
        new ilDKMemoryImg(ilSize(w, h, 1, 4), DataType::UChar, DimensionOrder::Interleaved));
    const uint8_t clear[4] = {0, 0, 0, 0};
    (void)cut->fillRegion(0, 0, 0, w, h, 1, clear, nullptr, nullptr);
    (void)cut->copyRegionFrom(0, 0, 0, w, h, 1, turned.get(), (tw - w) / 2, (th - h) / 2, 0,
                              nullptr, true);
    return cut;
}

} // namespace

TpEllipseManipulator::TpEllipseManipulator(IEllipseManipulatorHandler* handler)
    : TpGuideManipulator(handler), handler_(handler) {}

void TpEllipseManipulator::create() {
    TpGuideManipulator::create();
    edgeMargin_ = marginAfterCreation();
}

IRulerManipulator::Point TpEllipseManipulator::clamped(Point p) const {
    int w = 0, h = 0;
    handler_->viewSize(w, h);
    const int hw = width(), hh = height(), m = edgeMargin_;
    if (p.x < hw + m)
        p.x = hw + m;
    else if (p.x > w - hw - m)
        p.x = w - hw - m;
    if (p.y < hh + m)
        p.y = hh + m;
    else if (p.y > h - hh - m)
        p.y = h - hh - m;
    return p;
}

void TpEllipseManipulator::setPosition(Point p) {
    TpGuideManipulator::setPosition(clamped(p));
}

void TpEllipseManipulator::setAngle(float degrees) {
    if (std::fabs(degrees - imageAngle_) < 0.2f)
        return;
    imageAngle_ = degrees;
    // The ellipse turns by −rotation in the guide's frame; the picture
    // turns with it.
    const float library = GuideFrame::imageAngle(-degrees);
    setTurnedImages(turnedHandlePicture(plainImage(0), library),
                    turnedHandlePicture(plainImage(1), library),
                    turnedHandlePicture(plainImage(2), library));
}
