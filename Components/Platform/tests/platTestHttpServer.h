#pragma once

// A tiny HTTP/1.1 server on 127.0.0.1 for the web tests: it serves pages set
// by the test, answers byte ranges, can stay silent or stall half-way, and
// records every request it receives. One thread accepts, one thread serves
// each connection; every answer closes its connection. Header-only, so that
// the tests of the framework's web object can start one as well.

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <map>
#include <mutex>
#include <random>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace plat::test {

class LocalHttpServer {
public:
    struct Page {
        int status = 200;
        std::string body;
        /// Answer "Range: bytes=N-" and "bytes=N-M" with 206 (or 416 past the end).
        bool ranges = true;
        /// Send Content-Length; otherwise the body ends when the connection closes.
        bool sendLength = true;
        /// Read the request and never answer.
        bool silent = false;
        /// Send the headers and this many body bytes, then fall silent.
        size_t stallAfter = std::string::npos;
        /// A Location header (for redirects).
        std::string location;
    };

    struct Request {
        std::string method;
        std::string target;
        /// Header names in lower case.
        std::map<std::string, std::string> headers;

        std::string header(const std::string& name) const {
            auto it = headers.find(name);
            return it == headers.end() ? std::string() : it->second;
        }
    };

    LocalHttpServer() {
        if (::pipe(wake_) != 0)
            throw std::runtime_error("pipe");
        listenFd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in addr{};
        addr.sin_family = AF_INET;
        addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        addr.sin_port = 0;
        socklen_t len = sizeof addr;
        if (listenFd_ < 0 || ::bind(listenFd_, reinterpret_cast<sockaddr*>(&addr), len) != 0 ||
            ::listen(listenFd_, 16) != 0 ||
            ::getsockname(listenFd_, reinterpret_cast<sockaddr*>(&addr), &len) != 0)
            throw std::runtime_error("cannot listen on 127.0.0.1");
        port_ = ntohs(addr.sin_port);
        acceptor_ = std::thread([this] { acceptLoop(); });
    }

    ~LocalHttpServer() {
        // The wake pipe is never read: once written, every wait sees it.
        const char c = 'x';
        [[maybe_unused]] ssize_t w = ::write(wake_[1], &c, 1);
        acceptor_.join();
        for (std::thread& t : workers_)
            t.join();
        ::close(listenFd_);
        ::close(wake_[0]);
        ::close(wake_[1]);
    }

    LocalHttpServer(const LocalHttpServer&) = delete;
    LocalHttpServer& operator=(const LocalHttpServer&) = delete;

    void setPage(const std::string& path, Page page) {
        std::lock_guard<std::mutex> lock(mutex_);
        pages_[path] = std::move(page);
    }

    /// How a connection that starts with a TLS handshake is treated: answered
    /// with a plain-text error (the client's handshake fails at once), or held
    /// without an answer (the client's connect time-out fires).
    void setSilentToTls(bool silent) { tlsSilent_ = silent; }

    uint16_t port() const { return port_; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(port_) + path;
    }

    std::vector<Request> requests() const {
        std::lock_guard<std::mutex> lock(mutex_);
        return requests_;
    }

    /// Waits until clients have closed `count` connections that got no
    /// answer (silent pages, held handshakes, requests cut short): the sign
    /// that a client gave up waiting. No time limit of its own: a client
    /// that never gives up is what the caller's test must catch.
    void waitForUnansweredCloses(int count) const {
        std::unique_lock<std::mutex> lock(mutex_);
        closed_.wait(lock, [&] { return unansweredCloses_ >= count; });
    }

private:
    // Waits until `fd` is ready for `events` or the server stops; false when
    // the server stops.
    bool waitFor(int fd, short events) const {
        pollfd fds[2] = {{fd, events, 0}, {wake_[0], POLLIN, 0}};
        for (;;) {
            int r = ::poll(fds, 2, -1);
            if (r < 0 && errno == EINTR)
                continue;
            if (r < 0 || (fds[1].revents & POLLIN))
                return false;
            return true;
        }
    }

    void acceptLoop() {
        for (;;) {
            if (!waitFor(listenFd_, POLLIN))
                return;
            int fd = ::accept4(listenFd_, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0)
                continue;
            workers_.emplace_back([this, fd] {
                serve(fd);
                ::close(fd);
            });
        }
    }

    bool sendAll(int fd, const char* data, size_t n) const {
        while (n > 0) {
            if (!waitFor(fd, POLLOUT))
                return false;
            ssize_t sent = ::send(fd, data, n, MSG_NOSIGNAL);
            if (sent < 0 && errno == EINTR)
                continue;
            if (sent <= 0)
                return false;
            data += sent;
            n -= static_cast<size_t>(sent);
        }
        return true;
    }

    void noteUnansweredClose() {
        {
            std::lock_guard<std::mutex> lock(mutex_);
            ++unansweredCloses_;
        }
        closed_.notify_all();
    }

    // Keeps the connection without answering until the client gives up or
    // the server stops.
    void holdUntilClosed(int fd) {
        char chunk[4096];
        while (waitFor(fd, POLLIN)) {
            ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got == 0)
                noteUnansweredClose();
            if (got == 0 || (got < 0 && errno != EINTR))
                return;
        }
    }

    static std::string lower(std::string s) {
        for (char& c : s)
            if (c >= 'A' && c <= 'Z')
                c = static_cast<char>(c - 'A' + 'a');
        return s;
    }

    static const char* reason(int status) {
        switch (status) {
        case 200:
            return "OK";
        case 206:
            return "Partial Content";
        case 301:
            return "Moved Permanently";
        case 302:
            return "Found";
        case 404:
            return "Not Found";
        case 416:
            return "Range Not Satisfiable";
        default:
            return "Status";
        }
    }

    void serve(int fd) {
        std::string in;
        char chunk[4096];
        while (in.find("\r\n\r\n") == std::string::npos) {
            if (!waitFor(fd, POLLIN))
                return;
            ssize_t got = ::recv(fd, chunk, sizeof chunk, 0);
            if (got < 0 && errno == EINTR)
                continue;
            if (got == 0)
                noteUnansweredClose();
            if (got <= 0)
                return;
            in.append(chunk, static_cast<size_t>(got));
            if (in[0] == '\x16') { // a TLS ClientHello
                if (tlsSilent_) {
                    holdUntilClosed(fd);
                } else {
                    static const char answer[] =
                        "HTTP/1.1 400 Bad Request\r\nConnection: close\r\n\r\n";
                    sendAll(fd, answer, sizeof answer - 1);
                }
                return;
            }
        }

        Request request;
        size_t lineEnd = in.find("\r\n");
        const std::string first = in.substr(0, lineEnd);
        const size_t sp1 = first.find(' ');
        const size_t sp2 = first.find(' ', sp1 + 1);
        request.method = first.substr(0, sp1);
        request.target = first.substr(sp1 + 1, sp2 - sp1 - 1);
        for (size_t pos = lineEnd + 2;;) {
            size_t end = in.find("\r\n", pos);
            if (end == std::string::npos || end == pos)
                break;
            const std::string line = in.substr(pos, end - pos);
            const size_t colon = line.find(':');
            if (colon != std::string::npos) {
                size_t v = colon + 1;
                while (v < line.size() && line[v] == ' ')
                    ++v;
                request.headers[lower(line.substr(0, colon))] = line.substr(v);
            }
            pos = end + 2;
        }

        Page page;
        bool found = false;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            requests_.push_back(request);
            auto it = pages_.find(request.target);
            if (it != pages_.end()) {
                page = it->second;
                found = true;
            }
        }
        if (!found) {
            page = Page();
            page.status = 404;
            page.body = "<html>not found</html>";
        }
        if (page.silent) {
            holdUntilClosed(fd);
            return;
        }

        int status = page.status;
        std::string body = page.body;
        std::string extra;
        const std::string range = request.header("range");
        if (page.ranges && status == 200 && range.rfind("bytes=", 0) == 0) {
            const size_t total = page.body.size();
            const size_t dash = range.find('-');
            const size_t from = std::stoull(range.substr(6, dash - 6));
            size_t to = total == 0 ? 0 : total - 1;
            if (dash + 1 < range.size())
                to = std::min<size_t>(to, std::stoull(range.substr(dash + 1)));
            if (from >= total) {
                status = 416;
                body.clear();
                extra += "Content-Range: bytes */" + std::to_string(total) + "\r\n";
            } else {
                status = 206;
                body = page.body.substr(from, to - from + 1);
                extra += "Content-Range: bytes " + std::to_string(from) + "-" + std::to_string(to) +
                         "/" + std::to_string(total) + "\r\n";
            }
        }
        std::string head = "HTTP/1.1 " + std::to_string(status) + " " + reason(status) + "\r\n";
        if (page.sendLength || status != 200)
            head += "Content-Length: " + std::to_string(body.size()) + "\r\n";
        if (!page.location.empty())
            head += "Location: " + page.location + "\r\n";
        head += extra + "Connection: close\r\n\r\n";
        if (!sendAll(fd, head.data(), head.size()))
            return;
        if (page.stallAfter != std::string::npos) {
            if (sendAll(fd, body.data(), std::min(page.stallAfter, body.size())))
                holdUntilClosed(fd);
            return;
        }
        if (!sendAll(fd, body.data(), body.size()))
            return;
        ::shutdown(fd, SHUT_WR);
    }

    int listenFd_ = -1;
    int wake_[2] = {-1, -1};
    uint16_t port_ = 0;
    std::atomic<bool> tlsSilent_{false};
    std::thread acceptor_;
    std::vector<std::thread> workers_; // touched by the acceptor only, joined after it
    mutable std::mutex mutex_;
    mutable std::condition_variable closed_;
    std::map<std::string, Page> pages_;
    std::vector<Request> requests_;
    int unansweredCloses_ = 0;
};

/// A body of n bytes of any value, the same for the same seed.
inline std::string randomBody(size_t n, unsigned seed) {
    std::mt19937 gen(seed);
    std::string s(n, '\0');
    for (char& c : s)
        c = static_cast<char>(gen() & 0xFF);
    return s;
}

/// A page with this body and every other setting at its default.
inline LocalHttpServer::Page page(std::string body) {
    LocalHttpServer::Page p;
    p.body = std::move(body);
    return p;
}

} // namespace plat::test
