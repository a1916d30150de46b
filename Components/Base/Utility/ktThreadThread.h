#pragma once

#include "Components/Base/Utility/ktUtilError.h"

namespace ktRTB {
class Signal;
}

namespace ktThread {

class ThreadImpl;

/// A thread of the process, for the thread pools' own use: the program runs
/// work on threads through ktUtil::ThreadPool (passes and workers), whose
/// pools join every thread they start. Its body is either a plain function
/// called with a user pointer, or (default constructor) a body signal whose
/// connected functors run on the new thread in the signal's order; classes
/// derived from Thread connect one of their member functions to runSignal()
/// in their constructor.
///
/// States: built -> running (start) -> stopped (wait). A thread is started
/// once: the start hands the body over to the new thread. Destroying the
/// object of a running thread detaches the thread, which runs on; its body
/// lives until it returns.
/// Threads: the object is used (start, wait, destroy) by the thread that
/// created it; only the body runs on the new thread.
class Thread {
public:
    /// A thread whose body is its signal.
    Thread();
    /// A thread that will call function(userData).
    Thread(void (*function)(void*), void* userData);
    virtual ~Thread();
    Thread(const Thread&) = delete;
    Thread& operator=(const Thread&) = delete;

    /// The body signal, for connecting before the start; null for a thread
    /// built from a function and after the start.
    ktRTB::Signal* runSignal();
    /// Replaces the user pointer before the start.
    void setUserData(void* userData);
    /// Creates the thread and runs the body on it at once. Code 0 on
    /// success; code 1 "_beginthread() failed: <system text>" when the
    /// thread cannot be created (the body is then freed and the object stays
    /// not started). A second start has no body and does nothing.
    ktUtil::Error start();
    /// Waits without limit for the thread to end. Code 2 "cannot wait for a
    /// stopped thread" when no thread is running (never started, or already
    /// waited for); code 1 "WaitForSingleObject() failed: <system text>\n"
    /// when the wait itself fails (the thread then counts as stopped too).
    ktUtil::Error wait();

private:
    ThreadImpl* impl_;
};

} // namespace ktThread
