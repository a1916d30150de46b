#include "Application/PaneViews/BrushLibrary/TpBrushItemImageRep.h"

#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"
#include "Components/Base/OS/ScopedResourceScale.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ScaledImage.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/UI/ktUIImage.h"

TpBrushItemImageRep::TpBrushItemImageRep(const ktString::CString& name)
    : TpPaneGenericItemRep(name) {}

TpBrushItemImageRep::~TpBrushItemImageRep() = default;

ktUI::Image* TpBrushItemImageRep::imageForState(int state) {
    if (state >= 0 && state < 4 && !stateImage(state) && !stateImageName(state).isEmpty()) {
        // The published manager first, so that whoever installed one (the
        // program, a test) is the one asked; the platform's otherwise.
        TpBrushPresetIconManager* icons = TpBrushPresetIconManager::instance();
        if (!icons)
            icons = TpWinBrushPresetIconManager::instance();
        // While a pane updates at display scale 2 the icon comes at twice
        // its size: the doubled icon where there is one, else the ordinary
        // one enlarged, so it fills its doubled place.
        const bool doubled = ktResourceManager::instance()->imageScaleMode() == 1;
        ilImageRef icon;
        if (doubled)
            icon = icons->loadIcon(doubleResolutionName(stateImageName(state)));
        if (!icon) {
            icon = icons->loadIcon(stateImageName(state));
            if (icon && doubled) {
                ilDKMemoryImg* enlarged = makeScaledImage(icon.get(), 2.0f, 2.0f);
                icon = ilImageRef(enlarged);
                if (enlarged)
                    enlarged->unref();
            }
        }
        // A missing icon is not remembered, so it is looked for again the
        // next time the state is drawn (it may have been saved meanwhile).
        if (icon)
            holdStateImage(
                state,
                kt::RefPtr<ktUI::Image>(new ktUI::Image(icon.get(), doubled ? 2.0f : 1.0f)).get());
    }
    return ktUI::GenericLayoutItemRep::currentImage();
}
