/*
 * Shares an image by holding one reference from construction to destruction, and accepts null in
 * both.
 */
#include "Components/Base/Values/ktImageValue.h"

#include "Components/PaintCore/Memory/ilImage.h"

ktImageValue::ktImageValue(ilImage* image) : image_(image) {
    if (image_)
        image_->ref();
}

ktImageValue::~ktImageValue() {
    if (image_)
        image_->unref();
}

ktString::IString ktImageValue::toString() const {
    // The zeros remain when there is no image, so the text keeps the same form.
    int32_t width = 0;
    int32_t height = 0;
    if (image_) {
        width = image_->getWidth();
        height = image_->getHeight();
    }
    ktString::IString text;
    text.format(u"ktImageValue image=%p {width=%d height=%d}", static_cast<const void*>(image_),
                width, height);
    return text;
}
