#pragma once

#include "Application/Actions/ktAction.h"

/// Undoes one step of the current document's undo history; registered as
/// "Undo", no parameters. Recorded like any action, so a played-back
/// recording repeats the user's undo steps. Always answers true (also when
/// there is no document or nothing to undo).
class TpUndoAction : public ktAction {
public:
    TpUndoAction() = default;
    ~TpUndoAction() override;
    bool perform() override;
    const char* getName() const override { return "Undo"; }
};
