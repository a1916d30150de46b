/*
 * Tests OpenGL through the WGL-style window calls, by drawing a known scene, presenting it and
 * reading the window back. The fixture gives its tests a visible 32 x 24 window whose context is
 * already current. GL counts rows from the bottom while snapshots and client rectangles count from
 * the top, so comparisons have to flip y where the two meet. The last test needs no window: it
 * forks a child to show how faults are handled inside and outside a guarded GL call.
 */
#include "Components/Platform/Crash/Crash.h"
#include "Components/Platform/GL/OpenGL.h"
#include "Components/Platform/GL/Wgl.h"
#include "Components/Platform/Window/WindowTestHooks.h"
#include "Components/Platform/Window/Windows.h"

#include <gtest/gtest.h>

#include <csignal>
#include <string>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

/// The request of the program's GL windows: draw to a window, OpenGL,
/// double-buffered, RGBA, 8 colour bits (a wish), 24 depth bits.
PIXELFORMATDESCRIPTOR programRequest() {
    PIXELFORMATDESCRIPTOR pfd;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 8;
    pfd.cDepthBits = 24;
    return pfd;
}

// The set-up order is fixed: a DC needs its window, a context needs a DC with a pixel format, and
// drawing needs a current context. gtest runs TearDown even after an ASSERT in SetUp has failed,
// so the handles start null and are tested before release.
class GlWindow : public testing::Test {
protected:
    void SetUp() override {
        WNDCLASSEXW wc{};
        wc.lpfnWndProc = DefWindowProcW;
        wc.lpszClassName = u"GlTestWindow";
        // The same class name is registered again for later tests in the process, and the result
        // is not examined; the check on the window handle catches a class that does not exist.
        RegisterClassExW(&wc);
        window_ = CreateWindowExW(0, u"GlTestWindow", u"", WS_POPUP | WS_VISIBLE, 40, 40, 32, 24,
                                  nullptr, nullptr, nullptr, nullptr);
        ASSERT_NE(window_, nullptr);
        dc_ = GetDC(window_);
        PIXELFORMATDESCRIPTOR pfd = programRequest();
        int format = ChoosePixelFormat(dc_, &pfd);
        ASSERT_GT(format, 0);
        // A window has to get its pixel format before wglCreateContext can make a context for its
        // DC.
        ASSERT_TRUE(SetPixelFormat(dc_, format, &pfd));
        context_ = wglCreateContext(dc_);
        ASSERT_NE(context_, nullptr) << "no OpenGL: " << platGlRenderer();
        ASSERT_TRUE(wglMakeCurrent(dc_, context_));
    }
    void TearDown() override {
        // Nothing may be current while the context is deleted, and the window goes last because
        // the DC belongs to it.
        wglMakeCurrent(nullptr, nullptr);
        if (context_)
            wglDeleteContext(context_);
        if (dc_)
            ReleaseDC(window_, dc_);
        DestroyWindow(window_);
    }
    /// Clear to blue, a 2 x 2 picture at raster position (4, 4), a red quad
    /// from (10, 10) to (20, 15); GL coordinates, origin lower left.
    void drawScene(int width, int height) {
        // Viewport and projection use the same size, so one GL unit is one pixel and integer
        // coordinates lie on pixel edges. The quad therefore fills exactly columns 10 to 19 and
        // rows 10 to 14.
        glViewport(0, 0, width, height);
        glMatrixMode(GL_PROJECTION);
        glLoadIdentity();
        glOrtho(0, width, 0, height, -1, 1);
        glMatrixMode(GL_MODELVIEW);
        glLoadIdentity();
        // Only the colour buffer is cleared below, so a depth test would compare against undefined
        // depths.
        glDisable(GL_DEPTH_TEST);
        glClearColor(0, 0, 1, 1);
        glClear(GL_COLOR_BUFFER_BIT);
        // Four RGBA pixels, bottom row first as glDrawPixels takes them: yellow and green, then
        // magenta and white above.
        const unsigned char picture[16] = {255, 255, 0,   255, 0,   255, 0,   255,
                                           255, 0,   255, 255, 255, 255, 255, 255};
        // The raster position passes through the current matrices, so they have to be set up
        // before this call.
        glRasterPos2i(4, 4);
        glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
        glDrawPixels(2, 2, GL_RGBA, GL_UNSIGNED_BYTE, picture);
        glShadeModel(GL_FLAT);
        glColor3ub(255, 0, 0);
        glBegin(GL_QUADS);
        glVertex2i(10, 10);
        glVertex2i(20, 10);
        glVertex2i(20, 15);
        glVertex2i(10, 15);
        glEnd();
    }
    std::vector<uint32_t> snapshot(int* width, int* height) {
        std::vector<uint32_t> px;
        // A function that returns a value cannot use ASSERT, so a failed snapshot is recorded and
        // the caller goes on; check the size before indexing the pixels.
        EXPECT_TRUE(platSnapshotWindow(window_, &px, width, height));
        return px;
    }
    HWND window_ = nullptr;
    HDC dc_ = nullptr;
    HGLRC context_ = nullptr;
};

TEST_F(GlWindow, AKnownScenePresentedWithSwapBuffersGivesItsPixels) {
    drawScene(32, 24);
    ASSERT_TRUE(SwapBuffers(dc_));
    int w = 0, h = 0;
    std::vector<uint32_t> px = snapshot(&w, &h);
    ASSERT_EQ(w, 32);
    ASSERT_EQ(h, 24);
    auto at = [&](int x, int glY) {
        // Turns a GL row into a snapshot row: with h = 24, GL row 4 is snapshot row 19. The mask
        // drops the top byte, which is not part of the colour comparison.
        return px[static_cast<size_t>(h - 1 - glY) * w + x] & 0xFFFFFF;
    };
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            uint32_t expected = 0x0000FF;
            if (x >= 10 && x < 20 && y >= 10 && y < 15)
                expected = 0xFF0000;
            SCOPED_TRACE(std::to_string(x) + "," + std::to_string(y));
            // The picture's four pixels differ from one another and are checked singly after the
            // loop.
            if ((x == 4 || x == 5) && (y == 4 || y == 5))
                continue;
            ASSERT_EQ(at(x, y), expected);
        }
    EXPECT_EQ(at(4, 4), 0xFFFF00u);
    EXPECT_EQ(at(5, 4), 0x00FF00u);
    EXPECT_EQ(at(4, 5), 0xFF00FFu);
    EXPECT_EQ(at(5, 5), 0xFFFFFFu);
}

TEST_F(GlWindow, PresentRectChangesOnlyItsRectangle) {
    drawScene(32, 24);
    ASSERT_TRUE(SwapBuffers(dc_));
    int w = 0, h = 0;
    std::vector<uint32_t> before = snapshot(&w, &h);
    // The whole back buffer turns green, but nothing is shown yet; only the partial present below
    // may bring green to the window.
    glClearColor(0, 1, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT);
    RECT r{2, 3, 9, 8}; // client coordinates, origin top left
    ASSERT_TRUE(platPresentRect(dc_, &r));
    std::vector<uint32_t> after = snapshot(&w, &h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            size_t i = static_cast<size_t>(y) * w + x;
            // The right and bottom edges are exclusive, so 7 x 5 = 35 pixels change. All of them
            // were blue before, in rows 3 to 7; a present that forgot to flip y would paint rows
            // 16 to 20 instead.
            bool inside = x >= r.left && x < r.right && y >= r.top && y < r.bottom;
            ASSERT_EQ(after[i] & 0xFFFFFF, inside ? 0x00FF00u : before[i] & 0xFFFFFF)
                << x << "," << y;
        }
}

TEST_F(GlWindow, ContextsReleaseAndFollowTheWindow) {
    EXPECT_EQ(wglGetCurrentContext(), context_);
    EXPECT_EQ(wglGetCurrentDC(), dc_);
    ASSERT_TRUE(wglMakeCurrent(nullptr, nullptr));
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    ASSERT_TRUE(wglMakeCurrent(dc_, context_));
    // After a resize the context draws at the new size.
    SetWindowPos(window_, nullptr, 0, 0, 48, 40, SWP_NOMOVE | SWP_NOZORDER);
    // Making the context current again after the resize comes before any drawing, so that the
    // scene is drawn at 48 x 40.
    ASSERT_TRUE(wglMakeCurrent(dc_, context_));
    GLint viewport[4] = {};
    drawScene(48, 40);
    glGetIntegerv(GL_VIEWPORT, viewport);
    ASSERT_TRUE(SwapBuffers(dc_));
    int w = 0, h = 0;
    std::vector<uint32_t> px = snapshot(&w, &h);
    ASSERT_EQ(w, 48);
    // Column 15 of GL row 12 lies inside the red quad. The corner checked next is GL row 39, above
    // the old height of 24, so it is blue only if the drawing surface has grown.
    EXPECT_EQ(px[static_cast<size_t>(h - 1 - 12) * w + 15] & 0xFFFFFF, 0xFF0000u);
    EXPECT_EQ(px[0] & 0xFFFFFF, 0x0000FFu) << "the top-left corner is cleared too";
    // Deleting the current context releases it first.
    HGLRC other = wglCreateContext(dc_);
    ASSERT_TRUE(wglMakeCurrent(dc_, other));
    ASSERT_TRUE(wglDeleteContext(other));
    // The fixture's context is not current either from here on; the clean-up copes, since it only
    // clears the current context and deletes by handle.
    EXPECT_EQ(wglGetCurrentContext(), nullptr);
    // A destroyed window takes no context.
    HWND gone = CreateWindowExW(0, u"GlTestWindow", u"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                nullptr, nullptr);
    HDC goneDc = GetDC(gone);
    PIXELFORMATDESCRIPTOR pfd = programRequest();
    // The format belongs to the window, so the second window needs one of its own before it can
    // have a context.
    ASSERT_TRUE(SetPixelFormat(goneDc, ChoosePixelFormat(goneDc, &pfd), &pfd));
    HGLRC orphan = wglCreateContext(goneDc);
    ASSERT_NE(orphan, nullptr);
    // The window goes first on purpose, while its DC and context are still held, so that the
    // failure below is due to the missing window alone.
    DestroyWindow(gone);
    EXPECT_FALSE(wglMakeCurrent(goneDc, orphan));
    ReleaseDC(gone, goneDc);
    wglDeleteContext(orphan);
}

TEST_F(GlWindow, PixelFormatsAnswerTheProgramsQuestions) {
    PIXELFORMATDESCRIPTOR pfd = programRequest();
    int format = ChoosePixelFormat(dc_, &pfd);
    PIXELFORMATDESCRIPTOR d;
    int count = DescribePixelFormat(dc_, format, sizeof d, &d);
    ASSERT_GT(count, 0);
    // 0x25 is the double-buffer flag 0x1, the draw-to-window flag 0x4 and the OpenGL flag 0x20,
    // the three flags of the request.
    EXPECT_EQ(d.dwFlags & 0x25u, 0x25u);
    EXPECT_GE(d.cDepthBits, 24);
    // DescribePixelFormat returns the number of formats, which is also the highest index. Indices
    // start at 1, so 0 and count + 1 are both refused with 0.
    EXPECT_EQ(DescribePixelFormat(dc_, count + 1, sizeof d, &d), 0);
    EXPECT_EQ(DescribePixelFormat(dc_, 0, sizeof d, &d), 0);
    EXPECT_EQ(GetPixelFormat(dc_), format);
    // Picks an index that differs from the current one whichever that is, so the refusal cannot be
    // mistaken for setting the same format again.
    EXPECT_FALSE(SetPixelFormat(dc_, format == 1 ? 2 : 1, &pfd)) << "a format holds once";
    HWND plain = CreateWindowExW(0, u"GlTestWindow", u"", WS_POPUP, 0, 0, 8, 8, nullptr, nullptr,
                                 nullptr, nullptr);
    HDC plainDc = GetDC(plain);
    // Zero means that no format has been set, which is why indices start at 1.
    EXPECT_EQ(GetPixelFormat(plainDc), 0);
    ReleaseDC(plain, plainDc);
    DestroyWindow(plain);
    // The screen's first format is generic under a software rasteriser, so
    // the start-up's driver test answers "no hardware".
    HDC screen = GetDC(nullptr);
    ASSERT_EQ(DescribePixelFormat(screen, 1, sizeof d, &d), count);
    std::string renderer = platGlRenderer();
    // Other renderers are not checked here, as whether their first format is generic depends on
    // the machine.
    if (renderer.find("llvmpipe") != std::string::npos) {
        EXPECT_TRUE(d.dwFlags & PFD_GENERIC_FORMAT) << renderer;
    }
    ReleaseDC(nullptr, screen);
    pfd.cDepthBits = 32;
    EXPECT_GT(ChoosePixelFormat(dc_, &pfd), 0) << "the deepest when none is as deep";
    pfd.iPixelType = PFD_TYPE_COLORINDEX;
    // Depth is a wish that can be met halfway, but the pixel type is a demand: a colour-index
    // request finds no format.
    EXPECT_EQ(ChoosePixelFormat(dc_, &pfd), 0);
}

void segfault(void*) {
    // raise delivers the signal to the calling thread before it returns, so the fault happens
    // within the guarded call.
    raise(SIGSEGV);
}

void nothing(void*) {}

LONG reportAndLeave(EXCEPTION_POINTERS*) {
    // Leaves at once, without exit handlers or destructors of the forked copy. The code 42 differs
    // from the child's own codes 1 to 4, so it proves that the filter ran.
    _exit(42);
}

TEST(GlGuard, AFaultInsideAnswersFailureAndOutsideTheCrashHandlerStillReports) {
    pid_t child = fork();
    // The fork keeps the filter, the fault and the lasting refusal away from the other tests. The
    // child reports only through its exit code, since gtest failures recorded there would not
    // reach the parent.
    ASSERT_GE(child, 0);
    if (child == 0) {
        SetUnhandledExceptionFilter(reportAndLeave);
        if (!platGlGuardedCall(nothing, nullptr))
            _exit(1);
        if (platGlGuardedCall(segfault, nullptr))
            _exit(2);
        // One fault shuts the guard for good in this process: even a harmless function is refused
        // afterwards, so the order of these three checks matters.
        if (!platGlRefused() || platGlGuardedCall(nothing, nullptr))
            _exit(3);
        // Outside a guard the crash handler gets the fault.
        raise(SIGSEGV);
        // Reached only if the fault was swallowed and raise returned.
        _exit(4);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    // The exit code has a meaning only after a normal exit, so a death by signal is ruled out
    // first and the signal number printed.
    ASSERT_TRUE(WIFEXITED(status)) << "signal " << (WIFSIGNALED(status) ? WTERMSIG(status) : 0);
    EXPECT_EQ(WEXITSTATUS(status), 42);
}

} // namespace
