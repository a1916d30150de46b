#pragma once

#include "Components/Base/OS/ktWeb.h"
#include "Components/Base/Utility/ktString.h"
#include "Components/Base/Utility/ktUtilError.h"

#include <cstdint>
#include <memory>

namespace plat {
class WebRequest;
}

/// The system's web object: GET requests with the user agent
/// "Tamro-ktWinWeb" over the platform's HTTP client, and URLs handed to the
/// user's browser.
///
/// Every request has a connect time-out and a low-speed time-out (the
/// process-wide `Limits`), so a silent server cannot hold a download thread;
/// https certificates are always verified. An HTTP answer of 400 or above is
/// a failure, not a body.
///
/// `openInBrowser` shows only http and https URLs, and files (as paths or
/// file URLs) inside the program's help folder; anything else is refused
/// with an error, because URLs arrive from documents downloaded off the
/// network. The browser is started by a `Launcher` (xdg-open by default),
/// which tests replace.
///
/// `lastError` tells why the last operation failed: code 1 for a failed
/// request or read, code 2 for a target the browser may not be given, code 3
/// when the launcher could not start.
///
/// Ownership and threads as `ktWeb`. `setLauncher` and `openInBrowser`
/// belong to the UI thread; `setLimits` may be called from any thread.
class ktWinWeb : public ktWeb {
public:
    /// Starts the program that shows a URL or a document to the user.
    class Launcher {
    public:
        virtual ~Launcher();
        /// Starts showing the target: an http or https URL, or the real path
        /// of a file in the help folder. Answers the status of the start.
        virtual ktUtil::Error launch(const ktString::IString& target) = 0;
        /// Whether a program to show documents is installed.
        virtual bool isAvailable() { return true; }
    };

    /// Time-outs of every request opened afterwards.
    struct Limits {
        /// Name resolution, connection and TLS handshake, in milliseconds.
        int32_t connectTimeoutMs = 30000;
        /// A transfer slower than this many bytes per second for
        /// `lowSpeedSeconds` seconds in a row fails as timed out.
        int32_t lowSpeedBytesPerSecond = 1;
        int32_t lowSpeedSeconds = 30;
        /// The whole request, from sending it to the body's last byte, in
        /// milliseconds; 0 sets no such limit.
        int32_t totalTimeoutMs = 0;
    };

    explicit ktWinWeb(const ktString::IString& url);
    /// Closes what is open.
    ~ktWinWeb() override;

    /// Hands the object's URL to the launcher when `browserTarget` allows
    /// it; false when it is refused or the launcher fails (see `lastError`).
    bool openInBrowser() override;
    /// Opens the object's URL and reads its whole body, embedded zero bytes
    /// included. True when the body was read to its end and was not empty;
    /// on failure `text` is left empty. The request stays open until `close`.
    bool readAll(ktString::CString& text) override;
    /// Requests the URL and waits for its headers. On success the URL
    /// becomes the object's and the body length is recorded (-1 when unknown
    /// or beyond 2 GiB - 1); on failure nothing stays open.
    bool open(const ktString::IString& url) override;
    void close() override;
    /// Reads at an offset of the body (a new ranged request when the offset
    /// is not where the last read ended). -1 when nothing is open, for a
    /// negative offset or size, and when the transfer fails.
    int32_t readAt(int32_t offset, void* buffer, int32_t size) override;

    /// Why the last operation failed (success after one that worked).
    const ktUtil::Error& lastError() const { return lastError_; }

    /// Limits of this object's requests from now on, in place of the
    /// process-wide ones (a caller with a deadline of its own).
    void setRequestLimits(const Limits& limits);

    /// Decides what the browser may be given for `url`: an http or https
    /// URL as it is (without control characters), or, for a path or a
    /// file URL, the real path of an existing file inside the help folder
    /// (`ktWinHelp::helpFolder`). Code 2 with the reason otherwise.
    static ktUtil::Error browserTarget(const ktString::IString& url, ktString::IString& target);

    /// Installs the launcher (not owned); null restores xdg-open. Answers
    /// the launcher that was installed.
    static Launcher* setLauncher(Launcher* launcher);
    static Launcher* launcher();

    static void setLimits(const Limits& limits);
    static Limits limits();

    /// The User-Agent header of every request.
    static constexpr const char* userAgent = "Tamro-ktWinWeb";

private:
    std::unique_ptr<plat::WebRequest> request_;
    ktUtil::Error lastError_;
    bool ownLimits_ = false;
    Limits requestLimits_;
};
