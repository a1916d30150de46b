/*
 * Runs the modal dialog for brightness/contrast, hue/saturation or color balance, with one child
 * page chosen by the controller's mode. Edits in sliders and number fields are sent to the
 * controller as parameter indices 0 to 7, and setRange, showValue and fieldValue give access to
 * the same controls by index. Size and position are kept in the modeless dialog manager: they are
 * restored while the dialog is set up and stored again on each size change or move. The preview
 * must exist before the layout handlers do any work.
 */
#include "Application/Dialogs/Win32/TpWin32ImageColorDialog.h"

#include "Application/Dialogs/Win32/TpWin32ImageColorPreview.h"
#include "Application/Dialogs/Win32/TpWinImageColorController.h"
#include "Application/Shell/TpModelessDialogManager.h"

#include "Components/Base/OS/ktResourceManager.h"
#include "Components/Base/Values/ktUserPreference.h"
#include "Components/Platform/Dialogs/Controls.h"
#include "Components/Platform/Window/Input.h"
#include "Components/Platform/Window/Monitors.h"

using ktString::IString;

namespace {

// The preference value that means "never stored".
constexpr int32_t kUnsetPlacement = 32767;

// The items that follow the bottom edge (and, with the preview on the
// left, the right edge) when the dialog is resized.
constexpr int32_t kImageColorEdgeItems[] = {1, 2, 7742, 7741, 7744, 7745, 7740};

IString localizedImageColorText(const char16_t* english) {
    // Without a resource manager the English text itself is shown.
    ktResourceManager* resources = ktResourceManager::instance();
    return resources ? resources->localizedString(IString(english)) : IString(english);
}

} // namespace

TpWin32ImageColorDialog::TpWin32ImageColorDialog(TpWinImageColorController* controller)
    : controller_(controller) {}

TpWin32ImageColorDialog::~TpWin32ImageColorDialog() {
    preview_.reset();
}

bool TpWin32ImageColorDialog::leftHanded() const {
    return userPreferenceBool(u"Left Handed", false);
}

bool TpWin32ImageColorDialog::run(HWND parent) {
    // Stored before the dialog starts, because the set-up inside doModal uses the parent for the
    // default size and position.
    parent_ = parent;
    return doModal(leftHanded() ? kTemplateLeftHanded : kTemplate, parent) == IDOK;
}

int32_t TpWin32ImageColorDialog::parameterOfSlider(int32_t id) {
    // The slider and field tables share one index, so the result serves as the controller's
    // parameter number; -1 marks an item that is not a parameter.
    for (int32_t i = 0; i < 8; ++i)
        if (kSliders[i] == id)
            return i;
    return -1;
}

int32_t TpWin32ImageColorDialog::parameterOfField(int32_t id) {
    for (int32_t i = 0; i < 8; ++i)
        if (kFields[i] == id)
            return i;
    return -1;
}

int32_t TpWin32ImageColorDialog::sliderPositionFor(int32_t index, int32_t value) {
    // The contrast slider runs -100..100 for the values -50..100, so that
    // its middle stays at zero.
    return index == TpImageColorController::kContrast && value < 0 ? 2 * value : value;
}

int32_t TpWin32ImageColorDialog::valueForSliderPosition(int32_t index, int32_t position) {
    // Undoes the doubling for negative contrast: -30 is shown at -60 and read back as -30. Integer
    // division drops the half step, so position -61 also gives -30.
    return index == TpImageColorController::kContrast && position < 0 ? position / 2 : position;
}

void TpWin32ImageColorDialog::setRange(int32_t index, int32_t min, int32_t max) {
    if (index < 0 || index >= 8 || !page_.getHwnd())
        return;
    const int32_t id = kSliders[index];
    const bool balance = index >= TpImageColorController::kCyanRed;
    // Only the minimum needs converting, as positive values are their own positions: a contrast
    // range of -50 to 100 becomes -100 to 100.
    page_.setSliderRange(id, sliderPositionFor(index, min), max);
    // The ranges run through zero: the ticks are counted from the real
    // minimum so that they fall at the quarters (tenths) of the range and
    // one marks the middle, instead of bunching in the positive half.
    page_.setSliderTicksFromMin(id, balance ? 11 : 5);
}

void TpWin32ImageColorDialog::showValue(int32_t index, int32_t value) {
    if (index < 0 || index >= 8 || !page_.getHwnd())
        return;
    // While this is set, onCommand ignores a field that loses focus, so a value being shown is not
    // sent back to the controller.
    showing_ = true;
    page_.setSliderPosition(kSliders[index], sliderPositionFor(index, value));
    IString text;
    text.format(IString(u"%d"), value);
    page_.setItemText(kFields[index], text);
    showing_ = false;
    if (preview_)
        preview_->refresh();
}

int32_t TpWin32ImageColorDialog::fieldValue(int32_t index) const {
    if (index < 0 || index >= 8 || !page_.getHwnd())
        return 0;
    return page_.getItemInt(kFields[index]);
}

bool TpWin32ImageColorDialog::isBoxChecked(int32_t id) const {
    return isChecked(id);
}

INT_PTR TpWin32ImageColorDialog::onInitDialog() {
    if (!controller_)
        return 0;
    // From here on onSize and onMove act, since both use the preview's existence as their sign
    // that the dialog is ready.
    preview_ = std::make_unique<TpWin32ImageColorPreview>(controller_);
    preview_->attachToDialogItem(hwnd_, kPreviewItem);

    static constexpr const char16_t* kTitles[3] = {u"Brightness/Contrast", u"Hue/Saturation",
                                                   u"Color Balance"};
    static constexpr int32_t kPages[3] = {kPageBrightnessContrast, kPageHueSaturation,
                                          kPageColorBalance};
    const int32_t mode = controller_->mode();
    // Another mode gets no page and no title, and the page functions then return early for lack of
    // a window.
    if (mode >= 0 && mode < 3) {
        (void)page_.createChild(this, kPages[mode]);
        setTitle(localizedImageColorText(kTitles[mode]));
    }
    if (mode == TpImageColorController::kColorBalance)
        (void)enableItem(kHueToGrayBox, true);
    else
        (void)hideItem(kHueToGrayBox, true);

    // The placeholder only marks where the page goes.
    (void)hideItem(kPagePlaceholder, true);
    POINT corner{0, 0};
    if (page_.getHwnd() && itemTopLeft(getItem(kPagePlaceholder), corner)) {
        SetWindowPos(page_.getHwnd(), nullptr, corner.x, corner.y, 0, 0,
                     SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        ShowWindow(page_.getHwnd(), SW_SHOW);
    }
    setChecked(kPreviewBox, true);
    setChecked(kShowAllBox, true);

    RECT client{};
    GetClientRect(hwnd_, &client);
    // onSize moves items by the difference from this size, so it has to be recorded before
    // restoreSize causes the first size change.
    lastClientWidth_ = client.right - client.left;
    lastClientHeight_ = client.bottom - client.top;
    restoreSize();
    // The size comes first because both the visibility test and the centring use the dialog's
    // final width and height.
    restorePosition();
    // setRange and showValue do nothing without a page window, so the controller is initialized
    // after the page is made.
    controller_->initialize();
    // The page's first number field has the keyboard, its text selected: a
    // number typed at once replaces it, as the user expects of a dialog
    // that is all numbers.
    static constexpr int32_t kFirstFields[3] = {kFields[0], kFields[2], kFields[5]};
    if (HWND first = mode >= 0 && mode < 3 ? page_.getItem(kFirstFields[mode]) : nullptr) {
        SetFocus(first);
        SendMessageW(first, EM_SETSEL, 0, -1);
        // Zero tells the system that the focus has been set here; a nonzero result would let it
        // choose the default control.
        return 0;
    }
    return 1;
}

void TpWin32ImageColorDialog::restoreSize() {
    int32_t w = kUnsetPlacement, h = kUnsetPlacement;
    TpModelessDialogManager::instance().getImageColorEditorSize(w, h);
    // With nothing stored, the client area becomes half the parent's: 800 x 500 for a parent of
    // 1600 x 1000. Without a parent the template's size stays.
    if (w == kUnsetPlacement && h == kUnsetPlacement) {
        RECT parent{};
        if (!parent_ || !GetClientRect(parent_, &parent))
            return;
        w = (parent.right - parent.left) / 2;
        h = (parent.bottom - parent.top) / 2;
    }
    // The stored measure is the client size (what a size change reports):
    // the frame is added back so that the dialog does not grow by it at
    // every opening.
    RECT outer{}, client{};
    GetWindowRect(hwnd_, &outer);
    GetClientRect(hwnd_, &client);
    // A window 416 wide with a client width of 400 has 16 pixels of frame, so a stored width of
    // 400 asks for 416 again.
    const int32_t frameW = (outer.right - outer.left) - (client.right - client.left);
    const int32_t frameH = (outer.bottom - outer.top) - (client.bottom - client.top);
    SetWindowPos(hwnd_, nullptr, 0, 0, w + frameW, h + frameH,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_NOREDRAW);
}

void TpWin32ImageColorDialog::restorePosition() {
    int32_t x = kUnsetPlacement, y = kUnsetPlacement;
    TpModelessDialogManager::instance().getImageColorEditorPosition(x, y);
    RECT window{};
    GetWindowRect(hwnd_, &window);
    const int32_t w = window.right - window.left, h = window.bottom - window.top;
    RECT moved{x, y, x + w, y + h};
    // A stored place whose title bar could not be seen, for instance after a monitor was removed,
    // is treated like a missing one, as the user could not drag the dialog back.
    if (x == kUnsetPlacement || y == kUnsetPlacement || !isTitleBarVisible(&moved)) {
        RECT parent{};
        if (parent_ && GetClientRect(parent_, &parent)) {
            // Centred in the parent's client coordinates and converted to the screen afterwards. A
            // dialog of 1000 in a parent of 800 would start at -100 and is held at 0, which keeps
            // its top left corner inside.
            POINT p{(parent.right - parent.left - w) / 2, (parent.bottom - parent.top - h) / 2};
            if (p.x < 0)
                p.x = 0;
            if (p.y < 0)
                p.y = 0;
            ClientToScreen(parent_, &p);
            x = p.x;
            y = p.y;
        } else {
            // Without a parent the dialog stays where the system put it.
            x = window.left;
            y = window.top;
        }
    }
    SetWindowPos(hwnd_, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

INT_PTR TpWin32ImageColorDialog::onCommand(int32_t code, int32_t id) {
    // A typed number takes effect when its field loses focus, not at each key, so half-typed
    // numbers do not reach the controller.
    if (code == EN_KILLFOCUS) {
        const int32_t index = parameterOfField(id);
        if (index < 0 || showing_ || !controller_)
            return 0;
        controller_->setParameter(index, page_.getItemInt(id));
        return 1;
    }
    switch (id) {
    case IDOK:
        // The controller can refuse by returning false, and the dialog then stays open.
        if (!controller_ || controller_->onOk())
            EndDialog(hwnd_, IDOK);
        return 1;
    case IDCANCEL:
        if (controller_)
            controller_->onCancel();
        EndDialog(hwnd_, IDCANCEL);
        return 1;
    case kHueToGrayBox:
    case kPreviewBox:
    case kShowAllBox:
        // The boxes' states are not copied here; a click just makes the preview draw again.
        if (preview_)
            preview_->refresh();
        return 1;
    case kApply:
        if (controller_) {
            // The order matters: the values are applied while they are still set, the preview then
            // captures its source anew, and the reset comes last so that the same change is not
            // counted twice.
            controller_->applyNow();
            if (preview_)
                preview_->recapture();
            controller_->resetValues();
        }
        return 1;
    case kReset:
        if (controller_)
            controller_->resetValues();
        return 1;
    default:
        return 0;
    }
}

INT_PTR TpWin32ImageColorDialog::onHScroll(int32_t, int32_t, HWND scrollBar) {
    // The message names the bar by its window, so the control id is looked up first; a bar that is
    // not one of the eight sliders is left unhandled.
    const int32_t index = parameterOfSlider(GetDlgCtrlID(scrollBar));
    if (index < 0 || !controller_)
        return 0;
    const int32_t position = page_.getSliderPosition(kSliders[index]);
    controller_->setParameter(index, valueForSliderPosition(index, position));
    return 1;
}

void TpWin32ImageColorDialog::onGetMinMaxInfo(MINMAXINFO* info) {
    if (!info)
        return;
    info->ptMinTrackSize = POINT{kMinTrackWidth, kMinTrackHeight};
    // Two thirds of the primary screen, so 1280 x 720 on a screen of 1920 x 1080.
    info->ptMaxTrackSize =
        POINT{GetSystemMetrics(SM_CXSCREEN) * 2 / 3, GetSystemMetrics(SM_CYSCREEN) * 2 / 3};
}

void TpWin32ImageColorDialog::onSize(int32_t width, int32_t height) {
    if (!preview_)
        return; // not laid out yet
    const int32_t dx = width - lastClientWidth_, dy = height - lastClientHeight_;
    constexpr int32_t kCount = int32_t(sizeof(kImageColorEdgeItems) / sizeof(int32_t));
    const bool previewRight = leftHanded();
    if (previewRight) {
        // With the preview on the right, extra width goes to the preview, so these items follow
        // the bottom edge only.
        offsetItems(kCount, kImageColorEdgeItems, 0, dy, true);
    } else {
        if (page_.getHwnd()) {
            POINT p{0, 0};
            // The page keeps its height in the dialog and follows the right edge, unlike the items
            // below it, which move both ways.
            if (itemTopLeft(page_.getHwnd(), p))
                moveItem(page_.getHwnd(), p.x + dx, p.y, false);
        }
        offsetItems(kCount, kImageColorEdgeItems, dx, dy, true);
    }
    HWND item = getItem(kPreviewItem);
    RECT r{};
    if (item && getItemRect(item, r)) {
        // The preview's top left corner stays fixed while it takes up the whole change in width
        // and height.
        r.right += dx;
        r.bottom += dy;
        setItemRect(item, r, false);
    }
    // Updated after all the moves, so that the next call measures its difference from this layout.
    lastClientWidth_ = width;
    lastClientHeight_ = height;
    // This is the client size, which is why restoreSize adds the frame.
    TpModelessDialogManager::instance().setImageColorEditorSize(width, height);
    RECT beside{0, 0, width, height};
    if (item && getItemRect(item, r)) {
        // The repaint is limited to the strip of controls next to the preview: with a width of 800
        // and the preview ending at 500, that is 500 to 800.
        if (previewRight)
            beside.right = r.left;
        else
            beside.left = r.right;
    }
    InvalidateRect(hwnd_, &beside, TRUE);
}

void TpWin32ImageColorDialog::onMove(int32_t, int32_t) {
    RECT window{};
    if (!preview_ || !GetWindowRect(hwnd_, &window))
        return;
    // The outer corner in screen coordinates is stored, the same measure that restorePosition
    // hands to SetWindowPos; the message's own arguments give the client area's corner and would
    // shift the dialog by its frame.
    TpModelessDialogManager::instance().setImageColorEditorPosition(window.left, window.top);
}
