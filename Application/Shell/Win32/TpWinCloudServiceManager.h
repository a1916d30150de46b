#pragma once

#include "Application/Shell/TpCloudServiceManager.h"

/// The cloud services of this platform: none. `services` gives an empty
/// list and `cloudService` null on every call, so every cloud feature stays
/// unavailable.
///
/// The one instance is a static object made on first use. Threads: UI
/// thread.
class TpWinCloudServiceManager : public TpCloudServiceManager {
public:
    static TpCloudServiceManager* instance();

    void services(ktDynArrayOf<TpCloudService*>& list) override;
    TpCloudService* cloudService() override;

private:
    TpWinCloudServiceManager() = default;
};
