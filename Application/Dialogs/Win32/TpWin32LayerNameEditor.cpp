/*
 * Runs the layer name dialog on pointers to the caller's values. Opening it places the window,
 * makes the drawing pad, takes the layer's thumbnail and then passes the caller's values through
 * the same setters that the buttons use, so controls and values start out in step. The pad shows
 * either the thumbnail, with drawing off, or the label picture, with drawing on. The switches
 * write through at once, while the typed name and the pad's drawing are read back on OK.
 */
#include "Application/Dialogs/Win32/TpWin32LayerNameEditor.h"

#include "Application/Document/TpSketchWindowController.h"
#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Panes/TpPaneMgr.h"
#include "Application/Shell/Win32/TpWin32SimpleSketchWindow.h"
#include "Components/Base/OS/Win32/ktGdiplusImages.h"
#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/PaintCore/Manager/PaintManager.h"
#include "Components/PaintCore/Memory/ilMemoryImg.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"

#include <algorithm>
#include <cstring>
#include <vector>

using ktString::IString;

namespace {

constexpr int32_t kPadWidth = 272;
constexpr int32_t kPadHeight = 132;

// A copy of the image's pixels that nobody else holds.
ilImageRef pixelCopy(ilImage* image) {
    if (!image)
        return ilImageRef();
    return ilImageRef(new ilMemoryImg(image, false));
}

} // namespace

// The three pointers are kept, not their values, so what they point to must outlive the dialog.
// Each may be null: a null switch counts as off and a null name shows as empty.
TpWin32LayerNameEditor::TpWin32LayerNameEditor(bool* nameShown, bool* thumbnailShown, IString* name,
                                               ilImage* labelImage, int32_t x, int32_t y,
                                               HWND parent)
    : labelImage_(labelImage), x_(x), y_(y), parent_(parent), nameShown_(nameShown),
      thumbnailShown_(thumbnailShown), name_(name) {}

// The pad's window is destroyed here, while its object still exists; the object itself goes
// afterwards with the member. The handle is checked because the window may already be gone.
TpWin32LayerNameEditor::~TpWin32LayerNameEditor() {
    if (sketchWindow_ && sketchWindow_->getHwnd())
        DestroyWindow(sketchWindow_->getHwnd());
    for (HBITMAP picture : pictures_)
        if (picture)
            DeleteObject(picture);
}

INT_PTR TpWin32LayerNameEditor::run() {
    PaintManager& paint = thePaintManager();
    // The earlier setting is put back afterwards instead of plain false, so a caller that had
    // already suspended undo keeps it suspended.
    const bool wasSuspended = paint.setUndoSuspended(true);
    const INT_PTR result = doModal(kTemplateId, parent_);
    paint.setUndoSuspended(wasSuspended);
    return result;
}

void TpWin32LayerNameEditor::showPicture(int32_t id, const char16_t* name) {
    ktWinResourceManager* resources = ktWinResourceManager::fromInstance();
    if (!resources)
        return;
    Gdiplus::Bitmap* image = resources->loadDataImage(IString(name));
    if (!image)
        return;
    HBITMAP bitmap = gdiplusBitmapToHBITMAP(image);
    delete image;
    // Slot 0 belongs to the name switch and slot 1 to any other item, which here is the separator.
    // A further picture item would need its own slot, or it would delete the separator's bitmap.
    HBITMAP& slot = pictures_[id == kNameSwitch ? 0 : 1];
    SendDlgItemMessageW(getHwnd(), id, STM_SETIMAGE, IMAGE_BITMAP,
                        reinterpret_cast<LPARAM>(bitmap));
    // The old bitmap is deleted only after the control has been given the new one, so the control
    // is not left with a dead handle.
    if (slot)
        DeleteObject(slot);
    slot = bitmap;
}

const char16_t* TpWin32LayerNameEditor::nameSwitchPicture() const {
    return nameShown_ && *nameShown_ ? u"TextNameShow.png" : u"TextNameHide.png";
}

INT_PTR TpWin32LayerNameEditor::onInitDialog() {
    // The whole dialog stays on the screen.
    RECT r;
    GetWindowRect(getHwnd(), &r);
    const int32_t w = r.right - r.left, h = r.bottom - r.top;
    // With a usable width of 1920, a dialog 300 wide asked for at x = 1800 is moved to 1620. The
    // height works the same way.
    if (x_ + w > GetSystemMetrics(SM_CXFULLSCREEN))
        x_ = GetSystemMetrics(SM_CXFULLSCREEN) - w;
    if (y_ + h > GetSystemMetrics(SM_CYFULLSCREEN))
        y_ = GetSystemMetrics(SM_CYFULLSCREEN) - h;
    SetWindowPos(getHwnd(), nullptr, x_, y_, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);

    // Must come before setThumbnailShown below, which fills the pad and switches its drawing on or
    // off.
    sketchWindow_.reset(createSimpleSketchWindow(11, 11, kPadWidth, kPadHeight, getHwnd()));
    if (!thumbnailImage_) {
        PaintManager& paint = thePaintManager();
        ilImageRef thumbnail;
        paint.getLayerThumbnailUpdated(thumbnail, paint.getLayerHandle(-2, -2), -2, 1.0f);
        thumbnailImage_ = pixelCopy(thumbnail.get());
    }
    showPicture(kSeparator, u"LayerNameHorizSep.png");
    setNameShown(nameShown_ && *nameShown_);
    setThumbnailShown(thumbnailShown_ && *thumbnailShown_);
    setName(name_ ? *name_ : IString());
    HWND edit = getItem(kNameEdit);
    // Selects the whole name, so typing replaces it.
    SendMessageW(edit, EM_SETSEL, 0, -1);
    SetFocus(edit);
    return 0; // the focus is set
}

void TpWin32LayerNameEditor::setNameShown(bool shown) {
    if (nameShown_)
        *nameShown_ = shown;
    showPicture(kNameSwitch, nameSwitchPicture());
    enableItem(kNameEdit, shown);
}

void TpWin32LayerNameEditor::setThumbnailShown(bool shown) {
    if (thumbnailShown_)
        *thumbnailShown_ = shown;
    setChecked(kThumbnailBox, shown);
    // Clearing goes with drawing: both are for the label picture and are off while the thumbnail
    // shows.
    enableItem(kClearImage, !shown);
    if (sketchWindow_) {
        sketchWindow_->setDrawingEnabled(!shown);
        sketchWindow_->showImage(shown ? thumbnailImage_.get() : labelImage_.get());
    }
}

void TpWin32LayerNameEditor::setName(const IString& name) {
    // onInitDialog passes the caller's own string back in, so the address check skips copying it
    // onto itself.
    if (name_ && name_ != &name)
        *name_ = name;
    setItemText(kNameEdit, name);
}

INT_PTR TpWin32LayerNameEditor::onCommand(int32_t, int32_t id) {
    switch (id) {
    case IDOK:
        // Only when the label picture is showing does the pad hold it; with the thumbnail up, this
        // copy would overwrite the label with the thumbnail.
        if (thumbnailShown_ && !*thumbnailShown_ && sketchWindow_ && labelImage_)
            sketchWindow_->copyLayerTo(labelImage_.get());
        if (name_)
            *name_ = getItemText(kNameEdit, 1024);
        EndDialog(getHwnd(), IDOK);
        return 1;
    case IDCANCEL:
        EndDialog(getHwnd(), 0);
        return 1;
    case kClearImage:
        // Checked here too, so a clear command that arrives while the thumbnail shows leaves the
        // pad alone.
        if (thumbnailShown_ && !*thumbnailShown_ && sketchWindow_)
            sketchWindow_->clearLayer();
        return 1;
    case kNameSwitch:
        setNameShown(!(nameShown_ && *nameShown_));
        return 1;
    case kThumbnailBox:
        setThumbnailShown(!(thumbnailShown_ && *thumbnailShown_));
        return 1;
    default:
        return 0;
    }
}

bool runLayerNameEditor(bool* nameShown, bool* thumbnailShown, IString* name, ilImage* labelImage,
                        int32_t x, int32_t y) {
    if (!isPaneUIEnabled())
        return false;
    auto* win = dynamic_cast<TpWinSketchWindowController*>(TpSketchWindowController::current());
    // Without a current Windows sketch controller the parent is null, and the dialog is still run.
    HWND parent = win ? win->mainWindow() : nullptr;
    TpWin32LayerNameEditor editor(nameShown, thumbnailShown, name, labelImage, x, y, parent);
    return editor.run() == IDOK;
}
