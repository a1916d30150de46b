/*
 * Checks the DDE server that takes files and pictures from other programs and posts them to the
 * main window. TpDDEServerTest runs server and client in one process and replaces the window calls
 * with fakes that record each post. TpDDEServerProcesses uses a real window instead and starts
 * this test program again as a second process, whose one test sends a command and prints the
 * server's answer. In both, the posted memory block belongs to the receiver, which copies and
 * frees it.
 */
#include "Application/Shell/Win32/TpDDEServer.h"

#include "Components/Base/OS/Win32/ktDDEClient.h"
#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/tests/HelperProcess.h"
#include "Components/Platform/tests/PlatformTestSupport.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <mutex>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using PlatformTestSupport::ScopedEnv;

// The main window as the server sees it: enabled or not, and what was
// posted to it (the blocks' contents, the blocks freed at once).
struct FakeWindow {
    // Guards the fields below, which the fake calls use while the server handles a request and the
    // test reads afterwards.
    std::mutex mutex;
    bool enabled = true;
    std::vector<UINT> messages;
    std::vector<WPARAM> wParams;
    std::vector<std::vector<BYTE>> blocks;
};
// The window calls are plain function pointers and can't carry an object, so they reach the
// current test's window through this pointer. It is null outside a test.
FakeWindow* ddeServerTestWindow = nullptr;
// Just a value to compare with; no window stands behind it, so it must not reach the real window
// calls.
const HWND kWindow = reinterpret_cast<HWND>(uintptr_t(0x5150));

BOOL fakeIsWindow(HWND target) {
    return target == kWindow;
}

BOOL fakeEnabled(HWND) {
    std::lock_guard<std::mutex> lock(ddeServerTestWindow->mutex);
    return ddeServerTestWindow->enabled;
}

BOOL fakePost(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    // On failure the block is left alone, because it still belongs to the caller. Only a
    // successful post hands it over.
    if (target != kWindow)
        return FALSE;
    HGLOBAL block = reinterpret_cast<HGLOBAL>(lParam);
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
    // The contents are copied before the block is freed, so tests can look at them at any later
    // time.
    std::vector<BYTE> copy(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    std::lock_guard<std::mutex> lock(ddeServerTestWindow->mutex);
    ddeServerTestWindow->messages.push_back(message);
    ddeServerTestWindow->wParams.push_back(wParam);
    ddeServerTestWindow->blocks.push_back(copy);
    return TRUE;
}

// The posted path buffer: 261 units, the path and zeroes.
std::u16string pathOf(const std::vector<BYTE>& block) {
    // 261 units of 2 bytes make 522 bytes, whatever the length of the path.
    EXPECT_EQ(block.size(), size_t(TpDDEServer::kOpenBufferUnits) * 2);
    std::u16string text(reinterpret_cast<const char16_t*>(block.data()), block.size() / 2);
    return text.substr(0, text.find(u'\0'));
}

// Widens byte by byte, which is right only for ASCII text such as the scratch paths used here.
std::u16string utf16(const std::string& s) {
    return std::u16string(s.begin(), s.end());
}

// A packed 32-bit bottom-up DIB of width x height.
std::vector<BYTE> dib(int32_t width, int32_t height, size_t dropBytes = 0) {
    BITMAPINFOHEADER header;
    header.biSize = 40;
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 32;
    // A 3 x 2 picture takes 40 + 3 * 2 * 4 = 64 bytes. dropBytes cuts the end off while the header
    // still claims the full size, so dib(3, 2, 1) has 63.
    std::vector<BYTE> bytes(40 + size_t(width) * size_t(height) * 4 - dropBytes, 7);
    std::memcpy(bytes.data(), &header, 40);
    return bytes;
}

// Holds one client and a server that each test creates itself, because the tests differ in the
// window they start with.
class TpDDEServerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "tpdde-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // Gives each test a runtime directory of its own, so it doesn't share one with another
        // running program.
        runtime = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", folder.c_str());
        ddeServerTestWindow = &fake;
        TpDDEServer::WindowCalls calls;
        calls.isWindow = &fakeIsWindow;
        calls.isEnabled = &fakeEnabled;
        calls.post = &fakePost;
        // The calls are set for the class and not for one server, so they outlast the test unless
        // TearDown puts the defaults back.
        TpDDEServer::setWindowCalls(calls);
        // The blank in the name checks that a quoted path is taken whole.
        image = folder + "/a b.tif";
        std::ofstream(image) << "picture";
    }
    void TearDown() override {
        // The order matters: the client leaves first, then the server goes, and only then are the
        // fakes removed and the pointer cleared. The fakes use that pointer without a null check,
        // so no server may call them after it.
        client.close();
        server.reset();
        TpDDEServer::setWindowCalls(TpDDEServer::WindowCalls());
        ddeServerTestWindow = nullptr;
        runtime.reset();
        (void)!std::system(("rm -rf '" + folder + "'").c_str());
    }

    bool open(const std::u16string& path) {
        const std::u16string command = u"[open(\"" + path + u"\")]";
        return client.execute(command.c_str());
    }

    // The server's flags for an execute of the text.
    DWORD execute(const std::u16string& command) {
        // A value that is none of the expected answers, so a transaction that never sets the
        // result can't pass for one.
        DWORD result = 0xDEAD;
        // The size is in bytes and includes the closing zero, hence one unit more and times two.
        HDDEDATA data = DdeCreateDataHandle(client.ddeInstance(), (LPBYTE)command.c_str(),
                                            DWORD((command.size() + 1) * 2), 0, nullptr, 0, 0);
        // A length of 0xFFFFFFFF tells DDEML that the first argument is a data handle and not a
        // pointer to bytes. The call waits up to 2000 ms for the answer.
        DdeClientTransaction((LPBYTE)data, 0xFFFFFFFF, client.conversation(), nullptr, 0,
                             XTYP_EXECUTE, 2000, &result);
        return result;
    }

    DWORD openResult(const std::u16string& path) { return execute(u"[open(\"" + path + u"\")]"); }

    DWORD poke(const std::vector<BYTE>& bytes, const char16_t* item = u"image", UINT format = 8) {
        HSZ itemHandle = DdeCreateStringHandleW(client.ddeInstance(), item, CP_WINUNICODE);
        DWORD result = 0xDEAD;
        // Here the bytes are passed by pointer with their real length, unlike in execute.
        DdeClientTransaction(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()),
                             client.conversation(), itemHandle, format, XTYP_POKE, 2000, &result);
        DdeFreeStringHandle(client.ddeInstance(), itemHandle);
        return result;
    }

    // Takes the mutex itself, so it must not be called while the test holds the lock.
    size_t posted() {
        std::lock_guard<std::mutex> lock(fake.mutex);
        return fake.messages.size();
    }

    std::string folder;
    std::string image;
    std::unique_ptr<ScopedEnv> runtime;
    FakeWindow fake;
    std::unique_ptr<TpDDEServer> server;
    ktDDEClient client;
};

} // namespace

// The second start of the program, in a process of its own: connects to the
// service, executes the command of its environment and prints the server's
// answer.
TEST(TpDDEServerHelper, ExecutesForASecondStart) {
    // In a normal run of all tests the variable is not set and the test is skipped; only
    // secondStart sets it.
    const char* command = std::getenv("TPDDE_HELPER_COMMAND");
    if (!command)
        GTEST_SKIP() << "only as the second start of the DDE server tests";
    ktDDEClient second;
    ASSERT_TRUE(second.connect(u"Verniq Quillmere Atlas", u"System"));
    const std::u16string text = platToUtf16(command);
    DWORD result = 0xDEAD;
    HDDEDATA data = DdeCreateDataHandle(second.ddeInstance(), (LPBYTE)text.c_str(),
                                        DWORD((text.size() + 1) * 2), 0, nullptr, 0, 0);
    DdeClientTransaction((LPBYTE)data, 0xFFFFFFFF, second.conversation(), nullptr, 0, XTYP_EXECUTE,
                         5000, &result);
    second.close();
    // Four hex digits after "result=" are what secondStart cuts out, so the two have to change
    // together.
    std::printf("result=%04x\n", unsigned(result));
    std::fflush(stdout);
}

namespace {

// The frame window of the two-process tests: a real window of the platform
// that keeps the paths posted to it.
std::vector<std::u16string>* gFramePaths = nullptr;

// Plays the receiver's part: it unlocks and frees every block of the open message, even one whose
// size is wrong and whose path is not kept.
LRESULT frameProc(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == TpDDEServer::kOpenMessage) {
        HGLOBAL block = reinterpret_cast<HGLOBAL>(lParam);
        const auto* units = static_cast<const char16_t*>(GlobalLock(block));
        if (gFramePaths && units && GlobalSize(block) == TpDDEServer::kOpenBufferUnits * 2)
            gFramePaths->push_back(units);
        GlobalUnlock(block);
        GlobalFree(block);
        return 0;
    }
    return DefWindowProcW(target, message, wParam, lParam);
}

// Reuses the scratch folder and the cleanup of the base fixture but swaps its fakes for real
// window calls, since these tests depend on a real message queue and a real enabled state.
class TpDDEServerProcesses : public TpDDEServerTest {
protected:
    void SetUp() override {
        TpDDEServerTest::SetUp();
        WNDCLASSEXW wc{};
        wc.lpfnWndProc = frameProc;
        wc.lpszClassName = u"TpDDEServerTestFrame";
        WNDCLASSEXW existing;
        // The window class stays registered for the life of the process, and registering it twice
        // fails, so only the first test does it.
        if (!GetClassInfoExW(nullptr, wc.lpszClassName, &existing)) {
            ASSERT_NE(RegisterClassExW(&wc), 0);
        }
        frame = CreateWindowExW(0, wc.lpszClassName, u"Frame", WS_OVERLAPPEDWINDOW, 0, 0, 100, 100,
                                nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(frame, nullptr);
        // Has to come after the base SetUp, which installs the fakes.
        TpDDEServer::setWindowCalls(TpDDEServer::WindowCalls::windowCore());
        gFramePaths = &paths;
    }
    void TearDown() override {
        gFramePaths = nullptr;
        // The server goes before the window it posts to, and the base TearDown comes last because
        // it removes the folder and resets the window calls.
        server.reset();
        DestroyWindow(frame);
        TpDDEServerTest::TearDown();
    }

    // What the second start was answered.
    std::string secondStart(const std::string& command) {
        // The filter runs just the helper test in the new process, and the command travels in its
        // environment.
        PlatformTestSupport::HelperProcess second("TpDDEServerHelper.ExecutesForASecondStart",
                                              {"TPDDE_HELPER_COMMAND=" + command});
        EXPECT_TRUE(second.finish()) << second.output();
        const size_t at = second.output().find("result=");
        // "result=" is 7 characters long, so the answer starts at + 7. Without it the whole output
        // is returned, which shows in the failed comparison what went wrong.
        return at == std::string::npos ? second.output() : second.output().substr(at + 7, 4);
    }

    // Posted messages wait in the queue until this runs, so paths stays empty up to then even if
    // the server has accepted the request.
    void pumpFrame() {
        MSG msg;
        while (PeekMessageW(&msg, frame, 0, 0, PM_REMOVE))
            DispatchMessageW(&msg);
    }

    HWND frame = nullptr;
    std::vector<std::u16string> paths;
};

} // namespace

TEST_F(TpDDEServerProcesses, ASecondStartHandsItsFileOver) {
    server = std::make_unique<TpDDEServer>(frame);
    ASSERT_TRUE(server->start());
    // "8000" is DDE_FACK in hex. The command word is in capitals here, as its letter case doesn't
    // count.
    EXPECT_EQ(secondStart("[OPEN(\"" + image + "\")]"), "8000");
    pumpFrame();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], platToUtf16(image));
}

TEST_F(TpDDEServerProcesses, BusyWhileAModalDialogIsOpen) {
    server = std::make_unique<TpDDEServer>(frame);
    ASSERT_TRUE(server->start());
    EnableWindow(frame, FALSE); // what a modal dialog does to its owner
    // "4000" is DDE_FBUSY. The request is turned away and not held, so nothing arrives once the
    // window is enabled again.
    EXPECT_EQ(secondStart("[open(\"" + image + "\")]"), "4000");
    EnableWindow(frame, TRUE);
    pumpFrame();
    EXPECT_TRUE(paths.empty());
    EXPECT_EQ(secondStart("[open(\"" + image + "\")]"), "8000");
    pumpFrame();
    EXPECT_EQ(paths.size(), 1u);
}

TEST_F(TpDDEServerProcesses, ARequestBeforeTheWindowArrivesOnce) {
    server = std::make_unique<TpDDEServer>();
    ASSERT_TRUE(server->start());
    EXPECT_EQ(secondStart("[open(\"" + image + "\")]"), "8000"); // held
    // One request is held at most; another is not processed.
    EXPECT_EQ(secondStart("[open(\"" + image + "\")]"), "0000");
    pumpFrame();
    EXPECT_TRUE(paths.empty());
    // The first call delivers the held request. The second, with the same window, must not deliver
    // it again.
    server->setFrameWindow(frame);
    server->setFrameWindow(frame);
    pumpFrame();
    ASSERT_EQ(paths.size(), 1u);
    EXPECT_EQ(paths[0], platToUtf16(image));
}

TEST_F(TpDDEServerTest, BlocksHoldOneRequestUntilTheLastIsLifted) {
    server = std::make_unique<TpDDEServer>(kWindow);
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(client.connect(u"Verniq Quillmere", u"System"));
    // Blocks are counted, so two of them need two calls with false. The return value tells whether
    // the server is still blocked.
    EXPECT_TRUE(server->block(true));
    EXPECT_TRUE(server->block(true));
    EXPECT_EQ(openResult(utf16(image)), DDE_FACK); // held
    // While blocked, a second request is answered as busy; without a window it is answered as not
    // processed.
    EXPECT_EQ(openResult(utf16(image)), DDE_FBUSY);
    EXPECT_TRUE(server->block(false));
    EXPECT_EQ(posted(), 0u);
    // The count drops from 1 to 0 here, and that posts the held request.
    EXPECT_FALSE(server->block(false));
    EXPECT_EQ(posted(), 1u);
    // One call too many leaves the count at 0. If it went to -1, the next block would have no
    // effect.
    EXPECT_FALSE(server->block(false)); // nothing to lift
    EXPECT_EQ(server->blockCount(), 0);
    EXPECT_EQ(openResult(utf16(image)), DDE_FACK);
    EXPECT_EQ(posted(), 2u);
    // Taken only after the last call of posted(), which locks the same mutex and would otherwise
    // wait for itself.
    std::lock_guard<std::mutex> lock(fake.mutex);
    for (const std::vector<BYTE>& block : fake.blocks)
        EXPECT_EQ(pathOf(block), utf16(image));
}

TEST_F(TpDDEServerTest, BusyOnlyWhileTheFrameIsADisabledWindow) {
    server = std::make_unique<TpDDEServer>(kWindow);
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(client.connect(u"Verniq Quillmere", u"System"));
    {
        // The scope ends before the request is sent, because fakeEnabled needs this lock to answer
        // the server.
        std::lock_guard<std::mutex> lock(fake.mutex);
        fake.enabled = false;
    }
    EXPECT_EQ(openResult(utf16(image)), DDE_FBUSY);
    // A frame handle that names no window is not busy; its post fails, the
    // request is not processed and its block is freed.
    server->setFrameWindow(reinterpret_cast<HWND>(uintptr_t(0x7777)));
    EXPECT_EQ(openResult(utf16(image)), DDE_FNOTPROCESSED);
    EXPECT_EQ(posted(), 0u);
}

TEST_F(TpDDEServerTest, OnlyWholePathsOfExistingFilesAreOpened) {
    server = std::make_unique<TpDDEServer>(kWindow);
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(client.connect(u"Verniq Quillmere", u"System"));
    // The buffer of 261 units leaves room for 260 characters and the closing zero; this name alone
    // has 300.
    const std::u16string longName = utf16(folder) + u"/" + std::u16string(300, u'x');
    struct Case {
        const char* name;
        std::u16string command;
    };
    const Case cases[] = {
        {"missing file", u"[open(\"" + utf16(folder) + u"/missing.tif\")]"},
        {"a folder", u"[open(\"" + utf16(folder) + u"\")]"},
        {"over 260 characters", u"[open(\"" + longName + u"\")]"},
        {"no quote", u"[open(" + utf16(image) + u")]"},
        {"no closing quote", u"[open(\"" + utf16(image)},
        {"another command", u"[print(\"" + utf16(image) + u"\")]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(execute(c.command), DDE_FNOTPROCESSED);
    }
    EXPECT_EQ(posted(), 0u);
    // The same file is accepted once the command is well formed, so the refusals above are not due
    // to the file.
    EXPECT_EQ(execute(u"[Open(\"" + utf16(image) + u"\")]"), DDE_FACK);
    EXPECT_EQ(posted(), 1u);
}

TEST_F(TpDDEServerTest, SnapshotPokesCarryACheckedPicture) {
    server = std::make_unique<TpDDEServer>(kWindow);
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(client.connect(u"Verniq Quillmere", u"Snapshot"));
    const std::vector<BYTE> picture = dib(3, 2);
    EXPECT_EQ(poke(picture), DDE_FACK);
    {
        std::lock_guard<std::mutex> lock(fake.mutex);
        ASSERT_EQ(fake.messages.size(), 1u);
        EXPECT_EQ(fake.messages[0], UINT(WM_APP + 8));
        EXPECT_EQ(fake.wParams[0], WPARAM(8));
        // The picture has to arrive byte for byte, header included.
        EXPECT_EQ(fake.blocks[0], picture);
    }
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        const char16_t* item;
        UINT format;
    };
    // Four bytes that could be read as a handle value. They are far too short for the 40 byte
    // header and must be treated as picture data, not followed as a handle.
    BYTE handleBytes[4] = {1, 0, 0, 0};
    // Each case has one thing wrong. The 30001 wide picture has all its 40 + 120004 bytes, so only
    // the width can refuse it, and the last two send the picture that was accepted above.
    const Case cases[] = {
        {"a handle of another process", std::vector<BYTE>(handleBytes, handleBytes + 4), u"image",
         8},
        {"rows past the end", dib(3, 2, 1), u"image", 8},
        {"wider than 30000", dib(30001, 1), u"image", 8},
        {"another item", picture, u"picture", 8},
        {"another format", picture, u"image", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(poke(c.bytes, c.item, c.format), DDE_FNOTPROCESSED);
    }
    // Still only the accepted picture; no refused poke reached the window.
    EXPECT_EQ(posted(), 1u);
}

TEST_F(TpDDEServerTest, OtherTopicsAreRefused) {
    server = std::make_unique<TpDDEServer>(kWindow);
    ASSERT_TRUE(server->start());
    EXPECT_FALSE(client.connect(u"Verniq Quillmere", u"Other"));
    // The server answers to both service names used in these tests, and the topic is matched
    // without regard to letter case.
    EXPECT_TRUE(client.connect(u"Verniq Quillmere Atlas", u"snapshot"));
}
