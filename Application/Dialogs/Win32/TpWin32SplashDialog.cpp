/*
 * Shows a sequence of pictures in a modal window, moving on by timer or by the OK command. The
 * controller decides which page is next, and setPage() loads its picture, makes it current and
 * asks for a redraw. The first drawing of a page starts its timer, whose tick asks the controller
 * for the next page. Pictures stay cached in pictures_ for the dialog's life, and current_ only
 * points into that cache.
 */
#include "Application/Dialogs/Win32/TpWin32SplashDialog.h"

#include "Application/Dialogs/TpSplashController.h"
#include "Application/Shell/TpLocaleManager.h"

#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/Resources/Resources.h"
#include "Components/Platform/Window/Messages.h"

#include <filesystem>
#include <system_error>

using ktString::IString;

namespace {

// The error_code form makes a missing or unreadable folder answer false instead of throwing.
bool splashFolderExists(const IString& folder) {
    std::error_code error;
    return std::filesystem::is_directory(std::filesystem::path(folder.asUTF8()), error);
}

IString splashProgramFolder() {
    char16_t path[4096] = {};
    const DWORD units = GetModuleFileNameW(nullptr, path, 4095);
    // GetModuleFileNameW returns the full buffer size when it had to cut the path, so 4095 is
    // refused like 0 and the folder comes out empty. The result has no trailing separator:
    // "C:\App\x.exe" gives "C:\App".
    const IString file = units > 0 && units < 4095 ? IString(path, units) : IString();
    const uint32_t slash = file.findLastOf(IString(u"/\\"));
    return slash == IString::npos ? IString() : file.substr(0, slash);
}

} // namespace

TpWin32SplashDialog::TpWin32SplashDialog(TpSplashController* controller)
    : controller_(controller) {}

TpWin32SplashDialog::~TpWin32SplashDialog() = default;

INT_PTR TpWin32SplashDialog::runModal(HWND parent) {
    return doModal(kTemplateId, parent);
}

bool TpWin32SplashDialog::setPage(int32_t kind, const IString& pictureName) {
    if (kind < 0 || kind > 4)
        return false;
    std::unique_ptr<Gdiplus::Image>& slot = pictures_[size_t(kind)];
    // The file beside the program is tried first and only for the start-up page; the named
    // resource fills the slot if that gave nothing. A filled slot skips both.
    if (!slot && kind == TpSplashController::kStartupPage) {
        TpLocaleManager* locale = TpLocaleManager::instance();
        const IString file = TpSplashController::helpPicturePath(
            splashProgramFolder(), locale ? locale->currentLanguageId() : 0x0409,
            &splashFolderExists);
        std::error_code error;
        if (std::filesystem::is_regular_file(std::filesystem::path(file.asUTF8()), error)) {
            Gdiplus::Bitmap* bitmap = Gdiplus::Bitmap::FromFile(file.asWChar());
            // FromFile can return an object even when decoding failed; such an image has width 0
            // and is deleted, which leaves the slot free for the resource.
            if (bitmap && bitmap->GetWidth() > 0)
                slot.reset(bitmap);
            else
                delete bitmap;
        }
    }
    if (!slot && !pictureName.isEmpty())
        if (ktWinResourceManager* resources = ktWinResourceManager::fromInstance())
            slot.reset(resources->loadDataImage(pictureName));
    current_ = slot.get();
    // Each page set arms the timer again, even when its picture was already loaded.
    pageTimerPending_ = true;
    if (hwnd_)
        InvalidateRect(getItem(kPicture), nullptr, TRUE);
    return true;
}

void TpWin32SplashDialog::fitToImage() {
    if (!current_)
        return; // without a picture the template's size stays
    const auto w = int32_t(current_->GetWidth()), h = int32_t(current_->GetHeight());
    setClientSizeCentered(w, h);
    SetWindowPos(getItem(kPicture), nullptr, 0, 0, w, h, SWP_NOZORDER | SWP_NOACTIVATE);
    (void)hideItem(kOk, true);
}

INT_PTR TpWin32SplashDialog::onInitDialog() {
    if (controller_)
        controller_->showCurrentPage();
    // Measures current_, so the controller has to choose the page before this call.
    fitToImage();
    // The page's time starts once it is drawn (onDrawItem): on a busy
    // machine a program still starting kept the splash from drawing for
    // longer than a page stays, and it went before it was ever seen.
    pageTimerPending_ = true;
    return 1;
}

INT_PTR TpWin32SplashDialog::onTimer(UINT_PTR id) {
    // A window timer repeats until killed; each page needs just one tick.
    KillTimer(hwnd_, id);
    if (controller_)
        controller_->nextPage();
    return 1;
}

INT_PTR TpWin32SplashDialog::onCommand(int32_t code, int32_t id) {
    if (id == kOk) {
        if (controller_)
            controller_->nextPage();
        return 1;
    }
    return TpWin32Dialog::onCommand(code, id);
}

INT_PTR TpWin32SplashDialog::onDrawItem(DRAWITEMSTRUCT* item) {
    if (!item || item->CtlID != UINT(kPicture))
        return TpWin32Dialog::onDrawItem(item);
    if (current_)
        drawImageCentered(item, current_);
    if (pageTimerPending_) {
        // Cleared first, so that later repaints do not restart the page's time and a setPage()
        // reached through nextPage() below can arm it again.
        pageTimerPending_ = false;
        // The same timer id replaces one still running from a page left early with OK. If no timer
        // can be had, the next page comes at once, so the splash cannot stay on this page for want
        // of a tick.
        if (!SetTimer(hwnd_, kPageTimer, kPageMilliseconds, nullptr) && controller_)
            controller_->nextPage();
    }
    return 1;
}
