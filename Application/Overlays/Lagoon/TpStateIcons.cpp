/*
 * Keeps four pictures for one clickable icon and loads them by name when they are first asked for.
 * Setting names only marks the changed states; image() does the loading and clears the mark.
 * Changes of state, checked flag or position reach the owner through notifyOwner, while new names
 * or images do not, so the caller must see to a refresh after those.
 */
#include "Application/Overlays/Lagoon/TpStateIcons.h"

#include "Application/Shell/TpBrushPresetIconManager.h"

#include "Components/Base/OS/ScopedResourceScale.h"

TpStateIcons::TpStateIcons(int32_t id, int32_t x, int32_t y, const ktString::IString& name0,
                           const ktString::IString& name1, const ktString::IString& name2,
                           const ktString::IString& name3, float scale)
    : x_(x), y_(y), id_(id) {
    setImageNames(name0, name1, name2, name3, scale);
}

// Given images leave names and reload marks empty, so image() returns them without asking the icon
// manager.
TpStateIcons::TpStateIcons(int32_t id, int32_t x, int32_t y, ilImage* image0, ilImage* image1,
                           ilImage* image2, ilImage* image3, float scale)
    : images_{ilImageRef(image0), ilImageRef(image1), ilImageRef(image2), ilImageRef(image3)},
      x_(x), y_(y), id_(id), scale_(scale) {}

void TpStateIcons::setImageNames(const ktString::IString& name0, const ktString::IString& name1,
                                 const ktString::IString& name2, const ktString::IString& name3,
                                 float scale) {
    scale_ = scale;
    const ktString::IString* names[4] = {&name0, &name1, &name2, &name3};
    for (size_t i = 0; i < 4; ++i)
        if (!(names_[i] == *names[i])) {
            names_[i] = *names[i];
            reload_[i] = true;
        }
}

ilImage* TpStateIcons::image(int32_t state) {
    if (state < 0 || state > 3)
        return nullptr;
    const size_t i = static_cast<size_t>(state);
    if (reload_[i]) {
        // Picks the resource resolution for the load below and must stay alive until it is done.
        const ScopedResourceScale scope(scale_ > 1.0f);
        TpBrushPresetIconManager* icons = TpBrushPresetIconManager::instance();
        images_[i] = icons ? icons->loadIcon(names_[i]) : ilImageRef();
        // Cleared even when nothing was loaded, so a missing picture is not looked up again on
        // each call.
        reload_[i] = false;
    }
    return images_[i].get();
}

bool TpStateIcons::loadAll() {
    bool all = true;
    // Goes on after a failure so that the other states are loaded too.
    for (int32_t state = 0; state < 4; ++state)
        if (!image(state) && !names_[static_cast<size_t>(state)].isEmpty())
            all = false;
    return all;
}

void TpStateIcons::setImage(int32_t state, ilImage* image) {
    if (state < 0 || state > 3 || images_[static_cast<size_t>(state)].get() == image)
        return;
    images_[static_cast<size_t>(state)] = ilImageRef(image);
}

void TpStateIcons::setState(int32_t state) {
    state_ = state;
    notifyOwner();
}

// Replaces whatever state was set: unchecking goes to 0, not back to the earlier state.
void TpStateIcons::setChecked(bool on) {
    checked_ = on;
    setState(on ? 3 : 0);
}

void TpStateIcons::setPosition(int32_t x, int32_t y) {
    x_ = x;
    y_ = y;
    notifyOwner();
}

void TpStateIcons::notifyOwner() {
    if (owner_)
        owner_->refresh();
}
