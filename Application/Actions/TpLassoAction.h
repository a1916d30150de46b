#pragma once

#include "Application/Actions/TpSelectActionBase.h"

/// The pen work and commands of the lasso selection tool (tool 8); registered as "Lasso", no
/// parameters. Threads: UI thread.
class TpLassoAction : public TpSelectActionBase {
public:
    explicit TpLassoAction(bool addToPending = true);
    ~TpLassoAction() override;

    const char* getName() const override { return "Lasso"; }
    ktPersistentAction* newInstance() override;
};
