/*
 * Holds change notifications between threads under one lock: push appends in arrival order and
 * take hands over the whole batch.
 */
#include "Application/Online/TpGalleryNotificationQueue.h"

#include <utility>

void TpGalleryNotificationQueue::push(const ktString::IString& path, int kind) {
    std::lock_guard<std::mutex> hold(lock_);
    pending_.push_back(Notification{path, kind});
}

std::vector<TpGalleryNotificationQueue::Notification> TpGalleryNotificationQueue::take() {
    std::vector<Notification> taken;
    std::lock_guard<std::mutex> hold(lock_);
    // Swapping keeps the lock short and empties pending_ in the same step.
    taken.swap(pending_);
    return taken;
}

void TpGalleryNotificationQueue::clear() {
    std::lock_guard<std::mutex> hold(lock_);
    pending_.clear();
}

int TpGalleryNotificationQueue::size() {
    std::lock_guard<std::mutex> hold(lock_);
    return static_cast<int>(pending_.size());
}
