/*
 * Checks the sketch window's painting and the document's compositing by comparing pixels. A
 * generated layer goes into the current document's stack, a window built on that document paints
 * it, and a snapshot is compared with fixed colours or an earlier snapshot. The document manager
 * and the message queue outlive a test, so a test that builds a window destroys it, takes its
 * WM_QUIT and then drops the document. An invalidated area must be pumped before a snapshot shows
 * it.
 */
#include "Application/Document/Win32/TpWin32SketchWindow.h"

#include "Application/Document/TpSketchDocument.h"
#include "Application/Document/TpSketchDocumentManager.h"
#include "Application/FileIO/ktLayeredDocument.h"
#include "Application/FileIO/ktStackDocument.h"

#include "Components/PaintCore/Memory/ilImage.h"
#include "Components/Platform/GlobalMemory/GlobalMemory.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/WindowTestHooks.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace {

// Takes at most 1000 messages, so a window that keeps invalidating itself cannot hang the test.
// PM_REMOVE also takes WM_QUIT off the queue, and the caller is not told of it.
void pumpMessages() {
    MSG msg;
    for (int i = 0; i < 1000 && PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE); ++i) {
        if (msg.message == WM_QUIT)
            break;
        TranslateMessage(&msg);
        DispatchMessageW(&msg);
    }
}

// Leaves no document behind for the next test.
void sketchWindowTestDropDocument() {
    TpSketchDocumentManager& documents = TpSketchDocumentManager::instance();
    documents.deleteDocument(documents.current());
}

// The only document, new, of that canvas size.
TpSketchDocument* sketchWindowTestFreshDocument(int32_t width, int32_t height) {
    sketchWindowTestDropDocument();
    TpSketchDocument* document = TpSketchDocumentManager::instance().newDocument();
    document->setCanvasSize(width, height);
    return document;
}

} // namespace

TEST(TpWin32SketchWindow, ShowsTheCanvasCentredAndEndsTheLoopWhenClosed) {
    if (std::string(platWindowBackendName()) != "headless")
        GTEST_SKIP() << "checked headless";
    sketchWindowTestFreshDocument(200, 100);

    TpWin32SketchWindow frame;
    // The 400 x 300 frame is larger than the 200 x 100 canvas, so a grey margin remains for the
    // corner check below.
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
    // Snapshot rows run from the window's top, frame included, so a screen position is first made
    // relative to the window's corner. The mask drops alpha: 0xFFFFFFFF compares as 0xFFFFFF.
    auto at = [&](LONG sx, LONG sy) {
        return pixels[static_cast<size_t>((sy - window.top) * w + (sx - window.left))] & 0xFFFFFF;
    };
    EXPECT_EQ(at(centre.x, centre.y), 0xFFFFFFu) << "the empty canvas is white paper";
    POINT corner{2, 2};
    ClientToScreen(frame.getHwnd(), &corner);
    EXPECT_EQ(at(corner.x, corner.y), 0x808080u) << "grey around the canvas";

    DestroyWindow(frame.getHwnd());
    MSG msg;
    // PeekMessageW is called directly because pumpMessages would remove the WM_QUIT without
    // reporting it.
    ASSERT_TRUE(PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE));
    EXPECT_EQ(msg.message, static_cast<UINT>(WM_QUIT));
    sketchWindowTestDropDocument();
}

namespace {

// One layer over the whole canvas whose pixels all differ from their
// neighbours' and from another seed's: premultiplied, some translucent.
ktLayeredDocument sketchWindowTestLayers(int32_t width, int32_t height, uint32_t seed) {
    ktLayeredDocument d;
    d.width = width;
    d.height = height;
    d.layers.resize(1);
    ktString::CString error;
    ktDocumentImage& image = d.layers[0].image;
    // EXPECT rather than ASSERT, which returns without a value and so cannot be used in a function
    // that returns one.
    EXPECT_TRUE(image.allocate(width, height, 4, error));
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x) {
            uint8_t* p = image.row(y) + size_t(x) * 4;
            // For seed 1, pixel (1, 0) gives v = 36 and alpha 255, so its bytes are 36, 12, 180,
            // 255. Pixel (2, 0) gives v = 43 and alpha 128, which scales 43, 14, 215 down to 21,
            // 7, 107.
            const uint32_t v = uint32_t(x) * 7u + uint32_t(y) * 13u + seed * 29u;
            const uint8_t alpha = uint8_t((x + y + seed) % 3 == 0 ? 128 : 255);
            p[0] = uint8_t((v % 256) * alpha / 255);
            p[1] = uint8_t(((v / 3) % 256) * alpha / 255);
            p[2] = uint8_t(((v * 5) % 256) * alpha / 255);
            p[3] = alpha;
        }
    d.currentLayer = 0;
    return d;
}

// The stack's layers replaced by the one layer of that seed; false, with
// the reason reported, when the stack refuses it.
bool sketchWindowTestPaint(LayerStack& stack, int32_t width, int32_t height, uint32_t seed) {
    ktString::CString error;
    const bool done =
        ktStackDocument::replaceLayers(stack, sketchWindowTestLayers(width, height, seed), error);
    EXPECT_TRUE(done) << error.asChar();
    return done;
}

// The document's new layer stack holding the layer of that seed; null when
// it cannot be made.
LayerStack* sketchWindowTestPaintedStack(TpSketchDocument* document, int32_t width,
                                         int32_t height, uint32_t seed) {
    if (!document->createLayerStack())
        return nullptr;
    LayerStack* stack = ktStackDocument::resolve(document->stackHandle());
    return stack && sketchWindowTestPaint(*stack, width, height, seed) ? stack : nullptr;
}

std::vector<uint32_t> sketchWindowTestPixels(HWND window, int* width = nullptr,
                                             int* height = nullptr) {
    std::vector<uint32_t> pixels;
    int w = 0, h = 0;
    EXPECT_TRUE(platSnapshotWindow(window, &pixels, &w, &h));
    if (width)
        *width = w;
    if (height)
        *height = h;
    return pixels;
}

} // namespace

// A paint makes the display again only inside its update rectangle: after
// the document changes unseen, invalidated rectangles (one across the
// canvas's edge, one outside it, one inside) show the new picture exactly
// as a whole repaint does, and everything else still shows the old one.
TEST(TpWin32SketchWindow, APaintCompositesOnlyItsUpdateRectangle) {
    if (std::string(platWindowBackendName()) != "headless")
        GTEST_SKIP() << "checked headless";
    LayerStack* stack =
        sketchWindowTestPaintedStack(sketchWindowTestFreshDocument(120, 70), 120, 70, 1);
    ASSERT_NE(stack, nullptr);

    TpWin32SketchWindow frame;
    ASSERT_TRUE(frame.build(10, 10, 300, 200));
    const HWND window = frame.getHwnd();
    pumpMessages();
    // Where the client area starts in a snapshot: a marked pixel shows it.
    HDC marking = GetDC(window);
    // RGB puts red in the lowest byte while a snapshot word has it above green and blue, so this
    // mark is looked up as 0xFF010203.
    SetPixel(marking, 0, 0, RGB(1, 2, 3));
    ReleaseDC(window, marking);
    int width = 0, height = 0;
    const std::vector<uint32_t> marked = sketchWindowTestPixels(window, &width, &height);
    const auto mark = std::find(marked.begin(), marked.end(), 0xFF010203u);
    ASSERT_NE(mark, marked.end());
    // The position in the flat list gives column and row: in a snapshot 300 wide, index 6012 is
    // column 12 of row 20.
    const LONG originX = LONG((mark - marked.begin()) % width);
    const LONG originY = LONG((mark - marked.begin()) / width);
    // A whole repaint paints over the mark, so the reference picture holds only what the window
    // itself draws.
    InvalidateRect(window, nullptr, FALSE);
    pumpMessages();
    const std::vector<uint32_t> before = sketchWindowTestPixels(window);

    // No message is pumped between this change and the invalidations below, so a paint in between
    // cannot show the new picture early.
    ASSERT_TRUE(sketchWindowTestPaint(*stack, 120, 70, 2));
    RECT client;
    GetClientRect(window, &client);
    // An odd spare height puts the extra row above the canvas: with a client height of 171 the
    // spare 101 splits into 51 above and 50 below. The rectangles must use the window's own
    // rounding to sit where intended on the canvas.
    const int32_t left = (client.right - 120) / 2,
                  top = client.bottom - 70 - (client.bottom - 70) / 2;
    const RECT rects[] = {RECT{left - 5, top + 10, left + 30, top + 40}, RECT{2, 2, 20, 12},
                          RECT{left + 60, top + 50, left + 61, top + 69}};
    for (const RECT& r : rects)
        InvalidateRect(window, &r, FALSE);
    pumpMessages();
    const std::vector<uint32_t> partly = sketchWindowTestPixels(window);
    InvalidateRect(window, nullptr, FALSE);
    pumpMessages();
    const std::vector<uint32_t> after = sketchWindowTestPixels(window);
    ASSERT_EQ(before.size(), partly.size());
    ASSERT_EQ(after.size(), partly.size());
    // Without this the comparison below could pass on two equal pictures.
    EXPECT_NE(before, after) << "the two pictures differ";

    // What the paint shows of its update region is new; outside the
    // region's bounds nothing changed.
    RECT bounds = rects[0];
    // The rectangles may be painted as one bounding box, so the area between them is judged apart,
    // against either picture.
    for (const RECT& r : rects)
        bounds = RECT{std::min(bounds.left, r.left), std::min(bounds.top, r.top),
                      std::max(bounds.right, r.right), std::max(bounds.bottom, r.bottom)};
    // Rectangles are half open and cut to the client area, so a pixel of the window frame counts
    // as in none of them.
    auto within = [&client](const RECT& r, LONG x, LONG y) {
        return x >= r.left && x < r.right && y >= r.top && y < r.bottom && x >= 0 && y >= 0 &&
               x < client.right && y < client.bottom;
    };
    size_t inside = 0, wrong = 0;
    for (LONG y = 0; y < height; ++y)
        for (LONG x = 0; x < width; ++x) {
            const LONG cx = x - originX, cy = y - originY;
            bool invalidated = false;
            for (const RECT& r : rects)
                invalidated |= within(r, cx, cy);
            const size_t at = size_t(y) * size_t(width) + size_t(x);
            inside += invalidated;
            if (invalidated)
                wrong += partly[at] != after[at];
            else if (!within(bounds, cx, cy))
                wrong += partly[at] != before[at];
            else
                wrong += partly[at] != before[at] && partly[at] != after[at];
        }
    EXPECT_EQ(wrong, 0u);
    // The rectangles cover 35 x 30 + 18 x 10 + 1 x 19 = 1249 pixels when wholly visible, so 1000
    // or fewer means the first was not fully checked.
    EXPECT_GT(inside, 1000u);

    DestroyWindow(window);
    // Takes the WM_QUIT that closing the window posts; left in the queue, it would end the next
    // test's pump early.
    pumpMessages();
    sketchWindowTestDropDocument();
}

// A part of the document's picture is that part of the whole picture, for
// boxes at its corners and edges; boxes that leave it give nothing.
TEST(TpSketchDocument, ACompositePartIsThatPartOfTheWholePicture) {
    TpSketchDocument* document = sketchWindowTestFreshDocument(40, 30);
    ASSERT_NE(sketchWindowTestPaintedStack(document, 40, 30, 3), nullptr);
    int32_t width = 0, height = 0;
    document->compositeSize(width, height);
    ASSERT_EQ(width, 40);
    ASSERT_EQ(height, 30);
    const ilImageRef whole = document->compositeImage();
    ASSERT_TRUE(whole);
    std::vector<uint32_t> all(size_t(width) * size_t(height));
    whole->readRegion(0, 0, 0, width, height, 1, all.data(), 0, 0, 0, width, height, 1, nullptr);
    struct Case {
        int32_t x, y, width, height;
        bool made;
    };
    // The failing boxes just miss: 36 + 5 = 41 passes the width of 40 and 26 + 5 = 31 the height
    // of 30, while 39 + 1 = 40 still fits. A box of no width and one starting at -1 are refused
    // too.
    for (const Case& c :
         {Case{0, 0, 40, 30, true}, Case{0, 0, 1, 1, true}, Case{39, 29, 1, 1, true},
          Case{5, 7, 17, 11, true}, Case{0, 29, 40, 1, true}, Case{39, 0, 1, 30, true},
          Case{0, 0, 0, 5, false}, Case{-1, 0, 5, 5, false}, Case{36, 0, 5, 5, false},
          Case{0, 26, 5, 5, false}}) {
        SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " " +
                     std::to_string(c.width) + "x" + std::to_string(c.height));
        const ilImageRef part = document->compositeImage(c.x, c.y, c.width, c.height);
        ASSERT_EQ(bool(part), c.made);
        if (!part)
            continue;
        ASSERT_EQ(part->getWidth(), c.width);
        ASSERT_EQ(part->getHeight(), c.height);
        std::vector<uint32_t> got(size_t(c.width) * size_t(c.height));
        part->readRegion(0, 0, 0, c.width, c.height, 1, got.data(), 0, 0, 0, c.width, c.height, 1,
                         nullptr);
        size_t differ = 0;
        // Part pixel (0, 0) of the box at (5, 7) is compared with index 7 * 40 + 5 = 285 of the
        // whole picture.
        for (int32_t y = 0; y < c.height; ++y)
            for (int32_t x = 0; x < c.width; ++x)
                differ += got[size_t(y) * size_t(c.width) + size_t(x)] !=
                          all[size_t(c.y + y) * size_t(width) + size_t(c.x + x)];
        EXPECT_EQ(differ, 0u);
    }
    sketchWindowTestDropDocument();
}
