/*
 * Drives ktThread::Thread through its life: give it a function or listeners, start() it, then
 * wait() for it once. Results are ktUtil::Error values, with code 0 for success, 1 when the system
 * call fails and 2 when the object counts as stopped. start() takes the body out of the object, so
 * runSignal() is null afterwards and listeners have to be connected before. Bodies report back
 * through plain fields read after wait(), or through atomics where the test cannot wait.
 */
#include "Components/Base/Utility/ktThreadThread.h"

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/tests/ThreadTestSupport.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Filled in by countCall on the new thread. The two plain fields may be read once wait() has
// succeeded, because the thread has ended by then.
struct Body {
    std::atomic<int> calls{0};
    std::thread::id ranOn;
    void* seen = nullptr;
};

void countCall(void* data) {
    Body* body = static_cast<Body*>(data);
    body->ranOn = std::this_thread::get_id();
    body->seen = data;
    ++body->calls;
}

/// Receiver of a body signal: records the order of its two listeners.
class ThreadRecorder {
public:
    void first() { order.push_back(1); }
    void second() { order.push_back(2); }
    std::vector<int> order;
    ktRTB::Signal tracking;
};

std::string messageOf(const ktUtil::Error& error) {
    return error.messageAsChar();
}

} // namespace

TEST(ktThreadThread, RunsItsFunctionOnANewThreadAndWaitsOnce) {
    Body body;
    ktThread::Thread thread(countCall, nullptr);
    // Replaces the null given to the constructor; countCall would otherwise write through a null
    // pointer.
    thread.setUserData(&body);
    ktUtil::Error started = thread.start();
    EXPECT_EQ(started.code(), 0);
    ktUtil::Error waited = thread.wait();
    EXPECT_EQ(waited.code(), 0);
    EXPECT_EQ(body.calls, 1);
    EXPECT_EQ(body.seen, &body);
    EXPECT_NE(body.ranOn, std::this_thread::get_id());

    ktUtil::Error again = thread.wait();
    EXPECT_EQ(again.code(), 2);
    EXPECT_EQ(messageOf(again), "cannot wait for a stopped thread");
    // Started once: a second start has nothing to run.
    EXPECT_EQ(thread.start().code(), 0);
    EXPECT_EQ(thread.wait().code(), 2);
    EXPECT_EQ(body.calls, 1);
}

TEST(ktThreadThread, WaitWithoutStartIsAnError) {
    ktThread::Thread thread;
    ktUtil::Error waited = thread.wait();
    EXPECT_EQ(waited.code(), 2);
    EXPECT_EQ(messageOf(waited), "cannot wait for a stopped thread");
}

TEST(ktThreadThread, BodySignalRunsItsListenersInSignalOrder) {
    ThreadRecorder recorder;
    {
        // The enclosing block destroys the thread object before the recorder is checked.
        ktThread::Thread thread;
        ASSERT_NE(thread.runSignal(), nullptr);
        ktRTB::connect(*thread.runSignal(), ktRTB::makeFunction(&recorder, &ThreadRecorder::first),
                       recorder.tracking);
        ktRTB::connect(*thread.runSignal(), ktRTB::makeFunction(&recorder, &ThreadRecorder::second),
                       recorder.tracking);
        EXPECT_EQ(thread.start().code(), 0);
        EXPECT_EQ(thread.runSignal(), nullptr) << "the body moved to the running thread";
        EXPECT_EQ(thread.wait().code(), 0);
    }
    // Newest connection first; once the body is freed the twins are gone.
    EXPECT_EQ(recorder.order, (std::vector<int>{2, 1}));
    EXPECT_FALSE(recorder.tracking.isConnected());
}

TEST(ktThreadThread, EmptyBodyStartsAndEnds) {
    ktThread::Thread thread;
    EXPECT_EQ(thread.start().code(), 0);
    EXPECT_EQ(thread.wait().code(), 0);
}

TEST(ktThreadThread, FailedStartReportsTheSystemTextAndFreesTheBody) {
    ThreadRecorder recorder;
    ktThread::Thread thread;
    ktRTB::connect(*thread.runSignal(), ktRTB::makeFunction(&recorder, &ThreadRecorder::first),
                   recorder.tracking);
    ktUtil::Error started;
    {
        // Thread creation fails while this object lives; the block ends that before the later
        // checks.
        ThreadCreationFails failing;
        started = thread.start();
    }
    EXPECT_EQ(started.code(), 1);
    EXPECT_EQ(messageOf(started), std::string("_beginthread() failed: ") + std::strerror(EAGAIN));
    EXPECT_EQ(thread.runSignal(), nullptr);
    EXPECT_FALSE(recorder.tracking.isConnected()) << "the body and its listeners are freed";
    EXPECT_EQ(thread.wait().code(), 2) << "the object counts as never started";
    EXPECT_TRUE(recorder.order.empty());
}

TEST(ktThreadThread, DestroyingARunningThreadLetsItRunOn) {
    std::atomic<bool> release{false};
    std::atomic<bool> finished{false};
    // The body is a lambda without captures, so that it converts to a plain function pointer; the
    // flags reach it through the void pointer.
    struct Shared {
        std::atomic<bool>* release;
        std::atomic<bool>* finished;
    } shared{&release, &finished};
    {
        ktThread::Thread thread(
            [](void* data) {
                Shared* s = static_cast<Shared*>(data);
                while (!*s->release)
                    std::this_thread::sleep_for(std::chrono::milliseconds(1));
                *s->finished = true;
            },
            &shared);
        // The body is still looping on release when the block ends, so the destructor meets a
        // running thread.
        ASSERT_EQ(thread.start().code(), 0);
    }
    release = true;
    // The flags and shared live on this stack, so the test has to see finished before it returns.
    EXPECT_TRUE(eventually([&] { return finished.load(); }));
}

TEST(ktThreadThread, FailedWaitReportsTheSystemText) {
#ifdef KT_TSAN_BUILD
    // The thread sanitizer forgets a thread whose join failed and then trips
    // over its detach; the other builds cover this path.
    GTEST_SKIP();
#endif
    // A thread that waits for itself: the system refuses the wait.
    struct Self {
        ktThread::Thread* thread = nullptr;
        ktUtil::Error result;
        // Holds the body back until start() has returned, so its wait() does not overlap with
        // start() on the main thread.
        std::atomic<bool> go{false};
        std::atomic<bool> done{false};
    } self;
    ktThread::Thread thread(
        [](void* data) {
            Self* s = static_cast<Self*>(data);
            while (!s->go)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            s->result = s->thread->wait();
            s->done = true;
        },
        &self);
    self.thread = &thread;
    ASSERT_EQ(thread.start().code(), 0);
    self.go = true;
    // done is set after result, so once it reads true, result can be read here. Waiting for the
    // thread is no option, as wait() is what fails.
    ASSERT_TRUE(eventually([&] { return self.done.load(); }));
    EXPECT_EQ(self.result.code(), 1);
    // EDEADLK is the POSIX error for a thread that joins itself. Unlike the text of a failed
    // start, this one ends in a newline.
    EXPECT_EQ(messageOf(self.result),
              std::string("WaitForSingleObject() failed: ") + std::strerror(EDEADLK) + "\n");
    EXPECT_EQ(thread.wait().code(), 2) << "the thread counts as stopped";
}
