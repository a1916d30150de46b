/*
 * Samples a brush profile once, multiplies the samples by each opacity scale and stores the
 * products as whole coverage values. The latest table stays reachable through a file-wide pointer,
 * and acquireProfileLut compares profiles by content, so equal profiles held by different objects
 * share it.
 */
#include "Components/PaintCore/Brushes/ProfileLut.h"

#include "Components/PaintCore/Brushes/GenericFunction.h"
#include "Components/PaintCore/Brushes/StampTables.h"

namespace {

/// 1/4095 as the float it is.
constexpr float kSampleStep = 0.00024420026f;

ProfileLut* profileLutCurrent = nullptr;

} // namespace

ProfileLut::ProfileLut(const GenericFunction* profile)
    : profile_(profile->clone()), rows_(new uint16_t[kRows * kRowLength]) {
    refResource(profile_);
    buildStampTables();
    float samples[StampTables::kProfileEntries];
    float c = 0.0f;
    for (int32_t i = 0; i < StampTables::kProfileEntries; ++i, c += 1.0f)
        samples[i] = profile_->value(c * kSampleStep);
    const float* scale = opacityScales();
    for (int32_t t = 0; t < kRows; ++t) {
        uint16_t* row = rows_ + t * kRowLength;
        for (int32_t i = 0; i < StampTables::kProfileEntries; ++i) {
            const float v = samples[i] * scale[t];
            // The product is cut off, not rounded: 0.5 * 255 = 127.5 is stored as 127.
            row[i] = v <= 0.0f ? 0 : v >= 1.0f ? 255 : uint16_t(v * 255.0f);
        }
        row[StampTables::kProfileEntries] = 0;
    }
}

ProfileLut::~ProfileLut() {
    delete[] rows_;
    unrefResource(profile_);
}

ProfileLut* acquireProfileLut(const GenericFunction* profile) {
    if (profileLutCurrent && profile && profile->equals(profileLutCurrent->profile())) {
        profileLutCurrent->ref();
        return profileLutCurrent;
    }
    if (!profile)
        return nullptr;
    if (profileLutCurrent)
        profileLutCurrent->unref();
    profileLutCurrent = new ProfileLut(profile);
    // One reference belongs to profileLutCurrent and keeps the table between users; the other is
    // the caller's to give back.
    profileLutCurrent->ref();
    profileLutCurrent->ref();
    return profileLutCurrent;
}

ProfileLut* currentProfileLut() {
    return profileLutCurrent;
}
