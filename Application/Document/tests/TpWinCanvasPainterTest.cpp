/*
 * Checks that a canvas reaches a window pixel for pixel, both through OpenGL and through the DIB
 * path used when no OpenGL is attached. Every test paints a TpCanvasFrame with the fixture's
 * painter, takes a snapshot and compares it with the canvas bytes. The result of paint tells which
 * path drew the frame, true for OpenGL and false for DIB, so false is no failure. Canvas rows run
 * from the bottom up and snapshot rows from the top down, so rows are matched in reverse.
 */
#include "Application/Document/Win32/TpWinCanvasPainter.h"

#include "Application/Shell/TpGLDriverCheck.h"

#include "Components/Platform/GL/Wgl.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// A canvas whose every pixel differs from its neighbours: opaque colours
// made from the position.
std::vector<uint8_t> patternCanvas(int w, int h, uint8_t salt = 0) {
    // Bytes are blue, green, red, alpha. Pixel (3, 2) without salt is 21, 10, 3, 255, which reads
    // as 0xFF030A15 in a snapshot. The salt moves blue and green of every pixel, so canvases of
    // different salts differ everywhere.
    std::vector<uint8_t> px(size_t(w) * h * 4);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint8_t* p = &px[(size_t(y) * w + x) * 4];
            p[0] = uint8_t(x * 7 + salt);
            p[1] = uint8_t(y * 5 + salt);
            p[2] = uint8_t((x ^ y) * 3);
            p[3] = 255;
        }
    return px;
}

// memcpy reads the four bytes as one word whatever their alignment. The position is not checked
// against the canvas.
uint32_t canvasAt(const std::vector<uint8_t>& canvas, int w, int x, int y) {
    uint32_t v;
    std::memcpy(&v, &canvas[(size_t(y) * w + x) * 4], 4);
    return v;
}

// Gives each test its own window, painter and canvas of equal size. The painter starts without
// OpenGL, so a test that wants it calls attachGL itself.
class CanvasPainterTest : public testing::Test {
protected:
    void SetUp() override {
        // The flag belongs to the whole process, so a fault recorded earlier would deny OpenGL to
        // this test.
        TpGLDriverCheck::instance().crashedInDriver = false;
        WNDCLASSEXW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"CanvasPainterTest";
        RegisterClassExW(&wc);
        // A popup has no frame, so the snapshot is exactly the 40 x 40 client area that shown()
        // expects.
        window = CreateWindowExW(0, u"CanvasPainterTest", u"", WS_POPUP | WS_VISIBLE, 10, 10, kW,
                                 kH, nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window, nullptr);
        canvas = patternCanvas(kW, kH);
    }
    void TearDown() override {
        // OpenGL is detached while the window it was attached to still exists. gtest calls this
        // after a failed assertion too.
        painter.detachGL();
        DestroyWindow(window);
    }
    // The frame only points at the pixels, so the vector must outlive it. The tests rely on an
    // unset changed box painting the whole canvas.
    TpCanvasFrame frameOf(const std::vector<uint8_t>& pixels) const {
        TpCanvasFrame f;
        f.canvas = pixels.data();
        f.width = kW;
        f.height = kH;
        return f;
    }
    // The window's pixels by view position (y up).
    std::vector<uint32_t> shown() {
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        EXPECT_TRUE(platSnapshotWindow(window, &px, &w, &h));
        EXPECT_EQ(w, kW);
        EXPECT_EQ(h, kH);
        std::vector<uint32_t> up(px.size());
        for (int y = 0; y < h; ++y)
            std::memcpy(&up[size_t(y) * w], &px[size_t(h - 1 - y) * w], size_t(w) * 4);
        return up;
    }
    // A failed ASSERT leaves only this helper, so one wrong pixel is reported instead of up to
    // 1600, and the calling test goes on.
    void expectShowsCanvas(const std::vector<uint8_t>& expected) {
        std::vector<uint32_t> px = shown();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x)
                ASSERT_EQ(px[size_t(y) * kW + x], canvasAt(expected, kW, x, y)) << x << "," << y;
    }

    // Equal sides keep the picture inside the window after a quarter turn, and an even size gives
    // the turn a whole centre, 20.
    static constexpr int kW = 40;
    static constexpr int kH = 40;
    HWND window = nullptr;
    TpWinCanvasPainter painter;
    std::vector<uint8_t> canvas;
};

TEST_F(CanvasPainterTest, OpenGLShowsTheCanvasPixelForPixel) {
    ASSERT_TRUE(painter.attachGL(window)) << platGlRenderer();
    EXPECT_TRUE(painter.paint(window, nullptr, frameOf(canvas)));
    expectShowsCanvas(canvas);
}

TEST_F(CanvasPainterTest, DibPathShowsTheSameUnturnedPicture) {
    EXPECT_FALSE(painter.paint(window, nullptr, frameOf(canvas)));
    expectShowsCanvas(canvas);
    // A turn cannot be shown without OpenGL: the picture stays unturned.
    TpCanvasFrame turned = frameOf(canvas);
    turned.rotation = 90.0f;
    turned.centreX = turned.centreY = kW / 2;
    EXPECT_FALSE(painter.paint(window, nullptr, turned));
    expectShowsCanvas(canvas);
}

TEST_F(CanvasPainterTest, OnlyTheChangedRectangleIsPresented) {
    for (bool gl : {true, false}) {
        SCOPED_TRACE(gl ? "OpenGL" : "DIB");
        if (gl)
            ASSERT_TRUE(painter.attachGL(window));
        else
            painter.detachGL();
        painter.paint(window, nullptr, frameOf(canvas));
        std::vector<uint32_t> before = shown();
        const std::vector<uint8_t> changed = patternCanvas(kW, kH, 100);
        TpCanvasFrame f = frameOf(changed);
        // The box covers x 5 to 14 and y 7 to 12. The frame carries the salted canvas everywhere,
        // so a paint that ignored the box would show up outside it.
        f.changed = ImageBox(5, 7, 0, 10, 6, 1);
        EXPECT_EQ(painter.paint(window, nullptr, f), gl);
        std::vector<uint32_t> after = shown();
        for (int y = 0; y < kH; ++y)
            for (int x = 0; x < kW; ++x) {
                const bool inside = x >= 5 && x < 15 && y >= 7 && y < 13;
                const size_t i = size_t(y) * kW + x;
                ASSERT_EQ(after[i], inside ? canvasAt(changed, kW, x, y) : before[i])
                    << x << "," << y;
            }
    }
}

TEST_F(CanvasPainterTest, AQuarterTurnTurnsThePictureAboutTheCentre) {
    ASSERT_TRUE(painter.attachGL(window));
    TpCanvasFrame f = frameOf(canvas);
    f.rotation = 90.0f;
    f.centreX = kW / 2;
    f.centreY = kH / 2;
    EXPECT_TRUE(painter.paint(window, nullptr, f));
    std::vector<uint32_t> px = shown();
    // Counter-clockwise with y up: the canvas pixel (x, y) lands on
    // (c - (y - c) - 1, c + (x - c)).
    const int c = kW / 2;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            // The extra -1 comes from turning pixel centres: 0.5 turns into 39.5, which is in
            // pixel 39. So (0, 0) goes to (39, 0) and (39, 0) to (39, 39).
            const int vx = c - (y - c) - 1;
            const int vy = c + (x - c);
            ASSERT_EQ(px[size_t(vy) * kW + vx], canvasAt(canvas, kW, x, y)) << x << "," << y;
        }
}

TEST_F(CanvasPainterTest, PicturesAndLinesGoAboveTheCanvasOnBothPaths) {
    // A 4 x 3 opaque red picture at (6, 8) and half a white one at (20, 20);
    // a black line along row 30 from x 2 to x 9.
    std::vector<uint8_t> red(4 * 3 * 4), white(2 * 2 * 4, 255);
    for (size_t i = 0; i < red.size(); i += 4) {
        red[i] = 0;
        red[i + 1] = 0;
        red[i + 2] = 255;
        red[i + 3] = 255;
    }
    TpCanvasFrame f = frameOf(canvas);
    TpCanvasFrame::Item a;
    a.picture = {red.data(), 4, 3, 6, 8, 1.0f};
    TpCanvasFrame::Item b;
    b.picture = {white.data(), 2, 2, 20, 20, 0.5f};
    TpCanvasFrame::Item line;
    line.isLine = true;
    line.line.points = {2.0f, 30.0f, 9.0f, 30.0f};
    f.items = {a, b, line};
    for (bool gl : {true, false}) {
        SCOPED_TRACE(gl ? "OpenGL" : "DIB");
        if (gl)
            ASSERT_TRUE(painter.attachGL(window));
        else
            painter.detachGL();
        painter.paint(window, nullptr, f);
        std::vector<uint32_t> px = shown();
        for (int y = 8; y < 11; ++y)
            for (int x = 6; x < 10; ++x)
                EXPECT_EQ(px[size_t(y) * kW + x], 0xFFFF0000u) << x << "," << y;
        const uint32_t under = canvasAt(canvas, kW, 20, 20);
        const uint32_t blended = px[size_t(20) * kW + 20];
        for (int shift : {0, 8, 16}) {
            const int c = int((under >> shift) & 0xFF);
            // White at opacity 0.5 adds about 128 and leaves 127/255 of the canvas: green at row
            // 20 is 100, so 128 + 49 = 177. The tolerance of 2 allows for rounding that differs
            // between the paths.
            const int expect = 128 + c * 127 / 255;
            EXPECT_NEAR(int((blended >> shift) & 0xFF), expect, 2) << shift;
        }
        for (int x = 2; x < 9; ++x)
            EXPECT_EQ(px[size_t(30) * kW + x], 0xFF000000u) << x;
        EXPECT_EQ(px[size_t(31) * kW + 5], canvasAt(canvas, kW, 5, 31));
        EXPECT_EQ(px[size_t(12) * kW + 12], canvasAt(canvas, kW, 12, 12));
    }
}

// Pictures are blended only over the changed rectangle, on both paths:
// translucent pictures that straddle its edges, hang off the canvas or lie
// outside it show exactly what a paint of the whole frame shows, however
// often the part is painted again.
TEST_F(CanvasPainterTest, PicturesOverAChangedPartShowAsOverTheWhole) {
    // Premultiplied pictures whose every pixel differs, alpha 96..255.
    auto picture = [](int w, int h, uint8_t salt) {
        std::vector<uint8_t> px(size_t(w) * h * 4);
        for (int i = 0; i < w * h; ++i) {
            const uint8_t alpha = uint8_t(96 + (i * 37 + salt) % 160);
            // The modulo by alpha + 1 keeps each colour at or below alpha, so the pixels stay
            // valid premultiplied ones.
            px[size_t(i) * 4 + 0] = uint8_t((i * 11 + salt) % (alpha + 1));
            px[size_t(i) * 4 + 1] = uint8_t((i * 5) % (alpha + 1));
            px[size_t(i) * 4 + 2] = uint8_t((i * 3 + salt * 7) % (alpha + 1));
            px[size_t(i) * 4 + 3] = alpha;
        }
        return px;
    };
    const std::vector<uint8_t> across = picture(13, 9, 1), off = picture(10, 12, 2),
                               away = picture(4, 4, 3);
    TpCanvasFrame f = frameOf(canvas);
    TpCanvasFrame::Item a, b, c;
    // The first picture covers x 3 to 15 and y 4 to 12, so the first two boxes below cut it. The
    // second runs past the canvas, to x 44 and y 43, and the third lies in none of the boxes.
    a.picture = {across.data(), 13, 9, 3, 4, 0.8f};
    b.picture = {off.data(), 10, 12, 34, 31, 1.0f};
    c.picture = {away.data(), 4, 4, 30, 2, 1.0f};
    TpCanvasFrame::Item line;
    line.isLine = true;
    line.line.points = {1.0f, 36.0f, 38.0f, 36.0f, 38.0f, 20.0f};
    f.items = {a, b, c, line};
    for (bool gl : {false, true}) {
        SCOPED_TRACE(gl ? "OpenGL" : "DIB");
        if (gl)
            ASSERT_TRUE(painter.attachGL(window));
        else
            painter.detachGL();
        painter.paint(window, nullptr, f);
        const std::vector<uint32_t> whole = shown();
        const ImageBox parts[] = {ImageBox(5, 7, 0, 10, 6, 1), ImageBox(0, 0, 0, 8, 8, 1),
                                  ImageBox(30, 28, 0, 10, 12, 1), ImageBox(36, 10, 0, 4, 30, 1),
                                  ImageBox(16, 14, 0, 6, 6, 1)};
        // The second round repaints parts already painted: pictures blended onto their own earlier
        // result instead of onto fresh canvas would grow denser and differ.
        for (int round = 0; round < 2; ++round)
            for (const ImageBox& part : parts) {
                SCOPED_TRACE(std::to_string(part.x) + "," + std::to_string(part.y));
                TpCanvasFrame again = f;
                again.changed = part;
                painter.paint(window, nullptr, again);
                const std::vector<uint32_t> px = shown();
                size_t differ = 0;
                for (size_t i = 0; i < px.size(); ++i)
                    differ += px[i] != whole[i];
                EXPECT_EQ(differ, 0u);
            }
    }
}

TEST_F(CanvasPainterTest, ADriverFaultRecordsItAndTheDibPathTakesOver) {
    // The child would share the parent's connection to an X server.
    if (std::string(platWindowBackendName()) != "headless")
        GTEST_SKIP() << "headless only";
    ASSERT_TRUE(painter.attachGL(window));
    // The fault refuses OpenGL to the whole process: it runs in a child.
    pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        // The child reports through its exit code, since a failed gtest assertion here would stay
        // in the child's memory: 1 for a fault not handled, 2 for no snapshot, 3 for a wrong
        // pixel, 4 for OpenGL used again.
        TpWinCanvasPainter::faultNextGLPaintForTesting();
        const bool gl = painter.paint(window, nullptr, frameOf(canvas));
        if (gl || !TpGLDriverCheck::instance().crashedInDriver || painter.hasGL())
            _exit(1);
        // The frame was still shown, through the DIB path.
        std::vector<uint32_t> px;
        int w = 0, h = 0;
        if (!platSnapshotWindow(window, &px, &w, &h))
            _exit(2);
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x)
                if (px[size_t(h - 1 - y) * w + x] != canvasAt(canvas, kW, x, y))
                    _exit(3);
        // The next paint goes straight to the DIB path.
        const std::vector<uint8_t> next = patternCanvas(kW, kH, 50);
        if (painter.paint(window, nullptr, frameOf(next)))
            _exit(4);
        // _exit skips the exit handlers and the test runner's own ending, which the parent alone
        // must run.
        _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // A child killed by a signal, as by a fault that nothing caught, fails here rather than at the
    // exit code.
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_FALSE(TpGLDriverCheck::instance().crashedInDriver) << "the parent is untouched";
}

} // namespace
