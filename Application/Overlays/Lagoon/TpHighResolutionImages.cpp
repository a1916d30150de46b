/*
 * Holds the display scale for the process and loads images at double size, trying the resource
 * made for it before enlarging the ordinary one.
 */
#include "Application/Overlays/Lagoon/TpHighResolutionImages.h"

#include "Components/Base/OS/ScopedResourceScale.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ScaledImage.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

ktString::IString highResolutionName(const ktString::IString& name) {
    return doubleResolutionName(name);
}

namespace {

float gApplicationDisplayScale = 1.0f;

} // namespace

bool isHighResolutionDisplay() {
    return applicationDisplayScale() > 1.0f;
}

float applicationDisplayScale() {
    return gApplicationDisplayScale;
}

void setApplicationDisplayScale(float scale) {
    // NaN also ends up as 1, because comparing it with 0 is false.
    gApplicationDisplayScale = scale > 0.0f ? scale : 1.0f;
}

float displayScaleForDpi(int dpi) {
    return dpi >= 144 ? 2.0f : 1.0f;
}

ilImageRef loadHighResolutionImage(const ktString::IString& name) {
    ktResourceManager* resources = ktResourceManager::instance();
    if (ilImageRef doubled = resources->loadImage(highResolutionName(name)))
        return doubled;
    ilImageRef plain = resources->loadImage(name);
    if (!plain)
        return ilImageRef();
    // Twice the size with filtering; the caller's holder takes the one
    // reference the scaler hands out.
    ilDKMemoryImg* enlarged = makeScaledImage(plain.get(), 2.0f, 2.0f);
    // The holder must take its reference before the unref below, or the image would be released
    // while still needed. The scaler may return null, which gives an empty result.
    ilImageRef out(enlarged);
    if (enlarged)
        enlarged->unref();
    return out;
}
