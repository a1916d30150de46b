// DDE pokes into a server of this process. Properties: a poke made through
// the calls reaches the server's callback with exactly its item, format and
// bytes, and is acknowledged; any bytes written straight into a server's
// socket leave the server answering the next conversation.
#include "Components/Platform/DDE/Dde.h"
#include "fuzz/support/FuzzSupport.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Both DDE instances live in this one process: `server` owns the callback, `client` only starts
// conversations. They must be zero before DdeInitializeW, which takes a nonzero value as an
// existing instance to reinitialise.
DWORD server = 0, client = 0;
// Held while callback() records a poke and while poke() compares that record with what it sent.
std::mutex seenLock;
std::u16string seenItem;
UINT seenFormat = 0;
std::vector<BYTE> seenData;
int pokes = 0;

std::u16string query(DWORD instance, HSZ handle) {
    // The first call, without a buffer, returns the length without its terminator. For "after"
    // that is 5, so the buffer takes 6 units and the final resize drops the zero again.
    const DWORD length = DdeQueryStringW(instance, handle, nullptr, 0, CP_WINUNICODE);
    std::u16string text(length + 1, u'\0');
    DdeQueryStringW(instance, handle, text.data(), length + 1, CP_WINUNICODE);
    text.resize(length);
    return text;
}

HDDEDATA callback(UINT type, UINT format, HCONV, HSZ, HSZ item, HDDEDATA data, ULONG_PTR,
                  ULONG_PTR) {
    // For a connect request the result is a yes or no, not a data handle: any nonzero value
    // accepts the conversation.
    if (type == XTYP_CONNECT)
        return reinterpret_cast<HDDEDATA>(uintptr_t(1));
    if (type != XTYP_POKE)
        return nullptr;
    std::lock_guard<std::mutex> lock(seenLock);
    DWORD size = 0;
    const BYTE* bytes = DdeAccessData(data, &size);
    // Copied here because the pointer is good only until DdeUnaccessData.
    seenData.assign(bytes, bytes + size);
    DdeUnaccessData(data);
    // An empty item travels as a null handle, so it is recorded as empty text, which poke() can
    // compare directly.
    seenItem = item ? query(server, item) : std::u16string();
    seenFormat = format;
    ++pokes;
    return reinterpret_cast<HDDEDATA>(uintptr_t(DDE_FACK));
}

// DDE string handles ignore case, so an item may come back in another casing; poke() folds both
// sides. Only ASCII letters change: 'A' (65) becomes 'a' (97).
std::u16string lowered(std::u16string s) {
    for (char16_t& c : s)
        if (c >= u'A' && c <= u'Z')
            c = char16_t(c + 32);
    return s;
}

// One poke through the calls, checked on arrival.
void poke(const std::u16string& itemText, UINT format, const std::vector<BYTE>& data) {
    HSZ service = DdeCreateStringHandleW(client, u"FuzzService", CP_WINUNICODE);
    HSZ topic = DdeCreateStringHandleW(client, u"Topic", CP_WINUNICODE);
    HCONV conversation = DdeConnect(client, service, topic, nullptr);
    KT_FUZZ_CHECK(conversation);
    HSZ item = itemText.empty() ? nullptr
                                : DdeCreateStringHandleW(client, itemText.c_str(), CP_WINUNICODE);
    // Taken before the transaction, so that a lost poke and one delivered twice both fail the
    // count.
    const int before = pokes;
    DWORD result = 0;
    // With a timeout of 10000 ms the transaction is synchronous: it returns once the poke is
    // answered, so the record can be compared straight away.
    HDDEDATA ok = DdeClientTransaction(const_cast<LPBYTE>(data.data()), DWORD(data.size()),
                                       conversation, item, format, XTYP_POKE, 10000, &result);
    KT_FUZZ_CHECK(ok);
    KT_FUZZ_CHECK(result == DDE_FACK);
    {
        std::lock_guard<std::mutex> lock(seenLock);
        KT_FUZZ_CHECK(pokes == before + 1);
        KT_FUZZ_CHECK(seenData == data);
        KT_FUZZ_CHECK(seenFormat == format);
        KT_FUZZ_CHECK(lowered(seenItem) == lowered(itemText));
    }
    if (item)
        DdeFreeStringHandle(client, item);
    DdeDisconnect(conversation);
    DdeFreeStringHandle(client, topic);
    DdeFreeStringHandle(client, service);
}

// Writes the bytes into the service's socket, as a peer that ignores the
// protocol would, and waits until the server has closed the connection.
void raw(const std::string& bytes) {
    std::string socketPath;
    // Finding "s-" at position 0 is a prefix test. If several entries match, the last one visited
    // is used.
    for (const auto& entry : std::filesystem::directory_iterator(platDdeDirectory()))
        if (entry.path().filename().string().rfind("s-", 0) == 0)
            socketPath = entry.path().string();
    KT_FUZZ_CHECK(!socketPath.empty());
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    KT_FUZZ_CHECK(fd >= 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The address starts zeroed and the last byte is never written, so the path stays terminated.
    std::strncpy(address.sun_path, socketPath.c_str(), sizeof address.sun_path - 1);
    KT_FUZZ_CHECK(::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0);
    size_t sent = 0;
    // libFuzzer's timer interrupts calls now and then: EINTR means again.
    while (sent < bytes.size()) {
        // MSG_NOSIGNAL turns a write to a closed peer into an error return; SIGPIPE would end the
        // process.
        const ssize_t n = ::send(fd, bytes.data() + sent, bytes.size() - sent, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            break; // the server closed a broken stream
        sent += size_t(n);
    }
    ::shutdown(fd, SHUT_WR);
    // The write side is shut, so the server sees the end of the stream. Its replies are read and
    // dropped until it closes too; a silence of 5000 ms fails the check.
    for (;;) {
        pollfd entry{fd, POLLIN, 0};
        const int ready = ::poll(&entry, 1, 5000);
        if (ready < 0 && errno == EINTR)
            continue;
        KT_FUZZ_CHECK(ready == 1); // the server ends every conversation
        char sink[4096];
        const ssize_t got = ::recv(fd, sink, sizeof sink, 0);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
    }
    ::close(fd);
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const std::string runtime = ktFuzz::scratchFolder() + "/run";
    ::mkdir(runtime.c_str(), 0700);
    // Set before the first DDE call, so that a runtime directory looked up from here on is the
    // scratch one.
    setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
    KT_FUZZ_CHECK(DdeInitializeW(&server, &callback, 0, 0) == DMLERR_NO_ERROR);
    HSZ name = DdeCreateStringHandleW(server, u"FuzzService", CP_WINUNICODE);
    KT_FUZZ_CHECK(DdeNameService(server, name, nullptr, DNS_REGISTER));
    DdeFreeStringHandle(server, name);
    KT_FUZZ_CHECK(DdeInitializeW(&client, nullptr, APPCMD_CLIENTONLY, 0) == DMLERR_NO_ERROR);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    ktFuzz::Input in(data, size);
    if (in.flag()) {
        raw(in.rest());
        // raw() returns only after its connection has ended, so this fixed poke opens a fresh
        // conversation and shows that the server still answers.
        poke(u"after", 1, {1, 2, 3});
        return 0;
    }
    std::u16string item = in.units(255);
    // poke() passes the item as a C string, which ends at the first zero: "a", zero, "b" would
    // arrive as "a" and fail the comparison. An item left empty is sent as a null handle.
    std::erase(item, u'\0');
    const UINT format = in.u16();
    const std::string bytes = in.rest();
    poke(item, format, std::vector<BYTE>(bytes.begin(), bytes.end()));
    return 0;
}
