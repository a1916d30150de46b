#pragma once

#include "Application/Actions/ktAction.h"

/// Copies the selection to the clipboard: the current layer's pixels
/// (copyShallow) or what the canvas shows, all visible layers merged.
/// Registered as "Copy"; parameter "copyShallow" (bool, true). True (the
/// selection tool reports an empty selection or a failed copy itself).
/// Threads: UI thread.
class TpCopyAction : public ktAction {
public:
    TpCopyAction();
    explicit TpCopyAction(bool copyShallow);
    ~TpCopyAction() override;

    bool perform() override;
    const char* getName() const override { return "Copy"; }
    ktDictionary* getParameters() override;
    void setParameters(ktDictionary* parameters) override;

    bool copyShallow = true;
};
