/*
 * Feeds paint core counters into a modeless dialog that the controller owns from construction to
 * destruction. The dialog object exists from the start, but its window only after `create`
 * succeeds, so showing, hiding and destroying first check for a handle. Each setter picks the
 * dialog field by a constant and passes the value on as a count, a percentage or kilobytes.
 */
#include "Application/Dialogs/Win32/TpWinPaintCoreInfoController.h"

#include "Application/Dialogs/Win32/TpWin32PaintCoreInfoDialog.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"

#include <new>

TpWinPaintCoreInfoController::TpWinPaintCoreInfoController()
    : dialog_(std::make_unique<TpWin32PaintCoreInfoDialog>(this)) {}

TpWinPaintCoreInfoController::~TpWinPaintCoreInfoController() {
    // The window has to go here, while `dialog_` still exists: members are destroyed only after
    // this body ends. A virtual call in a destructor runs this class's own version.
    destroyWindow();
}

bool TpWinPaintCoreInfoController::create(TpSketchWindowController* windowController) {
    auto* controller = dynamic_cast<TpWinSketchWindowController*>(windowController);
    HWND owner = controller ? controller->mainWindow() : nullptr;
    if (!owner)
        return false;
    // Reached only with a real owner window. After a false answer there may be no window, and
    // `show` and `hide` then do nothing.
    return dialog_->createModeless(TpWin32PaintCoreInfoDialog::kTemplateId, owner);
}

void TpWinPaintCoreInfoController::show() {
    if (HWND window = dialog_->getHwnd())
        ShowWindow(window, SW_SHOW);
}

void TpWinPaintCoreInfoController::hide() {
    if (HWND window = dialog_->getHwnd())
        ShowWindow(window, SW_HIDE);
}

void TpWinPaintCoreInfoController::destroyWindow() {
    // The stored handle may outlive its window, for instance when the owner was destroyed first,
    // so `IsWindow` is asked before destroying it.
    if (HWND window = dialog_->getHwnd(); window && IsWindow(window))
        DestroyWindow(window);
}

void TpWinPaintCoreInfoController::setHitRatio(float percent) {
    dialog_->setPercent(TpWin32PaintCoreInfoDialog::kHitRatio, percent);
}

void TpWinPaintCoreInfoController::setHits(uint32_t hits) {
    dialog_->setCount(TpWin32PaintCoreInfoDialog::kHits, hits);
}

void TpWinPaintCoreInfoController::setMisses(uint32_t misses) {
    dialog_->setCount(TpWin32PaintCoreInfoDialog::kMisses, misses);
}

void TpWinPaintCoreInfoController::setCacheSize(uint32_t kilobytes) {
    dialog_->setKilobytes(TpWin32PaintCoreInfoDialog::kCacheSize, kilobytes);
}

void TpWinPaintCoreInfoController::setMaxCacheSize(int32_t kilobytes) {
    // The conversion to unsigned keeps the number only from zero up, so callers pass no negative
    // sizes; the same holds for the other signed setters below.
    dialog_->setKilobytes(TpWin32PaintCoreInfoDialog::kMaxCacheSize, uint32_t(kilobytes));
}

void TpWinPaintCoreInfoController::setMemoryImageCount(int32_t count) {
    dialog_->setCount(TpWin32PaintCoreInfoDialog::kMemoryImageCount, uint32_t(count));
}

void TpWinPaintCoreInfoController::setPagedOut(int32_t kilobytes) {
    dialog_->setKilobytes(TpWin32PaintCoreInfoDialog::kPagedOut, uint32_t(kilobytes));
}

void TpWinPaintCoreInfoController::setSmartImageCount(int32_t count) {
    dialog_->setCount(TpWin32PaintCoreInfoDialog::kSmartImageCount, uint32_t(count));
}

void TpWinPaintCoreInfoController::setUpdateCount(int32_t count) {
    dialog_->setCount(TpWin32PaintCoreInfoDialog::kUpdateCount, uint32_t(count));
}

TpPaintCoreInfoController* createPaintCoreInfoController() {
    // Null when the controller's own memory can't be had. Nothing here keeps the pointer, so the
    // caller takes it over.
    return new (std::nothrow) TpWinPaintCoreInfoController();
}
