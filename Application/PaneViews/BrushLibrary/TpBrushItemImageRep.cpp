#include "Application/PaneViews/BrushLibrary/TpBrushItemImageRep.h"

#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"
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
        ilImageRef icon = icons->loadIcon(stateImageName(state));
        // A missing icon is not remembered, so it is looked for again the
        // next time the state is drawn (it may have been saved meanwhile).
        if (icon)
            holdStateImage(state, kt::RefPtr<ktUI::Image>(new ktUI::Image(icon.get(), 1.0f)).get());
    }
    return ktUI::GenericLayoutItemRep::currentImage();
}
