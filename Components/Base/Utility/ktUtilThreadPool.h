#pragma once

#include "Components/Base/Utility/ktUtilError.h"

#include <atomic>
#include <cstdint>
#include <functional>
#include <utility>

namespace ktUtil {

class ThreadPoolWorkers;

/// Runs a job, whole or in numbered parts, without the caller knowing on how
/// many threads. This is the one way work runs on threads: the program
/// installs its pools (owned by the application object, their threads
/// joined when it ends); until then, and in a process that installs none,
/// the built-in pool runs every pass at once on the calling thread with a
/// thread count of 1, parts in order. Workers (below) get a thread of their
/// own in any pool; the built-in pool's are ended when the process exits.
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

    /// Work that lives beside the thread that starts it (a queue's worker,
    /// a folder's watcher) rather than a pass that the caller waits for. It
    /// runs on a thread the pool keeps for it until the worker is ended, by
    /// its owner (end) or by the pool when the pool goes: either way stop()
    /// is called and run's return waited for, so no worker outlives its
    /// pool. A class derived from Worker calls end() in its destructor.
    /// Threads: run on the pool's thread; start, end and wait on any
    /// thread but that one (the UI thread or another worker), the pool
    /// alive meanwhile.
    class Worker {
    public:
        Worker() = default;
        virtual ~Worker();
        Worker(const Worker&) = delete;
        Worker& operator=(const Worker&) = delete;

        /// The work; returns soon after stop() has been called (or earlier,
        /// when it has nothing more to do).
        virtual void run() = 0;
        /// Asks run to return; called on the ending thread while run may
        /// be running.
        virtual void stop() = 0;
        /// stop(), then waits for run to return; nothing when not started
        /// or already ended. While another thread is ending the worker
        /// (its owner, or the pool as it goes), waits until that is done.
        void end();
        /// Waits for run to return by itself, without asking it to, then
        /// the worker counts as ended: for work that ends on its own (a
        /// download, a check) and is waited for rather than cut short.
        void wait();
        /// Started and not yet ended (run may have returned by itself).
        bool isStarted() const { return pool_.load() != nullptr; }

    private:
        friend class ThreadPool;
        friend class ThreadPoolWorkers;
        std::atomic<ThreadPool*> pool_{nullptr};
    };

    /// A worker made of two functions, for classes whose thread body is
    /// one of their members: run is the work, stop (may be empty) asks it
    /// to return. Ended when it goes; its owner ends it first when run
    /// reads members that go before it.
    class FunctionWorker : public Worker {
    public:
        explicit FunctionWorker(std::function<void()> run, std::function<void()> stop = {})
            : run_(std::move(run)), stop_(std::move(stop)) {}
        ~FunctionWorker() override { end(); }
        void run() override { run_(); }
        void stop() override {
            if (stop_)
                stop_();
        }

    private:
        std::function<void()> run_;
        std::function<void()> stop_;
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

    explicit ThreadPool(int32_t threadCount);
    /// Ends the workers still running (see Worker).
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

    /// Starts worker.run() on a thread of its own, kept by this pool, and
    /// returns at once. Code 1 "_beginthread() failed: <system text>" when
    /// no thread can be started (the worker then stays not started); a
    /// worker already started is left as it is.
    ktUtil::Error startWorker(Worker& worker);

    int32_t threadCount() const { return threadCount_; }

protected:
    /// Ends the workers still running; a derived pool's destructor may call
    /// it first so that its workers end before its helpers go.
    void endWorkers();

private:
    int32_t threadCount_;
    ThreadPoolWorkers* workers_;
};

} // namespace ktUtil
