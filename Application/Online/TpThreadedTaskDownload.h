#pragma once

#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktUtilError.h"
#include "Components/Base/Utility/ktUtilThreadPool.h"

#include <atomic>
#include <cstdint>
#include <mutex>

/// Copies one document from a URL into a file of a local folder as a worker
/// of the background thread pool, in chunks of `kChunkSize` bytes, and
/// reports the outcome once through `stateChanged`, raised on the worker's
/// thread as its last step.
///
/// The bytes go to a temporary file beside the target, which is renamed onto
/// the target only when the whole document arrived: a failed or cancelled
/// download removes its temporary file and leaves an earlier file at the
/// target as it was. The folder is made when it is missing.
///
/// Ownership: the user connects to `stateChanged`, starts the download, and
/// to end early calls `cancel`, then `wait`, disconnects and deletes the
/// object. Deleting it cancels a running download and waits for it, as the
/// pool does when it goes first.
/// Threads: `cancel` may be called from any thread; the cancel flag and the
/// last error are shared through an atomic and a lock. The texts are fixed
/// before the start.
class TpThreadedTaskDownload : public ktUtil::ThreadPool::Worker {
public:
    enum DownloadState { DownloadFailed = 0, DownloadCancelled = 1, DownloadCompleted = 2 };

    /// Bytes read and written at a time; a cancel is noticed after each.
    static constexpr int32_t kChunkSize = 1024;

    /// The folder receives the file named by the last path component of
    /// `name`. Does not start the download.
    TpThreadedTaskDownload(const ktString::IString& url, const ktString::IString& folder,
                           const ktString::IString& name);
    ~TpThreadedTaskDownload() override;

    /// Starts the download on the background pool. Code 1
    /// "_beginthread() failed: <system text>" when no thread can start.
    ktUtil::Error start();
    /// Waits without limit for the download to end. Code 2 "cannot wait
    /// for a stopped thread" when none was started or it was waited for.
    ktUtil::Error wait();

    /// The worker's body: fetches the document and emits the outcome.
    void run() override;
    /// The pool's stop: `cancel`.
    void stop() override { cancel(); }

    /// The most bytes the document may have (set before the start; no limit
    /// by default). A larger document, by the length the server announces
    /// or by the bytes that arrive, fails the download and leaves no file.
    void setMaxBytes(int64_t bytes) { maxBytes_ = bytes; }
    int64_t maxBytes() const { return maxBytes_; }

    /// Asks the running download to stop after the chunk it is writing.
    void cancel() { cancelRequested_ = true; }
    bool isCancelRequested() const { return cancelRequested_.load(); }

    /// The result of the last open or write of the file (code 0 when none
    /// failed).
    ktUtil::Error lastError() const;

    /// The full path of the file the download makes.
    ktString::IString targetPath() const;

    /// Raised once with a `DownloadState`, on the download thread.
    ktRTB::Signal stateChanged;

private:
    DownloadState fetch();
    void setLastError(const ktUtil::Error& error);

    std::atomic<bool> cancelRequested_{false};
    int64_t maxBytes_ = INT64_MAX;
    mutable std::mutex errorLock_;
    ktUtil::Error lastError_;
    ktString::IString url_;
    ktString::IString folder_;
    ktString::IString name_;
};
