#pragma once

#include "Application/Actions/ktAction.h"

/// Copies the selected pixels of the current layer to the clipboard and clears them (undo group
/// "Clear"). Registered as "Cut", no parameters. True (the selection tool reports an empty
/// selection itself). Threads: UI thread.
class TpCutAction : public ktAction {
public:
    TpCutAction();
    ~TpCutAction() override;

    bool perform() override;
    const char* getName() const override { return "Cut"; }
};
