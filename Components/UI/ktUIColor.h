#pragma once

#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktReferenceCount.h"

#include <cstdint>

namespace ktUI {

class IValueArray;

/// The toolkit's reference-counted RGBA colour: four components 0..255
/// (red, green, blue, alpha) kept in an owned value array. Distinct from
/// the application's ktColor of four floats.
/// Threads: UI thread only.
class Color : public kt::ReferenceCount {
public:
    Color(int red, int green, int blue, int alpha);
    ~Color() override;
    Color(const Color&) = delete;
    Color& operator=(const Color&) = delete;

    /// Red, green, blue and alpha, read with the factor 1 from an array of
    /// integers and 255 from an array of fractions.
    void components(int out[4]) const;
    /// Stores integers into an integer array and value / 255 into any other.
    void setComponents(const int values[4]);
    /// alpha << 24 | red << 16 | green << 8 | blue, from the low byte of
    /// each component: the packed pixel the drawing functions fill with.
    uint32_t toARGB() const;

    IValueArray* values() const { return values_; }

private:
    IValueArray* values_;
};

/// Makes a colour and stores it, with its reference, in the holder.
void makeColor(kt::RefPtr<Color>& holder, int red, int green, int blue, int alpha);

} // namespace ktUI
