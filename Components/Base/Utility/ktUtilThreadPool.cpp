#include "Components/Base/Utility/ktUtilThreadPool.h"

#include "Components/Base/Utility/ktThreadThread.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <vector>

#include <unistd.h>

namespace ktUtil {

// The threads a pool keeps for its workers, one each.
class ThreadPoolWorkers {
public:
    ThreadPoolWorkers() : owner_(getpid()) {}

    ~ThreadPoolWorkers() {
        // A child forked from the process (a death test) has none of the
        // threads its records name: they are left unwaited.
        if (getpid() != owner_)
            return;
        endAll();
    }

    ktUtil::Error start(ThreadPool* pool, ThreadPool::Worker& worker) {
        std::lock_guard<std::mutex> lock(mutex_);
        if (worker.pool_.load())
            return {};
        auto* thread = new ktThread::Thread(
            [](void* data) { static_cast<ThreadPool::Worker*>(data)->run(); }, &worker);
        ktUtil::Error result = thread->start();
        if (result.isError()) {
            delete thread;
            return result;
        }
        worker.pool_.store(pool);
        running_.push_back({&worker, thread, false});
        return result;
    }

    // Asks the worker to stop (unless told not to), waits for its run to
    // return and joins its thread. A second thread ending the same worker
    // meanwhile waits for the first to be done, so neither returns while
    // run may still be running.
    void end(ThreadPool::Worker& worker, bool ask) {
        ktThread::Thread* thread = nullptr;
        {
            std::unique_lock<std::mutex> lock(mutex_);
            auto it = find(worker);
            if (it == running_.end())
                return;
            if (it->ending) {
                ended_.wait(lock, [&] { return find(worker) == running_.end(); });
                return;
            }
            it->ending = true;
            thread = it->thread;
        }
        if (ask)
            worker.stop();
        (void)thread->wait();
        delete thread;
        std::lock_guard<std::mutex> lock(mutex_);
        running_.erase(find(worker));
        worker.pool_.store(nullptr);
        ended_.notify_all();
    }

    void endAll() {
        for (;;) {
            ThreadPool::Worker* worker = nullptr;
            {
                std::lock_guard<std::mutex> lock(mutex_);
                if (running_.empty())
                    return;
                worker = running_.back().worker;
            }
            end(*worker, true);
        }
    }

private:
    struct Running {
        ThreadPool::Worker* worker;
        ktThread::Thread* thread;
        bool ending; // a thread is ending it
    };

    std::vector<Running>::iterator find(const ThreadPool::Worker& worker) {
        return std::find_if(running_.begin(), running_.end(),
                            [&](const Running& r) { return r.worker == &worker; });
    }

    const pid_t owner_;
    std::mutex mutex_;
    std::condition_variable ended_;
    std::vector<Running> running_;
};

ThreadPool::Worker::~Worker() = default;

void ThreadPool::Worker::end() {
    if (ThreadPool* pool = pool_.load())
        pool->workers_->end(*this, true);
}

void ThreadPool::Worker::wait() {
    if (ThreadPool* pool = pool_.load())
        pool->workers_->end(*this, false);
}

ThreadPool::ThreadPool(int32_t threadCount)
    : threadCount_(threadCount), workers_(new ThreadPoolWorkers) {}

ktUtil::Error ThreadPool::startWorker(Worker& worker) {
    return workers_->start(this, worker);
}

void ThreadPool::endWorkers() {
    workers_->endAll();
}

ThreadPool::Job::~Job() = default;
void ThreadPool::Job::prepare(int) {}
int ThreadPool::Job::complete() {
    return 0;
}

ThreadPool::PartsJob::~PartsJob() = default;
void ThreadPool::PartsJob::prepare(int) {}
int ThreadPool::PartsJob::complete() {
    return 0;
}

ThreadPool::~ThreadPool() {
    delete workers_;
}

namespace {

class SimpleThreadPool : public ThreadPool {
public:
    SimpleThreadPool() : ThreadPool(1) {}

    int32_t run(int32_t, int32_t parts, Part part, void* data) override {
        for (int32_t i = 0; i < parts; ++i)
            part(data, i, 0);
        return 0;
    }
};

ThreadPool* gInstalled = nullptr;
ThreadPool* gInstalledBackground = nullptr;

} // namespace

ThreadPool& ThreadPool::builtIn() {
    static SimpleThreadPool pool;
    return pool;
}

ThreadPool& ThreadPool::instance() {
    return gInstalled ? *gInstalled : builtIn();
}

ThreadPool& ThreadPool::background() {
    return gInstalledBackground ? *gInstalledBackground : builtIn();
}

void ThreadPool::install(ThreadPool* pool, ThreadPool* backgroundPool) {
    gInstalled = pool;
    gInstalledBackground = backgroundPool;
}

int ThreadPool::instanceThreadCount() {
    return instance().threadCount();
}

int ThreadPool::runParts(PartsJob& job) {
    return runParts(job, threadCount() - 1);
}

int ThreadPool::runParts(PartsJob& job, int32_t helpers) {
    // The thread count the job prepares for must bound every index a part
    // may see, so it is fixed before the pass; the pass may find fewer.
    const int32_t threads =
        std::clamp(std::min(helpers, job.partCount - 1), 0, threadCount() - 1) + 1;
    job.prepare(threads);
    struct Call {
        PartsJob* job;
        int32_t threads;
    } call{&job, threads};
    (void)run(
        threads - 1, job.partCount,
        [](void* data, int32_t part, int32_t threadIndex) {
            auto* c = static_cast<Call*>(data);
            c->job->run(part, threadIndex, c->threads);
        },
        &call);
    return job.complete();
}

int ThreadPool::runJob(Job& job) {
    const int32_t threads = threadCount();
    job.prepare(threads);
    struct Call {
        Job* job;
        int32_t threads;
    } call{&job, threads};
    // One part per thread index; a busy pool runs them all on the caller.
    (void)run(
        threads - 1, threads,
        [](void* data, int32_t part, int32_t) {
            auto* c = static_cast<Call*>(data);
            c->job->run(part, c->threads);
        },
        &call);
    return job.complete();
}

} // namespace ktUtil
