#pragma once

#include "Components/Base/OS/Win32/ktBaseDDEServer.h"
#include "Components/Platform/Window/Messages.h"

#include <mutex>

/// The application's DDE server. It offers the services "Verniq Quillmere"
/// and "Verniq Quillmere Atlas" with the topics "System" (a second start of
/// the program executes "[open(\"path\")]") and "Snapshot" (the companion
/// snapshot program pokes a picture as item "image" in CF_DIB), answers
/// busy while the frame window is disabled (a modal dialog is open over
/// it), and posts what it accepts to the frame window:
///   - WM_APP + 9, wParam 0: lParam is an HGLOBAL of 261 UTF-16 units, the
///     path followed by zeroes;
///   - WM_APP + 8, wParam 8 (CF_DIB): lParam is an HGLOBAL holding the
///     packed DIB.
/// The frame window owns a posted block and frees it with GlobalFree.
///
/// Requests that arrive while no frame window is set, or while the server
/// is blocked (`block`), are held, one at most, and posted when the frame
/// window is set and the last block is lifted. While blocked, a second
/// request is answered busy; before the frame window exists it is not
/// processed.
///
/// Only an existing regular file of at most 260 characters is taken for
/// opening (a shortened path could name another file), and a snapshot
/// travels inside the poke as the DIB's bytes, taken only when its header
/// agrees with its byte count and its picture is at most 30000 pixels a
/// side and 40,960,000 pixels in all.
///
/// Results: DDE_FACK when the request was posted or held, DDE_FBUSY when
/// busy, 0 when not processed.
///
/// Threads: made, started, stopped, blocked and given the frame window on
/// the UI thread; its request operations run on the DDE service thread.
/// One lock guards the frame window, the block count and the held request.
class TpDDEServer : public ktBaseDDEServer {
public:
    static constexpr UINT kSnapshotMessage = WM_APP + 8;
    static constexpr UINT kOpenMessage = WM_APP + 9;
    static constexpr int kMaxOpenPathUnits = 260;
    /// Units of the posted path buffer: the path and at least one zero.
    static constexpr int kOpenBufferUnits = kMaxOpenPathUnits + 1;

    /// The calls the server makes on the frame window. They are the window
    /// core's IsWindow, IsWindowEnabled and PostMessageW; the application
    /// installs them at start-up (tests install their own). Without them
    /// the window counts as an enabled window and every request is held.
    struct WindowCalls {
        BOOL (*isWindow)(HWND window) = nullptr;
        BOOL (*isEnabled)(HWND window) = nullptr;
        BOOL (*post)(HWND window, UINT message, WPARAM wParam, LPARAM lParam) = nullptr;

        /// The window core's own calls.
        static WindowCalls windowCore();
    };
    static void setWindowCalls(const WindowCalls& calls);

    explicit TpDDEServer(HWND frameWindow = nullptr);
    /// Stops the server and frees a request still held.
    ~TpDDEServer() override;

    /// Blocks, sets the frame window, unblocks: a held request is posted
    /// when that lifts the last block.
    void setFrameWindow(HWND window);
    /// true adds a block; false lifts one (when any) and posts the held
    /// request when none is left. Answers whether blocks remain.
    bool block(bool on);
    /// Posts the message to the frame window when unblocked and set
    /// (answering the post's result); otherwise holds it when nothing is
    /// held and it is one of the two request messages (true), else false.
    /// The caller still owns the block of a request that was refused.
    bool postOrHold(UINT message, WPARAM wParam, LPARAM lParam);
    /// Posts the held request when there is one and the frame window is set.
    void postPendingMessage();

    HWND frameWindow();
    int blockCount();
    bool hasHeldRequest();

protected:
    /// The base's flags with CBF_SKIP_DISCONNECTS.
    DWORD initFlags() override;
    /// The frame window is a window and is disabled.
    bool isBusy() override;
    /// Both names; true only when both are registered.
    bool registerNames() override;
    /// "System" and "Snapshot"; any other topic is refused.
    bool onConnect(HSZ topic, HSZ service, CONVCONTEXT* context, bool sameInstance) override;
    DWORD onExecute(HCONV conversation, HSZ topic, HDDEDATA command) override;
    DWORD onPoke(UINT format, HCONV conversation, HSZ topic, HSZ item, HDDEDATA data) override;

private:
    bool busyForLocked(UINT message);
    bool isBusyLocked();
    bool postOrHoldLocked(UINT message, WPARAM wParam, LPARAM lParam);
    void postPendingMessageLocked();
    /// postOrHold for a request whose lParam is a block: FACK when taken,
    /// else the block is freed and 0 answered.
    DWORD deliverLocked(UINT message, WPARAM wParam, HGLOBAL block);

    std::mutex mutex_;
    HWND frameWindow_ = nullptr;
    int blockCount_ = 0;
    UINT heldMessage_ = 0;
    WPARAM heldWParam_ = 0;
    LPARAM heldLParam_ = 0;
};
