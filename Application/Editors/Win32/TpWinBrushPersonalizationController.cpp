/*
 * Shows the brush personalization dialog modally and carries out the base class's display
 * operations on its controls. `run` holds the dialog on its stack and lends its address to
 * `dialog_`, so the setters and getters work while the modal loop is running and otherwise do
 * nothing or return an empty or false result. The icon list is addressed by row text, with row 0
 * standing for "no icon chosen". The three picture setters share `setImage`, which picks the
 * picture control by item id.
 */
#include "Application/Editors/Win32/TpWinBrushPersonalizationController.h"

#include "Application/Document/Win32/TpWinSketchWindowController.h"
#include "Application/Editors/Win32/TpWin32BrushPersonalizationDialog.h"
#include "Application/Shell/Win32/TpWinBrushPresetIconManager.h"
#include "Application/Shell/Win32/TpWinWeb.h"
#include "Components/Platform/Dialogs/Controls.h"

#include <new>

using ktString::IString;
using PersonalDialog = TpWin32BrushPersonalizationDialog;

namespace {

// The longest row text the list hands back.
constexpr int32_t kMaxRowText = 259;

} // namespace

TpWinBrushPersonalizationController::TpWinBrushPersonalizationController() = default;

TpWinBrushPersonalizationController::~TpWinBrushPersonalizationController() = default;

TpBrushPresetIconManager* TpWinBrushPersonalizationController::iconManager() {
    return TpWinBrushPresetIconManager::instance();
}

// The cast also yields null for a null argument, so that case returns false in the same way as a
// foreign window controller.
bool TpWinBrushPersonalizationController::run(TpSketchWindowController* windowController) {
    auto* controller = dynamic_cast<TpWinSketchWindowController*>(windowController);
    if (!controller)
        return false;
    PersonalDialog dialog(this);
    // Set before the modal loop starts, because calls made during the loop reach the controls
    // through this pointer. It is cleared again before `dialog` goes out of scope, since it would
    // otherwise point at a destroyed object.
    dialog_ = &dialog;
    const bool ok = dialog.runModal(controller->mainWindow());
    dialog_ = nullptr;
    return ok;
}

void TpWinBrushPersonalizationController::help() {
    (void)TpWinWeb::instance()->openLink(IString(u"application help document"));
}

void TpWinBrushPersonalizationController::setNameText(const IString& text) {
    if (dialog_)
        dialog_->setItemText(PersonalDialog::kNameBox, text);
}

void TpWinBrushPersonalizationController::getNameText(IString& text) {
    // Without a dialog the caller's text stays as it was, unlike `getSelectedIconName`, which
    // empties its result first.
    if (dialog_)
        text = dialog_->getItemText(PersonalDialog::kNameBox, 1024);
}

void TpWinBrushPersonalizationController::addIconName(const IString& text) {
    if (dialog_)
        SendMessageW(dialog_->getItem(PersonalDialog::kIconList), LB_ADDSTRING, 0,
                     reinterpret_cast<LPARAM>(text.asWChar()));
}

void TpWinBrushPersonalizationController::getSelectedIconName(IString& chosen) {
    chosen = IString();
    if (!dialog_)
        return;
    HWND list = dialog_->getItem(PersonalDialog::kIconList);
    const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
    // Both "nothing selected" (LB_ERR, -1) and row 0 leave the result empty. The length test
    // protects the buffer: LB_GETTEXT takes no size and also writes a terminator, so 259
    // characters fill the 260 elements exactly and a row of 260 has to be refused.
    if (row < 1 || SendMessageW(list, LB_GETTEXTLEN, WPARAM(row), 0) > kMaxRowText)
        return;
    char16_t text[kMaxRowText + 1] = {};
    SendMessageW(list, LB_GETTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text));
    chosen = IString(text);
}

void TpWinBrushPersonalizationController::selectIconName(const IString& wanted) {
    if (!dialog_)
        return;
    HWND list = dialog_->getItem(PersonalDialog::kIconList);
    LRESULT row = 0;
    if (!wanted.isEmpty()) {
        // A start index of -1 searches the whole list from the top, and the match ignores case.
        row = SendMessageW(list, LB_FINDSTRINGEXACT, WPARAM(-1),
                           reinterpret_cast<LPARAM>(wanted.asWChar()));
        // An unknown name falls back to row 0, as an empty one does. Passing LB_ERR on to
        // LB_SETCURSEL would remove the selection instead.
        if (row < 0)
            row = 0;
    }
    SendMessageW(list, LB_SETCURSEL, WPARAM(row), 0);
}

void TpWinBrushPersonalizationController::clearIconSelection() {
    if (!dialog_)
        return;
    // The row is taken out and put back, which leaves no row selected.
    HWND list = dialog_->getItem(PersonalDialog::kIconList);
    const LRESULT row = SendMessageW(list, LB_GETCURSEL, 0, 0);
    // Row 0 is accepted here, unlike in `getSelectedIconName`, because it too can be the selected
    // row. A row too long for the buffer stays selected, since its text could not be put back.
    if (row < 0 || SendMessageW(list, LB_GETTEXTLEN, WPARAM(row), 0) > kMaxRowText)
        return;
    char16_t text[kMaxRowText + 1] = {};
    SendMessageW(list, LB_GETTEXT, WPARAM(row), reinterpret_cast<LPARAM>(text));
    SendMessageW(list, LB_DELETESTRING, WPARAM(row), 0);
    // Inserting at the old index keeps the row order, which LB_ADDSTRING would not do: it appends,
    // or sorts in a sorted list.
    SendMessageW(list, LB_INSERTSTRING, WPARAM(row), reinterpret_cast<LPARAM>(text));
}

bool TpWinBrushPersonalizationController::setImage(int32_t item, const IString& file,
                                                   const IString& tip) {
    if (!dialog_)
        return false;
    // Any id other than the normal and over pictures selects the pressed picture, so callers must
    // pass one of the three picture ids.
    TpWin32MediaTypeImage& image = item == PersonalDialog::kNormalImage ? dialog_->normalImage
                                   : item == PersonalDialog::kOverImage ? dialog_->overImage
                                                                : dialog_->pressedImage;
    // The result tells whether the picture was set. The tip is set even when the picture fails,
    // and its own result is dropped.
    const bool shown = image.setImage(file);
    (void)dialog_->setItemToolTip(item, tip);
    return shown;
}

bool TpWinBrushPersonalizationController::setNormalImage(const IString& file, const IString& tip) {
    return setImage(PersonalDialog::kNormalImage, file, tip);
}

bool TpWinBrushPersonalizationController::setOverImage(const IString& file, const IString& tip) {
    return setImage(PersonalDialog::kOverImage, file, tip);
}

bool TpWinBrushPersonalizationController::setPressedImage(const IString& file,
                                                          const IString& tip) {
    return setImage(PersonalDialog::kPressedImage, file, tip);
}

void TpWinBrushPersonalizationController::enableOK(bool on) {
    if (dialog_)
        (void)dialog_->enableItem(IDOK, on);
}

void TpWinBrushPersonalizationController::enableIconList(bool on) {
    if (dialog_)
        (void)dialog_->enableItem(PersonalDialog::kIconList, on);
}

void TpWinBrushPersonalizationController::enableUseTexture(bool on) {
    if (dialog_)
        (void)dialog_->enableItem(PersonalDialog::kUseTextureBox, on);
}

void TpWinBrushPersonalizationController::setUseTextureChecked(bool on) {
    if (dialog_)
        (void)dialog_->setChecked(PersonalDialog::kUseTextureBox, on);
}

// Gives null instead of throwing when memory runs out, so the caller has to test the pointer.
TpBrushPersonalizationController* createBrushPersonalizationController() {
    return new (std::nothrow) TpWinBrushPersonalizationController;
}
