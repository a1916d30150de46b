// Top-level windows seen across the instances of the program run by the
// same user, so that a second start finds the first (FindWindowW) and can
// restore and raise it.
//
// Each process that makes a top-level window listens on a socket of its
// own, "w-<pid>", in the private folder of the DDE sockets. A request is one
// line; peers are checked with SO_PEERCRED (same user only):
//   LIST                -> one line per top-level window:
//                          handle, iconic, left, top, right, bottom, last
//                          active popup (hexadecimal/decimal, tab-separated),
//                          class and title (UTF-8, tabs and line breaks
//                          removed), then a line "END"
//   SHOW <handle> <cmd> -> ShowWindow in the owning process; "OK" or "NO"
//   RAISE <handle>      -> SetForegroundWindow there; "OK" or "NO"
// Handles of another process are stood in for by proxy handles of this
// one.
#include "Components/Platform/DDE/Dde.h"
#include "Components/Platform/Window/InstanceWindowsPrivate.h"
#include "Components/Platform/Window/WindowPrivate.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <poll.h>
#include <sstream>
#include <sys/socket.h>
#include <sys/un.h>
#include <system_error>
#include <thread>
#include <unistd.h>

using PlatRemote::RemoteWindow;

namespace {

// Proxy handles count up from here in steps of 4: 0x40000000, 0x40000004 and so on. isProxy
// recognizes them by this range alone.
constexpr uintptr_t kProxyBase = uintptr_t{0x40000000};
// Limits a single wait, not a whole exchange: connecting and each wait for more data get this time
// anew.
constexpr int kTimeoutMs = 1000;

// The remote value is a handle only inside the process pid. Here it is just a number to send back
// to that process.
struct Proxy {
    pid_t pid = 0;
    uintptr_t remote = 0;
};

// The mutex guards the other members and is never held while a socket is used. Entries are not
// removed, so a proxy keeps its meaning even after its window has gone.
struct InstanceRegistry {
    std::mutex mutex;
    std::map<uintptr_t, Proxy> proxies; // proxy handle -> remote window
    uintptr_t nextProxy = kProxyBase;
    bool listening = false;
    std::string socketPath;
};

// Allocated once and never deleted, so that the exit handler set up in publish can still use it
// whatever the order of destruction.
InstanceRegistry& instanceRegistry() {
    static auto* r = new InstanceRegistry;
    return *r;
}

// The kernel supplies these credentials, so the peer cannot state them itself. Both sides of a
// connection make this check.
bool peerIsSameUser(int fd) {
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == ::geteuid();
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    // The terminating zero must fit as well, hence >=. On Linux sun_path has 108 bytes, so the
    // longest path is 107.
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

bool writeAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        // send may take only part of the text, so the loop goes on from done. MSG_NOSIGNAL turns a
        // closed peer into an error; without it SIGPIPE could end the process.
        ssize_t n = ::send(fd, text.data() + done, text.size() - done, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

// Reads until the terminator, at most 1 MiB, within the time-out.
bool readUntil(int fd, const std::string& end, std::string* out) {
    char buffer[4096];
    while (out->size() < (1u << 20)) {
        // Tested on the collected text and not on the last chunk, so a terminator split between
        // two reads is still found, and a complete text returns without another wait.
        if (out->size() >= end.size() &&
            out->compare(out->size() - end.size(), end.size(), end) == 0)
            return true;
        pollfd p{fd, POLLIN, 0};
        if (::poll(&p, 1, kTimeoutMs) <= 0)
            return false;
        ssize_t n = ::recv(fd, buffer, sizeof buffer, 0);
        if (n < 0 && errno == EINTR)
            continue;
        // A peer that closes before the terminator has sent an incomplete text, which counts as a
        // failure.
        if (n <= 0)
            return false;
        out->append(buffer, static_cast<size_t>(n));
    }
    return false;
}

// Tabs and line breaks separate the fields and lines of a reply. A title with a tab left in it
// would give ten fields, and parseWindowList would drop the whole line.
std::string clean(const std::u16string& text) {
    std::string s = platToUtf8(text);
    for (char& c : s)
        if (c == '\t' || c == '\n' || c == '\r')
            c = ' ';
    return s;
}

std::string listWindows() {
    std::ostringstream out;
    std::lock_guard guard(PlatWin::lock());
    for (PlatWin::Window* w : PlatWin::desktop()->children) {
        // Windows on their way out are left out, so that another instance does not find one it can
        // no longer use.
        if (w->destroying || !w->cls)
            continue;
        POINT o = PlatWin::windowOrigin(w);
        // The window stands for itself unless its last active popup still exists, is visible and
        // is owned directly by it.
        HWND popup = w->handle;
        if (w->lastActivePopup)
            if (PlatWin::Window* p = PlatWin::find(w->lastActivePopup))
                if ((p->style & WS_VISIBLE) && p->owner == w)
                    popup = p->handle;
        // Handles are written in hexadecimal without a prefix and coordinates in decimal, so the
        // base is switched back after each handle. Right and bottom are the origin plus the size,
        // as the whole rectangle is sent in screen coordinates.
        out << std::hex << reinterpret_cast<uintptr_t>(w->handle) << std::dec << '\t'
            << ((w->style & WS_MINIMIZE) ? 1 : 0) << '\t' << o.x << '\t' << o.y << '\t'
            << o.x + (w->rect.right - w->rect.left) << '\t' << o.y + (w->rect.bottom - w->rect.top)
            << '\t' << std::hex << reinterpret_cast<uintptr_t>(popup) << std::dec << '\t'
            << clean(w->cls->name) << '\t' << clean(w->text) << '\n';
    }
    out << "END\n";
    return out.str();
}

std::string answer(const std::string& request) {
    std::istringstream in(request);
    std::string verb;
    in >> verb;
    if (verb == "LIST")
        return listWindows();
    uintptr_t handle = 0;
    in >> std::hex >> handle >> std::dec;
    HWND window = reinterpret_cast<HWND>(handle);
    {
        // The lock is held only for this check. ShowWindow and SetForegroundWindow below wait for
        // the thread that owns the window, and that thread may need the lock to get on.
        std::lock_guard guard(PlatWin::lock());
        PlatWin::Window* w = PlatWin::find(window);
        if (!w || !PlatWin::isTopLevel(w))
            return "NO\n";
    }
    if (verb == "SHOW") {
        // A request without a command leaves -1 here and is refused.
        int command = -1;
        in >> command;
        if (command < 0 || command > SW_SHOWDEFAULT)
            return "NO\n";
        ShowWindow(window, command);
        return "OK\n";
    }
    if (verb == "RAISE")
        return SetForegroundWindow(window) ? "OK\n" : "NO\n";
    return "NO\n";
}

// Owns the descriptor and closes it in every case. The peer is checked before anything is read;
// one that fails gets no answer, only the closed connection.
void answerConnection(int fd) {
    std::string request;
    if (peerIsSameUser(fd) && readUntil(fd, "\n", &request))
        writeAll(fd, answer(request));
    ::close(fd);
}

void serve(int listener) {
    for (;;) {
        int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) {
            // An interrupted call, or a connection dropped before it was accepted, says nothing
            // about the listener, so the loop goes on.
            if (errno == EINTR || errno == ECONNABORTED)
                continue;
            return;
        }
        // Showing or raising a window waits for the thread that owns it; a
        // thread per request keeps one that is not pumping messages from
        // stopping every later request (the asker gives up after its
        // time-out either way).
        try {
            std::thread(answerConnection, fd).detach();
        } catch (const std::system_error&) {
            // When no thread can be started the request is answered on this one, which also sees
            // to it that the descriptor is closed.
            answerConnection(fd);
        }
    }
}

// Connects within the time-out: a peer whose queue of pending connections
// is full would otherwise block the caller for as long as it stays so.
bool connectWithin(int fd, const sockaddr_un& address) {
    // The flags are kept so that the socket can be set back at the end; writeAll expects a send
    // that blocks and does not treat EAGAIN as a reason to try again.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags | O_NONBLOCK) != 0)
        return false;
    int rc = ::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof address);
    if (rc != 0 && (errno == EAGAIN || errno == EINPROGRESS)) {
        pollfd p{fd, POLLOUT, 0};
        int error = 0;
        socklen_t size = sizeof error;
        rc = ::poll(&p, 1, kTimeoutMs) == 1 &&
                     ::getsockopt(fd, SOL_SOCKET, SO_ERROR, &error, &size) == 0 && error == 0
                 ? 0
                 : -1;
    }
    return rc == 0 && ::fcntl(fd, F_SETFL, flags) == 0;
}

// ask builds the same name from a pid, and find recognizes the sockets by the "w-" prefix, so the
// three must change together.
std::string ownSocketName() {
    return "w-" + std::to_string(::getpid());
}

// Asks the instance of that process; the answer, or nothing.
bool ask(pid_t pid, const std::string& request, const std::string& end, std::string* reply) {
    std::string folder = platDdeDirectory();
    sockaddr_un address;
    if (folder.empty() || !fillAddress(folder + "/w-" + std::to_string(pid), address))
        return false;
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    // The order matters: the peer's user is checked before the request is sent. After a failure
    // the reply may hold part of an answer and must not be used.
    bool ok = connectWithin(fd, address) && peerIsSameUser(fd) && writeAll(fd, request) &&
              readUntil(fd, end, reply);
    ::close(fd);
    return ok;
}

// A process that has ended or does not answer looks the same as one without windows: the list is
// empty.
std::vector<RemoteWindow> remoteList(pid_t pid) {
    std::string reply;
    if (!ask(pid, "LIST\n", "END\n", &reply))
        return {};
    return PlatRemote::parseWindowList(reply);
}

// The same remote window gets the same proxy each time, so callers can compare handles. The search
// and the insertion share one lock, which keeps two threads from making two proxies for one
// window.
HWND proxyFor(pid_t pid, uintptr_t remote) {
    InstanceRegistry& reg = instanceRegistry();
    std::lock_guard lock(reg.mutex);
    for (auto& entry : reg.proxies)
        if (entry.second.pid == pid && entry.second.remote == remote)
            return reinterpret_cast<HWND>(entry.first);
    uintptr_t handle = reg.nextProxy;
    reg.nextProxy += 4;
    reg.proxies[handle] = Proxy{pid, remote};
    return reinterpret_cast<HWND>(handle);
}

// Copies the entry out, so that the caller can talk to the other process without holding the
// mutex.
bool lookup(HWND proxy, Proxy* out) {
    InstanceRegistry& reg = instanceRegistry();
    std::lock_guard lock(reg.mutex);
    auto it = reg.proxies.find(reinterpret_cast<uintptr_t>(proxy));
    if (it == reg.proxies.end())
        return false;
    *out = it->second;
    return true;
}

// Fetches the list anew on each call and caches nothing, so the answer follows the other process,
// at the price of a connection each time. False if the proxy is unknown, the process does not
// answer or the window is no longer listed.
bool remoteState(HWND proxy, RemoteWindow* out) {
    Proxy p;
    if (!lookup(proxy, &p))
        return false;
    for (const RemoteWindow& r : remoteList(p.pid))
        if (r.handle == p.remote) {
            *out = r;
            return true;
        }
    return false;
}

} // namespace

namespace PlatRemote {

// Lines that do not parse are skipped and the rest are kept. The fields 1a4, 0, 10, 20, 810, 620,
// 1a4, Main and Title give the handle 0x1a4, not iconic, the rectangle (10, 20, 810, 620) and the
// window as its own popup.
std::vector<RemoteWindow> parseWindowList(const std::string& reply) {
    std::vector<RemoteWindow> list;
    std::istringstream in(reply);
    std::string line;
    while (std::getline(in, line) && line != "END") {
        std::vector<std::string> f;
        size_t start = 0;
        // Empty fields are kept: a window without a title ends its line with a tab and still gives
        // nine fields.
        for (;;) {
            size_t tab = line.find('\t', start);
            f.push_back(
                line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
            if (tab == std::string::npos)
                break;
            start = tab + 1;
        }
        if (f.size() != 9)
            continue;
        auto number = [](const std::string& text, int base, long long* value) {
            char* end = nullptr;
            // strtoll sets errno only on overflow and does not clear it, so an old value would
            // spoil the test below. Empty text and trailing characters are refused too.
            errno = 0;
            *value = std::strtoll(text.c_str(), &end, base);
            return !text.empty() && errno == 0 && end && *end == 0;
        };
        long long v[7];
        bool ok = number(f[0], 16, &v[0]) && number(f[6], 16, &v[6]);
        // The range is checked before the values are narrowed to LONG below; the loop ends at the
        // first bad field.
        for (int i = 1; i <= 5 && ok; ++i)
            ok = number(f[static_cast<size_t>(i)], 10, &v[i]) && v[i] >= INT32_MIN &&
                 v[i] <= INT32_MAX;
        if (!ok || v[0] <= 0 || v[6] <= 0)
            continue;
        RemoteWindow r;
        r.handle = static_cast<uintptr_t>(v[0]);
        r.iconic = v[1] != 0;
        r.rect = RECT{static_cast<LONG>(v[2]), static_cast<LONG>(v[3]), static_cast<LONG>(v[4]),
                      static_cast<LONG>(v[5])};
        r.popup = static_cast<uintptr_t>(v[6]);
        r.cls = f[7];
        r.title = f[8];
        list.push_back(r);
    }
    return list;
}

void publish() {
    InstanceRegistry& reg = instanceRegistry();
    {
        // The flag is set before the socket exists, so two threads making their first windows at
        // the same time start one listener. It stays set if a step below fails, and later calls
        // return at once.
        std::lock_guard lock(reg.mutex);
        if (reg.listening)
            return;
        reg.listening = true;
    }
    std::string folder = platDdeDirectory();
    sockaddr_un address;
    if (folder.empty() || !fillAddress(folder + "/" + ownSocketName(), address))
        return;
    ::unlink(address.sun_path);
    int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return;
    // bind creates the socket file and fails if the path is already there. That is why a file left
    // by an earlier process with the same pid is unlinked before this.
    if (::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
        ::listen(fd, 8) != 0) {
        ::close(fd);
        return;
    }
    {
        // Recorded only once the socket listens, so the exit handler has no path to remove if the
        // setup failed.
        std::lock_guard lock(reg.mutex);
        reg.socketPath = address.sun_path;
    }
    // Serves for the life of the process; the socket file goes at exit.
    std::thread(serve, fd).detach();
    static bool registered = false;
    if (!registered) {
        registered = true;
        // The handler takes a plain function without captures and therefore gets the path from the
        // registry.
        std::atexit([] {
            std::string path;
            {
                InstanceRegistry& r = instanceRegistry();
                std::lock_guard lock(r.mutex);
                path = r.socketPath;
            }
            if (!path.empty())
                ::unlink(path.c_str());
        });
    }
}

// A test of the range only, without a lock: it accepts values from 0x40000000 to 0x4FFFFFFF,
// including ones never given out. lookup tells whether a proxy is known.
bool isProxy(HWND window) {
    uintptr_t v = reinterpret_cast<uintptr_t>(window);
    return v >= kProxyBase && v < kProxyBase + 0x10000000;
}

// The class is compared without regard to ASCII case, the title exactly; a null title accepts any.
// With several matches the first one met wins, and the order of the folder's entries is not
// defined.
HWND find(const std::u16string& className, const std::u16string* title) {
    std::string folder = platDdeDirectory();
    DIR* dir = folder.empty() ? nullptr : ::opendir(folder.c_str());
    if (!dir)
        return nullptr;
    // The pids are gathered first, so the folder is closed before the questions to other
    // processes, each of which may run into the time-out.
    std::vector<pid_t> pids;
    while (dirent* e = ::readdir(dir)) {
        if (std::strncmp(e->d_name, "w-", 2) != 0)
            continue;
        // atol answers 0 for a name without a number, which the next test rejects. This process is
        // left out because its own windows need no proxy.
        pid_t pid = static_cast<pid_t>(std::atol(e->d_name + 2));
        if (pid > 0 && pid != ::getpid())
            pids.push_back(pid);
    }
    ::closedir(dir);
    std::u16string wanted = platAsciiLower(className);
    for (pid_t pid : pids) {
        for (const RemoteWindow& r : remoteList(pid)) {
            if (platAsciiLower(platToUtf16(r.cls)) != wanted)
                continue;
            if (title && platToUtf16(r.title) != *title)
                continue;
            return proxyFor(pid, r.handle);
        }
    }
    return nullptr;
}

bool isWindow(HWND proxy) {
    RemoteWindow r;
    return remoteState(proxy, &r);
}

// A window that has gone or does not answer counts as not iconic.
bool isIconic(HWND proxy) {
    RemoteWindow r;
    return remoteState(proxy, &r) && r.iconic;
}

// On failure the caller's rectangle is left unchanged.
bool windowRect(HWND proxy, RECT* rect) {
    RemoteWindow r;
    if (!remoteState(proxy, &r))
        return false;
    *rect = r.rect;
    return true;
}

HWND lastActivePopup(HWND proxy) {
    Proxy p;
    RemoteWindow r;
    if (!lookup(proxy, &p) || !remoteState(proxy, &r))
        return nullptr;
    // A window that is its own popup keeps the proxy the caller already has; another popup gets a
    // proxy in the same process.
    return r.popup == r.handle ? proxy : proxyFor(p.pid, r.popup);
}

bool show(HWND proxy, int command) {
    Proxy p;
    std::string reply;
    char request[64];
    if (!lookup(proxy, &p))
        return false;
    // The handle goes out in hexadecimal without a prefix, as answer reads it: window 0x1a4 with
    // command 9 gives "SHOW 1a4 9". The longest request has 34 characters and fits the buffer.
    std::snprintf(request, sizeof request, "SHOW %llx %d\n",
                  static_cast<unsigned long long>(p.remote), command);
    // False also covers a time-out, after which the other process may still carry out the command.
    return ask(p.pid, request, "\n", &reply) && reply == "OK\n";
}

bool raise(HWND proxy) {
    Proxy p;
    std::string reply;
    if (!lookup(proxy, &p))
        return false;
    char request[64];
    std::snprintf(request, sizeof request, "RAISE %llx\n",
                  static_cast<unsigned long long>(p.remote));
    // "OK" repeats the result of SetForegroundWindow in the owning process, so a refusal there is
    // false here.
    return ask(p.pid, request, "\n", &reply) && reply == "OK\n";
}

} // namespace PlatRemote
