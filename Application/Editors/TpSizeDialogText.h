#pragma once

#include "Components/Base/Utility/ktString.h"

/// Texts shared by the Canvas Size and Image Size dialogs.
/// Threads: UI thread.
namespace TpSizeDialogText {

/// The text localised through the resource manager.
ktString::IString localized(const char16_t* key);
/// "150%", "2.5%": 2 decimals, trailing zeros trimmed.
ktString::IString percent(float value);
/// The byte size as the system writes it ("4.00 MB").
ktString::IString byteSize(double bytes);
/// "A value between <low> and <high> is required. The nearest value was
/// substituted." with both ends already formatted.
ktString::IString range(const ktString::IString& low, const ktString::IString& high);

} // namespace TpSizeDialogText
