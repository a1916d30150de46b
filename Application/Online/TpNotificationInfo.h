#pragma once

#include "Components/Base/OS/ktDateTime.h"
#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktUtilThreadPool.h"
#include "Components/Base/Values/ktPreferenceResetEventHandler.h"

#include <cstdint>
#include <memory>
#include <mutex>

class TpNotificationCheckNewController;
class TpNotificationContentHandler;

/// The installed notification, kept in the user preferences across runs:
/// "Notification Id" (-1: none), "Notification Last Id" (the id seen at the
/// last start), "Notification Type", "Notification Begin Time" and
/// "Notification End Time" (local "YYYY-MM-DD hh:mm:ss") and "Notification
/// Link" (the installed page). It runs the one check of a run as a worker
/// of the background thread pool and installs the package the download
/// controller fetched.
///
/// Ownership: the one instance is made by `instance` (first on the UI
/// thread, which registers the preferences) and destroyed at exit, after
/// waiting for its check thread.
/// Threads: every read and write of the six preferences after start-up
/// happens under the lock (the application's preferences lock, which also
/// guards the write of the preferences file); `onChecked` runs on the check
/// thread and `installDownloaded` on the download thread.
///
/// It listens to factory resets for the whole of its life. The six values
/// record what was installed on disk rather than a choice of the user, so a
/// reset keeps them: clearing them would leave an installed page that the
/// record no longer names, and the download thread may be writing them.
class TpNotificationInfo final : public ktPreferenceResetEventHandler {
public:
    static TpNotificationInfo* instance();
    ~TpNotificationInfo();
    TpNotificationInfo(const TpNotificationInfo&) = delete;
    TpNotificationInfo& operator=(const TpNotificationInfo&) = delete;

    /// The application's preferences lock (null: a lock of the record's own).
    void setLock(std::mutex* lock);
    std::mutex& lock() const { return lock_ ? *lock_ : ownLock_; }

    /// A notification is installed and now lies within its period, both
    /// ends included.
    bool isActive();
    bool isActiveAt(const ktDateTime& now);
    /// Marks the installed notification as seen and starts the check
    /// (once per run). The request URL is taken here, on the UI thread.
    void startCheck();
    /// Waits for the check to end, when one was started.
    void waitForCheck();
    /// The installed page, read under the lock.
    ktString::IString link();
    int id();
    int lastId();

    /// Check thread: a parsed id that differs from the last seen one asks
    /// the download controller for its package.
    void onChecked();
    /// Download thread: unpacks the parsed notification's package into its
    /// own folder and records it as installed; a package that cannot be
    /// unpacked whole, or that is past the package limits, changes nothing.
    void installDownloaded();

    /// The most a notification package may be: its download and its
    /// unpacked files together at most 64 MB, in at most 1,000 files. The
    /// sizes the archive declares are checked before anything is unpacked.
    static constexpr uint64_t kMaxPackageBytes = uint64_t(64) << 20;
    static constexpr uint64_t kMaxPackageFiles = 1000;

    /// The last parsed answer (made by the first check, or on request).
    TpNotificationContentHandler* handler();

    /// "YYYY-MM-DD hh:mm:ss" read piece by piece as atoi reads numbers
    /// (missing pieces count 0), normalised as the C library normalises a
    /// calendar time (month 13 is January of the next year).
    static ktDateTime parseTime(const ktString::IString& text);

    /// Factory resets of any kind keep the installed notification.
    void onPreferencesReset(int32_t kinds) override;
    void onPreferencesResetDone(int32_t kinds) override;

private:
    TpNotificationInfo();
    void runCheck();

    ktRTB::Signal tracking_;
    int32_t* id_;
    int32_t* lastId_;
    ktString::IString* type_;
    ktString::IString* beginTime_;
    ktString::IString* endTime_;
    ktString::IString* link_;
    ktUtil::ThreadPool::FunctionWorker check_{[this] { runCheck(); }};
    bool checkStarted_ = false;
    std::mutex* lock_ = nullptr;
    mutable std::mutex ownLock_;
    std::unique_ptr<TpNotificationContentHandler> handler_;
    kt::RefPtr<TpNotificationCheckNewController> checker_;
    ktString::IString requestUrl_;
};
