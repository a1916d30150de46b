#pragma once

#include <cstdint>
#include <memory>
#include <string>

namespace plat {

/// Limits that every transfer of a `WebRequest` obeys, so that a server that
/// stops answering cannot hold the calling thread for ever.
struct WebTransferLimits {
    /// Longest time for name resolution, connection and TLS handshake, in
    /// milliseconds; values below 1 are taken as 1.
    int32_t connectTimeoutMs = 30000;
    /// A transfer that moves fewer than `lowSpeedBytesPerSecond` bytes per
    /// second for `lowSpeedSeconds` seconds in a row is aborted as timed out.
    /// This covers a server that accepts the connection and never answers as
    /// well as one that stalls half-way through a body. Values below 1 are
    /// taken as 1.
    int32_t lowSpeedBytesPerSecond = 1;
    int32_t lowSpeedSeconds = 30;
    /// Longest time for a whole transfer, from the request to the last byte
    /// of the body, in milliseconds; 0 (or below) sets no such limit. A
    /// caller that must have its answer by a deadline sets what is left.
    int32_t totalTimeoutMs = 0;
};

/// One GET request for a web or file URL, read as a stream of bytes that can
/// also be read at any offset.
///
/// `open` sends the request and waits for the response headers; the body
/// then arrives as it is read. Reading where the previous read ended
/// continues the same transfer; reading elsewhere starts a new transfer of
/// the same URL with a byte range ("Range: bytes=N-"), and a server that
/// ignores ranges is read from the start with the first N bytes dropped.
///
/// Only http, https and file URLs are fetched, and redirects only lead to
/// http or https (from an https URL only to https). Certificates of https
/// servers are always verified; nothing here can turn that off. HTTP answers
/// of 400 and above count as failures. System proxy settings come from the
/// usual environment variables (http_proxy, https_proxy, no_proxy); the
/// loopback addresses are always reached directly.
///
/// Threads: an object is used by one thread at a time; separate objects may
/// run on separate threads at once.
class WebRequest {
public:
    /// Why the last operation failed.
    enum class Failure {
        none,
        notOpen,    ///< nothing was open (or the arguments were unusable)
        badUrl,     ///< a URL that cannot be parsed or whose scheme is not allowed
        timedOut,   ///< the connect, low-speed or total time-out fired
        connect,    ///< the host was not found or refused the connection
        tls,        ///< the TLS handshake or the certificate check failed
        httpStatus, ///< the server answered with a status of 400 or above
        transfer,   ///< any other failure while the body was on its way
    };

    WebRequest();
    ~WebRequest();
    WebRequest(const WebRequest&) = delete;
    WebRequest& operator=(const WebRequest&) = delete;

    /// The User-Agent header of the requests that follow.
    void setUserAgent(const std::string& agent);
    /// Limits of the transfers that follow (those of a transfer under way do
    /// not change).
    void setLimits(const WebTransferLimits& limits);
    const WebTransferLimits& limits() const;

    /// Closes what is open, then requests the URL (UTF-8; spaces, control
    /// characters and non-ASCII bytes are sent percent-encoded) and waits for
    /// the response headers. True when the body is ready to be read; on
    /// failure nothing stays open.
    bool open(const std::string& url);
    /// Ends the transfer and frees its connection; safe when nothing is open.
    void close();
    bool isOpen() const;

    /// Body length in bytes from the response of `open`, or -1 when the
    /// server did not tell (chunked answers). Kept after `close`.
    int64_t contentLength() const;
    /// HTTP status of the last response (0 for file URLs or before any).
    int32_t httpStatus() const;

    /// Reads up to `size` bytes of the body starting `offset` bytes from its
    /// beginning into `buffer`, waiting until `size` bytes have arrived or the
    /// body ends. Answers the count read (0 at or past the end), or -1 when
    /// nothing is open, the arguments are unusable or the transfer failed
    /// (bytes that arrived before a failure are still delivered first).
    int32_t readAt(int64_t offset, void* buffer, int32_t size);

    Failure failure() const;
    /// Text of the last failure (empty after success).
    const std::string& errorText() const;

private:
    struct Impl;
    std::unique_ptr<Impl> d_;
};

} // namespace plat
