#include "Application/Shell/Win32/TpDDEServer.h"

#include "Components/Base/OS/Win32/ktDDEClient.h"
#include "Components/Platform/GDI/DibTypes.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/tests/PlatformTestSupport.h"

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
    std::mutex mutex;
    bool enabled = true;
    std::vector<UINT> messages;
    std::vector<WPARAM> wParams;
    std::vector<std::vector<BYTE>> blocks;
};
FakeWindow* window = nullptr;
const HWND kWindow = reinterpret_cast<HWND>(uintptr_t(0x5150));

BOOL fakeEnabled(HWND) {
    std::lock_guard<std::mutex> lock(window->mutex);
    return window->enabled;
}

BOOL fakePost(HWND target, UINT message, WPARAM wParam, LPARAM lParam) {
    if (target != kWindow)
        return FALSE;
    HGLOBAL block = reinterpret_cast<HGLOBAL>(lParam);
    const BYTE* bytes = static_cast<const BYTE*>(GlobalLock(block));
    std::vector<BYTE> copy(bytes, bytes + GlobalSize(block));
    GlobalUnlock(block);
    GlobalFree(block);
    std::lock_guard<std::mutex> lock(window->mutex);
    window->messages.push_back(message);
    window->wParams.push_back(wParam);
    window->blocks.push_back(copy);
    return TRUE;
}

std::u16string pathOf(const std::vector<BYTE>& block) {
    return std::u16string(reinterpret_cast<const char16_t*>(block.data()), block.size() / 2 - 1);
}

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
    std::vector<BYTE> bytes(40 + size_t(width) * size_t(height) * 4 - dropBytes, 7);
    std::memcpy(bytes.data(), &header, 40);
    return bytes;
}

class TpDDEServerTest : public testing::Test {
protected:
    void SetUp() override {
        std::string pattern = testing::TempDir() + "tpdde-XXXXXX";
        ASSERT_NE(::mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        runtime = std::make_unique<ScopedEnv>("XDG_RUNTIME_DIR", folder.c_str());
        window = &fake;
        TpDDEServer::WindowCalls calls;
        calls.isEnabled = &fakeEnabled;
        calls.post = &fakePost;
        TpDDEServer::setWindowCalls(calls);
        image = folder + "/a b.tif";
        std::ofstream(image) << "picture";
    }
    void TearDown() override {
        client.close();
        server.reset();
        TpDDEServer::setWindowCalls(TpDDEServer::WindowCalls());
        window = nullptr;
        runtime.reset();
        (void)!std::system(("rm -rf '" + folder + "'").c_str());
    }

    bool open(const std::u16string& path) {
        const std::u16string command = u"[open(\"" + path + u"\")]";
        return client.execute(command.c_str());
    }

    DWORD poke(const std::vector<BYTE>& bytes, const char16_t* item = u"image", UINT format = 8) {
        HSZ itemHandle = DdeCreateStringHandleW(client.ddeInstance(), item, CP_WINUNICODE);
        DWORD result = 0xDEAD;
        DdeClientTransaction(const_cast<BYTE*>(bytes.data()), DWORD(bytes.size()),
                             client.conversation(), itemHandle, format, XTYP_POKE, 2000, &result);
        DdeFreeStringHandle(client.ddeInstance(), itemHandle);
        return result;
    }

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

TEST_F(TpDDEServerTest, ASecondStartHandsItsFileOver) {
    // The second start is another process, made before the server runs.
    int go[2];
    ASSERT_EQ(::pipe(go), 0);
    const std::string path = image;
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(go[1]);
        char byte;
        if (::read(go[0], &byte, 1) != 1)
            ::_exit(2);
        ktDDEClient second;
        const std::u16string command = u"[OPEN(\"" + utf16(path) + u"\")]";
        const bool ok =
            second.connect(u"Verniq Quillmere Atlas", u"System") && second.execute(command.c_str());
        second.close();
        ::_exit(ok ? 0 : 1);
    }
    ::close(go[0]);
    server = std::make_unique<TpDDEServer>(kWindow);
    ASSERT_TRUE(server->start());
    (void)!::write(go[1], "g", 1);
    ::close(go[1]);
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);

    std::lock_guard<std::mutex> lock(fake.mutex);
    ASSERT_EQ(fake.messages.size(), 1u);
    EXPECT_EQ(fake.messages[0], UINT(WM_APP + 9));
    EXPECT_EQ(pathOf(fake.blocks[0]), utf16(image));
}

TEST_F(TpDDEServerTest, BusyWhileTheMainWindowIsDisabled) {
    server = std::make_unique<TpDDEServer>(kWindow);
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(client.connect(u"Verniq Quillmere", u"System"));
    {
        std::lock_guard<std::mutex> lock(fake.mutex);
        fake.enabled = false; // a modal dialog is open
    }
    EXPECT_FALSE(open(utf16(image)));
    DWORD result = 0;
    const std::u16string command = u"[open(\"" + utf16(image) + u"\")]";
    HDDEDATA data = DdeCreateDataHandle(client.ddeInstance(), (LPBYTE)command.c_str(),
                                        DWORD((command.size() + 1) * 2), 0, nullptr, 0, 0);
    DdeClientTransaction((LPBYTE)data, 0xFFFFFFFF, client.conversation(), nullptr, 0, XTYP_EXECUTE,
                         1000, &result);
    EXPECT_EQ(result, DDE_FBUSY);
    EXPECT_EQ(posted(), 0u);
    {
        std::lock_guard<std::mutex> lock(fake.mutex);
        fake.enabled = true;
    }
    EXPECT_TRUE(open(utf16(image)));
    EXPECT_EQ(posted(), 1u);
}

TEST_F(TpDDEServerTest, ARequestBeforeTheWindowIsHeldAndDeliveredOnce) {
    server = std::make_unique<TpDDEServer>();
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(client.connect(u"Verniq Quillmere", u"System"));
    EXPECT_TRUE(open(utf16(image)));  // held
    EXPECT_FALSE(open(utf16(image))); // a second one is answered busy
    EXPECT_EQ(posted(), 0u);
    server->setMainWindow(kWindow);
    EXPECT_EQ(posted(), 1u);
    server->setMainWindow(kWindow);
    EXPECT_EQ(posted(), 1u); // delivered once
    // Suspended posting holds again, and resuming delivers.
    server->setPostingSuspended(true);
    EXPECT_TRUE(open(utf16(image)));
    EXPECT_EQ(posted(), 1u);
    server->setPostingSuspended(false);
    EXPECT_EQ(posted(), 2u);
}

TEST_F(TpDDEServerTest, OnlyWholePathsOfExistingFilesAreOpened) {
    server = std::make_unique<TpDDEServer>(kWindow);
    ASSERT_TRUE(server->start());
    ASSERT_TRUE(client.connect(u"Verniq Quillmere", u"System"));
    const std::u16string longName = utf16(folder) + u"/" + std::u16string(300, u'x');
    struct Case {
        const char* name;
        std::u16string command;
    };
    const Case cases[] = {
        {"missing file", u"[open(\"" + utf16(folder) + u"/missing.tif\")]"},
        {"a folder", u"[open(\"" + utf16(folder) + u"\")]"},
        {"over 260 characters", u"[open(\"" + longName + u"\")]"},
        {"no closing quote", u"[open(\"" + utf16(image)},
        {"another command", u"[print(\"" + utf16(image) + u"\")]"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_FALSE(client.execute(c.command.c_str()));
    }
    EXPECT_EQ(posted(), 0u);
    EXPECT_TRUE(open(utf16(image)));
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
        EXPECT_EQ(fake.blocks[0], picture);
    }
    struct Case {
        const char* name;
        std::vector<BYTE> bytes;
        const char16_t* item;
        UINT format;
    };
    BYTE handleBytes[4] = {1, 0, 0, 0};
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
    EXPECT_EQ(posted(), 1u);
}

TEST_F(TpDDEServerTest, OtherTopicsAreRefused) {
    server = std::make_unique<TpDDEServer>(kWindow);
    ASSERT_TRUE(server->start());
    EXPECT_FALSE(client.connect(u"Verniq Quillmere", u"Other"));
    EXPECT_TRUE(client.connect(u"Verniq Quillmere Atlas", u"snapshot"));
}
