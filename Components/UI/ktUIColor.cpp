/*
 * Stores a colour's four components in an owned value array and converts them between 0..255
 * integers, the array's own element type and a packed pixel.
 */
#include "Components/UI/ktUIColor.h"

#include "Components/UI/ktUIValueArray.h"

namespace ktUI {

Color::Color(int red, int green, int blue, int alpha) {
    const int rgba[4] = {red, green, blue, alpha};
    values_ = new IntValueArray(rgba, 4);
}

Color::~Color() {
    delete values_;
}

void Color::components(int out[4]) const {
    const bool integers = dynamic_cast<const ValueArray<int>*>(values_) != nullptr;
    values_->toInts(out, integers ? 1.0 : 255.0);
}

void Color::setComponents(const int values[4]) {
    const bool integers = dynamic_cast<IntValueArray*>(values_) != nullptr;
    for (int i = 0; i < 4; ++i) {
        // An array that is not an IntValueArray holds fractions, so 51 is stored as 0.2;
        // components() scales by 255 to undo this.
        if (integers)
            values_->setInt(i, values[i]);
        else
            values_->setDouble(i, values[i] / 255.0);
    }
}

// Masking wraps instead of clamping: 256 packs as 0. Red 255, green 128, blue 0, alpha 255 gives
// 0xFFFF8000.
uint32_t Color::toARGB() const {
    int c[4];
    components(c);
    return (static_cast<uint32_t>(c[3] & 0xff) << 24) | (static_cast<uint32_t>(c[0] & 0xff) << 16) |
           (static_cast<uint32_t>(c[1] & 0xff) << 8) | static_cast<uint32_t>(c[2] & 0xff);
}

void makeColor(kt::RefPtr<Color>& holder, int red, int green, int blue, int alpha) {
    holder = new Color(red, green, blue, alpha);
}

} // namespace ktUI
