#include "Components/Platform/Web/platWebRequest.h"

#include <curl/curl.h>

#include <strings.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <mutex>
#include <new>
#include <string_view>

namespace plat {
namespace {

// curl needs its global set-up once, before the first handle and never at the
// same time as anything else; it is left in place at exit because requests
// may still be running on other threads then.
void initCurlOnce() {
    static std::once_flag once;
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// A read that lands this far ahead of the transfer's position, or less, reads
// on and drops the bytes in between: cheaper than a new request with a range.
constexpr int64_t forwardSkipLimit = 64 * 1024;

// The longest wait for socket activity between two turns of the transfer;
// curl's own timers (connect and low-speed time-outs) may wake it earlier.
constexpr int pollIntervalMs = 500;

// Percent-encodes the bytes that may not appear in a URL as they are: the
// space, control characters and everything outside ASCII. Text that is
// already encoded stays as it is.
std::string encodeUrl(const std::string& url) {
    static const char hex[] = "0123456789ABCDEF";
    std::string out;
    out.reserve(url.size());
    for (unsigned char c : url) {
        if (c <= 0x20 || c >= 0x7F) {
            out += '%';
            out += hex[c >> 4];
            out += hex[c & 15];
        } else {
            out += static_cast<char>(c);
        }
    }
    return out;
}

// The loopback addresses never go through a proxy; whatever the user's
// no_proxy names is kept.
std::string noProxyList() {
    const char* env = std::getenv("no_proxy");
    if (!env || !*env)
        env = std::getenv("NO_PROXY");
    std::string list = env ? env : "";
    if (list == "*")
        return list;
    if (!list.empty())
        list += ',';
    list += "127.0.0.1,localhost,::1";
    return list;
}

WebRequest::Failure failureOf(CURLcode code) {
    switch (code) {
    case CURLE_OK:
        return WebRequest::Failure::none;
    case CURLE_OPERATION_TIMEDOUT:
        return WebRequest::Failure::timedOut;
    case CURLE_COULDNT_RESOLVE_PROXY:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_CONNECT:
        return WebRequest::Failure::connect;
    case CURLE_SSL_CONNECT_ERROR:
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CERTPROBLEM:
    case CURLE_SSL_CIPHER:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
    case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
    case CURLE_SSL_INVALIDCERTSTATUS:
        return WebRequest::Failure::tls;
    case CURLE_UNSUPPORTED_PROTOCOL:
    case CURLE_URL_MALFORMAT:
        return WebRequest::Failure::badUrl;
    default:
        return WebRequest::Failure::transfer;
    }
}

} // namespace

struct WebRequest::Impl {
    std::string userAgent;
    WebTransferLimits limits;

    // Handles and settings of the open URL.
    CURLM* multi = nullptr;
    CURL* easy = nullptr;
    curl_slist* headers = nullptr;
    char errorBuffer[CURL_ERROR_SIZE] = {};
    std::string url;
    std::string noProxy;
    bool isHttp = false;
    bool isOpen = false;
    int64_t contentLength = -1;
    int32_t status = 0;

    Failure failure = Failure::none;
    std::string errorText;

    // The transfer under way (one per range).
    bool active = false; // `easy` is attached to `multi`
    bool done = false;   // curl has finished the transfer
    CURLcode result = CURLE_OK;
    bool headersDone = false; // the final response's headers are in
    bool locationSeen = false;
    bool pastEnd = false; // the range asked for starts behind the body
    std::string buffer;   // body bytes received and not yet read
    size_t bufferPos = 0;
    int64_t position = 0; // body offset of buffer[bufferPos]
    int64_t skip = 0;     // bytes still to drop (a server that ignored the range)
    std::string rangeText;

    size_t available() const { return buffer.size() - bufferPos; }

    void fail(Failure f, std::string text) {
        failure = f;
        errorText = std::move(text);
    }

    void failFromCurl(CURLcode code) {
        fail(failureOf(code), errorBuffer[0] ? std::string(errorBuffer) : curl_easy_strerror(code));
    }

    static size_t onHeader(char* data, size_t size, size_t count, void* user) {
        auto* d = static_cast<Impl*>(user);
        const size_t n = size * count;
        std::string_view line(data, n);
        if (line.starts_with("HTTP/")) {
            // A new response begins (after an interim answer or a redirect).
            d->headersDone = false;
            d->locationSeen = false;
        } else if (line == "\r\n" || line == "\n") {
            long code = 0;
            curl_easy_getinfo(d->easy, CURLINFO_RESPONSE_CODE, &code);
            const bool interim = code >= 100 && code < 200;
            const bool redirect = code >= 300 && code < 400 && d->locationSeen;
            if (!interim && !redirect)
                d->headersDone = true;
        } else if (n >= 9 && strncasecmp(data, "location:", 9) == 0) {
            d->locationSeen = true;
        }
        return n;
    }

    static size_t onBody(char* data, size_t size, size_t count, void* user) {
        auto* d = static_cast<Impl*>(user);
        const size_t n = size * count;
        d->headersDone = true;
        const size_t drop =
            static_cast<size_t>(std::min<int64_t>(d->skip, static_cast<int64_t>(n)));
        d->skip -= static_cast<int64_t>(drop);
        try {
            if (d->bufferPos > 0 && d->bufferPos * 2 >= d->buffer.size()) {
                d->buffer.erase(0, d->bufferPos);
                d->bufferPos = 0;
            }
            d->buffer.append(data + drop, n - drop);
        } catch (const std::bad_alloc&) {
            return 0; // curl ends the transfer with a write error
        }
        return n;
    }

    // Runs the transfer until `enough` holds or curl is done with it.
    template <class Enough> void pump(Enough enough) {
        while (active && !done && !enough()) {
            int running = 0;
            CURLMcode mc = curl_multi_perform(multi, &running);
            if (mc != CURLM_OK) {
                done = true;
                result = CURLE_RECV_ERROR;
                std::snprintf(errorBuffer, sizeof errorBuffer, "%s", curl_multi_strerror(mc));
                break;
            }
            int left = 0;
            while (CURLMsg* msg = curl_multi_info_read(multi, &left)) {
                if (msg->msg == CURLMSG_DONE && msg->easy_handle == easy) {
                    done = true;
                    result = msg->data.result;
                }
            }
            if (done || enough())
                break;
            curl_multi_poll(multi, nullptr, 0, pollIntervalMs, nullptr);
        }
    }

    void stopTransfer() {
        if (active)
            curl_multi_remove_handle(multi, easy);
        active = false;
        done = false;
        result = CURLE_OK;
        headersDone = false;
        locationSeen = false;
        pastEnd = false;
        buffer.clear();
        bufferPos = 0;
        skip = 0;
    }

    bool configure() {
        const bool https = url.size() >= 6 && strncasecmp(url.c_str(), "https:", 6) == 0;
        noProxy = noProxyList();
        headers = curl_slist_append(headers, "Pragma: no-cache");
        headers = curl_slist_append(headers, "Cache-Control: no-cache");
        bool ok = headers != nullptr;
        auto set = [&ok](CURLcode c) { ok = ok && c == CURLE_OK; };
        set(curl_easy_setopt(easy, CURLOPT_URL, url.c_str()));
        set(curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https,file"));
        set(curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, https ? "https" : "http,https"));
        set(curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L));
        set(curl_easy_setopt(easy, CURLOPT_MAXREDIRS, 10L));
        set(curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L));
        set(curl_easy_setopt(easy, CURLOPT_USERAGENT,
                             userAgent.empty() ? nullptr : userAgent.c_str()));
        set(curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers));
        set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L));
        set(curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L));
        set(curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS,
                             static_cast<long>(std::max(limits.connectTimeoutMs, 1))));
        set(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_LIMIT,
                             static_cast<long>(std::max(limits.lowSpeedBytesPerSecond, 1))));
        set(curl_easy_setopt(easy, CURLOPT_LOW_SPEED_TIME,
                             static_cast<long>(std::max(limits.lowSpeedSeconds, 1))));
        set(curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS,
                             static_cast<long>(std::max(limits.totalTimeoutMs, 0))));
        set(curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L));
        set(curl_easy_setopt(easy, CURLOPT_NOPROXY, noProxy.c_str()));
        set(curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, errorBuffer));
        set(curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &Impl::onHeader));
        set(curl_easy_setopt(easy, CURLOPT_HEADERDATA, this));
        set(curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &Impl::onBody));
        set(curl_easy_setopt(easy, CURLOPT_WRITEDATA, this));
        return ok;
    }

    // Starts a transfer of the body from `from` on and waits for its headers.
    bool startTransfer(int64_t from) {
        stopTransfer();
        rangeText = from > 0 ? std::to_string(from) + "-" : std::string();
        if (curl_easy_setopt(easy, CURLOPT_RANGE, from > 0 ? rangeText.c_str() : nullptr) !=
            CURLE_OK) {
            fail(Failure::transfer, "cannot request a byte range");
            return false;
        }
        errorBuffer[0] = 0;
        if (curl_multi_add_handle(multi, easy) != CURLM_OK) {
            fail(Failure::transfer, "cannot start the transfer");
            return false;
        }
        active = true;
        pump([this] { return headersDone; });
        if (done && result != CURLE_OK) {
            failFromCurl(result);
            stopTransfer();
            return false;
        }
        long code = 0;
        curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &code);
        status = static_cast<int32_t>(code);
        position = from;
        if (isHttp) {
            if (from > 0 && code == 416) {
                // Range not satisfiable: the offset lies behind the body.
                stopTransfer();
                pastEnd = true;
                return true;
            }
            if (code >= 400) {
                fail(Failure::httpStatus, "HTTP status " + std::to_string(code));
                stopTransfer();
                return false;
            }
            if (from > 0 && code != 206) {
                // The server sent the whole body: drop what lies before `from`.
                const size_t drop =
                    static_cast<size_t>(std::min<int64_t>(from, static_cast<int64_t>(available())));
                bufferPos += drop;
                skip = from - static_cast<int64_t>(drop);
            }
        }
        return true;
    }

    void closeAll() {
        stopTransfer();
        if (easy)
            curl_easy_cleanup(easy);
        if (multi)
            curl_multi_cleanup(multi);
        if (headers)
            curl_slist_free_all(headers);
        easy = nullptr;
        multi = nullptr;
        headers = nullptr;
        isOpen = false;
    }
};

WebRequest::WebRequest() : d_(std::make_unique<Impl>()) {
    initCurlOnce();
}

WebRequest::~WebRequest() {
    d_->closeAll();
}

void WebRequest::setUserAgent(const std::string& agent) {
    d_->userAgent = agent;
}

void WebRequest::setLimits(const WebTransferLimits& limits) {
    d_->limits = limits;
}

const WebTransferLimits& WebRequest::limits() const {
    return d_->limits;
}

bool WebRequest::open(const std::string& url) {
    Impl& d = *d_;
    d.closeAll();
    d.fail(Failure::none, std::string());
    d.status = 0;
    d.url = encodeUrl(url);

    // Only web and file URLs are fetched; curl would speak many more
    // protocols, and URLs arrive from documents downloaded off the network.
    CURLU* parsed = curl_url();
    char* scheme = nullptr;
    const bool parsedOk =
        parsed &&
        curl_url_set(parsed, CURLUPART_URL, d.url.c_str(), CURLU_NON_SUPPORT_SCHEME) == CURLUE_OK &&
        curl_url_get(parsed, CURLUPART_SCHEME, &scheme, 0) == CURLUE_OK;
    const std::string schemeText = scheme ? scheme : "";
    curl_free(scheme);
    curl_url_cleanup(parsed);
    if (!parsedOk) {
        d.fail(Failure::badUrl, "malformed URL: " + d.url);
        return false;
    }
    if (schemeText != "http" && schemeText != "https" && schemeText != "file") {
        d.fail(Failure::badUrl, "URL scheme not supported: " + schemeText);
        return false;
    }
    d.isHttp = schemeText != "file";

    d.multi = curl_multi_init();
    d.easy = curl_easy_init();
    if (!d.multi || !d.easy || !d.configure()) {
        d.fail(Failure::transfer, "cannot set up the request");
        d.closeAll();
        return false;
    }
    if (!d.startTransfer(0)) {
        d.closeAll();
        return false;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(d.easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    if (length < 0 && d.done)
        length = static_cast<curl_off_t>(d.available()); // the whole body is already here
    d.contentLength = length;
    d.isOpen = true;
    return true;
}

void WebRequest::close() {
    d_->closeAll();
}

bool WebRequest::isOpen() const {
    return d_->isOpen;
}

int64_t WebRequest::contentLength() const {
    return d_->contentLength;
}

int32_t WebRequest::httpStatus() const {
    return d_->status;
}

int32_t WebRequest::readAt(int64_t offset, void* buffer, int32_t size) {
    Impl& d = *d_;
    if (!d.isOpen) {
        d.fail(Failure::notOpen, "nothing is open");
        return -1;
    }
    if (offset < 0 || size < 0 || (size > 0 && !buffer)) {
        d.fail(Failure::notOpen, "bad read arguments");
        return -1;
    }
    d.fail(Failure::none, std::string());
    if (size == 0 || (d.contentLength >= 0 && offset >= d.contentLength))
        return 0;

    const int64_t reach = static_cast<int64_t>(d.available()) + (d.done ? 0 : forwardSkipLimit);
    const bool onTheWay = d.active && offset >= d.position && offset - d.position <= reach;
    if (!onTheWay && !d.startTransfer(offset))
        return -1;
    if (d.pastEnd)
        return 0;

    // Read on to the offset when it lies a little ahead.
    while (d.position < offset) {
        d.pump([&d] { return d.available() > 0; });
        const size_t take = static_cast<size_t>(
            std::min<int64_t>(offset - d.position, static_cast<int64_t>(d.available())));
        if (take == 0) {
            if (d.done && d.result != CURLE_OK) {
                d.failFromCurl(d.result);
                return -1;
            }
            return 0; // the body ended before the offset
        }
        d.bufferPos += take;
        d.position += static_cast<int64_t>(take);
    }

    const size_t want = static_cast<size_t>(size);
    d.pump([&d, want] { return d.available() >= want; });
    const size_t n = std::min(want, d.available());
    if (n == 0 && d.done && d.result != CURLE_OK) {
        d.failFromCurl(d.result);
        return -1;
    }
    std::memcpy(buffer, d.buffer.data() + d.bufferPos, n);
    d.bufferPos += n;
    d.position += static_cast<int64_t>(n);
    return static_cast<int32_t>(n);
}

WebRequest::Failure WebRequest::failure() const {
    return d_->failure;
}

const std::string& WebRequest::errorText() const {
    return d_->errorText;
}

} // namespace plat
