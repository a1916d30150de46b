#include "Components/Base/Utility/ktUtilKeptThreadPool.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstdlib>
#include <mutex>
#include <system_error>
#include <thread>
#include <unistd.h>
#include <vector>

namespace ktUtil {

namespace {

struct KeptThreadPoolPass {
    KeptThreadPool::Part part;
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

    int32_t run(int32_t helpers, int32_t parts, KeptThreadPool::Part part, void* data) {
        if (parts <= 0)
            return 0;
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

    // Ends the helpers and joins them; later passes run on their callers.
    // At exit: helpers left waiting while the process ends were stopped in
    // the middle of a wait by the leak checker's scan of every thread. A pass
    // still running then (on another thread, its parts maybe endless) keeps
    // its helpers: the process must end without waiting for them, so they
    // are left as they are.
    void stop() {
        std::unique_lock<std::mutex> passLock(passMutex_, std::try_to_lock);
        if (!passLock.owns_lock())
            return;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& t : threads_)
            if (t.joinable())
                t.join();
        threads_.clear();
    }

private:
    // The helpers there are, started up to wanted (fewer when a start fails).
    int32_t ensureThreads(int32_t wanted) {
        if (stopping_)
            return 0;
        if (threads_.empty() && wanted > 0)
            stopAtExit(this);
        while (int32_t(threads_.size()) < wanted) {
            try {
                threads_.emplace_back(threadBody, this);
            } catch (const std::system_error&) {
                break;
            }
        }
        return int32_t(threads_.size());
    }

    // The pools whose helpers are joined at exit (at most the two of the
    // process), registered when each starts its first helper.
    static void stopAtExit(KeptThreadPoolState* state) {
        static std::mutex mutex;
        static std::vector<KeptThreadPoolState*>* states = nullptr;
        static pid_t owner = 0;
        std::lock_guard<std::mutex> lock(mutex);
        if (!states) {
            states = new std::vector<KeptThreadPoolState*>;
            owner = getpid();
            std::atexit([] {
                // A child forked from the process (a death test) has none of
                // its helper threads to join.
                if (getpid() != owner)
                    return;
                std::vector<KeptThreadPoolState*> all;
                {
                    std::lock_guard<std::mutex> guard(mutex);
                    all = *states;
                }
                for (KeptThreadPoolState* s : all)
                    s->stop();
            });
        }
        states->push_back(state);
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
    : ThreadPool(processors), state_(new KeptThreadPoolState(processors - 1)) {}

KeptThreadPool& KeptThreadPool::shared() {
    static auto* pool = new KeptThreadPool(
        int32_t(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u, 256u)));
    return *pool;
}

KeptThreadPool& KeptThreadPool::background() {
    static auto* pool = new KeptThreadPool(
        int32_t(std::clamp<unsigned>(std::thread::hardware_concurrency(), 1u, 256u)));
    return *pool;
}

int32_t KeptThreadPool::run(int32_t helpers, int32_t parts, Part part, void* data) {
    return state_->run(helpers, parts, part, data);
}

int KeptThreadPool::runParts(PartsJob& job) {
    return runParts(job, threadCount() - 1);
}

int KeptThreadPool::runParts(PartsJob& job, int32_t helpers) {
    // The thread count the job prepares for must bound every index a part
    // may see, so it is fixed before the pass; the pass may find fewer.
    const int32_t threads =
        std::clamp(std::min(helpers, job.partCount - 1), 0, threadCount() - 1) + 1;
    job.prepare(threads);
    struct Call {
        PartsJob* job;
        int32_t threads;
    } call{&job, threads};
    run(
        threads - 1, job.partCount,
        [](void* data, int32_t part, int32_t threadIndex) {
            auto* c = static_cast<Call*>(data);
            c->job->run(part, threadIndex, c->threads);
        },
        &call);
    return job.complete();
}

int KeptThreadPool::runJob(Job& job) {
    const int32_t threads = threadCount();
    job.prepare(threads);
    struct Call {
        Job* job;
        int32_t threads;
    } call{&job, threads};
    // One part per thread index; a busy pool runs them all on the caller.
    run(
        threads - 1, threads,
        [](void* data, int32_t part, int32_t) {
            auto* c = static_cast<Call*>(data);
            c->job->run(part, c->threads);
        },
        &call);
    return job.complete();
}

} // namespace ktUtil
