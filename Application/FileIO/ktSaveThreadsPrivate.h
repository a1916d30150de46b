#pragma once

// How the writers of this directory spread a save over threads: how many
// threads a save takes, and a pass of numbered jobs (TIFF strips, PSD
// layers) encoded by whichever thread is free and written out in their
// order by the saving thread alone.

#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>

namespace ktSaveThreads {

/// One writer's process-wide thread setting: 0 (the default) one thread a
/// processor, n > 0 at most n threads, 1 the saving thread alone.
/// Threads: any.
class Setting {
public:
    void set(int32_t threads) { value_.store(threads > 0 ? threads : 0); }
    /// The threads a save encodes on: the setting, or for 0 the background
    /// pool's processors less the one the UI thread keeps (it paints the
    /// window and the progress meanwhile); at least 1.
    int32_t threads() const;

private:
    std::atomic<int32_t> value_{0};
};

/// A pass of `count` jobs: each job encoded by whichever thread takes it
/// (the saving thread is one of them, the others come from the background
/// pool), and written - handed to the file, the progress told - by the
/// saving thread alone, in job order, as soon as the job and all before it
/// are encoded. The saving thread writes what is ready after each job it
/// encodes, so the file and the progress advance job by job.
/// A job's encode or write answering false stops the pass: no later job is
/// encoded nor written.
/// Threads: made, run and reset on the saving thread; `encode` is called
/// on any thread of the pass, never twice for one job.
class OrderedJobs {
public:
    /// `threadIndex` is 0 on the saving thread, 1 .. threads - 1 on the
    /// helpers: an index for per-thread working memory.
    using Encode = std::function<bool(uint32_t job, int32_t threadIndex)>;
    using Write = std::function<bool(uint32_t job)>;

    OrderedJobs(Encode encode, Write write);
    ~OrderedJobs();
    OrderedJobs(const OrderedJobs&) = delete;
    OrderedJobs& operator=(const OrderedJobs&) = delete;

    /// Starts a new set of `count` jobs, none encoded nor written (a pass
    /// stopped before stays stopped).
    void reset(uint32_t count);
    /// The job needs no encoding: it is written as soon as those before it
    /// are. Before `run`.
    void skipEncoding(uint32_t job);
    /// Encodes the jobs on up to `threads` threads and writes them in
    /// order. True when every job was written; false when the pass was
    /// stopped. Throws std::bad_alloc after the pass when an encode or a
    /// write ran out of memory (the pass stops at once).
    bool run(int32_t threads);
    /// Stopped by a false answer or a lack of memory.
    bool stopped() const { return stop_.load(std::memory_order_relaxed); }

private:
    static void part(void* data, int32_t part, int32_t threadIndex);
    bool writeReady();

    Encode encode_;
    Write write_;
    std::unique_ptr<std::atomic<bool>[]> ready_;
    uint32_t capacity_ = 0;
    uint32_t count_ = 0;
    uint32_t written_ = 0;
    std::atomic<bool> stop_{false};
    std::atomic<bool> outOfMemory_{false};
};

} // namespace ktSaveThreads
