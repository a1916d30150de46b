/*
 * Loads the pictures of a pane item on demand and keeps one for each state. Changing a name or
 * resetting only sets a pending flag; update asks imageForState for the current state's picture,
 * and that call does the reading through loadPaneImage. The loader picks the doubled or the
 * ordinary picture by the resource manager's scale mode and records the matching scale in the
 * image it returns.
 */
#include "Application/Panes/TpPaneItemImageRep.h"

#include "Application/Panes/PaneImagesPrivate.h"
#include "Components/Base/OS/ScopedResourceScale.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/PaintCore/Memory/ScaledImage.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"
#include "Components/UI/ktUIImage.h"

namespace {

ktString::CString imageRepName(int id) {
    ktString::CString name;
    (void)name.format("TpPaneItemImageRep.%d", id);
    return name;
}

} // namespace

kt::RefPtr<ktUI::Image> loadPaneImage(const ktString::IString& name) {
    ktResourceManager* resources = ktResourceManager::instance();
    ilImageRef picture;
    if (resources->imageScaleMode() == 1) {
        const ktString::IString doubledName = doubleResolutionName(name);
        // Equal names mean there is no separate doubled picture to ask for; loading it here would
        // label an ordinary picture as scale 2.
        if (doubledName != name)
            picture = resources->loadImage(doubledName);
        if (picture)
            return kt::RefPtr<ktUI::Image>(new ktUI::Image(picture.get(), 2.0f));
        // No doubled picture: the ordinary one at twice its size keeps the
        // item's place and size in the layout.
        picture = resources->loadImage(name);
        if (picture) {
            ilDKMemoryImg* enlarged = makeScaledImage(picture.get(), 2.0f, 2.0f);
            // held must take its own reference before the one from makeScaledImage is dropped
            // below, or the enlarged picture would be freed too early.
            ilImageRef held(enlarged);
            if (enlarged)
                enlarged->unref();
            if (held)
                return kt::RefPtr<ktUI::Image>(new ktUI::Image(held.get(), 2.0f));
        }
    } else {
        picture = resources->loadImage(name);
    }
    // Doubled mode also ends here when nothing was loaded or the enlarging failed. The result is
    // an image object even when picture is null, so callers cannot detect a failed load by a null
    // result.
    return kt::RefPtr<ktUI::Image>(new ktUI::Image(picture.get(), 1.0f));
}

TpPaneItemImageRep::TpPaneItemImageRep(int id, const ktString::IString& normal,
                                       const ktString::IString& over,
                                       const ktString::IString& pressed,
                                       const ktString::IString& disabled)
    : ktUI::WindowLayoutItemRep(imageRepName(id)), id_(id) {
    setStateImageNames(normal, over, pressed, disabled);
}

TpPaneItemImageRep::~TpPaneItemImageRep() = default;

void TpPaneItemImageRep::reset() {
    ktUI::WindowLayoutItemRep::reset();
    for (bool& pending : reloadPending_)
        pending = true;
}

void TpPaneItemImageRep::update(ktUI::WindowLayoutItem*) {
    if (!isDirty())
        return;
    setImage(imageForState(state()));
    clearDirty();
}

void TpPaneItemImageRep::setStateImageNames(const ktString::IString& normal,
                                            const ktString::IString& over,
                                            const ktString::IString& pressed,
                                            const ktString::IString& disabled) {
    // The order here fixes the state numbers: 0 normal, 1 over, 2 pressed, 3 disabled.
    const ktString::IString* names[4] = {&normal, &over, &pressed, &disabled};
    bool changed = false;
    for (int i = 0; i < 4; ++i) {
        if (*names[i] != imageNames_[i]) {
            imageNames_[i] = *names[i];
            reloadPending_[i] = true;
            changed = true;
        }
    }
    if (changed)
        markDirty();
}

ktUI::Image* TpPaneItemImageRep::imageForState(int state) {
    if (state < 0 || state > 3)
        return nullptr;
    // The flag is cleared whatever the load gave, so a picture that could not be read is not tried
    // again on each update, only after a reset or a new name.
    if (reloadPending_[state]) {
        images_[state] = loadPaneImage(imageNames_[state]);
        reloadPending_[state] = false;
    }
    return images_[state].get();
}
