/*
 * Shows a button by using its state directly as an index into four shared pictures, which are
 * either handed over or loaded from the resources by name. The second constructor alone fills the
 * name list, so a button built from pictures answers every imageName call with an empty string.
 */
#include "Application/Overlays/Lagoon/TpMMLagoonOverlay.h"

#include "Components/Base/OS/ktResourceManager.h"

TpMMLagoonOverlay::TpMMLagoonOverlay(int32_t x, int32_t y, ilImage* normal, ilImage* disabled,
                                     ilImage* rolledOver, ilImage* pressed)
    : TpLagoonOverlay(x, y), pictures_{normal, disabled, rolledOver, pressed} {}

TpMMLagoonOverlay::TpMMLagoonOverlay(int32_t x, int32_t y, const ktString::IString& normalName,
                                     const ktString::IString& disabledName,
                                     const ktString::IString& rolledOverName,
                                     const ktString::IString& pressedName)
    : TpLagoonOverlay(x, y), names_{normalName, disabledName, rolledOverName, pressedName} {
    ktResourceManager* resources = ktResourceManager::instance();
    for (size_t i = 0; i < pictures_.size(); ++i)
        if (!names_[i].isEmpty())
            pictures_[i] = resources->loadImage(names_[i]);
}

ilImageRef TpMMLagoonOverlay::image() {
    // The hidden state, 4, lies just past kPressed, so it returns null here before the four-entry
    // array is indexed.
    if (state_ < 0 || state_ > kPressed)
        return ilImageRef();
    return pictures_[static_cast<size_t>(state_)];
}

ktString::IString TpMMLagoonOverlay::imageName(int32_t index) const {
    if (index < 0 || static_cast<size_t>(index) >= names_.size())
        return ktString::IString();
    return names_[static_cast<size_t>(index)];
}
