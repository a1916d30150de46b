#include "Components/Base/Utility/ktThreadMutex.h"

#include <mutex>

namespace ktThread {

// Both kinds are recursive for their owner, as every caller expects; an
// uncontended lock and unlock stay in user space.
struct Mutex::Impl {
    bool useCriticalSection;
    std::recursive_mutex mutex;
};

Mutex::Mutex(bool useCriticalSection) : impl_(new Impl{useCriticalSection, {}}) {}

Mutex::~Mutex() { delete impl_; }

void Mutex::lock() { impl_->mutex.lock(); }

void Mutex::unlock() { impl_->mutex.unlock(); }

bool Mutex::usesCriticalSection() const { return impl_->useCriticalSection; }

} // namespace ktThread
