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

ilImageRef& loadResourceImage(ilImageRef& holder, const IString& name, float scale) {
    return loadResourceImage(*ktResourceManager::instance(), holder, name, scale);
}

ilImageRef& loadResourceImage(ktResourceManager& manager, ilImageRef& holder, const IString& name,
                              float scale) {
    if (scale != 1.0f) {
        const uint32_t dot = name.rfind(u'.');
        if (dot != IString::npos) {
            IString doubled = name.substr(0, dot);
            doubled += IString(u"@2x");
            doubled += name.substr(dot);
            holder = manager.loadImage(doubled);
            if (holder)
                return holder;
        }
    }
    holder = manager.loadImage(name);
    return holder;
}
