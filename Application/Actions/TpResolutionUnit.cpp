/*
 * Maps unit codes to texts and back through one table whose index is the code. The bound 2 in both
 * functions must follow the table's size. "PIXELS/MM" gives 2.
 */
#include "Application/Actions/TpResolutionUnit.h"

using ktString::IString;

namespace {

constexpr const char16_t* kTexts[] = {u"pixels/inch", u"pixels/cm", u"pixels/mm"};

} // namespace

IString TpResolutionUnit::toText(int32_t unit) {
    return unit >= 0 && unit <= 2 ? IString(kTexts[unit]) : IString();
}

int32_t TpResolutionUnit::fromText(const IString& text) {
    for (int32_t unit = 0; unit <= 2; ++unit)
        if (text.compareNoCase(IString(kTexts[unit])) == 0)
            return unit;
    return -1;
}
