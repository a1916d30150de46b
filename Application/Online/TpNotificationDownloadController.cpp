/*
 * Derives the paths of a notification package and runs at most one download at a time. download()
 * replaces the current task, whose completion reaches onStateChanged() and from there the pane
 * controller. lock_ guards the task, the id and the URL. The path functions and the task share one
 * naming scheme, so that the installer finds the file that was fetched.
 */
#include "Application/Online/TpNotificationDownloadController.h"

#include "Application/Online/TpNotificationPaneController.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Application/Online/TpNotificationInfo.h"
#include "Application/Online/TpThreadedTaskDownload.h"
#include "Application/Shell/TpVersionManager.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/Utility/ktRTBFunction.h"

#include <memory>

using ktString::IString;

namespace {

IString gNotificationDataFolder;

bool isWebPackageUrl(const IString& url) {
    IString lower = url;
    lower.toLower();
    return lower.find(u"http://") == 0 || lower.find(u"https://") == 0;
}

IString decimal(int value) {
    IString text;
    (void)text.format("%d", value);
    return text;
}

// A package is downloaded as "_<id>" beside the folder it unpacks into.
IString packageFileName(int id) {
    return IString(u"_").append(decimal(id));
}

} // namespace

void setNotificationDataFolder(const IString& folder) {
    gNotificationDataFolder = folder;
}

IString notificationFolder() {
    IString data = gNotificationDataFolder;
    if (data.isEmpty())
        if (TpVersionManager* versions = TpVersionManager::instance())
            data = versions->dataFolder();
    return ktOS::joinPath(data, IString(u"Notification"));
}

IString notificationPackageFile(int id) {
    return ktOS::joinPath(notificationFolder(), packageFileName(id));
}

IString notificationPackageFolder(int id) {
    return ktOS::joinPath(notificationFolder(), decimal(id));
}

IString notificationPagePath(int id, const IString& url) {
    const uint32_t slash = url.rfind(u'/');
    IString page = slash == IString::npos ? url : url.substr(slash + 1);
    const uint32_t dot = page.find(u'.');
    if (dot != IString::npos)
        page = page.substr(0, dot);
    page.append(u".html");
    return ktOS::joinPath(notificationPackageFolder(id), page);
}

TpNotificationDownloadController* TpNotificationDownloadController::instance() {
    static kt::RefPtr<TpNotificationDownloadController> controller(
        new TpNotificationDownloadController);
    return controller.get();
}

TpNotificationDownloadController::~TpNotificationDownloadController() {
    cancel();
}

// id() and url() lock separately, so two calls in a row may describe different downloads.
int TpNotificationDownloadController::id() const {
    std::lock_guard<std::mutex> hold(lock_);
    return id_;
}

IString TpNotificationDownloadController::url() const {
    std::lock_guard<std::mutex> hold(lock_);
    return url_;
}

void TpNotificationDownloadController::download(const IString& url, int id) {
    std::lock_guard<std::mutex> hold(lock_);
    // Holds also after that download failed, and for the same URL under another id; cancel()
    // clears url_ and so allows a new attempt.
    if (url.compare(url_) == 0)
        return;
    // The URL comes off the network: only a web address is fetched, and a
    // notification without an id has nothing to install.
    if (!isWebPackageUrl(url) || id < 0)
        return;
    // Comes after the checks, so a rejected URL leaves a running download alone.
    cancelLocked();
    id_ = id;
    url_ = url;
    task_ =
        std::make_unique<TpThreadedTaskDownload>(url, notificationFolder(), packageFileName(id));
    task_->setMaxBytes(int64_t(TpNotificationInfo::kMaxPackageBytes));
    // Connected before start(), or a quick download could finish with nobody listening.
    ktRTB::connect(task_->stateChanged,
                   ktRTB::makeFunction(this, &TpNotificationDownloadController::onStateChanged),
                   tracking_);
    (void)task_->start();
}

void TpNotificationDownloadController::cancel() {
    std::lock_guard<std::mutex> hold(lock_);
    cancelLocked();
}

// The caller must hold lock_, which is not recursive. The task is stopped and waited for before it
// is destroyed, so its thread is done with it by then.
void TpNotificationDownloadController::cancelLocked() {
    if (task_) {
        task_->cancel();
        (void)task_->wait();
        tracking_.disconnectAll();
        task_.reset();
    }
    id_ = -1;
    url_ = IString();
}

// Keeps lock_ for the whole wait, so id(), url(), download() and cancel() on other threads block
// until the task ends.
void TpNotificationDownloadController::wait() {
    std::lock_guard<std::mutex> hold(lock_);
    if (task_)
        (void)task_->wait();
}

// Must not take lock_: cancelLocked() and wait() hold it while they wait for the download thread
// that runs this, and neither side could go on.
void TpNotificationDownloadController::onStateChanged(TpThreadedTaskDownload::DownloadState state) {
    if (state == TpThreadedTaskDownload::DownloadCompleted)
        TpNotificationPaneController::onPackageDownloaded();
}
