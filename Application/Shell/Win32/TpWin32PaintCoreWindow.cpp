/*
 * Gives a child window a private layer stack in the shared paint manager, plus a 32-bit buffer and
 * sometimes a GL context to show it with. Set-up builds the buffer first, because the viewer
 * parameters handed over with the new stack point at it. Painting lends the stack's view the paint
 * device context, and the image operations reach the stack through its handle, which they validate
 * before use. The manager's current stack is shared state, so the one found at set-up is
 * remembered and made current again after set-up, on close and on destruction.
 */
#include "Application/Shell/Win32/TpWin32PaintCoreWindow.h"

#include "Application/Shell/TpPaintCoreView.h"
#include "Application/Shell/Win32/TpGLViewSetup.h"
#include "Application/Shell/Win32/ViewerParms.h"

#include "Components/Base/OS/Win32/ktDrawDib.h"
#include "Components/PaintCore/Layers/CanvasTransform.h"
#include "Components/PaintCore/Layers/LayerStack.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/PaintCore/PaintOps/PaintOps.h"
#include "Components/PaintCore/Pixel/BlendKernels.h"
#include "Components/Platform/GL/OpenGL.h"
#include "Components/Platform/GL/Wgl.h"

#include <algorithm>

namespace {

constexpr char16_t kPaintCoreClass[] = u"TpWin32PaintCoreWindow";

// Read once per window, during set-up: installing another answer later does not add or remove the
// GL context of a window that already exists.
bool (*gCanRotateCanvas)() = nullptr;

} // namespace

TpWin32PaintCoreWindow::TpWin32PaintCoreWindow(int32_t viewWidth, int32_t viewHeight)
    : viewWidth_(viewWidth), viewHeight_(viewHeight) {}

TpWin32PaintCoreWindow::~TpWin32PaintCoreWindow() {
    PaintManager& manager = thePaintManager();
    // A running stroke is ended, and the busy state cleared, while the stack still exists; after
    // `deleteStack` there would be nothing left to finish it on.
    if (manager.isStrokeActive() && manager.isValidStack(ownStack_)) {
        manager.endStroke();
        manager.clearBusy();
    }
    displayDib_.reset();
    if (ViewerParms* parms = manager.isValidStack(ownStack_) ? manager.getViewerParms(ownStack_)
                                                             : nullptr)
        parms->displayImage.reset();
    // The earlier stack becomes current before this one is deleted, so the manager is not left
    // with a deleted stack as its current one.
    manager.setCurrentStack(previousStack_);
    if (manager.isValidStack(ownStack_)) {
        // A preview's stack is no part of the document's history.
        bool old = manager.setUndoSuspended(true);
        manager.deleteStack(ownStack_);
        manager.setUndoSuspended(old);
    }
    ownStack_ = -1;
    if (glContext_) {
        // Only this window's own context is unbound; a context that another view made current on
        // this thread stays bound.
        if (wglGetCurrentContext() == glContext_)
            wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(glContext_);
        glContext_ = nullptr;
    }
    // ReleaseDC needs a live window, and the window may be destroyed before the object is. After
    // `onClose` both GL handles are already null and these steps are skipped.
    if (glDC_ && hwnd_ && IsWindow(hwnd_))
        ReleaseDC(hwnd_, glDC_);
    glDC_ = nullptr;
}

const char16_t* TpWin32PaintCoreWindow::className() {
    return kPaintCoreClass;
}

void TpWin32PaintCoreWindow::setCanRotateCanvas(bool (*canRotate)()) {
    gCanRotateCanvas = canRotate;
}

// Four interleaved 8-bit channels in a single slice: 200 by 100 pixels make 80,000 channel values.
// The caller has to wrap the raw pointer in a reference to manage its lifetime.
ilImage* TpWin32PaintCoreWindow::newDisplayImage(int32_t width, int32_t height) {
    return new ilMemoryImg(ilSize(width, height, 1, 4), DataType::UChar,
                           DimensionOrder::Interleaved);
}

void TpWin32PaintCoreWindow::onCreated() {
    setUp();
}

// Replaces the view size given to the constructor by the real client size, which `showImage`
// scales to; `onCreated` keeps the constructor's size.
void TpWin32PaintCoreWindow::onAttached() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    viewWidth_ = client.right - client.left;
    viewHeight_ = client.bottom - client.top;
    setUp();
}

void TpWin32PaintCoreWindow::setUp() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    // A buffer needs a pixel at least.
    const int32_t w = std::max<int32_t>(client.right - client.left, 1);
    const int32_t h = std::max<int32_t>(client.bottom - client.top, 1);

    displayDib_ = std::make_unique<ktDrawDib>(32, w, h, nullptr);
    displayDib_->setNoDrawDib(false);

    if (gCanRotateCanvas && gCanRotateCanvas()) {
        glDC_ = GetDC(hwnd_);
        // Without the pixel format the preview goes on without GL (the
        // failing step was printed); the program keeps running.
        if (glDC_ && setGLPixelFormat(glDC_)) {
            glContext_ = wglCreateContext(glDC_);
            // Each failing step undoes the ones before it: a context that cannot be made current
            // is deleted here, and the device context is then released below.
            if (glContext_ && wglMakeCurrent(glDC_, glContext_)) {
                setUpGLView(w, h);
            } else if (glContext_) {
                wglDeleteContext(glContext_);
                glContext_ = nullptr;
            }
        }
        // After this the device context and the GL context are either both held or both null.
        if (!glContext_ && glDC_) {
            ReleaseDC(hwnd_, glDC_);
            glDC_ = nullptr;
        }
    }

    ViewerParms parms;
    parms.window = hwnd_;
    parms.displayDib = displayDib_.get();
    parms.reserved = 0;
    // The true client height, which may be 0, whereas the buffer and the image use the size raised
    // to at least 1.
    parms.height = client.bottom - client.top;
    ilImage* image = newDisplayImage(w, h);
    // `parms` holds this reference until the function ends, which keeps the raw `image` pointer
    // usable for the dirty region below.
    parms.displayImage = ilImageRef(image);

    PaintManager& manager = thePaintManager();
    // Creating the stack and its first layer must not become undo steps of the document. The old
    // setting is put back at the end, so nested suspensions keep working.
    const bool oldSuspended = manager.setUndoSuspended(true);
    // Has to be read before `createStack`, as it is the stack to return to.
    previousStack_ = manager.getCurrentStackHandle();
    ownStack_ = manager.createStack(&parms);
    // A negative handle means that no stack was made. The window then lives on without one, and
    // the later operations stop at their `isValidStack` test.
    if (ownStack_ >= 0) {
        if (LayerStack* stack = manager.getStack(ownStack_)) {
            stack->addLayer(nullptr, nullptr, false, false, 0, false, 0, PaintManager::kCurrent,
                            true, 0, 0, false);
            manager.drawStackToBuffer(displayDib_->bits(), w, h, ownStack_);
            stack->clearCurrentLayer();
        }
        // This region and the refresh address the current stack rather than a handle, so they must
        // come before the previous stack is made current again. The box covers the whole image,
        // one slice deep.
        manager.addDirtyRegion(ImageBox(0, 0, 0, image->getWidth(), image->getHeight(), 1),
                               PaintManager::kCurrent);
        manager.refreshCurrentStack(1, true);
        manager.setStackDisplayMode(ownStack_, true, true);
        manager.setCurrentStack(previousStack_);
    }
    manager.setUndoSuspended(oldSuspended);
    // The local reference goes with `parms`; the view's copy holds its own.
}

void TpWin32PaintCoreWindow::onPaint() {
    PAINTSTRUCT ps;
    // BeginPaint and EndPaint run even without a stack, because they validate the update region;
    // otherwise Windows would keep sending WM_PAINT.
    HDC dc = BeginPaint(hwnd_, &ps);
    PaintManager& manager = thePaintManager();
    if (dc && manager.isValidStack(ownStack_)) {
        if (ViewerParms* parms = manager.getViewerParms(ownStack_)) {
            // The device context is valid only until EndPaint, so it is lent to the view for this
            // redraw and set to null again afterwards.
            parms->deviceContext = dc;
            parms->window = hwnd_;
            auto* view = static_cast<TpPaintCoreView*>(manager.getStackViewId(ownStack_));
            if (view) {
                RECT r = ps.rcPaint;
                // An empty paint rectangle, such as (0, 0, 0, 0), is widened to the whole client
                // area.
                if (r.right <= r.left || r.bottom <= r.top)
                    GetClientRect(hwnd_, &r);
                const ImageBox box = parms->boxFromClientRect(r.left, r.top, r.right, r.bottom);
                // The box is marked first and redrawn at once, while the device context is still
                // in the parameters.
                manager.invalidateViewRegion(box, true, ownStack_);
                view->redrawNow();
            }
            parms->deviceContext = nullptr;
        }
    }
    EndPaint(hwnd_, &ps);
}

// Gives back the GL handles while the window still exists, then destroys the window. The object,
// its buffer and its stack stay until the destructor runs.
bool TpWin32PaintCoreWindow::onClose() {
    if (glContext_) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(glContext_);
        glContext_ = nullptr;
    }
    if (glDC_) {
        ReleaseDC(hwnd_, glDC_);
        glDC_ = nullptr;
    }
    thePaintManager().setCurrentStack(previousStack_);
    DestroyWindow(hwnd_);
    return true;
}

void TpWin32PaintCoreWindow::showImage(ilImage* image) {
    PaintManager& manager = thePaintManager();
    // Sizes of 0 or less are refused here because the scales below divide by them.
    if (!image || !manager.isValidStack(ownStack_) || image->getWidth() <= 0 ||
        image->getHeight() <= 0)
        return;
    // A 400 by 400 image in a 200 by 100 view gets the scales 0.5 and 0.25, so its proportions are
    // not kept.
    const float x = static_cast<float>(viewWidth_) / static_cast<float>(image->getWidth());
    const float y = static_cast<float>(viewHeight_) / static_cast<float>(image->getHeight());
    if (CanvasTransform* current = manager.getStackTransform(ownStack_)) {
        // Works on a copy of the stack's transform, so whatever else it holds besides the scale is
        // carried over.
        CanvasTransform transform = *current;
        transform.setScale(x, y);
        manager.setStackTransform(transform, ownStack_);
    }
    const int32_t layer = manager.getLayerHandle(PaintManager::kCurrent, ownStack_);
    if (LayerStack* stack = manager.getStack(ownStack_); stack && layer > 0)
        stack->setLayerImage(image, layer);
}

void TpWin32PaintCoreWindow::copyLayerTo(ilImage* image) {
    PaintManager& manager = thePaintManager();
    if (!image || !manager.isValidStack(ownStack_))
        return;
    // The scale of 1 stays on the stack after the copy; the next `showImage` computes a new one.
    if (CanvasTransform* current = manager.getStackTransform(ownStack_)) {
        CanvasTransform transform = *current;
        transform.setScale(1.0f, 1.0f);
        manager.setStackTransform(transform, ownStack_);
    }
    ilImage* layer = manager.getCurrentLayerImage(ownStack_);
    if (!layer)
        return;
    PaintOps ops(image, 1);
    // One for the source and zero for the destination make the copy replace the old pixels, alpha
    // included, instead of blending with them.
    ops.setBlendFunc(Pixel::kBlendOne, Pixel::kBlendZero);
    ops.rect_copy(0, 0, image->getWidth(), image->getHeight(), layer, 0, 0, nullptr, 1.0f, 1.0f);
}

void TpWin32PaintCoreWindow::clearLayer() {
    PaintManager& manager = thePaintManager();
    if (!manager.isValidStack(ownStack_))
        return;
    // The undo record has to be taken before the clear, while the layer still has its pixels.
    if (manager.isUndoEnabled())
        (void)manager.recordLayerStackUndo(ownStack_, true);
    // Recording leaves a copy in the slot: the edit goes on there.
    if (LayerStack* stack = manager.getStack(ownStack_))
        stack->clearCurrentLayer();
}

void TpWin32PaintCoreWindow::resizeView() {
    RECT client{};
    GetClientRect(hwnd_, &client);
    const int32_t w = std::max<int32_t>(client.right - client.left, 1);
    const int32_t h = std::max<int32_t>(client.bottom - client.top, 1);
    if (displayDib_ && displayDib_->width() == w && displayDib_->height() == h)
        return;
    PaintManager& manager = thePaintManager();
    // Assigning the new buffer frees the old one, so the viewer parameters are pointed at the new
    // buffer below, before the next paint.
    displayDib_ = std::make_unique<ktDrawDib>(32, w, h, nullptr);
    displayDib_->setNoDrawDib(false);
    if (!manager.isValidStack(ownStack_))
        return;
    manager.drawStackToBuffer(displayDib_->bits(), w, h, ownStack_);
    ViewerParms* parms = manager.getViewerParms(ownStack_);
    if (!parms)
        return;
    parms->window = hwnd_;
    parms->displayDib = displayDib_.get();
    parms->height = client.bottom - client.top;
    ilImage* image = newDisplayImage(w, h);
    parms->displayImage = ilImageRef(image);
    // Hands the changed parameters back to the manager once window, buffer, height and image all
    // match the new size.
    manager.setStackDisplayBuffer(parms, ownStack_);
    manager.setStackDisplayMode(ownStack_, true, true);
}

TpWin32PaintCoreWindow* createPaintCoreWindow(int32_t x, int32_t y, int32_t width,
                                              int32_t height, HWND parent) {
    TpWin32Window::registerWindowClass(kPaintCoreClass, nullptr, nullptr, nullptr,
                                       CS_HREDRAW | CS_VREDRAW);
    auto* window = new TpWin32PaintCoreWindow(width, height);
    // The rectangle is given by its corners: x 10 and width 200 make a right edge of 210.
    window->create(kPaintCoreClass, parent, nullptr, RECT{x, y, x + width, y + height},
                   WS_CHILD | WS_VISIBLE | WS_BORDER, 0, kPaintCoreClass);
    return window;
}
