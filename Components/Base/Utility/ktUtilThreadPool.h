#pragma once

#include <cstdint>

namespace ktUtil {

/// Runs a job, whole or in numbered parts, without the caller knowing on how
/// many threads. This is the one way work runs on threads: the program
/// installs its pools (owned by the application object, their threads
/// joined when it ends); until then, and in a process that installs none,
/// the built-in pool runs everything at once on the calling thread with a
/// thread count of 1, parts in order.
/// Threads: a pass is started by one thread; an installed pool may run its
/// parts on several.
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

    /// A part of a pass: part(data, part, threadIndex), threadIndex 0 on
    /// the caller and 1 .. helpers on the helpers.
    using Part = void (*)(void* data, int32_t part, int32_t threadIndex);

    /// The installed pool, or the built-in one when none is installed.
    static ThreadPool& instance();
    /// The pool for long passes off the UI thread (a file being encoded
    /// while it saves): a pass there never makes instance() busy, so the
    /// UI thread's own passes meanwhile still get helpers. The built-in one
    /// when none is installed.
    static ThreadPool& background();
    /// Installs the pools (not owned); null goes back to the built-in one.
    static void install(ThreadPool* pool, ThreadPool* backgroundPool = nullptr);
    static ThreadPool& builtIn();
    /// threadCount of the current instance.
    static int instanceThreadCount();

    explicit ThreadPool(int32_t threadCount) : threadCount_(threadCount) {}
    virtual ~ThreadPool();
    ThreadPool(const ThreadPool&) = delete;
    ThreadPool& operator=(const ThreadPool&) = delete;

    /// Runs parts 0 .. parts - 1 with up to helpers threads beside the
    /// caller (fewer when the pool has fewer, or is busy); returns when
    /// every part has run, with the number of helpers that were asked.
    virtual int32_t run(int32_t helpers, int32_t parts, Part part, void* data) = 0;

    /// The job's parts with every helper there may be: prepare(threads),
    /// run(part, threadIndex, threads) for each part, then complete(), whose
    /// answer is returned.
    int runParts(PartsJob& job);
    /// runParts with at most helpers helpers.
    int runParts(PartsJob& job, int32_t helpers);
    /// The job once on each of threadCount() threads (on the caller alone
    /// when the pool is busy); returns its complete().
    int runJob(Job& job);

    int32_t threadCount() const { return threadCount_; }

private:
    int32_t threadCount_;
};

} // namespace ktUtil
