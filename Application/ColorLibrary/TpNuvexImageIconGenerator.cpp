#include "Application/ColorLibrary/TpNuvexImageIconGenerator.h"

#include "Application/ColorLibrary/TpNuvexDrawPrivate.h"

#include "Components/Base/OS/ScopedResourceScale.h"

namespace {

enum NuvexGeneratorSlot { kNuvexMask = 0, kNuvexFrame = 1, kNuvexRollover = 2, kNuvexPressed = 3 };

} // namespace

TpNuvexImageIconGenerator::TpNuvexImageIconGenerator(const ktString::IString& mask,
                                                     const ktString::IString& frame,
                                                     const ktString::IString& rolloverFrame,
                                                     const ktString::IString& pressedFrame,
                                                     int32_t scale)
    : names_{mask, frame, rolloverFrame, pressedFrame}, scale_(scale) {}

TpNuvexImageIconGenerator::TpNuvexImageIconGenerator(ilImage* mask, ilImage* frame,
                                                     ilImage* rolloverFrame, ilImage* pressedFrame,
                                                     int32_t scale)
    : images_{ilImageRef(mask), ilImageRef(frame), ilImageRef(rolloverFrame),
              ilImageRef(pressedFrame)},
      byName_(false), scale_(scale) {}

TpNuvexImageIconGenerator::~TpNuvexImageIconGenerator() = default;

void TpNuvexImageIconGenerator::setScale(int32_t scale) {
    if (scale == scale_)
        return;
    scale_ = scale;
    if (!byName_)
        return;
    for (ilImageRef& image : images_)
        image.reset();
}

void TpNuvexImageIconGenerator::load() {
    if (!byName_ || images_[kNuvexMask])
        return;
    for (int i = 0; i < 4; ++i)
        if (!names_[i].isEmpty())
            (void)loadResourceImage(images_[i], names_[i], static_cast<float>(scale_));
}

ilImageRef TpNuvexImageIconGenerator::tinted(ilImageRef& frame, uint32_t packed) {
    load();
    return tint(frame.get(), images_[kNuvexMask].get(), packed);
}

ilImageRef TpNuvexImageIconGenerator::normalImage(uint32_t packed) {
    load();
    return tinted(images_[kNuvexFrame], packed);
}

ilImageRef TpNuvexImageIconGenerator::rolloverImage(uint32_t packed) {
    load();
    return tinted(images_[kNuvexRollover], packed);
}

ilImageRef TpNuvexImageIconGenerator::pressedImage(uint32_t packed) {
    load();
    return tinted(images_[kNuvexPressed], packed);
}

void TpNuvexImageIconGenerator::tintRow(const uint32_t* frame, const uint32_t* mask, uint32_t* out,
                                        size_t n, uint32_t packed) {
    const float colour[3] = {float((packed >> 16) & 255), float((packed >> 8) & 255),
                             float(packed & 255)};
    for (size_t i = 0; i < n; ++i) {
        const uint32_t f = frame[i];
        const uint32_t m = mask[i] >> 24;
        if (m == 0) {
            out[i] = f;
            continue;
        }
        const float a = float(f >> 24);
        const float cover = float(m) * (1.0f - a / 255.0f);
        const float k = cover / 255.0f;
        auto byte = [](float v) { return uint32_t(v >= 255.0f ? 255.0f : v); };
        const uint32_t alpha = byte(a + cover);
        const uint32_t c0 = byte(float((f >> 16) & 255) + k * colour[0]);
        const uint32_t c1 = byte(float((f >> 8) & 255) + k * colour[1]);
        const uint32_t c2 = byte(float(f & 255) + k * colour[2]);
        out[i] = alpha << 24 | c0 << 16 | c1 << 8 | c2;
    }
}

ilImageRef TpNuvexImageIconGenerator::tint(ilImage* frame, ilImage* mask, uint32_t packed) {
    std::vector<uint32_t> framePixels;
    std::vector<uint32_t> maskPixels;
    if (!mask || !nuvexReadPixels(frame, framePixels) || !nuvexReadPixels(mask, maskPixels))
        return ilImageRef();
    const int32_t w = frame->getWidth();
    const int32_t h = frame->getHeight();
    const int32_t mw = mask->getWidth();
    const int32_t mh = mask->getHeight();
    ilImageRef made = nuvexMemoryImage(w, h);
    uint32_t* out = nuvexPixels(made.get());
    if (!out)
        return ilImageRef();
    if (mw == w && mh == h) {
        tintRow(framePixels.data(), maskPixels.data(), out, framePixels.size(), packed);
        return made;
    }
    // A mask of another size: its rows from the same top edge, nothing
    // beyond its edges.
    std::vector<uint32_t> row(size_t(w), 0u);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t my = mh - (h - y);
        std::fill(row.begin(), row.end(), 0u);
        if (my >= 0 && my < mh)
            std::copy_n(maskPixels.begin() + ptrdiff_t(my) * mw, std::min(w, mw), row.begin());
        tintRow(framePixels.data() + size_t(y) * size_t(w), row.data(), out + size_t(y) * size_t(w),
                size_t(w), packed);
    }
    return made;
}
