#pragma once

/// The two dialogs of the update check, each behind a controller made for
/// one showing and deleted after it: the progress dialog that waits for the
/// check thread, and the prompt that offers the download page of a newer
/// release.
///
/// Threads: UI thread.
class TpAutoUpdateProgressController {
public:
    virtual ~TpAutoUpdateProgressController();
    /// Shows the dialog modally over the main window until the check ends
    /// (nothing without the main window controller).
    virtual void run() = 0;
    /// Ends the dialog with OK.
    virtual void close() = 0;

protected:
    TpAutoUpdateProgressController() = default;
};

class TpAutoUpdateNotifyController {
public:
    virtual ~TpAutoUpdateNotifyController();
    /// Shows the prompt modally over the main window (nothing without the
    /// main window controller).
    virtual void run() = 0;
    /// Ends the dialog with OK.
    virtual void close() = 0;

protected:
    TpAutoUpdateNotifyController() = default;
};
