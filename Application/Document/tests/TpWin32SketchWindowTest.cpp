#include "Application/Document/Win32/TpWin32SketchWindow.h"

#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"

#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::u16string gOpened;

bool remember(const char16_t* path) {
    gOpened = path;
    return true;
}

void pump() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT)
            break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

} // namespace

TEST(TpWin32SketchWindow, ShowsTheCanvasCentredAndEndsTheLoopWhenClosed) {
    if (std::string(platWindowBackendName()) != "headless")
        GTEST_SKIP() << "checked headless";
    TpSketchDocumentManager& documents = TpSketchDocumentManager::instance();
    documents.deleteDocument(documents.current());
    TpSketchDocument* document = documents.newDocument();
    document->setCanvasSize(200, 100);

    TpWin32SketchWindow frame;
    ASSERT_TRUE(frame.build(10, 10, 400, 300));
    EXPECT_EQ(FindWindowW(TpWin32SketchWindow::className(), nullptr), frame.getHwnd());
    pump();
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    ASSERT_TRUE(platSnapshotWindow(frame.getHwnd(), &pixels, &w, &h));
    RECT client;
    GetClientRect(frame.getHwnd(), &client);
    POINT centre{client.right / 2, client.bottom / 2};
    ClientToScreen(frame.getHwnd(), &centre);
    RECT window;
    GetWindowRect(frame.getHwnd(), &window);
    auto at = [&](LONG sx, LONG sy) {
        return pixels[static_cast<size_t>((sy - window.top) * w + (sx - window.left))] & 0xFFFFFF;
    };
    EXPECT_EQ(at(centre.x, centre.y), 0xFFFFFFu) << "the empty canvas is white paper";
    POINT corner{2, 2};
    ClientToScreen(frame.getHwnd(), &corner);
    EXPECT_EQ(at(corner.x, corner.y), 0x808080u) << "grey around the canvas";

    // A file handed over by another start is opened, its block freed.
    frame.setOpenFile(&remember);
    std::u16string path = u"/tmp/picture.png";
    HGLOBAL block = GlobalAlloc(GMEM_MOVEABLE, (path.size() + 1) * 2);
    auto* p = static_cast<char16_t*>(GlobalLock(block));
    std::copy(path.c_str(), path.c_str() + path.size() + 1, p);
    GlobalUnlock(block);
    PostMessageW(frame.getHwnd(), WM_APP + 9, 0, reinterpret_cast<LPARAM>(block));
    pump();
    EXPECT_EQ(gOpened, path);

    DestroyWindow(frame.getHwnd());
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    documents.deleteDocument(documents.current());
}
