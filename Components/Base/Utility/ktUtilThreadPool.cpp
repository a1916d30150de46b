#include "Components/Base/Utility/ktUtilThreadPool.h"

#include <algorithm>

namespace ktUtil {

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

ThreadPool::~ThreadPool() = default;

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
