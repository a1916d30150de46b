#pragma once

#include "Components/UI/ktUIWindow.h"

namespace ktUI {

/// A window whose native side already exists (or never will): opening it
/// only realizes whatever implementation the binding attached beforehand.
class FakeWindow : public Window {
public:
    FakeWindow();
    ~FakeWindow() override;

    /// realize.
    void open() override;
};

} // namespace ktUI
