/*
 * Prints one picture on one page and carries the printer choice and margins from one dialog to the
 * next. `print` lays the picture over white, copies it into a global memory block as a 32-bit DIB
 * and calls `printImage`. That shows the print dialog, works out the area inside the margins and
 * draws into the rectangle from `placement`, in bands or in one call. Both dialogs start from the
 * shared `devMode_` and `devNames_`, and `margins_`, filled by `pageSetup`, is read when printing.
 */
#include "Application/Shell/Win32/TpWinPrintManager.h"

#include "Application/Shell/TpShellHooks.h"
#include "Components/PaintCore/PaintOps/PaintImageQueries.h"
#include "Application/Shell/Win32/TpWin32Dialog.h"
#include "Application/Shell/Win32/TpWinClipboard.h"
#include "Components/Base/OS/ktMessageBox.h"
#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/OS/ktWaitCursor.h"
#include "Components/PaintCore/Memory/ilDKMemoryImg.h"

#include <algorithm>

using ktString::IString;

namespace {

constexpr int32_t kHalfInch = 500;

HWND mainWindow() {
    return shellHooks().mainWindow ? shellHooks().mainWindow() : nullptr;
}

// A printer margin in device pixels: the margin less the part of the page
// the printer cannot reach anyway.
int32_t deviceMargin(int32_t thousandths, int32_t dpi, int32_t physicalOffset) {
    // The device's origin is the corner of the printable area, not of the paper, so the
    // unreachable strip already counts towards the margin. Half an inch (500) at 600 dpi is 300
    // pixels; with an offset of 100, 200 remain. A margin smaller than the strip gives 0. The
    // product is taken in 64 bits so that it cannot overflow.
    return std::max(0, static_cast<int32_t>(int64_t(dpi) * thousandths / 1000) - physicalOffset);
}

int32_t roundHalfUp(double v) {
    return static_cast<int32_t>(v + 0.5);
}

// Prints the bands the printer asks for; false when one failed.
bool printBands(HDC dc, const RECT& place, const BITMAPINFO* info, const void* pixels) {
    const int32_t width = info->bmiHeader.biWidth;
    const int32_t height = info->bmiHeader.biHeight;
    // Device pixels per picture pixel, taken separately for each axis because a printer's two
    // resolutions may differ. Both sides of `place` must be non-zero, as the source positions are
    // found by dividing by these scales.
    const double scaleX = double(place.right - place.left) / width;
    const double scaleY = double(place.bottom - place.top) / height;
    bool ok = true;
    RECT band{};
    while (Escape(dc, NEXTBAND, 0, nullptr, &band) > 0 && band.right > band.left &&
           band.bottom > band.top) {
        // Only the overlap of the band and the picture is drawn. A band that lies wholly in the
        // margins has no overlap and is skipped without counting as a failure.
        RECT part{std::max(band.left, place.left), std::max(band.top, place.top),
                  std::min(band.right, place.right), std::min(band.bottom, place.bottom)};
        if (part.right <= part.left || part.bottom <= part.top)
            continue;
        // Maps the overlap back to picture pixels. With `place` from 200 to 1000 for a picture 400
        // wide, the scale is 2, so a band starting at 600 reads from column 200. Vertically, if
        // the first 100 of 300 rows are wanted, the source starts at row 300 - 100 = 200.
        const int32_t srcLeft = roundHalfUp((part.left - place.left) / scaleX);
        const int32_t srcTop = roundHalfUp((part.top - place.top) / scaleY);
        const int32_t srcRight = roundHalfUp(srcLeft + (part.right - part.left) / scaleX);
        const int32_t srcBottom = roundHalfUp(srcTop + (part.bottom - part.top) / scaleY);
        // The source rows count from the bottom of a bottom-up picture.
        if (StretchDIBits(dc, part.left, part.top, part.right - part.left, part.bottom - part.top,
                          srcLeft, height - srcBottom, srcRight - srcLeft, srcBottom - srcTop,
                          pixels, info, DIB_RGB_COLORS, SRCCOPY) <= 0)
            ok = false;
    }
    return ok;
}

} // namespace

TpWinPrintManager* TpWinPrintManager::instance() {
    // Held by a plain pointer and never deleted, so the destructor does not run for this instance.
    static TpWinPrintManager* manager = new TpWinPrintManager;
    return manager;
}

TpWinPrintManager::TpWinPrintManager() = default;

TpWinPrintManager::~TpWinPrintManager() {
    // The dialogs hand these blocks over as global memory that the caller owns, hence
    // `GlobalFree`.
    if (devMode_)
        GlobalFree(devMode_);
    if (devNames_)
        GlobalFree(devNames_);
}

void TpWinPrintManager::pageSetup() {
    owner_ = mainWindow();
    PAGESETUPDLGW setup;
    setup.hwndOwner = owner_;
    setup.hDevMode = devMode_;
    setup.hDevNames = devNames_;
    setup.Flags = PSD_MARGINS | PSD_INTHOUSANDTHSOFINCHES;
    // The margins count as set only when all four are positive; a single 0 makes the dialog open
    // with half an inch on every side.
    const bool set = margins_.left > 0 && margins_.top > 0 && margins_.right > 0 &&
                     margins_.bottom > 0;
    setup.rtMargin = set ? RECT{margins_.left, margins_.top, margins_.right, margins_.bottom}
                         : RECT{kHalfInch, kHalfInch, kHalfInch, kHalfInch};
    // The two `beginEndModal` calls must stay paired around the dialog, with no return between
    // them.
    TpWin32Dialog::beginEndModal(true);
    const BOOL ok = PageSetupDlgW(&setup);
    TpWin32Dialog::beginEndModal(false);
    // The dialog may have replaced the blocks it was given.
    devMode_ = setup.hDevMode ? setup.hDevMode : devMode_;
    devNames_ = setup.hDevNames ? setup.hDevNames : devNames_;
    // Cancelling keeps the earlier margins, although the printer blocks above have already been
    // taken over.
    if (!ok)
        return;
    margins_ = Margins{setup.rtMargin.left, setup.rtMargin.top, setup.rtMargin.right,
                       setup.rtMargin.bottom};
}

bool TpWinPrintManager::canSetUpPage() {
    return platPageSetupCanAnswer();
}

RECT TpWinPrintManager::placement(int32_t width, int32_t height, int32_t areaWidth,
                                  int32_t areaHeight, int32_t dpiX, int32_t dpiY) {
    // The height at full area width; the resolutions enter so that the picture keeps its
    // proportions on paper when device pixels are not square. A 2000 x 1000 picture in a 4800 x
    // 6000 area at equal resolutions becomes 2400 high and sits from 1800 to 4200. `width` and
    // `dpiX` must not be 0.
    const int64_t fittedHeight =
        int64_t(height) * areaWidth * dpiY / (int64_t(width) * dpiX);
    if (fittedHeight <= areaHeight) {
        const int32_t top = static_cast<int32_t>((areaHeight - fittedHeight) / 2);
        return RECT{0, top, areaWidth, top + static_cast<int32_t>(fittedHeight)};
    }
    // Too tall at full width, so the height decides. A 1000 x 2000 picture in the same 4800 x 6000
    // area would need 9600 rows; it becomes 3000 wide instead and sits from 900 to 3900.
    const int64_t fittedWidth = int64_t(width) * areaHeight * dpiX / (int64_t(height) * dpiY);
    const int32_t left = static_cast<int32_t>((areaWidth - fittedWidth) / 2);
    return RECT{left, 0, left + static_cast<int32_t>(fittedWidth), areaHeight};
}

bool TpWinPrintManager::printImage(HWND owner, const BITMAPINFO* info, const void* pixels) {
    PRINTDLGW request;
    request.hwndOwner = owner;
    request.hDevMode = devMode_;
    request.hDevNames = devNames_;
    request.Flags = PD_HIDEPRINTTOFILE | PD_RETURNDC | PD_COLLATE | PD_NOPAGENUMS | PD_NOSELECTION;
    request.nCopies = 1;
    TpWin32Dialog::beginEndModal(true);
    const BOOL chosen = PrintDlgW(&request);
    TpWin32Dialog::beginEndModal(false);
    // Taken over before the test for cancelling, as in `pageSetup`. A null handle leaves the kept
    // one in place.
    devMode_ = request.hDevMode ? request.hDevMode : devMode_;
    devNames_ = request.hDevNames ? request.hDevNames : devNames_;
    if (!chosen || !request.hDC)
        return true; // cancelled: nothing to tell
    ktWaitCursor wait;
    HDC dc = request.hDC;
    const int32_t dpiX = GetDeviceCaps(dc, LOGPIXELSX);
    const int32_t dpiY = GetDeviceCaps(dc, LOGPIXELSY);
    const int32_t offsetX = GetDeviceCaps(dc, PHYSICALOFFSETX);
    const int32_t offsetY = GetDeviceCaps(dc, PHYSICALOFFSETY);
    const int32_t left = deviceMargin(margins_.left, dpiX, offsetX);
    const int32_t right = deviceMargin(margins_.right, dpiX, offsetX);
    const int32_t top = deviceMargin(margins_.top, dpiY, offsetY);
    const int32_t bottom = deviceMargin(margins_.bottom, dpiY, offsetY);
    const int32_t areaWidth = GetDeviceCaps(dc, HORZRES) - left - right;
    const int32_t areaHeight = GetDeviceCaps(dc, VERTRES) - top - bottom;

    bool ok = true;
    DOCINFOW doc;
    doc.lpszDocName = u"Quillmere: Printing";
    // `StartPage` runs only when the document could be started.
    if (StartDocW(dc, &doc) <= 0 || StartPage(dc) <= 0)
        ok = false;
    const int32_t width = info->bmiHeader.biWidth;
    const int32_t height = info->bmiHeader.biHeight;
    // `placement` divides by the resolutions, so they are checked here; the picture's own size was
    // checked in `print`.
    if (ok && areaWidth > 0 && areaHeight > 0 && dpiX > 0 && dpiY > 0) {
        RECT place = placement(width, height, areaWidth, areaHeight, dpiX, dpiY);
        // `placement` works from the corner of the area inside the margins; adding the left and
        // top margins moves the rectangle to the device's origin.
        place.left += left;
        place.right += left;
        place.top += top;
        place.bottom += top;
        int escape = NEXTBAND;
        // Asks the driver whether it supports `NEXTBAND`. If it does, the page is drawn band by
        // band; otherwise a single call draws the whole picture.
        if (Escape(dc, QUERYESCSUPPORT, sizeof escape, reinterpret_cast<const char*>(&escape),
                   nullptr) != 0) {
            ok = printBands(dc, place, info, pixels);
        } else if (StretchDIBits(dc, place.left, place.top, place.right - place.left,
                                 place.bottom - place.top, 0, 0, width, height, pixels, info,
                                 DIB_RGB_COLORS, SRCCOPY) <= 0) {
            ok = false;
        }
    }
    if (ok) {
        // A document that could not be completed or delivered is a failure
        // too, not only a page that could not be ended.
        if (EndPage(dc) <= 0 || EndDoc(dc) <= 0)
            ok = false;
    }
    // `PD_RETURNDC` makes the device context the caller's to delete, whether printing worked or
    // not.
    DeleteDC(dc);
    return ok;
}

void TpWinPrintManager::print(ilImage* image) {
    if (!image)
        return;
    ktWaitCursor wait;
    owner_ = mainWindow();
    const ImageBox bounds = imageDataBounds(image);
    if (bounds.nx <= 0 || bounds.ny <= 0)
        return;
    // A printer takes colours and leaves alpha out, so a transparent
    // background would print as solid black: the paper shows through
    // instead, as the picture is laid over white first.
    ilImageRef flat = TpWinClipboard::flattenedOnWhite(image);
    if (!flat)
        return;
    // Four bytes a pixel keep every row a multiple of four bytes, as a DIB requires, so rows need
    // no padding. The sizes are widened before multiplying: 20000 x 30000 pixels take 2.4 billion
    // bytes, more than a signed 32-bit value holds.
    const SIZE_T bytes = SIZE_T(bounds.nx) * SIZE_T(bounds.ny) * 4;
    HGLOBAL block = GlobalAlloc(GHND, bytes);
    void* pixels = block ? GlobalLock(block) : nullptr;
    if (!pixels) {
        if (block)
            GlobalFree(block);
        return;
    }
    {
        // The image writes straight into the locked block. The inner scope releases it before the
        // block is unlocked and freed.
        ilImageRef wrapper(new ilDKMemoryImg(pixels, ilSize(bounds.nx, bounds.ny, 1, 4),
                                             DataType::UChar, DimensionOrder::Interleaved));
        (void)wrapper->copyRegionFrom(0, 0, 0, bounds.nx, bounds.ny, 1, flat.get(), 0, 0, 0,
                                      nullptr, true);
        static_cast<ilDKMemoryImg*>(wrapper.get())->fixPremultipliedAlpha();
    }
    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = bounds.nx;
    // A positive height marks the DIB as bottom-up, which the row arithmetic in `printBands`
    // relies on.
    info.bmiHeader.biHeight = bounds.ny;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    // False means a real failure; a cancelled dialog returns true and so shows no message.
    if (!printImage(owner_, &info, pixels)) {
        ktResourceManager* resources = ktResourceManager::instance();
        (void)showMessageBox(resources->localizedString(IString(u"Unable to print the image")),
                             IString(u"                                   "),
                             ktMessageBox::IconInformation, ktMessageBox::ButtonsOK,
                             ktMessageBox::ResultOK, IString());
    }
    // The block has to stay locked until `printImage` returns, since the drawing calls read the
    // pixels from it directly.
    GlobalUnlock(block);
    GlobalFree(block);
}
