/*
 * Keeps a representation's look together with its dirty flag. Changes of state or hidden flag and
 * reset go through the virtual markDirty, while colour and image are swapped silently, so whoever
 * replaces only those has to mark the representation dirty as well. The base update just clears
 * the flag.
 */
#include "Components/UI/ktUIWindowLayoutItemRep.h"

#include "Components/UI/ktUIColor.h"
#include "Components/UI/ktUIImage.h"

namespace ktUI {

WindowLayoutItemRep::WindowLayoutItemRep(const ktString::CString& name) : name_(name) {}

WindowLayoutItemRep::~WindowLayoutItemRep() = default;

void WindowLayoutItemRep::setState(int state) {
    if (state == state_)
        return;
    state_ = state;
    markDirty();
}

void WindowLayoutItemRep::setDisabled(bool disabled) {
    // Goes through the virtual setState, so enabling also replaces Over or Pressed:
    // setDisabled(false) in state 2 ends in state 0.
    setState(disabled ? Disabled : Normal);
}

bool WindowLayoutItemRep::isNative() const {
    return false;
}

bool WindowLayoutItemRep::isGeneric() const {
    return false;
}

void WindowLayoutItemRep::reset() {
    image_.reset();
    color_.reset();
    markDirty();
}

void WindowLayoutItemRep::update(WindowLayoutItem*) {
    dirty_ = false;
}

bool WindowLayoutItemRep::hasHitShape() const {
    return false;
}

bool WindowLayoutItemRep::hitTest(WindowLayoutItem*, int, int) {
    return false;
}

void WindowLayoutItemRep::markDirty() {
    dirty_ = true;
}

void WindowLayoutItemRep::setColor(Color* color) {
    color_ = color;
}

void WindowLayoutItemRep::setImage(Image* image) {
    image_ = image;
}

void WindowLayoutItemRep::setHidden(bool hidden) {
    if (hidden == hidden_)
        return;
    hidden_ = hidden;
    markDirty();
}

} // namespace ktUI
