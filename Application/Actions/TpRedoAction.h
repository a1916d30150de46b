#pragma once

#include "Application/Actions/ktAction.h"

/// Redoes one step of the current document's undo history; registered as
/// "Redo", no parameters. Always answers true.
class TpRedoAction : public ktAction {
public:
    TpRedoAction() = default;
    ~TpRedoAction() override;
    bool perform() override;
    const char* getName() const override { return "Redo"; }
};
