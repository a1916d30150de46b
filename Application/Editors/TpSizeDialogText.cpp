/*
 * Builds the strings the two dialogs show by passing numbers through ktNumberFormat and fixed
 * sentences through the resource manager's lookup.
 */
#include "Application/Editors/TpSizeDialogText.h"

#include "Components/Base/OS/ktNumberFormat.h"
#include "Components/Base/OS/ktResourceManager.h"

using ktString::IString;

namespace TpSizeDialogText {

IString localized(const char16_t* key) {
    return ktResourceManager::localized(key);
}

IString percent(float value) {
    ktNumberFormat format;
    format.decimals = 2;
    format.trimZeros = true;
    IString text = format.format(value);
    text += IString(u"%");
    return text;
}

IString byteSize(double bytes) {
    ktNumberFormat format;
    format.kind = ktNumberFormat::ByteSize;
    return format.format(bytes);
}

IString range(const IString& low, const IString& high) {
    IString text;
    // The localised sentence is itself the format string, so a translation must keep both %S
    // placeholders, with the low end first.
    text.format(localized(u"A value between %S and %S is required. The nearest value was "
                          u"substituted."),
                low.asWChar(), high.asWChar());
    return text;
}

} // namespace TpSizeDialogText
