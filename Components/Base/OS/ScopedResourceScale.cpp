/*
 * Switches the resource manager's image scale mode for a scope, and loads images by name with a
 * fallback from the double-resolution picture to the plain one.
 */
#include "Components/Base/OS/ScopedResourceScale.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ilImageRef.h"

using ktString::IString;

ScopedResourceScale::ScopedResourceScale(bool useDoubleResolution)
    : previous_(ktResourceManager::instance()->imageScaleMode()) {
    ktResourceManager::instance()->setImageScaleMode(useDoubleResolution ? 1 : 0);
}

ScopedResourceScale::~ScopedResourceScale() {
    ktResourceManager::instance()->setImageScaleMode(previous_);
}

IString doubleResolutionName(const IString& name) {
    // For "arrow_up.png" the dot is at 8, so the insertion there pushes ".png" behind "@2x".
    const uint32_t dot = name.rfind(u'.');
    if (dot == IString::npos || dot == 0)
        return name;
    IString doubled = name;
    doubled.insert(dot, u"@2x");
    return doubled;
}

ilImageRef& loadResourceImage(ilImageRef& holder, const IString& name, float scale) {
    return loadResourceImage(*ktResourceManager::instance(), holder, name, scale);
}

ilImageRef& loadResourceImage(ktResourceManager& manager, ilImageRef& holder, const IString& name,
                              float scale) {
    if (scale != 1.0f) {
        const IString doubled = doubleResolutionName(name);
        // An unchanged name means there is no variant to try, and skipping it avoids loading the
        // same name twice.
        if (doubled != name) {
            holder = manager.loadImage(doubled);
            if (holder)
                return holder;
        }
    }
    holder = manager.loadImage(name);
    return holder;
}
