#pragma once

#include <chrono>
#include <functional>
#include <pthread.h>
#include <thread>

/// Polls a predicate until it holds or a generous limit passes; for waiting
/// on other threads without depending on how fast they are.
inline bool eventually(const std::function<bool()>& predicate,
                       std::chrono::seconds limit = std::chrono::seconds(60)) {
    auto deadline = std::chrono::steady_clock::now() + limit;
    while (!predicate()) {
        if (std::chrono::steady_clock::now() > deadline)
            return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
}

/// Makes every thread created with default attributes ask for a stack far
/// larger than the address space while it lives, so that creating a thread
/// fails the way it does when the system is out of resources.
class ThreadCreationFails {
public:
    ThreadCreationFails() {
        pthread_attr_t current;
        pthread_getattr_default_np(&current);
        pthread_attr_getstacksize(&current, &oldStack_);
        pthread_attr_destroy(&current);
        setStack(std::size_t(1) << 50);
    }
    ~ThreadCreationFails() { setStack(oldStack_); }
    ThreadCreationFails(const ThreadCreationFails&) = delete;
    ThreadCreationFails& operator=(const ThreadCreationFails&) = delete;

private:
    static void setStack(std::size_t size) {
        pthread_attr_t attr;
        pthread_attr_init(&attr);
        pthread_attr_setstacksize(&attr, size);
        pthread_setattr_default_np(&attr);
        pthread_attr_destroy(&attr);
    }
    std::size_t oldStack_ = 0;
};
