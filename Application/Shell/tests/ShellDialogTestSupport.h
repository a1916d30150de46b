#pragma once

// The fixture of the shell services' dialog tests.

#include "Application/Shell/TpShellHooks.h"
#include "Application/Shell/tests/ShellTestSupport.h"

namespace ShellTestSupport {

/// A test whose dialogs open over a main window controller (without a main
/// window: the dialogs have no owner).
class ShellDialogTest : public ShellTest {
protected:
    void SetUp() override {
        ShellTest::SetUp();
        saved_ = shellHooks();
        shellHooks().hasWindowController = [] { return true; };
        shellHooks().mainWindow = [] { return HWND(nullptr); };
    }
    void TearDown() override {
        shellHooks() = saved_;
        ShellTest::TearDown();
    }

private:
    TpShellHooks saved_;
};

} // namespace ShellTestSupport
