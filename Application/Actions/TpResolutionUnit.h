#pragma once

#include "Components/Base/Utility/ktString.h"

#include <cstdint>

/// The resolution unit codes of documents and their text form in action
/// parameters: 0 "pixels/inch", 1 "pixels/cm", 2 "pixels/mm"; -1 for none.
namespace TpResolutionUnit {

constexpr int32_t kPixelsPerInch = 0;
constexpr int32_t kPixelsPerCm = 1;
constexpr int32_t kPixelsPerMm = 2;

/// The text of a code; the empty text for any other code than 0, 1 and 2.
ktString::IString toText(int32_t unit);
/// The code of a text, compared ignoring letter case; -1 for any other text
/// (the empty text included).
int32_t fromText(const ktString::IString& text);

} // namespace TpResolutionUnit
