#pragma once

#include "Application/Shell/TpGalleryItemInfo.h"

/// What a cloud service reports about one stored work while it is watched.
/// Threads: a value; made on the service's own thread.
struct TpGalleryItemEvent {
    enum Kind { Added = 0, Changed = 1, Deleted = 2 };

    /// The work's key: its full path in the service's folder.
    ktString::IString path;
    TpGalleryItemInfo info;
    int32_t kind = Added;
    /// The context given when watching started (the provider).
    void* provider = nullptr;
};
