/*
 * Asks for a brush set name in a modal dialog and writes it back through the caller's reference.
 * editBrushSetName picks the owner window and corner for the interface in use, the editor then
 * corrects the corner on opening, and run() reports whether OK ended it.
 */
#include "Application/Editors/Win32/TpWin32BrushSetNameEditor.h"

#include "Application/Editors/Win32/TpWin32BrushPaletteDialog.h"
#include "Application/Editors/Win32/TpWinBrushPaletteController.h"
#include "Application/PaneViews/BrushLibrary/TpBrushLibraryHooks.h"
#include "Application/Shell/TpModelessDialogManager.h"
#include "Components/Platform/Window/Monitors.h"

TpWin32BrushSetNameEditor::TpWin32BrushSetNameEditor(int32_t left, int32_t top, HWND owner,
                                                     ktString::IString& name)
    : left_(left), top_(top), owner_(owner), name_(name) {}

void TpWin32BrushSetNameEditor::keepOnScreen(int32_t& left, int32_t& top, int32_t w, int32_t h,
                                             int32_t screenW, int32_t screenH) {
    // Only the right and bottom edges are corrected: left 1900 with width 300 on a 1920 screen
    // becomes 1620. A window larger than the screen gets a negative corner.
    if (left + w > screenW)
        left = screenW - w;
    if (top + h > screenH)
        top = screenH - h;
}

INT_PTR TpWin32BrushSetNameEditor::onInitDialog() {
    RECT frame{};
    GetWindowRect(hwnd_, &frame);
    keepOnScreen(left_, top_, frame.right - frame.left, frame.bottom - frame.top,
                 GetSystemMetrics(SM_CXFULLSCREEN), GetSystemMetrics(SM_CYFULLSCREEN));
    SetWindowPos(hwnd_, nullptr, left_, top_, 0, 0, SWP_NOSIZE | SWP_NOZORDER);
    (void)setItemText(kNameBox, name_);
    return 1;
}

INT_PTR TpWin32BrushSetNameEditor::onCommand(int32_t, int32_t id) {
    if (id == IDOK) {
        // Room for the longest name and its terminator.
        WCHAR text[kMaxName + 1] = {};
        // The returned length excludes the terminator. Longer text is cut at kMaxName characters,
        // and an empty box yields an empty name that still counts as confirmed.
        const UINT length = GetDlgItemTextW(hwnd_, kNameBox, text, kMaxName + 1);
        name_ = ktString::IString(text, length);
        EndDialog(hwnd_, IDOK);
        return 1;
    }
    if (id == IDCANCEL) {
        EndDialog(hwnd_, 0);
        return 1;
    }
    return 0;
}

bool TpWin32BrushSetNameEditor::run() {
    return doModal(kTemplateId, owner_) == IDOK;
}

bool editBrushSetName(TpBrushPaletteController& palette, ktString::IString& name, int32_t x,
                      int32_t y) {
    if (TpModelessDialogManager::isPaneUIEnabled()) {
        // The hook may be unset or return null; the rectangle then stays zero and the dialog opens
        // at (10, 10) without an owner. The caller's x and y are not used in this branch.
        auto owner = brushLibraryHooks().dialogOwner;
        HWND pane = owner ? static_cast<HWND>(owner()) : nullptr;
        RECT box{};
        if (pane)
            GetWindowRect(pane, &box);
        TpWin32BrushSetNameEditor editor(box.left + 10, box.top + 10, pane, name);
        return editor.run();
    }
    auto* window = dynamic_cast<TpWinBrushPaletteController*>(&palette);
    if (!window || !window->dialog() || !window->dialog()->getHwnd())
        return false;
    // The owner is the palette's parent rather than the palette itself, so that is the window
    // disabled while the modal dialog runs.
    TpWin32BrushSetNameEditor editor(x, y, GetParent(window->dialog()->getHwnd()), name);
    return editor.run();
}
