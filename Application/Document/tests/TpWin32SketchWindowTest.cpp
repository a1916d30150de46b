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

void pumpMessages() {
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
    pumpMessages();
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

    DestroyWindow(frame.getHwnd());
    MSG msg;
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    documents.deleteDocument(documents.current());
}
