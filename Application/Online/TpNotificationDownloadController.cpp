#include "Application/Online/TpNotificationDownloadController.h"

#include "Application/Online/TpNotificationPaneController.h"
#include "Components/Base/Utility/ktRefPtr.h"
#include "Application/Online/TpThreadedTaskDownload.h"
#include "Application/Shell/TpVersionManager.h"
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

IString joinedNotificationPath(const IString& folder, const IString& name) {
    IString path = folder;
    if (!path.isEmpty() && path[path.length() - 1] != u'/')
        path.append(u'/');
    path.append(name);
    return path;
}

IString decimal(int value) {
    IString text;
    (void)text.format("%d", value);
    return text;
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
    return joinedNotificationPath(data, IString(u"Notification"));
}

IString notificationPackageFile(int id) {
    return joinedNotificationPath(notificationFolder(), IString(u"_").append(decimal(id)));
}

IString notificationPackageFolder(int id) {
    return joinedNotificationPath(notificationFolder(), decimal(id));
}

IString notificationPagePath(int id, const IString& url) {
    const uint32_t slash = url.rfind(u'/');
    IString page = slash == IString::npos ? url : url.substr(slash + 1);
    const uint32_t dot = page.find(u'.');
    if (dot != IString::npos)
        page = page.substr(0, dot);
    page.append(u".html");
    return joinedNotificationPath(notificationPackageFolder(id), page);
}

TpNotificationDownloadController* TpNotificationDownloadController::instance() {
    static kt::RefPtr<TpNotificationDownloadController> controller(
        new TpNotificationDownloadController);
    return controller.get();
}

TpNotificationDownloadController::~TpNotificationDownloadController() {
    cancel();
}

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
    if (url.compare(url_) == 0)
        return;
    // The URL comes off the network: only a web address is fetched, and a
    // notification without an id has nothing to install.
    if (!isWebPackageUrl(url) || id < 0)
        return;
    cancelLocked();
    id_ = id;
    url_ = url;
    IString name(u"_");
    name.append(decimal(id));
    task_ = std::make_unique<TpThreadedTaskDownload>(url, notificationFolder(), name);
    ktRTB::connect(task_->stateChanged,
                   ktRTB::makeFunction(this, &TpNotificationDownloadController::onStateChanged),
                   tracking_);
    (void)task_->start();
}

void TpNotificationDownloadController::cancel() {
    std::lock_guard<std::mutex> hold(lock_);
    cancelLocked();
}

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

void TpNotificationDownloadController::wait() {
    std::lock_guard<std::mutex> hold(lock_);
    if (task_)
        (void)task_->wait();
}

void TpNotificationDownloadController::onStateChanged(TpThreadedTaskDownload::DownloadState state) {
    if (state == TpThreadedTaskDownload::DownloadCompleted)
        TpNotificationPaneController::onPackageDownloaded();
}
