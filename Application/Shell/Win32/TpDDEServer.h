#pragma once

#include "Components/Base/OS/Win32/ktBaseDDEServer.h"
#include "Components/Platform/Window/Messages.h"

#include <mutex>

/// The application's DDE server. It offers the services "Verniq Quillmere"
/// and "Verniq Quillmere Atlas" with the topics "System" (a second start of
/// the program executes "[open(\"path\")]") and "Snapshot" (the companion
/// snapshot program pokes a picture as item "image" in CF_DIB), answers
/// busy while the main window is disabled (a modal dialog is open), and
/// posts what it receives to the main window:
///   - WM_APP + 9: lParam is an HGLOBAL holding the path as UTF-16 with its
///     terminator;
///   - WM_APP + 8: wParam 8 (CF_DIB), lParam an HGLOBAL holding the packed
///     DIB.
/// The main window owns a posted block and frees it with GlobalFree.
///
/// A request that arrives before the main window is known, or while posting
/// is suspended, is held (one at most; another is answered busy) and posted
/// when the window is set or posting resumes.
///
/// Only an existing regular file of at most 260 characters is taken for
/// opening, and only a packed DIB whose header agrees with its byte count
/// and whose picture is at most 30000 pixels a side and 40,960,000 pixels
/// in all is taken as a snapshot.
///
/// Threads: made, started, stopped and given the window on the UI thread;
/// its request operations run on the DDE service thread; one lock guards
/// the window, the suspension and the held request.
class TpDDEServer : public ktBaseDDEServer {
public:
    static constexpr UINT kSnapshotMessage = WM_APP + 8;
    static constexpr UINT kOpenMessage = WM_APP + 9;
    static constexpr int kMaxOpenPathUnits = 260;

    /// The two calls the server makes on the main window. They are the
    /// window core's IsWindowEnabled and PostMessageW; the application
    /// installs them at start-up (tests install their own). Without them
    /// the window counts as enabled and every request is held.
    struct WindowCalls {
        BOOL (*isEnabled)(HWND window) = nullptr;
        BOOL (*post)(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = nullptr;
    };
    static void setWindowCalls(const WindowCalls& calls);

    explicit TpDDEServer(HWND mainWindow = nullptr);
    ~TpDDEServer() override;

    /// Sets the main window and posts a held request to it.
    void setMainWindow(HWND window);
    /// While suspended, requests are held; resuming posts a held one.
    void setPostingSuspended(bool suspended);

protected:
    DWORD initFlags() override;
    bool isBusy() override;
    bool registerNames() override;
    bool onConnect(HSZ topic, HSZ service, CONVCONTEXT* context, bool sameInstance) override;
    DWORD onExecute(HCONV conversation, HSZ topic, HDDEDATA command) override;
    DWORD onPoke(UINT format, HCONV conversation, HSZ topic, HSZ item, HDDEDATA data) override;

private:
    struct Request {
        UINT message = 0;
        WPARAM wParam = 0;
        HGLOBAL block = nullptr;
    };

    bool busyLocked();
    /// Posts the request or holds it; the block is freed when neither works.
    DWORD deliverLocked(const Request& request);
    void postHeldLocked();

    std::mutex mutex_;
    HWND mainWindow_ = nullptr;
    bool suspended_ = false;
    bool hasHeld_ = false;
    Request held_;
};
