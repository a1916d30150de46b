#include "Components/Base/Utility/ktUtilKeptThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>
#include <vector>

namespace ktUtil {

namespace {

struct KeptThreadPoolPass {
    ThreadPool::Part part;
    void* data;
    int32_t parts;
    std::atomic<int32_t> next{0};
};

void keptThreadPoolRunParts(KeptThreadPoolPass& pass, int32_t threadIndex) {
    for (int32_t i = pass.next.fetch_add(1); i < pass.parts; i = pass.next.fetch_add(1))
        pass.part(pass.data, i, threadIndex);
}

} // namespace

class KeptThreadPoolState {
public:
    explicit KeptThreadPoolState(int32_t maxHelpers) : maxHelpers_(maxHelpers) {}

    int32_t run(int32_t helpers, int32_t parts, ThreadPool::Part part, void* data) {
        if (parts <= 0)
            return 0;
        // A pool of one thread (a process held to one processor) runs the
        // parts as the built-in pool does: in order, on the caller, with no
        // lock or ticket in the way.
        if (maxHelpers_ == 0) {
            for (int32_t i = 0; i < parts; ++i)
                part(data, i, 0);
            return 0;
        }
        std::unique_lock<std::mutex> passLock(passMutex_, std::try_to_lock);
        if (!passLock.owns_lock())
            helpers = 0;
        helpers = std::min({helpers, maxHelpers_, parts - 1});
        if (helpers > 0)
            helpers = std::min(helpers, ensureThreads(helpers));
        KeptThreadPoolPass pass{part, data, parts};
        if (helpers > 0) {
            std::lock_guard<std::mutex> lock(mutex_);
            pass_ = &pass;
            tickets_ = helpers;
            nextIndex_ = 1;
        }
        if (helpers > 0)
            wake_.notify_all();
        keptThreadPoolRunParts(pass, 0);
        if (helpers > 0) {
            std::unique_lock<std::mutex> lock(mutex_);
            // Tickets nobody took yet are taken back: the parts have run.
            tickets_ = 0;
            done_.wait(lock, [this] { return active_ == 0; });
            pass_ = nullptr;
        }
        return helpers;
    }

    // Ends the helpers and joins them, once the pass that may be running
    // has ended.
    ~KeptThreadPoolState() {
        std::lock_guard<std::mutex> passLock(passMutex_);
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            t.join();
    }

private:
    // The helpers there are, started up to wanted (fewer when a start fails).
    int32_t ensureThreads(int32_t wanted) {
        if (stopping_)
            return 0;
        while (int32_t(threads_.size()) < wanted) {
            try {
                threads_.emplace_back(threadBody, this);
            } catch (const std::system_error&) {
                break;
            }
        }
        return int32_t(threads_.size());
    }

    static void threadBody(KeptThreadPoolState* state) {
        std::unique_lock<std::mutex> lock(state->mutex_);
        for (;;) {
            state->wake_.wait(lock, [state] { return state->tickets_ > 0 || state->stopping_; });
            if (state->stopping_ && state->tickets_ == 0)
                return;
            --state->tickets_;
            ++state->active_;
            const int32_t index = state->nextIndex_++;
            KeptThreadPoolPass* pass = state->pass_;
            lock.unlock();
            keptThreadPoolRunParts(*pass, index);
            lock.lock();
            if (--state->active_ == 0)
                state->done_.notify_all();
        }
    }

    const int32_t maxHelpers_;
    std::mutex passMutex_;
    std::mutex mutex_;
    std::condition_variable wake_, done_;
    KeptThreadPoolPass* pass_ = nullptr;
    int32_t tickets_ = 0;
    int32_t active_ = 0;
    int32_t nextIndex_ = 1;
    bool stopping_ = false;            // set under both locks
    std::vector<std::thread> threads_; // under passMutex_
};

KeptThreadPool::KeptThreadPool(int32_t processors)
    : ThreadPool(std::max(processors, 1)), state_(new KeptThreadPoolState(threadCount() - 1)) {}

KeptThreadPool::~KeptThreadPool() {
    // The workers end while the helpers their work may start passes on are
    // still there.
    endWorkers();
    delete state_;
}

int32_t KeptThreadPool::run(int32_t helpers, int32_t parts, Part part, void* data) {
    return state_->run(helpers, parts, part, data);
}

} // namespace ktUtil
