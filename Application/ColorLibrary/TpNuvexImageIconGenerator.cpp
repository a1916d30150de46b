/*
 * Tints swatch frames with a colour that shows only where a mask has alpha and the frame lets it
 * through. Image requests go through tinted(), which loads the sources if needed, builds a plan
 * once per frame slot and then runs tintWithPlan() for the requested colour. The static tint()
 * reaches the same formula without a plan, reading both pictures on each call and handing rows to
 * tintRow(). A change to the formula therefore has to be made in makePlan() with tintWithPlan()
 * and in tintRow() alike.
 */
#include "Application/ColorLibrary/TpNuvexImageIconGenerator.h"

#include "Application/ColorLibrary/TpNuvexDrawPrivate.h"

#include "Components/Base/OS/ScopedResourceScale.h"

#include <algorithm>

namespace {

// These values index names_, images_, plans_ and planned_ in parallel, and both constructors fill
// their arrays in this order.
enum NuvexGeneratorSlot { kNuvexMask = 0, kNuvexFrame = 1, kNuvexRollover = 2, kNuvexPressed = 3 };

} // namespace

// Only stores the names; loading waits for the first tinted picture, so a setScale() before that
// costs no reload.
TpNuvexImageIconGenerator::TpNuvexImageIconGenerator(const ktString::IString& mask,
                                                     const ktString::IString& frame,
                                                     const ktString::IString& rolloverFrame,
                                                     const ktString::IString& pressedFrame,
                                                     int32_t scale)
    : names_{mask, frame, rolloverFrame, pressedFrame}, scale_(scale) {}

// With byName_ false, load() does nothing and setScale() keeps the pictures, since there is no
// name to load them from again.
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
    for (int i = 0; i < 4; ++i) {
        images_[i].reset();
        // A plan holds its own copy of the frame's words at the old scale, so it must go together
        // with the picture; otherwise tinted() would keep returning swatches of the old size.
        planned_[i] = false;
        plans_[i] = Plan();
    }
}

void TpNuvexImageIconGenerator::load() {
    // The mask stands for the whole set: once it is present, the four names are not loaded again.
    if (!byName_ || images_[kNuvexMask])
        return;
    // An empty name leaves its slot without a picture, and tinted() then returns an empty
    // reference for that frame.
    for (int i = 0; i < 4; ++i)
        if (!names_[i].isEmpty())
            (void)loadResourceImage(images_[i], names_[i], static_cast<float>(scale_));
}

ilImageRef TpNuvexImageIconGenerator::tinted(int32_t slot, uint32_t packed) {
    load();
    // The frame and mask stay the same for every swatch: what does not
    // depend on the colour is worked out once.
    if (!planned_[slot]) {
        // Set before the attempt, so a failed plan is remembered too and not retried for each
        // swatch.
        planned_[slot] = true;
        // makePlan() reads the frame before the mask, so a failure can leave frame words behind.
        // Resetting the plan keeps an empty frame as the one sign of failure tested below.
        if (!makePlan(images_[slot].get(), images_[kNuvexMask].get(), plans_[slot]))
            plans_[slot] = Plan();
    }
    const Plan& plan = plans_[slot];
    if (plan.frame.empty())
        return ilImageRef();
    // Clearing is skipped because tintWithPlan() writes each word of the picture.
    ilImageRef made = nuvexMemoryImage(plan.width, plan.height, false);
    uint32_t* out = nuvexPixels(made.get());
    if (!out)
        return ilImageRef();
    tintWithPlan(plan, packed, out);
    return made;
}

ilImageRef TpNuvexImageIconGenerator::normalImage(uint32_t packed) {
    return tinted(kNuvexFrame, packed);
}

ilImageRef TpNuvexImageIconGenerator::rolloverImage(uint32_t packed) {
    return tinted(kNuvexRollover, packed);
}

ilImageRef TpNuvexImageIconGenerator::pressedImage(uint32_t packed) {
    return tinted(kNuvexPressed, packed);
}

bool TpNuvexImageIconGenerator::makePlan(ilImage* frame, ilImage* mask, Plan& plan) {
    std::vector<uint32_t> maskPixels;
    if (!mask || !nuvexReadPixels(frame, plan.frame) || !nuvexReadPixels(mask, maskPixels))
        return false;
    plan.width = frame->getWidth();
    plan.height = frame->getHeight();
    const int32_t mw = mask->getWidth();
    const int32_t mh = mask->getHeight();
    const size_t n = plan.frame.size();
    plan.alpha.assign(n, 0);
    plan.share.assign(n, 0.0f);
    // Rows count upward, so matching the top edges means shifting by the height difference. With a
    // frame 10 high and a mask 8 high, my is y - 2: frame row 9 reads mask row 7, and rows 0 and 1
    // get no mask.
    for (int32_t y = 0; y < plan.height; ++y) {
        // A mask of another size: its rows from the same top edge, nothing
        // beyond its edges.
        const int32_t my = mh - (plan.height - y);
        for (int32_t x = 0; x < plan.width; ++x) {
            const size_t i = size_t(y) * size_t(plan.width) + size_t(x);
            const uint32_t m =
                (my >= 0 && my < mh && x < mw) ? maskPixels[size_t(my) * size_t(mw) + x] >> 24 : 0;
            const float a = float(plan.frame[i] >> 24);
            // The colour takes only the opacity the frame leaves free. A clear frame pixel under
            // mask alpha 128 gives cover 128 and share 128/255, so a colour channel of 200 adds
            // about 100; an opaque frame pixel gives cover 0 and hides the colour.
            const float cover = m ? float(m) * (1.0f - a / 255.0f) : 0.0f;
            const float sum = a + cover;
            plan.alpha[i] = uint8_t(sum >= 255.0f ? 255.0f : sum);
            plan.share[i] = cover / 255.0f;
        }
    }
    return true;
}

void TpNuvexImageIconGenerator::tintWithPlan(const Plan& plan, uint32_t packed, uint32_t* out) {
    const float c0 = float((packed >> 16) & 255);
    const float c1 = float((packed >> 8) & 255);
    const float c2 = float(packed & 255);
    const size_t n = plan.frame.size();
    const uint32_t* frame = plan.frame.data();
    const uint8_t* alpha = plan.alpha.data();
    const float* share = plan.share.data();
    // Written so that the compiler can run it over several pixels at once:
    // every value is at least 0, so the signed conversion truncates as the
    // formula does.
    for (size_t i = 0; i < n; ++i) {
        const uint32_t f = frame[i];
        const float k = share[i];
        // Clamping comes before packing, as a larger sum would spill into the neighbouring
        // channel's bits: 200 + 0.5 x 255 is 327.5 and becomes 255.
        const int32_t r = int32_t(std::min(float((f >> 16) & 255) + k * c0, 255.0f));
        const int32_t g = int32_t(std::min(float((f >> 8) & 255) + k * c1, 255.0f));
        const int32_t b = int32_t(std::min(float(f & 255) + k * c2, 255.0f));
        out[i] = uint32_t(alpha[i]) << 24 | uint32_t(r) << 16 | uint32_t(g) << 8 | uint32_t(b);
    }
}

void TpNuvexImageIconGenerator::tintRow(const uint32_t* frame, const uint32_t* mask, uint32_t* out,
                                        size_t n, uint32_t packed) {
    const float colour[3] = {float((packed >> 16) & 255), float((packed >> 8) & 255),
                             float(packed & 255)};
    for (size_t i = 0; i < n; ++i) {
        const uint32_t f = frame[i];
        const uint32_t m = mask[i] >> 24;
        // Copying the word directly keeps pixels outside the mask exact and skips the float work.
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
    // With equal sizes the two word arrays line up pixel for pixel, so the whole picture can be
    // tinted as one long row.
    if (mw == w && mh == h) {
        tintRow(framePixels.data(), maskPixels.data(), out, framePixels.size(), packed);
        return made;
    }
    // A mask of another size: its rows from the same top edge, nothing
    // beyond its edges.
    std::vector<uint32_t> row(size_t(w), 0u);
    for (int32_t y = 0; y < h; ++y) {
        const int32_t my = mh - (h - y);
        // The row buffer is reused, and the copy below may fill only part of it or be skipped.
        // Without this reset, mask words of the previous row would tint pixels beyond the mask's
        // edges.
        std::fill(row.begin(), row.end(), 0u);
        if (my >= 0 && my < mh)
            std::copy_n(maskPixels.begin() + ptrdiff_t(my) * mw, std::min(w, mw), row.begin());
        tintRow(framePixels.data() + size_t(y) * size_t(w), row.data(), out + size_t(y) * size_t(w),
                size_t(w), packed);
    }
    return made;
}
