#include "Components/Base/Utility/ktUtilThreadPool.h"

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

    int runParts(PartsJob& job) override {
        job.prepare(1);
        for (int part = 0; part < job.partCount; ++part)
            job.run(part, 0, 1);
        return job.complete();
    }

    int runJob(Job& job) override {
        job.prepare(1);
        job.run(0, 1);
        return job.complete();
    }
};

ThreadPool* gInstalled = nullptr;

} // namespace

ThreadPool& ThreadPool::builtIn() {
    static SimpleThreadPool pool;
    return pool;
}

ThreadPool& ThreadPool::instance() {
    return gInstalled ? *gInstalled : builtIn();
}

void ThreadPool::install(ThreadPool* pool) {
    gInstalled = pool;
}

int ThreadPool::instanceThreadCount() {
    return instance().threadCount();
}

} // namespace ktUtil
