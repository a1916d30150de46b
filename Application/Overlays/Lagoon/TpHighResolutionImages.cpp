#include "Application/Overlays/Lagoon/TpHighResolutionImages.h"

#include "Application/Document/TpSketchViewController.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ScaledImage.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

ktString::IString highResolutionName(const ktString::IString& name) {
    const char16_t* text = name.asWChar();
    int32_t dot = -1;
    for (uint32_t i = 0; i < name.length(); ++i)
        if (text[i] == u'.')
            dot = static_cast<int32_t>(i);
    if (dot <= 0)
        return name;
    ktString::IString out(name);
    out.insert(static_cast<uint32_t>(dot), u"@2x");
    return out;
}

bool isHighResolutionDisplay() {
    const TpSketchViewController* view = TpSketchViewController::current();
    return view && view->displayScale() > 1.0f;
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
    ilImageRef out(enlarged);
    if (enlarged)
        enlarged->unref();
    return out;
}
