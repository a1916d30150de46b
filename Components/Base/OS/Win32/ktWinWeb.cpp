/*
 * Opens addresses in the user's browser and reads web documents, two separate paths through one
 * object. openInBrowser passes the URL to browserTarget, which admits web addresses and files
 * inside the help folder, and gives the resulting target to the launcher. For reading, open starts
 * a transfer, readAt fetches pieces of it and readAll calls both until the body ends. Either path
 * leaves its outcome in lastError_. The launcher and the default limits are shared by the whole
 * process and held in atomics.
 */
#include "Components/Base/OS/Win32/ktWinWeb.h"

#include "Components/Base/OS/Win32/ktWinHelp.h"
#include "Components/Base/OS/ktOSFilename.h"
#include "Components/Base/OS/ktOSProcessInfo.h"
#include "Components/Base/OS/ktOSProcessManager.h"
#include "Components/Base/Utility/ktStringContainers.h"
#include "Components/Platform/Base/Base.h"
#include "Components/Platform/Web/platRealPath.h"
#include "Components/Platform/Web/platWebRequest.h"

#include <atomic>
#include <limits>
#include <string>

using ktString::CString;
using ktString::IString;
using ktUtil::Error;

namespace {

constexpr int32_t requestFailed = 1;
constexpr int32_t targetRefused = 2;
constexpr int32_t launchFailed = 3;

// Shows URLs and documents with the desktop's default program. xdg-open is
// started from an argument vector, so no shell ever reads the URL, and every
// target handed to it begins with "http", "https" or '/', never with '-'.
class XdgOpenLauncher : public ktWinWeb::Launcher {
public:
    // Expects a target that browserTarget has produced; nothing is checked here again.
    Error launch(const IString& target) override {
        ktIStringArray command;
        command.pushBack(IString(u"xdg-open"));
        command.pushBack(target);
        return ktOS::ProcessManager::instance()->start(command, ktOS::Filename());
    }

    // Looks the program up in the search path without starting it.
    bool isAvailable() override {
        return !ktOS::processInfo().findInSearchPath(u"xdg-open").isEmpty();
    }
};

std::atomic<ktWinWeb::Launcher*> installedLauncher{nullptr};

// Process-wide limits, read by each new request; atomics because downloads
// open their requests on threads of their own.
std::atomic<int32_t> connectTimeoutMs{ktWinWeb::Limits().connectTimeoutMs};
std::atomic<int32_t> lowSpeedBytesPerSecond{ktWinWeb::Limits().lowSpeedBytesPerSecond};
std::atomic<int32_t> lowSpeedSeconds{ktWinWeb::Limits().lowSpeedSeconds};
std::atomic<int32_t> totalTimeoutMs{ktWinWeb::Limits().totalTimeoutMs};

std::string utf8(const IString& text) {
    return std::string(text.asUTF8());
}

IString fromUtf8(const std::string& text) {
    return IString(text.c_str(), ktString::UTF8);
}

// Only the first text is lowered, so `b` must be given in lower case.
bool asciiEqualNoCase(const IString& a, const char16_t* b) {
    IString lower(a);
    lower.toLower();
    return lower == IString(b);
}

// The scheme of a URL ("http" in "http://..."), or empty when the text does
// not begin with one.
IString schemeOf(const IString& url) {
    const uint32_t colon = url.find(u':');
    if (colon == IString::npos || colon == 0)
        return IString();
    // The first character must be a letter; digits, "+", "-" and "." count only after it. A path
    // such as "/a:b" fails at its slash, so a colon inside a path does not turn it into a URL.
    for (uint32_t i = 0; i < colon; ++i) {
        const char16_t c = url.charAt(i);
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        const bool other = (c >= u'0' && c <= u'9') || c == u'+' || c == u'-' || c == u'.';
        if (!letter && !(i > 0 && other))
            return IString();
    }
    return url.substr(0, colon);
}

// The local path of a file URL (file:///p or file://localhost/p, percent
// escapes decoded), or empty when it names no local absolute path.
IString pathOfFileUrl(const IString& url) {
    // The caller has already matched the scheme in whatever case, so the first five characters are
    // known to be "file:" in some spelling.
    std::string text = utf8(url).substr(5); // after "file:"
    if (text.rfind("//", 0) != 0)
        return IString();
    text.erase(0, 2);
    if (text.size() >= 9 && asciiEqualNoCase(fromUtf8(text.substr(0, 9)), u"localhost"))
        text.erase(0, 9);
    if (text.empty() || text[0] != '/')
        return IString(); // another host
    std::string path;
    for (size_t i = 0; i < text.size(); ++i) {
        // An escape is decoded only when two hexadecimal digits follow: "%20" gives 2 * 16 + 0 =
        // 32, a space. An incomplete or malformed escape stays in the path as written.
        if (text[i] == '%' && i + 2 < text.size() && platHexDigitValue(text[i + 1]) >= 0 &&
            platHexDigitValue(text[i + 2]) >= 0) {
            path += static_cast<char>(platHexDigitValue(text[i + 1]) * 16 +
                                      platHexDigitValue(text[i + 2]));
            i += 2;
        } else {
            path += text[i];
        }
    }
    // "%00" decodes to a zero byte, at which fromUtf8 would end the text, and the path checked
    // would be shorter than the one given.
    if (path.find('\0') != std::string::npos)
        return IString();
    return fromUtf8(path);
}

Error refused(const IString& url, const char16_t* reason) {
    return Error(targetRefused, u"Refused to open \"%S\" in the browser: %S", url.asWChar(),
                 reason);
}

} // namespace

ktWinWeb* ktWeb::create(const IString& url) {
    return new ktWinWeb(url);
}

ktWinWeb::Launcher::~Launcher() = default;

ktWinWeb::ktWinWeb(const IString& url) : ktWeb(url) {}

ktWinWeb::~ktWinWeb() {
    close();
}

// Turns a URL into what the launcher may receive, or answers with an error and an empty target.
// Web addresses pass unchanged; a file is replaced by its resolved path. Other schemes, relative
// paths and empty texts are refused.
Error ktWinWeb::browserTarget(const IString& url, IString& target) {
    target = IString();
    for (uint32_t i = 0; i < url.length(); ++i) {
        const char16_t c = url.charAt(i);
        if (c < 0x20 || c == 0x7F)
            return refused(url, u"it contains control characters");
    }
    const IString scheme = schemeOf(url);
    if (asciiEqualNoCase(scheme, u"http") || asciiEqualNoCase(scheme, u"https")) {
        const uint32_t rest = scheme.length() + 1;
        if (url.length() < rest + 3 || url.charAt(rest) != u'/' || url.charAt(rest + 1) != u'/' ||
            url.charAt(rest + 2) == u'/')
            return refused(url, u"the web address has no host");
        target = url;
        return Error();
    }

    IString path;
    if (asciiEqualNoCase(scheme, u"file")) {
        path = pathOfFileUrl(url);
        if (path.isEmpty())
            return refused(url, u"the file address names no local file");
    } else if (scheme.isEmpty() && !url.isEmpty() && url.charAt(0) == u'/') {
        path = url;
    } else {
        return refused(url, u"only http and https addresses and help documents can be opened");
    }

    // A file must lie in the help folder once links and ".." are resolved.
    const std::string help = plat::realPath(utf8(ktWinHelp::helpFolder()));
    if (help.empty())
        return refused(url, u"the help folder does not exist");
    const std::string real = plat::realPath(utf8(path));
    if (real.empty())
        return refused(url, u"the file does not exist");
    // The slash is part of the comparison, so with the help folder "/app/Help" the file
    // "/app/Help2/x.pdf" does not match, and neither does the folder itself.
    if (real.compare(0, help.size() + 1, help + "/") != 0)
        return refused(url, u"only documents in the help folder can be opened");
    // The resolved path is passed on, not the text given, so the launcher gets the very path that
    // was compared.
    target = fromUtf8(real);
    return Error();
}

bool ktWinWeb::openInBrowser() {
    IString target;
    // Also clears an earlier error, since an accepted URL answers with an empty Error.
    lastError_ = browserTarget(url_, target);
    if (lastError_.isError())
        return false;
    Error launched = launcher()->launch(target);
    if (launched.isError()) {
        // The launcher's message may be null, so a fixed text takes its place.
        lastError_ =
            Error(launchFailed, u"Cannot open \"%S\" in the browser: %S", target.asWChar(),
                  launched.message() ? launched.message()->asWChar() : u"the launcher failed");
        return false;
    }
    return true;
}

// Opens the URL for readAt, reusing the request object of an earlier call if there is one. url_
// changes only on success; after a failure it keeps its former value and the request is gone.
bool ktWinWeb::open(const IString& url) {
    lastError_ = Error();
    if (!request_)
        request_ = std::make_unique<plat::WebRequest>();
    // Limits set for this object win over the process-wide ones. They are read afresh at each
    // open, so a later setLimits counts from the next open on.
    const Limits current = ownLimits_ ? requestLimits_ : limits();
    plat::WebTransferLimits transfer;
    transfer.connectTimeoutMs = current.connectTimeoutMs;
    transfer.lowSpeedBytesPerSecond = current.lowSpeedBytesPerSecond;
    transfer.lowSpeedSeconds = current.lowSpeedSeconds;
    transfer.totalTimeoutMs = current.totalTimeoutMs;
    request_->setLimits(transfer);
    request_->setUserAgent(userAgent);

    const IString requested(url); // `url` may be the object's own URL
    if (!request_->open(utf8(requested))) {
        // The error text belongs to the request, so it has to be read before close destroys the
        // request.
        lastError_ = Error(requestFailed, u"Cannot open \"%S\": %S", requested.asWChar(),
                           fromUtf8(request_->errorText()).asWChar());
        close();
        return false;
    }
    url_ = requested;
    const int64_t length = request_->contentLength();
    // A length that is unknown or too large for 32 bits is reported as -1: 3000000000 exceeds
    // 2147483647 and becomes -1.
    contentLength_ = length >= 0 && length <= std::numeric_limits<int32_t>::max()
                         ? static_cast<int32_t>(length)
                         : -1;
    return true;
}

void ktWinWeb::close() {
    request_.reset();
}

// Answers the number of bytes read or a negative value on failure. lastError_ is rewritten by each
// call, so a success wipes out the error of an earlier read.
int32_t ktWinWeb::readAt(int32_t offset, void* buffer, int32_t size) {
    if (!request_ || !request_->isOpen()) {
        lastError_ = Error(requestFailed, u"Nothing is open");
        return -1;
    }
    const int32_t n = request_->readAt(offset, buffer, size);
    if (n < 0)
        lastError_ = Error(requestFailed, u"Cannot read \"%S\": %S", url_.asWChar(),
                           fromUtf8(request_->errorText()).asWChar());
    else
        lastError_ = Error();
    return n;
}

// Opens the object's own URL anew and collects the body in pieces of up to 16384 bytes until a
// read answers 0. On a failed read the part collected so far is discarded.
bool ktWinWeb::readAll(CString& text) {
    text = CString();
    if (!open(url_))
        return false;
    // The whole body is kept, zero bytes included, and a transfer that
    // breaks off is a failure rather than a shorter document.
    char buffer[16384];
    int32_t offset = 0;
    for (;;) {
        const int32_t n = readAt(offset, buffer, static_cast<int32_t>(sizeof buffer));
        if (n < 0) {
            text = CString();
            return false;
        }
        if (n == 0)
            break;
        text.append(CString(buffer, static_cast<uint32_t>(n)));
        // Tested before the addition, because offset + n could exceed the 32-bit range and signed
        // overflow is undefined.
        if (offset > std::numeric_limits<int32_t>::max() - n) {
            lastError_ = Error(requestFailed, u"\"%S\" is too long to read whole", url_.asWChar());
            text = CString();
            return false;
        }
        offset += n;
    }
    return !text.isEmpty();
}

// Swaps in another launcher and returns the previous one, or null if none was installed; null
// brings xdg-open back. The launcher is not owned here, so it must outlive its use.
ktWinWeb::Launcher* ktWinWeb::setLauncher(Launcher* launcher) {
    return installedLauncher.exchange(launcher);
}

ktWinWeb::Launcher* ktWinWeb::launcher() {
    static XdgOpenLauncher xdgOpen;
    Launcher* installed = installedLauncher.load();
    return installed ? installed : &xdgOpen;
}

void ktWinWeb::setLimits(const Limits& limits) {
    connectTimeoutMs = limits.connectTimeoutMs;
    lowSpeedBytesPerSecond = limits.lowSpeedBytesPerSecond;
    lowSpeedSeconds = limits.lowSpeedSeconds;
    totalTimeoutMs = limits.totalTimeoutMs;
}

ktWinWeb::Limits ktWinWeb::limits() {
    Limits current;
    current.connectTimeoutMs = connectTimeoutMs;
    current.lowSpeedBytesPerSecond = lowSpeedBytesPerSecond;
    current.lowSpeedSeconds = lowSpeedSeconds;
    current.totalTimeoutMs = totalTimeoutMs;
    return current;
}

// From now on this object ignores the process-wide limits, even if the values given are equal to
// them.
void ktWinWeb::setRequestLimits(const Limits& limits) {
    ownLimits_ = true;
    requestLimits_ = limits;
}
