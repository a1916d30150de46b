/*
 * Paints a canvas frame and its overlays into a window, through OpenGL where a context is attached
 * and still usable, otherwise through a DIB blitted with GDI. A paint first refreshes the optional
 * frame-rate line, then sizes the GL view and draws inside a guarded call; if that call does not
 * return normally, GL is marked broken and the same paint goes on along the DIB path. Both paths
 * limit their work to the changed rectangle, put the canvas down first, lay the overlays over it
 * in list order, and then show only that part of the window. Rectangles are held in view pixels
 * with y upwards and are turned over just before they reach the window. `State` keeps the context,
 * the tile textures, the off-screen DIB and the frame-rate picture from one paint to the next.
 */
#include "Application/Document/Win32/TpWinCanvasPainter.h"

#include "Application/Document/TpViewGeometry.h"

#include "Application/Shell/TpGLDriverCheck.h"
#include "Application/Shell/Win32/TpGLViewSetup.h"

#include "Components/Platform/GDI/DibSection.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/GL/OpenGL.h"
#include "Components/Platform/GL/Wgl.h"
#include "Components/Platform/Window/Messages.h"
#include "Components/Platform/Window/Windows.h"

#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// Edge of the square textures a turned canvas is cut into (a power of two,
// as OpenGL 1.1 wants).
constexpr int32_t kTile = 256;

// Shared by all painters and used up by the first GL paint that gets as far as making its context
// current.
bool gFaultNextPaint = false;

// The format the program asks for its OpenGL windows.
bool defaultPixelFormat(HDC dc) {
    PIXELFORMATDESCRIPTOR pfd{};
    pfd.nSize = sizeof(PIXELFORMATDESCRIPTOR);
    pfd.nVersion = 1;
    pfd.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | PFD_DOUBLEBUFFER;
    pfd.iPixelType = PFD_TYPE_RGBA;
    pfd.cColorBits = 32;
    pfd.cDepthBits = 24;
    const int format = ChoosePixelFormat(dc, &pfd);
    return format != 0 && SetPixelFormat(dc, format, &pfd);
}

// A rectangle of the view in view pixels (y up), clipped to the view.
struct ViewRect {
    int32_t x = 0;
    int32_t y = 0;
    int32_t w = 0;
    int32_t h = 0;
    // A negative size counts as empty, and `clip` relies on that for rectangles that miss the
    // view.
    bool empty() const { return w <= 0 || h <= 0; }
};

// Cuts by edges, so a rectangle wholly outside comes back with a zero or negative size rather than
// a special value. For example x = -5, w = 3 gives x = 0, right = -2 and w = -2, so callers have
// to test `empty()` before using the size.
ViewRect clip(const ViewRect& r, int32_t width, int32_t height) {
    ViewRect c;
    c.x = std::max(r.x, 0);
    c.y = std::max(r.y, 0);
    const int32_t right = std::min(r.x + r.w, width);
    const int32_t top = std::min(r.y + r.h, height);
    c.w = right - c.x;
    c.h = top - c.y;
    return c;
}

// The shown rectangle grown to take in a picture drawn over the view (the
// frame rate's line), clipped to the view.
ViewRect tpWinCanvasPainterTakingIn(const ViewRect& shown, const TpCanvasFrame::Picture& picture,
                                    int32_t width, int32_t height) {
    // The result is the one box around both, so it also takes in the ground between them. In an
    // 800 x 600 view, a 50 x 50 change at (100, 100) and a 72 x 16 picture at (4, 580) give 146 x
    // 496 at (4, 100).
    const int32_t right = std::max(shown.x + shown.w, picture.x + picture.width);
    const int32_t top = std::max(shown.y + shown.h, picture.y + picture.height);
    ViewRect grown;
    grown.x = std::min(shown.x, picture.x);
    grown.y = std::min(shown.y, picture.y);
    grown.w = right - grown.x;
    grown.h = top - grown.y;
    return clip(grown, width, height);
}

// An empty change means that the whole frame is to be painted. A change that lies wholly outside
// the view is different: it is clipped to an empty rectangle, not widened to the full view.
ViewRect changedRect(const TpCanvasFrame& frame) {
    if (frame.changed.isEmpty())
        return ViewRect{0, 0, frame.width, frame.height};
    return clip(ViewRect{frame.changed.x, frame.changed.y, frame.changed.nx, frame.changed.ny},
                frame.width, frame.height);
}

// The comparison is exact, so a rotation of 360 degrees still takes the tiled path; only 0 takes
// the direct copy.
bool isTurned(const TpCanvasFrame& frame) {
    return frame.rotation != 0.0f;
}

// The box (view pixels) that a rectangle covers once turned by `degrees`
// about (cx, cy).
ViewRect turnedBounds(const ViewRect& r, float degrees, float cx, float cy) {
    // The rectangle travels as a box one layer deep, since the view geometry works on boxes with a
    // third axis.
    const ImageBox box =
        TpViewGeometry::turnedBox(ImageBox(r.x, r.y, 0, r.w, r.h, 1), degrees, cx, cy);
    return ViewRect{box.x, box.y, box.nx, box.ny};
}

// Turns a y-up rectangle into the window's y-down one. With a height of 100, y = 10 and h = 20
// become top = 70 and bottom = 90.
RECT windowRect(const ViewRect& r, int32_t height) {
    return RECT{r.x, height - (r.y + r.h), r.x + r.w, height - r.y};
}

// Takes 0xAARRGGBB and scales each colour channel by alpha, rounding to nearest. 0x80FF0000
// becomes 0x80800000, as (255 * 128 + 127) / 255 is 128. In memory the result lies as B, G, R, A,
// the same order as the canvas pixels.
uint32_t premultiplied(uint32_t argb) {
    const uint32_t a = argb >> 24;
    auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
    return (a << 24) | (mul((argb >> 16) & 0xFF) << 16) | (mul((argb >> 8) & 0xFF) << 8) |
           mul(argb & 0xFF);
}

// Plots a line into 32-bit pixels (bottom row first): every pixel of a
// digital line between the two points whose stipple bit is set.
void plotLine(uint8_t* pixels, int32_t width, int32_t height, float fx0, float fy0, float fx1,
              float fy1, uint32_t colour, uint16_t stipple, int32_t& step) {
    int32_t x0 = int32_t(std::floor(fx0)), y0 = int32_t(std::floor(fy0));
    const int32_t x1 = int32_t(std::floor(fx1)), y1 = int32_t(std::floor(fy1));
    const int32_t dx = std::abs(x1 - x0), dy = -std::abs(y1 - y0);
    const int32_t sx = x0 < x1 ? 1 : -1, sy = y0 < y1 ? 1 : -1;
    // Integer error stepping, with `dy` held negative so that one error term serves both axes.
    // From (0, 0) to (3, 1) the error starts at 3 - 1 = 2 and the pixels visited are (0, 0), (1,
    // 0), (2, 1) and (3, 1).
    int32_t err = dx + dy;
    const uint32_t value = premultiplied(colour);
    for (;;) {
        // The pattern is read from its lowest bit and repeats every 16 pixels, as OpenGL reads its
        // own line stipple.
        if ((stipple >> (step & 15)) & 1u) {
            if (x0 >= 0 && y0 >= 0 && x0 < width && y0 < height)
                std::memcpy(pixels + (size_t(y0) * size_t(width) + size_t(x0)) * 4, &value, 4);
        }
        // Counts pixels that are off the view or in a gap too, so the dash pattern does not shift
        // when part of the line is cut away. The count belongs to the caller, which carries it on
        // into the next segment.
        ++step;
        if (x0 == x1 && y0 == y1)
            break;
        // Both tests use the error from before the step, so a diagonal move can change x and y in
        // one round.
        const int32_t e2 = 2 * err;
        if (e2 >= dy) {
            err += dy;
            x0 += sx;
        }
        if (e2 <= dx) {
            err += dx;
            y0 += sy;
        }
    }
}

} // namespace

struct TpWinCanvasPainter::State {
    HWND window = nullptr;
    HDC glDC = nullptr;
    HGLRC context = nullptr;
    // Set once a guarded GL call has failed to return; from then on this context is neither drawn
    // with nor deleted.
    bool glBroken = false;
    // -1 matches no real size, so the first `resize` after attaching does set up the view.
    int32_t glWidth = -1;
    int32_t glHeight = -1;

    // Tile textures of a turned canvas.
    std::vector<GLuint> tiles;
    // The grid's size in tiles; `tiles` is stored row by row, starting with the bottom row of the
    // canvas.
    int32_t tilesX = 0;
    int32_t tilesY = 0;
    // The canvas size the tiles were made for. A turned paint of another size throws them away and
    // builds new ones.
    int32_t tileCanvasWidth = 0;
    int32_t tileCanvasHeight = 0;

    // The DIB path's off-screen picture.
    HDC memoryDC = nullptr;
    HBITMAP dib = nullptr;
    // The bitmap the memory DC was created with, put back before the DC is deleted.
    HGDIOBJ previousBitmap = nullptr;
    // Points into the memory of `dib`, so it is valid only as long as that bitmap lives.
    uint8_t* dibPixels = nullptr;
    int32_t dibWidth = 0;
    int32_t dibHeight = 0;

    // The frame-rate line.
    bool showFps = std::getenv("KLV_FPS") != nullptr;
    // Zero stands for no paint yet, so the first paint gives no rate.
    uint64_t lastPaintMs = 0;
    double fps = 0.0;
    std::vector<uint8_t> fpsPixels;
    int32_t fpsWidth = 0;
    int32_t fpsHeight = 0;

    // Frees only the GDI side. The GL side needs `detachGL`, which the painter's destructor calls
    // while this state still exists.
    ~State() { releaseDib(); }
    // The order matters: GDI does not delete a bitmap that is still selected into a DC. The
    // handles are cleared afterwards, so a second call does nothing.
    void releaseDib() {
        if (memoryDC) {
            SelectObject(memoryDC, previousBitmap);
            DeleteDC(memoryDC);
        }
        if (dib)
            DeleteObject(dib);
        memoryDC = nullptr;
        dib = nullptr;
        dibPixels = nullptr;
        dibWidth = dibHeight = 0;
    }
    bool ensureDib(int32_t width, int32_t height);
    void updateFps();
    // Asked before each use of GL, because the driver check is shared: a fault noted there by
    // other code turns this painter to the DIB path as well.
    bool glUsable() const {
        return context && !glBroken && !TpGLDriverCheck::instance().crashedInDriver &&
               !platGlRefused();
    }
};

TpWinCanvasPainter::TpWinCanvasPainter() : state_(std::make_unique<State>()) {}

TpWinCanvasPainter::~TpWinCanvasPainter() {
    detachGL();
}

void TpWinCanvasPainter::faultNextGLPaintForTesting() {
    gFaultNextPaint = true;
}

bool TpWinCanvasPainter::hasGL() const {
    return state_->glUsable();
}

// Drops any earlier context first, so a failed attach leaves the painter without GL and painting
// through the DIB. A null `pixelFormat` selects the default format. On success the painter keeps
// the window's DC until `detachGL`.
bool TpWinCanvasPainter::attachGL(HWND window, bool (*pixelFormat)(HDC dc)) {
    State& s = *state_;
    detachGL();
    if (!window || TpGLDriverCheck::instance().crashedInDriver || platGlRefused())
        return false;
    HDC dc = GetDC(window);
    if (!dc)
        return false;
    // The pixel format must be on the DC before `wglCreateContext`, which fails without one.
    const bool formatSet = (pixelFormat ? pixelFormat : &defaultPixelFormat)(dc);
    HGLRC context = formatSet ? wglCreateContext(dc) : nullptr;
    if (!context || !wglMakeCurrent(dc, context)) {
        if (context)
            wglDeleteContext(context);
        ReleaseDC(window, dc);
        return false;
    }
    // The state is filled in only once everything has succeeded, and before `resize`, which
    // returns at once while `glUsable` is false.
    s.window = window;
    s.glDC = dc;
    s.context = context;
    s.glBroken = false;
    RECT client{};
    GetClientRect(window, &client);
    resize(client.right - client.left, client.bottom - client.top);
    return true;
}

void TpWinCanvasPainter::detachGL() {
    State& s = *state_;
    if (!s.context)
        return;
    // After a driver fault contexts stay as they are: no call goes into a
    // driver in an unknown state.
    if (!s.glBroken && !platGlRefused()) {
        // Textures can be deleted only while their context is current, so it is made current first
        // and let go again before it is deleted.
        if (wglMakeCurrent(s.glDC, s.context) && !s.tiles.empty())
            glDeleteTextures(GLsizei(s.tiles.size()), s.tiles.data());
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(s.context);
    }
    // The DC belongs to the window system, not to the driver's context, so it is given back even
    // after a fault.
    ReleaseDC(s.window, s.glDC);
    // Texture names mean nothing outside their context. The empty list also makes the next turned
    // paint build fresh tiles, although the remembered tile canvas size is not reset here.
    s.tiles.clear();
    s.context = nullptr;
    s.glDC = nullptr;
    s.window = nullptr;
    s.glWidth = s.glHeight = -1;
}

// Sets up the GL view for a new client size. It does nothing without usable GL or when the size
// has not changed, so `paint` can call it every time.
void TpWinCanvasPainter::resize(int32_t width, int32_t height) {
    State& s = *state_;
    if (!s.glUsable() || (width == s.glWidth && height == s.glHeight))
        return;
    // The guarded call takes a plain function and one pointer, so the lambda may capture nothing
    // and its arguments travel in this struct.
    struct Call {
        State* state;
        int32_t width, height;
    } call{&s, width, height};
    const bool returned = platGlGuardedCall(
        [](void* data) {
            auto* c = static_cast<Call*>(data);
            if (!wglMakeCurrent(c->state->glDC, c->state->context))
                return;
            setUpGLView(c->width, c->height);
            // Noted only after the view has been set up; if the context could not be made current,
            // the old size stays and the next call tries again.
            c->state->glWidth = c->width;
            c->state->glHeight = c->height;
        },
        &call);
    if (!returned) {
        s.glBroken = true;
        TpGLDriverCheck::instance().crashedInDriver = true;
    }
}

// ---------------------------------------------------------------------------
// OpenGL path

namespace {

void drawPictureGL(const TpCanvasFrame::Picture& p) {
    if (!p.pixels || p.width <= 0 || p.height <= 0)
        return;
    // The raster position is set inside the view and then moved: a
    // position outside the viewport would make the whole picture vanish.
    glRasterPos2i(0, 0);
    // A bitmap of no size draws nothing but still moves the raster position by the given offset,
    // and that move may end outside the view.
    glBitmap(0, 0, 0.0f, 0.0f, float(p.x), float(p.y), nullptr);
    // The pixels are premultiplied, so opacity has to scale colour and alpha alike. The scales are
    // GL state that also affects canvas copies and texture uploads, which is why they go back to 1
    // below.
    glPixelTransferf(GL_RED_SCALE, p.opacity);
    glPixelTransferf(GL_GREEN_SCALE, p.opacity);
    glPixelTransferf(GL_BLUE_SCALE, p.opacity);
    glPixelTransferf(GL_ALPHA_SCALE, p.opacity);
    glDrawPixels(p.width, p.height, GL_BGRA, GL_UNSIGNED_BYTE, p.pixels);
    glPixelTransferf(GL_RED_SCALE, 1.0f);
    glPixelTransferf(GL_GREEN_SCALE, 1.0f);
    glPixelTransferf(GL_BLUE_SCALE, 1.0f);
    glPixelTransferf(GL_ALPHA_SCALE, 1.0f);
}

// Whether an overlay reaches into the rectangle (view pixels, y up); a
// line by the box of its points, a pixel wider each way.
bool reaches(const TpCanvasFrame::Item& item, const ViewRect& r) {
    if (r.empty())
        return false;
    if (!item.isLine) {
        const TpCanvasFrame::Picture& p = item.picture;
        return p.x < r.x + r.w && r.x < p.x + p.width && p.y < r.y + r.h && r.y < p.y + p.height;
    }
    const std::vector<float>& points = item.line.points;
    if (points.size() < 2)
        return false;
    // Points are stored as x, y pairs. The margin added to their box below is needed because a
    // level or upright line has a box of no height or width. A level line at y = 10 counts as
    // covering 9 up to 12, so a rectangle starting at y = 11 is reached and one starting at 12 is
    // not.
    float x0 = points[0], x1 = points[0], y0 = points[1], y1 = points[1];
    for (size_t i = 2; i + 1 < points.size(); i += 2) {
        x0 = std::min(x0, points[i]);
        x1 = std::max(x1, points[i]);
        y0 = std::min(y0, points[i + 1]);
        y1 = std::max(y1, points[i + 1]);
    }
    return x0 - 1.0f < float(r.x + r.w) && float(r.x) < x1 + 2.0f && y0 - 1.0f < float(r.y + r.h) &&
           float(r.y) < y1 + 2.0f;
}

void drawLineGL(const TpCanvasFrame::Line& line) {
    const size_t count = line.points.size() / 2;
    if (count < 2)
        return;
    // 0xFFFF is a solid line and needs no stippling.
    if (line.stipple != 0xFFFF) {
        glLineStipple(1, line.stipple);
        glEnable(GL_LINE_STIPPLE);
    }
    // The blend takes premultiplied colours.
    const uint32_t c = premultiplied(line.colour);
    glColor4ub(GLubyte(c >> 16), GLubyte(c >> 8), GLubyte(c), GLubyte(c >> 24));
    glBegin(line.closed ? GL_LINE_LOOP : GL_LINE_STRIP);
    // Through pixel centres, as the points name pixels.
    for (size_t i = 0; i < count; ++i)
        glVertex2f(std::floor(line.points[2 * i]) + 0.5f,
                   std::floor(line.points[2 * i + 1]) + 0.5f);
    glEnd();
    glDisable(GL_LINE_STIPPLE);
}

} // namespace

// ---------------------------------------------------------------------------

bool TpWinCanvasPainter::State::ensureDib(int32_t width, int32_t height) {
    if (dib && width == dibWidth && height == dibHeight)
        return true;
    releaseDib();
    if (width <= 0 || height <= 0)
        return false;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = height; // bottom row first, as the canvas
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    dib = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!dib || !bits) {
        releaseDib();
        return false;
    }
    memoryDC = CreateCompatibleDC(nullptr);
    // Selected for the DIB's whole life, so that GDI blending and the direct writes through
    // `dibPixels` reach the same picture.
    previousBitmap = SelectObject(memoryDC, dib);
    dibPixels = static_cast<uint8_t*>(bits);
    dibWidth = width;
    dibHeight = height;
    return true;
}

void TpWinCanvasPainter::State::updateFps() {
    if (!showFps)
        return;
    const uint64_t now = platClockNow();
    if (lastPaintMs != 0 && now > lastPaintMs) {
        const double rate = 1000.0 / double(now - lastPaintMs);
        // Smooths the rate, four fifths old and one fifth new, with the first measured rate taken
        // as it is. After 50 fps, a gap of 40 ms (25 fps) gives 50 * 0.8 + 25 * 0.2 = 45.
        fps = fps == 0.0 ? rate : fps * 0.8 + rate * 0.2;
    }
    lastPaintMs = now;
    char16_t text[32];
    char narrow[32];
    const int n = std::snprintf(narrow, sizeof narrow, "%.1f fps", fps);
    for (int i = 0; i <= n && i < 31; ++i)
        text[i] = char16_t(narrow[i]);
    text[31] = 0;
    fpsWidth = 72;
    fpsHeight = 16;
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = fpsWidth;
    // A positive height stores the bottom row first, the order both painting paths expect of a
    // picture.
    info.bmiHeader.biHeight = fpsHeight;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    void* bits = nullptr;
    HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
    if (!bitmap || !bits) {
        // An empty buffer makes `paint` leave the line out for this frame.
        fpsPixels.clear();
        return;
    }
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    RECT all{0, 0, fpsWidth, fpsHeight};
    HBRUSH back = CreateSolidBrush(RGB(32, 32, 32));
    FillRect(dc, &all, back);
    DeleteObject(back);
    SetBkMode(dc, TRANSPARENT);
    SetTextColor(dc, RGB(255, 255, 255));
    TextOutW(dc, 2, 1, reinterpret_cast<LPCWSTR>(text), n);
    // The pixels are copied out because the bitmap and its memory are released at the end of this
    // call.
    fpsPixels.assign(static_cast<uint8_t*>(bits),
                     static_cast<uint8_t*>(bits) + size_t(fpsWidth) * size_t(fpsHeight) * 4);
    // Whatever the text left, the line is opaque.
    for (size_t i = 3; i < fpsPixels.size(); i += 4)
        fpsPixels[i] = 255;
    SelectObject(dc, old);
    DeleteDC(dc);
    DeleteObject(bitmap);
}

// Returns true when the guarded GL call came back, and false on the DIB path even when that path
// has drawn the window. The result therefore tells which path answered, not whether the paint
// succeeded. `dc` may be null, in which case the DIB path borrows the window's own.
bool TpWinCanvasPainter::paint(HWND window, HDC dc, const TpCanvasFrame& frame) {
    State& s = *state_;
    if (frame.width <= 0 || frame.height <= 0)
        return false;
    s.updateFps();
    const bool fpsShown = s.showFps && !s.fpsPixels.empty();
    TpCanvasFrame::Picture fps;
    if (fpsShown) {
        fps.pixels = s.fpsPixels.data();
        fps.width = s.fpsWidth;
        fps.height = s.fpsHeight;
        fps.x = 4;
        fps.y = frame.height - s.fpsHeight - 4;
    }

    if (s.glUsable()) {
        resize(frame.width, frame.height);
        struct Call {
            State* s;
            const TpCanvasFrame* frame;
            const TpCanvasFrame::Picture* fps;
        } call{&s, &frame, fpsShown ? &fps : nullptr};
        // Usability is asked again because `resize` may itself have run into a fault just before.
        const bool returned =
            s.glUsable() &&
            platGlGuardedCall(
                [](void* data) {
                    auto* c = static_cast<Call*>(data);
                    State& st = *c->s;
                    const TpCanvasFrame& f = *c->frame;
                    if (!wglMakeCurrent(st.glDC, st.context))
                        return;
                    if (gFaultNextPaint) {
                        // Cleared before the signal is raised, since control may not come back to
                        // this point; otherwise the flag would stay set for the next paint.
                        gFaultNextPaint = false;
                        std::raise(SIGSEGV);
                    }
                    ViewRect shown = changedRect(f);
                    glMatrixMode(GL_MODELVIEW);
                    glLoadIdentity();
                    // The canvas replaces what lies beneath it; blending is switched on only for
                    // the overlays.
                    glDisable(GL_BLEND);
                    if (!isTurned(f)) {
                        if (f.canvas && !shown.empty()) {
                            // The canvas pointer stays at its first pixel, and the row length and
                            // skips pick out the changed part. With a canvas 800 wide and a change
                            // at (10, 20), reading starts (20 * 800 + 10) * 4 = 64040 bytes in.
                            // The settings go back to 0 because overlay pictures are packed at
                            // their own width.
                            glPixelStorei(GL_UNPACK_ROW_LENGTH, f.width);
                            glPixelStorei(GL_UNPACK_SKIP_PIXELS, shown.x);
                            glPixelStorei(GL_UNPACK_SKIP_ROWS, shown.y);
                            glRasterPos2i(shown.x, shown.y);
                            glDrawPixels(shown.w, shown.h, GL_BGRA, GL_UNSIGNED_BYTE, f.canvas);
                            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
                            glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
                        }
                    } else {
                        // The whole turned canvas is drawn inside the changed
                        // rectangle; the tiles under it are brought up to date
                        // from the part of the canvas that turns into it.
                        glEnable(GL_SCISSOR_TEST);
                        glScissor(shown.x, shown.y, shown.w, shown.h);
                        glClear(GL_COLOR_BUFFER_BIT);
                        if (f.canvas) {
                            const bool fresh = st.tileCanvasWidth != f.width ||
                                               st.tileCanvasHeight != f.height || st.tiles.empty();
                            if (fresh) {
                                if (!st.tiles.empty())
                                    glDeleteTextures(GLsizei(st.tiles.size()), st.tiles.data());
                                // Rounds up so that a partly filled tile covers the rest: a width
                                // of 600 needs (600 + 255) / 256 = 3 tiles.
                                st.tilesX = (f.width + kTile - 1) / kTile;
                                st.tilesY = (f.height + kTile - 1) / kTile;
                                st.tiles.assign(size_t(st.tilesX) * size_t(st.tilesY), 0);
                                glGenTextures(GLsizei(st.tiles.size()), st.tiles.data());
                                // Gives each texture its full size with transparent black, so the
                                // part of an edge tile beyond the canvas has defined contents.
                                // Later uploads replace only parts of it.
                                const std::vector<uint8_t> zero(size_t(kTile) * kTile * 4, 0);
                                for (GLuint tile : st.tiles) {
                                    glBindTexture(GL_TEXTURE_2D, tile);
                                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP);
                                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP);
                                    glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA, kTile, kTile, 0,
                                                 GL_BGRA, GL_UNSIGNED_BYTE, zero.data());
                                }
                                st.tileCanvasWidth = f.width;
                                st.tileCanvasHeight = f.height;
                            }
                            // New tiles need the whole canvas. Kept ones need only the changed
                            // view rectangle turned back by the opposite angle, which gives the
                            // canvas area that shows there.
                            ViewRect source =
                                fresh ? ViewRect{0, 0, f.width, f.height}
                                      : clip(turnedBounds(shown, -f.rotation, f.centreX, f.centreY),
                                             f.width, f.height);
                            // Quarter turns map pixel centres onto pixel
                            // centres: nearest keeps them exact.
                            const float quarter = std::fmod(std::fabs(f.rotation), 90.0f);
                            // The remainder is tested near both ends, because an angle slightly
                            // under a quarter turn leaves almost 90: 270 leaves 0 and 179.9995
                            // leaves 89.9995, and both use nearest, while 30 uses linear.
                            const GLint filter =
                                (quarter < 0.001f || quarter > 89.999f) ? GL_NEAREST : GL_LINEAR;
                            glPixelStorei(GL_UNPACK_ROW_LENGTH, f.width);
                            glEnable(GL_TEXTURE_2D);
                            glTexEnvi(GL_TEXTURE_ENV, GL_TEXTURE_ENV_MODE, GL_REPLACE);
                            // GL applies the last of these to a vertex first: the centre moves to
                            // the origin, the turn happens there, and the centre moves back.
                            glTranslatef(f.centreX, f.centreY, 0.0f);
                            glRotatef(f.rotation, 0.0f, 0.0f, 1.0f);
                            glTranslatef(-f.centreX, -f.centreY, 0.0f);
                            for (int32_t ty = 0; ty < st.tilesY; ++ty)
                                for (int32_t tx = 0; tx < st.tilesX; ++tx) {
                                    const GLuint tile = st.tiles[size_t(ty) * st.tilesX + tx];
                                    const int32_t x0 = tx * kTile, y0 = ty * kTile;
                                    // Tiles in the last column or row may be partly used. For a
                                    // width of 600, the third starts at 512 and uses 88 pixels, so
                                    // its `u` below is 88 / 256 = 0.34375.
                                    const int32_t tw = std::min(kTile, f.width - x0);
                                    const int32_t th = std::min(kTile, f.height - y0);
                                    glBindTexture(GL_TEXTURE_2D, tile);
                                    // Moves the source into the tile's own coordinates and cuts it
                                    // to the used part. With a canvas 600 wide, a source at x =
                                    // 500 and 100 wide gives tile 1 the 12 pixels from 244, and
                                    // tile 2 all its 88 from 0.
                                    const ViewRect part = clip(
                                        ViewRect{source.x - x0, source.y - y0, source.w, source.h},
                                        tw, th);
                                    if (!part.empty()) {
                                        // The skips count in canvas pixels, whereas the position
                                        // given to the upload counts within the tile.
                                        glPixelStorei(GL_UNPACK_SKIP_PIXELS, x0 + part.x);
                                        glPixelStorei(GL_UNPACK_SKIP_ROWS, y0 + part.y);
                                        glTexSubImage2D(GL_TEXTURE_2D, 0, part.x, part.y, part.w,
                                                        part.h, GL_BGRA, GL_UNSIGNED_BYTE,
                                                        f.canvas);
                                    }
                                    // Set on each paint, because the tiles outlive a change of
                                    // angle and the filter depends on the angle.
                                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, filter);
                                    glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, filter);
                                    const float u = float(tw) / kTile, v = float(th) / kTile;
                                    glBegin(GL_QUADS);
                                    glTexCoord2f(0.0f, 0.0f);
                                    glVertex2i(x0, y0);
                                    glTexCoord2f(u, 0.0f);
                                    glVertex2i(x0 + tw, y0);
                                    glTexCoord2f(u, v);
                                    glVertex2i(x0 + tw, y0 + th);
                                    glTexCoord2f(0.0f, v);
                                    glVertex2i(x0, y0 + th);
                                    glEnd();
                                }
                            glPixelStorei(GL_UNPACK_ROW_LENGTH, 0);
                            glPixelStorei(GL_UNPACK_SKIP_PIXELS, 0);
                            glPixelStorei(GL_UNPACK_SKIP_ROWS, 0);
                            glDisable(GL_TEXTURE_2D);
                            // Takes the turn off again: overlays are given in view pixels and do
                            // not turn with the canvas.
                            glLoadIdentity();
                        }
                        glDisable(GL_SCISSOR_TEST);
                    }
                    glEnable(GL_BLEND);
                    // Only the changed rectangle is brought up to date and
                    // shown: an overlay wholly outside it is not drawn (it
                    // would only blend over itself where nothing is shown),
                    // one that reaches into it is cut to it. A selection's
                    // march repaints a small box 16 times a second while the
                    // lagoon and the pucks lie elsewhere.
                    glEnable(GL_SCISSOR_TEST);
                    glScissor(shown.x, shown.y, shown.w, shown.h);
                    for (const TpCanvasFrame::Item& item : f.items) {
                        if (!reaches(item, shown))
                            continue;
                        if (item.isLine)
                            drawLineGL(item.line);
                        else
                            drawPictureGL(item.picture);
                    }
                    glDisable(GL_SCISSOR_TEST);
                    // Drawn after the scissor is off, as the line usually lies outside the changed
                    // rectangle. `shown` grows only afterwards, so that the line is presented
                    // without widening the canvas work.
                    if (c->fps)
                        drawPictureGL(*c->fps);
                    glDisable(GL_BLEND);
                    if (c->fps)
                        shown = tpWinCanvasPainterTakingIn(shown, *c->fps, f.width, f.height);
                    const RECT rect = windowRect(shown, f.height);
                    platPresentRect(st.glDC, &rect);
                },
                &call);
        if (returned)
            return true;
        // From here the frame is drawn again in full through the DIB, so this paint still reaches
        // the window. The shared flag also keeps later attaches from trying GL.
        s.glBroken = true;
        TpGLDriverCheck::instance().crashedInDriver = true;
    }

    // DIB path.
    if (!s.ensureDib(frame.width, frame.height))
        return false;
    ViewRect shown = changedRect(frame);
    if (shown.empty())
        return false;
    // What reaches the window: the changed rectangle, and the frame rate's
    // line where it shows. All of it starts from the canvas, and the DIB
    // outside it is never shown before its canvas rows are copied in again,
    // so pictures are blended only there.
    if (fpsShown)
        shown = tpWinCanvasPainterTakingIn(shown, fps, frame.width, frame.height);
    const size_t rowBytes = size_t(frame.width) * 4;
    for (int32_t y = shown.y; y < shown.y + shown.h; ++y) {
        uint8_t* row = s.dibPixels + size_t(y) * rowBytes + size_t(shown.x) * 4;
        // Without a canvas the area is filled with mid grey, each byte being 0x80.
        if (frame.canvas)
            std::memcpy(row, frame.canvas + size_t(y) * rowBytes + size_t(shown.x) * 4,
                        size_t(shown.w) * 4);
        else
            std::memset(row, 0x80, size_t(shown.w) * 4);
    }
    // Blends one picture into the DIB, cut to the shown rectangle. AlphaBlend reads from a DC, so
    // the visible part is first copied into a bitmap of its own; a picture whose bitmap cannot be
    // made is left out.
    auto blend = [&](const TpCanvasFrame::Picture& p) {
        if (!p.pixels || p.width <= 0 || p.height <= 0)
            return;
        // The part of the picture over the shown rectangle (view pixels,
        // rows from the bottom like the picture's own).
        const int32_t x0 = std::max(p.x, shown.x), x1 = std::min(p.x + p.width, shown.x + shown.w);
        const int32_t y0 = std::max(p.y, shown.y), y1 = std::min(p.y + p.height, shown.y + shown.h);
        if (x0 >= x1 || y0 >= y1)
            return;
        const int32_t width = x1 - x0, height = y1 - y0;
        BITMAPINFO info{};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = width;
        info.bmiHeader.biHeight = height;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        info.bmiHeader.biCompression = BI_RGB;
        void* bits = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, &info, DIB_RGB_COLORS, &bits, nullptr, 0);
        if (!bitmap || !bits)
            return;
        // Picture and bitmap both start at the bottom row, so rows are copied in order; `y0 - p.y`
        // and `x0 - p.x` skip what the cut removed.
        for (int32_t r = 0; r < height; ++r)
            std::memcpy(static_cast<uint8_t*>(bits) + size_t(r) * size_t(width) * 4,
                        p.pixels + (size_t(y0 - p.y + r) * size_t(p.width) + size_t(x0 - p.x)) * 4,
                        size_t(width) * 4);
        HDC source = CreateCompatibleDC(nullptr);
        HGDIOBJ old = SelectObject(source, bitmap);
        BLENDFUNCTION how;
        how.BlendOp = AC_SRC_OVER;
        // The picture's opacity multiplies the per-pixel alpha, which AlphaBlend expects to be
        // premultiplied. An opacity of 0.5 gives 127.5, rounded to 128.
        how.SourceConstantAlpha = BYTE(std::lround(std::clamp(p.opacity, 0.0f, 1.0f) * 255.0f));
        how.AlphaFormat = AC_SRC_ALPHA;
        // GDI counts rows from the top even in a bottom-up DIB, hence the turned y: in a view 600
        // high, a part ending at y1 = 596 goes to row 4.
        AlphaBlend(s.memoryDC, x0, frame.height - y1, width, height, source, 0, 0, width, height,
                   how);
        SelectObject(source, old);
        DeleteDC(source);
        DeleteObject(bitmap);
    };
    for (const TpCanvasFrame::Item& item : frame.items) {
        if (!item.isLine) {
            blend(item.picture);
            continue;
        }
        const std::vector<float>& pts = item.line.points;
        const size_t count = pts.size() / 2;
        // Starts anew for each line but runs on through its segments, so the dashes do not restart
        // at every corner.
        int32_t step = 0;
        for (size_t i = 0; i + 1 < count; ++i)
            plotLine(s.dibPixels, frame.width, frame.height, pts[2 * i], pts[2 * i + 1],
                     pts[2 * i + 2], pts[2 * i + 3], item.line.colour, item.line.stipple, step);
        // With only two points the closing segment would run back over the first one and could
        // fill its gaps.
        if (item.line.closed && count > 2)
            plotLine(s.dibPixels, frame.width, frame.height, pts[2 * count - 2], pts[2 * count - 1],
                     pts[0], pts[1], item.line.colour, item.line.stipple, step);
    }
    if (fpsShown)
        blend(fps);
    const RECT rect = windowRect(shown, frame.height);
    HDC target = dc ? dc : GetDC(window);
    if (!target)
        return false;
    // The DIB has the size of the view, so source and target share the same window coordinates.
    BitBlt(target, rect.left, rect.top, rect.right - rect.left, rect.bottom - rect.top, s.memoryDC,
           rect.left, rect.top, SRCCOPY);
    // Only a DC taken here is released; one passed in stays with the caller.
    if (!dc)
        ReleaseDC(window, target);
    return false;
}
