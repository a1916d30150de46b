#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

#include <cstddef>
#include <cstdint>
#include <vector>

class ilImage;

/// Makes the pictures of colour swatches: a frame picture tinted with a
/// colour through a mask, so that the colour fills the masked inside behind
/// the frame, which stays on top. One generator serves the normal,
/// rollover and pressed frames of a swatch kind; it keeps its four source
/// pictures (loaded by name on first use, or given) until the scale
/// changes.
/// Threads: UI thread only.
class TpNuvexImageIconGenerator {
public:
    TpNuvexImageIconGenerator(const ktString::IString& mask, const ktString::IString& frame,
                              const ktString::IString& rolloverFrame,
                              const ktString::IString& pressedFrame, int32_t scale);
    /// Over pictures already made; the rollover and pressed frames may be
    /// null.
    TpNuvexImageIconGenerator(ilImage* mask, ilImage* frame, ilImage* rolloverFrame,
                              ilImage* pressedFrame, int32_t scale);
    virtual ~TpNuvexImageIconGenerator();
    TpNuvexImageIconGenerator(const TpNuvexImageIconGenerator&) = delete;
    TpNuvexImageIconGenerator& operator=(const TpNuvexImageIconGenerator&) = delete;

    /// A new scale drops the pictures loaded by name.
    void setScale(int32_t scale);
    int32_t scale() const { return scale_; }

    /// The frames tinted with the packed display colour; empty when the
    /// frame or mask is missing.
    ilImageRef normalImage(uint32_t packed);
    ilImageRef rolloverImage(uint32_t packed);
    ilImageRef pressedImage(uint32_t packed);

    /// A copy of the frame with the colour poured into the mask behind it:
    /// where the mask's alpha m > 0 and the frame pixel has alpha a, the
    /// new alpha is a + m(1 - a/255) and each colour channel c becomes
    /// c + m(1 - a/255)/255 times the colour's channel, clamped to 255 and
    /// truncated. Pixels outside the mask are copied. The mask is read at
    /// the frame's pixel positions; a smaller mask covers nothing beyond
    /// its edges.
    static ilImageRef tint(ilImage* frame, ilImage* mask, uint32_t packed);
    /// The same over rows of words (frame, mask and result of n words).
    static void tintRow(const uint32_t* frame, const uint32_t* mask, uint32_t* out, size_t n,
                        uint32_t packed);

    /// A frame and mask made ready for any number of colours: the frame's
    /// words, each pixel's new alpha and the share k of the colour it takes
    /// (0 outside the mask, which leaves the pixel as it was).
    struct Plan {
        int32_t width = 0;
        int32_t height = 0;
        std::vector<uint32_t> frame;
        std::vector<uint8_t> alpha;
        std::vector<float> share;
    };
    /// False when either picture is missing or unreadable.
    static bool makePlan(ilImage* frame, ilImage* mask, Plan& plan);
    /// The plan's frame tinted with the colour into n = width x height words.
    static void tintWithPlan(const Plan& plan, uint32_t packed, uint32_t* out);

private:
    void load();
    ilImageRef tinted(int32_t slot, uint32_t packed);

    ktString::IString names_[4];
    ilImageRef images_[4];
    /// Plans of the three frames over the mask, made on first use.
    Plan plans_[4];
    bool planned_[4] = {false, false, false, false};
    bool byName_ = true;
    int32_t scale_ = 1;
};
