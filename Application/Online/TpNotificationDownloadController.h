#pragma once

#include "Application/Online/TpThreadedTaskDownload.h"
#include "Components/Base/Utility/ktRTBSignal.h"
#include "Components/Base/Utility/ktReferenceCount.h"
#include "Components/Base/Utility/ktString.h"

#include <memory>
#include <mutex>

/// Fetches the package of a new notification, at most once per URL in a
/// run, into the notification folder as "_<id>", and has it installed when
/// it arrived whole. Only http and https URLs are fetched.
///
/// Ownership: the one instance (`instance`) lives until exit; its
/// destructor cancels and waits for a running download.
/// Threads: `download` runs on the check thread, `onStateChanged` on the
/// download thread; the controller's state is guarded by a lock of its own.
class TpNotificationDownloadController : public kt::ReferenceCount {
public:
    static TpNotificationDownloadController* instance();
    ~TpNotificationDownloadController() override;

    /// Starts fetching `url` as the package of notification `id`, unless it
    /// is the URL asked for last (running or done) or not a web address.
    /// A different running download is cancelled first.
    void download(const ktString::IString& url, int id);
    /// Stops the running download and waits for it; the controller is idle
    /// again (id -1, no URL).
    void cancel();
    /// Waits until the running download (and its installation) ended.
    void wait();
    /// Download thread: a whole package is installed.
    void onStateChanged(TpThreadedTaskDownload::DownloadState state);

    int id() const;
    ktString::IString url() const;

private:
    TpNotificationDownloadController() = default;
    void cancelLocked();

    ktRTB::Signal tracking_;
    mutable std::mutex lock_;
    int id_ = -1;
    ktString::IString url_;
    std::unique_ptr<TpThreadedTaskDownload> task_;
};

/// The folder of the notifications: "Notification" beside the user
/// preferences file.
ktString::IString notificationFolder();
/// Replaces the folder that holds the user preferences file (empty: the
/// per-user data folder again). For tests.
void setNotificationDataFolder(const ktString::IString& folder);
/// "_<id>" in the notification folder: the downloaded package.
ktString::IString notificationPackageFile(int id);
/// "<id>" in the notification folder: the unpacked package.
ktString::IString notificationPackageFolder(int id);
/// The page of the package: the URL's last path segment (the whole URL when
/// it has no "/") cut before its first "." and followed by ".html", in the
/// package folder.
ktString::IString notificationPagePath(int id, const ktString::IString& url);
