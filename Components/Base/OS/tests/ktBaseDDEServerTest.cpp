/*
 * Starts recording servers over the DDE base class and talks to them with a real client, or with
 * raw DDE calls where the client has no matching method. A command travels from the client's
 * execute to the server's onExecute, which stores it under a mutex for the test to read back. The
 * fixture points XDG_RUNTIME_DIR at a scratch folder before a server starts, and lifts that before
 * the folder goes. The tests also hold the base class to one active server at a time, and to a
 * stop that does nothing when no start succeeded.
 */
#include "Components/Base/OS/Win32/ktBaseDDEServer.h"

#include "Components/Base/OS/Win32/ktDDEClient.h"
#include "Components/Base/OS/tests/ktOSTestSupport.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

using PlatformTestSupport::ScopedEnv;

/// A server of one service that accepts the topic "System" and keeps the
/// commands it is sent.
class RecordingServer : public ktBaseDDEServer {
public:
    explicit RecordingServer(const char16_t* name) : name_(name) {}
    // Stops here and not in the base destructor, because a virtual call made from there would no
    // longer reach this class's onStop.
    ~RecordingServer() override { stop(); }

    // Returns a copy made under the mutex that onExecute also takes, so a later command cannot
    // change what the caller holds.
    std::vector<std::u16string> commands() {
        std::lock_guard<std::mutex> lock(mutex_);
        return commands_;
    }
    int stops = 0;

protected:
    bool registerNames() override { return registerName(name_); }
    void onStop() override { ++stops; }
    bool onConnect(HSZ topic, HSZ, CONVCONTEXT*, bool) override {
        // The clients ask for "System" and this compares with "SYSTEM", so acceptance relies on
        // string handles comparing without regard to case.
        return compareStringHandle(topic, u"SYSTEM") == 0;
    }
    DWORD onExecute(HCONV, HSZ, HDDEDATA command) override {
        DWORD size = 0;
        const auto* text = reinterpret_cast<const char16_t*>(DdeAccessData(command, &size));
        std::lock_guard<std::mutex> lock(mutex_);
        // The size is in bytes and includes the terminating zero: "x" arrives as 4 bytes, which is
        // 2 units, less 1 for the terminator. The block must hold at least that terminator.
        commands_.emplace_back(text, size / 2 - 1);
        return DDE_FACK;
    }

private:
    const char16_t* name_;
    std::mutex mutex_;
    std::vector<std::u16string> commands_;
};

class ktBaseDDEServerTest : public ktOSTest::ScratchDir {
protected:
    void SetUp() override {
        ScratchDir::SetUp();
        runtime_ = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", dir.c_str());
    }
    void TearDown() override {
        runtime_.reset();
        ScratchDir::TearDown();
    }

private:
    std::unique_ptr<ScopedEnv> runtime_;
};

} // namespace

TEST_F(ktBaseDDEServerTest, ClientCommandsReachTheActiveServer) {
    RecordingServer server(u"Quillmere Test");
    ASSERT_TRUE(server.start());
    EXPECT_TRUE(server.start()); // the active server starts again at once
    EXPECT_EQ(ktBaseDDEServer::activeServer(), &server);
    EXPECT_TRUE(server.isNameRegistered());

    ktDDEClient client;
    // The service was registered as "Quillmere Test", so this also shows that service names match
    // whatever their case.
    ASSERT_TRUE(client.connect(u"quillmere test", u"System"));
    const HCONV first = client.conversation();
    EXPECT_FALSE(client.connect(u"Quillmere Test", u"System")); // one at a time
    // The refused second connect must leave the open conversation as it was, and the execute below
    // still uses it.
    EXPECT_EQ(client.conversation(), first);
    EXPECT_TRUE(client.execute(u"[open(\"/tmp/a b.tif\")]"));
    EXPECT_EQ(server.commands(), std::vector<std::u16string>{u"[open(\"/tmp/a b.tif\")]"});
    EXPECT_TRUE(client.disconnect());
    EXPECT_FALSE(client.execute(u"[open(\"x\")]"));

    // A topic the server refuses, and a service nobody offers.
    EXPECT_FALSE(client.connect(u"Quillmere Test", u"Snapshot"));
    EXPECT_FALSE(client.connect(u"Nobody", u"System"));
    client.close();
    EXPECT_EQ(client.ddeInstance(), 0u);

    EXPECT_NE(server.stop(), 0);
    EXPECT_EQ(server.stops, 1);
    EXPECT_EQ(ktBaseDDEServer::activeServer(), nullptr);
    EXPECT_EQ(server.stop(), 0);
    EXPECT_FALSE(client.connect(u"Quillmere Test", u"System"));
}

TEST_F(ktBaseDDEServerTest, ASecondServerCannotStartWhileOneIsActive) {
    RecordingServer first(u"First Service");
    ASSERT_TRUE(first.start());
    {
        RecordingServer second(u"Second Service");
        EXPECT_FALSE(second.start());
        // A refused start must leave no DDE instance behind. The inner scope then runs the second
        // server's destructor, whose stop must not disturb the first server.
        EXPECT_EQ(second.ddeInstance(), 0u);
    }
    EXPECT_EQ(ktBaseDDEServer::activeServer(), &first);
    ktDDEClient client;
    EXPECT_TRUE(client.connect(u"First Service", u"System"));
    EXPECT_TRUE(client.execute(u"still here"));
}

TEST_F(ktBaseDDEServerTest, ServerNeverStartedStopsAsNothing) {
    RecordingServer server(u"Idle");
    EXPECT_EQ(server.stop(), 0);
    EXPECT_EQ(server.stops, 0);
}

TEST_F(ktBaseDDEServerTest, RequestsAndSelfConnectionsAreRefused) {
    RecordingServer server(u"Strict");
    ASSERT_TRUE(server.start());
    HSZ service = server.createStringHandle(u"Strict");
    HSZ topic = server.createStringHandle(u"System");
    // The connection is asked for through the server's own instance, so it would be a conversation
    // with itself.
    EXPECT_EQ(DdeConnect(server.ddeInstance(), service, topic, nullptr), nullptr);

    ktDDEClient client;
    ASSERT_TRUE(client.connect(u"Strict", u"System"));
    // A value no outcome here produces, so the later check for 0 proves that the transaction wrote
    // the result.
    DWORD result = 0xDEAD;
    HSZ item = DdeCreateStringHandleW(client.ddeInstance(), u"x", CP_WINUNICODE);
    EXPECT_EQ(DdeClientTransaction(nullptr, 0, client.conversation(), item, 1, XTYP_REQUEST, 1000,
                                   &result),
              nullptr);
    EXPECT_EQ(result, 0u);
    // A poke the server does not take is not processed.
    BYTE bytes[4] = {1, 2, 3, 4};
    EXPECT_EQ(
        DdeClientTransaction(bytes, 4, client.conversation(), item, 8, XTYP_POKE, 1000, &result),
        nullptr);
    EXPECT_EQ(result, DDE_FNOTPROCESSED);
    DdeFreeStringHandle(client.ddeInstance(), item);
    server.freeStringHandle(service);
    server.freeStringHandle(topic);
}
