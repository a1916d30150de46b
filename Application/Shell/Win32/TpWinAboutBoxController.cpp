/*
 * Shows the modal about box and keeps track of which one is up. showAboutBox() builds a controller
 * on the stack, publishes it through gShowing and blocks in run() until the dialog ends. The
 * controller owns the dialog, and the dialog keeps a plain pointer back to it, so both live
 * exactly as long as that call. The dialog loads its banner when constructed, fills in its texts
 * when the window is initialised and frees the banner when destroyed.
 */
#include "Application/Shell/Win32/TpWinAboutBoxController.h"

#include "Application/Shell/TpShellHooks.h"
#include "Application/Shell/TpVersionManager.h"
#include "Components/Base/OS/Win32/ktWinResourceManager.h"
#include "Components/Platform/Imaging/Gdiplus.h"
#include "Components/Platform/GDI/Gdi.h"
#include "Components/Platform/Window/Monitors.h"

using ktString::IString;

namespace {

TpAboutBoxController* gShowing = nullptr;

IString localizedAboutText(const char16_t* text) {
    return ktResourceManager::instance()->localizedString(IString(text));
}

// The legal notices are read once and kept for the run.
const IString& legalNotices() {
    // The first result is kept even when it is empty: if there is no resource manager at the first
    // call, the notices stay blank for the rest of the run.
    static const IString text = [] {
        ktWinResourceManager* resources = ktWinResourceManager::fromInstance();
        return resources ? resources->loadText(IString(u"CopyrightNuvex.txt")) : IString();
    }();
    return text;
}

} // namespace

TpWin32AboutBoxDialog::TpWin32AboutBoxDialog(TpWinAboutBoxController* controller)
    : controller_(controller) {
    // Without a resource manager banner_ stays null, which onDrawItem() and the destructor both
    // accept.
    if (ktWinResourceManager* resources = ktWinResourceManager::fromInstance())
        banner_ = resources->loadDataImage(IString(u"aboutBannerNuvex.png"));
}

TpWin32AboutBoxDialog::~TpWin32AboutBoxDialog() {
    delete banner_;
}

INT_PTR TpWin32AboutBoxDialog::onInitDialog() {
    TpVersionManager* version = TpVersionManager::instance();
    // Without a version manager the title is still set, with an empty product name, while the
    // build and version items are left as the template has them.
    const IString product = version ? version->productName() : IString();
    IString text;
    text.format(localizedAboutText(u"About %S"), product.asWChar());
    setTitle(text);
    if (version) {
        text.format(localizedAboutText(u"%S (Build %S)"), version->buildDateText().asWChar(),
                    version->buildNumber().asWChar());
        setItemText(kBuild, text);
    }
    setItemText(kLegalNotices, legalNotices());
    if (version) {
        text.format(localizedAboutText(u"%S - %S"), product.asWChar(),
                    version->version().asWChar());
        setItemText(kNameVersion, text);
    }
    hideItem(kProductInformation, true);
    return TRUE;
}

INT_PTR TpWin32AboutBoxDialog::onCommand(int32_t, int32_t id) {
    if (id == IDOK) {
        controller_->close();
        return TRUE;
    }
    // Cancel ends the dialog directly and OK goes through the controller. The two result codes
    // differ, but run() discards what doModal() returns.
    if (id == IDCANCEL) {
        EndDialog(hwnd_, IDCANCEL);
        return TRUE;
    }
    return FALSE;
}

INT_PTR TpWin32AboutBoxDialog::onDrawItem(DRAWITEMSTRUCT* item) {
    if (!item || item->CtlID != kBanner)
        return FALSE;
    // The item counts as handled even without a banner, so TRUE is returned after drawing nothing.
    if (banner_)
        drawImageCentered(item, banner_);
    return TRUE;
}

HBRUSH TpWin32AboutBoxDialog::onCtlColor(HDC, HWND control, int32_t) {
    // The null test matters because getItem() could yield null for an item that is absent, and two
    // nulls would compare equal. The brush belongs to the system and must not be deleted.
    if (control && control == getItem(kLegalNotices))
        return GetSysColorBrush(COLOR_WINDOW);
    return nullptr;
}

TpWinAboutBoxController::TpWinAboutBoxController()
    : dialog_(std::make_unique<TpWin32AboutBoxDialog>(this)) {}

TpWinAboutBoxController::~TpWinAboutBoxController() = default;

void TpWinAboutBoxController::enable(bool enable) {
    HWND window = dialog_->getHwnd();
    // There is a window only while the dialog is up, so a call before or after run() does nothing.
    if (!window)
        return;
    EnableWindow(window, enable ? TRUE : FALSE);
    if (enable)
        SetForegroundWindow(window);
}

void TpWinAboutBoxController::run() {
    // The hooks are optional callbacks. Without a window controller no dialog appears, whereas a
    // missing main window only means a dialog without an owner.
    const TpShellHooks& hooks = shellHooks();
    if (!hooks.hasWindowController || !hooks.hasWindowController())
        return;
    HWND owner = hooks.mainWindow ? hooks.mainWindow() : nullptr;
    dialog_->doModal(TpWin32AboutBoxDialog::kTemplate, owner);
}

void TpWinAboutBoxController::close() {
    if (HWND window = dialog_->getHwnd())
        EndDialog(window, IDOK);
}

void showAboutBox() {
    TpWinAboutBoxController controller;
    // The earlier value is put back rather than null, so a nested call leaves the outer box
    // published. It must be restored before returning, because the controller it points to dies
    // with this call.
    TpAboutBoxController* previous = gShowing;
    gShowing = &controller;
    controller.run();
    gShowing = previous;
}

TpAboutBoxController* showingAboutBox() {
    return gShowing;
}
