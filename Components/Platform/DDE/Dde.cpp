/*
 * Carries DDE connect, execute and poke requests between processes of one user over Unix stream
 * sockets. A server instance has one service thread, which polls its listeners and conversations
 * and runs the callback; a client call blocks in its own caller until the answer or a time-out.
 * Strings, data blocks, instances and client conversations sit in shared tables under one mutex,
 * which is not held while a callback runs, so that the callback can use these functions itself.
 * Listener changes reach the service thread through an event descriptor. DdeInitializeW must come
 * first, as the other calls that take an instance look it up in the table.
 */
#include "Components/Platform/DDE/Dde.h"

#include "Components/Platform/Shell/UserFolders.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <memory>
#include <mutex>
#include <poll.h>
#include <set>
#include <string>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

// Wire format: every message is a 32-bit length (of what follows), a kind
// byte and its fields; numbers are 32-bit little-endian, texts a 32-bit
// unit count and UTF-16 units, byte blocks a 32-bit count and the bytes.
enum Kind : BYTE {
    KindHello = 1,     // client: pid, instance, service, topic
    KindConnected = 2, // server: accepted (0 or 1)
    KindTransact = 3,  // client: id, type, format, item, data
    KindResult = 4,    // server: id, result flags
};

// DdeCreateStringHandleW applies the same limit, so a name it accepts is never refused by
// Reader::text on the other side.
constexpr uint32_t kMaxTextUnits = 255;
// The extra 2048 bytes hold what surrounds the data. The largest transaction adds 1 kind byte, 12
// for three numbers, 4 + 510 for the item and 4 for the block count, 531 in all; a hello takes at
// most 1037.
constexpr uint32_t kMaxFrameBytes = kDdeMaxDataBytes + 2048;
constexpr int kConnectTimeoutMs = 5000;

using Clock = std::chrono::steady_clock;

// Collects the fields of one message in the order Reader takes them out again. No field carries a
// tag, so both sides must change together when a field is added or moved.
class Writer {
public:
    void u32(uint32_t value) {
        for (int i = 0; i < 4; ++i)
            bytes_.push_back(static_cast<BYTE>(value >> (8 * i)));
    }
    void text(const std::u16string& value) {
        u32(static_cast<uint32_t>(value.size()));
        for (char16_t unit : value) {
            bytes_.push_back(static_cast<BYTE>(unit));
            bytes_.push_back(static_cast<BYTE>(unit >> 8));
        }
    }
    void block(const BYTE* data, size_t size) {
        u32(static_cast<uint32_t>(size));
        bytes_.insert(bytes_.end(), data, data + size);
    }
    std::vector<BYTE> frame(Kind kind) const {
        Writer out;
        // The length counts the kind byte but not itself. A result message with two numbers has 8
        // bytes of fields, so its length is 9 and 13 bytes go out.
        out.u32(static_cast<uint32_t>(bytes_.size() + 1));
        out.bytes_.push_back(kind);
        out.bytes_.insert(out.bytes_.end(), bytes_.begin(), bytes_.end());
        return out.bytes_;
    }

private:
    std::vector<BYTE> bytes_;
};

// Takes fields from a received body without reading past its end. A failed read clears `ok`, which
// nothing sets again, so callers can read a whole message and test it once. It doesn't copy the
// body, which must outlive the reader.
class Reader {
public:
    Reader(const BYTE* data, size_t size) : p_(data), n_(size) {}
    uint32_t u32() {
        if (n_ < 4) {
            ok = false;
            return 0;
        }
        const uint32_t value =
            uint32_t(p_[0]) | uint32_t(p_[1]) << 8 | uint32_t(p_[2]) << 16 | uint32_t(p_[3]) << 24;
        p_ += 4;
        n_ -= 4;
        return value;
    }
    std::u16string text() {
        const uint32_t units = u32();
        // The count comes from the peer, so it is checked against the limit and the bytes left
        // before memory is taken. Widening to size_t comes before the doubling.
        if (!ok || units > kMaxTextUnits || n_ < size_t(units) * 2) {
            ok = false;
            return {};
        }
        std::u16string out(units, u'\0');
        for (uint32_t i = 0; i < units; ++i)
            out[i] = static_cast<char16_t>(p_[2 * i] | p_[2 * i + 1] << 8);
        p_ += size_t(units) * 2;
        n_ -= size_t(units) * 2;
        return out;
    }
    std::vector<BYTE> block() {
        const uint32_t size = u32();
        // The block may not claim more bytes than the body still holds; this bounds the allocation
        // by what was really received.
        if (!ok || n_ < size) {
            ok = false;
            return {};
        }
        std::vector<BYTE> out(p_, p_ + size);
        p_ += size;
        n_ -= size;
        return out;
    }
    bool ok = true;

private:
    const BYTE* p_;
    size_t n_;
};

struct Frame {
    Kind kind = KindHello;
    std::vector<BYTE> body;
};

// Takes one whole frame off the front of the buffer; false when none is
// complete yet. A frame too large or too small marks the stream broken.
bool popFrame(std::vector<BYTE>& buffer, Frame& frame, bool& broken) {
    if (buffer.size() < 4)
        return false;
    const uint32_t length = uint32_t(buffer[0]) | uint32_t(buffer[1]) << 8 |
                            uint32_t(buffer[2]) << 16 | uint32_t(buffer[3]) << 24;
    // Checked as soon as the four length bytes are there, so a bad length ends the stream at once
    // instead of making the caller gather bytes for it.
    if (length < 1 || length > kMaxFrameBytes) {
        broken = true;
        return false;
    }
    if (buffer.size() < 4 + size_t(length))
        return false;
    frame.kind = static_cast<Kind>(buffer[4]);
    // With length 9 the frame covers bytes 0 to 12: the kind at 4 and the body from 5 to 12. Bytes
    // after it belong to the next frame and move to the front.
    frame.body.assign(buffer.begin() + 5, buffer.begin() + 4 + length);
    buffer.erase(buffer.begin(), buffer.begin() + 4 + length);
    return true;
}

// Reads what the socket has; false on end of stream or error.
bool readAvailable(int fd, std::vector<BYTE>& buffer) {
    BYTE chunk[65536];
    for (;;) {
        const ssize_t got = ::recv(fd, chunk, sizeof chunk, MSG_DONTWAIT);
        if (got > 0) {
            buffer.insert(buffer.end(), chunk, chunk + got);
            // A short read means the socket is drained for now. A full chunk may have more behind
            // it, so the loop asks again.
            if (size_t(got) < sizeof chunk)
                return true;
            continue;
        }
        if (got < 0 && errno == EINTR)
            continue;
        if (got < 0 && (errno == EAGAIN || errno == EWOULDBLOCK))
            return true;
        return false;
    }
}

int millisecondsLeft(Clock::time_point deadline) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    // poll takes an int and treats a negative time-out as endless, so a passed deadline must
    // become 0. Part milliseconds are cut off: 0.9 ms left counts as 0.
    return left.count() <= 0 ? 0 : left.count() > INT_MAX ? INT_MAX : int(left.count());
}

// Sends every byte before the deadline; false on error or time-out.
bool sendAll(int fd, const std::vector<BYTE>& bytes, Clock::time_point deadline) {
    size_t sent = 0;
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a vanished peer into an error return instead of a SIGPIPE that could
        // end the process. MSG_DONTWAIT leaves the waiting to poll below, where the deadline
        // applies.
        const ssize_t n =
            ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            sent += size_t(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            pollfd entry{fd, POLLOUT, 0};
            const int wait = millisecondsLeft(deadline);
            if (wait == 0 || (::poll(&entry, 1, wait) <= 0 && errno != EINTR))
                return false;
            continue;
        }
        return false;
    }
    return true;
}

// Waits for the next whole frame before the deadline.
enum class ReadStatus { Frame, TimedOut, Closed };
ReadStatus readFrame(int fd, std::vector<BYTE>& buffer, Frame& frame, Clock::time_point deadline) {
    for (;;) {
        bool broken = false;
        // The buffer is tried before the socket, because an earlier read may have brought this
        // frame along with the last one, and poll would not report bytes that have already been
        // taken out.
        if (popFrame(buffer, frame, broken))
            return ReadStatus::Frame;
        if (broken)
            return ReadStatus::Closed;
        pollfd entry{fd, POLLIN, 0};
        // A passed deadline still polls once with time 0, so bytes that have already arrived are
        // read rather than reported as a time-out.
        const int ready = ::poll(&entry, 1, millisecondsLeft(deadline));
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready == 0)
            return ReadStatus::TimedOut;
        if (ready < 0 || !readAvailable(fd, buffer))
            return ReadStatus::Closed;
    }
}

bool peerIsSameUser(int fd) {
    // The kernel supplies these credentials, not the peer. Both ends use the check: the server on
    // accept, and the client before it sends its hello.
    ucred credentials{};
    socklen_t size = sizeof credentials;
    return ::getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &credentials, &size) == 0 &&
           size == sizeof credentials && credentials.uid == ::geteuid();
}

// --- Private folder and socket names ------------------------------------

bool ownedFolder(const char* path) {
    // lstat does not follow a symbolic link, so a link to a folder is refused even when its target
    // would pass.
    struct stat st;
    return path && path[0] == '/' && ::lstat(path, &st) == 0 && S_ISDIR(st.st_mode) &&
           st.st_uid == ::geteuid();
}

std::u16string lowered(const std::u16string& text) {
    return platAsciiLower(text);
}

// The socket of a service: a hash of the name without case, so that any
// name fits the socket path; the server checks the full name on connect.
std::string socketPath(const std::u16string& service) {
    const std::string folder = platDdeDirectory();
    if (folder.empty())
        return {};
    uint64_t hash = 14695981039346656037ull;
    // Client and server each work out the path from the name alone, so the result must be the same
    // in each process. Lower-casing first makes names that differ in ASCII case meet at one
    // socket; both bytes of each unit count.
    for (char16_t unit : lowered(service)) {
        hash = (hash ^ (unit & 0xFF)) * 1099511628211ull;
        hash = (hash ^ (unit >> 8)) * 1099511628211ull;
    }
    char name[24];
    // The name takes 3 characters, 16 hex digits and a NUL, 20 of the 24 bytes.
    std::snprintf(name, sizeof name, "/s-%016llx", static_cast<unsigned long long>(hash));
    std::string path = folder + name;
    // A path that doesn't fit the address becomes empty, which fillAddress refuses; cutting it
    // short could lead to a different socket.
    return path.size() < sizeof(sockaddr_un{}.sun_path) ? path : std::string();
}

bool fillAddress(const std::string& path, sockaddr_un& address) {
    std::memset(&address, 0, sizeof address);
    address.sun_family = AF_UNIX;
    if (path.empty() || path.size() >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.c_str(), path.size() + 1);
    return true;
}

// --- Shared state ---------------------------------------------------------

std::mutex& stateMutex() {
    static std::mutex mutex;
    return mutex;
}

// One interned text. It keeps the spelling of its first creation, while the lookup key in
// `stringIds` is its lower-case form.
struct StringEntry {
    std::u16string text;
    uint32_t references = 0;
};

// Data behind an HDDEDATA, whose value is the address of this object. The block belongs to
// `State::blocks` from makeBlock until it is freed or consumed by a transaction.
struct DataBlock {
    std::vector<BYTE> bytes;
    HSZ item = nullptr;
    UINT format = 0;
    bool appOwned = false;
};

// One registered service name. Device and inode identify the socket file it made, so that
// unlinkListener can tell it from a later file at the same path.
struct Listener {
    std::u16string service;
    int fd = -1;
    std::string path;
    dev_t device = 0;
    ino_t inode = 0;
};

// Held by the instance table and by the service thread, so it outlives its removal from the table.
// `listeners` and `stopping` are used under the state mutex. A `wakeFd` of -1 after set-up marks a
// client-only instance, which has no thread.
struct Instance {
    DWORD id = 0;
    PFNCALLBACK callback = nullptr;
    DWORD flags = 0;
    UINT lastError = DMLERR_NO_ERROR;
    std::vector<Listener> listeners;
    std::vector<int> closing; // listener sockets for the service thread to close
    int wakeFd = -1;
    bool stopping = false;
    std::thread service;
};

// The client end of a conversation. `buffer` carries bytes received beyond the last frame over to
// the next transaction, so it must live as long as the socket.
struct ClientConversation {
    DWORD instance = 0;
    int fd = -1;
    uint32_t nextTransaction = 1;
    std::vector<BYTE> buffer;
};

struct State {
    std::map<std::u16string, uintptr_t> stringIds; // by lowered text
    std::map<uintptr_t, StringEntry> strings;
    // Numbering starts at 1 so that no id turns into a null handle, which stands for "no string".
    uintptr_t nextString = 1;
    // The blocks now alive. A handle is compared with this set before it is dereferenced, so an
    // unknown one is turned away without touching its memory.
    std::set<DataBlock*> blocks;
    std::map<DWORD, std::shared_ptr<Instance>> instances;
    DWORD nextInstance = 1;
    std::map<uintptr_t, std::shared_ptr<ClientConversation>> clients;
    uintptr_t nextConversation = 1;
};

State& state() {
    static State* s = new State; // lives until exit; service threads may outlive statics
    return *s;
}

// The caller must hold the state mutex while looking up; the returned pointer then stays usable
// after the lock is gone.
std::shared_ptr<Instance> findInstance(DWORD id) {
    auto it = state().instances.find(id);
    return it == state().instances.end() ? nullptr : it->second;
}

// Takes the state mutex itself, and that mutex is not recursive: code already holding it must set
// `lastError` directly.
void setError(DWORD instance, UINT error) {
    std::lock_guard<std::mutex> lock(stateMutex());
    if (auto found = findInstance(instance))
        found->lastError = error;
}

// The caller holds the state mutex. Creating "Sheet" and then "SHEET" gives the same handle with
// two references and the text "Sheet". Each call needs its own release, and an empty text gives
// the null handle.
HSZ makeString(const std::u16string& text) {
    if (text.empty())
        return nullptr;
    State& s = state();
    const std::u16string key = lowered(text);
    auto it = s.stringIds.find(key);
    uintptr_t id;
    if (it == s.stringIds.end()) {
        id = s.nextString++;
        s.stringIds[key] = id;
        s.strings[id] = StringEntry{text, 0};
    } else {
        id = it->second;
    }
    ++s.strings[id].references;
    return reinterpret_cast<HSZ>(id);
}

bool releaseString(HSZ handle) {
    State& s = state();
    auto it = s.strings.find(reinterpret_cast<uintptr_t>(handle));
    if (it == s.strings.end())
        return false;
    // Both maps lose the entry together; a key left in `stringIds` would lead the next makeString
    // to a number without its text. The same text created later gets a new number.
    if (--it->second.references == 0) {
        s.stringIds.erase(lowered(it->second.text));
        s.strings.erase(it);
    }
    return true;
}

bool stringText(HSZ handle, std::u16string& text) {
    auto it = state().strings.find(reinterpret_cast<uintptr_t>(handle));
    if (it == state().strings.end())
        return false;
    text = it->second.text;
    return true;
}

HSZ makeStringLocked(const std::u16string& text) {
    std::lock_guard<std::mutex> lock(stateMutex());
    return makeString(text);
}

void releaseStringLocked(HSZ handle) {
    if (!handle)
        return;
    std::lock_guard<std::mutex> lock(stateMutex());
    releaseString(handle);
}

// Locks the state mutex itself, so callers must not hold it.
HDDEDATA makeBlock(std::vector<BYTE> bytes, UINT format) {
    auto* block = new DataBlock;
    block->bytes = std::move(bytes);
    block->format = format;
    std::lock_guard<std::mutex> lock(stateMutex());
    state().blocks.insert(block);
    return reinterpret_cast<HDDEDATA>(block);
}

DataBlock* findBlock(HDDEDATA handle) {
    auto* block = reinterpret_cast<DataBlock*>(handle);
    return state().blocks.count(block) ? block : nullptr;
}

void wake(const Instance& instance) {
    const uint64_t one = 1;
    // Wakes that come before the thread reads add up in the event counter and are taken as one.
    // The write's result is dropped because a full counter is readable anyway.
    if (instance.wakeFd >= 0)
        (void)!::write(instance.wakeFd, &one, sizeof one);
}

// --- The service thread of a server instance ----------------------------

struct ServerConversation {
    int fd = -1;
    std::u16string service;
    bool connected = false;
    bool sameInstance = false;
    HCONV handle = nullptr;
    HSZ topic = nullptr;
    HSZ serviceHandle = nullptr;
    std::vector<BYTE> buffer;
};

class Server {
public:
    explicit Server(std::shared_ptr<Instance> instance) : instance_(std::move(instance)) {}

    void run() {
        for (;;) {
            std::vector<std::pair<int, std::u16string>> listeners;
            {
                // Sockets given up by other threads are closed here because this thread is not
                // inside poll now. The listener list is copied in the same lock, since
                // DdeNameService may change it while poll waits.
                std::lock_guard<std::mutex> lock(stateMutex());
                for (int fd : instance_->closing)
                    ::close(fd);
                instance_->closing.clear();
                if (instance_->stopping)
                    break;
                for (const Listener& l : instance_->listeners)
                    listeners.emplace_back(l.fd, l.service);
            }
            std::vector<pollfd> fds;
            // Slot 0 is the wake descriptor, then come the listeners, then the conversations. With
            // 2 listeners, the first conversation is at index 3; the reads of `revents` below rely
            // on this order.
            fds.push_back({instance_->wakeFd, POLLIN, 0});
            for (const auto& l : listeners)
                fds.push_back({l.first, POLLIN, 0});
            for (const ServerConversation& c : conversations_)
                fds.push_back({c.fd, POLLIN, 0});
            if (::poll(fds.data(), fds.size(), -1) < 0) {
                if (errno == EINTR)
                    continue;
                break;
            }
            if (fds[0].revents) {
                // Reading resets the counter; otherwise poll would report it again at once and the
                // loop would spin.
                uint64_t count;
                (void)!::read(instance_->wakeFd, &count, sizeof count);
            }
            // Taken before accept adds entries: new conversations have no poll slot this round and
            // are first looked at in the next. Accepting before serving also keeps the list from
            // growing while a conversation is referred to.
            const size_t conversationCount = conversations_.size();
            std::vector<bool> readable(conversationCount);
            for (size_t i = 0; i < conversationCount; ++i)
                readable[i] = fds[1 + listeners.size() + i].revents != 0;
            for (size_t i = 0; i < listeners.size(); ++i)
                if (fds[1 + i].revents & POLLIN)
                    accept(listeners[i].first, listeners[i].second);
            for (size_t i = 0; i < conversationCount; ++i)
                if (readable[i])
                    serviceConversation(conversations_[i]);
            // Closed conversations are dropped only now, when nothing refers to their positions
            // any more.
            std::vector<ServerConversation> open;
            for (ServerConversation& c : conversations_) {
                if (c.fd >= 0)
                    open.push_back(std::move(c));
            }
            conversations_.swap(open);
        }
        // When the instance stops, conversations end without a disconnect callback.
        for (ServerConversation& c : conversations_)
            close(c, false);
        conversations_.clear();
    }

private:
    HDDEDATA call(UINT type, UINT format, HCONV conversation, HSZ a, HSZ b, HDDEDATA data,
                  ULONG_PTR data1, ULONG_PTR data2) {
        // Must be called without the state mutex: the callback may ask for strings or data, and
        // those functions lock it. An instance without a callback answers null, which refuses
        // connections.
        return instance_->callback
                   ? instance_->callback(type, format, conversation, a, b, data, data1, data2)
                   : nullptr;
    }

    void accept(int listener, const std::u16string& service) {
        // The listener and the new socket are both non-blocking, so a client that gave up between
        // poll and accept cannot hold up the thread.
        const int fd = ::accept4(listener, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK);
        if (fd < 0)
            return;
        if (!peerIsSameUser(fd)) {
            ::close(fd);
            return;
        }
        ServerConversation c;
        c.fd = fd;
        c.service = service;
        conversations_.push_back(std::move(c));
    }

    void close(ServerConversation& c, bool notify) {
        // The callback runs before the strings are released and the socket is closed. A
        // conversation that was never accepted gives no notice.
        if (c.connected && notify && !(instance_->flags & CBF_SKIP_DISCONNECTS))
            call(XTYP_DISCONNECT, 0, c.handle, nullptr, nullptr, nullptr, 0, c.sameInstance);
        releaseStringLocked(c.topic);
        releaseStringLocked(c.serviceHandle);
        c.topic = c.serviceHandle = nullptr;
        ::close(c.fd);
        c.fd = -1;
    }

    void reply(ServerConversation& c, const Writer& w, Kind kind) {
        // The limit keeps a client that doesn't read from stalling the other conversations for
        // longer. A failed send closes the conversation, so callers must look at `fd` before using
        // it again.
        if (!sendAll(c.fd, w.frame(kind), Clock::now() + std::chrono::seconds(5)))
            close(c, true);
    }

    void serviceConversation(ServerConversation& c) {
        if (!readAvailable(c.fd, c.buffer)) {
            close(c, true);
            return;
        }
        Frame frame;
        bool broken = false;
        // One read can bring several frames, or only part of one, which stays in the buffer. `fd`
        // is tested each time because handling a frame may close the conversation.
        while (c.fd >= 0 && popFrame(c.buffer, frame, broken)) {
            // A conversation opens with exactly one hello, and transactions follow once it is
            // accepted. Any other kind or order ends it.
            if (!c.connected && frame.kind == KindHello)
                hello(c, frame);
            else if (c.connected && frame.kind == KindTransact)
                transact(c, frame);
            else
                broken = true;
            if (broken)
                break;
        }
        if (broken && c.fd >= 0)
            close(c, true);
    }

    void hello(ServerConversation& c, const Frame& frame) {
        Reader r(frame.body.data(), frame.body.size());
        const pid_t pid = static_cast<pid_t>(r.u32());
        const DWORD clientInstance = r.u32();
        const std::u16string service = r.text();
        const std::u16string topic = r.text();
        bool accepted = false;
        // Two names could share a hash and so a socket path, hence the comparison of the full
        // name.
        if (r.ok && lowered(service) == lowered(c.service)) {
            // Instance numbers are counted per process, so the process id must match too before a
            // connection counts as one to itself.
            c.sameInstance = pid == ::getpid() && clientInstance == instance_->id;
            const DWORD flags = instance_->flags;
            if (!(flags & CBF_FAIL_CONNECTIONS) &&
                !(c.sameInstance && (flags & CBF_FAIL_SELFCONNECTIONS))) {
                // Made before the callback, which receives them as handles. If the connection is
                // refused, close releases them.
                c.topic = makeStringLocked(topic);
                c.serviceHandle = makeStringLocked(service);
                CONVCONTEXT context;
                accepted = call(XTYP_CONNECT, 0, nullptr, c.topic, c.serviceHandle, nullptr,
                                reinterpret_cast<ULONG_PTR>(&context), c.sameInstance) != nullptr;
            }
        }
        Writer w;
        w.u32(accepted ? 1 : 0);
        if (accepted) {
            std::lock_guard<std::mutex> lock(stateMutex());
            // The number is given only after acceptance, so the connect callback sees a null
            // conversation. It comes from the same counter as client handles, which keeps the two
            // apart within the process.
            c.handle = reinterpret_cast<HCONV>(state().nextConversation++);
        }
        // Set before the reply: if sending fails, close then gives the callback a disconnect to
        // match the connect it accepted.
        c.connected = accepted;
        reply(c, w, KindConnected);
        if (!accepted && c.fd >= 0)
            close(c, false);
    }

    void transact(ServerConversation& c, const Frame& frame) {
        Reader r(frame.body.data(), frame.body.size());
        const uint32_t id = r.u32();
        const UINT type = r.u32();
        const UINT format = r.u32();
        const std::u16string item = r.text();
        std::vector<BYTE> data = r.block();
        if (!r.ok) {
            close(c, true);
            return;
        }
        // Also the answer for types that are not handled or that the flags block, so the client
        // hears a refusal instead of waiting for its time-out.
        DWORD result = DDE_FNOTPROCESSED;
        const DWORD flags = instance_->flags;
        if ((type == XTYP_EXECUTE && !(flags & CBF_FAIL_EXECUTES)) ||
            (type == XTYP_POKE && !(flags & CBF_FAIL_POKES))) {
            const HSZ itemHandle = type == XTYP_POKE ? makeStringLocked(item) : nullptr;
            // The block lives for the length of the callback, which must copy what it wants to
            // keep.
            const HDDEDATA block = makeBlock(std::move(data), format);
            const HDDEDATA answer = call(type, type == XTYP_POKE ? format : 0, c.handle, c.topic,
                                         itemHandle, block, 0, 0);
            // The callback's return value is read as DDE flags here, not as a data handle to be
            // freed.
            result = static_cast<DWORD>(reinterpret_cast<uintptr_t>(answer));
            DdeFreeDataHandle(block);
            releaseStringLocked(itemHandle);
        }
        Writer w;
        // The id goes back unchanged so that the client can match the answer to its request.
        w.u32(id);
        w.u32(result);
        reply(c, w, KindResult);
    }

    std::shared_ptr<Instance> instance_;
    std::vector<ServerConversation> conversations_;
};

void stopService(const std::shared_ptr<Instance>& instance) {
    {
        // Must be entered without the state mutex: the service thread needs it to see `stopping`,
        // and the join would otherwise wait for ever. The flag is set before the wake, so the
        // woken thread finds it.
        std::lock_guard<std::mutex> lock(stateMutex());
        instance->stopping = true;
    }
    wake(*instance);
    if (instance->service.joinable()) {
        // True when the callback itself uninitializes the instance. A thread cannot join itself,
        // so it is detached and ends once the callback has returned to the loop.
        if (instance->service.get_id() == std::this_thread::get_id())
            instance->service.detach();
        else
            instance->service.join();
    }
    for (int fd : instance->closing)
        ::close(fd);
    instance->closing.clear();
    if (instance->wakeFd >= 0)
        ::close(instance->wakeFd);
    instance->wakeFd = -1;
}

// Removes a listener's socket file, but only while it is still the one
// this listener made.
void unlinkListener(const Listener& listener) {
    // Another server may have taken the path over since. Removing by name alone would cut that
    // server off from its clients.
    struct stat st;
    if (::lstat(listener.path.c_str(), &st) == 0 && st.st_dev == listener.device &&
        st.st_ino == listener.inode)
        ::unlink(listener.path.c_str());
}

bool registerService(Instance& instance, const std::u16string& service) {
    // The caller holds the state mutex. Registering a name twice, in any ASCII case, succeeds
    // without a second socket.
    for (const Listener& l : instance.listeners)
        if (lowered(l.service) == lowered(service))
            return true;
    const std::string path = socketPath(service);
    sockaddr_un address;
    if (!fillAddress(path, address))
        return false;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd < 0)
        return false;
    int bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
    // bind fails this way whenever the path exists, whether or not a server still listens, so a
    // trial connection finds out which it is.
    if (bound != 0 && errno == EADDRINUSE) {
        // A live server keeps its name; a socket left by a dead one goes.
        const int probe = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        const bool live = probe >= 0 && ::connect(probe, reinterpret_cast<sockaddr*>(&address),
                                                  sizeof address) == 0;
        // A socket file without a listener refuses the connection; other errors leave the file
        // alone. `errno` is read before the probe is closed, as close may change it.
        const bool stale = !live && errno == ECONNREFUSED;
        if (probe >= 0)
            ::close(probe);
        struct stat st;
        if (stale && ::lstat(path.c_str(), &st) == 0 && S_ISSOCK(st.st_mode)) {
            ::unlink(path.c_str());
            bound = ::bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
        }
    }
    struct stat st;
    // The file's identity is read through its path because fstat on the descriptor would describe
    // the socket object, not the file in the folder.
    if (bound != 0 || ::listen(fd, 16) != 0 || ::lstat(path.c_str(), &st) != 0) {
        ::close(fd);
        return false;
    }
    Listener listener;
    listener.service = service;
    listener.fd = fd;
    listener.path = path;
    listener.device = st.st_dev;
    listener.inode = st.st_ino;
    instance.listeners.push_back(listener);
    return true;
}

} // namespace

std::string platDdeDirectory() {
    // The runtime folder is preferred, with the user's temporary folder as fallback. Client and
    // server find each other only if both arrive at the same folder, so their environments must
    // agree on this variable.
    const char* runtime = std::getenv("XDG_RUNTIME_DIR");
    if (ownedFolder(runtime)) {
        const std::string folder = std::string(runtime) + "/quillmere-dde";
        if (platMakePrivateFolder(folder))
            return folder;
    }
    const std::string own = platUserTempFolder();
    if (own.empty())
        return {};
    const std::string folder = own + "/dde";
    return platMakePrivateFolder(folder) ? folder : std::string();
}

UINT DdeInitializeW(DWORD* instance, PFNCALLBACK callback, DWORD flags, DWORD) {
    if (!instance || *instance != 0)
        return DMLERR_INVALIDPARAMETER;
    auto made = std::make_shared<Instance>();
    made->callback = callback;
    made->flags = flags;
    if (!(flags & APPCMD_CLIENTONLY)) {
        // The event descriptor also decides the rest: it leads to a service thread below, and
        // without it DdeNameService refuses to register.
        made->wakeFd = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
        if (made->wakeFd < 0)
            return DMLERR_SYS_ERROR;
    }
    {
        // The instance is in the table before its thread starts, so calls made from that thread
        // can find it.
        std::lock_guard<std::mutex> lock(stateMutex());
        made->id = state().nextInstance++;
        state().instances[made->id] = made;
    }
    if (made->wakeFd >= 0)
        made->service = std::thread([made] { Server(made).run(); });
    *instance = made->id;
    return DMLERR_NO_ERROR;
}

BOOL DdeUninitialize(DWORD instance) {
    std::shared_ptr<Instance> found;
    std::vector<std::shared_ptr<ClientConversation>> clients;
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        found = findInstance(instance);
        if (!found)
            return FALSE;
        // Leaving the table first makes new calls with this id fail while the rest is taken down.
        // The listener files go under the same lock, so no registration can slip in between.
        state().instances.erase(instance);
        for (const Listener& l : found->listeners) {
            unlinkListener(l);
            found->closing.push_back(l.fd);
        }
        found->listeners.clear();
        for (auto it = state().clients.begin(); it != state().clients.end();) {
            if (it->second->instance == instance) {
                clients.push_back(it->second);
                it = state().clients.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (const auto& c : clients)
        ::close(c->fd);
    // Runs after the lock is released, as stopService locks the mutex itself and waits for a
    // thread that needs it.
    stopService(found);
    return TRUE;
}

UINT DdeGetLastError(DWORD instance) {
    std::lock_guard<std::mutex> lock(stateMutex());
    auto found = findInstance(instance);
    if (!found)
        return DMLERR_DLL_NOT_INITIALIZED;
    // Reading clears the error, so a second call in a row reports none.
    const UINT error = found->lastError;
    found->lastError = DMLERR_NO_ERROR;
    return error;
}

HSZ DdeCreateStringHandleW(DWORD instance, LPCWSTR text, int codePage) {
    std::lock_guard<std::mutex> lock(stateMutex());
    auto found = findInstance(instance);
    if (!found)
        return nullptr;
    // A text of 255 units is accepted and one of 256 refused. An empty text passes but yields the
    // null handle with no error set.
    if (!text || (codePage != 0 && codePage != CP_WINUNICODE) ||
        platStrLen16(text) > kMaxTextUnits) {
        found->lastError = DMLERR_INVALIDPARAMETER;
        return nullptr;
    }
    return makeString(text);
}

BOOL DdeFreeStringHandle(DWORD instance, HSZ handle) {
    std::lock_guard<std::mutex> lock(stateMutex());
    // Strings are shared by the instances of the process; the instance only has to exist, and need
    // not be the one that created the handle.
    return findInstance(instance) && releaseString(handle) ? TRUE : FALSE;
}

int DdeCmpStringHandles(HSZ a, HSZ b) {
    if (a == b)
        return 0;
    // The order follows the handle numbers, that is the order of creation, not the alphabet. Texts
    // differing only in ASCII case share a handle and compare equal.
    return reinterpret_cast<uintptr_t>(a) < reinterpret_cast<uintptr_t>(b) ? -1 : 1;
}

DWORD DdeQueryStringW(DWORD instance, HSZ handle, LPWSTR buffer, DWORD max, int) {
    std::lock_guard<std::mutex> lock(stateMutex());
    std::u16string text;
    if (!findInstance(instance) || !stringText(handle, text))
        return 0;
    if (!buffer)
        return static_cast<DWORD>(text.size());
    if (max == 0)
        return 0;
    // One unit is kept for the NUL: "Sheet" with a `max` of 5 gives "Shee" and returns 4. A null
    // buffer above asks for the full length, without the NUL.
    const size_t count = std::min<size_t>(text.size(), max - 1);
    std::copy(text.begin(), text.begin() + count, buffer);
    buffer[count] = 0;
    return static_cast<DWORD>(count);
}

HDDEDATA DdeNameService(DWORD instance, HSZ service, HSZ, UINT command) {
    std::shared_ptr<Instance> found;
    bool ok = false;
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        found = findInstance(instance);
        if (!found)
            return nullptr;
        std::u16string name;
        if (found->wakeFd < 0) {
            found->lastError = DMLERR_DLL_USAGE; // a client-only instance
        } else if (command & DNS_REGISTER) {
            ok = stringText(service, name) && registerService(*found, name);
            if (!ok)
                found->lastError = DMLERR_SYS_ERROR;
        } else if (command & DNS_UNREGISTER) {
            // A null service handle withdraws all names of the instance. A valid name that isn't
            // registered still counts as success.
            const bool all = service == nullptr;
            if (!all && !stringText(service, name)) {
                found->lastError = DMLERR_INVALIDPARAMETER;
            } else {
                ok = true;
                auto& ls = found->listeners;
                for (auto it = ls.begin(); it != ls.end();) {
                    if (all || lowered(it->service) == lowered(name)) {
                        unlinkListener(*it);
                        // The socket is handed over rather than closed here: the service thread
                        // may be polling it, and its number could be reused for another file
                        // meanwhile.
                        found->closing.push_back(it->fd);
                        it = ls.erase(it);
                    } else {
                        ++it;
                    }
                }
            }
        } else {
            found->lastError = DMLERR_INVALIDPARAMETER;
        }
    }
    // Makes the thread leave poll and rebuild its list. Without this, a new listener would go
    // unheard until some other event came.
    wake(*found);
    // Only a non-null mark of success; it is not a data block and findBlock does not know it.
    return ok ? reinterpret_cast<HDDEDATA>(uintptr_t(1)) : nullptr;
}

HCONV DdeConnect(DWORD instance, HSZ service, HSZ topic, CONVCONTEXT*) {
    std::u16string serviceName;
    std::u16string topicName;
    {
        // The names are copied under the lock and the exchange runs without it. The server may be
        // another instance in this process, whose thread needs the mutex to answer.
        std::lock_guard<std::mutex> lock(stateMutex());
        auto found = findInstance(instance);
        if (!found)
            return nullptr;
        if (!stringText(service, serviceName) || (topic && !stringText(topic, topicName))) {
            found->lastError = DMLERR_INVALIDPARAMETER;
            return nullptr;
        }
    }
    sockaddr_un address;
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    // The steps run left to right and stop at the first failure. The socket turns non-blocking
    // only after the connection is made, and the peer's user is checked before any name is sent.
    bool connected = fd >= 0 && fillAddress(socketPath(serviceName), address) &&
                     ::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0 &&
                     peerIsSameUser(fd) && ::fcntl(fd, F_SETFL, O_NONBLOCK) == 0;
    auto conversation = std::make_shared<ClientConversation>();
    conversation->instance = instance;
    conversation->fd = fd;
    if (connected) {
        Writer w;
        w.u32(static_cast<uint32_t>(::getpid()));
        w.u32(instance);
        w.text(serviceName);
        w.text(topicName);
        // One deadline covers both sending the hello and waiting for the answer, so the handshake
        // as a whole gets 5000 ms.
        const Clock::time_point deadline =
            Clock::now() + std::chrono::milliseconds(kConnectTimeoutMs);
        Frame frame;
        connected = sendAll(fd, w.frame(KindHello), deadline) &&
                    readFrame(fd, conversation->buffer, frame, deadline) == ReadStatus::Frame &&
                    frame.kind == KindConnected;
        if (connected) {
            Reader r(frame.body.data(), frame.body.size());
            connected = r.u32() == 1 && r.ok;
        }
    }
    if (!connected) {
        // ClientConversation has no destructor that closes its socket, so each failure must close
        // it here.
        if (fd >= 0)
            ::close(fd);
        setError(instance, DMLERR_NO_CONV_ESTABLISHED);
        return nullptr;
    }
    std::lock_guard<std::mutex> lock(stateMutex());
    // The conversation enters the table only after the server has accepted it, so no other call
    // can reach one that is half open.
    const uintptr_t id = state().nextConversation++;
    state().clients[id] = conversation;
    return reinterpret_cast<HCONV>(id);
}

BOOL DdeDisconnect(HCONV conversation) {
    std::shared_ptr<ClientConversation> found;
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        auto it = state().clients.find(reinterpret_cast<uintptr_t>(conversation));
        if (it == state().clients.end())
            return FALSE;
        // Taken from the table first, so a second disconnect with the same handle returns FALSE.
        // The server learns of the end from its socket.
        found = it->second;
        state().clients.erase(it);
    }
    ::close(found->fd);
    return TRUE;
}

HDDEDATA DdeClientTransaction(LPBYTE data, DWORD size, HCONV conversation, HSZ item, UINT format,
                              UINT type, DWORD timeoutMs, DWORD* result) {
    if (result)
        *result = 0;
    std::shared_ptr<ClientConversation> c;
    std::vector<BYTE> bytes;
    std::u16string itemName;
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        auto it = state().clients.find(reinterpret_cast<uintptr_t>(conversation));
        if (it != state().clients.end())
            c = it->second;
        // This size marks `data` as a data handle instead of a pointer to bytes. An unknown handle
        // ends the call with null.
        if (size == 0xFFFFFFFF) {
            DataBlock* block = findBlock(reinterpret_cast<HDDEDATA>(data));
            if (block) {
                bytes = block->bytes;
                // A block not owned by the application is used up by the call, even if the
                // transaction fails later; its bytes are copied first. The caller must not free it
                // again.
                if (!block->appOwned) {
                    state().blocks.erase(block);
                    delete block;
                }
            } else {
                c = nullptr;
            }
        } else if (data) {
            bytes.assign(data, data + size);
        }
        if (item)
            stringText(item, itemName);
    }
    if (!c)
        return nullptr;
    if (timeoutMs == TIMEOUT_ASYNC || bytes.size() > kDdeMaxDataBytes) {
        setError(c->instance, DMLERR_INVALIDPARAMETER);
        return nullptr;
    }
    const uint32_t id = c->nextTransaction++;
    Writer w;
    w.u32(id);
    w.u32(type);
    w.u32(format);
    w.text(itemName);
    w.block(bytes.data(), bytes.size());
    const Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    const UINT timeoutError = type == XTYP_POKE ? DMLERR_POKEACKTIMEOUT : DMLERR_EXECACKTIMEOUT;
    if (!sendAll(c->fd, w.frame(KindTransact), deadline)) {
        // sendAll reports only failure, so the clock tells a time-out from a lost server.
        setError(c->instance, Clock::now() >= deadline ? timeoutError : DMLERR_SERVER_DIED);
        return nullptr;
    }
    for (;;) {
        Frame frame;
        // The deadline stays the same through the loop, so dropped answers do not lengthen the
        // wait.
        const ReadStatus status = readFrame(c->fd, c->buffer, frame, deadline);
        if (status != ReadStatus::Frame) {
            setError(c->instance,
                     status == ReadStatus::TimedOut ? timeoutError : DMLERR_SERVER_DIED);
            return nullptr;
        }
        Reader r(frame.body.data(), frame.body.size());
        const uint32_t answered = r.u32();
        const DWORD flags = r.u32();
        // A late answer to an earlier transaction that timed out is dropped.
        if (!r.ok || frame.kind != KindResult || answered != id)
            continue;
        // Filled in for refusals too, so the caller can see the server's flags when the return
        // value is null.
        if (result)
            *result = flags;
        if (flags & DDE_FACK)
            return reinterpret_cast<HDDEDATA>(uintptr_t(1));
        setError(c->instance, (flags & DDE_FBUSY) ? DMLERR_BUSY : DMLERR_NOTPROCESSED);
        return nullptr;
    }
}

HDDEDATA DdeCreateDataHandle(DWORD instance, LPBYTE source, DWORD size, DWORD offset, HSZ item,
                             UINT format, UINT command) {
    {
        std::lock_guard<std::mutex> lock(stateMutex());
        if (!findInstance(instance))
            return nullptr;
    }
    if (size > kDdeMaxDataBytes) {
        setError(instance, DMLERR_MEMORY_ERROR);
        return nullptr;
    }
    // The block starts as zeros and stays so when there is no source.
    std::vector<BYTE> bytes(size, 0);
    // With offset 4 and size 8, source bytes 4 to 11 become bytes 0 to 7 of the block, so the
    // source must hold offset + size bytes.
    if (source)
        std::memcpy(bytes.data(), source + offset, size);
    HDDEDATA handle = makeBlock(std::move(bytes), format);
    // Locked only now because makeBlock takes the same mutex.
    std::lock_guard<std::mutex> lock(stateMutex());
    DataBlock* block = findBlock(handle);
    block->appOwned = (command & HDATA_APPOWNED) != 0;
    block->item = item;
    return handle;
}

DWORD DdeGetData(HDDEDATA data, LPBYTE buffer, DWORD max, DWORD offset) {
    std::lock_guard<std::mutex> lock(stateMutex());
    DataBlock* block = findBlock(data);
    if (!block || offset > block->bytes.size())
        return 0;
    // An offset equal to the size is allowed and leaves 0 bytes. For a block of 10 bytes and
    // offset 4, a null buffer returns 6.
    const size_t available = block->bytes.size() - offset;
    if (!buffer)
        return static_cast<DWORD>(available);
    const size_t count = std::min<size_t>(available, max);
    std::memcpy(buffer, block->bytes.data() + offset, count);
    return static_cast<DWORD>(count);
}

LPBYTE DdeAccessData(HDDEDATA data, DWORD* size) {
    std::lock_guard<std::mutex> lock(stateMutex());
    DataBlock* block = findBlock(data);
    if (!block)
        return nullptr;
    if (size)
        *size = static_cast<DWORD>(block->bytes.size());
    // Points into the block itself, not to a copy, so it holds only until the block is freed or
    // consumed by a transaction.
    return block->bytes.data();
}

BOOL DdeUnaccessData(HDDEDATA data) {
    std::lock_guard<std::mutex> lock(stateMutex());
    // DdeAccessData keeps no count, so there is nothing to undo; the result only tells whether the
    // handle is known.
    return findBlock(data) ? TRUE : FALSE;
}

BOOL DdeFreeDataHandle(HDDEDATA data) {
    std::lock_guard<std::mutex> lock(stateMutex());
    // Frees application-owned blocks as well. A handle already freed is no longer in the set and
    // gives FALSE instead of a second delete.
    DataBlock* block = findBlock(data);
    if (!block)
        return FALSE;
    state().blocks.erase(block);
    delete block;
    return TRUE;
}
