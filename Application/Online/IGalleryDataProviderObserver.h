#pragma once

#include "Components/Base/Utility/ktString.h"

/// Told by a gallery data provider when one of its works was added (kind
/// 0), got its thumbnail or changed (1) or was removed (2).
/// Threads: called on the provider's worker or its service's thread.
class IGalleryDataProviderObserver {
public:
    virtual void onItemChanged(const ktString::IString& path, int kind) = 0;

protected:
    ~IGalleryDataProviderObserver() = default;
};
