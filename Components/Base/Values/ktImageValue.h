#pragma once

#include "Components/Base/Values/ktValue.h"

class ilImage;

/// A value holding one image of the paint core. The value raises the
/// image's own reference count for as long as it holds it; the image may be
/// null. Threads: see ktValue.
class ktImageValue : public ktValue {
public:
    explicit ktImageValue(ilImage* image);
    /// Releases the image.
    ~ktImageValue() override;

    /// "ktImageValue image=<address> {width=<w> height=<h>}" (0 and 0
    /// without an image).
    ktString::IString toString() const override;

    ilImage* image() const { return image_; }

private:
    ilImage* image_;
};
