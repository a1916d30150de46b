#pragma once

#include "Components/Base/Utility/ktString.h"

#include <mutex>
#include <vector>

/// The provider notifications the gallery window has not applied yet:
/// filled on any thread, emptied on the UI thread. A refresh takes the
/// queue out first, so that what arrives while it runs waits for the next
/// one instead of being dropped with it.
/// Threads: any.
class TpGalleryNotificationQueue {
public:
    struct Notification {
        ktString::IString path;
        int kind;
    };

    void push(const ktString::IString& path, int kind);
    /// Everything queued, in order; the queue is left empty.
    std::vector<Notification> take();
    void clear();
    int size();

private:
    std::mutex lock_;
    std::vector<Notification> pending_;
};
