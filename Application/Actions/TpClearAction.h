#pragma once

#include "Application/Actions/ktAction.h"

/// Clears the selected pixels of the current layer (undo group "Clear"). Registered as "Clear", no
/// parameters. True (the selection tool reports an empty selection itself). Threads: UI thread.
class TpClearAction : public ktAction {
public:
    TpClearAction();
    ~TpClearAction() override;

    bool perform() override;
    const char* getName() const override { return "Clear"; }
};
