#pragma once

#include "Application/Actions/TpSelectActionBase.h"

/// The pen work and commands of the rectangle selection tool (tool 2); registered as "Select", no
/// parameters. Threads: UI thread.
class TpSelectAction : public TpSelectActionBase {
public:
    explicit TpSelectAction(bool addToPending = true);
    ~TpSelectAction() override;

    const char* getName() const override { return "Select"; }
    ktPersistentAction* newInstance() override;
};
