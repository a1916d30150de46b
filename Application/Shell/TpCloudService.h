#pragma once

#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

/// One cloud storage service that keeps sketches in sync: what the
/// document window, the gallery and the preferences ask of it. The base
/// answers harmlessly (no name, not active, not the default location, no
/// folder); a service overrides what it offers.
///
/// Ownership: the cloud services manager owns its services.
/// Threads: UI thread.
class TpCloudService : public ktPreferenceResetEventHandler {
public:
    virtual ~TpCloudService();

    /// The name shown to the user.
    virtual ktString::IString displayName() const = 0;
    /// Whether the service is set up and running on this computer.
    virtual bool isActive() const { return false; }
    /// Whether documents open from and save to the service by default.
    virtual bool isDefaultFileLocation() const { return false; }
    /// The local folder the service keeps in sync; empty when none.
    virtual ktString::IString localFolder() const { return ktString::IString(); }

protected:
    TpCloudService() = default;
};
