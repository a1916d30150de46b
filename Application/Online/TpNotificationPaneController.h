#pragma once

#include "Application/Panes/TpPaneController.h"
#include "Components/Base/Utility/ktString.h"

#include <mutex>

class TpNotificationPane;

/// Shows the installed notification: at start-up when it is active, and on
/// the notification command. The pane runs modally until the user closes
/// it. It also names the files of the notification packages and passes a
/// new package on to the download controller.
///
/// Ownership: one instance (`getNotificationPane`), alive until exit.
/// Threads: UI thread, except `downloadPackage` (check thread) and
/// `onPackageDownloaded` (download thread), which only forward.
class TpNotificationPaneController : public TpPaneController {
public:
    TpNotificationPaneController();
    ~TpNotificationPaneController() override;

    /// Start-up, once, after the main window exists: keeps the lock (the
    /// application's preferences lock), then, unless
    /// "KLV_BLOCK_NOTIFICATION" is set, shows an active notification and
    /// starts the run's check. The pane's modal result, or false when no
    /// pane was shown (and always with the variable set).
    static bool start(std::mutex* lock);
    /// Exit: waits for the check, stops a running download and lets go of
    /// the lock, which is about to go.
    static void stop();

    /// Runs the pane modally; the modal result. The lock is held only while
    /// the page to show is read, so an installation or the preferences'
    /// write may go on while the pane is open.
    bool show() override;
    /// Closing ends the modal run.
    void onCloseRequested() override;
    ktUI::Window* window() override;
    TpNotificationPane* pane();

    /// The installed page, with "_hd" before its extension on a
    /// double-resolution display.
    ktString::IString contentUrl();
    /// The page for a stored link at a scale: "_hd" goes before the last
    /// "." of a double-resolution page.
    static ktString::IString contentUrlFor(const ktString::IString& link, bool doubleResolution);

    static void downloadPackage(const ktString::IString& url, int id);
    static void onPackageDownloaded();
    static ktString::IString packageFolder(int id);
    static ktString::IString packageFile(int id);
    static ktString::IString pagePath(int id, const ktString::IString& url);

    /// The modal result of the last show.
    int lastResult() const { return lastResult_; }

private:
    std::mutex* lock_ = nullptr;
    int lastResult_ = 0;
};

/// The controller, made on first use.
TpNotificationPaneController* getNotificationPane();
