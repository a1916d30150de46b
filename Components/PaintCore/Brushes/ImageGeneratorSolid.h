#pragma once

#include "Components/PaintCore/Brushes/ImageGenerator.h"
#include "Components/PaintCore/Memory/PixelValue.h"

/// A generator of one colour: four unsigned-byte channels r, g, b, a,
/// opaque red at first. Its images are constant smart images; the size
/// asked for does not matter.
class ImageGeneratorSolid : public ImageGenerator {
public:
    static constexpr const char* kClassName = "ImageGeneratorSolid";

    explicit ImageGeneratorSolid(ImageGntrController* owner, const char* className = kClassName);

    /// The four values (0..255) truncated to bytes; when the colour changes
    /// the owner's image is marked stale. True when it changed.
    bool setColor(float r, float g, float b, float a);
    /// The colour's data type and its four channels as floats.
    void colorValues(int32_t& dataType, float values[4]) const;
    const PixelValue& color() const { return color_; }

    ilImage* generate(int32_t width, int32_t height) override;
    /// Takes a solid generator's owner and colour; other kinds are ignored.
    void copyFrom(const ImageGenerator& other) override;
    /// True for null, another kind, or another colour.
    bool differs(const ImageGenerator* other) const override;

private:
    bool storeColor(const PixelValue& color);

    PixelValue color_;
};
