#pragma once

#include "Application/Shell/TpAutoUpdate.h"
#include "Application/Shell/TpAutoUpdateDialogs.h"
#include "Application/Shell/Win32/TpWin32Dialog.h"

#include <memory>

/// Dialog 6200: "Checking for updates..." with a bar (6210) that fills
/// over 40 seconds while the check thread works. It starts the check, stays
/// up at least five seconds when the document arrives, closes as soon as
/// the check gives up by itself (timed out), gives up after 40 (the check
/// counts as timed out) and, after Cancel, closes once the thread is done.
/// The thread is always waited for before the dialog closes.
class TpWin32AutoUpdateProgressDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplate = 6200;
    static constexpr int32_t kBar = 6210;
    static constexpr UINT_PTR kTimer = 1234;

    TpWin32AutoUpdateProgressDialog(TpAutoUpdateProgressController* controller,
                                    TpAutoUpdate* update);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;
    INT_PTR onTimer(UINT_PTR id) override;

    bool cancelled() const { return cancelled_; }

private:
    void finish(bool waitForThread);

    TpAutoUpdateProgressController* controller_;
    TpAutoUpdate* update_;
    uint32_t startTick_ = 0;
    bool cancelled_ = false;
};

class TpWinAutoUpdateProgressController : public TpAutoUpdateProgressController {
public:
    explicit TpWinAutoUpdateProgressController(TpAutoUpdate* update);
    ~TpWinAutoUpdateProgressController() override;
    void run() override;
    void close() override;

private:
    std::unique_ptr<TpWin32AutoUpdateProgressDialog> dialog_;
};

/// Dialog 6300: "New update is available!" with the message in 6313;
/// "Download" opens the stored download page, "Not Now" only closes.
class TpWin32AutoUpdateNotifyDialog : public TpWin32Dialog {
public:
    static constexpr int32_t kTemplate = 6300;
    static constexpr int32_t kMessage = 6313;

    TpWin32AutoUpdateNotifyDialog(TpAutoUpdateNotifyController* controller, TpAutoUpdate* update,
                                  const ktString::IString& message);

    INT_PTR onInitDialog() override;
    INT_PTR onCommand(int32_t code, int32_t id) override;

private:
    TpAutoUpdateNotifyController* controller_;
    TpAutoUpdate* update_;
    ktString::IString message_;
};

class TpWinAutoUpdateNotifyController : public TpAutoUpdateNotifyController {
public:
    TpWinAutoUpdateNotifyController(TpAutoUpdate* update, const ktString::IString& message);
    ~TpWinAutoUpdateNotifyController() override;
    void run() override;
    void close() override;

private:
    std::unique_ptr<TpWin32AutoUpdateNotifyDialog> dialog_;
};

/// The update check of this platform: the dialogs above, and the check
/// thread's report recorded at once.
class TpWinAutoUpdate : public TpAutoUpdate {
public:
    /// The program's update check, made on first use and kept until the
    /// process ends.
    static TpWinAutoUpdate* instance();

    TpWinAutoUpdate();
    ~TpWinAutoUpdate() override;

    void checkSucceeded() override;

protected:
    void runProgressDialog() override;
    void runDownloadPrompt(const ktString::IString& message) override;
};
