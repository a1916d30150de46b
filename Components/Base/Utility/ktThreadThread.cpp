#include "Components/Base/Utility/ktThreadThread.h"

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/Base/Utility/ktThreadPrivate.h"

#include <pthread.h>

namespace ktThread {

class ThreadImpl : public kt::ImplBase {
public:
    void (*function)(void*) = nullptr;
    void* userData = nullptr;
    /// Owned until the start hands it to the new thread.
    ktRTB::Signal* body = nullptr;
    bool started = false;
    /// A start has handed the body over; the object never starts again.
    bool consumed = false;
    pthread_t handle{};

    ~ThreadImpl() override { delete body; }
};

namespace {

// What the new thread needs; it owns the body signal and frees both when the
// body returns, so a detached thread needs nothing of its Thread object.
struct StartRecord {
    void (*function)(void*);
    void* userData;
    ktRTB::Signal* body;
};

void* threadEntry(void* argument) {
    StartRecord* record = static_cast<StartRecord*>(argument);
    if (record->function)
        record->function(record->userData);
    else if (record->body)
        record->body->emit();
    delete record->body;
    delete record;
    return nullptr;
}

} // namespace

Thread::Thread() : impl_(new ThreadImpl) {
    impl_->body = new ktRTB::Signal;
}

Thread::Thread(void (*function)(void*), void* userData) : impl_(new ThreadImpl) {
    impl_->function = function;
    impl_->userData = userData;
}

Thread::~Thread() {
    if (impl_->started)
        pthread_detach(impl_->handle);
    delete impl_;
}

ktRTB::Signal* Thread::runSignal() {
    return impl_->body;
}

void Thread::setUserData(void* userData) {
    impl_->userData = userData;
}

ktUtil::Error Thread::start() {
    ktUtil::Error result;
    if (impl_->consumed || (!impl_->function && !impl_->body))
        return result;
    StartRecord* record = new StartRecord{impl_->function, impl_->userData, impl_->body};
    impl_->body = nullptr;
    // Default attributes: the process's default stack size and priority.
    int code = pthread_create(&impl_->handle, nullptr, threadEntry, record);
    if (code == 0) {
        impl_->started = true;
        impl_->consumed = true;
    } else {
        char buffer[256];
        result =
            ktUtil::Error(1, "_beginthread() failed: %s", cErrorText(code, buffer, sizeof buffer));
        delete record->body;
        delete record;
    }
    return result;
}

ktUtil::Error Thread::wait() {
    if (!impl_->started)
        return ktUtil::Error(2, "cannot wait for a stopped thread");
    ktUtil::Error result;
    int code = pthread_join(impl_->handle, nullptr);
    if (code != 0) {
        ktString::IString text = systemErrorText(code);
        result = ktUtil::Error(1, "WaitForSingleObject() failed: %S\n", text.asWChar());
        pthread_detach(impl_->handle);
    }
    impl_->started = false;
    return result;
}

} // namespace ktThread
