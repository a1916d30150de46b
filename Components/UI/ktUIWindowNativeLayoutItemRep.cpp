/*
 * Differs from the base representation only in answering true to isNative; state, image and dirty
 * handling are inherited.
 */
#include "Components/UI/ktUIWindowNativeLayoutItemRep.h"

namespace ktUI {

WindowNativeLayoutItemRep::WindowNativeLayoutItemRep(const ktString::CString& name)
    : WindowLayoutItemRep(name) {}

WindowNativeLayoutItemRep::~WindowNativeLayoutItemRep() = default;

bool WindowNativeLayoutItemRep::isNative() const {
    return true;
}

} // namespace ktUI
