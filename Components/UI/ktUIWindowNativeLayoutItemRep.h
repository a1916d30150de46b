#pragma once

#include "Components/UI/ktUIWindowLayoutItemRep.h"

namespace ktUI {

/// Marks an item whose pixels come from a native control rather than from
/// the toolkit's drawing.
class WindowNativeLayoutItemRep : public WindowLayoutItemRep {
public:
    explicit WindowNativeLayoutItemRep(const ktString::CString& name);
    ~WindowNativeLayoutItemRep() override;

    bool isNative() const override;

    int nativeValue = 0;
};

} // namespace ktUI
