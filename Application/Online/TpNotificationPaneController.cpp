#include "Application/Online/TpNotificationPaneController.h"

#include "Application/Online/TpNotificationDownloadController.h"
#include "Application/Online/TpNotificationInfo.h"
#include "Application/Online/TpNotificationPane.h"
#include "Application/Panes/TpPaneMgr.h"

#include <cstdlib>

using ktString::IString;

TpNotificationPaneController* getNotificationPane() {
    static TpNotificationPaneController controller;
    return &controller;
}

TpNotificationPaneController::TpNotificationPaneController() = default;

TpNotificationPaneController::~TpNotificationPaneController() = default;

bool TpNotificationPaneController::start(std::mutex* lock) {
    TpNotificationPaneController* controller = getNotificationPane();
    controller->lock_ = lock;
    TpNotificationInfo* info = TpNotificationInfo::instance();
    info->setLock(lock);
    if (std::getenv("KLV_BLOCK_NOTIFICATION"))
        return false;
    bool result = false;
    if (info->isActive())
        result = controller->show();
    info->startCheck();
    return result;
}

void TpNotificationPaneController::stop() {
    TpNotificationPaneController* controller = getNotificationPane();
    if (!controller->lock_)
        return;
    TpNotificationInfo* info = TpNotificationInfo::instance();
    info->waitForCheck();
    TpNotificationDownloadController::instance()->cancel();
    info->setLock(nullptr);
    controller->lock_ = nullptr;
}

bool TpNotificationPaneController::show() {
    TpNotificationPane* notification = pane();
    notification->loadContent();
    lastResult_ = runModal();
    return lastResult_ != 0;
}

void TpNotificationPaneController::onCloseRequested() {
    endModal(1);
}

ktUI::Window* TpNotificationPaneController::window() {
    return pane();
}

TpNotificationPane* TpNotificationPaneController::pane() {
    TpNotificationPane* notification =
        getPaneManager()->pane<TpNotificationPane>(TpPaneMgr::NotificationPane);
    if (notification->TpPane::controller() != this)
        notification->setController(this);
    return notification;
}

IString TpNotificationPaneController::contentUrlFor(const IString& link, bool doubleResolution) {
    if (!doubleResolution)
        return link;
    IString page = link;
    const uint32_t dot = page.rfind(u'.');
    const uint32_t slash = page.rfind(u'/');
    // A dot of a folder name is not the page's extension.
    if (dot != IString::npos && (slash == IString::npos || dot > slash))
        page.insert(dot, u"_hd");
    return page;
}

IString TpNotificationPaneController::contentUrl() {
    const IString link = TpNotificationInfo::instance()->link();
    return contentUrlFor(link, pane()->isDoubleResolution());
}

void TpNotificationPaneController::downloadPackage(const IString& url, int id) {
    TpNotificationDownloadController::instance()->download(url, id);
}

void TpNotificationPaneController::onPackageDownloaded() {
    TpNotificationInfo::instance()->installDownloaded();
}

IString TpNotificationPaneController::packageFolder(int id) {
    return notificationPackageFolder(id);
}

IString TpNotificationPaneController::packageFile(int id) {
    return notificationPackageFile(id);
}

IString TpNotificationPaneController::pagePath(int id, const IString& url) {
    return notificationPagePath(id, url);
}
