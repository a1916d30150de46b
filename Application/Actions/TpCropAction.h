#pragma once

#include "Application/Actions/TpSelectActionBase.h"

/// The pen work and commands of the crop tool (tool 16); registered as "Crop", no parameters.
/// Threads: UI thread.
class TpCropAction : public TpSelectActionBase {
public:
    explicit TpCropAction(bool addToPending = true);
    ~TpCropAction() override;

    const char* getName() const override { return "Crop"; }
    ktPersistentAction* newInstance() override;
};
