#pragma once

#include <cstdint>

namespace ktUtil {

/// Runs a job, whole or in numbered parts, without the caller knowing on how
/// many threads. The process-wide instance is the installed pool, else the
/// built-in one, which runs everything at once on the calling thread with a
/// thread count of 1, parts in order.
/// Threads: a job is submitted by one thread; an installed pool may call its
/// run on several.
class ThreadPool {
public:
    /// A job run as a whole: prepare, run once per thread, complete.
    class Job {
    public:
        virtual ~Job();
        virtual void prepare(int threadCount);
        virtual void run(int threadIndex, int threadCount) = 0;
        virtual int complete();
    };

    /// A job run in partCount numbered parts.
    class PartsJob {
    public:
        explicit PartsJob(int32_t parts = 0) : partCount(parts) {}
        virtual ~PartsJob();
        virtual void prepare(int threadCount);
        virtual void run(int part, int threadIndex, int threadCount) = 0;
        virtual int complete();

        int32_t partCount;
    };

    /// The installed pool, or the built-in one when none is installed.
    static ThreadPool& instance();
    /// Installs a pool (not owned); null goes back to the built-in one.
    static void install(ThreadPool* pool);
    static ThreadPool& builtIn();
    /// threadCount of the current instance.
    static int instanceThreadCount();

    explicit ThreadPool(int32_t threadCount) : threadCount_(threadCount) {}
    virtual ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    /// Returns the job's complete().
    virtual int runParts(PartsJob& job) = 0;
    virtual int runJob(Job& job) = 0;

    int32_t threadCount() const { return threadCount_; }

private:
    int32_t threadCount_;
};

} // namespace ktUtil
