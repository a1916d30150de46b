/*
 * Tests the platform's DDE layer end to end: a server registers a name, a client connects by name
 * and topic, and execute and poke transactions travel to the server's callback and back as an
 * answer. The fixture points XDG_RUNTIME_DIR at a fresh folder for each test and owns one server
 * and one client instance. The callback is a plain function, so it reaches the fixture's record
 * through a global pointer, and a mutex in the record guards what it notes while tests read it.
 * Tests that need a second process fork it before starting the server, then trigger it through a
 * pipe and compare the text it sends back.
 */
#include "Components/Platform/DDE/Dde.h"

#include "Components/Platform/tests/PlatformTestSupport.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <dirent.h>
#include <memory>
#include <functional>
#include <mutex>
#include <string>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <vector>

using PlatformTestSupport::ScopedEnv;

namespace {

// What the server's callback saw, and how it answers.
struct DdeSeen {
    // The callback holds this while it fills the record, and tests take it before reading the
    // results. It is not recursive, so code called from inside the callback's locked block must
    // not lock it again.
    std::mutex mutex;
    std::vector<UINT> types;
    std::u16string topic;
    std::u16string service;
    std::u16string item;
    UINT format = 0;
    std::vector<BYTE> data;
    bool sameInstance = false;
    // The server's instance, which query() needs to turn handles into text. startServer() stores
    // it before the name is registered, so it is set by the time a client can connect.
    DWORD instance = 0;
    // Returned for execute and poke alike. Connects are answered by acceptTopic instead.
    DWORD answer = DDE_FACK;
    int executeDelayMs = 0;
    bool acceptTopic = true;
};
// Set in SetUp() and cleared in TearDown(). The callback uses it without a null check, so a server
// may run only between those two points.
DdeSeen* gDdeSeen = nullptr;

// Resolves a handle against the server's instance and returns a copy of the text, cut to fit 300
// units with the terminator. It takes no lock, because the callback calls it with the mutex
// already held.
std::u16string query(HSZ handle) {
    char16_t buffer[300] = {};
    DdeQueryStringW(gDdeSeen->instance, handle, buffer, 300, CP_WINUNICODE);
    return buffer;
}

// Records one transaction and gives the configured answer. The two string handles change meaning
// with the type: for a connect they are topic and service, for a poke the second is the item.
// Types other than connect, execute and poke are just listed and answered with null.
HDDEDATA callback(UINT type, UINT format, HCONV, HSZ a, HSZ b, HDDEDATA data, ULONG_PTR,
                  ULONG_PTR same) {
    int delay = 0;
    HDDEDATA result = nullptr;
    {
        std::lock_guard<std::mutex> lock(gDdeSeen->mutex);
        gDdeSeen->types.push_back(type);
        if (type == XTYP_CONNECT) {
            gDdeSeen->topic = query(a);
            gDdeSeen->service = query(b);
            gDdeSeen->sameInstance = same != 0;
            // A connect is answered with a yes or no rather than data, so any non-null value
            // accepts it; 1 is used as that value.
            return gDdeSeen->acceptTopic ? reinterpret_cast<HDDEDATA>(uintptr_t(1)) : nullptr;
        }
        if (type == XTYP_EXECUTE || type == XTYP_POKE) {
            DWORD size = 0;
            const BYTE* bytes = DdeAccessData(data, &size);
            // The bytes are copied out because the pointer may be used only until
            // DdeUnaccessData().
            gDdeSeen->data.assign(bytes, bytes + size);
            DdeUnaccessData(data);
            gDdeSeen->format = format;
            gDdeSeen->item = type == XTYP_POKE ? query(b) : u"";
            delay = type == XTYP_EXECUTE ? gDdeSeen->executeDelayMs : 0;
            // The answer is fixed here, before the sleep below. A test that changes the answer
            // during the delay therefore affects the next transaction and not this one.
            result = reinterpret_cast<HDDEDATA>(uintptr_t(gDdeSeen->answer));
        }
    }
    // The sleep happens after the lock is released. Otherwise a test could not read or change the
    // record while a slow execute is still running.
    if (delay)
        std::this_thread::sleep_for(std::chrono::milliseconds(delay));
    return result;
}

class DdeTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "dde-XXXXXX";
        // mkdtemp() replaces the X characters in place, so the pattern holds the real folder name
        // afterwards.
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        runtime = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", folder.c_str());
        gDdeSeen = &record;
    }
    // Both instances are shut down while gDdeSeen still points at the record, since ending a
    // conversation can still call the callback. The folder goes last, after nothing uses the
    // sockets in it.
    void TearDown() override {
        if (server)
            DdeUninitialize(server);
        if (client)
            DdeUninitialize(client);
        gDdeSeen = nullptr;
        std::string command = "rm -rf '" + folder + "'";
        (void)!std::system(command.c_str());
    }

    // Starts the fixture's server and registers the name. A failed ASSERT here leaves just this
    // helper, so the test itself goes on and fails at its next check.
    void startServer(const char16_t* name, DWORD flags = 0x1E5000) {
        ASSERT_EQ(DdeInitializeW(&server, &callback, flags, 0), DMLERR_NO_ERROR);
        record.instance = server;
        HSZ service = DdeCreateStringHandleW(server, name, CP_WINUNICODE);
        ASSERT_NE(DdeNameService(server, service, nullptr, DNS_REGISTER), nullptr);
        // The registration outlives this handle: clients connect by the name after it has been
        // freed.
        DdeFreeStringHandle(server, service);
    }

    // Connects from the fixture's client instance, which is created on the first call and shared
    // by later ones, so DdeGetLastError(client) reports on the latest call. A null topic is passed
    // on as a null handle.
    HCONV connect(const char16_t* service, const char16_t* topic) {
        if (!client) {
            EXPECT_EQ(DdeInitializeW(&client, nullptr, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
        }
        HSZ s = DdeCreateStringHandleW(client, service, CP_WINUNICODE);
        HSZ t = topic ? DdeCreateStringHandleW(client, topic, CP_WINUNICODE) : nullptr;
        HCONV conversation = DdeConnect(client, s, t, nullptr);
        DdeFreeStringHandle(client, s);
        if (t)
            DdeFreeStringHandle(client, t);
        return conversation;
    }

    // Sends a command and returns the status the server answered. The size counts the terminating
    // zero, so "x" travels as two bytes.
    DWORD execute(HCONV conversation, const std::string& command, DWORD timeout = 5000) {
        // A value that no expected answer uses, so a transaction that fails to write the result is
        // noticed. A time-out must overwrite it with 0.
        DWORD result = 0xDEAD;
        HDDEDATA data = DdeCreateDataHandle(client, (LPBYTE)command.c_str(),
                                            DWORD(command.size() + 1), 0, nullptr, 0, 0);
        // A length of 0xFFFFFFFF tells DDEML that the first argument is a data handle and not a
        // pointer to raw bytes.
        DdeClientTransaction((LPBYTE)data, 0xFFFFFFFF, conversation, nullptr, 0, XTYP_EXECUTE,
                             timeout, &result);
        return result;
    }

    size_t seenCount() {
        std::lock_guard<std::mutex> lock(record.mutex);
        return record.types.size();
    }

    std::string folder;
    std::unique_ptr<ScopedEnv> runtime;
    DdeSeen record;
    DWORD server = 0;
    DWORD client = 0;
};

// A child process made before the server starts (so it holds no lock of
// the server's threads); it runs work once told to and reports a text.
class Child {
public:
    explicit Child(std::function<std::string(const std::string&)> work) {
        // If a pipe cannot be made, no process is started and pid_ stays -1.
        if (::pipe(go_) != 0 || ::pipe(back_) != 0)
            return;
        pid_ = ::fork();
        if (pid_ == 0) {
            ::close(go_[1]);
            ::close(back_[0]);
            // The child reads until end of file, which comes once the write ends of the pipe are
            // closed. That is why it first closes its own copy of go_[1]; with that copy open the
            // loop would wait forever.
            std::string message;
            char buffer[256];
            ssize_t got;
            while ((got = ::read(go_[0], buffer, sizeof buffer)) > 0)
                message.append(buffer, size_t(got));
            // The work runs inside the child, so gtest checks made there would be lost; results
            // have to come back as text. The child then leaves with _exit(), which skips the exit
            // handlers and buffers copied from the test program.
            const std::string answer = work(message);
            (void)!::write(back_[1], answer.data(), answer.size());
            ::_exit(0);
        }
        ::close(go_[0]);
        ::close(back_[1]);
    }
    // Sends the message and closes the pipe, and that close is what starts the work. It then
    // collects the answer until the child's end closes, and reaps the process. It can be used once
    // per child, because it closes both descriptors.
    std::string run(const std::string& message = "go") {
        (void)!::write(go_[1], message.data(), message.size());
        ::close(go_[1]);
        std::string answer;
        char buffer[256];
        ssize_t got;
        while ((got = ::read(back_[0], buffer, sizeof buffer)) > 0)
            answer.append(buffer, size_t(got));
        ::close(back_[0]);
        int status = 0;
        ::waitpid(pid_, &status, 0);
        return answer;
    }

private:
    int go_[2] = {-1, -1};
    int back_[2] = {-1, -1};
    pid_t pid_ = -1;
};

} // namespace

TEST_F(DdeTest, ExecuteAndPokeReachTheServerOfAnotherProcess) {
    Child child([](const std::string&) {
        DWORD instance = 0;
        DdeInitializeW(&instance, nullptr, APPCMD_CLIENTONLY, 0);
        HSZ service = DdeCreateStringHandleW(instance, u"VERNIQ quillmere", CP_WINUNICODE);
        HSZ topic = DdeCreateStringHandleW(instance, u"System", CP_WINUNICODE);
        HCONV conversation = DdeConnect(instance, service, topic, nullptr);
        if (!conversation)
            return std::string("no conversation");
        // Sent as raw bytes with their length, the other way to pass data besides the handle that
        // execute() uses. sizeof includes the terminating zero.
        const char command[] = "[open(\"/tmp/a b.tif\")]";
        DWORD executed = 0;
        HDDEDATA ok = DdeClientTransaction((LPBYTE)command, sizeof command, conversation, nullptr,
                                           0, XTYP_EXECUTE, 5000, &executed);
        std::vector<BYTE> picture(1000);
        // Gives the bytes a pattern so that lost or shifted data shows: the last one is 999 * 7 =
        // 6993, which is 81 as a byte.
        for (size_t i = 0; i < picture.size(); ++i)
            picture[i] = BYTE(i * 7);
        HSZ item = DdeCreateStringHandleW(instance, u"image", CP_WINUNICODE);
        DWORD poked = 0;
        DdeClientTransaction(picture.data(), DWORD(picture.size()), conversation, item, 8,
                             XTYP_POKE, 5000, &poked);
        DdeDisconnect(conversation);
        DdeUninitialize(instance);
        return std::to_string(executed) + "," + std::to_string(ok != nullptr) + "," +
               std::to_string(poked);
    });
    startServer(u"Verniq Quillmere");
    // DDE_FACK is 0x8000, so 32768 appears for both the execute and the poke, with 1 between them
    // for the non-null return of the execute.
    EXPECT_EQ(child.run(), "32768,1,32768");
    // The base flags let disconnect notices through; the child's arrives
    // once the server has seen its socket close.
    for (int i = 0; i < 500 && seenCount() < 4; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));

    std::lock_guard<std::mutex> lock(record.mutex);
    EXPECT_EQ(record.topic, u"System");
    // The client's own spelling reaches the callback, although the server registered the name in
    // different case.
    EXPECT_EQ(record.service, u"VERNIQ quillmere");
    EXPECT_FALSE(record.sameInstance);
    EXPECT_EQ(record.item, u"image");
    EXPECT_EQ(record.format, 8u);
    // The poke came last and replaced the execute's bytes in the record, so these are the
    // picture's.
    ASSERT_EQ(record.data.size(), 1000u);
    EXPECT_EQ(record.data[999], BYTE(999 * 7));
    const std::vector<UINT> expected = {XTYP_CONNECT, XTYP_EXECUTE, XTYP_POKE, XTYP_DISCONNECT};
    EXPECT_EQ(record.types, expected);
}

TEST_F(DdeTest, ExecuteTextArrivesWhole) {
    startServer(u"Verniq Quillmere Atlas");
    HCONV conversation = connect(u"Verniq Quillmere Atlas", u"System");
    ASSERT_NE(conversation, nullptr);
    EXPECT_EQ(execute(conversation, "[open(\"/tmp/a b.tif\")]"), DDE_FACK);
    std::lock_guard<std::mutex> lock(record.mutex);
    const std::string text(record.data.begin(), record.data.end());
    // The command has 22 characters and its terminating zero makes 23, so the zero must arrive
    // too.
    EXPECT_EQ(text, std::string("[open(\"/tmp/a b.tif\")]", 23));
}

TEST_F(DdeTest, AnswersAndRefusalsReachTheClient) {
    startServer(u"Svc");
    {
        SCOPED_TRACE("busy");
        record.answer = DDE_FBUSY;
        HCONV conversation = connect(u"svc", u"System");
        ASSERT_NE(conversation, nullptr);
        EXPECT_EQ(execute(conversation, "x"), DDE_FBUSY);
        // A busy answer is a completed transaction for the status word, yet it also sets an error
        // code that a client can ask for.
        EXPECT_EQ(DdeGetLastError(client), DMLERR_BUSY);
        record.answer = DDE_FACK;
    }
    {
        SCOPED_TRACE("requests and advise loops are refused");
        HCONV conversation = connect(u"Svc", u"System");
        // Starts at a value that differs from 0, so the check below proves that the refusal wrote
        // the status.
        DWORD result = 0xDEAD;
        HSZ item = DdeCreateStringHandleW(client, u"x", CP_WINUNICODE);
        EXPECT_EQ(
            DdeClientTransaction(nullptr, 0, conversation, item, 1, XTYP_REQUEST, 2000, &result),
            nullptr);
        EXPECT_EQ(result, 0u);
        EXPECT_EQ(
            DdeClientTransaction(nullptr, 0, conversation, item, 1, XTYP_ADVSTART, 2000, &result),
            nullptr);
        DdeFreeStringHandle(client, item);
    }
    {
        SCOPED_TRACE("a refused topic, an unknown service");
        record.acceptTopic = false;
        EXPECT_EQ(connect(u"Svc", u"Other"), nullptr);
        EXPECT_EQ(DdeGetLastError(client), DMLERR_NO_CONV_ESTABLISHED);
        record.acceptTopic = true;
        EXPECT_EQ(connect(u"Nobody", u"System"), nullptr);
    }
}

TEST_F(DdeTest, ConnectionsFromTheSameInstanceAreRefused) {
    startServer(u"Self");
    HSZ service = DdeCreateStringHandleW(server, u"Self", CP_WINUNICODE);
    // The server's own instance connects to its own name. This fails without the callback being
    // asked, which the empty type list confirms.
    EXPECT_EQ(DdeConnect(server, service, nullptr, nullptr), nullptr);
    DdeFreeStringHandle(server, service);
    {
        std::lock_guard<std::mutex> lock(record.mutex);
        EXPECT_TRUE(record.types.empty());
    }
    // Another instance of the same process is another party.
    EXPECT_NE(connect(u"Self", nullptr), nullptr);
    std::lock_guard<std::mutex> lock(record.mutex);
    EXPECT_FALSE(record.sameInstance);
}

TEST_F(DdeTest, LateAnswerAfterATimeOutIsDropped) {
    startServer(u"Slow");
    HCONV conversation = connect(u"Slow", u"System");
    ASSERT_NE(conversation, nullptr);
    // The server now answers after 1000 ms while the client gives up after 100 ms, so the first
    // answer is still on its way when the second command is sent.
    record.executeDelayMs = 1000;
    EXPECT_EQ(execute(conversation, "first", 100), 0u);
    EXPECT_EQ(DdeGetLastError(client), DMLERR_EXECACKTIMEOUT);
    {
        // The callback sleeps without holding the mutex, so this does not wait for it. Its first
        // answer has already been chosen as DDE_FACK, which makes the two answers distinguishable.
        std::lock_guard<std::mutex> lock(record.mutex);
        record.executeDelayMs = 0;
        record.answer = DDE_FBUSY;
    }
    // The first answer (DDE_FACK) arrives first and is not taken for this one.
    EXPECT_EQ(execute(conversation, "second"), DDE_FBUSY);
}

TEST_F(DdeTest, ALiveServerKeepsItsName) {
    startServer(u"Held");
    DWORD other = 0;
    ASSERT_EQ(DdeInitializeW(&other, &callback, 0x1E5000, 0), DMLERR_NO_ERROR);
    // Spelled in another case than the held name, so the refusal also shows that names are
    // compared without regard to case.
    HSZ name = DdeCreateStringHandleW(other, u"HELD", CP_WINUNICODE);
    EXPECT_EQ(DdeNameService(other, name, nullptr, DNS_REGISTER), nullptr);
    // Once the first server lets go, the name is free.
    HSZ own = DdeCreateStringHandleW(server, u"Held", CP_WINUNICODE);
    EXPECT_NE(DdeNameService(server, own, nullptr, DNS_UNREGISTER), nullptr);
    EXPECT_NE(DdeNameService(other, name, nullptr, DNS_REGISTER), nullptr);
    DdeFreeStringHandle(server, own);
    DdeFreeStringHandle(other, name);
    EXPECT_TRUE(DdeUninitialize(other));
    // The first call ended the instance, so its number is no longer valid and a second call fails.
    EXPECT_FALSE(DdeUninitialize(other));
}

TEST_F(DdeTest, StringHandlesIgnoreCase) {
    DWORD instance = 0;
    ASSERT_EQ(DdeInitializeW(&instance, nullptr, APPCMD_CLIENTONLY, 0), DMLERR_NO_ERROR);
    HSZ a = DdeCreateStringHandleW(instance, u"Snapshot", CP_WINUNICODE);
    HSZ b = DdeCreateStringHandleW(instance, u"SNAPSHOT", CP_WINUNICODE);
    HSZ c = DdeCreateStringHandleW(instance, u"System", CP_WINUNICODE);
    EXPECT_EQ(DdeCmpStringHandles(a, b), 0);
    EXPECT_NE(DdeCmpStringHandles(a, c), 0);
    char16_t text[5];
    // With no buffer the call returns the length without the terminator, 8 for this text.
    EXPECT_EQ(DdeQueryStringW(instance, b, nullptr, 0, CP_WINUNICODE), 8u);
    // Five units hold four characters and the zero, so the text is cut to "Snap" and 4 is
    // returned.
    EXPECT_EQ(DdeQueryStringW(instance, b, text, 5, CP_WINUNICODE), 4u);
    EXPECT_EQ(std::u16string(text), u"Snap");
    // Counted: the text lives until the last handle is freed.
    EXPECT_TRUE(DdeFreeStringHandle(instance, a));
    EXPECT_EQ(DdeQueryStringW(instance, b, nullptr, 0, CP_WINUNICODE), 8u);
    EXPECT_TRUE(DdeFreeStringHandle(instance, b));
    EXPECT_FALSE(DdeFreeStringHandle(instance, b));
    EXPECT_TRUE(DdeFreeStringHandle(instance, c));
    DdeUninitialize(instance);
}

TEST_F(DdeTest, PeersOfAnotherUserAreRefused) {
    if (::geteuid() != 0)
        GTEST_SKIP() << "switching users needs root";
    // The raw hello of the wire format, as any local program could send it.
    auto hello = [] {
        // The body is a leading byte 1, two 32-bit numbers and two counted texts: 1 + 8 + (4 + 14)
        // + (4 + 12) = 43 bytes. The frame puts that length before it in four bytes, lowest byte
        // first, for 47 in all.
        std::vector<BYTE> body = {1};
        auto u32 = [&body](uint32_t v) {
            for (int i = 0; i < 4; ++i)
                body.push_back(BYTE(v >> (8 * i)));
        };
        auto text = [&](const std::u16string& s) {
            u32(uint32_t(s.size()));
            for (char16_t unit : s) {
                body.push_back(BYTE(unit));
                body.push_back(BYTE(unit >> 8));
            }
        };
        u32(99999);
        u32(1);
        text(u"Guarded");
        text(u"System");
        std::vector<BYTE> frame;
        const uint32_t length = uint32_t(body.size());
        for (int i = 0; i < 4; ++i)
            frame.push_back(BYTE(length >> (8 * i)));
        frame.insert(frame.end(), body.begin(), body.end());
        return frame;
    };
    // Connects to the socket named by the message as the given user and
    // reports how many bytes the server answered.
    auto attempt = [&hello](uid_t user) {
        // The process is forked inside make_unique, before the socket's path is known; the path
        // arrives later through run(). The user and the frame builder are captured by value, since
        // the lambda outlives this call.
        return std::make_unique<Child>([user, hello](const std::string& path) {
            // The group is changed first, because a process that has given up root may no longer
            // change it.
            if (user != 0 && (::setgid(65534) != 0 || ::setuid(user) != 0))
                return std::string("nosetuid");
            const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
            sockaddr_un address{};
            address.sun_family = AF_UNIX;
            // The address was zeroed and the last byte is left alone, so the path stays terminated
            // even when it is cut.
            std::strncpy(address.sun_path, path.c_str(), sizeof address.sun_path - 1);
            if (::connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0)
                return std::string("noconnect");
            const std::vector<BYTE> frame = hello();
            (void)!::send(fd, frame.data(), frame.size(), MSG_NOSIGNAL);
            BYTE reply[16];
            // Zero means that the server closed the connection. An error counts as zero too, so
            // both report "reply0".
            const ssize_t got = ::recv(fd, reply, sizeof reply, 0);
            return std::string("reply") + std::to_string(got > 0 ? got : 0);
        });
    };
    // Both children are made before the server's thread exists.
    auto sameUser = attempt(0);
    auto otherUser = attempt(65534);
    // Disconnect notices are skipped so that the single connect expected at the end is not
    // followed by one at an unpredictable moment.
    startServer(u"Guarded", 0x1E5000 | CBF_SKIP_DISCONNECTS);

    // Let the other user reach the socket, so that only the server's check
    // of the peer stands in the way.
    const std::string socketFolder = folder + "/quillmere-dde";
    std::string path;
    DIR* dir = ::opendir(socketFolder.c_str());
    ASSERT_NE(dir, nullptr);
    while (dirent* entry = ::readdir(dir))
        if (entry->d_name[0] == 's')
            path = socketFolder + "/" + entry->d_name;
    ::closedir(dir);
    ASSERT_FALSE(path.empty());
    // 0711 lets other users pass through a folder without listing it. The socket itself needs
    // write permission, because connecting to a Unix socket requires it on Linux.
    ASSERT_EQ(::chmod(folder.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(socketFolder.c_str(), 0711), 0);
    ASSERT_EQ(::chmod(path.c_str(), 0777), 0);

    // The child forked last has to run first. It inherited a copy of the other child's pipe, so
    // sameUser would not see end of file, and would not start, until this process has ended.
    const std::string other = otherUser->run(path);
    if (other == "nosetuid")
        GTEST_SKIP() << "this system does not let the test switch users";
    EXPECT_EQ(other, "reply0"); // closed without an answer
    {
        // The refused peer must not have reached the callback at all, not even as a connect.
        std::lock_guard<std::mutex> lock(record.mutex);
        EXPECT_TRUE(record.types.empty());
    }
    // The same hello from the same user is answered.
    EXPECT_EQ(sameUser->run(path), "reply9");
    std::lock_guard<std::mutex> lock(record.mutex);
    EXPECT_EQ(record.types, std::vector<UINT>{XTYP_CONNECT});
}
